#include "Pinyin.h"

#include "Gbk.h"

namespace {

// Level-1 GB2312 characters are in pinyin order; each letter's first code.
struct LetterStart {
    char letter;
    unsigned short first;
};

constexpr LetterStart letterStarts[] = {
    {'A', 0xB0A1}, {'B', 0xB0C5}, {'C', 0xB2C1}, {'D', 0xB4EE}, {'E', 0xB6EA}, {'F', 0xB7A2},
    {'G', 0xB8C1}, {'H', 0xB9FE}, {'J', 0xBBF7}, {'K', 0xBFA6}, {'L', 0xC0AC}, {'M', 0xC2E8},
    {'N', 0xC4C3}, {'O', 0xC5B6}, {'P', 0xC5BE}, {'Q', 0xC6DA}, {'R', 0xC8BB}, {'S', 0xC8F6},
    {'T', 0xCBFA}, {'W', 0xCDDA}, {'X', 0xCEF4},
    {'Y', 0xD1B9}, // 选 (D1A1) to 迅 (D1B8) still read x…
    {'Z', 0xD4D1},
};
constexpr unsigned short levelOneLast = 0xD7F9;

QChar initialOf(unsigned short code)
{
    // GBK's own additions share lead bytes with GB2312 but have trail bytes below A1.
    const int trail = code & 0xFF;
    if (code < letterStarts[0].first || code > levelOneLast || trail < 0xA1 || trail == 0xFF)
        return QLatin1Char(' ');
    char letter = ' ';
    for (const LetterStart &start : letterStarts) {
        if (code < start.first)
            break;
        letter = start.letter;
    }
    return QLatin1Char(letter);
}

// One character's GBK form: a single byte is kept as the character, a double byte gives its
// initial, anything without a GBK form a blank.
QString initialsOfCharacter(const QString &character)
{
    bool ok = false;
    const QByteArray bytes = Gbk::encodeExact(character, &ok);
    if (!ok || bytes.isEmpty())
        return QStringLiteral(" ");
    if (bytes.size() == 1)
        return character;
    if (bytes.size() == 2)
        return QString(initialOf(static_cast<unsigned short>((uchar(bytes[0]) << 8) | uchar(bytes[1]))));
    return QStringLiteral(" ");
}

} // namespace

QString getPinyinInitials(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        result += initialsOfCharacter(text.mid(i, length));
        i += length;
    }
    return result;
}
