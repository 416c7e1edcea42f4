#include "common/Gbk.h"
#include "common/XmlText.h"

#include <QtTest>

#include <optional>

using Mended = std::optional<QString>;
Q_DECLARE_METATYPE(Mended)

// Outside records mended alone, and documents decoded by what they declare.
class TestXmlText : public QObject
{
    Q_OBJECT
private slots:
    void mendContent_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<Mended>("mended");
        QTest::newRow("well-formed as it came") << QStringLiteral("<customname>A&amp;B</customname><mobileno>139</mobileno>")
                                                << Mended(QStringLiteral("<customname>A&amp;B</customname><mobileno>139</mobileno>"));
        QTest::newRow("bare ampersand") << QStringLiteral("<customname>AT&T 营业厅</customname>")
                                        << Mended(QStringLiteral("<customname>AT&amp;T 营业厅</customname>"));
        QTest::newRow("references kept beside a bare one")
            << QStringLiteral("<a>&lt;&#20013;&#x4E2D; & &nbsp;</a>") << Mended(QStringLiteral("<a>&lt;&#20013;&#x4E2D; &amp; &amp;nbsp;</a>"));
        QTest::newRow("bare less-than") << QStringLiteral("<customname>1<2 小店</customname><notes>a < b</notes>")
                                        << Mended(QStringLiteral("<customname>1&lt;2 小店</customname><notes>a &lt; b</notes>"));
        QTest::newRow("less-than before an end tag") << QStringLiteral("<notes>a<</notes>") << Mended(QStringLiteral("<notes>a&lt;</notes>"));
        QTest::newRow("end of CDATA in text") << QStringLiteral("<notes>]]></notes>") << Mended(QStringLiteral("<notes>]]&gt;</notes>"));
        QTest::newRow("control character dropped") << QStringLiteral("<a>王\x0B五</a>") << Mended(QStringLiteral("<a>王五</a>"));
        QTest::newRow("a tag in the name") << QStringLiteral("<customname><VIP>王五</customname>") << Mended();
        QTest::newRow("cut short") << QStringLiteral("<customname>张三</custo") << Mended();
        QTest::newRow("closes what it did not open") << QStringLiteral("<a>x</a></pbrec><pbrec><a>y</a>") << Mended();
        QTest::newRow("text alone") << QStringLiteral("R&D") << Mended(QStringLiteral("R&amp;D"));
    }
    void mendContent()
    {
        QFETCH(QString, content);
        QFETCH(Mended, mended);
        QCOMPARE(XmlText::mendContent(content), mended);
    }

    void decodeDocument_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QString body = QStringLiteral("<a>营业</a>");
        const QString gb2312 = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>");
        // 营业 in GBK is D3AA D2B5, which is valid UTF-8 too.
        QVERIFY(Gbk::encode(body).contains("\xD3\xAA\xD2\xB5"));
        QTest::newRow("declared GB2312, valid UTF-8 as well") << Gbk::encode(gb2312 + body) << gb2312 + body;
        QTest::newRow("GBK-only character") << Gbk::encode(gb2312 + QStringLiteral("<a>镕</a>")) << gb2312 + QStringLiteral("<a>镕</a>");
        QTest::newRow("declared UTF-8") << QStringLiteral("<?xml version='1.0' encoding='utf-8'?>营业厅").toUtf8()
                                        << QStringLiteral("<?xml version='1.0' encoding='utf-8'?>营业厅");
        QTest::newRow("undeclared is what the program writes") << Gbk::encode(body) << body;
        QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF") + body.toUtf8() << body;
        QByteArray utf16("\xFF\xFE");
        for (const QChar c : body)
            utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
        QTest::newRow("UTF-16 mark") << utf16 << body;
        QTest::newRow("unknown encoding named") << Gbk::encode(QStringLiteral("<?xml version=\"1.0\" encoding=\"x-none\"?>") + body)
                                                << QStringLiteral("<?xml version=\"1.0\" encoding=\"x-none\"?>") + body;
    }
    void decodeDocument()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(XmlText::decodeDocument(bytes), text);
    }
};

QTEST_GUILESS_MAIN(TestXmlText)
#include "test_xml_text.moc"
