#pragma once

#include "common/Decimal.h"
#include "core/Sql.h"

#include <QSqlDatabase>
#include <QList>
#include <QVariant>

// What a sale does outside its own rows: the goods' stock and sold quantity and the customer's
// points. Each reads the row as stored now, inside the caller's write transaction, and writes
// the exact decimal result, so giving back what a sale took restores the stored value to the
// last digit instead of drifting in binary floating point.
namespace SaleEffects {

// SaleAmount up and GoodsStock down by sold (negative: given back), each rounded to the places
// quantities are kept to; empty columns count 0, and one that is no number (GoodsRules::readStored)
// fails the move naming the goods ("绿茶 大 的目前库存不是数字，请检查！"). With a lastSaleDate,
// LastSaleDate is set too. A goods no longer stored is left alone.
SqlResult moveGoods(QSqlDatabase db, const QVariant &goodsLibId, const Decimal &sold, const QVariant &lastSaleDate = {});

// GoodsStock alone moved by delta (a purchase), read as moveGoods reads it; alsoSet is written
// with it. A goods no longer stored is left alone: nothing is affected.
SqlResult moveStock(QSqlDatabase db, const QVariant &goodsLibId, const Decimal &delta, const SqlValues &alsoSet = {});

// moveGoods for every line of one save: the goods read in one statement, each written once with
// its lines' moves applied in their order, each rounded and refused as moveGoods rounds and refuses it. A sale of many
// lines otherwise reads and writes a row a line.
class GoodsMoves
{
public:
    explicit GoodsMoves(QSqlDatabase db);
    void add(const QVariant &goodsLibId, const Decimal &sold);
    // Writes what was added, inside the caller's write transaction.
    SqlResult apply(const QVariant &lastSaleDate = {});

private:
    struct Move {
        qint64 goodsLibId;
        Decimal sold;
    };
    QSqlDatabase m_db;
    QList<Move> m_moves;
};

// What a sale's lines book on its customer, as the sale's save books them: NowPoint moves by the
// lines' points summed and taken to cents once; TotalPoint by the same sum when it is above 0 or
// a line is a return, else not at all. Every change of a saved sale moves the customer by what
// its lines book after less what they booked before, and deleting the sale by minus what they
// book, so whatever edits came between, a sale deleted leaves the customer's points where they
// were before it was saved.
struct Points {
    Decimal now;
    Decimal total;
    bool isZero() const { return now.isZero() && total.isZero(); }
    Points operator-(const Points &other) const { return {now - other.now, total - other.total}; }
    Points operator-() const { return {-now, -total}; }
};

class PointsTally
{
public:
    void add(const Decimal &points, const Decimal &quantity);
    Points booked() const;
    bool isValid() const { return m_sum.isValid(); }

private:
    Decimal m_sum;
    bool m_hasReturn = false;
};

// What the stored lines of a sale book; a line's points or quantity that is no number fails as
// lineFigure fails it.
Fetched<Points> bookedBySale(QSqlDatabase db, const QString &saleNo);

// A quantity or points of a stored sale or purchase line, as a delete or a change takes it back:
// empty counts 0, and one that is no number fails naming the line's goods and the figure
// ("绿茶 大 的销售数量不是数字，请检查！"), never taken back as 0.
Fetched<Decimal> lineFigure(const QVariant &stored, const QString &label, const QVariant &goodsName, const QVariant &size);

// NowPoint and TotalPoint moved by delta and rounded to cents; empty counts 0, and one that is no
// number fails the move naming the customer ("客户 张三 的目前积分不是数字，请检查！"). A customer
// no longer stored is left alone.
SqlResult movePoints(QSqlDatabase db, const QVariant &customId, const Points &delta);

} // namespace SaleEffects
