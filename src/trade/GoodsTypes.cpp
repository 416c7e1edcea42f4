/*
 * Lists, loads, adds, changes and deletes the goods categories in S_GoodsType. Rows become
 * GoodsType values in typeOf, where a null text turns into an empty string; save turns an empty
 * number or remark back into null. The id in the value decides whether save inserts or updates.
 * remove hands the search for goods and the delete to GuardedDelete and translates its outcome for
 * the caller.
 */
#include "GoodsTypes.h"

#include "core/GuardedDelete.h"

namespace GoodsTypes {

namespace {

// Fields are taken by name, so the order of the columns behind SELECT * doesn't matter.
GoodsType typeOf(const QSqlRecord &row)
{
    return {row.value(QStringLiteral("GoodsTypeId")).toInt(), row.value(QStringLiteral("TypeNo")).toString(),
            row.value(QStringLiteral("TypeName")).toString(), row.value(QStringLiteral("TypeRemark")).toString()};
}

QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

// The id as second key gives categories with the same number a fixed order.
QString listStatement()
{
    // A number is text: "10" sorts before "9"; an empty number first.
    return QStringLiteral("SELECT * FROM S_GoodsType ORDER BY CAST(TypeNo AS TEXT), GoodsTypeId");
}

Fetched<QList<GoodsType>> list(QSqlDatabase db)
{
    const auto rows = Sql::select(db, listStatement());
    if (rows.isFailed())
        return Fetched<QList<GoodsType>>::failed(rows.error());
    QList<GoodsType> out;
    for (const QSqlRecord &row : rows.value())
        out << typeOf(row);
    return Fetched<QList<GoodsType>>::found(out);
}

Fetched<GoodsType> load(QSqlDatabase db, int goodsTypeId)
{
    const auto row = Sql::record(db, QStringLiteral("SELECT * FROM S_GoodsType WHERE GoodsTypeId = ?"), {goodsTypeId});
    if (row.isFailed())
        return Fetched<GoodsType>::failed(row.error());
    if (!row.isFound())
        return Fetched<GoodsType>::notFound();
    return Fetched<GoodsType>::found(typeOf(row.value()));
}

// Counts any category with the name, including the one being edited; a caller checking a rename
// must allow for its own unchanged name.
Fetched<bool> nameExists(QSqlDatabase db, const QString &typeName)
{
    const auto row = Sql::value(db, QStringLiteral("SELECT 1 FROM S_GoodsType WHERE TypeName = ? LIMIT 1"), {typeName});
    if (row.isFailed())
        return Fetched<bool>::failed(row.error());
    return Fetched<bool>::found(row.isFound());
}

SqlResult save(QSqlDatabase db, GoodsType &type)
{
    const SqlValues values{{QStringLiteral("TypeNo"), textOrNull(type.typeNo)},
                           {QStringLiteral("TypeName"), type.typeName},
                           {QStringLiteral("TypeRemark"), textOrNull(type.typeRemark)}};
    // Id 0 marks a category not stored yet. After a failed insert it stays 0, so saving again
    // tries another insert.
    if (type.goodsTypeId == 0) {
        SqlResult done = Sql::insert(db, QStringLiteral("S_GoodsType"), values);
        if (done)
            type.goodsTypeId = done.lastInsertId.toInt();
        return done;
    }
    // An update writes all three columns, changed or not, so type must hold the complete category.
    return Sql::update(db, QStringLiteral("S_GoodsType"), values, QStringLiteral("GoodsTypeId = ?"), {type.goodsTypeId});
}

DeleteOutcome remove(QSqlDatabase db, int goodsTypeId, QString *error)
{
    const GuardedDelete::Outcome outcome =
        GuardedDelete::run(db, {QStringLiteral("SELECT 1 FROM S_GoodsLib WHERE GoodsTypeId = ? LIMIT 1")},
                           QStringLiteral("DELETE FROM S_GoodsType WHERE GoodsTypeId = ?"), goodsTypeId);
    switch (outcome.kind) {
    case GuardedDelete::Outcome::Deleted:
    // A category that is already gone leaves the caller with the same result as a delete, so it
    // isn't an error.
    case GuardedDelete::Outcome::Missing: return DeleteOutcome::Deleted;
    case GuardedDelete::Outcome::Referenced: return DeleteOutcome::HasGoods;
    case GuardedDelete::Outcome::Failed: break;
    }
    // Reached only by Failed; for the other outcomes the caller's error text stays untouched.
    if (error)
        *error = outcome.error;
    return DeleteOutcome::Failed;
}

} // namespace GoodsTypes
