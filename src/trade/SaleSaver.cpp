#include "SaleSaver.h"

#include "core/DataEvents.h"
#include "core/Database.h"
#include "common/Clock.h"
#include "common/CrashPoint.h"
#include "common/PickList.h"
#include "core/RecordNumbers.h"
#include "common/Money.h"
#include "trade/GoodsRules.h"
#include "trade/SaleEffects.h"
#include "trade/SaleNumbers.h"
#include "trade/SaleTotals.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <tuple>

namespace SaleSaver {

namespace {

using SaleNumbers::stored;

QVariant optionalValue(const std::optional<Decimal> &value)
{
    return value ? QVariant(value->toDouble()) : QVariant();
}

bool zeroCost(const SaleLine &line)
{
    return !line.cost || line.cost->rounded(2).isZero();
}

bool fits(const std::optional<Decimal> &value)
{
    return !value || value->isValid();
}

// Every number of the line can be stored: none overflowed while it was worked out.
bool fits(const SaleLine &line)
{
    return fits(line.amount) && fits(line.price) && fits(line.discount) && fits(line.cost) && line.money.isValid()
           && line.points.isValid() && line.goodsPoint.isValid();
}

struct Sums {
    Decimal money;
    Decimal cost;
    SaleEffects::PointsTally points;
    bool valid() const { return money.isValid() && cost.isValid() && points.isValid(); }
};

// What the sale adds up to; invalid when a sum does not fit.
Sums sums(const SaleDraft &draft)
{
    Sums out;
    for (const SaleLine &line : draft.lines) {
        out.money = out.money + line.money;
        out.cost = out.cost + line.cost.value_or(Decimal()) * line.amount.value_or(Decimal());
        out.points.add(line.points, line.amount.value_or(Decimal()));
    }
    return out;
}

// Whole part, truncated toward zero.
Decimal wholePart(const Decimal &value)
{
    const Decimal rounded = value.rounded(0);
    if (value.signum() >= 0)
        return rounded > value ? rounded - Decimal::fromInt(1) : rounded;
    return rounded < value ? rounded + Decimal::fromInt(1) : rounded;
}

// The unit cost comes from the goods, not from a cell, and a stored price that is no number
// leaves its cell empty: their refusals name the goods.
QString goodsRefusal(const SaleLine &line, const QString &refused)
{
    return GoodsRules::goodsRefusal(line.goodsName, line.size, refused);
}

// A goods' stored price, cost or points of one piece that is no number, going into the line.
std::optional<LineRefusal> storedRefusal(const SaleLine &line, int row)
{
    using Figure = SaleDraft::Figure;
    if (!line.priceRefused.isEmpty())
        return LineRefusal{row, LineRefusal::Cell::Price, goodsRefusal(line, SaleDraft::label(Figure::Price) + line.priceRefused)};
    if (!line.costRefused.isEmpty())
        return LineRefusal{row, LineRefusal::Cell::Cost, goodsRefusal(line, SaleDraft::label(Figure::Cost) + line.costRefused)};
    if (!line.pointRefused.isEmpty())
        return LineRefusal{row, LineRefusal::Cell::Points, goodsRefusal(line, GoodsRules::fieldLabel(QStringLiteral("GoodsPoint")) + line.pointRefused)};
    return std::nullopt;
}

// The first figure of the line past the goods' limits, or a stored price or cost that is no number.
std::optional<LineRefusal> beyondLimits(const SaleLine &line, int row)
{
    using Cell = LineRefusal::Cell;
    using Figure = SaleDraft::Figure;
    const std::tuple<Figure, Cell, std::optional<Decimal>> figures[] = {
        {Figure::Amount, Cell::Amount, line.amount},       {Figure::Price, Cell::Price, line.price},
        {Figure::Discount, Cell::Discount, line.discount}, {Figure::Money, Cell::Money, line.money},
        {Figure::Points, Cell::Points, line.points},       {Figure::Cost, Cell::Cost, line.cost}};
    for (const auto &[figure, cell, value] : figures) {
        // A figure that overflowed while it was worked out is fits()'s to refuse.
        if (!value || !value->isValid())
            continue;
        const QString refused = GoodsRules::beyondLimits(SaleDraft::label(figure), value);
        if (refused.isEmpty())
            continue;
        if (cell == Cell::Cost)
            return LineRefusal{row, cell, goodsRefusal(line, refused)};
        return LineRefusal{row, cell, refused};
    }
    return storedRefusal(line, row);
}

} // namespace

std::optional<LineRefusal> checkLines(const SaleDraft &draft)
{
    if (draft.lines.isEmpty())
        return LineRefusal{-1, LineRefusal::Cell::GoodsNo, QStringLiteral("请添加销售商品！")};
    for (int row = 0; row < draft.lines.size(); ++row) {
        const SaleLine &line = draft.lines[row];
        if (!line.hasGoods())
            return LineRefusal{row, LineRefusal::Cell::GoodsNo, QStringLiteral("请选择销售商品！")};
        // Before the missing price: a stored one that is no number leaves its cell empty.
        if (!line.priceRefused.isEmpty())
            return storedRefusal(line, row);
        if (!line.price)
            return LineRefusal{row, LineRefusal::Cell::Price, QStringLiteral("请填写销售单价！")};
        if (!line.amount)
            return LineRefusal{row, LineRefusal::Cell::Amount, QStringLiteral("请填写销售数量！")};
        // A figure past the limits is named before the sums it would overflow.
        if (auto refusal = beyondLimits(line, row))
            return refusal;
        if (!fits(line))
            return LineRefusal{row, LineRefusal::Cell::Amount, SaleDraft::tooLargeText()};
    }
    if (!sums(draft).valid())
        return LineRefusal{0, LineRefusal::Cell::Amount, SaleDraft::tooLargeText()};
    return std::nullopt;
}

std::optional<LineRefusal> checkLimits(const SaleDraft &draft)
{
    for (int row = 0; row < draft.lines.size(); ++row) {
        if (auto refusal = beyondLimits(draft.lines[row], row))
            return refusal;
    }
    return std::nullopt;
}

QStringList costWarnings(const SaleDraft &draft)
{
    QStringList out;
    if (draft.config.profitChk)
        return out;
    for (const SaleLine &line : draft.lines) {
        if (line.hasGoods() && line.costRefused.isEmpty()) {
            if (const QString warning = costWarning(line.goodsName, line.size, line.cost); !warning.isEmpty())
                out << warning;
        }
    }
    return out;
}

QString costWarning(const QString &goodsName, const QString &size, const std::optional<Decimal> &cost)
{
    if (cost && !cost->rounded(2).isZero())
        return {};
    return goodsName + QLatin1Char(' ') + size + QStringLiteral(" 的成本单价没有填写，将使利润统计不准确！");
}

QStringList growPickList(const QString &path, const QStringList &items, const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty() || items.contains(typed))
        return items;
    QStringList grown = items;
    grown << typed;
    PickList::save(PickList::resolve(path), grown);
    return grown;
}

Saved save(QSqlDatabase db, const SaleDraft &draft)
{
    Saved saved;
    if (const auto refusal = checkLimits(draft)) {
        saved.error = refusal->message;
        return saved;
    }
    // An amount that overflowed is never stored, not even as an empty column.
    const Sums total = sums(draft);
    if (!total.valid() || !std::all_of(draft.lines.cbegin(), draft.lines.cend(), [](const SaleLine &line) { return fits(line); })) {
        saved.error = SaleDraft::tooLargeText();
        return saved;
    }
    const QDate today = Clock::today();
    SqlTransaction tx(db);
    if (!tx.isActive()) {
        saved.error = tx.error();
        return saved;
    }
    auto fail = [&](const QString &error) {
        tx.rollback();
        saved.error = error;
        return saved;
    };

    const RecordNumbers::Drawn number = RecordNumbers::nextOrderNumber(db, RecordNumbers::Book::Sales, today);
    if (!number)
        return fail(number.error);
    const QString saleNo = number.number;

    bool anyZeroCost = false;
    const QVariant saleDay = DbValue::date(today);
    // Prepared once for every line, the goods moved together after them.
    QSqlQuery insertLine(db);
    if (!insertLine.prepare(QStringLiteral("INSERT INTO S_SaleSlave (SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlavePrice, "
                                           "SaleSlavePoint, SaleSlaveMoney, SaleSlaveRemark, StrDef1, srefDef1, SaleSlaveDisCount) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
        return fail(Database::errorText(insertLine.lastError().text()));
    SaleEffects::GoodsMoves goodsMoves(db);
    for (const SaleLine &line : draft.lines) {
        const Decimal amount = line.amount.value_or(Decimal());
        // The line keeps its points as the editor has them (a goods' 0.125 a piece stays 0.125):
        // the sale's sum is taken to cents once.
        for (const QVariant &value : {QVariant(saleNo), QVariant(line.goodsLibId), QVariant(amount.toDouble()), optionalValue(line.price),
                                      QVariant(line.points.toDouble()), QVariant(line.money.toDouble()), QVariant(line.remark),
                                      QVariant(line.size), optionalValue(line.cost), optionalValue(line.discount)})
            insertLine.addBindValue(value);
        if (!insertLine.exec())
            return fail(Database::errorText(insertLine.lastError().text()));
        if (zeroCost(line))
            anyZeroCost = true;
        goodsMoves.add(line.goodsLibId, amount);
    }
    const SqlResult moved = goodsMoves.apply(saleDay);
    if (!moved)
        return fail(moved.error);
    CrashPoint::hit(QStringLiteral("sale.afterLines"));

    const Decimal profit = (total.money - total.cost).rounded(2);

    // The customer's row as it is now, under the write lock: a change from another station
    // since the editor opened is kept and added to.
    const QVariant saleDate = DbValue::date(draft.saleDate);
    const SqlResult dated = Sql::exec(db, QStringLiteral("UPDATE S_CustomInfo SET alarmDate = ?, LastSaleDate = ? WHERE CustomId = ?"),
                                      {saleDate, saleDate, draft.customId});
    if (!dated)
        return fail(dated.error);
    if (dated.rowsAffected == 0)
        return fail(QStringLiteral("客户 %1 不存在。").arg(draft.customId));
    const SqlResult points = SaleEffects::movePoints(db, draft.customId, total.points.booked());
    if (!points)
        return fail(points.error);

    const Decimal saleMoney = draft.total();
    const bool paid = draft.sendDate.isValid();
    const SqlResult header = Sql::exec(
        db,
        QStringLiteral("INSERT INTO S_SaleMaster (SaleNo, SaleDate, SaleMoney, CustomID, HowPay, HowSend, SendDate, SaleRemark, "
                       "StrDef1, StrDef2, StrDef3, invoiceDate, mrefDef1, mintDef1, mrefDef2, mintDef2, RECIEVEMONEY, "
                       "NOTRECIEVEMONEY, CONTRACTNO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {saleNo, saleDate, saleMoney.toDouble(), draft.customId, draft.howPay, draft.howSend, DbValue::date(draft.sendDate),
         draft.remark, draft.priceFormat, draft.salesperson, draft.cardType, DbValue::date(draft.invoiceDate), profit.toDouble(),
         anyZeroCost ? 0 : -1, draft.fees.toDouble(), draft.priceMode, (paid ? saleMoney : Decimal()).toDouble(),
         (paid ? Decimal() : saleMoney).toDouble(), draft.contractNo});
    if (!header)
        return fail(header.error);

    if (paid) {
        const SqlResult receipt = Sql::exec(db,
                                            QStringLiteral("INSERT INTO S_RECIEVELIST (SaleNo, RECIEVEDATE, RECIEVEMONEY) "
                                                           "VALUES (?, ?, ?)"),
                                            {saleNo, saleDay, saleMoney.toDouble()});
        if (!receipt)
            return fail(receipt.error);
    }
    CrashPoint::hit(QStringLiteral("sale.beforeCommit"));
    if (!tx.commit()) {
        saved.error = tx.error();
        return saved;
    }
    saved.ok = true;
    saved.saleNo = saleNo;
    saved.saleMoney = saleMoney;
    // A sale moves the customer's points and dates as well.
    emit DataEvents::instance()->salesChanged();
    emit DataEvents::instance()->customersChanged();
    return saved;
}

TotalsCheck checkStoredTotals(QSqlDatabase db, const QString &saleNo, const Decimal &savedTotal, const QDate &today)
{
    TotalsCheck check;
    // The lines' money as stored, summed exactly and taken to cents: what the footer shows and
    // SaleMoney stands for.
    auto linesAndHeader = [&](Decimal &lineTotal, Decimal &saleMoney) {
        const auto lines = Sql::select(db, QStringLiteral("SELECT SaleSlaveMoney FROM S_SaleSlave WHERE SaleNo = ? "
                                                          "ORDER BY SaleSlaveID"), {saleNo});
        const auto money = Sql::value(db, QStringLiteral("SELECT SaleMoney FROM S_SaleMaster WHERE SaleNo = ?"), {saleNo});
        if (lines.isFailed() || money.isFailed()) {
            check.error = lines.isFailed() ? lines.error() : money.error();
            return false;
        }
        Decimal sum;
        for (const QSqlRecord &line : lines.value())
            sum = sum + stored(line.value(0));
        lineTotal = sum.rounded(2);
        saleMoney = stored(money.value());
        return true;
    };
    Decimal lineTotal, saleMoney;
    if (!linesAndHeader(lineTotal, saleMoney))
        return check;
    if (wholePart(lineTotal) != wholePart(saleMoney)) {
        const SqlResult fixed = SaleTotals::recomputeSavedTotals(db, saleNo, today);
        if (!fixed) {
            check.error = fixed.error;
            return check;
        }
        check.recomputed = true;
        if (!linesAndHeader(lineTotal, saleMoney))
            return check;
    }
    check.due = lineTotal;
    // Lines kept to four decimals (a whole-order discount) and their total to cents are one
    // amount: summed first, rounded once. Only stored lines that no longer make the total the
    // editor saved are a mistake to report.
    check.mismatch = wholePart(lineTotal) != wholePart(savedTotal);
    return check;
}

QString failureText(const QString &error)
{
    if (Database::isLockedError(error))
        return QStringLiteral("另一台电脑正在使用数据库，这张销售单暂时无法保存。\r\n"
                              "销售单仍保留在窗口中，请稍后再点“保存”。");
    return QStringLiteral("无法保存。\n\r\n\r") + Database::errorText(error);
}

} // namespace SaleSaver
