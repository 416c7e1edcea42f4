/*
 * Holds one sale while it is edited and keeps each line's figures consistent. start makes a new
 * draft and loadSaved rebuilds a stored one; fillLine then puts goods on a line, and the cell
 * setters parse the typed text and work out the figures that depend on it. Most setters change a
 * copy of the line and pass it to commit, so a refused edit leaves the line as it was. The
 * returned Edit tells the outcome, and m_refusal holds the wording of a limit refusal. The rest
 * sums the lines, spreads a new total and words the customer's message.
 */
#include "SaleDraft.h"

#include "core/DataEvents.h"
#include "common/Gbk.h"
#include "common/Money.h"
#include "trade/GoodsRules.h"
#include "trade/SaleNumbers.h"

#include <QFile>
#include <QStringList>

namespace {

using SaleNumbers::moneyPlaces;
using SaleNumbers::pricePlaces;
using SaleNumbers::quantityPlaces;
// Enough places to tell a ratio just above 1 from 1.
constexpr int ratioPlaces = 12;

// An absent value becomes empty text, the form in which calcLineMoney takes an unfilled cell.
QString textOf(const std::optional<Decimal> &value)
{
    return value ? value->shortestText() : QString();
}

} // namespace

Fetched<SaleCustomer> SaleCustomer::load(QSqlDatabase db, int customId)
{
    // The fields are read by position below, so a column added or moved here must be matched
    // there. The left join still finds a customer whose class does not exist; className is then
    // empty.
    const auto row = Sql::record(db,
                                 QStringLiteral("SELECT c.CustomId, coalesce(c.CustomCompany, '') || coalesce(c.CustomName, '') AS customShow, "
                                                "c.MyInt1, c.AlarmContent, c.NowPoint, c.CustomName, c.CustomSex, c.CustomPosition, "
                                                "c.mobileNo, c.NodeId, t.nodeName, c.RemainMoney, c.RemainCount, c.cardPass "
                                                "FROM S_CustomInfo c LEFT JOIN S_ClassType t ON t.ClassId = c.NodeId "
                                                "WHERE c.CustomId = ?"),
                                 {customId});
    if (row.isFailed())
        return Fetched<SaleCustomer>::failed(row.error());
    if (!row)
        return Fetched<SaleCustomer>::notFound();
    const QSqlRecord &r = row.value();
    SaleCustomer c;
    c.customId = r.value(0).toInt();
    c.show = r.value(1).toString();
    // Only 1 selects the wholesale presets; NULL and any other number fall back to 0, retail.
    c.priceMode = r.value(2).toInt() == 1 ? 1 : 0;
    c.cardType = r.value(3).toString();
    // NULL stays an empty text, so an unset figure can be told from a stored 0. RemainMoney below
    // is treated the same way.
    c.nowPoint = r.isNull(4) ? QString() : SaleNumbers::stored(r.value(4), moneyPlaces).shortestText();
    c.name = r.value(5).toString();
    c.sex = r.value(6).toString();
    c.position = r.value(7).toString();
    c.mobile = r.value(8).toString();
    c.classId = r.value(9).toInt();
    c.className = r.value(10).toString();
    c.remainMoney = r.isNull(11) ? QString() : SaleNumbers::stored(r.value(11), moneyPlaces).toText(2);
    c.remainCount = r.value(12).toString();
    c.cardPass = r.value(13).toString();
    return Fetched<SaleCustomer>::found(c);
}

Fetched<SaleDeducted> SaleDeducted::load(QSqlDatabase db, const QString &saleNo)
{
    const auto row = Sql::record(db, QStringLiteral("SELECT SaleMoney, DecMoney, DecCounter FROM S_SaleMaster WHERE SaleNo = ?"),
                                 {saleNo});
    // The row tests false both for an error and for no match, so the two are told apart here.
    if (!row)
        return row.isFailed() ? Fetched<SaleDeducted>::failed(row.error()) : Fetched<SaleDeducted>::notFound();
    SaleDeducted out;
    out.saleMoney = SaleNumbers::stored(row.value().value(0), moneyPlaces);
    out.decMoney = SaleNumbers::stored(row.value().value(1), moneyPlaces);
    out.decCounter = row.value().value(2).toLongLong();
    return Fetched<SaleDeducted>::found(out);
}

// What is left of the sale's money after the deduction: 100 less 30.50 gives 69.50.
Decimal SaleDeducted::remaining() const
{
    return roundMoney(saleMoney - decMoney);
}

// The retail presets go in first and the customer's price mode after them, so a preset left blank
// for the customer's mode keeps the retail value. A draft starts with one empty line, ready to be
// filled.
SaleDraft SaleDraft::start(const RetailConfig &config, const QDate &today, bool unpaidByDefault,
                           const std::optional<SaleCustomer> &customer, const QString &proposedNumber)
{
    SaleDraft draft;
    draft.config = config;
    draft.saleNo = proposedNumber;
    draft.saleDate = today;
    // An invalid sendDate means unpaid; a date is the day of payment.
    if (!unpaidByDefault)
        draft.sendDate = today;
    draft.applyPriceMode(0);
    if (customer)
        draft.setCustomer(*customer);
    draft.appendLine();
    return draft;
}

// Restores the sale as it was stored. The figures are not worked out again, so money and points
// typed by hand survive reopening.
Fetched<SaleDraft> SaleDraft::loadSaved(QSqlDatabase db, const QString &saleNo, const RetailConfig &config)
{
    const auto header = Sql::record(db, QStringLiteral("SELECT * FROM S_SaleMaster WHERE SaleNo = ?"), {saleNo});
    if (!header)
        return header.isFailed() ? Fetched<SaleDraft>::failed(header.error()) : Fetched<SaleDraft>::notFound();
    const auto lines = Sql::select(db,
                                   QStringLiteral("SELECT s.*, g.GoodsNo, g.GoodsBar, g.GoodsName, g.GoodsUnit, g.GoodsPoint, "
                                                  "g.StrDef1 AS GoodsSize FROM S_SaleSlave s JOIN S_GoodsLib g "
                                                  "ON s.GoodsLibId = g.GoodsLibId WHERE s.SaleNo = ? ORDER BY s.SaleSlaveID"),
                                   {saleNo});
    if (lines.isFailed())
        return Fetched<SaleDraft>::failed(lines.error());
    const QSqlRecord &h = header.value();
    SaleDraft draft;
    draft.config = config;
    draft.saleNo = saleNo;
    draft.saleDate = DbValue::toDate(h.value(QStringLiteral("SaleDate")));
    draft.customId = h.value(QStringLiteral("CustomID")).toInt();
    draft.howSend = h.value(QStringLiteral("HowSend")).toString();
    draft.howPay = h.value(QStringLiteral("HowPay")).toString();
    draft.salesperson = h.value(QStringLiteral("StrDef2")).toString();
    draft.invoiceDate = DbValue::toDate(h.value(QStringLiteral("invoiceDate")));
    draft.contractNo = h.value(QStringLiteral("CONTRACTNO")).toString();
    draft.remark = h.value(QStringLiteral("SaleRemark")).toString();
    draft.sendDate = DbValue::toDate(h.value(QStringLiteral("SendDate")));
    // Set directly and not through applyPriceMode, which would replace the stored HowSend and
    // HowPay with the configured presets.
    draft.priceMode = h.value(QStringLiteral("mintDef2")).toInt() == 1 ? 1 : 0;
    draft.cardType = h.value(QStringLiteral("StrDef3")).toString();
    draft.fees = SaleNumbers::stored(h.value(QStringLiteral("mrefDef2")), moneyPlaces);
    const QString format = h.value(QStringLiteral("StrDef1")).toString();
    // A sale stored without a format keeps the one a new draft starts with.
    if (!format.isEmpty())
        draft.priceFormat = format;
    for (const QSqlRecord &r : lines.value()) {
        SaleLine line;
        line.goodsLibId = r.value(QStringLiteral("GoodsLibId")).toInt();
        line.goodsNo = r.value(QStringLiteral("GoodsNo")).toString();
        line.goodsBar = r.value(QStringLiteral("GoodsBar")).toString();
        line.goodsName = r.value(QStringLiteral("GoodsName")).toString();
        line.goodsUnit = r.value(QStringLiteral("GoodsUnit")).toString();
        line.size = r.value(QStringLiteral("GoodsSize")).toString();
        line.remark = r.value(QStringLiteral("SaleSlaveRemark")).toString();
        // This is the goods' present value per piece, while points below is what the line was
        // saved with. The two meet only when setAmount recalculates.
        line.goodsPoint = SaleNumbers::stored(r.value(QStringLiteral("GoodsPoint")));
        line.amount = SaleNumbers::stored(r.value(QStringLiteral("SaleSlaveAmount")));
        if (!r.isNull(QStringLiteral("SaleSlavePrice")))
            line.price = SaleNumbers::stored(r.value(QStringLiteral("SaleSlavePrice")), pricePlaces);
        // An absent discount counts as 1 in calcLineMoney. Reading NULL as 0 would turn the money
        // to 0 at the next change of amount or price.
        if (!r.isNull(QStringLiteral("SaleSlaveDisCount")))
            line.discount = SaleNumbers::stored(r.value(QStringLiteral("SaleSlaveDisCount")));
        line.money = SaleNumbers::stored(r.value(QStringLiteral("SaleSlaveMoney")));
        line.points = SaleNumbers::stored(r.value(QStringLiteral("SaleSlavePoint")));
        if (!r.isNull(QStringLiteral("srefDef1")))
            line.cost = SaleNumbers::stored(r.value(QStringLiteral("srefDef1")), pricePlaces);
        draft.lines.append(line);
    }
    return Fetched<SaleDraft>::found(draft);
}

// Writes only header fields that leave money, stock and points alone. The customer, the payment
// date, the fees and the lines are not stored by this call.
SqlResult SaleDraft::saveHeaderChange(QSqlDatabase db) const
{
    const SqlResult written = Sql::update(db, QStringLiteral("S_SaleMaster"),
                       {{QStringLiteral("SaleDate"), DbValue::date(saleDate)},
                        {QStringLiteral("HowSend"), howSend},
                        {QStringLiteral("HowPay"), howPay},
                        {QStringLiteral("StrDef2"), salesperson},
                        {QStringLiteral("SaleRemark"), remark},
                        {QStringLiteral("invoiceDate"), DbValue::date(invoiceDate)},
                        {QStringLiteral("CONTRACTNO"), contractNo},
                        {QStringLiteral("mintDef2"), priceMode}},
                       QStringLiteral("SaleNo = ?"), {saleNo});
    // Announced only after a successful write, so that views do not reload for nothing.
    if (written)
        emit DataEvents::instance()->salesChanged();
    return written;
}

// Only 0 and 3 have a format of their own; any other value, 1 included, gives two decimals.
QString SaleDraft::amountFormat(int amountDec)
{
    switch (amountDec) {
    case 0:
        return QStringLiteral("0");
    case 3:
        return QStringLiteral("0.000");
    default:
        return QStringLiteral("0.00");
    }
}

// Counts the characters after the point: "0.000" has 5 characters with the point at index 1, so 5
// - 1 - 1 = 3. Without a point the result is 0.
int SaleDraft::decimalsOf(const QString &format)
{
    const int dot = format.indexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : int(format.size() - dot - 1);
}

// Changes the header only: lines already entered keep their prices, even when the customer brings
// another price mode.
void SaleDraft::setCustomer(const SaleCustomer &customer)
{
    customId = customer.customId;
    cardType = customer.cardType;
    applyPriceMode(customer.priceMode);
}

// Applies the presets of the mode. A blank preset leaves the present howSend or howPay standing
// instead of clearing it.
void SaleDraft::applyPriceMode(int mode)
{
    priceMode = mode == 1 ? 1 : 0;
    const RetailConfig::SaleDefaults &preset = priceMode == 1 ? config.whole : config.retail;
    if (!preset.send.trimmed().isEmpty())
        howSend = preset.send;
    if (!preset.pay.trimmed().isEmpty())
        howPay = preset.pay;
}

// Serves amounts, discounts, money and points alike, all rounded to quantityPlaces; prices go
// through parsePrice with places of their own.
std::optional<Decimal> SaleDraft::parseCurrency(const QString &text)
{
    return parseTo(text, quantityPlaces);
}

std::optional<Decimal> SaleDraft::parsePrice(const QString &text)
{
    return parseTo(text, pricePlaces);
}

// Text that is no number and a number out of range both give nullopt, so callers have a single
// case to handle.
std::optional<Decimal> SaleDraft::parseTo(const QString &text, int places)
{
    const auto parsed = Decimal::parse(text);
    if (!parsed || !parsed->isValid())
        return std::nullopt;
    return parsed->rounded(places);
}

// Unreadable amount or price counts as 0, unreadable discount as 1. The discount is rounded to
// cents before it is used: 2 pieces at 10 with 0.856 are worked out with 0.86 and give 17.20. The
// product is rounded to quantityPlaces first and to cents after that.
Decimal SaleDraft::calcLineMoney(const QString &amount, const QString &price, const QString &discount)
{
    const Decimal a = parseCurrency(amount).value_or(Decimal());
    const Decimal p = parsePrice(price).value_or(Decimal());
    const Decimal d = parseCurrency(discount).value_or(Decimal::fromInt(1));
    return roundMoney((roundMoney(d) * p * a).rounded(quantityPlaces));
}

QString SaleDraft::label(Figure figure)
{
    switch (figure) {
    case Figure::Amount: return QStringLiteral("销售数量");
    case Figure::Price: return QStringLiteral("单价");
    case Figure::Discount: return QStringLiteral("折扣");
    case Figure::Money: return QStringLiteral("销售金额");
    case Figure::Points: return QStringLiteral("积分");
    case Figure::Cost: return QStringLiteral("成本单价");
    }
    return {};
}

// Keeps the refusal text for the caller to show. An accepted figure clears the text of an earlier
// refusal.
bool SaleDraft::beyondLimits(Figure figure, const QString &text)
{
    m_refusal = GoodsRules::beyondLimits(label(figure), text);
    return !m_refusal.isEmpty();
}

// A line whose money or points no longer fit is refused whole, so no amount is ever kept empty.
SaleDraft::Edit SaleDraft::commit(int row, const SaleLine &changed)
{
    // A calculation that overflowed leaves an invalid Decimal, which must not reach the sums. An
    // absent discount is fine.
    const bool fits = changed.money.isValid() && changed.points.isValid() && (!changed.discount || changed.discount->isValid());
    if (!fits)
        return Edit::TooLarge;
    // A money worked out past the limits is refused at the cell, not first at 保存.
    m_refusal = GoodsRules::beyondLimits(label(Figure::Money), changed.money);
    if (!m_refusal.isEmpty())
        return Edit::BeyondLimits;
    // The only place where a checked copy replaces the line; each return above it leaves the old
    // line untouched.
    lines[row] = changed;
    return Edit::Applied;
}

// Recalculates money and points from the new amount: 3 pieces at 1.5 points each give 4.5. Points
// typed earlier through setPoints are replaced. The row must exist, as the cell setters index
// lines without a range check.
SaleDraft::Edit SaleDraft::setAmount(int row, const QString &text)
{
    if (beyondLimits(Figure::Amount, text))
        return Edit::BeyondLimits;
    SaleLine line = lines[row];
    // Text that is no number leaves the amount absent, and money and points then come to 0.
    line.amount = parseCurrency(text);
    line.money = calcLineMoney(text, textOf(line.price), textOf(line.discount));
    line.points = roundMoney(line.goodsPoint * line.amount.value_or(Decimal()));
    return commit(row, line);
}

SaleDraft::Edit SaleDraft::setPrice(int row, const QString &text)
{
    if (beyondLimits(Figure::Price, text))
        return Edit::BeyondLimits;
    SaleLine line = lines[row];
    line.price = parsePrice(text);
    // Cleared on the copy, so the mark stays when commit refuses the new price.
    line.priceRefused.clear(); // typed over the stored one
    line.money = calcLineMoney(textOf(line.amount), text, textOf(line.discount));
    // Points depend on the amount alone, so a new price leaves them as they are.
    return commit(row, line);
}

SaleDraft::Edit SaleDraft::setDiscount(int row, const QString &text)
{
    SaleLine line = lines[row];
    const QString trimmed = text.trimmed();
    // An emptied cell means no discount and counts as 1, which passes the range test below.
    const std::optional<Decimal> typed = trimmed.isEmpty() ? std::optional<Decimal>(Decimal::fromInt(1)) : parseCurrency(trimmed);
    // The discount is a factor from 0 to 1, both ends allowed: 0.85 is accepted, 85 is refused.
    if (!typed || *typed > Decimal::fromInt(1) || *typed < Decimal())
        return Edit::DiscountRange;
    // The emptied cell is stored as absent, whereas a typed 1 is kept as 1.
    line.discount = trimmed.isEmpty() ? std::nullopt : typed;
    line.money = calcLineMoney(textOf(line.amount), textOf(line.price), trimmed);
    return commit(row, line);
}

// Works backwards from the typed money to the discount. With 2 pieces at 50 the gross is 100, so a
// money of 85 gives a ratio of 0.85, which becomes the discount.
SaleDraft::Edit SaleDraft::setMoney(int row, const QString &text)
{
    // A money typed over a line without amount or price is stored as typed: it is limited too.
    if (beyondLimits(Figure::Money, text))
        return Edit::BeyondLimits;
    SaleLine line = lines[row];
    const std::optional<Decimal> money = parseCurrency(text);
    if (!money)
        return Edit::Unchanged;
    // The typed money stands and is not recalculated from the rounded discount: 33 on a gross of
    // 99 stores a discount of 0.33 and still keeps 33, not 32.67.
    line.money = *money;
    // Without both factors there is no gross to compare with, so the discount stays as it was.
    if (!line.amount || !line.price)
        return commit(row, line);
    const Decimal gross = *line.amount * *line.price;
    if (!gross.isValid())
        return Edit::TooLarge;
    // A gross of 0 cannot be divided by; the money is kept without a new discount.
    if (gross.isZero())
        return commit(row, line);
    // The ratio is compared before it is cut to cents. 100.01 on a gross of 100 is 1.0001, which
    // at two places would pass for 1.
    const Decimal ratio = money->divided(gross, ratioPlaces);
    if (!ratio.isValid())
        return Edit::TooLarge;
    // No discount between 0 and 1 can express this money. The line takes the money and keeps its
    // old discount, and the result tells the caller that the two do not match.
    if (ratio > Decimal::fromInt(1) || ratio < Decimal()) {
        lines[row] = line;
        return Edit::MoneyDiscountRange;
    }
    // Full price is stored as no discount, the same as an emptied discount cell.
    if (ratio == Decimal::fromInt(1))
        line.discount.reset();
    else
        line.discount = roundMoney(ratio);
    return commit(row, line);
}

SaleDraft::Edit SaleDraft::setPoints(int row, const QString &text)
{
    if (beyondLimits(Figure::Points, text))
        return Edit::BeyondLimits;
    // The customer's points are kept to cents; the line keeps what it will move them by.
    const auto points = parseCurrency(text);
    if (!points)
        return Edit::Unchanged;
    // Written straight to the line, because no other figure depends on the points.
    lines[row].points = roundMoney(*points);
    return Edit::Applied;
}

void SaleDraft::setRemark(int row, const QString &text)
{
    lines[row].remark = text;
}

// An absent amount counts as 0, so the first call gives 1. Going through setAmount applies the
// same limits and updates money and points.
SaleDraft::Edit SaleDraft::addOne(int row)
{
    const Decimal amount = lines[row].amount.value_or(Decimal()) + Decimal::fromInt(1);
    return setAmount(row, amount.shortestText());
}

int SaleDraft::appendLine()
{
    lines.append(SaleLine());
    return int(lines.size() - 1);
}

void SaleDraft::removeLine(int row)
{
    if (row >= 0 && row < lines.size())
        lines.removeAt(row);
}

// Finds the first line holding the goods, or -1, so an existing line can be raised instead of
// adding another.
int SaleDraft::lineOfGoods(int goodsLibId) const
{
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].goodsLibId == goodsLibId)
            return i;
    }
    return -1;
}

// Price mode 1 sells at RealDef1, retail at GoodsPrice. The result carries either a value or the
// reason the stored text was refused.
GoodsRules::StoredFigure SaleDraft::priceOf(const QSqlRecord &goods) const
{
    return GoodsRules::readStored(goods.value(priceMode == 1 ? QStringLiteral("RealDef1") : QStringLiteral("GoodsPrice")));
}

void SaleDraft::fillLine(int row, const QSqlRecord &goods, const QString &lastPriceText)
{
    SaleLine &line = lines[row];
    // Starting from an empty line keeps the discount, points and refusal marks of the goods that
    // stood here before from carrying over.
    line = SaleLine();
    line.goodsLibId = goods.value(QStringLiteral("GoodsLibId")).toInt();
    line.goodsNo = goods.value(QStringLiteral("GoodsNo")).toString();
    line.goodsBar = goods.value(QStringLiteral("GoodsBar")).toString();
    line.goodsName = goods.value(QStringLiteral("GoodsName")).toString();
    line.goodsUnit = goods.value(QStringLiteral("GoodsUnit")).toString();
    const QVariant goodsPoint = goods.value(QStringLiteral("GoodsPoint"));
    line.goodsPoint = SaleNumbers::stored(goodsPoint);
    line.pointRefused = GoodsRules::readStored(goodsPoint).refused;
    // The goods' points of one piece as they are, until an amount is typed.
    line.points = line.goodsPoint;
    const GoodsRules::StoredFigure price = priceOf(goods);
    line.priceRefused = price.refused;
    // A refused price stays absent with its reason in priceRefused, while an empty one becomes 0.
    // The money is 0 in both cases.
    if (price.refused.isEmpty())
        line.price = price.value.value_or(Decimal()); // an empty price sells at 0
    line.amount = Decimal::fromInt(1);
    // With one piece and no discount the money is simply the price.
    line.money = line.price.value_or(Decimal()).rounded(quantityPlaces);
    line.size = goods.value(QStringLiteral("StrDef1")).toString();
    line.remark = goods.value(QStringLiteral("StrDef2")).toString();
    const GoodsRules::StoredFigure cost = GoodsRules::readStored(goods.value(QStringLiteral("BuyNowPrice")));
    line.cost = cost.value;
    line.costRefused = cost.refused;
    line.lastPrice = lastPriceText;
    widenPriceFormat(goods.value(QStringLiteral("IntDef1")));
}

// The formats are compared by length, so "0.00" gives way to "0.000" but not the other way round.
// Goods without a setting change nothing, and no goods can narrow the format.
QString SaleDraft::widenPriceFormat(const QString &format, const QVariant &intDef1)
{
    if (intDef1.isNull() || intDef1.toString().isEmpty())
        return format;
    const QString goodsFormat = GoodsRules::numberFormat(GoodsRules::priceDecimals(intDef1));
    return format.size() < goodsFormat.size() ? goodsFormat : format;
}

Decimal SaleDraft::moneySum() const
{
    Decimal sum;
    for (const SaleLine &line : lines)
        sum = sum + line.money;
    return sum;
}

// A line without an amount counts as 0.
Decimal SaleDraft::amountSum() const
{
    Decimal sum;
    for (const SaleLine &line : lines)
        sum = sum + line.amount.value_or(Decimal());
    return sum;
}

Decimal SaleDraft::pointsSum() const
{
    Decimal sum;
    for (const SaleLine &line : lines)
        sum = sum + line.points;
    return sum;
}

// Spreads a new total over the lines in proportion to their money. Lines of 60 and 40 brought from
// 100 to 90 become 54 and 36. Returns false and changes nothing when the old total is 0, as there
// is no proportion to keep.
bool SaleDraft::applyBatchTotal(const Decimal &newTotal)
{
    // Read once before the loop, so that each line is scaled by the same ratio while the moneys
    // change.
    const Decimal oldTotal = total();
    if (oldTotal.isZero())
        return false;
    for (SaleLine &line : lines) {
        // Multiplying before dividing means the share is rounded only once.
        line.money = (line.money * newTotal).divided(oldTotal, quantityPlaces);
        const Decimal gross = line.amount.value_or(Decimal()) * line.price.value_or(Decimal());
        // The discount follows the new money: a gross of 60 with 54 gives 0.9. A gross of 0 leaves
        // the discount alone.
        if (!gross.isZero())
            line.discount = line.money.divided(gross, quantityPlaces);
    }
    return true;
}

// Each line reads as name, amount and unit without spaces, with the remark in brackets if there is
// one.
QString SaleDraft::goodsDetailText() const
{
    QStringList parts;
    for (const SaleLine &line : lines) {
        QString part = line.goodsName + textOf(line.amount) + line.goodsUnit;
        if (!line.remark.isEmpty())
            part += QLatin1Char('(') + line.remark + QLatin1Char(')');
        parts << part;
    }
    return parts.join(QStringLiteral("，"));
}

// Types 1 to 3 use the full name, 4 to 7 its first character, and any other type the bare name.
// Type 5 with 女 gives that character followed by 小姐. The position is used only by types 1 and 4.
QString SaleDraft::makeSalutation(const QString &name, const QString &sex, int nameType, const QString &position)
{
    const QString job = position.isEmpty() ? QStringLiteral("经理") : position;
    const QString surname = name.left(1);
    const bool male = sex == QStringLiteral("男");
    const bool female = sex == QStringLiteral("女");
    auto titled = [&](const QString &base, const QString &lady) {
        if (male)
            return base + QStringLiteral("先生");
        if (female)
            return base + lady;
        // An unknown sex gets no title.
        return base;
    };
    switch (nameType) {
    case 1:
        return name + job;
    case 2:
        return titled(name, QStringLiteral("小姐"));
    case 3:
        return titled(name, QStringLiteral("女士"));
    case 4:
        return surname + job;
    case 5:
        return titled(surname, QStringLiteral("小姐"));
    case 6:
        return titled(surname, QStringLiteral("女士"));
    case 7:
        return titled(surname, QStringLiteral("姐"));
    default:
        return name;
    }
}

// Gives an empty text when messages are switched off, so a caller has nothing to send. [目前积分] is
// the balance as loaded with the customer, [积分] the points of this sale's lines.
QString SaleDraft::thankYouText(const QString &templ, const SaleCustomer &customer) const
{
    if (!config.isUseSms)
        return QString();
    QString text = templ;
    text.replace(QStringLiteral("[称呼]"), makeSalutation(customer.name, customer.sex, config.nameType, customer.position));
    text.replace(QStringLiteral("[目前积分]"), customer.nowPoint);
    text.replace(QStringLiteral("[积分]"), moneyText(pointsSum()));
    text.replace(QStringLiteral("[金额]"), moneyText(moneySum()));
    text.replace(QStringLiteral("[产品明细]"), goodsDetailText());
    return text;
}

// A file that cannot be opened gives an empty template. Line breaks are removed, so a template
// written over several lines becomes one running text.
QString SaleDraft::loadSmsTemplate(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString text = Gbk::decodeUtf8OrGbk(file.readAll());
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

// Finds what the customer last paid per piece, with the discount in it. The highest SaleNo counts
// as the latest sale, and within it the first line with these goods. No chosen customer and no
// earlier sale both give NotFound.
Fetched<QString> SaleDraft::lastPrice(QSqlDatabase db, int customId, int goodsLibId)
{
    if (customId <= 0)
        return Fetched<QString>::notFound();
    const auto row = Sql::record(db,
                                 QStringLiteral("SELECT s.SaleSlaveAmount, s.SaleSlavePrice, s.SaleSlaveMoney "
                                                "FROM S_SaleMaster m JOIN S_SaleSlave s ON m.SaleNo = s.SaleNo "
                                                "WHERE m.CustomID = ? AND s.GoodsLibId = ? "
                                                "ORDER BY m.SaleNo DESC, s.SaleSlaveID LIMIT 1"),
                                 {customId, goodsLibId});
    if (row.isFailed())
        return Fetched<QString>::failed(row.error());
    if (!row)
        return Fetched<QString>::notFound();
    const Decimal amount = roundMoney(SaleNumbers::stored(row.value().value(0)));
    const Decimal price = roundMoney(SaleNumbers::stored(row.value().value(1)));
    const Decimal money = roundMoney(SaleNumbers::stored(row.value().value(2)));
    // 3 pieces for 85.50 give 28.50, whatever list price the line had. For an amount of 0 or a
    // return the division is avoided and the line's price is used.
    const Decimal paid = amount > Decimal() ? money.divided(amount, moneyPlaces) : price;
    return Fetched<QString>::found(paid.shortestText());
}
