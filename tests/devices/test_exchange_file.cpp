#include "common/Gbk.h"
#include "devices/ExchangeFile.h"

#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using Fields = QList<std::pair<QString, QString>>;
using Read = std::optional<Fields>;
Q_DECLARE_METATYPE(Read)

namespace {

Fields fieldsOf(const ExchangeFile::Element &record)
{
    Fields out;
    for (const ExchangeFile::Element &field : record.children)
        out << std::pair{field.name, field.text};
    return out;
}

Fields name(const QString &text, const QString &mobile = QString())
{
    Fields out{{QStringLiteral("customname"), text}};
    if (!mobile.isEmpty())
        out << std::pair{QStringLiteral("mobileno"), mobile};
    return out;
}

const QString declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n");

} // namespace

// A record from a phone is read field by field, each field as text: what a person typed into a
// name never becomes another field, and a record whose text cannot be told from its fields is
// set aside, never read wrong.
class TestExchangeFile : public QObject
{
    Q_OBJECT
private slots:
    void readRecord_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<Read>("read");
        QTest::newRow("plain") << QStringLiteral("<customname>张三</customname><mobileno>139</mobileno>")
                               << Read(name(QStringLiteral("张三"), QStringLiteral("139")));
        QTest::newRow("escaped by its writer") << QStringLiteral("<customname>A&amp;B &lt;&#20013;&#x4E2D;</customname>")
                                               << Read(name(QStringLiteral("A&B <中中")));
        QTest::newRow("bare ampersand and less-than") << QStringLiteral("<customname>AT&T 1<2 &nbsp;</customname>")
                                                      << Read(name(QStringLiteral("AT&T 1<2 &nbsp;")));
        QTest::newRow("a tag in the name") << QStringLiteral("<customname><b>Wang</b> Fang</customname><mobileno>139</mobileno>")
                                           << Read(name(QStringLiteral("<b>Wang</b> Fang"), QStringLiteral("139")));
        QTest::newRow("a tag left open") << QStringLiteral("<customname><VIP>王五</customname>") << Read(name(QStringLiteral("<VIP>王五")));
        QTest::newRow("a comment") << QStringLiteral("<customname>Wang<!-- VIP -->Fang</customname>")
                                   << Read(name(QStringLiteral("Wang<!-- VIP -->Fang")));
        QTest::newRow("CDATA") << QStringLiteral("<notes><![CDATA[a]]></notes>")
                               << Read(Fields{{QStringLiteral("notes"), QStringLiteral("<![CDATA[a]]>")}});
        QTest::newRow("the file's end tag") << QStringLiteral("<customname>甲</downloadpb></customname>")
                                            << Read(name(QStringLiteral("甲</downloadpb>")));
        QTest::newRow("control character dropped") << QStringLiteral("<customname>王\x0B五</customname>") << Read(name(QStringLiteral("王五")));
        QTest::newRow("two numbers in a row") << QStringLiteral("<customname>李</customname><mobileno>1</mobileno><mobileno>2</mobileno>")
                                              << Read(name(QStringLiteral("李"), QStringLiteral("1")) << std::pair{QStringLiteral("mobileno"), QStringLiteral("2")});
        QTest::newRow("empty field") << QStringLiteral("<customname/><mobileno>139</mobileno>")
                                     << Read(Fields{{QStringLiteral("customname"), QString()}, {QStringLiteral("mobileno"), QStringLiteral("139")}});
        // What cannot be told from the record's own fields.
        QTest::newRow("a name that closes itself and opens a number")
            << QStringLiteral("<customname>x</customname><mobileno>110</mobileno><customname>y</customname><mobileno>139</mobileno>") << Read();
        QTest::newRow("a name that closes itself only")
            << QStringLiteral("<customname>x</customname><mobileno>110</customname><mobileno>139</mobileno>") << Read();
        QTest::newRow("an end tag nothing opened") << QStringLiteral("<customname>x</customname></customname>") << Read();
        QTest::newRow("cut short") << QStringLiteral("<customname>张三</custo") << Read();
    }
    void readRecord()
    {
        QFETCH(QString, content);
        QFETCH(Read, read);
        const std::optional<ExchangeFile::Element> record = ExchangeFile::readRecord(content);
        QCOMPARE(record ? Read(fieldsOf(*record)) : Read(), read);
        // What is written back reads as it was read.
        if (record)
            QCOMPARE(fieldsOf(*ExchangeFile::readRecord(ExchangeFile::writeFields(*record))), *read);
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("notices");
        const auto book = [](const QStringList &records, bool closed = true) {
            QString text = declaration + QStringLiteral("<downloadpb>\r\n");
            for (const QString &record : records)
                text += QStringLiteral("\t<pbrec>\r\n") + record + QStringLiteral("\r\n\t</pbrec>\r\n");
            return text + (closed ? QStringLiteral("</downloadpb>\r\n") : QString());
        };
        QTest::newRow("well-formed") << Gbk::encode(book({QStringLiteral("<customname>甲</customname>"), QStringLiteral("<customname>乙</customname>")}))
                                     << QStringList{QStringLiteral("甲"), QStringLiteral("乙")} << QStringList();
        // An agent stopped while writing: its first record's text holds the file's end tag.
        QString cut = book({QStringLiteral("<customname>甲</downloadpb></customname>"), QStringLiteral("<customname>乙</customname>")}, false);
        cut += QStringLiteral("\t<pbrec>\r\n<customname>丙</cust");
        QTest::newRow("cut short after an end tag in a name")
            << Gbk::encode(cut) << QStringList{QStringLiteral("甲</downloadpb>"), QStringLiteral("乙")}
            << QStringList{QStringLiteral("以下记录格式有误，没有读入：\r\n第3条：<customname>丙</cust")};
        QTest::newRow("end tag in a name, whole file")
            << Gbk::encode(book({QStringLiteral("<customname>甲</downloadpb></customname>"), QStringLiteral("<customname>乙</customname>")}))
            << QStringList{QStringLiteral("甲</downloadpb>"), QStringLiteral("乙")} << QStringList();
        QTest::newRow("a name that makes a number")
            << Gbk::encode(book({QStringLiteral("<customname>x</customname><mobileno>110</mobileno><customname>y</customname><mobileno>139</mobileno>"),
                                 QStringLiteral("<customname>乙</customname>")}))
            << QStringList{QStringLiteral("乙")}
            << QStringList{QStringLiteral("以下记录格式有误，没有读入：\r\n第1条：<customname>x</customname><mobileno>110</mobileno><customnam……")};
        // 王五 in GBK is CDF5 CEE5; the file says UTF-8.
        QTest::newRow("GBK bytes in a file declared UTF-8")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<downloadpb>\r\n<pbrec><customname>\xCD\xF5\xCE\xE5</customname></pbrec>\r\n"
                          "<pbrec><customname>\xE8\xB5\xB5</customname></pbrec>\r\n</downloadpb>\r\n")
            << QStringList{QStringLiteral("????"), QStringLiteral("赵")}
            << QStringList{QStringLiteral("文件book.xml声明的编码是UTF-8，但其中有不是UTF-8编码的字节，读不出的字已换成“?”，请核对这些记录。")};
    }
    void load()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, names);
        QFETCH(QStringList, notices);
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("book.xml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QString error;
        ExchangeFile::Notes notes;
        const std::optional<ExchangeFile::Element> document = ExchangeFile::load(file.fileName(), error, &notes);
        QVERIFY2(document, qPrintable(error));
        QCOMPARE(document->name, QStringLiteral("downloadpb"));
        QStringList got;
        for (const ExchangeFile::Element &record : document->children)
            got << ExchangeFile::childText(record, QLatin1String("customname"));
        QCOMPARE(got, names);
        QCOMPARE(notes.notices, notices);
    }
};

QTEST_GUILESS_MAIN(TestExchangeFile)
#include "test_exchange_file.moc"
