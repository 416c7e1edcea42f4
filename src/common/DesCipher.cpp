#include "DesCipher.h"

// The single-DES block functions are deprecated in OpenSSL 3 but, unlike DES through EVP,
// need no legacy provider module at run time.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <QLibrary>

#include <cstring>

namespace {

// libcrypto is loaded when a phone datagram is first ciphered, not at every start.
struct Crypto {
    using SetKey = void (*)(const_DES_cblock *, DES_key_schedule *);
    using Ecb = void (*)(const_DES_cblock *, DES_cblock *, DES_key_schedule *, int);
    SetKey setKey = nullptr;
    Ecb ecb = nullptr;
    bool loaded() const { return setKey && ecb; }
};

const Crypto &crypto()
{
    static const Crypto functions = [] {
        Crypto found;
        QLibrary library(QStringLiteral("crypto"), 3);
        if (library.load()) {
            found.setKey = reinterpret_cast<Crypto::SetKey>(library.resolve("DES_set_key_unchecked"));
            found.ecb = reinterpret_cast<Crypto::Ecb>(library.resolve("DES_ecb_encrypt"));
        }
        return found;
    }();
    return functions;
}

const QString noCrypto = QStringLiteral("Error: 无法加载加密库 libcrypto.so.3。");

void makeSchedule(const QByteArray &key, DES_key_schedule &schedule)
{
    DES_cblock block;
    std::memset(block, 0, sizeof block);
    std::memcpy(block, key.constData(), size_t(qMin<qsizetype>(key.size(), 8)));
    // Keys are arbitrary text: parity and weak keys are not refused.
    crypto().setKey(&block, &schedule);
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
        crypto().ecb(&in, &out, &schedule, direction);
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
    if (!crypto().loaded())
        return {{}, noCrypto};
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
    if (!crypto().loaded())
        return {{}, noCrypto};
    QByteArray plain = runBlocks(cipher, key, DES_DECRYPT);
    while (!plain.isEmpty() && quint8(plain.back()) <= 8)
        plain.chop(1);
    return {plain, {}};
}
