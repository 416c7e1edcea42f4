/*
 * Turns full-width typing into ASCII before Decimal::parse sees it, replacing characters in place
 * so that the length stays the same.
 */
#include "common/TypedNumber.h"

namespace TypedNumber {

QString ascii(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        // These forms sit 0xFEE0 above ASCII: U+FF11 less 0xFEE0 is U+0031, the digit 1.
        if ((u >= 0xFF10 && u <= 0xFF19) || u == 0xFF0E || u == 0xFF0B || u == 0xFF0D)
            c = QChar(char16_t(u - 0xFEE0));
        else if (u == 0x3000)
            c = QLatin1Char(' ');
        else if (u == 0x3002)
            c = QLatin1Char('.');
    }
    return out;
}

std::optional<Decimal> parse(const QString &text)
{
    return Decimal::parse(ascii(text));
}

} // namespace TypedNumber
