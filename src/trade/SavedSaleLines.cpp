/*
 * Changes one line of a sale that is already stored and carries the effect through to the goods,
 * the sale's header and its customer. Adding, changing and deleting each open a transaction and
 * pass changeLines a callback that writes the row and moves the goods. changeLines measures the
 * whole sale before and after that callback and books only the difference, so both measurements
 * and every write must share the caller's transaction. Listeners are told after the commit. The
 * remaining functions look up rows or do arithmetic on typed texts and write nothing.
 */
#include "SavedSaleLines.h"

#include "GoodsRules.h"
#include "SaleDraft.h"
#include "SaleEffects.h"
#include "SaleNumbers.h"
#include "SaleTotals.h"
#include "common/CrashPoint.h"
#include "common/Money.h"
#include "core/DataEvents.h"

#include <QSqlRecord>
#include <iterator>

namespace SavedSaleLines {

namespace {

using SaleNumbers::pricePlaces;
using SaleNumbers::stored;

// Leaves ok false, so each early return through here reaches the caller as a refusal with its
// reason.
Result failed(const QString &error)
{
    Result r;
    r.error = error;
    return r;
}

// The sale's lines as stored: their money, and their profit (money less quantity × unit cost, a
// line without a cost counting 0), each summed exactly and taken to cents once, as the sale's
// save stored them.
struct LineSums {
    Decimal money;
    Decimal profit;
};

Fetched<LineSums> lineSums(QSqlDatabase db, const QString &saleNo)
{
    // Reads the line rows alone, without the goods, so a line whose goods were removed still
    // counts. A sale with no lines is no failure: both sums are then zero, as after its last line
    // is deleted.
    const auto lines = Sql::select(db, QStringLiteral("SELECT SaleSlaveAmount, SaleSlaveMoney, srefDef1 FROM S_SaleSlave "
                                                      "WHERE SaleNo = ?"), {saleNo});
    if (lines.isFailed())
        return Fetched<LineSums>::failed(lines.error());
    Decimal money;
    Decimal cost;
    for (const QSqlRecord &line : lines.value()) {
        money = money + stored(line.value(1));
        // The unit cost is read with pricePlaces, the other two figures with stored()'s default,
        // because a cost can be finer than a cent and its digits matter once multiplied.
        cost = cost + stored(line.value(0)) * stored(line.value(2), pricePlaces);
    }
    // Two lines of 10.00 with quantity 1 and unit cost 3.333 give 20 - 6.666 = 13.334, stored as
    // 13.33. Rounding each line first would give 6.67 + 6.67 = 13.34.
    return Fetched<LineSums>::found({roundMoney(money), roundMoney(money - cost)});
}

// A stored line with what its save applied.
struct StoredLine {
    QString saleNo;
    // Kept as the column holds it and handed back to moveGoods in that form.
    QVariant goodsId;
    Decimal quantity;
};

Fetched<StoredLine> storedLine(QSqlDatabase db, int lineId)
{
    // The left join finds the line even when its goods row is gone; name and size are then null.
    // An inner join would report such a line as missing.
    const auto row = Sql::record(db, QStringLiteral("SELECT s.SaleNo, s.GoodsLibId, s.SaleSlaveAmount, g.GoodsName, g.StrDef1 "
                                                    "FROM S_SaleSlave s LEFT JOIN S_GoodsLib g ON g.GoodsLibId = s.GoodsLibId "
                                                    "WHERE s.SaleSlaveID = ?"), {lineId});
    // A missing line is turned into a failure too, so callers need one test for both cases.
    if (!row)
        return row.isFailed() ? Fetched<StoredLine>::failed(row.error())
                              : Fetched<StoredLine>::failed(QStringLiteral("no line %1").arg(lineId));
    const QSqlRecord &r = row.value();
    // The quantity the change gives back to the goods.
    const auto quantity = SaleEffects::lineFigure(r.value(2), label(Box::Amount), r.value(3), r.value(4));
    // An unusable stored quantity stops the change here, before changeLines has written anything,
    // since the goods could not be given back an exact amount.
    if (!quantity)
        return Fetched<StoredLine>::failed(quantity.error());
    return Fetched<StoredLine>::found({r.value(0).toString(), r.value(1), quantity.value()});
}

QVariant optionalValue(const std::optional<Decimal> &value)
{
    // None becomes a null value, not 0: a line without a discount must stay distinct from one with
    // discount 0, which would make its money nothing.
    return value ? QVariant(value->toDouble()) : QVariant();
}

bool fits(const Line &line)
{
    return line.quantity.isValid() && line.price.isValid() && line.money.isValid() && line.points.isValid()
           && (!line.unitCost || line.unitCost->isValid()) && (!line.discount || line.discount->isValid());
}

// The line's columns as the window edited them.
SqlValues lineColumns(const Line &line)
{
    // Sale number, goods and unit cost are left out on purpose: saveAddedLine appends them for a
    // new row, while an update through this list leaves them as stored.
    return {{QStringLiteral("SaleSlaveAmount"), line.quantity.toDouble()},
            {QStringLiteral("SaleSlavePrice"), line.price.toDouble()},
            {QStringLiteral("SaleSlavePoint"), line.points.toDouble()},
            {QStringLiteral("SaleSlaveMoney"), line.money.toDouble()},
            {QStringLiteral("SaleSlaveRemark"), line.remark},
            {QStringLiteral("StrDef1"), line.size},
            {QStringLiteral("SaleSlaveDisCount"), optionalValue(line.discount)}};
}

// Runs change, which writes the line rows and moves the goods, then moves the header by what the
// change did to the lines' rounded sums (a rounded delta of each line would drift by a cent), the
// customer by what it did to the points the lines book, recomputes the payment state and commits.
template<typename Change>
Result changeLines(QSqlDatabase db, SqlTransaction &tx, const QString &saleNo, const QString &priceFormat, const QDate &today,
                   Change change)
{
    // Has to be read before change() runs, and inside the transaction the caller has already
    // opened, or the difference below would not be that of this change alone.
    const auto before = lineSums(db, saleNo);
    if (!before)
        return failed(before.error());
    const auto bookedBefore = SaleEffects::bookedBySale(db, saleNo);
    if (!bookedBefore)
        return failed(bookedBefore.error());
    Result done;
    // The callback fills done.lineId itself and returns the first write that failed; the header
    // and customer are then left alone and the commit is not reached.
    const SqlResult changed = change(done);
    if (!changed)
        return failed(changed.error);
    const auto after = lineSums(db, saleNo);
    if (!after)
        return failed(after.error());
    const auto bookedAfter = SaleEffects::bookedBySale(db, saleNo);
    if (!bookedAfter)
        return failed(bookedAfter.error());
    const SaleEffects::Points points = bookedAfter.value() - bookedBefore.value();
    // Only the NowPoint part is reported to the caller; adjustSavedTotals gets the whole of
    // points.
    done.points = points.now;
    // With the two lines of profit 6.667 each, deleting one moves the header by 6.67 - 13.33 =
    // -6.66 and deleting the other by 0 - 6.67 = -6.67. Together that is -13.33, so the header
    // ends at exactly zero.
    const SqlResult adjusted = adjustSavedTotals(db, saleNo, priceFormat, after.value().profit - before.value().profit,
                                                 after.value().money - before.value().money, points);
    if (!adjusted)
        return failed(adjusted.error);
    // Comes after the lines and the header have their new figures, and before the commit, so the
    // payment state is written together with them.
    const SqlResult totals = SaleTotals::recomputeSavedTotals(db, saleNo, today);
    if (!totals)
        return failed(totals.error);
    // Placed where every write is done but none is committed, the point at which a stop must leave
    // the sale as it was.
    CrashPoint::hit(QString::fromLatin1(crashPoint));
    if (!tx.commit())
        return failed(tx.error());
    // Emitted only after the commit, so a listener that reads the book again finds the new
    // figures.
    emit DataEvents::instance()->salesChanged();
    // Without a points difference adjustSavedTotals does not touch the customer, so there is
    // nothing to announce.
    if (!points.isZero())
        emit DataEvents::instance()->customersChanged();
    done.ok = true;
    return done;
}

} // namespace

QString label(Box box)
{
    switch (box) {
    case Box::Amount: return QStringLiteral("销售数量");
    case Box::Price: return QStringLiteral("销售价");
    case Box::Discount: return QStringLiteral("折扣");
    case Box::Money: return QStringLiteral("销售金额");
    case Box::Points: return QStringLiteral("积分");
    case Box::Cost: return QStringLiteral("成本单价");
    }
    // The switch has no default, so a compiler can warn when a new Box lacks its label.
    return {};
}

namespace {

// Position is meaning here: the figure at index i is reported as boxes[i]. The typed texts and the
// list built in checkLimits(Line) must keep this order. Cost stands last because the typed texts
// end at Points.
constexpr Box boxes[] = {Box::Amount, Box::Price, Box::Discount, Box::Money, Box::Points, Box::Cost};

template<typename Figure>
std::optional<LimitRefusal> firstBeyond(const QList<Figure> &figures)
{
    // The shorter of the two lists ends the loop, so five typed texts are checked without a cost.
    // The first refusal in box order wins.
    for (int i = 0; i < figures.size() && i < int(std::size(boxes)); ++i) {
        const QString refused = GoodsRules::beyondLimits(label(boxes[i]), figures[i]);
        if (!refused.isEmpty())
            return LimitRefusal{boxes[i], refused};
    }
    return std::nullopt;
}

} // namespace

std::optional<LimitRefusal> checkLimits(const QStringList &typed)
{
    return firstBeyond(typed);
}

std::optional<LimitRefusal> checkLimits(const Line &line)
{
    // A figure that overflowed while it was worked out is fits()'s to refuse.
    const auto valid = [](const std::optional<Decimal> &value) { return value && value->isValid() ? value : std::nullopt; };
    // An absent or overflowed figure stays in the list as none instead of being dropped; otherwise
    // the figures after it would be reported under the wrong box.
    if (auto refusal = firstBeyond(QList<std::optional<Decimal>>{valid(line.quantity), valid(line.price), valid(line.discount),
                                                                 valid(line.money), valid(line.points), valid(line.unitCost)}))
        return refusal;
    // The reason kept in the line names no figure, so the label is put in front of it. These come
    // after the limits, so a figure that is too large is reported first.
    if (!line.priceRefused.isEmpty())
        return LimitRefusal{Box::Price, label(Box::Price) + line.priceRefused};
    if (!line.costRefused.isEmpty())
        return LimitRefusal{Box::Cost, label(Box::Cost) + line.costRefused};
    return std::nullopt;
}

Decimal lineMoney(const QString &quantity, const QString &price, const QString &discount)
{
    // Each text falls back on its own: "2", "10.00" and "abc" give 2 × 10.00 × 1 = 20.00, whereas
    // an unreadable price makes the money 0.
    const Decimal q = SaleDraft::parseCurrency(quantity).value_or(Decimal());
    const Decimal p = SaleDraft::parsePrice(price).value_or(Decimal());
    const Decimal d = SaleDraft::parseCurrency(discount).value_or(Decimal::fromInt(1));
    return roundMoney(p * q * d);
}

Decimal typedDiscount(const QString &discount)
{
    // -1 lies outside discountInRange, so an unreadable text is refused by the same test as a
    // discount that is too large. lineMoney counts the same text as 1.
    if (discount.trimmed().isEmpty())
        return Decimal::fromInt(1);
    return SaleDraft::parseCurrency(discount).value_or(Decimal::fromInt(-1));
}

DiscountFromMoney discountForMoney(const QString &quantity, const QString &price, const QString &money)
{
    const auto amount = SaleDraft::parseCurrency(quantity);
    const auto unit = SaleDraft::parsePrice(price);
    const auto total = SaleDraft::parseCurrency(money);
    DiscountFromMoney out;
    // Returning out untouched means Keep: while one of the texts does not parse, the discount
    // stays as it is.
    if (!amount || !unit || !total)
        return out;
    const Decimal gross = *amount * *unit;
    // A quantity or price of 0 leaves nothing to divide by, so the discount is kept here as well.
    if (!gross.isValid() || gross.isZero())
        return out;
    // Enough places to tell a ratio just above 1 from 1.
    const Decimal ratio = total->divided(gross, 12);
    if (!ratio.isValid())
        return out;
    // Tested before rounding: 100.01 on a gross of 100.00 is 1.0001 and out of range, though
    // rounded to cents it would pass as 1.00. A negative ratio is refused too.
    if (!discountInRange(ratio))
        out.kind = DiscountFromMoney::Kind::OutOfRange;
    else if (ratio == Decimal::fromInt(1))
        out.kind = DiscountFromMoney::Kind::Clear;
    else {
        out.kind = DiscountFromMoney::Kind::Set;
        // Rounded to two places, so lineMoney need not give the typed money back: 13.33 on 2 ×
        // 10.00 is 0.6665, stored as 0.67, which works out to 13.40.
        out.discount = roundMoney(ratio);
    }
    return out;
}

Fetched<QSqlRecord> loadLine(QSqlDatabase db, int lineId)
{
    // Unlike storedLine, this needs the goods row: a line whose goods are gone comes back as not
    // found.
    return Sql::record(db, QStringLiteral("SELECT S_SaleSlave.*, S_GoodsLib.GoodsNo, S_GoodsLib.GoodsName, S_GoodsLib.GoodsUnit, "
                                          "S_GoodsLib.GoodsPoint, S_GoodsLib.IntDef1 FROM S_SaleSlave, S_GoodsLib "
                                          "WHERE S_SaleSlave.GoodsLibId = S_GoodsLib.GoodsLibId AND S_SaleSlave.SaleSlaveID = ?"),
                       {lineId});
}

namespace {

// Expects one placeholder in sql and the id in its first column. No match is an empty list, not a
// failure.
Fetched<QList<int>> ids(QSqlDatabase db, const QString &sql, const QString &key)
{
    const auto rows = Sql::select(db, sql, {key});
    if (rows.isFailed())
        return Fetched<QList<int>>::failed(rows.error());
    QList<int> ids;
    for (const QSqlRecord &row : rows.value())
        ids << row.value(0).toInt();
    return Fetched<QList<int>>::found(ids);
}

} // namespace

Fetched<QList<int>> lineIds(QSqlDatabase db, const QString &saleNo)
{
    return ids(db, QStringLiteral("SELECT SaleSlaveID FROM S_SaleSlave WHERE SaleNo = ? ORDER BY SaleSlaveID"), saleNo);
}

Fetched<QList<int>> goodsWithNumber(QSqlDatabase db, const QString &goodsNo)
{
    return ids(db, QStringLiteral("SELECT GoodsLibId FROM S_GoodsLib WHERE GoodsNo = ? ORDER BY GoodsLibId"), goodsNo);
}

QString priceFormatFor(const QVariant &decimals)
{
    return GoodsRules::numberFormat(GoodsRules::priceDecimals(decimals));
}

SqlResult adjustSavedTotals(QSqlDatabase db, const QString &saleNo, const QString &priceFormat, const Decimal &profitDelta,
                            const Decimal &moneyDelta, const SaleEffects::Points &pointsDelta)
{
    const auto header = Sql::record(db, QStringLiteral("SELECT SaleMoney, mrefDef1, StrDef1, CustomID FROM S_SaleMaster "
                                                       "WHERE SaleNo = ?"), {saleNo});
    // A sale without a header row is an error here, because the update below would match no row
    // and still succeed.
    if (!header)
        return SqlResult::failure(header.isFailed() ? header.error() : QStringLiteral("no sale %1").arg(saleNo));
    const QSqlRecord &h = header.value();
    // The longer format wins: "0.0000" replaces "0.00", but "0.00" leaves "0.0000" in place, so
    // other lines keep their decimals.
    QString format = h.value(2).toString();
    if (format.size() < priceFormat.size())
        format = priceFormat;
    const Decimal saleMoney = roundMoney(stored(h.value(0)) + moneyDelta);
    const Decimal profit = roundMoney(stored(h.value(1)) + profitDelta);
    // Checked before the update, so a total that no longer fits fails the whole change instead of
    // being stored.
    if (!saleMoney.isValid() || !profit.isValid())
        return SqlResult::failure(SaleDraft::tooLargeText());
    const SqlResult written = Sql::exec(db, QStringLiteral("UPDATE S_SaleMaster SET SaleMoney = ?, mrefDef1 = ?, StrDef1 = ? "
                                                           "WHERE SaleNo = ?"),
                                        {saleMoney.toDouble(), profit.toDouble(), format, saleNo});
    // A failed update is returned as it is; with no points to move, the customer row is not
    // touched.
    if (!written || pointsDelta.isZero())
        return written;
    // The customer as stored now, inside this transaction: a change made elsewhere stays.
    return SaleEffects::movePoints(db, h.value(3), pointsDelta);
}

Result saveAddedLine(QSqlDatabase db, const Line &line, const QDate &today)
{
    // Limits come before fits() because their message names the box. Both run before the
    // transaction opens, so a refused line costs no database work.
    if (const auto refusal = checkLimits(line))
        return failed(refusal->message);
    if (!fits(line))
        return failed(SaleDraft::tooLargeText());
    SqlTransaction tx(db);
    if (!tx.isActive())
        return failed(tx.error());
    // line.saleNo is trusted to the caller here; if no such sale exists, adjustSavedTotals fails
    // at the latest and the inserted row is not committed.
    return changeLines(db, tx, line.saleNo, line.priceFormat, today, [&](Result &done) {
        SqlValues columns = lineColumns(line);
        columns.append({QStringLiteral("SaleNo"), line.saleNo});
        columns.append({QStringLiteral("GoodsLibId"), line.goodsId});
        columns.append({QStringLiteral("srefDef1"), optionalValue(line.unitCost)});
        const SqlResult added = Sql::insert(db, QStringLiteral("S_SaleSlave"), columns);
        if (!added)
            return added;
        done.lineId = added.lastInsertId.toInt();
        // A positive quantity means goods sold; the other two changes pass a difference or a
        // negative quantity to the same function.
        return SaleEffects::moveGoods(db, line.goodsId, line.quantity);
    });
}

Result saveChangedLine(QSqlDatabase db, int lineId, const Line &line, const QDate &today)
{
    if (const auto refusal = checkLimits(line))
        return failed(refusal->message);
    if (!fits(line))
        return failed(SaleDraft::tooLargeText());
    SqlTransaction tx(db);
    if (!tx.isActive())
        return failed(tx.error());
    // Read inside the transaction, so the quantity given back is the one this update replaces.
    const auto old = storedLine(db, lineId);
    if (!old)
        return failed(old.error());
    // Sale and goods come from the stored row; line.saleNo and line.goodsId are not consulted in a
    // change.
    return changeLines(db, tx, old.value().saleNo, line.priceFormat, today, [&](Result &done) {
        done.lineId = lineId;
        const SqlResult rewritten = Sql::update(db, QStringLiteral("S_SaleSlave"), lineColumns(line),
                                                QStringLiteral("SaleSlaveID = ?"), {lineId});
        // With an unchanged quantity there is nothing to move, so an edit of price or remark
        // leaves the goods row alone.
        if (!rewritten || line.quantity == old.value().quantity)
            return rewritten;
        // Going from 5 to 3 passes -2, which gives two pieces back to the goods.
        return SaleEffects::moveGoods(db, old.value().goodsId, line.quantity - old.value().quantity);
    });
}

Result deleteLine(QSqlDatabase db, int lineId, const QDate &today)
{
    SqlTransaction tx(db);
    if (!tx.isActive())
        return failed(tx.error());
    const auto old = storedLine(db, lineId);
    if (!old)
        return failed(old.error());
    // "0.00" is the shortest format in use here, so a delete leaves the header's price format as
    // it is.
    return changeLines(db, tx, old.value().saleNo, QStringLiteral("0.00"), today, [&](Result &done) {
        done.lineId = lineId;
        // The negated quantity undoes what the line took. The profit and money follow from the row
        // being gone when changeLines sums again.
        const SqlResult moved = SaleEffects::moveGoods(db, old.value().goodsId, -old.value().quantity);
        if (!moved)
            return moved;
        return Sql::exec(db, QStringLiteral("DELETE FROM S_SaleSlave WHERE SaleSlaveID = ?"), {lineId});
    });
}

} // namespace SavedSaleLines
