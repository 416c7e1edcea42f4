#include "SaleEffects.h"

#include "trade/GoodsRules.h"
#include "trade/SaleNumbers.h"

#include <QSqlRecord>
#include <QStringList>

namespace SaleEffects {

namespace {

struct Move {
    QString column;
    QString label; // as the row's editor names it
    Decimal delta;
};

// Who a refusal names: the columns that name the row, and how they read.
struct Owner {
    QString nameColumns; // selected after the moves
    QString (*name)(const QSqlRecord &row, int first);
};

// Columns of one row moved by their deltas as stored now, each rounded to places; empty counts
// 0, and a stored value that is no number stops the move, naming the row and the column. Other
// values are written along. A row no longer stored is left alone. Table and column names are
// this file's own.
SqlResult moveColumns(QSqlDatabase db, const QString &table, const QString &key, const QVariant &id, const QList<Move> &moves,
                      int places, const Owner &owner, SqlValues values = {})
{
    QStringList columns;
    for (const Move &move : moves)
        columns << move.column;
    const auto row = Sql::record(db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                                         .arg(columns.join(QLatin1Char(',')), owner.nameColumns, table, key),
                                 {id});
    if (row.isFailed())
        return SqlResult::failure(row.error());
    if (row.isNotFound())
        return SqlResult::success();
    for (int i = 0; i < moves.size(); ++i) {
        const QVariant now = row.value().value(i);
        if (const QString refused = GoodsRules::readStored(now).refused; !refused.isEmpty())
            return SqlResult::failure(owner.name(row.value(), int(moves.size())) + QStringLiteral(" 的") + moves[i].label + refused);
        const Decimal moved = (SaleNumbers::stored(now) + moves[i].delta).rounded(places);
        if (!moved.isValid())
            return SqlResult::failure(QStringLiteral("数值超出范围。"));
        values.append({moves[i].column, moved.toDouble()});
    }
    return Sql::update(db, table, values, key + QStringLiteral(" = ?"), {id});
}

const Owner goodsOwner{QStringLiteral("GoodsName, StrDef1"), [](const QSqlRecord &row, int first) {
                           return GoodsRules::goodsName(row.value(first), row.value(first + 1));
                       }};
const Owner customerOwner{QStringLiteral("CustomName"), [](const QSqlRecord &row, int first) {
                              return QStringLiteral("客户 ") + row.value(first).toString();
                          }};

} // namespace

SqlResult moveGoods(QSqlDatabase db, const QVariant &goodsLibId, const Decimal &sold, const QVariant &lastSaleDate)
{
    SqlValues dated;
    if (lastSaleDate.isValid())
        dated.append({QStringLiteral("LastSaleDate"), lastSaleDate});
    return moveColumns(db, QStringLiteral("S_GoodsLib"), QStringLiteral("GoodsLibId"), goodsLibId,
                       {{QStringLiteral("SaleAmount"), QStringLiteral("已销数量"), sold},
                        {QStringLiteral("GoodsStock"), GoodsRules::fieldLabel(QStringLiteral("GoodsStock")), -sold}},
                       SaleNumbers::quantityPlaces, goodsOwner, dated);
}

SqlResult moveStock(QSqlDatabase db, const QVariant &goodsLibId, const Decimal &delta, const SqlValues &alsoSet)
{
    return moveColumns(db, QStringLiteral("S_GoodsLib"), QStringLiteral("GoodsLibId"), goodsLibId,
                       {{QStringLiteral("GoodsStock"), GoodsRules::fieldLabel(QStringLiteral("GoodsStock")), delta}}, SaleNumbers::quantityPlaces, goodsOwner,
                       alsoSet);
}

void PointsTally::add(const Decimal &points, const Decimal &quantity)
{
    m_sum = m_sum + points;
    if (quantity.signum() < 0)
        m_hasReturn = true;
}

Points PointsTally::booked() const
{
    const Decimal sum = m_sum.rounded(SaleNumbers::moneyPlaces);
    return {sum, sum.signum() > 0 || m_hasReturn ? sum : Decimal()};
}

Fetched<Points> bookedBySale(QSqlDatabase db, const QString &saleNo)
{
    const auto lines = Sql::select(db, QStringLiteral("SELECT SaleSlavePoint, SaleSlaveAmount FROM S_SaleSlave WHERE SaleNo = ?"),
                                   {saleNo});
    if (lines.isFailed())
        return Fetched<Points>::failed(lines.error());
    PointsTally tally;
    for (const QSqlRecord &line : lines.value())
        tally.add(SaleNumbers::stored(line.value(0)), SaleNumbers::stored(line.value(1)));
    if (!tally.isValid())
        return Fetched<Points>::failed(QStringLiteral("数值超出范围。"));
    return Fetched<Points>::found(tally.booked());
}

SqlResult movePoints(QSqlDatabase db, const QVariant &customId, const Points &delta)
{
    QList<Move> moves;
    if (!delta.now.isZero())
        moves.append({QStringLiteral("NowPoint"), QStringLiteral("目前积分"), delta.now});
    if (!delta.total.isZero())
        moves.append({QStringLiteral("totalPoint"), QStringLiteral("历史总积分"), delta.total});
    if (moves.isEmpty())
        return SqlResult::success();
    return moveColumns(db, QStringLiteral("S_CustomInfo"), QStringLiteral("CustomId"), customId, moves, SaleNumbers::moneyPlaces,
                       customerOwner);
}

} // namespace SaleEffects
