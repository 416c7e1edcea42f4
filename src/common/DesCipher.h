#pragma once

#include <QByteArray>
#include <QString>

// The string cipher of the Wi-Fi phone link: DES in ECB mode, PKCS #5 fill, lower-case hex.
// The key is the first 8 bytes of the key string, zero-filled when shorter.

struct DesResult
{
    QByteArray value; // hex text from EncryptStrHex, plain bytes from DecryptStrHex
    QString error;    // the message to show; empty on success
    bool ok() const { return error.isEmpty(); }
};

DesResult EncryptStrHex(const QByteArray &plain, const QByteArray &key);

// Whole digit pairs are read (either case) and whole blocks decrypted; every trailing byte of
// value 0 to 8 is removed, fill and plain text alike.
DesResult DecryptStrHex(const QByteArray &hex, const QByteArray &key);
