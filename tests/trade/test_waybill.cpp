/*
 * Checks the sender, printing form and receiver data of a waybill against real files and a real
 * database. Each test that touches files makes its own TempProgramFolder before it calls Waybill,
 * and the paths Waybill gives lead into that folder, so the tests share no state. A sender or
 * receiver passes through as a list of eight texts whose positions carry the meaning.
 */
#include "common/Gbk.h"
#include "trade/Waybill.h"

#include "SaleFixture.h"
#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QtTest>

class TestWaybill : public QObject
{
    Q_OBJECT

private slots:
    void shipperReadsBackAsWritten()
    {
        TempProgramFolder folder;
        // The address holds <, > and &, which would break the XML if they were written unescaped.
        const QStringList sender{u"李雷"_qs, u"北京"_qs, u"北京市"_qs, u"海淀区"_qs, u"中关村<1>号 & 2"_qs, u"东方茶行"_qs,
                                 u"010-1234"_qs, u"13800000000"_qs};
        QVERIFY(Waybill::saveShipper(Waybill::shipperPath(), sender));
        QVERIFY(folder.read(u"Shipper.xml"_qs).startsWith(R"(<?xml version="1.0" encoding="UTF-8"?>)"));
        // A failed load turns into an empty list here, so it shows up as a mismatch with the eight
        // texts.
        QCOMPARE(Waybill::loadShipper(Waybill::shipperPath()).value_or(QStringList()), sender);
    }

    void shipperFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("used");
        QTest::addColumn<QStringList>("sender");
        // Encoded as GBK below, so the bytes are not valid UTF-8 and the load has to go by another
        // encoding. Only name and address are present: they land at positions 0 and 4, and the
        // other six stay empty.
        const QString gb2312 = u"<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<发件人信息><MyNode><发件人姓名>韩梅梅</发件人姓名>"
                               "<发件地址>上海市南京路</发件地址></MyNode></发件人信息>"_qs;
        QTest::newRow("GB2312 declared, GBK bytes, elements missing")
            << Gbk::encode(gb2312) << true
            << QStringList{u"韩梅梅"_qs, {}, {}, {}, u"上海市南京路"_qs, {}, {}, {}};
        QTest::newRow("another root") << QByteArray("<?xml version=\"1.0\"?><root><MyNode/></root>") << false << QStringList();
        // A MyNode does follow, but only the root's first child counts, so the file is refused.
        QTest::newRow("first child not MyNode")
            << QStringLiteral("<发件人信息><Other/><MyNode><始发地>x</始发地></MyNode></发件人信息>").toUtf8() << false
            << QStringList();
        QTest::newRow("no children") << QStringLiteral("<发件人信息></发件人信息>").toUtf8() << false << QStringList();
        QTest::newRow("not XML") << QByteArray("发件人") << false << QStringList();
    }

    void shipperFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, used);
        QFETCH(QStringList, sender);
        TempProgramFolder folder;
        folder.write(u"Shipper.xml"_qs, content);
        const auto read = Waybill::loadShipper(Waybill::shipperPath());
        QCOMPARE(bool(read), used);
        // A refused file has no list to dereference; its row's empty sender is never compared.
        if (read)
            QCOMPARE(*read, sender);
    }

    void telephoneLength_data()
    {
        QTest::addColumn<QString>("telephone");
        QTest::addColumn<bool>("tooLong");
        QTest::newRow("30 digits") << QString(30, u'1') << false;
        QTest::newRow("31 digits") << QString(31, u'1') << true;
        // The limit is 30 bytes with two to a Chinese character: 15 × 2 = 30 still fits, while one
        // more digit makes 31, though that is only 16 characters.
        QTest::newRow("15 Chinese, 30 bytes") << QString(15, u'号') << false;
        QTest::newRow("15 Chinese and a digit, 31 bytes") << QString(15, u'号') + u'1' << true;
    }

    void telephoneLength()
    {
        QFETCH(QString, telephone);
        QFETCH(bool, tooLong);
        QCOMPARE(Waybill::telephoneTooLong(telephone), tooLong);
    }

    void formsOfTheFolderOnly()
    {
        TempProgramFolder folder;
        QVERIFY(QDir(folder.path()).mkdir(u"快递单"_qs));
        folder.write(u"快递单/顺丰.xml"_qs, "<printform/>");
        folder.write(u"快递单/EMS.xml"_qs, "<printform/>");
        folder.write(u"快递单/readme.txt"_qs, "x");
        // Written in the opposite order, so the list must come back sorted, and without the .txt
        // file.
        QCOMPARE(Waybill::forms(), (QStringList{u"EMS.xml"_qs, u"顺丰.xml"_qs}));
        QCOMPARE(Waybill::formPath(u"EMS.xml"_qs), folder.file(u"快递单/EMS.xml"_qs));
        // A name that leads out of the forms folder, relative or absolute, yields an empty path.
        QVERIFY(Waybill::formPath(u"../RovirUVU.mdb"_qs).isEmpty());
        QVERIFY(Waybill::formPath(u"/etc/passwd"_qs).isEmpty());
        // Has to come before rememberForm, as it checks the state with nothing remembered yet.
        QVERIFY(Waybill::lastForm().isEmpty());
        Waybill::rememberForm(u"EMS.xml"_qs);
        QCOMPARE(Waybill::lastForm(), u"EMS.xml"_qs);
        QVERIFY(folder.read(u"ExpressD.ini"_qs).contains("[Section1]\r\nExpress=EMS.xml"));
    }

    void receiverOfACustomer()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openUpgradedDatabase(folder);
        QVERIFY(db.isValid());
        QVERIFY(Sql::exec(db, u"INSERT INTO S_CustomInfo (CustomId, CustomName, CustomCity, CustomProvince, CompanyAddress, "
                              "CustomCompany, ContactTel, mobileNo) VALUES (3, '王五', '杭州', '浙江', '西湖路1号', '西湖茶庄', "
                              "'0571-1', '139')"_qs));
        // The city fills two places, the second and the fourth, on either side of the province.
        QCOMPARE(Waybill::receiverOf(db, u"3"_qs).value(),
                 (QStringList{u"王五"_qs, u"杭州"_qs, u"浙江"_qs, u"杭州"_qs, u"西湖路1号"_qs, u"西湖茶庄"_qs, u"0571-1"_qs,
                              u"139"_qs}));
        // An unknown customer still gives a value: eight empty texts, so positions can be read
        // without a size check.
        QCOMPARE(Waybill::receiverOf(db, u"4"_qs).value(), QStringList(8));
    }
};

QTEST_GUILESS_MAIN(TestWaybill)
#include "test_waybill.moc"
