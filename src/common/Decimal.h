#pragma once

#include <QString>
#include <QVariant>

#include <compare>
#include <optional>

// An exact decimal number for the money of the trade book: a 128-bit count of units of
// 10^-scale, up to 38 digits, so a sum of products of two 9-digit figures keeps its cents. Text is read digit by digit, never through a binary float, so 2.30 - 0.30 is
// 2.00 and a stored cost compares equal to the one typed. Sums and products are exact (a
// 6-decimal price times a 3-decimal quantity keeps its 9 decimals) until rounded() makes the
// one rounding, half away from zero on the exact value.
//
// An operation whose exact result does not fit gives an invalid Decimal, and any operation on
// an invalid one stays invalid: a wrong amount is never produced silently.
class Decimal
{
public:
    static constexpr int maxScale = 18;

    Decimal() = default; // 0
    static Decimal fromInt(qint64 value);

    // Optional sign, digits, at most one '.', blanks around: "12.50", "-0.005", ".5".
    // No exponent, no group or decimal comma; nothing for an empty or malformed text.
    static std::optional<Decimal> parse(const QString &text);
    // A REAL column's value as the decimal it was written as (its shortest form), rounded
    // half away from zero to places: fromReal(5.0099999, 2) is 5.01. Invalid for NaN or inf.
    static Decimal fromReal(double value, int places);
    // A column's value as stored, to places: text read digit by digit, a REAL as fromReal.
    // Nothing for null, for text that is no number, and for what does not fit.
    static std::optional<Decimal> fromStored(const QVariant &value, int places);

    bool isValid() const { return m_valid; }
    bool isZero() const { return m_valid && m_units == 0; }
    int signum() const { return m_units > 0 ? 1 : (m_units < 0 ? -1 : 0); }
    int scale() const { return m_scale; }

    Decimal operator+(const Decimal &other) const;
    Decimal operator-(const Decimal &other) const;
    Decimal operator-() const;
    Decimal operator*(const Decimal &other) const;
    // this / divisor rounded half away from zero to places; invalid for a zero divisor.
    Decimal divided(const Decimal &divisor, int places) const;

    // Half away from zero to places decimals; a value with no more decimals is unchanged.
    Decimal rounded(int places) const;

    // Exact comparison, whatever the scales (2.5 == 2.50). Invalid values compare unordered.
    std::partial_ordering operator<=>(const Decimal &other) const;
    bool operator==(const Decimal &other) const;

    // The nearest double, for REAL columns.
    double toDouble() const;
    // Without trailing zeros or a bare '.': "12.5", "3.46", "0", "-0.01".
    QString shortestText() const;
    // Fixed decimals, rounded half away from zero: toText(2) of 1.275 is "1.28".
    QString toText(int places) const;
    // At least places decimals, and every decimal the value has: 1.255 to 2 is "1.255", 1.5 is
    // "1.50". A stored price shown so gives back the money worked out from it.
    QString toTextKeeping(int places) const;

private:
    Decimal(__int128 units, int scale, bool valid = true) : m_units(units), m_scale(scale), m_valid(valid) {}
    static Decimal invalid() { return Decimal(0, 0, false); }
    static Decimal fromWide(__int128 units, int scale);
    QString plainText() const;

    __int128 m_units = 0;
    int m_scale = 0;
    bool m_valid = true;
};
