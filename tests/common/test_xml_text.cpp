/*
 * Runs XmlText::decodeChecked over raw document bytes and compares both the text it returns and
 * its flag for bytes that do not fit the encoding used. The rows cover encodings named in the XML
 * declaration, byte order marks, no declaration at all, and a declaration the bytes contradict.
 * Most input is built by encoding a known string, so the expected text is that same string.
 */
#include "common/Gbk.h"
#include "common/XmlText.h"

#include <QtTest>

// Documents decoded by what they declare.
class TestXmlText : public QObject
{
    Q_OBJECT
private slots:
    void decodeDocument_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("invalid");
        const QString body = QStringLiteral("<a>营业</a>");
        // Kept apart from the body so that the same string can be joined on before encoding and
        // again in the expected text.
        const QString gb2312 = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>");
        // 营业 in GBK is D3AA D2B5, which is valid UTF-8 too.
        QVERIFY(Gbk::encode(body).contains("\xD3\xAA\xD2\xB5"));
        // A decoder that tried UTF-8 first would accept these bytes and return other characters,
        // so the declaration has to decide.
        QTest::newRow("declared GB2312, valid UTF-8 as well") << Gbk::encode(gb2312 + body) << gb2312 + body << false;
        // GB2312 lacks this character and GBK, its superset, has it: the declared name must be
        // read as GBK.
        QTest::newRow("GBK-only character") << Gbk::encode(gb2312 + QStringLiteral("<a>镕</a>")) << gb2312 + QStringLiteral("<a>镕</a>") << false;
        QTest::newRow("declared UTF-8") << QStringLiteral("<?xml version='1.0' encoding='utf-8'?>营业厅").toUtf8()
                                        << QStringLiteral("<?xml version='1.0' encoding='utf-8'?>营业厅") << false;
        QTest::newRow("undeclared is what the program writes") << Gbk::encode(body) << body << false;
        QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF") + body.toUtf8() << body << false;
        // FF FE marks little-endian UTF-16, so the loop writes the low byte first: '<', U+003C,
        // becomes 3C 00.
        QByteArray utf16("\xFF\xFE");
        for (const QChar c : body)
            utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
        QTest::newRow("UTF-16 mark") << utf16 << body << false;
        QTest::newRow("unknown encoding named") << Gbk::encode(QStringLiteral("<?xml version=\"1.0\" encoding=\"x-none\"?>") + body)
                                                << QStringLiteral("<?xml version=\"1.0\" encoding=\"x-none\"?>") + body << false;
        // A writer that pads its declaration: the encoding is still the one it names.
        const QString padded = QStringLiteral("<?xml version=\"1.0\"") + QString(300, u' ') + QStringLiteral("encoding=\"UTF-8\"?>");
        // The encoding name starts after 19 + 300 characters, beyond the reach of a search through
        // the first 256 bytes.
        QTest::newRow("declaration longer than 256 bytes") << (padded + QStringLiteral("<a>营业厅</a>")).toUtf8()
                                                           << padded + QStringLiteral("<a>营业厅</a>") << false;
        // 王五 in GBK is CDF5 CEE5: not UTF-8, whatever the file says.
        QTest::newRow("GBK bytes in a file declared UTF-8")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xCD\xF5\xCE\xE5</a>")
            << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\uFFFD\uFFFD\uFFFD\uFFFD</a>") << true;
    }
    void decodeDocument()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(bool, invalid);
        const XmlText::Decoded decoded = XmlText::decodeChecked(bytes);
        QCOMPARE(decoded.text, text);
        // Bad bytes do not stop decoding: the last row still gives text, with four U+FFFD for four
        // bytes, and sets this flag.
        QCOMPARE(decoded.invalid, invalid);
    }
};

QTEST_GUILESS_MAIN(TestXmlText)
#include "test_xml_text.moc"
