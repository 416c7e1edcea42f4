#include "DesCipher.h"

// The single-DES block functions are deprecated in OpenSSL 3 but, unlike DES through EVP,
// need no legacy provider module at run time.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <cstring>

namespace {

void makeSchedule(const QByteArray &key, DES_key_schedule &schedule)
{
    DES_cblock block;
    std::memset(block, 0, sizeof block);
    std::memcpy(block, key.constData(), size_t(qMin<qsizetype>(key.size(), 8)));
    // Keys are arbitrary text: parity and weak keys are not refused.
    DES_set_key_unchecked(&block, &schedule);
}

QByteArray runBlocks(const QByteArray &input, const QByteArray &key, int direction)
{
    DES_key_schedule schedule;
    makeSchedule(key, schedule);
    const qsizetype blocks = input.size() / 8;
    QByteArray output(blocks * 8, '\0');
    for (qsizetype i = 0; i < blocks; ++i) {
        DES_cblock in;
        DES_cblock out;
        std::memcpy(in, input.constData() + i * 8, 8);
        DES_ecb_encrypt(&in, &out, &schedule, direction);
        std::memcpy(output.data() + i * 8, out, 8);
    }
    return output;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

DesResult EncryptStrHex(const QByteArray &plain, const QByteArray &key)
{
    // The decoder drops trailing bytes 0 to 8, so a final zero byte could never come back.
    if (!plain.isEmpty() && plain.back() == '\0')
        return {{}, QStringLiteral("Error: the last char is NULL char.")};
    QByteArray padded = plain;
    const int fill = 8 - int(plain.size() % 8);
    padded.append(fill, char(fill));
    return {runBlocks(padded, key, DES_ENCRYPT).toHex(), {}};
}

DesResult DecryptStrHex(const QByteArray &hex, const QByteArray &key)
{
    QByteArray cipher(hex.size() / 2, '\0');
    for (qsizetype i = 0; i < cipher.size(); ++i) {
        const int hi = hexDigit(hex[2 * i]);
        const int lo = hexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return {{}, QStringLiteral("Error: not a Hex String")};
        cipher[i] = char(hi * 16 + lo);
    }
    QByteArray plain = runBlocks(cipher, key, DES_DECRYPT);
    while (!plain.isEmpty() && quint8(plain.back()) <= 8)
        plain.chop(1);
    return {plain, {}};
}
