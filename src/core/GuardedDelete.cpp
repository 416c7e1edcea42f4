/*
 * Runs the look-ups in order and then the delete inside one SqlTransaction. A failure or a found
 * reference returns before the commit is reached.
 */
#include "GuardedDelete.h"

#include "Sql.h"

namespace GuardedDelete {

Outcome run(QSqlDatabase db, const QStringList &references, const QString &deleteSql, const QVariant &id)
{
    Outcome outcome;
    const auto fail = [&outcome](const QString &error) {
        outcome.kind = Outcome::Failed;
        outcome.error = error;
        return outcome;
    };
    SqlTransaction transaction(db);
    if (!transaction.isActive())
        return fail(transaction.error());
    for (int i = 0; i < references.size(); ++i) {
        const Fetched<QVariant> used = Sql::value(db, references.at(i), {id});
        if (used.isFailed())
            return fail(used.error());
        if (used.isFound()) {
            outcome.kind = Outcome::Referenced;
            outcome.reference = i;
            return outcome;
        }
    }
    const SqlResult done = Sql::exec(db, deleteSql, {id});
    if (!done)
        return fail(done.error);
    if (!transaction.commit())
        return fail(transaction.error());
    // Decided only once the commit went through. No affected row means the delete matched nothing
    // for this id, which is reported as Missing and not as an error.
    outcome.kind = done.rowsAffected > 0 ? Outcome::Deleted : Outcome::Missing;
    return outcome;
}

} // namespace GuardedDelete
