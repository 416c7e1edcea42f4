#include "SaleEffects.h"

#include "trade/SaleNumbers.h"

#include <QSqlRecord>
#include <QStringList>

namespace SaleEffects {

namespace {

struct Move {
    QString column;
    Decimal delta;
};

// Columns of one row moved by their deltas as stored now, each rounded to places; empty counts
// 0. Other values are written along. A row no longer stored is left alone. Table and column
// names are this file's own.
SqlResult moveColumns(QSqlDatabase db, const QString &table, const QString &key, const QVariant &id, const QList<Move> &moves,
                      int places, SqlValues values = {})
{
    QStringList columns;
    for (const Move &move : moves)
        columns << move.column;
    const auto row = Sql::record(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(columns.join(QLatin1Char(',')), table, key),
                                 {id});
    if (row.isFailed())
        return SqlResult::failure(row.error());
    if (row.isNotFound())
        return SqlResult::success();
    for (int i = 0; i < moves.size(); ++i) {
        const Decimal moved = (SaleNumbers::stored(row.value().value(i)) + moves[i].delta).rounded(places);
        if (!moved.isValid())
            return SqlResult::failure(QStringLiteral("数值超出范围。"));
        values.append({moves[i].column, moved.toDouble()});
    }
    return Sql::update(db, table, values, key + QStringLiteral(" = ?"), {id});
}

} // namespace

SqlResult moveGoods(QSqlDatabase db, const QVariant &goodsLibId, const Decimal &sold, const QVariant &lastSaleDate)
{
    SqlValues dated;
    if (lastSaleDate.isValid())
        dated.append({QStringLiteral("LastSaleDate"), lastSaleDate});
    return moveColumns(db, QStringLiteral("S_GoodsLib"), QStringLiteral("GoodsLibId"), goodsLibId,
                       {{QStringLiteral("SaleAmount"), sold}, {QStringLiteral("GoodsStock"), -sold}}, SaleNumbers::quantityPlaces, dated);
}

SqlResult movePoints(QSqlDatabase db, const QVariant &customId, const Decimal &delta, bool withTotal)
{
    QList<Move> moves{{QStringLiteral("NowPoint"), delta}};
    if (withTotal)
        moves.append({QStringLiteral("totalPoint"), delta});
    return moveColumns(db, QStringLiteral("S_CustomInfo"), QStringLiteral("CustomId"), customId, moves, SaleNumbers::moneyPlaces);
}

} // namespace SaleEffects
