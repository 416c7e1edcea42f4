/*
 * Checks a goods row before it is saved and reads the prices and quantities in it, whether stored
 * values or typed text. Typed text goes through readFigure, which sorts it into empty, not a
 * number, too big or usable; stored values go through priceOf, or through readStored when the
 * reason for a refusal matters. withinLimits is the one range test behind them, and check applies
 * it to the fields in limitedFields. The functions use only their arguments and constant tables,
 * so they need no order of calls.
 */
#include "GoodsRules.h"

#include <QRegularExpression>

#include <cmath>

namespace GoodsRules {

namespace {

constexpr int storedPricePlaces = 6;

Problem refusal(const char *field, const QString &text)
{
    return {{QString::fromLatin1(field), text}, false};
}

// The editor's number fields that hold a price or a quantity, as it labels them.
struct LimitedField {
    const char *column;
    const char *control;
    // Holds Chinese text and must be read with fromUtf8; the other two are plain ASCII and go
    // through Latin-1.
    const char *label;
};
// check walks this table in order, so the first entry beyond the limits is the one reported.
// fieldLabel takes its labels from here too.
const LimitedField limitedFields[] = {
    {"GoodsPrice", "DBE_price", "默认零售价"},
    {"RealDef1", "DBNumberEditEh1", "默认批发价"},
    {"LastPrice", "DBE_LastPrice", "进货单价"},
    {"BuyNowPrice", "DBE_BuyNowPrice", "成本单价"},
    {"GoodsStock", "DBE_stockNum", "目前库存"},
    {"GoodsPoint", "DBNumberEditEh2", "每件送积分"},
    {"riskyStock", "DBNumberEditEh4", "预警库存数"},
};

Decimal readOrZero(const QString &text)
{
    const auto parsed = Decimal::parse(text);
    return parsed ? *parsed : Decimal();
}

} // namespace

// Null, blank and unreadable values all give none; use readStored where text that is no number
// must be told apart from an empty column.
std::optional<Decimal> priceOf(const QVariant &stored)
{
    if (stored.isNull() || stored.toString().trimmed().isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = stored.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return Decimal::fromReal(value, storedPricePlaces);
}

QString tooBigReason()
{
    return QStringLiteral("数字太大了，整数部分最多%1位").arg(maxWholeDigits);
}

QString tooBigText()
{
    return tooBigReason() + QStringLiteral("！");
}

Figure readFigure(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    Decimal value;
    // The exact reading comes first so that plain decimals don't pass through a double; only what
    // it can't read, such as a form with an exponent, is tried as a double below.
    if (const auto exact = Decimal::parse(trimmed)) {
        value = exact->rounded(storedPricePlaces);
    } else {
        bool ok = false;
        const double read = trimmed.toDouble(&ok);
        static const QRegularExpression numberShape(
            QRegularExpression::anchoredPattern(QStringLiteral("[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?")));
        if (ok && !std::isfinite(read)) // "nan" and "inf" are words
            return {Figure::Kind::NotNumber, {}};
        if (ok)
            value = Decimal::fromReal(read, storedPricePlaces); // invalid past the limits' reach
        else if (numberShape.match(trimmed).hasMatch())
            return {Figure::Kind::TooBig, {}}; // a number past a double's range
        else
            return {Figure::Kind::NotNumber, {}};
    }
    // Tested after rounding: 999999999.9999999 becomes 1000000000 at six decimals and is too big.
    if (!withinLimits(value))
        return {Figure::Kind::TooBig, {}};
    return {Figure::Kind::Within, value};
}

QString notNumberText()
{
    return QStringLiteral("不是数字，请检查！");
}

StoredFigure readStored(const QVariant &stored)
{
    if (stored.isNull() || stored.toString().trimmed().isEmpty())
        return {};
    if (const auto value = Decimal::fromStored(stored, storedPricePlaces))
        return {value, {}};
    // Unread: a number past what a Decimal holds is too big, anything else no number.
    bool ok = false;
    const double number = stored.toDouble(&ok);
    // Text is judged by readFigure, since it may be words. For a numeric type, a finite value that
    // didn't fit is too big, and an infinity or NaN is no number.
    const bool tooBig = stored.typeId() == QMetaType::QString ? readFigure(stored.toString()).kind == Figure::Kind::TooBig
                                                             : ok && std::isfinite(number);
    return {std::nullopt, tooBig ? tooBigText() : notNumberText()};
}

QString fieldLabel(const QString &column)
{
    for (const LimitedField &field : limitedFields) {
        if (column == QLatin1String(field.column))
            return QString::fromUtf8(field.label);
    }
    return {};
}

QString goodsName(const QVariant &name, const QVariant &size)
{
    return name.toString() + QLatin1Char(' ') + size.toString();
}

QString goodsRefusal(const QVariant &name, const QVariant &size, const QString &refused)
{
    return goodsName(name, size) + QStringLiteral(" 的") + refused;
}

QString beyondLimits(const QString &label, const QString &typed)
{
    // Empty text and text that is no number also give an empty result, so a caller must check for
    // those itself.
    return readFigure(typed).kind == Figure::Kind::TooBig ? label + tooBigText() : QString();
}

QString beyondLimits(const QString &label, const std::optional<Decimal> &value)
{
    // No value passes; an invalid Decimal counts as beyond the limits.
    return value && !withinLimits(*value) ? label + tooBigText() : QString();
}

bool withinLimits(const Decimal &value)
{
    // The bound itself is excluded: 999999999.999999 passes, 1000000000 doesn't, and the same
    // holds below zero.
    static const Decimal bound = Decimal::fromInt(1000000000);
    // Stops the build if the digit count shown in the message changes without this bound.
    static_assert(maxWholeDigits == 9);
    return value.isValid() && value > -bound && value < bound;
}

bool costMissing(const GoodsRow &row)
{
    const auto cost = priceOf(row.value(QStringLiteral("BuyNowPrice")));
    return !cost || cost->isZero();
}

int priceDecimals(const QVariant &intDef1)
{
    bool ok = false;
    const int stored = intDef1.toInt(&ok);
    return ok && stored >= 3 && stored <= 6 ? stored : 2;
}

int amountDecimals(int amountDec)
{
    return amountDec == 3 ? 3 : 2;
}

QString numberFormat(int decimals)
{
    return QStringLiteral("0.") + QString(decimals, QLatin1Char('0'));
}

Decimal stockValue(const QString &stock, const QString &purchasePrice)
{
    // Only the product is rounded: 2.5 × 1.333 = 3.3325 gives 3.33.
    return (readOrZero(stock) * readOrZero(purchasePrice)).rounded(2);
}

std::optional<Problem> check(const GoodsRow &row, bool missingCostAccepted)
{
    if (row.value(QStringLiteral("GoodsName")).toString().isEmpty())
        return refusal("DBE_GoosName", QStringLiteral("请填写产品名称！"));
    if (row.value(QStringLiteral("GoodsUnit")).toString().isEmpty())
        return refusal("cbbUnit", QStringLiteral("请填写单位！"));
    const auto price = priceOf(row.value(QStringLiteral("GoodsPrice")));
    // Past this point price has a value, which the comparison at the end relies on.
    if (!price)
        return refusal("DBE_price", QStringLiteral("请填写零售单价！"));
    for (const LimitedField &field : limitedFields) {
        const auto value = priceOf(row.value(QString::fromLatin1(field.column)));
        if (value && !withinLimits(*value))
            return refusal(field.control, QString::fromUtf8(field.label) + tooBigText());
    }
    // Asked before the cost is compared with the price. To go on, the caller runs check again with
    // missingCostAccepted, and all the other checks are repeated.
    if (costMissing(row) && !missingCostAccepted)
        return Problem{{QStringLiteral("DBE_BuyNowPrice"),
                        QStringLiteral("您没有填写成本单价，利润统计数据将不准确，返回检查吗？")},
                       true};
    // A missing cost counts as 0 here. Both figures have passed the limits above, so neither is an
    // invalid Decimal.
    if (priceOf(row.value(QStringLiteral("BuyNowPrice"))).value_or(Decimal()) > *price)
        return refusal("DBE_BuyNowPrice", QStringLiteral("成本单价不能大于零售价。"));
    return std::nullopt;
}

} // namespace GoodsRules
