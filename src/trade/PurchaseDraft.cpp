/*
 * Holds the rules by which a purchase changes while it is entered or shown. fillLine copies a
 * goods row into a line and notes its stock, its cost and any stored figure that was refused;
 * setAmount and setPrice then parse the typed text and pass the line to applyCostRule, which works
 * out the money and a proposed unit cost. A line's costRule tells a proposed cost from a typed
 * one, and PurchaseSaver relies on that to work proposals out again through
 * proposedCostFromStored. The database is touched in loadSaved and saveHeaderChange, and the
 * chosen cost rule lives in an ini file.
 */
#include "PurchaseDraft.h"

#include "common/Money.h"
#include "common/TypedNumber.h"
#include "trade/GoodsRules.h"
#include "trade/SaleDraft.h"
#include "trade/SaleNumbers.h"

#include <QSettings>

namespace {

constexpr int costPlaces = 4;
constexpr const char *dayFormat = "yyyy-MM-dd";

std::optional<Decimal> parseTo(const QString &text, int places)
{
    // Text that is no number and a number that cannot be held both end as none, so callers have a
    // single empty case to deal with.
    const auto parsed = TypedNumber::parse(text);
    if (!parsed || !parsed->isValid())
        return std::nullopt;
    return parsed->rounded(places);
}

// Stock and cost at filling: to cents, and only when above 0.
std::optional<Decimal> positiveCents(const QVariant &stored)
{
    // Rounding comes before the sign test: a stored 0.004 becomes 0.00 and counts as none, just as
    // a negative stock does.
    const auto value = Decimal::fromStored(stored, 2);
    if (!value || value->signum() <= 0)
        return std::nullopt;
    return value;
}

// Why the goods' stored cost cannot go into a cost the rule works out: no number, or past the
// goods' limits, where an average could not hold it and would fall back to the price.
QString costRefusal(const QVariant &stored)
{
    // The limits are tested only on a value that was really read; a refusal from reading takes
    // precedence and is returned as it is.
    const GoodsRules::StoredFigure cost = GoodsRules::readStored(stored);
    if (cost.refused.isEmpty() && cost.value && !GoodsRules::withinLimits(*cost.value))
        return GoodsRules::tooBigText();
    return cost.refused;
}

} // namespace

PurchaseDraft PurchaseDraft::start(const QDate &today, CostRule rule, const QString &proposedNumber)
{
    PurchaseDraft draft;
    draft.buyNo = proposedNumber;
    draft.buyDate = today;
    draft.payDate = today.toString(QString::fromLatin1(dayFormat));
    draft.rule = rule;
    draft.appendLine();
    return draft;
}

Fetched<PurchaseDraft> PurchaseDraft::loadSaved(QSqlDatabase db, const QString &buyNo)
{
    const auto header = Sql::record(db, QStringLiteral("SELECT * FROM S_BuyMaster WHERE BuyNo = ?"), {buyNo});
    if (!header)
        return header.isFailed() ? Fetched<PurchaseDraft>::failed(header.error()) : Fetched<PurchaseDraft>::notFound();
    const QSqlRecord &h = header.value();
    PurchaseDraft draft;
    draft.buyNo = buyNo;
    draft.buyDate = DbValue::toDate(h.value(QStringLiteral("BuyDate")));
    draft.providerId = h.value(QStringLiteral("GProviderID")).toInt();
    draft.subject = h.value(QStringLiteral("BuySubject")).toString();
    draft.remark = h.value(QStringLiteral("BuyRemark")).toString();
    draft.payDate = shownPayDate(h.value(QStringLiteral("StrDef2")));
    const QString format = h.value(QStringLiteral("StrDef1")).toString();
    // An order stored without a format keeps the default from the class.
    if (!format.isEmpty())
        draft.priceFormat = format;
    draft.buyMoney = SaleNumbers::stored(h.value(QStringLiteral("BuyMoney")), 2);

    // The inner join leaves out lines whose goods are gone. buyMoney is the stored total, so it
    // can differ from total() over the lines loaded here.
    const auto lines = Sql::select(db,
                                   QStringLiteral("SELECT s.*, g.GoodsNo, g.GoodsBar, g.GoodsName, g.GoodsUnit, g.StrDef1 AS GoodsSize, "
                                                  "g.BuyNowPrice FROM S_BuySlave s JOIN S_GoodsLib g ON g.GoodsLibId = s.GoodsLibId "
                                                  "WHERE s.BuyNo = ? ORDER BY s.BuySlaveID"),
                                   {buyNo});
    if (lines.isFailed())
        return Fetched<PurchaseDraft>::failed(lines.error());
    // costRule, stockAtFill and costAtFill stay unset on a loaded line, so its cost counts as
    // typed and there is no noted stock to average with.
    for (const QSqlRecord &row : lines.value()) {
        PurchaseLine line;
        line.goodsLibId = row.value(QStringLiteral("GoodsLibId")).toInt();
        line.goodsNo = row.value(QStringLiteral("GoodsNo")).toString();
        line.goodsBar = row.value(QStringLiteral("GoodsBar")).toString();
        line.goodsName = row.value(QStringLiteral("GoodsName")).toString();
        line.goodsUnit = row.value(QStringLiteral("GoodsUnit")).toString();
        line.size = row.value(QStringLiteral("GoodsSize")).toString();
        line.remark = row.value(QStringLiteral("BuySlaveRemark")).toString();
        line.amount = Decimal::fromStored(row.value(QStringLiteral("BuySlaveAmount")), SaleNumbers::quantityPlaces);
        line.price = Decimal::fromStored(row.value(QStringLiteral("BuySlavePrice")), SaleNumbers::pricePlaces);
        line.cost = Decimal::fromStored(row.value(QStringLiteral("BuyNowPrice")), SaleNumbers::pricePlaces);
        line.money = SaleNumbers::stored(row.value(QStringLiteral("BuySlaveMoney")), 2);
        draft.lines << line;
    }
    return Fetched<PurchaseDraft>::found(draft);
}

CostRule PurchaseDraft::ruleOf(int number)
{
    return number >= 1 && number <= 4 ? CostRule(number) : CostRule::WeightedAverage;
}

CostRule PurchaseDraft::loadCostRule(const QString &path)
{
    QSettings ini(path, QSettings::IniFormat);
    // A missing key reads as 1. Text that is no number becomes 0 in toInt, which ruleOf then maps
    // to the weighted average.
    return ruleOf(ini.value(QStringLiteral("COST/DefaultStyle"), 1).toInt());
}

bool PurchaseDraft::saveCostRule(const QString &path, CostRule rule)
{
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue(QStringLiteral("COST/DefaultStyle"), int(rule));
    // Forces the write now; without it status() would be asked before the file was written and
    // could miss a failure.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

std::optional<Decimal> PurchaseDraft::proposedCost(CostRule rule, const Decimal &amount, const Decimal &price,
                                                   const Decimal &stock, const Decimal &oldCost)
{
    const bool priced = price.signum() > 0;
    switch (rule) {
    case CostRule::WeightedAverage: {
        // With 5 in stock at 3.00 and 10 bought at 6.00 the average is (10 × 6.00 + 5 × 3.00) / 15
        // = 5.00. If the stock or the old cost is not above 0 there is nothing to average with,
        // and the purchase price is taken below.
        if (amount.signum() > 0 && oldCost.signum() > 0 && priced && stock.signum() > 0) {
            // The exact quotient taken to cents once, as roundMoney would.
            const Decimal average = (amount * price + oldCost * stock).divided(stock + amount, 2);
            // An average that cannot be held is invalid and falls through to the purchase price.
            if (average.isValid())
                return average;
        }
        return priced ? std::optional<Decimal>(price.rounded(costPlaces)) : std::nullopt;
    }
    case CostRule::PurchasePrice:
        return priced ? std::optional<Decimal>(price.rounded(costPlaces)) : std::nullopt;
    // Quantity and price play no part here; a goods without an old cost above 0 gets no proposal.
    case CostRule::PreviousCost:
        return oldCost.signum() > 0 ? std::optional<Decimal>(oldCost) : std::nullopt;
    case CostRule::Manual:
        break;
    }
    return std::nullopt;
}

// Mirrors the conditions under which proposedCost uses oldCost, apart from the test of oldCost
// itself. The two must be changed together: if this said no where the other reads the cost, a
// refused figure would pass as a missing one.
bool PurchaseDraft::readsOldCost(CostRule rule, const Decimal &amount, const Decimal &price, const Decimal &stock)
{
    switch (rule) {
    case CostRule::WeightedAverage:
        return amount.signum() > 0 && price.signum() > 0 && stock.signum() > 0;
    case CostRule::PreviousCost:
        return true;
    case CostRule::PurchasePrice:
    case CostRule::Manual:
        break;
    }
    return false;
}

std::optional<Decimal> PurchaseDraft::proposedCostFromStored(CostRule rule, const Decimal &amount, const Decimal &price,
                                                             const QVariant &stock, const QVariant &oldCost, QString *refused)
{
    // A refused old cost matters only where the rule would read it. With no stock the weighted
    // average takes the purchase price alone, so the line gets its cost in spite of the bad
    // figure.
    const Decimal stockNow = positiveCents(stock).value_or(Decimal());
    if (const QString unread = costRefusal(oldCost); !unread.isEmpty() && readsOldCost(rule, amount, price, stockNow)) {
        if (refused)
            *refused = unread;
        return std::nullopt;
    }
    // A cost that is missing or not above 0 goes in as 0, which proposedCost treats as no old
    // cost.
    return proposedCost(rule, amount, price, stockNow, positiveCents(oldCost).value_or(Decimal()));
}

// The product is rounded once, so 3 × 0.333 = 0.999 gives 1.00. A product too large to hold comes
// back invalid, and the saving functions test for that before they write.
Decimal PurchaseDraft::lineMoney(const Decimal &amount, const Decimal &price)
{
    return roundMoney(amount * price);
}

std::optional<Decimal> PurchaseDraft::parseAmount(const QString &text)
{
    return parseTo(text, SaleNumbers::quantityPlaces);
}

std::optional<Decimal> PurchaseDraft::parsePrice(const QString &text)
{
    return parseTo(text, SaleNumbers::pricePlaces);
}

std::optional<Decimal> PurchaseDraft::parseCost(const QString &text)
{
    return parseTo(text, costPlaces);
}

void PurchaseDraft::fillLine(int row, const QSqlRecord &goods)
{
    PurchaseLine &line = lines[row];
    // Only the quantity and the remark survive a change of goods. Resetting the rest drops the
    // former goods' cost, its costRule and its refusals, which would otherwise be applied to the
    // new goods.
    const std::optional<Decimal> amount = line.amount;
    const QString remark = line.remark;
    line = PurchaseLine();
    line.amount = amount;
    line.remark = remark;
    line.goodsLibId = goods.value(QStringLiteral("GoodsLibId")).toInt();
    line.goodsNo = goods.value(QStringLiteral("GoodsNo")).toString();
    line.goodsBar = goods.value(QStringLiteral("GoodsBar")).toString();
    line.goodsName = goods.value(QStringLiteral("GoodsName")).toString();
    line.goodsUnit = goods.value(QStringLiteral("GoodsUnit")).toString();
    line.size = goods.value(QStringLiteral("StrDef1")).toString();
    // One format serves all lines of the order, so the new goods' setting is combined with the
    // format reached so far and does not simply replace it.
    priceFormat = SaleDraft::widenPriceFormat(priceFormat, goods.value(QStringLiteral("IntDef1")));
    const QVariant cost = goods.value(QStringLiteral("BuyNowPrice"));
    // An empty costAtFill can also mean a cost of 0, so the reason for a refused one has to be
    // kept separately in costRefused.
    line.costAtFill = positiveCents(cost);
    line.costRefused = costRefusal(cost);
    line.stockAtFill = positiveCents(goods.value(QStringLiteral("GoodsStock")));
    const GoodsRules::StoredFigure lastPrice = GoodsRules::readStored(goods.value(QStringLiteral("LastPrice")));
    line.price = lastPrice.value;
    line.priceRefused = lastPrice.refused;
    // A missing quantity or price counts as 0 in the money. No cost is proposed at this point,
    // even if the line kept its quantity; that happens at the next setAmount or setPrice.
    line.money = lineMoney(line.amount.value_or(Decimal()), line.price.value_or(Decimal()));
}

// Works from the stock and cost noted by fillLine, so the result is a preview: the saver repeats
// the rule on the goods as they are stored at that moment.
void PurchaseDraft::applyCostRule(PurchaseLine &line)
{
    const Decimal amount = line.amount.value_or(Decimal());
    const Decimal price = line.price.value_or(Decimal());
    line.money = lineMoney(amount, price);
    const Decimal stock = line.stockAtFill.value_or(Decimal());
    if (!line.costRefused.isEmpty() && readsOldCost(rule, amount, price, stock)) {
        // Nothing worked out from a cost that is no number: the line waits for a typed one.
        line.cost.reset();
        // The rule is recorded although there is no cost, because storedRefusal needs it to report
        // why the cell is empty.
        line.costRule = rule;
        return;
    }
    // Without a proposal both cost and costRule stay as they are, so under Manual a typed cost
    // survives a new quantity. Under the other rules a proposal replaces a typed cost as soon as
    // the quantity or price changes.
    if (const auto cost = proposedCost(rule, amount, price, stock, line.costAtFill.value_or(Decimal()))) {
        line.cost = cost;
        line.costRule = rule;
    }
}

QString PurchaseDraft::label(Figure figure)
{
    switch (figure) {
    case Figure::Amount: return QStringLiteral("入库数量");
    case Figure::Price: return QStringLiteral("进货单价");
    case Figure::Cost: return QStringLiteral("成本单价");
    }
    return {};
}

QString PurchaseDraft::typedBeyondLimits(Figure figure, const QString &text)
{
    return GoodsRules::beyondLimits(label(figure), TypedNumber::ascii(text));
}

std::optional<std::pair<PurchaseDraft::Figure, QString>> PurchaseDraft::storedRefusal(const PurchaseLine &line)
{
    // The price is reported first and blocks until setPrice clears its refusal. costRefused is not
    // cleared by typing; it stops counting once setCost has reset costRule, or when the figures no
    // longer make the rule read the old cost.
    if (!line.priceRefused.isEmpty())
        return std::pair{Figure::Price, goodsFigureText(line, Figure::Price, line.priceRefused)};
    if (!line.costRefused.isEmpty() && line.costRule
        && readsOldCost(*line.costRule, line.amount.value_or(Decimal()), line.price.value_or(Decimal()),
                        line.stockAtFill.value_or(Decimal())))
        return std::pair{Figure::Cost, goodsFigureText(line, Figure::Cost, line.costRefused)};
    return std::nullopt;
}

QString PurchaseDraft::goodsFigureText(const PurchaseLine &line, Figure figure, const QString &refused)
{
    return GoodsRules::goodsRefusal(line.goodsName, line.size, label(figure) + refused);
}

QString PurchaseDraft::setAmount(int row, const QString &text)
{
    if (QString refused = typedBeyondLimits(Figure::Amount, text); !refused.isEmpty())
        return refused;
    // Unreadable text empties the quantity. applyCostRule then counts it as 0, so the money drops
    // to 0 and the weighted average falls back to the purchase price.
    lines[row].amount = parseAmount(text);
    applyCostRule(lines[row]);
    return {};
}

QString PurchaseDraft::setPrice(int row, const QString &text)
{
    if (QString refused = typedBeyondLimits(Figure::Price, text); !refused.isEmpty())
        return refused;
    lines[row].price = parsePrice(text);
    lines[row].priceRefused.clear(); // typed over the stored one
    applyCostRule(lines[row]);
    return {};
}

QString PurchaseDraft::setCost(int row, const QString &text)
{
    if (QString refused = typedBeyondLimits(Figure::Cost, text); !refused.isEmpty())
        return refused;
    // The money does not depend on the cost and is left alone. Clearing costRule is what makes the
    // saver take this cost as it stands and not work it out again.
    lines[row].cost = parseCost(text);
    lines[row].costRule.reset();
    return {};
}

void PurchaseDraft::setRemark(int row, const QString &text)
{
    lines[row].remark = text;
}

int PurchaseDraft::appendLine()
{
    lines.append(PurchaseLine());
    return int(lines.size() - 1);
}

void PurchaseDraft::removeLine(int row)
{
    // A row out of range is ignored. Removing the last line leaves the list empty, which
    // PurchaseSaver::check refuses.
    if (row >= 0 && row < lines.size())
        lines.removeAt(row);
}

Decimal PurchaseDraft::total() const
{
    // Adds up the money kept on the lines, so whatever changes a quantity or price has to refresh
    // line.money first, as applyCostRule does.
    Decimal sum;
    for (const PurchaseLine &line : lines)
        sum = sum + line.money;
    return roundMoney(sum);
}

Decimal PurchaseDraft::amountSum() const
{
    Decimal sum;
    for (const PurchaseLine &line : lines)
        sum = sum + line.amount.value_or(Decimal());
    return sum;
}

QVariant PurchaseDraft::storedPayDate() const
{
    const QString text = payDate.trimmed();
    if (text.isEmpty())
        return QVariant(); // the list's "not paid" filter looks for null
    // Text that does not fit the format is kept as typed. Since it is not empty, the order then
    // counts as paid in payLabel and in the purchase list.
    const QDate day = QDate::fromString(text, QString::fromLatin1(dayFormat));
    return day.isValid() ? DbValue::date(day) : QVariant(text);
}

QString PurchaseDraft::shownPayDate(const QVariant &stored)
{
    const QDate day = DbValue::toDate(stored);
    // The reverse of storedPayDate: a stored null turns into empty text, and text that is no date
    // is shown unchanged.
    return day.isValid() ? day.toString(QString::fromLatin1(dayFormat)) : stored.toString();
}

QString PurchaseDraft::payLabel(const QString &payDateText)
{
    return payDateText.trimmed().isEmpty() ? QStringLiteral("未付款") : QStringLiteral("已付款");
}

SqlResult PurchaseDraft::saveHeaderChange(QSqlDatabase db) const
{
    // BuyMoney and the price format are deliberately absent from the columns, as they follow the
    // lines and are kept up to date by the line functions of PurchaseSaver.
    const SqlResult written = Sql::exec(db,
                                        QStringLiteral("UPDATE S_BuyMaster SET BuyDate = ?, GProviderID = ?, BuySubject = ?, "
                                                       "BuyRemark = ?, StrDef2 = ? WHERE BuyNo = ?"),
                                        {DbValue::date(buyDate), providerId > 0 ? QVariant(providerId) : QVariant(), subject,
                                         remark, storedPayDate(), buyNo});
    // An update that matches no row still succeeds as SQL, so an order deleted in the meantime
    // shows only in the row count.
    if (written && written.rowsAffected == 0)
        return SqlResult::failure(QStringLiteral("入库单 %1 不存在。").arg(buyNo));
    return written;
}
