/*
 * Translates text to GSM 7-bit codes and back, and packs those codes into octets. Sending runs
 * toSeptets and then pack; receiving runs unpack and then fromSeptets. Between the two steps a
 * septet occupies one byte with its top bit clear. toSeptets and septetCount look characters up in
 * the same two tables in the same order, so the count equals the length toSeptets yields.
 */
#include "Gsm7.h"

#include <array>

namespace {

constexpr char16_t kEscape = 0x1B;

// The index is the septet value, so the order of the entries is the encoding. 0x1B keeps its place
// to hold the later codes in position.
constexpr std::array<char16_t, 128> kDefault = {
    u'@', u'£', u'$', u'¥', u'è', u'é', u'ù', u'ì', u'ò', u'Ç', u'\n', u'Ø', u'ø', u'\r', u'Å', u'å',
    u'Δ', u'_', u'Φ', u'Γ', u'Λ', u'Ω', u'Π', u'Ψ', u'Σ', u'Θ', u'Ξ', kEscape, u'Æ', u'æ', u'ß', u'É',
    u' ', u'!', u'"', u'#', u'¤', u'%', u'&', u'\'', u'(', u')', u'*', u'+', u',', u'-', u'.', u'/',
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u':', u';', u'<', u'=', u'>', u'?',
    u'¡', u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H', u'I', u'J', u'K', u'L', u'M', u'N', u'O',
    u'P', u'Q', u'R', u'S', u'T', u'U', u'V', u'W', u'X', u'Y', u'Z', u'Ä', u'Ö', u'Ñ', u'Ü', u'§',
    u'¿', u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'h', u'i', u'j', u'k', u'l', u'm', u'n', u'o',
    u'p', u'q', u'r', u's', u't', u'u', u'v', u'w', u'x', u'y', u'z', u'ä', u'ö', u'ñ', u'ü', u'à',
};

// The code is what follows the escape, so each such character costs two septets.
struct Extension
{
    char code;
    char16_t character;
};

constexpr std::array<Extension, 10> kExtension = {{
    {0x0A, u'\f'}, {0x14, u'^'}, {0x28, u'{'}, {0x29, u'}'}, {0x2F, u'\\'},
    {0x3C, u'['}, {0x3D, u'~'}, {0x3E, u']'}, {0x40, u'|'}, {0x65, u'€'},
}};

int defaultCode(char16_t c)
{
    // The escape is in the table but is no character of its own; matching it would put a bare 0x1B
    // into the output and change the meaning of the next septet.
    if (c == kEscape)
        return -1;
    for (int i = 0; i < 128; ++i)
        if (kDefault[i] == c)
            return i;
    return -1;
}

int extensionCode(char16_t c)
{
    for (const auto &e : kExtension)
        if (e.character == c)
            return e.code;
    return -1;
}

} // namespace

namespace Gsm7 {

std::optional<QByteArray> toSeptets(QStringView text)
{
    QByteArray septets;
    septets.reserve(text.size());
    for (const QChar ch : text) {
        if (const int code = defaultCode(ch.unicode()); code >= 0) {
            septets.append(char(code));
        } else if (const int ext = extensionCode(ch.unicode()); ext >= 0) {
            septets.append(char(kEscape));
            septets.append(char(ext));
        } else {
            return std::nullopt;
        }
    }
    return septets;
}

QString fromSeptets(QByteArrayView septets)
{
    // Written in place: a phone's listing decodes hundreds of texts.
    QString text(septets.size(), Qt::Uninitialized);
    // Each septet gives at most one character, so the buffer is long enough; truncate then cuts
    // off what escapes left unused.
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    qsizetype length = 0;
    for (qsizetype i = 0; i < septets.size(); ++i) {
        const int code = septets[i] & 0x7F;
        if (code != kEscape) {
            out[length++] = kDefault[code];
            continue;
        }
        // Steps onto the code after the escape, so the loop does not read it again as a default
        // character.
        if (++i >= septets.size())
            break; // a lone escape at the end carries no character
        const int next = septets[i] & 0x7F;
        char16_t found = 0;
        for (const auto &e : kExtension)
            if (e.code == next)
                found = e.character;
        // 0x1B 0x65 gives €, 0x1B 0x41 falls back to A, and a doubled escape gives nothing.
        if (found)
            out[length++] = found;
        else if (next != kEscape)
            out[length++] = kDefault[next];
    }
    text.truncate(length);
    return text;
}

int septetCount(QStringView text)
{
    int count = 0;
    for (const QChar ch : text) {
        if (defaultCode(ch.unicode()) >= 0)
            count += 1;
        else if (extensionCode(ch.unicode()) >= 0)
            count += 2;
        else
            return -1;
    }
    return count;
}

QByteArray pack(QByteArrayView septets, int startBit)
{
    // Rounded up to whole octets: 5 septets from bit 0 are 35 bits and take 5 octets.
    const qsizetype bits = startBit + qsizetype(septets.size()) * 7;
    QByteArray out((bits + 7) / 8, '\0');
    for (qsizetype k = 0; k < septets.size(); ++k) {
        const quint8 septet = quint8(septets[k]) & 0x7F;
        for (int b = 0; b < 7; ++b) {
            if (septet & (1 << b)) {
                const qsizetype pos = startBit + k * 7 + b;
                // The zero fill matters, as bits are only ever set. For "he" (0x68, 0x65) the
                // lowest bit of the second septet lands in bit 7 of the first octet, making it
                // 0xE8.
                out[pos / 8] = char(quint8(out[pos / 8]) | (1 << (pos % 8)));
            }
        }
    }
    return out;
}

std::optional<QByteArray> unpack(QByteArrayView octets, int count, int startBit)
{
    if (count < 0 || startBit < 0)
        return std::nullopt;
    // Widened before multiplying, so a large count cannot overflow int and slip past the length
    // check.
    const qsizetype bitsNeeded = startBit + qsizetype(count) * 7;
    if (bitsNeeded > octets.size() * 8)
        return std::nullopt;
    QByteArray septets(count, Qt::Uninitialized);
    char *out = septets.data();
    for (int k = 0; k < count; ++k) {
        const qsizetype pos = startBit + qsizetype(k) * 7;
        const qsizetype at = pos / 8;
        const int shift = int(pos % 8);
        // For septet 1 from bit 0, pos is 7: octets 0xE8 0x32 give 1 from the first and 0x64 from
        // the second, together 0x65.
        unsigned bits = quint8(octets[at]) >> shift;
        // A septet that starts past bit 1 runs on into the next octet, which the count above
        // has proven is there.
        if (shift > 1)
            bits |= unsigned(quint8(octets[at + 1])) << (8 - shift);
        out[k] = char(bits & 0x7F);
    }
    return septets;
}

} // namespace Gsm7
