/*
 * Reads and writes the S_CustomType rows and builds the grouped customer counts over S_CustomInfo.
 * The readers turn rows into Type values through one shared converter and hand a failed query back
 * as a failed Fetched with its error. save and remove run their statements inside one
 * SqlTransaction and return at the first failure, before commit is reached. Nothing is kept
 * between calls.
 */
#include "customers/CustomerTypes.h"

#include "common/Money.h"

#include <QSqlRecord>

namespace CustomerTypes {

namespace {

// A null column reads as 0 or as an empty text, because the QVariant conversions fall back to
// those.
Type typeOf(const QSqlRecord &row)
{
    return {row.value(QStringLiteral("TypeId")).toInt(), row.value(QStringLiteral("CustomType")).toString(),
            row.value(QStringLiteral("fee")).toDouble(), row.value(QStringLiteral("remark")).toString()};
}

// The name goes into the SQL text itself, since a column cannot be bound as a value, so only these
// fixed literals may come from here. A grouping without a case of its own ends at the customer
// type.
const char *columnOf(Grouping grouping)
{
    switch (grouping) {
    case Grouping::Trade:
        return "CUSTOMNATION";
    case Grouping::City:
        return "CUSTOMCITY";
    case Grouping::Province:
        return "CUSTOMPROVINCE";
    case Grouping::CustomType:
        break;
    }
    return "CUSTOMTYPE";
}

} // namespace

Fetched<QList<Type>> list(QSqlDatabase db)
{
    const auto rows = Sql::select(db, QStringLiteral("SELECT * FROM S_CustomType ORDER BY TypeId"));
    if (rows.isFailed())
        return Fetched<QList<Type>>::failed(rows.error());
    QList<Type> types;
    for (const QSqlRecord &row : rows.value())
        types << typeOf(row);
    return Fetched<QList<Type>>::found(types);
}

Fetched<Type> find(QSqlDatabase db, int typeId)
{
    const auto row = Sql::record(db, QStringLiteral("SELECT * FROM S_CustomType WHERE TypeId = ?"), {typeId});
    if (row.isFailed())
        return Fetched<Type>::failed(row.error());
    // The failure test has to come first: an empty result here means that the query ran and no
    // type has this id.
    if (!row)
        return Fetched<Type>::notFound();
    return Fetched<Type>::found(typeOf(row.value()));
}

SqlResult save(QSqlDatabase db, QList<Type> &types)
{
    SqlTransaction transaction(db);
    if (!transaction.isActive())
        return SqlResult::failure(transaction.error());
    // The work is done on a copy so that the caller's list receives the new ids only after the
    // commit. If a later type fails, the earlier new ones still have id 0 in the caller's list and
    // are inserted again on the next try.
    QList<Type> stored = types;
    for (Type &type : stored) {
        // Only the written fee is rounded; the list handed back keeps the fee as it was given.
        const SqlValues values{{QStringLiteral("CustomType"), type.name},
                               {QStringLiteral("fee"), roundMoney(type.fee)},
                               {QStringLiteral("remark"), type.remark}};
        const SqlResult written = type.typeId == 0
                                      ? Sql::insert(db, QStringLiteral("S_CustomType"), values)
                                      : Sql::update(db, QStringLiteral("S_CustomType"), values,
                                                    QStringLiteral("TypeId = ?"), {type.typeId});
        if (!written)
            return written;
        if (type.typeId == 0)
            type.typeId = written.lastInsertId.toInt();
    }
    if (!transaction.commit())
        return SqlResult::failure(transaction.error());
    types = stored;
    return SqlResult::success();
}

SqlResult remove(QSqlDatabase db, const QList<int> &typeIds)
{
    SqlTransaction transaction(db);
    if (!transaction.isActive())
        return SqlResult::failure(transaction.error());
    for (int id : typeIds) {
        const SqlResult removed = Sql::exec(db, QStringLiteral("DELETE FROM S_CustomType WHERE TypeId = ?"), {id});
        if (!removed)
            return removed;
    }
    if (!transaction.commit())
        return SqlResult::failure(transaction.error());
    return SqlResult::success();
}

QString titleOf(Grouping grouping)
{
    switch (grouping) {
    case Grouping::Trade:
        return QStringLiteral("行业类型");
    case Grouping::City:
        return QStringLiteral("城市");
    case Grouping::Province:
        return QStringLiteral("省份");
    case Grouping::CustomType:
        break;
    }
    return QStringLiteral("客户类型");
}

Fetched<QList<Count>> count(QSqlDatabase db, Grouping grouping, const QDate &from, const QDate &to)
{
    QStringList conditions;
    QVariantList args;
    if (from.isValid()) {
        conditions << QStringLiteral("CURDATE >= ?");
        args << DbValue::dayStart(from);
    }
    // The upper bound is the start of the following day: with 31 March as the last day the
    // condition is "before 1 April", so a customer registered at 23:30 on the 31st still counts.
    if (to.isValid()) {
        conditions << QStringLiteral("CURDATE < ?");
        args << DbValue::dayStart(to.addDays(1));
    }
    const QString column = QString::fromLatin1(columnOf(grouping));
    // Both places of %1 take the column. The conditions are appended before the grouping, and
    // their values were collected in the same order as their question marks.
    QString sql = QStringLiteral("SELECT %1, count(%1) FROM S_CustomInfo").arg(column);
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    // Rows in the order they come for equal counts: the sort is stable over the grouped rows.
    sql = QStringLiteral("SELECT * FROM (%1 GROUP BY %2) ORDER BY 2 DESC").arg(sql, column);
    const auto rows = Sql::select(db, sql, args);
    if (rows.isFailed())
        return Fetched<QList<Count>>::failed(rows.error());
    QList<Count> counts;
    for (const QSqlRecord &row : rows.value())
        counts << Count{row.value(0).toString(), row.value(1).toInt()};
    return Fetched<QList<Count>>::found(counts);
}

} // namespace CustomerTypes
