/*
 * Feeds CsvReader raw bytes and compares the titles and rows it returns, then checks lookup by
 * title on a parsed table. The samples are built with Gbk::encode or with the bytes EF BB BF in
 * front, which select the decoding. Rows come out as wide as the title line, whatever their own
 * width.
 */
#include "common/CsvReader.h"
#include "common/Gbk.h"

#include <QtTest>

// Shops' order exports: GBK unless marked UTF-8, quoted fields, titles with trailing blanks.
class TestCsvReader : public QObject
{
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<QStringList>>("rows");
        const QByteArray gbk = Gbk::encode(QStringLiteral("订单编号,收货地址 ,宝贝标题\r\n"
                                                          "1,\"南京市,玄武区\",\"上衣\r\n红色\"\r\n"
                                                          "2,\"说\"\"好\"\"\",\r\n"));
        // Inside quotes a comma or line break belongs to the field and a doubled quote stands for
        // one, so "说""好""" reads as 说"好". The comma that ends row 2 opens a third, empty cell.
        QTest::newRow("GBK, quoted comma, line break and quotes")
            << gbk << QStringList{QStringLiteral("订单编号"), QStringLiteral("收货地址 "), QStringLiteral("宝贝标题")}
            << QList<QStringList>{{QStringLiteral("1"), QStringLiteral("南京市,玄武区"), QStringLiteral("上衣\r\n红色")},
                                  {QStringLiteral("2"), QStringLiteral("说\"好\""), QString()}};
        // 张三 has no cell under 手机, so an empty one is filled in; the end of the data closes the
        // row.
        QTest::newRow("UTF-8 with a mark, short row, no last line end")
            << QByteArray("\xEF\xBB\xBF") + QStringLiteral("姓名,手机\n张三").toUtf8()
            << QStringList{QStringLiteral("姓名"), QStringLiteral("手机")}
            << QList<QStringList>{{QStringLiteral("张三"), QString()}};
        // The row 1,2,3, has four cells, the last one empty; the two beyond a and b are dropped.
        QTest::newRow("wider row cut to the titles")
            << QByteArray("a,b\r\n1,2,3,\r\n") << QStringList{u"a"_qs, u"b"_qs} << QList<QStringList>{{u"1"_qs, u"2"_qs}};
    }
    void parse()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, titles);
        QFETCH(QList<QStringList>, rows);
        const CsvReader::Table table = CsvReader::parse(bytes);
        QCOMPARE(table.titles, titles);
        QCOMPARE(table.rows, rows);
    }

    void titlesMatchAfterTrimming()
    {
        // One lookup has the blank on the stored title, the other on the requested name. The
        // parser itself keeps the blank, as the first row of parse_data shows.
        const CsvReader::Table table = CsvReader::parse(QStringLiteral("宝贝标题 ,联系电话\r\n裙子,0571-1\r\n").toUtf8().prepend("\xEF\xBB\xBF"));
        QCOMPARE(table.columnOf(QStringLiteral("宝贝标题")), 0);
        QCOMPARE(table.cell(0, QStringLiteral("联系电话 ")), QStringLiteral("0571-1"));
        QCOMPARE(table.columnOf(QStringLiteral("买家会员名")), -1);
        QVERIFY(!CsvReader::read(QStringLiteral("/nonexistent/orders.csv")).error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCsvReader)
#include "test_csv_reader.moc"
