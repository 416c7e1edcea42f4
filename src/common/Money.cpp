/*
 * Rounds amounts to two decimals and writes them in Chinese capital numerals. Both rounding
 * overloads leave the arithmetic to Decimal, and the double one returns its input when the Decimal
 * is not valid. The numerals are built from the four-decimal text, read from its last character so
 * that the index alone picks the unit, and each piece goes in front of the result.
 */
#include "Money.h"

#include <cmath>

double roundMoney(double amount)
{
    const Decimal rounded = Decimal::fromReal(amount, 2);
    return rounded.isValid() ? rounded.toDouble() : amount;
}

Decimal roundMoney(const Decimal &amount)
{
    return amount.rounded(2);
}

QString moneyToChinese(double amount)
{
    // Units of the last 18 characters of the "0.0000" form, from its last character on.
    static const char16_t *const units[18] = {u"毫", u"厘", u"分", u"角", u"",   u"圆",
                                              u"拾", u"佰", u"仟", u"万", u"拾", u"佰",
                                              u"仟", u"亿", u"拾", u"佰", u"仟", u"万"};
    static const char16_t digits[] = u"零壹贰叁肆伍陆柒捌玖";
    constexpr int wanIndex = 9;

    QString s = QString::number(amount, 'f', 4);
    // NaN and infinities format as letters, whose digitValue() of -1 would index outside digits.
    if (!std::isfinite(amount))
        return s;
    // -0.00001 formats as "-0.0000": nothing is owed, so no 负.
    if (s.startsWith(QLatin1Char('-')) && s.mid(1) == QLatin1String("0.0000"))
        s.remove(0, 1);
    const int n = int(s.size());
    const int signLength = s.startsWith(QLatin1Char('-')) ? 1 : 0;
    // 13 integer digits, the point and four decimals fill the 18 units; a minus sign may come on
    // top.
    if (n - signLength > 18)
        return s;

    const auto digitAt = [&](int indexFromEnd) {
        const int i = n - 1 - indexFromEnd;
        return i >= signLength ? s.at(i) : QLatin1Char('0');
    };

    QString result;
    bool nonZeroSinceZero = false;
    for (int k = 0; k < n; ++k) {
        const QChar c = s.at(n - 1 - k);
        const QString unit = k < 18 ? QString::fromUtf16(units[k]) : QString();
        QString piece;
        if (c == QLatin1Char('0')) {
            // A run of zeros gives one 零, and only with a nonzero digit to its right: 1005 reads
            // 壹仟零伍圆整, 1500 reads 壹仟伍佰圆整.
            if (nonZeroSinceZero) {
                piece = QStringLiteral("零");
                nonZeroSinceZero = false;
            }
            // 万 stands only when one of its four places holds a digit: 100000000 is 壹亿圆整.
            const bool emptyWan = k == wanIndex && digitAt(k) == QLatin1Char('0') && digitAt(k + 1) == QLatin1Char('0')
                                  && digitAt(k + 2) == QLatin1Char('0') && digitAt(k + 3) == QLatin1Char('0');
            if ((unit == QStringLiteral("圆") || unit == QStringLiteral("万") || unit == QStringLiteral("亿")) && !emptyWan)
                piece.prepend(unit);
        } else if (c == QLatin1Char('.')) {
            // The point reads as nothing; 圆 comes with the units digit.
        } else if (c == QLatin1Char('-')) {
            piece = QStringLiteral("负");
        } else {
            piece = QChar(digits[c.digitValue()]) + unit;
            nonZeroSinceZero = true;
        }
        result.prepend(piece);
    }
    // 1.5 ends in "5000" and takes 整 after 角; 1.25 ends in "2500" and does not.
    if (s.endsWith(QLatin1String("000")))
        result += QStringLiteral("整");
    return result;
}
