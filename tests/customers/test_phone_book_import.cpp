/*
 * Checks the import of downloaded phone contacts into the customer table. Each test starts from a
 * fresh database holding two known customers, hands rows to importEntries with a node id of its
 * own, and then looks at the returned counts, the stored rows and the change signal. Together the
 * tests fix which entries are filed, which count as duplicates, which are passed over, and that a
 * bad entry stops the whole import.
 */
#include "customers/PhoneBookImport.h"

#include "core/DataEvents.h"
#include "SchemaFixture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace PhoneBookPacket;

namespace {

// The row is created at its full FieldCount size, so tests can later assign any further column,
// such as Birthday or Notes, by index without growing it.
Row entry(const QString &name, const QString &mobile, const QString &nomaltel = {}, const QString &worktel = {},
          const QString &hometel = {})
{
    Row row(FieldCount);
    row[CustomName] = name;
    row[MobileNo] = mobile;
    row[NomalTel] = nomaltel;
    row[WorkTel] = worktel;
    row[HomeTel] = hometel;
    return row;
}

} // namespace

// Downloaded contacts filed as customers in a fresh database.
class TestPhoneBookImport : public QObject
{
    Q_OBJECT
private:
    TempProgramFolder *folder = nullptr;
    QSqlDatabase db;

    int count(const QString &sql, const QVariantList &args = {})
    {
        return Sql::value(db, sql, args).value().toInt();
    }
    void addCustomer(const QString &name, const QString &tel, const QString &mobile)
    {
        QVERIFY(Sql::insert(db, QStringLiteral("S_CustomInfo"),
                            {{QStringLiteral("CustomName"), name}, {QStringLiteral("ContactTel"), tel},
                             {QStringLiteral("mobileNo"), mobile}, {QStringLiteral("NodeId"), 1}}));
    }

private slots:
    void init()
    {
        folder = new TempProgramFolder;
        QVERIFY(startDataModule(*folder));
        db = Database::connection();
        // Whatever customers the new database comes with are removed, so the two added below are
        // the only ones a candidate can match and a total count of 2 means nothing was imported.
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_CustomInfo")));
        // Two numbers in one text field let the duplicate rows check that a phone is searched for
        // inside ContactTel rather than compared with the whole of it. The quote in the second
        // name checks that names reach the SQL unharmed.
        addCustomer(QStringLiteral("张三"), QStringLiteral("0571-88881234 66661234"), QStringLiteral("13912345678"));
        addCustomer(QStringLiteral("O'Brien"), QStringLiteral("55501234"), QString());
    }
    void cleanup() { delete folder; }

    // Which entries are already customers.
    void duplicates_data()
    {
        QTest::addColumn<Row>("candidate");
        QTest::addColumn<bool>("duplicate");
        QTest::newRow("mobile a customer has") << entry(QStringLiteral("别人"), QStringLiteral("13912345678")) << true;
        // Name and phone both match the stored 张三, yet the entry is new: once an entry has a
        // mobile, the mobile alone decides.
        QTest::newRow("new mobile, same name and phone")
            << entry(QStringLiteral("张三"), QStringLiteral("13800000000"), QStringLiteral("66661234")) << false;
        QTest::newRow("name and common phone inside the text")
            << entry(QStringLiteral("张三"), QString(), QStringLiteral("88881234")) << true;
        QTest::newRow("name compared without case")
            << entry(QStringLiteral("o'brien"), QString(), QStringLiteral("55501234")) << true;
        QTest::newRow("no common phone: the work phone")
            << entry(QStringLiteral("张三"), QString(), QString(), QStringLiteral("66661234")) << true;
        // 66661234 belongs to 张三, but it is the work phone, which is looked at only when the
        // common phone is empty. Here 77771234 is tested and not found.
        QTest::newRow("common phone decides over the work phone")
            << entry(QStringLiteral("张三"), QString(), QStringLiteral("77771234"), QStringLiteral("66661234")) << false;
        QTest::newRow("home phone is not tested")
            << entry(QStringLiteral("张三"), QString(), QString(), QString(), QStringLiteral("66661234")) << false;
        QTest::newRow("same name, other phone") << entry(QStringLiteral("张三"), QString(), QStringLiteral("12345")) << false;
        // The phone is exactly the one stored for O'Brien; without a name it is not enough to make
        // a duplicate.
        QTest::newRow("empty name is always new") << entry(QString(), QString(), QStringLiteral("55501234")) << false;
        // Used unescaped in a LIKE pattern, 8888% would match 88881234. It has to be searched for
        // as plain text, and that text is not stored.
        QTest::newRow("a percent sign is no wildcard")
            << entry(QStringLiteral("张三"), QString(), QStringLiteral("8888%")) << false;
    }
    void duplicates()
    {
        QFETCH(Row, candidate);
        QFETCH(bool, duplicate);
        // The fixed customers sit under node 1, so counting the rows under node 7 shows what this
        // call wrote.
        const auto imported = PhoneBookImport::importEntries(db, {candidate}, 7);
        QVERIFY2(imported.ok, qPrintable(imported.error));
        QCOMPARE(imported.duplicates, duplicate ? 1 : 0);
        QCOMPARE(imported.imported, duplicate ? 0 : 1);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomInfo WHERE NodeId = 7")), duplicate ? 0 : 1);
    }

    void columnsWritten()
    {
        Row full = entry(QStringLiteral("李四"), QStringLiteral("13312345678"), QStringLiteral("A"), QStringLiteral("W"),
                         QStringLiteral("H"));
        full[Birthday] = QStringLiteral("1980-2-3");
        full[CompanyName] = QStringLiteral("A&B公司");
        full[Position] = QStringLiteral("经理");
        full[NickName] = QStringLiteral("小李");
        full[CustomFax] = QStringLiteral("F");
        full[Street] = QStringLiteral("文一路1号");
        full[City] = QStringLiteral("杭州");
        full[State] = QStringLiteral("浙江");
        full[Email] = QStringLiteral("l@example.com");
        full[Web] = QStringLiteral("http://l.cn");
        full[Notes] = QStringLiteral("第一行\r\n第二行");
        Row workOnly = entry(QStringLiteral("王五"), QString(), QString(), QStringLiteral("W"));
        // The spy is set up after init has added its customers. Two entries are imported and one
        // signal is expected: the announcement is made per import, not per customer.
        QSignalSpy announced(DataEvents::instance(), &DataEvents::customersChanged);
        const auto imported = PhoneBookImport::importEntries(db, {full, workOnly}, 9);
        QVERIFY2(imported.ok, qPrintable(imported.error));
        QCOMPARE(announced.count(), 1);

        // The select list and expectedFull run in parallel, so a column added to one needs its
        // value at the same place in the other. Sorting by CustomId puts the full entry at index 0
        // and the work-only one at index 1.
        const auto rows = Sql::select(db, QStringLiteral(
            "SELECT NodeId, CustomBirth, CustomCompany, CustomPosition, MyField10, CustomName, ContactTel, mobileNo, "
            "MobileType, contactFax, CompanyAddress, CustomCity, CustomProvince, ContactEmail, customweb, MyField11 "
            "FROM S_CustomInfo WHERE NodeId = 9 ORDER BY CustomId"));
        QVERIFY(rows.isFound());
        QCOMPARE(rows.value().size(), 2);
        // Three values are derived rather than copied: the birthday 1980-2-3 is padded and given a
        // midnight time, the three phones A, W and H are joined by blanks into ContactTel, and the
        // carrier 电信 is found from the mobile number starting with 133.
        const QVariantList expectedFull{9, QStringLiteral("1980-02-03 00:00:00"), QStringLiteral("A&B公司"), QStringLiteral("经理"),
                                        QStringLiteral("小李"), QStringLiteral("李四"), QStringLiteral("A W H"),
                                        QStringLiteral("13312345678"), QStringLiteral("电信"), QStringLiteral("F"),
                                        QStringLiteral("文一路1号"), QStringLiteral("杭州"), QStringLiteral("浙江"),
                                        QStringLiteral("l@example.com"), QStringLiteral("http://l.cn"),
                                        QStringLiteral("第一行\r\n第二行")};
        // Both sides are compared as strings, so the number 9 and the text columns can share one
        // loop whatever type the driver returns.
        for (int i = 0; i < expectedFull.size(); ++i)
            QCOMPARE(rows.value().at(0).value(i).toString(), expectedFull.at(i).toString());
        // Only a work phone: a blank on either side. No mobile: no carrier, no birthday.
        QCOMPARE(rows.value().at(1).value(6).toString(), QStringLiteral(" W "));
        QVERIFY(rows.value().at(1).value(8).isNull());
        QVERIFY(rows.value().at(1).value(1).isNull());
    }

    // An entry with neither a name nor a phone number makes no customer: passed over, neither
    // filed nor counted as a duplicate.
    void noCustomerWithoutNameOrNumber_data()
    {
        QTest::addColumn<Row>("candidate");
        QTest::addColumn<bool>("filed");
        Row mailOnly = entry(QString(), QString());
        mailOnly[Email] = QStringLiteral("a@b.cn");
        mailOnly[CompanyName] = QStringLiteral("某公司");
        Row faxOnly = entry(QString(), QString());
        faxOnly[CustomFax] = QStringLiteral("057188880000");
        QTest::newRow("all empty") << entry(QString(), QString()) << false;
        // An ideographic space, a tab and a line break count as empty just like an ordinary blank.
        QTest::newRow("blanks") << entry(QStringLiteral(" "), QStringLiteral("\u3000"), QStringLiteral("\t"), QStringLiteral("\r\n")) << false;
        QTest::newRow("mail and company only") << mailOnly << false;
        // A fax or a home phone is enough to file an entry, although neither is used to find
        // duplicates.
        QTest::newRow("a fax number") << faxOnly << true;
        QTest::newRow("a home phone") << entry(QString(), QString(), QString(), QString(), QStringLiteral("66660000")) << true;
        QTest::newRow("a name") << entry(QStringLiteral("孙八"), QString()) << true;
    }
    void noCustomerWithoutNameOrNumber()
    {
        QFETCH(Row, candidate);
        QFETCH(bool, filed);
        // The candidate stands between two good entries, so passing it over must neither end the
        // import nor lose the one behind it. The last entry has a mobile and no name, which is
        // enough to be filed.
        const auto imported = PhoneBookImport::importEntries(
            db, {entry(QStringLiteral("赵六"), QStringLiteral("13700000000")), candidate, entry(QString(), QStringLiteral("13700000001"))}, 5);
        QVERIFY2(imported.ok, qPrintable(imported.error));
        QCOMPARE(imported.imported, filed ? 3 : 2);
        QCOMPARE(imported.duplicates, 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomInfo WHERE NodeId = 5")), filed ? 3 : 2);
        // The same verdict is available without a database, and must agree with what the import
        // did.
        QCOMPARE(PhoneBookImport::namesSomeone(candidate), filed);
    }

    // Only stored customers count: equal entries of one download are both filed.
    void equalEntriesBothFiled()
    {
        const Row twin = entry(QStringLiteral("赵六"), QStringLiteral("13700000000"));
        // The third entry carries the stored mobile of 张三 under another name. It is the one
        // duplicate, which shows that the twins were checked against the table and not against
        // each other.
        const auto imported =
            PhoneBookImport::importEntries(db, {twin, twin, entry(QStringLiteral("x"), QStringLiteral("13912345678"))}, 3);
        QVERIFY(imported.ok);
        QCOMPARE(imported.imported, 2);
        QCOMPARE(imported.duplicates, 1);
        QCOMPARE(PhoneBookImport::resultMessage(imported), QStringLiteral("导入记录数：2\r\n\r\n重复记录1条没有导入。"));
        // The line about duplicates appears only when there are some; with a count of 0 the
        // message ends after the imported number.
        QCOMPARE(PhoneBookImport::resultMessage({true, {}, 4, 0}), QStringLiteral("导入记录数：4"));
    }

    // A birthday that is no date stops the import before anything is written, naming the entry.
    void badBirthdayWritesNothing()
    {
        Row bad = entry(QStringLiteral("钱七"), QStringLiteral("13600000000"));
        bad[Birthday] = QStringLiteral("不详");
        QSignalSpy announced(DataEvents::instance(), &DataEvents::customersChanged);
        // 孙八 is valid and comes before the bad entry, so the total staying at 2 proves that
        // entries ahead of the failure are not left behind either.
        const auto imported = PhoneBookImport::importEntries(
            db, {entry(QString(), QString()), entry(QStringLiteral("孙八"), QStringLiteral("13500000000")), bad}, 3);
        QVERIFY(!imported.ok);
        // Its place is the one in the list given, an entry passed over included.
        QVERIFY2(imported.error.startsWith(QStringLiteral("第3条记录（钱七）")) && imported.error.contains(QStringLiteral("不详")),
                 qPrintable(imported.error));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomInfo")), 2);
        QCOMPARE(announced.count(), 0);
    }

    void texts()
    {
        QCOMPARE(PhoneBookImport::confirmQuestion(QStringLiteral("我的朋友")),
                 QStringLiteral("确实要将手机通讯薄导入到目录\"我的朋友\"中去吗？"));
    }
};

QTEST_GUILESS_MAIN(TestPhoneBookImport)
#include "test_phone_book_import.moc"
