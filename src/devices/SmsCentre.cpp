/*
 * Picks the SMS-centre number out of a modem reply and brings its possible encodings to plain
 * text; capture comes first, and decode takes its result.
 */
#include "devices/SmsCentre.h"

#include "common/PduCodec.h"

#include <QRegularExpression>

namespace SmsCentre {

std::optional<QString> capture(const QByteArray &reply)
{
    // `+CSCA: "+8613800000000",145` gives 8613800000000, and `+CSCA: "",129` gives an empty text.
    static const QRegularExpression field(QStringLiteral("\\+CSCA:\\s*\"?\\+?(\\w*)\"?,"));
    const QRegularExpressionMatch match = field.match(QString::fromLatin1(reply));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

std::optional<QString> decode(const QString &captured)
{
    if (captured.size() == 13)
        return captured;
    // Must precede isUcs2Hex, which accepts an empty text.
    if (captured.isEmpty())
        return std::nullopt;
    if (isUcs2Hex(captured)) {
        if (const auto text = DecodeUcs2Hex(captured))
            return QString(*text).remove(QLatin1Char('+'));
        return std::nullopt;
    }
    // Packed text counts only if 13 characters remain.
    if (const auto text = Decode7bit(captured)) {
        const QString number = text->trimmed().remove(QLatin1Char('+'));
        if (number.size() == 13)
            return number;
    }
    return std::nullopt;
}

bool isValidEntry(const QString &entry)
{
    // anchoredPattern also refuses a trailing line break, which "$" would let through.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("\\+86[0-9]{11}")));
    return pattern.match(entry).hasMatch();
}

} // namespace SmsCentre

bool isUcs2Hex(const QString &text)
{
    if (text.size() % 4 != 0)
        return false;
    for (int i = 0; i < text.size(); i += 4) {
        if (text.mid(i, 2) != QLatin1String("00"))
            return false;
    }
    return true;
}
