/*
 * Checks EncryptStrHex and DecryptStrHex against the openssl command line in both directions, so a
 * mistake that the two functions share cannot cancel itself out. Text and key go in as bytes, and
 * the cipher comes out as lower-case hex made of eight-byte ECB blocks. The other tests fix the
 * rules at the edges: how a key becomes eight bytes, how padding sets the length, which input is
 * refused and what decryption makes of incomplete input. An openssl program with its legacy
 * provider has to be installed.
 */
#include "common/DesCipher.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The openssl command line as the independent DES: its key is the 8 bytes we mean to use.
QByteArray opensslDes(const QByteArray &input, const QByteArray &key8, bool decrypt)
{
    // OpenSSL keeps single DES in the legacy provider. Naming a provider stops the default one
    // from loading by itself, so both are listed.
    QStringList arguments{QStringLiteral("enc"), QStringLiteral("-des-ecb"),
                          QStringLiteral("-provider"), QStringLiteral("legacy"),
                          QStringLiteral("-provider"), QStringLiteral("default"),
                          QStringLiteral("-K"), QString::fromLatin1(key8.toHex()), QStringLiteral("-nosalt")};
    if (decrypt)
        arguments << QStringLiteral("-d");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), arguments);
    // Failures come back as text, so the comparison that then fails shows the cause.
    if (!openssl.waitForStarted())
        return "not started";
    openssl.write(input);
    // openssl writes the padded last block only at the end of its input; with the channel left
    // open it would wait until the timeout.
    openssl.closeWriteChannel();
    if (!openssl.waitForFinished(Patience::ms(30000)) || openssl.exitCode() != 0)
        return "failed: " + openssl.readAllStandardError();
    return openssl.readAllStandardOutput();
}

QByteArray eightBytes(const QByteArray &key)
{
    // A nine-letter key loses its last letter and abc gains five zero bytes; with eight bytes
    // taken, the append below has a count of 0 and adds nothing.
    QByteArray key8 = key.left(8);
    key8.append(8 - key8.size(), '\0');
    return key8;
}

} // namespace

class TestDesCipher : public QObject
{
    Q_OBJECT
private slots:
    void matchesOpenssl_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("empty") << QByteArray() << QByteArray("mapleKrow");
        QTest::newRow("seven bytes") << QByteArray("CCMD123") << QByteArray("mapleKrow");
        QTest::newRow("eight bytes") << QByteArray("SCMD,1,2") << QByteArray("pinEcrate");
        QTest::newRow("command line") << QByteArray("TSCMD|192.168.1.5|2001|Phone A") << QByteArray("pinEcrate");
        QTest::newRow("gbk text") << QByteArray("\xD6\xD0\xCE\xC4\xB2\xE2\xCA\xD4") << QByteArray("mapleKrow");
        // The length is given because the literal holds zero bytes; without it the array would end
        // after the first byte.
        QTest::newRow("high bytes and zeros inside") << QByteArray("\xFF\x00\x80\x00z", 5) << QByteArray("mapleKrow");
        QTest::newRow("short key") << QByteArray("hello") << QByteArray("abc");
        QTest::newRow("empty key") << QByteArray("hello") << QByteArray();
    }
    void matchesOpenssl()
    {
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, key);
        const DesResult encrypted = EncryptStrHex(plain, key);
        QVERIFY(encrypted.ok());
        const QByteArray cipher = opensslDes(plain, eightBytes(key), false);
        QCOMPARE(encrypted.value, cipher.toHex());
        // Each eight-byte block gives sixteen digits, and there is at least one block, even for
        // empty text.
        QVERIFY(QRegularExpression(QStringLiteral("^([0-9a-f]{16})+$")).match(QString::fromLatin1(encrypted.value)).hasMatch());

        const DesResult decrypted = DecryptStrHex(encrypted.value, key);
        QVERIFY(decrypted.ok());
        QCOMPARE(decrypted.value, plain);
        QCOMPARE(opensslDes(QByteArray::fromHex(encrypted.value), eightBytes(key), true), plain);
    }

    void lengths_data()
    {
        QTest::addColumn<int>("plainBytes");
        QTest::addColumn<int>("hexDigits");
        QTest::newRow("empty") << 0 << 16;
        // Padding adds 1 to 8 bytes, so the hex length is (n / 8 + 1) * 16 in whole-number
        // division: 7 bytes fit one block, while 8 need a second one that is all padding.
        QTest::newRow("7") << 7 << 16;
        QTest::newRow("8") << 8 << 32;
        QTest::newRow("9") << 9 << 32;
        QTest::newRow("16") << 16 << 48;
    }
    void lengths()
    {
        QFETCH(int, plainBytes);
        // QTEST compares with the named column directly, so hexDigits needs no QFETCH.
        QTEST(int(EncryptStrHex(QByteArray(plainBytes, 'x'), "mapleKrow").value.size()), "hexDigits");
    }

    void keysThatEncryptAlike_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("same");
        QTest::newRow("ninth letter ignored") << QByteArray("mapleKrow") << QByteArray("mapleKro");
        QTest::newRow("short key zero-filled") << QByteArray("abc") << QByteArray("abc\0\0\0\0\0", 8);
        // DES ignores the lowest bit of each key byte. Here that bit is flipped in all eight bytes
        // used, as from p (0x70) to q (0x71).
        QTest::newRow("parity bit ignored") << QByteArray("pinEcrate") << QByteArray("qhoDbs`u");
    }
    void keysThatEncryptAlike()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, same);
        QCOMPARE(EncryptStrHex("hello", key).value, EncryptStrHex("hello", same).value);
    }

    void differentKeysDiffer()
    {
        QVERIFY(EncryptStrHex("hello", "mapleKrow").value != EncryptStrHex("hello", "pinEcrate").value);
    }

    void trailingZeroByteRefused()
    {
        // The refusal is for a zero at the very end; zeros inside the text pass, as a row of
        // matchesOpenssl shows.
        const DesResult result = EncryptStrHex(QByteArray("abc\0", 4), "mapleKrow");
        QCOMPARE(result.error, QStringLiteral("Error: the last char is NULL char."));
        QVERIFY(result.value.isEmpty());
    }

    void decryptInput()
    {
        // Eight letters fill the first block, so the second holds nothing but padding and the text
        // survives its loss below.
        const QByteArray cipher = EncryptStrHex("SCMD,1,2", "mapleKrow").value; // 32 digits
        QCOMPARE(DecryptStrHex(cipher.toUpper(), "mapleKrow").value, QByteArray("SCMD,1,2"));
        QCOMPARE(DecryptStrHex(cipher + "a", "mapleKrow").value, QByteArray("SCMD,1,2"));
        // An incomplete last block is dropped: the first block alone still decrypts.
        QCOMPARE(DecryptStrHex(cipher.left(16 + 10), "mapleKrow").value, QByteArray("SCMD,1,2"));
        QCOMPARE(DecryptStrHex("", "mapleKrow").value, QByteArray());

        // A character that is no hex digit fails the whole input, unlike surplus digits at the
        // end, and no partial text is returned.
        const DesResult bad = DecryptStrHex("zz" + cipher, "mapleKrow");
        QCOMPARE(bad.error, QStringLiteral("Error: not a Hex String"));
        QVERIFY(bad.value.isEmpty());
    }

    void trailingSmallBytesAreLost()
    {
        // The four padding bytes have the value 4, yet 0x01 goes with them: small bytes are
        // trimmed from the end without regard to the padding count. Below, 0x09 is larger than any
        // padding value, stops the trimming and so protects the 0x08 before it.
        QCOMPARE(DecryptStrHex(EncryptStrHex("abc\x01", "mapleKrow").value, "mapleKrow").value, QByteArray("abc"));
        QCOMPARE(DecryptStrHex(EncryptStrHex("abc\x08\x09", "mapleKrow").value, "mapleKrow").value,
                 QByteArray("abc\x08\x09"));
    }
};

QTEST_GUILESS_MAIN(TestDesCipher)
#include "test_des_cipher.moc"
