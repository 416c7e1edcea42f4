/*
 * Translates between SMS messages and the hex text a modem exchanges in PDU mode, and cuts long
 * texts into parts. Encoding checks the parameters, turns the text into septets or UTF-16 octets,
 * puts a concatenation header in front when a reference is given, and writes hex. Decoding goes
 * from hex to octets, takes the fields in their fixed order through OctetReader, and then reads
 * the text by its alphabet. The part sizes used for splitting leave exactly the room that the
 * encoder's header takes, so the two must change together. Nothing is kept between calls.
 */
#include "PduCodec.h"

#include "Gsm7.h"

#include <QByteArray>

namespace {

// One message carries 140 octets, which is 1120 bits: 160 septets or 70 UTF-16 units.
constexpr int kMaxUserDataOctets = 140;
constexpr int kMaxSeptets = 160;
constexpr int kMaxUcs2Units = 70;
// The six-octet concatenation header costs seven septets (160 - 7 = 153) or three UTF-16 units (70
// - 3 = 67).
constexpr int kConcatSeptets = 153;
constexpr int kConcatUcs2Units = 67;

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// Whole pairs of hex digits only: an odd length or any other character is refused.
std::optional<QByteArray> hexToBytes(QStringView hex)
{
    if (hex.size() % 2 != 0)
        return std::nullopt;
    QByteArray bytes(hex.size() / 2, Qt::Uninitialized);
    char *out = bytes.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int hi = hexDigit(hex[2 * i]);
        const int lo = hexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out[i] = char(hi * 16 + lo);
    }
    return bytes;
}

QString bytesToHex(QByteArrayView bytes)
{
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    QString hex(bytes.size() * 2, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(hex.data());
    for (const char byte : bytes) {
        *out++ = digits[quint8(byte) >> 4];
        *out++ = digits[quint8(byte) & 0x0F];
    }
    return hex;
}

// Only the low eight bits are written, so callers check their ranges first; 11 gives "0B".
QString octetHex(int value)
{
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

bool isOctetHex(QStringView text)
{
    return text.size() == 2 && hexDigit(text[0]) >= 0 && hexDigit(text[1]) >= 0;
}

// True for an empty text, so the caller tests for that itself. Only ASCII digits pass;
// QChar::isDigit() would also let in the digits of other scripts.
bool isDigits(QStringView text)
{
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QByteArray utf16BigEndian(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xFF));
    }
    return bytes;
}

// Phones fill unused space at the end with zeros: those go, a zero inside the text stays.
QString fromUtf16BigEndian(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size() / 2);
    // A last odd octet has no partner and is left out.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text.append(QChar(char16_t((quint8(bytes[i]) << 8) | quint8(bytes[i + 1]))));
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).unicode() == 0)
        --end;
    text.truncate(end);
    return text;
}

QByteArray concatenationHeader(int reference, int total, int part)
{
    // The explicit size keeps the zero octet, which would otherwise end the literal after 05. The
    // octets are the header length, element 00, its size 3, and then the three values.
    QByteArray header("\x05\x00\x03", 3);
    header.append(char(reference));
    header.append(char(total));
    header.append(char(part));
    return header;
}

// First septet after a user-data header of the given octets (the header is padded to a septet).
int septetsOfHeader(int headerOctets)
{
    // Rounds up to whole septets: 6 octets are 48 bits, which need 7 septets (49 bits), so one
    // fill bit comes before the text.
    return (headerOctets * 8 + 6) / 7;
}

enum class Alphabet { Gsm7, Ucs2, Other };

// The top bits of the coding scheme choose the group, and each group places its alphabet bits
// differently. With the top bit clear, bits 2 and 3 decide: 0x08 gives 2, UCS-2, while 0x04 gives
// 1, 8-bit data, which is not read as text.
Alphabet alphabetOf(quint8 dcs)
{
    if ((dcs & 0x80) == 0) {
        if (dcs & 0x20) // compressed
            return Alphabet::Other;
        switch ((dcs >> 2) & 0x03) {
        case 0:
            return Alphabet::Gsm7;
        case 2:
            return Alphabet::Ucs2;
        default:
            return Alphabet::Other;
        }
    }
    if (dcs >= 0xC0 && dcs <= 0xDF) // message waiting, store or discard
        return Alphabet::Gsm7;
    if (dcs >= 0xE0 && dcs <= 0xEF)
        return Alphabet::Ucs2;
    // In this last group bit 2 alone tells 8-bit data from the 7-bit alphabet: 0xF4 is Other, 0xF0
    // is Gsm7.
    if (dcs >= 0xF0)
        return (dcs & 0x04) ? Alphabet::Other : Alphabet::Gsm7;
    return Alphabet::Other;
}

// Reads octets front to back and refuses to go past the end.
class OctetReader
{
public:
    explicit OctetReader(QByteArrayView data) : m_data(data) {}

    std::optional<quint8> octet()
    {
        if (m_pos >= m_data.size())
            return std::nullopt;
        return quint8(m_data[m_pos++]);
    }
    std::optional<QByteArrayView> octets(qsizetype count)
    {
        // Compares with what is left rather than adding to m_pos, so a large count cannot
        // overflow. A refused read leaves the position where it was.
        if (count < 0 || m_data.size() - m_pos < count)
            return std::nullopt;
        const QByteArrayView piece = m_data.sliced(m_pos, count);
        m_pos += count;
        return piece;
    }
    QByteArrayView rest() const { return m_data.sliced(m_pos); }

private:
    // A view, not a copy: the octets must outlive the reader and every piece it hands out.
    QByteArrayView m_data;
    qsizetype m_pos = 0;
};

// digitCount counts half octets, as the address field does, for letters too. 11 half octets are 44
// bits and hold 6 septets. A sender whose septets cannot be unpacked gives an empty number rather
// than an error.
QString originatorNumber(quint8 type, int digitCount, QByteArrayView digits)
{
    if ((type & 0x70) == 0x50) { // alphanumeric sender, packed 7-bit
        const auto septets = Gsm7::unpack(digits, digitCount * 4 / 7);
        return septets ? Gsm7::fromSeptets(*septets) : QString();
    }
    QString number = DecodeNumbers(bytesToHex(digits));
    number.truncate(digitCount);
    // Type 1 in bits 4 to 6 means an international number, which is sent without its plus sign.
    if ((type & 0x70) == 0x10)
        number.prepend(QLatin1Char('+'));
    return number;
}

} // namespace

// Reference 0 means a single message, and total and part are then ignored. Gives nullopt for a bad
// parameter or a text too long for one message; it does not split, so long texts go through
// SplitSmsParts first.
std::optional<SubmitPdu> EncodeSubmitPdu(TSM_PARAM param, int reference, int total, int part)
{
    const bool concatenated = reference != 0;
    if (concatenated && (reference < 1 || reference > 255 || total < 1 || total > 255 || part < 1 || part > total))
        return std::nullopt;
    // These three go into the PDU as they stand, so anything but two hex digits would shift all
    // the fields behind them.
    if (!isOctetHex(param.ProtocolId) || !isOctetHex(param.CodingScheme) || !isOctetHex(param.ValidityPeriod))
        return std::nullopt;

    QString number = param.Number;
    QString addressType;
    // The type octet says how to read the digits: 91 is international, 81 unknown and A1 national.
    // The plus sign is expressed by 91 and must go, since only digits can be packed.
    if (number.startsWith(QLatin1Char('+'))) {
        addressType = QStringLiteral("91");
        number.remove(0, 1);
    } else if (number.startsWith(QLatin1String("861"))) {
        addressType = QStringLiteral("91");
    } else if (number.startsWith(QLatin1String("13")) || number.startsWith(QLatin1String("15"))
               || number.startsWith(QLatin1String("18"))) {
        addressType = QStringLiteral("81");
    } else {
        addressType = QStringLiteral("A1");
    }
    if (number.isEmpty() || number.size() > 20 || !isDigits(number))
        return std::nullopt;

    const QByteArray header = concatenated ? concatenationHeader(reference, total, part) : QByteArray();
    QString codingScheme = param.CodingScheme.toUpper();
    std::optional<QByteArray> septets;
    if (codingScheme == QLatin1String("00")) {
        septets = Gsm7::toSeptets(param.UserText);
        // One character outside the GSM alphabet moves the whole text to UCS-2 (08), which also
        // lowers the limit from 160 septets to 140 octets.
        if (!septets)
            codingScheme = QStringLiteral("08");
    }

    int userDataLength = 0;
    QByteArray userData;
    if (septets) {
        const int start = concatenated ? septetsOfHeader(int(header.size())) : 0;
        // For septets the length field counts septets, with the header and its fill bit included:
        // 153 characters of one septet each give 7 + 153 = 160.
        userDataLength = start + int(septets->size());
        if (userDataLength > kMaxSeptets)
            return std::nullopt;
        // The text is packed from bit 49 when there is a header, and the six header octets then
        // overwrite the blank front. Without a header both the offset and the replacement are zero
        // and change nothing.
        userData = Gsm7::pack(*septets, start * 7);
        userData.replace(0, header.size(), header);
    } else {
        userData = header + utf16BigEndian(param.UserText);
        userDataLength = int(userData.size());
        if (userDataLength > kMaxUserDataOctets)
            return std::nullopt;
    }

    // 11 is an SMS-SUBMIT with a relative validity period; 51 adds the bit 0x40 that announces a
    // user data header. The next 00 is the message reference. The address length counts digits,
    // without the F that pads an odd number.
    const QString tpdu = (concatenated ? QStringLiteral("51") : QStringLiteral("11"))
        + QStringLiteral("00") + octetHex(int(number.size())) + addressType + InvertNumbers(number)
        + param.ProtocolId.toUpper() + codingScheme + param.ValidityPeriod.toUpper()
        + octetHex(userDataLength) + bytesToHex(userData);
    // The leading 00 is an empty service centre address, so the modem uses its stored one. It is
    // not part of the length, which counts the octets of the TPDU alone.
    return SubmitPdu{QStringLiteral("00") + tpdu, int(tpdu.size() / 2)};
}

namespace {

// The first concatenation element of a user data header (its length octet first).
std::optional<Concatenation> concatenationOf(QByteArrayView header)
{
    int at = 1;
    const int end = qMin(int(header.size()), quint8(header[0]) + 1);
    while (at + 1 < end) {
        const int element = quint8(header[at]);
        const int size = quint8(header[at + 1]);
        const int data = at + 2;
        // An element that claims more than the header holds ends the search.
        if (data + size > end)
            break;
        Concatenation found;
        if (element == 0x00 && size == 3) {
            found.reference = quint8(header[data]);
            found.total = quint8(header[data + 1]);
            found.part = quint8(header[data + 2]);
        } else if (element == 0x08 && size == 4) {
            found.reference = quint8(header[data]) << 8 | quint8(header[data + 1]);
            found.wideReference = true;
            found.total = quint8(header[data + 2]);
            found.part = quint8(header[data + 3]);
        } else {
            // Other elements are stepped over by their size; at grows by at least two, so the loop
            // ends.
            at = data + size;
            continue;
        }
        // A header that counts no parts, or a part beyond the count, joins nothing.
        if (found.total < 1 || found.part < 1 || found.part > found.total)
            return std::nullopt;
        return found;
    }
    return std::nullopt;
}

} // namespace

// Fields of param are written only once the PDU has been read. A false result leaves param as it
// was, except for an unreadable alphabet, where the number and time are still filled in.
bool DecodeDeliverPdu(TSM_PARAM &param, QStringView line, int length, std::optional<Concatenation> *concatenation)
{
    if (concatenation)
        concatenation->reset();
    line = line.trimmed();
    if (length <= 0 || qsizetype(length) * 2 > line.size())
        return false;
    // length leaves out the service centre address in front, so the TPDU is taken from the end of
    // the line. That is why trailing blanks are trimmed first.
    const auto tpdu = hexToBytes(line.last(qsizetype(length) * 2));
    if (!tpdu)
        return false;

    OctetReader reader(*tpdu);
    const auto firstOctet = reader.octet();
    if (!firstOctet || (*firstOctet & 0x03) != 0) // not an SMS-DELIVER
        return false;
    const bool hasHeader = *firstOctet & 0x40;

    const auto digitCount = reader.octet();
    const auto addressType = reader.octet();
    if (!digitCount || !addressType || *digitCount > 20)
        return false;
    // Two digits share an octet, so an odd count rounds up: 11 digits take 6 octets.
    const auto digits = reader.octets((*digitCount + 1) / 2);
    const auto protocolId = reader.octet();
    const auto codingScheme = reader.octet();
    const auto stamp = reader.octets(7);
    const auto userDataLength = reader.octet();
    // Each read is tested, not just the last: after a refused read the position stands still, and
    // a shorter read behind it can succeed.
    if (!digits || !protocolId || !codingScheme || !stamp || !userDataLength)
        return false;

    const QString number = originatorNumber(*addressType, *digitCount, *digits);
    const QString timeStamp = DecodeTimeStamp(bytesToHex(*stamp));
    const QByteArrayView userData = reader.rest();

    QString text;
    switch (alphabetOf(*codingScheme)) {
    case Alphabet::Gsm7: {
        const int septetCount = *userDataLength;
        if (septetCount > kMaxSeptets)
            return false;
        int start = 0;
        if (hasHeader) {
            if (userData.isEmpty())
                return false;
            // The header's first octet does not count itself, hence the + 1. The text starts on
            // the next septet boundary: a length of 5 gives 6 octets and start 7.
            start = septetsOfHeader(quint8(userData[0]) + 1);
            if (start > septetCount)
                return false;
        }
        const auto septets = Gsm7::unpack(userData, septetCount - start, start * 7);
        if (!septets)
            return false;
        text = Gsm7::fromSeptets(*septets);
        break;
    }
    case Alphabet::Ucs2: {
        const int octetCount = *userDataLength;
        if (octetCount > kMaxUserDataOctets || userData.size() < octetCount)
            return false;
        int start = 0;
        if (hasHeader) {
            if (octetCount == 0)
                return false;
            start = quint8(userData[0]) + 1;
            if (start > octetCount)
                return false;
        }
        // Takes only the declared octets; whatever follows them in the PDU is ignored.
        text = fromUtf16BigEndian(userData.sliced(start, octetCount - start));
        break;
    }
    case Alphabet::Other:
        // The text cannot be shown, but the caller still learns who sent the message and when.
        param.Number = number;
        param.TimeStamp = timeStamp;
        return false;
    }

    param.Number = number;
    param.TimeStamp = timeStamp;
    param.UserText = text;
    if (concatenation && hasHeader && !userData.isEmpty())
        *concatenation = concatenationOf(userData);
    return true;
}

// Expects exactly four fields with the length last: "1,0,,24" gives 24. The empty third field
// counts as well.
std::optional<int> ParseCmglLength(QStringView header)
{
    QStringList fields;
    int position = 1;
    while (position <= header.size())
        fields.append(NextField(header, QLatin1Char(','), position));
    if (fields.size() != 4)
        return std::nullopt;
    bool ok = false;
    const int length = fields.at(3).toInt(&ok, 10);
    if (!ok || length < 0)
        return std::nullopt;
    return length;
}

QString EncodeUcs2Hex(QStringView text)
{
    return bytesToHex(utf16BigEndian(text));
}

std::optional<QString> DecodeUcs2Hex(QStringView hex)
{
    // Each UTF-16 unit takes four hex digits.
    if (hex.size() % 4 != 0)
        return std::nullopt;
    const auto bytes = hexToBytes(hex);
    if (!bytes)
        return std::nullopt;
    return fromUtf16BigEndian(*bytes);
}

std::optional<QString> Encode7bit(QStringView text)
{
    const auto septets = Gsm7::toSeptets(text);
    if (!septets)
        return std::nullopt;
    return bytesToHex(Gsm7::pack(*septets));
}

std::optional<QString> Decode7bit(QStringView hex)
{
    const auto octets = hexToBytes(hex);
    if (!octets)
        return std::nullopt;
    // Rounds down, so leftover bits are dropped: 6 octets are 48 bits and give 6 septets.
    const int count = int(octets->size() * 8 / 7);
    auto septets = Gsm7::unpack(*octets, count);
    if (!septets)
        return std::nullopt;
    // Seven octets hold eight septets; after seven characters the eighth is only filling.
    if (count > 0 && count % 8 == 0 && septets->back() == 0)
        septets->chop(1);
    return Gsm7::fromSeptets(*septets);
}

// Swaps the digits of each pair, as the PDU stores them, and fills an odd count with F: "12345"
// becomes "2143F5".
QString InvertNumbers(QStringView number)
{
    QString digits = number.toString();
    if (digits.size() % 2 != 0)
        digits.append(QLatin1Char('F'));
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2)
        std::swap(digits[i], digits[i + 1]);
    return digits;
}

// Swapping twice restores the order, so the same function serves here: "2143F5" becomes "12345F",
// and the filler is then removed.
QString DecodeNumbers(QStringView semiOctets)
{
    QString digits = InvertNumbers(semiOctets);
    digits.remove(QLatin1Char('F'));
    digits.remove(QLatin1Char('f'));
    return digits;
}

// Gives yy-MM-dd hh:mm:ss from the first six swapped pairs, so "51" reads 15. The seventh pair,
// the time zone, is left out. The characters are copied without a check that they are digits.
QString DecodeTimeStamp(QStringView stamp)
{
    if (stamp.size() != 14)
        return {};
    // Written in place: a listing decodes hundreds of these.
    QString text(17, Qt::Uninitialized);
    static constexpr char16_t separators[] = u"-- ::";
    for (int i = 0; i < 6; ++i) {
        text[3 * i] = stamp[2 * i + 1];
        text[3 * i + 1] = stamp[2 * i];
        if (i < 5)
            text[3 * i + 2] = QChar(separators[i]);
    }
    return text;
}

bool HasWideChar(QStringView text)
{
    return Gsm7::septetCount(text) < 0;
}

// A text that fits one message comes back whole, and so an empty text gives one empty part.
// Otherwise every part gets the smaller limit: 161 septets split into 153 and 8 when each
// character costs one.
QStringList SplitSmsParts(QStringView text)
{
    const int septets = Gsm7::septetCount(text);
    if (septets >= 0 ? septets <= kMaxSeptets : text.size() <= kMaxUcs2Units)
        return {text.toString()};

    QStringList parts;
    if (septets >= 0) {
        qsizetype begin = 0;
        int used = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A character such as the euro sign costs two septets, and both must stay in one part.
            // With 152 used it would reach 154, so it opens the next part.
            const int cost = Gsm7::septetCount(text.sliced(i, 1));
            if (used + cost > kConcatSeptets) {
                parts.append(text.sliced(begin, i - begin).toString());
                begin = i;
                used = 0;
            }
            used += cost;
        }
        parts.append(text.sliced(begin).toString());
        return parts;
    }

    qsizetype begin = 0;
    while (begin < text.size()) {
        qsizetype size = qMin<qsizetype>(kConcatUcs2Units, text.size() - begin);
        // Keeps a surrogate pair together by ending the part one unit earlier, at 66. The first
        // test also guards the read of text[begin + size], which would be past the end for the
        // last part.
        if (begin + size < text.size() && text[begin + size - 1].isHighSurrogate()
            && text[begin + size].isLowSurrogate())
            --size;
        parts.append(text.sliced(begin, size).toString());
        begin += size;
    }
    return parts;
}

// position counts from 1 and moves to the first character after the separator; one past the length
// means the text is used up. For "a, b" the calls give "a" with position 3, then "b" with position
// 5. A separator at the very end also leaves it there, so a loop on position adds no empty last
// field.
QString NextField(QStringView text, QChar separator, int &position)
{
    const int length = int(text.size());
    if (position < 1)
        position = 1;
    if (position > length) {
        position = length + 1;
        return {};
    }
    const qsizetype from = position - 1;
    const qsizetype at = text.indexOf(separator, from);
    QStringView field;
    if (at < 0) {
        field = text.sliced(from);
        position = length + 1;
    } else {
        field = text.sliced(from, at - from);
        // at counts from 0 and position from 1, so the character after the separator is at + 2.
        position = int(at) + 2;
    }
    // Blanks and control characters, as the modems and list files pad their fields.
    while (!field.isEmpty() && field.front().unicode() <= 0x20)
        field = field.sliced(1);
    while (!field.isEmpty() && field.back().unicode() <= 0x20)
        field.chop(1);
    return field.toString();
}
