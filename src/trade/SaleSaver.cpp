#include "SaleSaver.h"

#include "core/DataEvents.h"
#include "core/Database.h"
#include "common/Clock.h"
#include "common/CrashPoint.h"
#include "common/PickList.h"
#include "core/RecordNumbers.h"
#include "trade/SaleTotals.h"

#include <QSqlRecord>

namespace SaleSaver {

namespace {

constexpr int storedPlaces = 4;

Decimal stored(const QVariant &value)
{
    if (value.isNull())
        return Decimal();
    if (const auto parsed = Decimal::parse(value.toString()))
        return parsed->rounded(storedPlaces);
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? Decimal::fromReal(number, storedPlaces) : Decimal();
}

QVariant optionalValue(const std::optional<Decimal> &value)
{
    return value ? QVariant(value->toDouble()) : QVariant();
}

bool zeroCost(const SaleLine &line)
{
    return !line.cost || line.cost->rounded(2).isZero();
}

// Whole part, truncated toward zero.
Decimal wholePart(const Decimal &value)
{
    const Decimal rounded = value.rounded(0);
    if (value.signum() >= 0)
        return rounded > value ? rounded - Decimal::fromInt(1) : rounded;
    return rounded < value ? rounded + Decimal::fromInt(1) : rounded;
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
        if (!line.price)
            return LineRefusal{row, LineRefusal::Cell::Price, QStringLiteral("请填写销售单价！")};
        if (!line.amount)
            return LineRefusal{row, LineRefusal::Cell::Amount, QStringLiteral("请填写销售数量！")};
    }
    return std::nullopt;
}

QStringList costWarnings(const SaleDraft &draft)
{
    QStringList out;
    if (draft.config.profitChk)
        return out;
    for (const SaleLine &line : draft.lines) {
        if (line.hasGoods() && zeroCost(line))
            out << line.goodsName + QLatin1Char(' ') + line.size + QStringLiteral(" 的成本单价没有填写，将使利润统计不准确！");
    }
    return out;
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

    Decimal moneySum;
    Decimal costSum;
    Decimal pointsSum;
    bool hasReturn = false;
    bool anyZeroCost = false;
    const QVariant saleDay = DbValue::date(today);
    for (const SaleLine &line : draft.lines) {
        const Decimal amount = line.amount.value_or(Decimal());
        pointsSum = pointsSum + line.points;
        moneySum = moneySum + line.money;
        const SqlResult inserted = Sql::exec(
            db,
            QStringLiteral("INSERT INTO S_SaleSlave (SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlavePrice, SaleSlavePoint, "
                           "SaleSlaveMoney, SaleSlaveRemark, StrDef1, srefDef1, SaleSlaveDisCount) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {saleNo, line.goodsLibId, amount.toDouble(), optionalValue(line.price), line.points.toDouble(),
             line.money.toDouble(), line.remark, line.size, optionalValue(line.cost), optionalValue(line.discount)});
        if (!inserted)
            return fail(inserted.error);
        if (amount.signum() < 0)
            hasReturn = true;
        if (zeroCost(line))
            anyZeroCost = true;
        costSum = costSum + line.cost.value_or(Decimal()) * amount;
        // A stock or sold quantity left empty by an import counts from 0, so the sale is never lost.
        const SqlResult moved = Sql::exec(
            db,
            QStringLiteral("UPDATE S_GoodsLib SET SaleAmount = coalesce(SaleAmount, 0) + ?, "
                           "GoodsStock = coalesce(GoodsStock, 0) - ?, LastSaleDate = ? WHERE GoodsLibId = ?"),
            {amount.toDouble(), amount.toDouble(), saleDay, line.goodsLibId});
        if (!moved)
            return fail(moved.error);
    }
    CrashPoint::hit(QStringLiteral("sale.afterLines"));

    const Decimal profit = (moneySum - costSum).rounded(2);

    // The customer's row as it is now, under the write lock: a change from another station
    // since the editor opened is kept and added to.
    const auto customer = Sql::record(db, QStringLiteral("SELECT NowPoint, totalPoint FROM S_CustomInfo WHERE CustomId = ?"),
                                      {draft.customId});
    if (customer.isFailed())
        return fail(customer.error());
    if (!customer)
        return fail(QStringLiteral("客户 %1 不存在。").arg(draft.customId));
    Decimal nowPoint = stored(customer.value().value(0));
    Decimal totalPoint = stored(customer.value().value(1));
    QVariant nowValue = customer.value().value(0);
    QVariant totalValue = customer.value().value(1);
    if (!pointsSum.isZero()) {
        nowPoint = (nowPoint + pointsSum).rounded(2);
        nowValue = nowPoint.toDouble();
        if (pointsSum.signum() > 0 || hasReturn) {
            totalPoint = (totalPoint + pointsSum).rounded(2);
            totalValue = totalPoint.toDouble();
        }
    }
    const QVariant saleDate = DbValue::date(draft.saleDate);
    const SqlResult customerWritten =
        Sql::exec(db, QStringLiteral("UPDATE S_CustomInfo SET NowPoint = ?, totalPoint = ?, alarmDate = ?, LastSaleDate = ? "
                                     "WHERE CustomId = ?"),
                  {nowValue, totalValue, saleDate, saleDate, draft.customId});
    if (!customerWritten)
        return fail(customerWritten.error);

    const Decimal saleMoney = draft.total();
    const bool paid = draft.sendDate.isValid();
    const SqlResult header = Sql::insert(
        db, QStringLiteral("S_SaleMaster"),
        {{QStringLiteral("SaleNo"), saleNo},
         {QStringLiteral("SaleDate"), saleDate},
         {QStringLiteral("SaleMoney"), saleMoney.toDouble()},
         {QStringLiteral("CustomID"), draft.customId},
         {QStringLiteral("HowPay"), draft.howPay},
         {QStringLiteral("HowSend"), draft.howSend},
         {QStringLiteral("SendDate"), DbValue::date(draft.sendDate)},
         {QStringLiteral("SaleRemark"), draft.remark},
         {QStringLiteral("StrDef1"), draft.priceFormat},
         {QStringLiteral("StrDef2"), draft.salesperson},
         {QStringLiteral("StrDef3"), draft.cardType},
         {QStringLiteral("invoiceDate"), DbValue::date(draft.invoiceDate)},
         {QStringLiteral("mrefDef1"), profit.toDouble()},
         {QStringLiteral("mintDef1"), anyZeroCost ? 0 : -1},
         {QStringLiteral("mrefDef2"), draft.fees.toDouble()},
         {QStringLiteral("mintDef2"), draft.priceMode},
         {QStringLiteral("RECIEVEMONEY"), (paid ? saleMoney : Decimal()).toDouble()},
         {QStringLiteral("NOTRECIEVEMONEY"), (paid ? Decimal() : saleMoney).toDouble()},
         {QStringLiteral("CONTRACTNO"), draft.contractNo}});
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

TotalsCheck checkStoredTotals(QSqlDatabase db, const QString &saleNo, const QDate &today)
{
    TotalsCheck check;
    auto linesAndHeader = [&](Decimal &exactSum, Decimal &roundedSum, Decimal &saleMoney) {
        const auto lines = Sql::select(db, QStringLiteral("SELECT SaleSlaveMoney FROM S_SaleSlave WHERE SaleNo = ? "
                                                          "ORDER BY SaleSlaveID"), {saleNo});
        const auto money = Sql::value(db, QStringLiteral("SELECT SaleMoney FROM S_SaleMaster WHERE SaleNo = ?"), {saleNo});
        if (lines.isFailed() || money.isFailed()) {
            check.error = lines.isFailed() ? lines.error() : money.error();
            return false;
        }
        exactSum = Decimal();
        roundedSum = Decimal();
        for (const QSqlRecord &line : lines.value()) {
            exactSum = exactSum + stored(line.value(0));
            roundedSum = roundedSum + stored(line.value(0)).rounded(2);
        }
        saleMoney = stored(money.value());
        return true;
    };
    Decimal exactSum, roundedSum, saleMoney;
    if (!linesAndHeader(exactSum, roundedSum, saleMoney))
        return check;
    // The footer shows the sum with two decimals.
    if (wholePart(exactSum.rounded(2)) != wholePart(saleMoney)) {
        const SqlResult fixed = SaleTotals::recomputeSavedTotals(db, saleNo, today);
        if (!fixed) {
            check.error = fixed.error;
            return check;
        }
        check.recomputed = true;
        if (!linesAndHeader(exactSum, roundedSum, saleMoney))
            return check;
    }
    check.due = roundedSum.rounded(2);
    check.mismatch = wholePart(roundedSum) != wholePart(saleMoney);
    return check;
}

QString failureText(const QString &error)
{
    if (Database::isLockedError(error))
        return QStringLiteral("另一台电脑正在使用数据库，这张销售单暂时无法保存。\r\n"
                              "销售单仍保留在窗口中，请稍后再点“保存”。");
    return QStringLiteral("无法保存。\n\r\n\r") + error;
}

} // namespace SaleSaver
