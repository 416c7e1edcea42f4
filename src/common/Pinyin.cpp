/*
 * Turns text into a string of pinyin initials by way of its GBK bytes. The text is encoded once,
 * the bytes are walked one character at a time, and each two-byte code is looked up in a table of
 * code ranges.
 */
#include "Pinyin.h"

#include "Gbk.h"

namespace {

struct InitialRange {
    unsigned first;
    unsigned last;
    char letter;
};

// Level-1 characters are ordered by reading, so each initial owns one range of codes.
constexpr InitialRange ranges[] = {
    {0xB0A1, 0xB0C4, 'A'}, {0xB0C5, 0xB2C0, 'B'}, {0xB2C1, 0xB4ED, 'C'}, {0xB4EE, 0xB6E9, 'D'},
    {0xB6EA, 0xB7A1, 'E'}, {0xB7A2, 0xB8C0, 'F'}, {0xB8C1, 0xB9FD, 'G'}, {0xB9FE, 0xBBF6, 'H'},
    {0xBBF7, 0xBFA5, 'J'}, {0xBFA6, 0xC0AB, 'K'}, {0xC0AC, 0xC2E7, 'L'}, {0xC2E8, 0xC4C2, 'M'},
    {0xC4C3, 0xC5B5, 'N'}, {0xC5B6, 0xC5BD, 'O'}, {0xC5BE, 0xC6D9, 'P'}, {0xC6DA, 0xC8BA, 'Q'},
    {0xC8BB, 0xC8F5, 'R'}, {0xC8F6, 0xCBF9, 'S'}, {0xCBFA, 0xCDD9, 'T'}, {0xCDDA, 0xCEF3, 'W'},
    {0xCEF4, 0xD188, 'X'}, {0xD189, 0xD4D0, 'Y'}, {0xD4D1, 0xD7F9, 'Z'},
};

QChar initialOf(unsigned code)
{
    for (const InitialRange &range : ranges) {
        if (code >= range.first && code <= range.last)
            return QLatin1Char(range.letter);
    }
    return QLatin1Char(' ');
}

} // namespace

QString getPinyinInitials(const QString &text)
{
    const QByteArray bytes = Gbk::encode(text);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto lead = static_cast<unsigned char>(bytes.at(i));
        // Bytes below 0x80 stand for themselves; a last byte with no partner is kept too, so the
        // pair read below stays in bounds.
        if (lead < 0x80 || i + 1 >= bytes.size()) {
            out.append(QLatin1Char(char(lead)));
            continue;
        }
        const auto trail = static_cast<unsigned char>(bytes.at(i + 1));
        // The bytes 0xD2 0xBB make 0xD2BB, which lies between 0xD189 and 0xD4D0 and gives Y.
        out.append(initialOf(lead * 256u + trail));
        ++i;
    }
    return out;
}
