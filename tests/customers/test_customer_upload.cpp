/*
 * Checks how chosen customers become the phone book list uploaded to a phone: splitting phone
 * texts into numbers, writing the file and reading it back. For each test function and data row,
 * init gives a new folder and an empty customer table, so tests add their own customers and pass
 * the ids to writeList. One test compares the written bytes with a fixture; others go through
 * rowsOf, which writes the list and loads it again, and so depend on PhoneBookPacket::load as
 * well.
 */
#include "customers/CustomerUpload.h"

#include "SchemaFixture.h"

#include <QtTest>

using namespace CustomerUpload;
using namespace PhoneBookPacket;

// Chosen customers written as the upload list.
class TestCustomerUpload : public QObject
{
    Q_OBJECT
private:
    TempProgramFolder *folder = nullptr;
    QSqlDatabase db;

    // A failed insert is only logged, because the QVERIFY macros return without a value and cannot
    // stand in a function that returns int.
    int addCustomer(const SqlValues &values)
    {
        SqlValues row = values;
        row.append({QStringLiteral("NodeId"), 1});
        const SqlResult added = Sql::insert(db, QStringLiteral("S_CustomInfo"), row);
        if (!added.ok)
            qWarning() << added.error;
        return added.lastInsertId.toInt();
    }
    // A list that cannot be loaded comes back empty, so callers check the size before they index
    // into the rows.
    QList<Row> rowsOf(const QList<int> &ids, int kind)
    {
        QString error;
        const QString path = folder->file(fileName());
        const Written written = writeList(db, ids, kind, path);
        if (!written.ok)
            qWarning() << written.error;
        return PhoneBookPacket::load(path, &error).value_or(QList<Row>{});
    }

private slots:
    void init()
    {
        folder = new TempProgramFolder;
        QVERIFY(startDataModule(*folder));
        db = Database::connection();
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_CustomInfo")));
    }
    void cleanup() { delete folder; }

    void splitPhoneNumbers_data()
    {
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QString>("areaCode");
        QTest::addColumn<QStringList>("numbers"); // empty: none found
        // The bracketed area code and the dashed parts join into 057188881234, which already
        // begins with 0571 and gets no second one.
        QTest::newRow("brackets and dashes go, mobile kept")
            << u"(0571)8888-1234; 13912345678"_qs << u"0571"_qs << QStringList{u"057188881234"_qs, u"13912345678"_qs, {}};
        QTest::newRow("local numbers get the area code")
            << u"88881234 66661234"_qs << u"0571"_qs << QStringList{u"057188881234"_qs, u"057166661234"_qs, {}};
        QTest::newRow("no area code: unchanged") << u"88881234"_qs << QString() << QStringList{u"88881234"_qs, {}, {}};
        // The dash joins 86 and 571 into five digits, which is enough for a number, while the four
        // digits of 1234 are too few. With 23456 and 345678 the three places are full and the rest
        // is dropped.
        QTest::newRow("three at most, short runs ignored")
            << u"+86-571 1234, 23456, 345678/456789012 567890"_qs << QString()
            << QStringList{u"86571"_qs, u"23456"_qs, u"345678"_qs};
        QTest::newRow("beside Chinese") << u"电话88881234转8"_qs << u"010"_qs << QStringList{u"01088881234"_qs, {}, {}};
        // A run that is too long is rejected as a whole and not cut to its first digits.
        QTest::newRow("sixteen digits is no number") << u"1234567890123456"_qs << QString() << QStringList{};
        QTest::newRow("nothing") << u"无"_qs << u"0571"_qs << QStringList{};
    }
    void splitPhoneNumbers()
    {
        QFETCH(QString, tel);
        QFETCH(QString, areaCode);
        QFETCH(QStringList, numbers);
        const auto split = CustomerUpload::splitPhoneNumbers(tel, areaCode);
        QCOMPARE(split.has_value(), !numbers.isEmpty());
        if (split)
            QCOMPARE((QStringList{split->first, split->second, split->third}), numbers);
    }

    // Three customers, one without a name and one without any number: the file byte for byte.
    void writesTheListByteForByte()
    {
        // ContactTel holds four numbers, one more than a split can return. The name, the web
        // address and MyField11 contain ampersands, angle brackets and quotes, so the way these
        // are written is part of the compared bytes.
        const int full = addCustomer({
            {u"CustomName"_qs, u"张三 & <李四>"_qs},
            {u"CustomBirth"_qs, u"1980-02-03 00:00:00"_qs},
            {u"CustomCompany"_qs, u"杭州某某有限公司"_qs},
            {u"CustomPosition"_qs, u"经理"_qs},
            {u"MyField10"_qs, u"小张"_qs},
            {u"ContactTel"_qs, u"(0571)8888-1234; 66661234, 0571-55551234 77771234"_qs},
            {u"userDefField3"_qs, u" 0571 "_qs},
            {u"mobileNo"_qs, u"13912345678"_qs},
            {u"contactFax"_qs, u"(0571)8888-5678"_qs},
            {u"CompanyAddress"_qs, u"文一路1号"_qs},
            {u"CustomCity"_qs, u"杭州"_qs},
            {u"CustomProvince"_qs, u"浙江"_qs},
            {u"ContactEmail"_qs, u"zs@example.com"_qs},
            {u"customweb"_qs, u"http://a.cn/?a=1&b=2"_qs},
            {u"MyField11"_qs, u"老客户'重要'"_qs},
            {u"curDate"_qs, u"2026-12-01 00:00:00"_qs},
        });
        const int nameless = addCustomer({{u"CustomName"_qs, u"  "_qs}, {u"mobileNo"_qs, u"13800000000"_qs}});
        const int numberless = addCustomer({{u"CustomName"_qs, u"王五"_qs}});
        const QString path = folder->file(fileName());
        const Written written = writeList(db, {nameless, full, numberless}, Nokia, path);
        QVERIFY2(written.ok, qPrintable(written.error));
        QCOMPARE(written.rows, 1);
        // nameless is dropped for a name of blanks although it has a mobile, and numberless for
        // having neither phone nor mobile.
        QCOMPARE(written.skipped, 2);
        QCOMPARE(skippedMessage(written.skipped), QStringLiteral("有2条姓名为空或者电话、手机为空的记录，已被忽略。"));

        QFile expected(QStringLiteral(TAVOLI_TESTS_DIR "/customers/fixtures/upload_three_customers.xml"));
        QVERIFY(expected.open(QIODevice::ReadOnly));
        // Both files are opened without text mode, so line endings take part in the comparison. A
        // change to the written format needs the fixture changed with it.
        QFile actual(path);
        QVERIFY(actual.open(QIODevice::ReadOnly));
        QCOMPARE(actual.readAll(), expected.readAll());
    }

    void androidKindsRearrangeTheNumbers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("nomalWorkHome");
        QTest::newRow("nokia") << int(Nokia) << QStringList{u"11111"_qs, u"22222"_qs, u"33333"_qs};
        QTest::newRow("windows mobile") << int(WindowsMobile) << QStringList{u"11111"_qs, u"22222"_qs, u"33333"_qs};
        // The Android kinds leave NomalTel empty and move the numbers one place on: 11111 goes to
        // WorkTel and 22222 to HomeTel.
        QTest::newRow("android usb") << int(AndroidUsb) << QStringList{QString(), u"11111"_qs, u"22222"_qs};
        QTest::newRow("android wifi") << int(AndroidWifi) << QStringList{QString(), u"11111"_qs, u"22222"_qs};
    }
    void androidKindsRearrangeTheNumbers()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, nomalWorkHome);
        const int id = addCustomer({{u"CustomName"_qs, u"李&四"_qs}, {u"ContactTel"_qs, u"11111 22222 33333"_qs}});
        const QList<Row> rows = rowsOf({id}, kind);
        QCOMPARE(rows.size(), 1);
        QCOMPARE((QStringList{rows[0][NomalTel], rows[0][WorkTel], rows[0][HomeTel]}), nomalWorkHome);
        QCOMPARE(rows[0][CustomName], QStringLiteral("李&四"));
        // No registration date: the notes carry no date mark.
        QCOMPARE(rows[0][Notes], QString());
    }

    // The rows follow the order the customers were chosen in; a mobile alone is enough.
    void rowsInChosenOrder()
    {
        const int a = addCustomer({{u"CustomName"_qs, u"甲"_qs}, {u"mobileNo"_qs, u"13900000001"_qs}});
        const int b = addCustomer({{u"CustomName"_qs, u"乙"_qs}, {u"ContactTel"_qs, u"无号码"_qs}});
        // 999999 matches no customer and simply gives no row. 乙 stays although 无号码 contains no
        // digits: a filled ContactTel is enough, whether or not a number can be split from it.
        const QList<Row> rows = rowsOf({b, a, 999999}, AndroidWifi);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0][CustomName], QStringLiteral("乙"));
        QCOMPARE(rows[1][CustomName], QStringLiteral("甲"));
        QCOMPARE(rows[1][MobileNo], QStringLiteral("13900000001"));
    }

    void captions()
    {
        QCOMPARE(captionOf(Nokia), QStringLiteral("将客户资料上传到手机---Nokia塞班手机"));
        QCOMPARE(captionOf(WindowsMobile), QStringLiteral("将客户资料上传到手机---Windows Mobile手机"));
        QCOMPARE(captionOf(AndroidUsb), QStringLiteral("将客户资料上传到手机---安卓手机(USB连接)"));
        QCOMPARE(captionOf(AndroidWifi), QStringLiteral("将客户资料上传到手机---安卓手机(Wifi连接)"));
    }
};

QTEST_GUILESS_MAIN(TestCustomerUpload)
#include "test_customer_upload.moc"
