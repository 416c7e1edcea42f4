/*
 * Does exact decimal arithmetic on a 128-bit unit count and a scale. Text and doubles are both
 * split by splitDigits, and the units built from them go through fromWide, as do the results of
 * arithmetic, so size and scale are checked there. Sums and comparisons first bring both sides to
 * the larger scale with scaledUp. plainText ignores validity, so its callers check that first.
 * Failure travels as an invalid value, or as an empty optional from parse and fromStored.
 */
#include "Decimal.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

using Wide = __int128;

// A signed 128-bit integer reaches about 1.7 × 10^38, so every 38-digit number fits and 10^38
// itself can still be held as the limit.
constexpr int maxWideDigits = 38;

// n must be 0 to 38, as 10^39 would overflow. scaledUp checks the upper end before calling, and
// rounded stays within maxScale.
Wide pow10(int n)
{
    Wide out = 1;
    for (int i = 0; i < n; ++i)
        out *= 10;
    return out;
}

Wide absolute(Wide value)
{
    return value < 0 ? -value : value;
}

// At most 38 digits: a sum or a product past them is refused, never wrapped.
bool fits(Wide value)
{
    static const Wide limit = pow10(maxWideDigits);
    return value > -limit && value < limit;
}

// units × 10^n; false when that does not fit.
bool scaledUp(Wide units, int n, Wide *out)
{
    return n <= maxWideDigits && !__builtin_mul_overflow(units, pow10(n), out) && fits(*out);
}

// The value stays the same while the units shrink: 400 at scale 2 becomes 4 at scale 0. The zeros
// of a whole 1200 stay, because the loop stops at scale 0.
Wide withoutTrailingZeros(Wide units, int *scale)
{
    while (*scale > 0 && units % 10 == 0) {
        units /= 10;
        --*scale;
    }
    return units;
}

// quotient of num / den, half away from zero; den is not 0.
Wide divideRounded(Wide num, Wide den)
{
    Wide quotient = num / den;
    const Wide remainder = num % den;
    // Comparing with den less the remainder avoids doubling the remainder, which could overflow.
    // The sign comes from num and den because the quotient may be 0: -1 / 2 gives quotient 0 and
    // remainder -1, and 1 >= 2 - 1 makes the result -1.
    if (absolute(remainder) >= absolute(den) - absolute(remainder))
        quotient += ((num < 0) != (den < 0)) ? -1 : 1;
    return quotient;
}

struct Digits {
    bool negative = false;
    QString whole;
    QString fraction;
};

// Sign, digits and one '.', nothing else; at least one digit.
std::optional<Digits> splitDigits(const QString &text)
{
    const QString t = text.trimmed();
    Digits out;
    int i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        out.negative = t[i] == QLatin1Char('-');
        ++i;
    }
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('.') && !point) {
            point = true;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            (point ? out.fraction : out.whole).append(c);
        } else {
            return std::nullopt;
        }
    }
    if (out.whole.isEmpty() && out.fraction.isEmpty())
        return std::nullopt;
    return out;
}

} // namespace

Decimal Decimal::fromInt(qint64 value)
{
    return Decimal(value, 0);
}

// Trailing zeros go when the units do not fit otherwise; what still does not fit is invalid.
Decimal Decimal::fromWide(Wide units, int scale)
{
    // Zero sheds surplus scale here too, since 0 % 10 is 0. Only zeros are dropped, so nothing is
    // rounded to make it fit.
    while ((!fits(units) || scale > maxScale) && scale > 0 && units % 10 == 0) {
        units /= 10;
        --scale;
    }
    if (!fits(units) || scale > maxScale)
        return invalid();
    return Decimal(units, scale);
}

std::optional<Decimal> Decimal::parse(const QString &text)
{
    const auto digits = splitDigits(text);
    if (!digits || digits->fraction.size() > maxScale)
        return std::nullopt;
    const QString all = digits->whole + digits->fraction;
    int first = 0;
    // Leading zeros do not count towards the 38 digits, and the last digit is kept so that "000"
    // still reads as 0. "0.05" gives the digits 005, first = 2, and units 5 at scale 2.
    while (first < all.size() - 1 && all[first] == QLatin1Char('0'))
        ++first;
    if (all.size() - first > maxWideDigits)
        return std::nullopt;
    Wide units = 0;
    for (int i = first; i < all.size(); ++i)
        units = units * 10 + (all[i].unicode() - '0');
    const Decimal out = fromWide(digits->negative ? -units : units, int(digits->fraction.size()));
    if (!out.isValid())
        return std::nullopt;
    return out;
}

Decimal Decimal::fromReal(double value, int places)
{
    if (!std::isfinite(value) || places < 0 || places > maxScale)
        return invalid();
    // The shortest text that reads back as the same double: the decimal that was stored.
    const QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    const auto digits = splitDigits(text);
    if (!digits)
        return invalid();
    // Cutting and rounding work on the digits: 1.275 to 2 places keeps "27", sees the 5 and turns
    // 127 into 128. A short fraction is padded so that the units match the scale: 1.5 to 3 places
    // gives 1500.
    QString kept = digits->fraction.left(places);
    const bool roundUp = digits->fraction.size() > places && digits->fraction[places] >= QLatin1Char('5');
    kept = kept.leftJustified(places, QLatin1Char('0'));
    const QString all = digits->whole + kept;
    if (all.size() > maxWideDigits)
        return invalid();
    Wide units = 0;
    for (const QChar c : all)
        units = units * 10 + (c.unicode() - '0');
    if (roundUp)
        ++units;
    return fromWide(digits->negative ? -units : units, places);
}

std::optional<Decimal> Decimal::fromStored(const QVariant &value, int places)
{
    if (value.isNull())
        return std::nullopt;
    Decimal out = invalid();
    if (value.typeId() == QMetaType::QString) {
        if (const auto parsed = parse(value.toString()))
            out = parsed->rounded(places);
    }
    bool ok = false;
    // A text that parse refuses is tried again as a double, so "1e3" still reads as 1000. After a
    // successful parse ok stays false and the parsed value is kept.
    const double number = out.isValid() ? 0 : value.toDouble(&ok);
    if (ok)
        out = fromReal(number, places);
    return out.isValid() ? std::optional<Decimal>(out) : std::nullopt;
}

Decimal Decimal::operator+(const Decimal &other) const
{
    if (!m_valid || !other.m_valid)
        return invalid();
    const int scale = std::max(m_scale, other.m_scale);
    Wide a = 0;
    Wide b = 0;
    Wide sum = 0;
    if (!scaledUp(m_units, scale - m_scale, &a) || !scaledUp(other.m_units, scale - other.m_scale, &b)
        || __builtin_add_overflow(a, b, &sum))
        return invalid();
    return fromWide(sum, scale);
}

Decimal Decimal::operator-() const
{
    if (!m_valid)
        return invalid();
    return fromWide(-m_units, m_scale);
}

Decimal Decimal::operator-(const Decimal &other) const
{
    return *this + (-other);
}

Decimal Decimal::operator*(const Decimal &other) const
{
    if (!m_valid || !other.m_valid)
        return invalid();
    int scale = m_scale;
    int otherScale = other.m_scale;
    // Dropping zeros first keeps the product small: 2.50 × 4.00 is worked out as 25 × 4 = 100 at
    // scale 1.
    const Wide a = withoutTrailingZeros(m_units, &scale);
    const Wide b = withoutTrailingZeros(other.m_units, &otherScale);
    Wide product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        return invalid();
    // A product alone keeps to 64-bit units, as a sale line's money did before sums needed more:
    // the trade's lines are refused past them.
    const Decimal out = fromWide(product, scale + otherScale);
    // The bound is on the units, not the value, so with 9 decimals a product can reach only about
    // 9.2 × 10^9.
    if (!out.isValid() || out.m_units < std::numeric_limits<qint64>::min() || out.m_units > std::numeric_limits<qint64>::max())
        return invalid();
    return out;
}

Decimal Decimal::divided(const Decimal &divisor, int places) const
{
    if (!m_valid || !divisor.m_valid || divisor.m_units == 0 || places < 0 || places > maxScale)
        return invalid();
    // this / divisor * 10^places = units * 10^(places + divisor.scale - scale) / divisor.units
    const int exponent = places + divisor.m_scale - m_scale;
    Wide num = m_units;
    Wide den = divisor.m_units;
    // The dividend has more decimals than the answer needs, so the divisor grows instead and no
    // digit is lost before the rounding: 1.2345 / 1 to 2 places is 12345 / 100, giving 123.
    if (exponent < 0) {
        if (!scaledUp(den, -exponent, &den))
            return invalid();
        return fromWide(divideRounded(num, den), places);
    }
    // Digit by digit, so that only a quotient that does not fit is refused: units × 10^exponent
    // overflows long before the quotient does when the divisor is large.
    const bool negative = (num < 0) != (den < 0);
    num = absolute(num);
    den = absolute(den);
    Wide quotient = num / den;
    Wide remainder = num % den;
    // Long division on magnitudes, one decimal each turn. 1 / 8 to 2 places starts with quotient 0
    // and remainder 1, goes to 1 and 2, then to 12 and 4; 4 >= 8 - 4 rounds up to 13, which is
    // 0.13.
    for (int i = 0; i < exponent; ++i) {
        Wide shifted = 0;
        if (__builtin_mul_overflow(remainder, Wide(10), &shifted) || __builtin_mul_overflow(quotient, Wide(10), &quotient)
            || !fits(quotient))
            return invalid();
        quotient += shifted / den;
        remainder = shifted % den;
    }
    if (remainder >= den - remainder)
        ++quotient;
    return fromWide(negative ? -quotient : quotient, places);
}

Decimal Decimal::rounded(int places) const
{
    if (!m_valid || places < 0)
        return invalid();
    if (m_scale <= places)
        return *this;
    return fromWide(divideRounded(m_units, pow10(m_scale - places)), places);
}

std::partial_ordering Decimal::operator<=>(const Decimal &other) const
{
    if (!m_valid || !other.m_valid)
        return std::partial_ordering::unordered;
    // One side already has the larger scale and is multiplied by 1, so at most one of the two can
    // fail to fit.
    const int scale = std::max(m_scale, other.m_scale);
    Wide a = 0;
    Wide b = 0;
    // A side that no longer fits once scaled is the larger in size.
    if (!scaledUp(m_units, scale - m_scale, &a))
        return m_units < 0 ? std::partial_ordering::less : std::partial_ordering::greater;
    if (!scaledUp(other.m_units, scale - other.m_scale, &b))
        return other.m_units < 0 ? std::partial_ordering::greater : std::partial_ordering::less;
    if (a < b)
        return std::partial_ordering::less;
    if (a > b)
        return std::partial_ordering::greater;
    return std::partial_ordering::equivalent;
}

// An invalid value is unordered, so it is not equal even to itself.
bool Decimal::operator==(const Decimal &other) const
{
    return (*this <=> other) == std::partial_ordering::equivalent;
}

QString Decimal::plainText() const
{
    Wide magnitude = absolute(m_units);
    QString digits;
    do {
        digits.prepend(QLatin1Char(char('0' + int(magnitude % 10))));
        magnitude /= 10;
    } while (magnitude != 0);
    // A digit must stand before the point: 5 at scale 2 becomes "005" and then "0.05".
    digits = digits.rightJustified(m_scale + 1, QLatin1Char('0'));
    if (m_scale > 0)
        digits.insert(digits.size() - m_scale, QLatin1Char('.'));
    return m_units < 0 ? QLatin1Char('-') + digits : digits;
}

double Decimal::toDouble() const
{
    if (!m_valid)
        return std::numeric_limits<double>::quiet_NaN();
    return plainText().toDouble();
}

QString Decimal::shortestText() const
{
    if (!m_valid)
        return {};
    QString text = plainText();
    // Without this check a whole 100 would be cut down to 1.
    if (m_scale > 0) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

QString Decimal::toTextKeeping(int places) const
{
    const QString shortest = shortestText();
    const int dot = int(shortest.indexOf(QLatin1Char('.')));
    const int own = dot < 0 ? 0 : int(shortest.size()) - dot - 1;
    return toText(qMax(own, places));
}

QString Decimal::toText(int places) const
{
    const Decimal r = rounded(places);
    if (!r.isValid())
        return {};
    QString text = r.plainText();
    // rounded never adds decimals, so missing zeros are filled in here, and a whole number needs
    // its point first: 12 to 2 places goes from "12" to "12." to "12.00".
    if (r.m_scale == 0 && places > 0)
        text.append(QLatin1Char('.'));
    return text + QString(places - r.m_scale, QLatin1Char('0'));
}
