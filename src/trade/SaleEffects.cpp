/*
 * Carries a sale's or purchase's effects over to the goods and customer rows: it reads the stored
 * figures, computes in Decimal and writes the whole new values back. Since the UPDATEs set results
 * instead of adding in SQL, read and write must share one transaction, or a change made in between
 * would be overwritten. Stock moves and points go through moveColumns, one row at a time; sold
 * goods go through GoodsMoves, which gathers lines and works in bulk. PointsTally turns lines into
 * the Points that movePoints can apply.
 */
#include "SaleEffects.h"

#include "core/Database.h"
#include "trade/GoodsRules.h"
#include "trade/SaleNumbers.h"
#include "trade/SavedSaleLines.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace SaleEffects {

namespace {

// Inside the members of GoodsMoves the name Move means that class's own struct; this one serves
// moveColumns and its callers.
struct Move {
    QString column;
    QString label; // as the row's editor names it
    Decimal delta;
};

// Who a refusal names: the columns that name the row, and how they read.
struct Owner {
    QString nameColumns; // selected after the moves
    // first is the index of the first name column, which equals the number of moves: with two
    // moves the name starts at column 2.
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
    // Result column i belongs to moves[i], because the moved columns are selected first and in the
    // same order.
    const auto row = Sql::record(db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                                         .arg(columns.join(QLatin1Char(',')), owner.nameColumns, table, key),
                                 {id});
    if (row.isFailed())
        return SqlResult::failure(row.error());
    if (row.isNotFound())
        return SqlResult::success();
    for (int i = 0; i < moves.size(); ++i) {
        const QVariant now = row.value().value(i);
        // Tested ahead of the arithmetic, so a refused figure in a later move still returns before
        // the UPDATE and no column is changed.
        if (const QString refused = GoodsRules::readStored(now).refused; !refused.isEmpty())
            return SqlResult::failure(owner.name(row.value(), int(moves.size())) + QStringLiteral(" 的") + moves[i].label + refused);
        const Decimal moved = (SaleNumbers::stored(now) + moves[i].delta).rounded(places);
        if (!moved.isValid())
            return SqlResult::failure(QStringLiteral("数值超出范围。"));
        // values is this function's own copy, so the moved columns are appended behind the
        // caller's extra ones without altering the caller's list.
        values.append({moves[i].column, moved.toDouble()});
    }
    QStringList sets;
    QVariantList args;
    // Assignments and arguments grow in the same loop because the placeholders are positional; the
    // id follows last, for the WHERE.
    for (const auto &[column, value] : std::as_const(values)) {
        sets << column + QStringLiteral(" = ?");
        args << value;
    }
    args << id;
    return Sql::exec(db, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(table, sets.join(QStringLiteral(", ")), key), args);
}

// The order of the name columns is fixed by the function beside it: goods name at first, size at
// first + 1.
const Owner goodsOwner{QStringLiteral("GoodsName, StrDef1"), [](const QSqlRecord &row, int first) {
                           return GoodsRules::goodsName(row.value(first), row.value(first + 1));
                       }};
const Owner customerOwner{QStringLiteral("CustomName"), [](const QSqlRecord &row, int first) {
                              return QStringLiteral("客户 ") + row.value(first).toString();
                          }};

} // namespace

SqlResult moveGoods(QSqlDatabase db, const QVariant &goodsLibId, const Decimal &sold, const QVariant &lastSaleDate)
{
    GoodsMoves moves(db);
    moves.add(goodsLibId, sold);
    return moves.apply(lastSaleDate);
}

GoodsMoves::GoodsMoves(QSqlDatabase db)
    : m_db(db)
{
}

void GoodsMoves::add(const QVariant &goodsLibId, const Decimal &sold)
{
    // Lines of the same goods stay separate entries here, so that apply can round after each one.
    m_moves.append({goodsLibId.toLongLong(), sold});
}

// Works in three passes: read the distinct goods, compute in memory, then write. Refusals and
// overflows surface before the first UPDATE, but a failing UPDATE leaves earlier ones done, so the
// caller must roll back. The moves are cleared on success alone; after a failure they are still
// held.
SqlResult GoodsMoves::apply(const QVariant &lastSaleDate)
{
    const auto failedWith = [](const QSqlQuery &query) { return SqlResult::failure(Database::errorText(query.lastError().text())); };
    if (!m_db.isOpen())
        return SqlResult::failure(QStringLiteral("数据库没有连接。"));
    // Each goods as stored now: sold quantity and stock, in the order first named.
    struct Row {
        Decimal saleAmount;
        Decimal stock;
        QString refused; // a stored figure that is no number, naming the goods
    };
    QHash<qint64, Row> rows;
    QList<qint64> order;
    QSet<qint64> named;
    // A goods sold on three lines enters order once, so it is read and written once.
    for (const Move &move : std::as_const(m_moves)) {
        if (!named.contains(move.goodsLibId)) {
            named.insert(move.goodsLibId);
            order.append(move.goodsLibId);
        }
    }
    // Well inside SQLite's bound on the parameters of one statement.
    constexpr qsizetype chunk = 200;
    QSqlQuery read(m_db);
    read.setForwardOnly(true);
    // The statement is prepared anew for each chunk because its number of placeholders varies: 450
    // distinct goods are read as 200, 200 and 50.
    for (qsizetype first = 0; first < order.size(); first += chunk) {
        const QList<qint64> ids = order.mid(first, chunk);
        QStringList marks;
        marks.fill(QStringLiteral("?"), ids.size());
        if (!read.prepare(QStringLiteral("SELECT GoodsLibId, SaleAmount, GoodsStock, GoodsName, StrDef1 FROM S_GoodsLib WHERE GoodsLibId IN (%1)")
                              .arg(marks.join(QLatin1Char(',')))))
            return failedWith(read);
        for (const qint64 id : ids)
            read.addBindValue(id);
        if (!read.exec())
            return failedWith(read);
        while (read.next()) {
            Row row{SaleNumbers::stored(read.value(1)), SaleNumbers::stored(read.value(2)), {}};
            const std::pair<int, QString> figures[] = {{1, QStringLiteral("已销数量")},
                                                       {2, GoodsRules::fieldLabel(QStringLiteral("GoodsStock"))}};
            // Keeps the first refused figure of the goods. The failure waits for the pass over the
            // moves, so the goods reported is the first in line order, not in the order the
            // database returned the rows.
            for (const auto &[column, label] : figures) {
                if (const QString refused = GoodsRules::readStored(read.value(column)).refused; !refused.isEmpty() && row.refused.isEmpty())
                    row.refused = GoodsRules::goodsRefusal(read.value(3), read.value(4), label + refused);
            }
            rows.insert(read.value(0).toLongLong(), row);
        }
        // next() returns false at the end and on an error alike. Without this test, rows lost to
        // an error would pass for goods no longer stored and be skipped silently.
        if (read.lastError().isValid())
            return failedWith(read);
    }
    // A goods no longer stored is left alone.
    for (const Move &move : std::as_const(m_moves)) {
        const auto row = rows.find(move.goodsLibId);
        if (row == rows.end())
            continue;
        if (!row->refused.isEmpty())
            return SqlResult::failure(row->refused);
        // Later lines build on the result of earlier ones: with a stock of 10, lines of 3 and -1
        // give 7 and then 8, while SaleAmount rises by 3 and drops by 1.
        row->saleAmount = (row->saleAmount + move.sold).rounded(SaleNumbers::quantityPlaces);
        row->stock = (row->stock - move.sold).rounded(SaleNumbers::quantityPlaces);
        if (!row->saleAmount.isValid() || !row->stock.isValid())
            return SqlResult::failure(QStringLiteral("数值超出范围。"));
    }
    const bool dated = lastSaleDate.isValid();
    QSqlQuery write(m_db);
    // With none of the goods stored there is nothing to prepare; the loop below then skips each id
    // and the result is a success with 0 rows.
    if (!rows.isEmpty()
        && !write.prepare(dated ? QStringLiteral("UPDATE S_GoodsLib SET SaleAmount = ?, GoodsStock = ?, LastSaleDate = ? "
                                                 "WHERE GoodsLibId = ?")
                                : QStringLiteral("UPDATE S_GoodsLib SET SaleAmount = ?, GoodsStock = ? WHERE GoodsLibId = ?")))
        return failedWith(write);
    int written = 0;
    // Walks order instead of the hash, whose iteration order is arbitrary, so rows are written in
    // the order the goods were first named.
    for (const qint64 id : std::as_const(order)) {
        const auto row = rows.constFind(id);
        if (row == rows.cend())
            continue;
        // Values are bound by position, so this sequence must match both forms of the UPDATE: the
        // date, when there is one, stands between stock and id.
        write.addBindValue(row->saleAmount.toDouble());
        write.addBindValue(row->stock.toDouble());
        if (dated)
            write.addBindValue(lastSaleDate);
        write.addBindValue(id);
        if (!write.exec())
            return failedWith(write);
        written += write.numRowsAffected();
    }
    m_moves.clear();
    return SqlResult::success(written);
}

// The sign runs opposite to moveGoods: delta is added to the stock, so 5 raises it by 5, where 5
// sold lowers it.
SqlResult moveStock(QSqlDatabase db, const QVariant &goodsLibId, const Decimal &delta, const SqlValues &alsoSet)
{
    return moveColumns(db, QStringLiteral("S_GoodsLib"), QStringLiteral("GoodsLibId"), goodsLibId,
                       {{QStringLiteral("GoodsStock"), GoodsRules::fieldLabel(QStringLiteral("GoodsStock")), delta}}, SaleNumbers::quantityPlaces, goodsOwner,
                       alsoSet);
}

void PointsTally::add(const Decimal &points, const Decimal &quantity)
{
    // Summed unrounded; rounding waits for booked(), so fractions of a cent on several lines can
    // still add up.
    m_sum = m_sum + points;
    if (quantity.signum() < 0)
        m_hasReturn = true;
}

Points PointsTally::booked() const
{
    const Decimal sum = m_sum.rounded(SaleNumbers::moneyPlaces);
    // Lines of 5 and -8 points sum to -3. If one of them has a negative quantity, both figures are
    // -3; otherwise now is -3 and total is 0.
    return {sum, sum.signum() > 0 || m_hasReturn ? sum : Decimal()};
}

Fetched<Points> bookedBySale(QSqlDatabase db, const QString &saleNo)
{
    // The LEFT JOIN keeps lines whose goods row is gone, with empty names; an inner join would
    // drop their points from the sum. A sale without lines books zero points.
    const auto lines = Sql::select(db, QStringLiteral("SELECT s.SaleSlaveAmount, s.SaleSlavePoint, g.GoodsName, g.StrDef1 "
                                                      "FROM S_SaleSlave s LEFT JOIN S_GoodsLib g ON g.GoodsLibId = s.GoodsLibId "
                                                      "WHERE s.SaleNo = ? ORDER BY s.SaleSlaveID"),
                                   {saleNo});
    if (lines.isFailed())
        return Fetched<Points>::failed(lines.error());
    PointsTally tally;
    for (const QSqlRecord &line : lines.value()) {
        // The quantity tells a return, which books its points on the total too.
        const auto quantity = lineFigure(line.value(0), SavedSaleLines::label(SavedSaleLines::Box::Amount), line.value(2), line.value(3));
        if (!quantity)
            return Fetched<Points>::failed(quantity.error());
        const auto points = lineFigure(line.value(1), SavedSaleLines::label(SavedSaleLines::Box::Points), line.value(2), line.value(3));
        if (!points)
            return Fetched<Points>::failed(points.error());
        tally.add(points.value(), quantity.value());
    }
    // A sum that does not fit is caught here, before booked() would round and compare it.
    if (!tally.isValid())
        return Fetched<Points>::failed(QStringLiteral("数值超出范围。"));
    return Fetched<Points>::found(tally.booked());
}

Fetched<Decimal> lineFigure(const QVariant &stored, const QString &label, const QVariant &goodsName, const QVariant &size)
{
    if (const QString refused = GoodsRules::readStored(stored).refused; !refused.isEmpty())
        return Fetched<Decimal>::failed(GoodsRules::goodsRefusal(goodsName, size, label + refused));
    return Fetched<Decimal>::found(SaleNumbers::stored(stored));
}

SqlResult movePoints(QSqlDatabase db, const QVariant &customId, const Points &delta)
{
    // A column with a zero delta is left out entirely, so it is neither read nor checked: a delta
    // of -3 now and 0 total succeeds even if the stored totalPoint is no number.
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
