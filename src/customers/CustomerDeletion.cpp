/*
 * Deletes customers together with their reminders, but keeps those that have sales. removeWithin()
 * does the work for one customer and relies on a transaction held by its caller. remove() reaches
 * it through removeOne(), which gives each customer a transaction of its own and passes on the
 * result.
 */
#include "customers/CustomerDeletion.h"

#include "customers/ScheduleStore.h"

#include "core/DataEvents.h"

namespace CustomerDeletion {

QString hasSalesText(const QString &name)
{
    return QStringLiteral("客户：") + name + QStringLiteral(" 有销售记录，不能删除！");
}

SqlResult removeReminders(QSqlDatabase db, int customId)
{
    return ScheduleStore(db).removeCustomerReminders(customId);
}

Fetched<bool> hasSales(QSqlDatabase db, int customId)
{
    const auto sales = Sql::value(db, QStringLiteral("SELECT count(*) FROM S_SaleMaster WHERE CustomId = ?"), {customId});
    if (sales.isFailed())
        return Fetched<bool>::failed(sales.error());
    return Fetched<bool>::found(sales.value().toInt() > 0);
}

// Refused adds the customer's message to refusals and leaves error alone; Failed sets error.
// Neither commits or rolls back: that is left to the caller.
Step removeWithin(QSqlDatabase db, int customId, Outcome &outcome)
{
    const Fetched<bool> sales = hasSales(db, customId);
    if (sales.isFailed()) {
        outcome.error = sales.error();
        return Step::Failed;
    }
    if (sales.value()) {
        const auto name = Sql::value(db, QStringLiteral("SELECT CustomName FROM S_CustomInfo WHERE CustomId = ?"), {customId});
        if (name.isFailed()) {
            outcome.error = name.error();
            return Step::Failed;
        }
        outcome.refusals << hasSalesText(name.value().toString());
        return Step::Refused;
    }
    // Reminders and customer go as two statements, so a failure of the second undoes the first
    // only if the caller rolls back.
    const SqlResult reminders = removeReminders(db, customId);
    if (!reminders) {
        outcome.error = reminders.error;
        return Step::Failed;
    }
    const SqlResult removed = Sql::exec(db, QStringLiteral("DELETE FROM S_CustomInfo WHERE CustomId = ?"), {customId});
    if (!removed) {
        outcome.error = removed.error;
        return Step::Failed;
    }
    outcome.deleted << customId;
    return Step::Deleted;
}

namespace {

Step removeOne(QSqlDatabase db, int customId, Outcome &outcome)
{
    SqlTransaction transaction(db);
    if (!transaction.isActive()) {
        outcome.error = transaction.error();
        return Step::Failed;
    }
    // removeWithin() lists the id as deleted before anything is committed. Collecting into a
    // separate outcome keeps an id out of the caller's list when the commit then fails.
    Outcome step;
    const Step done = removeWithin(db, customId, step);
    outcome.refusals << step.refusals;
    if (done != Step::Deleted) {
        outcome.error = step.error;
        return done;
    }
    if (!transaction.commit()) {
        outcome.error = transaction.error();
        return Step::Failed;
    }
    outcome.deleted << customId;
    return Step::Deleted;
}

} // namespace

Outcome remove(QSqlDatabase db, const QList<int> &customIds)
{
    Outcome outcome;
    for (int id : customIds) {
        // Only a failure ends the run; after a refusal the next customer is tried. With ids 1, 2
        // and 3 where 2 has sales, 1 and 3 are deleted.
        if (removeOne(db, id, outcome) == Step::Failed)
            break;
    }
    // One event for the whole batch, and none when every customer was refused.
    if (!outcome.deleted.isEmpty())
        emit DataEvents::instance()->customersChanged();
    return outcome;
}

} // namespace CustomerDeletion
