/*
 * Reads and writes the two tables of the template library, S_SmsClass for categories and S_Sms for
 * templates, through the Sql helpers. Nothing is cached: the functions that run SQL take the
 * connection from their caller and hand a failure back as a value. An id of 0 decides between
 * insert and update, and a new id is written back into the caller's object, so saving it again
 * updates the same row. Templates refer to their category by ClassId.
 */
#include "SmsTemplates.h"

#include "core/GuardedDelete.h"

#include <QSqlRecord>

namespace SmsTemplates {

namespace {

SmsCategory categoryOf(const QSqlRecord &row)
{
    return {row.value(QStringLiteral("ClassId")).toInt(), row.value(QStringLiteral("ClassName")).toString()};
}

} // namespace

Fetched<QList<SmsCategory>> categories(QSqlDatabase db)
{
    const auto rows = Sql::select(db, QStringLiteral("SELECT ClassId, ClassName FROM S_SmsClass ORDER BY ClassName, ClassId"));
    if (rows.isFailed())
        return Fetched<QList<SmsCategory>>::failed(rows.error());
    QList<SmsCategory> out;
    for (const QSqlRecord &row : rows.value())
        out << categoryOf(row);
    return Fetched<QList<SmsCategory>>::found(out);
}

Fetched<SmsCategory> category(QSqlDatabase db, int classId)
{
    const auto row = Sql::record(db, QStringLiteral("SELECT ClassId, ClassName FROM S_SmsClass WHERE ClassId = ?"), {classId});
    if (row.isFailed())
        return Fetched<SmsCategory>::failed(row.error());
    if (!row.isFound())
        return Fetched<SmsCategory>::notFound();
    return Fetched<SmsCategory>::found(categoryOf(row.value()));
}

Fetched<bool> categoryNameExists(QSqlDatabase db, const QString &className)
{
    const auto row = Sql::value(db, QStringLiteral("SELECT 1 FROM S_SmsClass WHERE ClassName = ? LIMIT 1"), {className});
    if (row.isFailed())
        return Fetched<bool>::failed(row.error());
    // A missing row is a plain false here, not notFound; only a failed query leaves the caller
    // without an answer.
    return Fetched<bool>::found(row.isFound());
}

SqlResult saveCategory(QSqlDatabase db, SmsCategory &category)
{
    const SqlValues values{{QStringLiteral("ClassName"), category.className}};
    if (category.classId == 0) {
        SqlResult done = Sql::insert(db, QStringLiteral("S_SmsClass"), values);
        // On a failed insert the id stays 0, so a second try inserts again instead of updating a
        // row that does not exist.
        if (done)
            category.classId = done.lastInsertId.toInt();
        return done;
    }
    return Sql::update(db, QStringLiteral("S_SmsClass"), values, QStringLiteral("ClassId = ?"), {category.classId});
}

DeleteOutcome removeCategory(QSqlDatabase db, int classId, QString *error)
{
    const GuardedDelete::Outcome outcome =
        GuardedDelete::run(db, {QStringLiteral("SELECT 1 FROM S_Sms WHERE ClassId = ? LIMIT 1")},
                           QStringLiteral("DELETE FROM S_SmsClass WHERE ClassId = ?"), classId);
    switch (outcome.kind) {
    // A category already gone leaves the state the caller asked for, so Missing counts as Deleted.
    case GuardedDelete::Outcome::Deleted:
    case GuardedDelete::Outcome::Missing: return DeleteOutcome::Deleted;
    case GuardedDelete::Outcome::Referenced: return DeleteOutcome::HasTemplates;
    case GuardedDelete::Outcome::Failed: break;
    }
    if (error)
        *error = outcome.error;
    return DeleteOutcome::Failed;
}

QString listStatement(int classId)
{
    // Must stay in step with listArgs: the statement for all categories has no placeholder, the
    // other has one. For classId 5 the pair is the filtered statement and a list holding 5, for
    // allCategories the unfiltered one and an empty list.
    return classId == allCategories ? QStringLiteral("SELECT * FROM S_Sms ORDER BY SmsId")
                                    : QStringLiteral("SELECT * FROM S_Sms WHERE ClassId = ? ORDER BY SmsId");
}

QVariantList listArgs(int classId)
{
    return classId == allCategories ? QVariantList{} : QVariantList{classId};
}

Fetched<SmsTemplate> load(QSqlDatabase db, int smsId)
{
    const auto row = Sql::record(db, QStringLiteral("SELECT SmsId, ClassId, SmsContent FROM S_Sms WHERE SmsId = ?"), {smsId});
    if (row.isFailed())
        return Fetched<SmsTemplate>::failed(row.error());
    if (!row.isFound())
        return Fetched<SmsTemplate>::notFound();
    const QSqlRecord &r = row.value();
    return Fetched<SmsTemplate>::found({r.value(QStringLiteral("SmsId")).toInt(), r.value(QStringLiteral("ClassId")).toInt(),
                                        r.value(QStringLiteral("SmsContent")).toString()});
}

SqlResult save(QSqlDatabase db, SmsTemplate &smsTemplate)
{
    // Both columns are written, so a stored template saved with another classId moves to that
    // category.
    const SqlValues values{{QStringLiteral("ClassId"), smsTemplate.classId},
                           {QStringLiteral("SmsContent"), smsTemplate.smsContent}};
    if (smsTemplate.smsId == 0) {
        SqlResult done = Sql::insert(db, QStringLiteral("S_Sms"), values);
        if (done)
            smsTemplate.smsId = done.lastInsertId.toInt();
        return done;
    }
    return Sql::update(db, QStringLiteral("S_Sms"), values, QStringLiteral("SmsId = ?"), {smsTemplate.smsId});
}

SqlResult remove(QSqlDatabase db, const QList<int> &smsIds)
{
    SqlTransaction transaction(db);
    if (!transaction.isActive())
        return SqlResult::failure(transaction.error());
    int removed = 0;
    // One delete per id. An id that no longer exists removes no row, so the sum can be smaller
    // than the list.
    for (int id : smsIds) {
        const SqlResult done = Sql::exec(db, QStringLiteral("DELETE FROM S_Sms WHERE SmsId = ?"), {id});
        // Leaving here skips the commit, so the deletes already run are not made permanent.
        if (!done)
            return done;
        removed += done.rowsAffected;
    }
    if (!transaction.commit())
        return SqlResult::failure(transaction.error());
    return SqlResult::success(removed);
}

SqlResult addAll(QSqlDatabase db, int classId, const QStringList &texts)
{
    // Each text becomes a row of its own, duplicates included, all under the same category;
    // insertAll gets them in one call so that they stand or fall together.
    QList<SqlValues> rows;
    rows.reserve(texts.size());
    for (const QString &text : texts)
        rows << SqlValues{{QStringLiteral("ClassId"), classId}, {QStringLiteral("SmsContent"), text}};
    return Sql::insertAll(db, QStringLiteral("S_Sms"), rows);
}

} // namespace SmsTemplates
