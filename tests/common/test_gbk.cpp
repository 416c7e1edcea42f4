/*
 * Checks the conversion between QString and GBK bytes: encoding, decoding, byte length, cutting a
 * text to a number of bytes, and telling UTF-8 input from GBK. The expected bytes are written out,
 * so an error made alike in both directions cannot cancel itself out. All of it rests on a working
 * converter, which the first test asks for.
 */
#include "common/Gbk.h"

#include <QtTest>

class TestGbk : public QObject
{
    Q_OBJECT
private slots:
    void converterIsValidOnThisMachine()
    {
        // Qt Test runs the slots in the order of declaration, so a missing converter shows up here
        // before the tests that depend on it.
        QVERIFY(Gbk::isAvailable());
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QStringLiteral("abc 123") << QByteArray("abc 123");
        QTest::newRow("level 1") << QStringLiteral("中文") << QByteArray("\xD6\xD0\xCE\xC4");
        // ASCII takes one byte and the Chinese character two, so byteLength is 3 for a text of 2
        // characters.
        QTest::newRow("mixed") << QStringLiteral("A啊") << QByteArray("A\xB0\xA1");
        QTest::newRow("full-width punctuation") << QStringLiteral("，") << QByteArray("\xA3\xAC");
        QTest::newRow("empty") << QString() << QByteArray();
    }
    void roundTrip()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(Gbk::encode(text), bytes);
        QCOMPARE(Gbk::decode(bytes), text);
        QCOMPARE(Gbk::byteLength(text), bytes.size());
    }

    // Cut in whole characters: never half of a double-byte character or of a surrogate pair.
    void leftBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<QString>("kept");
        QTest::newRow("fits") << QStringLiteral("中文") << 4 << QStringLiteral("中文");
        // The first character uses 2 of the 3 bytes and the second would end at 4. The cut stops
        // there: the spare byte is not filled with a later letter.
        QTest::newRow("half a character") << QStringLiteral("中文abc") << 3 << QStringLiteral("中");
        QTest::newRow("ascii first") << QStringLiteral("a中") << 2 << QStringLiteral("a");
        QTest::newRow("nothing") << QStringLiteral("ab") << 0 << QString();
        QTest::newRow("surrogate pair") << QStringLiteral("a\U0001F600b") << 1 << QStringLiteral("a");
    }
    void leftBytes()
    {
        QFETCH(QString, text);
        QFETCH(int, maxBytes);
        QFETCH(QString, kept);
        QCOMPARE(Gbk::leftBytes(text, maxBytes), kept);
    }

    void utf8OrGbk_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("utf8 with bom") << QByteArray("\xEF\xBB\xBF\xE4\xB8\xAD") << QStringLiteral("中");
        // Only the first mark is the file's; a second one belongs to the text.
        QTest::newRow("utf8 with two boms") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\xE4\xB8\xAD")
                                            << QStringLiteral("\uFEFF中");
        QTest::newRow("utf8 plain") << QByteArray("\xE4\xB8\xAD\xE6\x96\x87") << QStringLiteral("中文");
        // D6 opens a two-byte UTF-8 sequence, but D0 is no continuation byte. The input is
        // therefore not UTF-8 and is read as GBK.
        QTest::newRow("gbk") << QByteArray("\xD6\xD0\xCE\xC4") << QStringLiteral("中文");
        QTest::newRow("ascii") << QByteArray("plain") << QStringLiteral("plain");
    }
    void utf8OrGbk()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(Gbk::decodeUtf8OrGbk(bytes), text);
    }
};

QTEST_GUILESS_MAIN(TestGbk)
#include "test_gbk.moc"
