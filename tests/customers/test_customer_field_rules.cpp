/*
 * Checks the rules behind the customer editor's fields: the city table and default area read from
 * XML files, the steps proposed for the area fields, birthdays taken from identity numbers,
 * changes of a mobile number, and the queries that look for similar customers. Loaders called
 * without a path read from the program folder, so those tests first put their files into a
 * TempProgramFolder. The other rules get literal values, with expected results beside them in the
 * _data tables. Only twinQueriesAreBound needs a database, which startDataModule opens in such a
 * folder.
 */
#include "customers/AreaFiles.h"
#include "customers/CustomerFieldRules.h"

#include "SchemaFixture.h"
#include "common/Gbk.h"

#include <QtTest>

using namespace CustomerFieldRules;

namespace {

// Three Area rows plus a Note element that must not become a row. 海口 stands before 三亚 and shares
// 0898 with it, so the order of the rows decides the lookup by area code.
const QByteArray cityFixture = R"(<?xml version="1.0" encoding="UTF-8"?>
<全国地级市>
  <Area><城市>大连</城市><区号>0411</区号><省份>辽宁</省份><邮编>116000</邮编></Area>
  <Note>not a city</Note>
  <Area><城市>海口</城市><区号>0898</区号><省份>海南</省份><邮编>570000</邮编></Area>
  <Area><城市>三亚</城市><区号>0898</区号><省份>海南</省份><邮编>572000</邮编></Area>
</全国地级市>
)";

} // namespace

// Each private slot is one test. A slot ending in _data fills the table for the slot of the same
// name, which then runs once per row.
class TestCustomerFieldRules : public QObject
{
    Q_OBJECT
private slots:
    void cityTable()
    {
        TempProgramFolder folder;
        folder.write(QStringLiteral("city.xml"), cityFixture);
        QString error;
        const CityTable table = CityTable::loadShipped(&error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(table.rows().size(), 3);
        QCOMPARE(table.byCity(QStringLiteral("大连"))->postCode, QStringLiteral("116000"));
        // The lookup is exact: a name with the ending 市 is not found, so typed names have to go
        // through cityForLookup first.
        QVERIFY(!table.byCity(QStringLiteral("大连市")));
        // Shared codes give the first city in the file.
        QCOMPARE(table.byAreaCode(QStringLiteral("0898"))->city, QStringLiteral("海口"));

        // The 20 bytes cut off are the end tag, 18 bytes in UTF-8, and the newlines before and
        // after it. All three Area elements are still whole, but the root never closes, and then
        // no row may be kept.
        folder.write(QStringLiteral("city.xml"), cityFixture.left(cityFixture.size() - 20));
        const CityTable broken = CityTable::loadShipped(&error);
        QVERIFY(broken.rows().isEmpty());
        // The message has to name the file, so that the user knows which one is damaged.
        QVERIFY(error.contains(QStringLiteral("city.xml")));
    }

    // The table shipped beside the program: every row whole, each city once.
    void shippedCityTable()
    {
        QString error;
        const CityTable table = CityTable::load(QStringLiteral(TAVOLI_PROGRAM_DIR "/city.xml"), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(table.rows().size() > 300);
        QSet<QString> seen;
        // An area code is 0 and two or three more digits, such as 010 or 0411; a post code is six
        // digits.
        static const QRegularExpression code(QStringLiteral("^0\\d{2,3}$")), post(QStringLiteral("^\\d{6}$"));
        for (const CityRow &row : table.rows()) {
            // The ending 市 is refused in the table because cityForLookup takes it off typed names;
            // a row that kept it would not be matched.
            QVERIFY2(!seen.contains(row.city) && !row.city.endsWith(QStringLiteral("市")), qPrintable(row.city));
            seen.insert(row.city);
            QVERIFY2(code.match(row.areaCode).hasMatch() && post.match(row.postCode).hasMatch() && !row.province.isEmpty(),
                     qPrintable(row.city));
        }
        QCOMPARE(table.byAreaCode(QStringLiteral("010"))->city, QStringLiteral("北京"));
    }

    void defaultAreaIsReadInItsDeclaredCodePage()
    {
        TempProgramFolder folder;
        QString error;
        // Nothing has been written to the folder yet. A missing file is no error: there is no
        // area, and the message stays empty.
        QVERIFY(!loadDefaultArea(&error));
        QVERIFY(error.isEmpty());

        // The declaration and the bytes have to agree: the text says GB2312, and Gbk::encode
        // writes it that way below. Read as UTF-8, the Chinese names would not come out right.
        const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<默认地区设置><MyNode>"
                                            "<城市>大连</城市><省份>辽宁</省份><区号>0411</区号><邮编>116000</邮编>"
                                            "<地址>中山路1号</地址></MyNode></默认地区设置>");
        folder.write(QStringLiteral("DefaultArea.xml"), Gbk::encode(text));
        const auto area = loadDefaultArea(&error);
        QVERIFY(area);
        QCOMPARE(area->city, QStringLiteral("大连"));
        QCOMPARE(area->address, QStringLiteral("中山路1号"));
        QCOMPARE(area->region, QString()); // missing element

        const auto steps = stepsFromDefaultArea(*area, QStringLiteral("大连"), QString(), QString(), QString(),
                                                QString(), QStringLiteral("旧地址"));
        // Four of the six current values are empty, but the file gives no region, so only
        // province, area code and post code make a step.
        QCOMPARE(steps.size(), 3); // city equal, address kept
        QCOMPARE(steps.at(0).column, QStringLiteral("CustomProvince"));

        // Well-formed XML without a MyNode still gives no area. Whether it also sets a message is
        // left open here.
        folder.write(QStringLiteral("DefaultArea.xml"), "<默认地区设置><Other/></默认地区设置>");
        QVERIFY(!loadDefaultArea(&error));
    }

    void areaSteps()
    {
        // The order is city, area code, province, post code. All four are strings, so a swapped
        // pair would still compile.
        const CityRow dalian{QStringLiteral("大连"), QStringLiteral("0411"), QStringLiteral("辽宁"), QStringLiteral("116000")};
        QCOMPARE(cityForLookup(QStringLiteral(" 大连市 ")), QStringLiteral("大连"));

        // Empty: written without a question; equal: nothing; different: asked.
        auto steps = stepsFromCity(QStringLiteral("大连"), dalian, QString(), QStringLiteral(" 辽宁 "),
                                   QStringLiteral("116001"));
        // The empty area code is filled (userDefField3), " 辽宁 " equals the table's province once
        // trimmed and gives no step, and post code 116001 against 116000 is asked about: two
        // steps.
        QCOMPARE(steps.size(), 2);
        QCOMPARE(steps.at(0).column, QStringLiteral("userDefField3"));
        QVERIFY(steps.at(0).question.isEmpty());
        QCOMPARE(steps.at(1).question, QStringLiteral("大连的邮政编码从系统中读取的是：116000\n\r您填写的是：116001\n\r使用系统读取的吗？"));

        steps = stepsFromAreaCode(QStringLiteral("0411"), dalian, QStringLiteral("旅顺"), QString(), QString());
        // 旅顺 differs from 大连 and is asked about; the empty province and post code are simply
        // filled, which makes three.
        QCOMPARE(steps.size(), 3);
        QCOMPARE(steps.at(0).question, QStringLiteral("区号0411所属的城市从系统中读取的是：大连\n\r您填写的是：旅顺\n\r使用系统读取的吗？"));
        QCOMPARE(steps.at(2).column, QStringLiteral("postCode"));
    }

    void identityNumbers_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("lengthOk");
        QTest::addColumn<QDate>("birthday");
        // Six digits of region come first, then 800101. The short form has no century, and 19 is
        // put before it: 1980-01-01.
        QTest::newRow("15 digits") << QStringLiteral("210202800101123") << true << QDate(1980, 1, 1);
        QTest::newRow("18 ending in X") << QStringLiteral("21020219800101123X") << true << QDate(1980, 1, 1);
        // lengthOk depends on the length alone. 30 February leaves it true and only takes the
        // birthday away, as does the letter O in the next row.
        QTest::newRow("no such day") << QStringLiteral("210202198002301234") << true << QDate();
        QTest::newRow("letters in the date") << QStringLiteral("2102021980O1011234") << true << QDate();
        QTest::newRow("cleared") << QString() << false << QDate();
        QTest::newRow("16 characters") << QStringLiteral("2102028001011234") << false << QDate();
    }
    void identityNumbers()
    {
        QFETCH(QString, number);
        QFETCH(bool, lengthOk);
        QFETCH(QDate, birthday);
        const IdentityBirthday result = birthdayFromIdentity(number);
        QCOMPARE(result.lengthOk, lengthOk);
        // No birthday is folded into a null QDate, so one column can hold both outcomes.
        QCOMPARE(result.birthday.value_or(QDate()), birthday);
    }

    void mobileNumbers_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("addMode");
        QTest::addColumn<QString>("carrier");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("askLength");
        // Twins are looked for only in add mode, after a change, and with a number of full length;
        // the rows below switch these off in turn.
        QTest::addColumn<bool>("twins");
        // Loaded with 13912345678.
        QTest::newRow("unchanged") << QStringLiteral("13912345678") << false << QStringLiteral("移动") << false << false << false;
        // A typo of the same carrier is still a change and still asked about.
        QTest::newRow("same carrier, 10 digits") << QStringLiteral("1391234567") << false << QStringLiteral("移动") << true << true << false;
        QTest::newRow("other carrier") << QStringLiteral("13012345678") << true << QStringLiteral("联通") << true << false << true;
        // Eleven digits after the country code, as people write them.
        QTest::newRow("+86 form") << QStringLiteral("+8613812345678") << false << QStringLiteral("移动") << true << false << false;
        QTest::newRow("+86 with blanks and hyphens")
            << QStringLiteral("+86 139-1234 5678") << false << QStringLiteral("移动") << true << false << false;
        // After +86 only a mobile number is read without it: eleven digits there are no mobile.
        QTest::newRow("+86 before a landline")
            << QStringLiteral("+86 571 8888 8888") << false << QStringLiteral("未知") << true << true << false;
        // Two digits already name a carrier, though the length is still asked about.
        QTest::newRow("two digits") << QStringLiteral("13") << true << QStringLiteral("移动") << true << true << false;
        // Clearing the field is a change, but an empty number is not asked about as too short.
        QTest::newRow("cleared") << QString() << true << QStringLiteral("未知") << true << false << false;
    }
    void mobileNumbers()
    {
        QFETCH(QString, number);
        QFETCH(bool, addMode);
        const MobileChange change = mobileChange(number, QStringLiteral("13912345678"), addMode);
        QTEST(change.carrier, "carrier");
        QTEST(change.changed, "changed");
        QTEST(change.askLength, "askLength");
        QTEST(change.lookForTwins, "twins");
    }

    void twinQueriesAreBound()
    {
        TempProgramFolder folder;
        // The connection is fetched only after the data module has started.
        QVERIFY(startDataModule(folder));
        QSqlDatabase db = Database::connection();
        // A failing QVERIFY in here leaves only the lambda: the failure is recorded, but the test
        // goes on.
        const auto add = [&](const QString &name, const QString &company, const QString &tel) {
            QVERIFY(Sql::insert(db, QStringLiteral("S_CustomInfo"),
                                {{QStringLiteral("CustomName"), name},
                                 {QStringLiteral("CustomCompany"), company},
                                 {QStringLiteral("ContactTel"), tel}}));
        };
        add(QStringLiteral("O'Neil"), QStringLiteral("大连百货"), QStringLiteral("0411-8888%_1"));
        add(QStringLiteral("张三"), QStringLiteral("大连百货公司"), QStringLiteral("0411-88881234"));
        add(QStringLiteral("李四"), QStringLiteral("大连百货"), QString());

        const auto count = [&](const TwinQuery &query) {
            const auto rows = Sql::select(db, query.sql, query.args);
            // A failed statement counts as -1, so it cannot pass for a query that found nothing.
            return rows.isFailed() ? -1 : int(rows.value().size());
        };
        QCOMPARE(count(twinsByName(QStringLiteral("O'Neil"))), 1);
        QVERIFY(twinsByName(QStringLiteral("张")).isEmpty()); // one character is two bytes
        // "%" and "_" are plain characters, not patterns.
        QCOMPARE(count(twinsByTelephone(QStringLiteral("8888%_"))), 1);
        // Both stored numbers contain this text. In the check above, "%" and "_" read as wildcards
        // would have matched 0411-88881234 too and given 2.
        QCOMPARE(count(twinsByTelephone(QStringLiteral("0411-8888"))), 2);
        // Five characters are too few for a search by telephone, while the six of "8888%_" above
        // are enough.
        QVERIFY(twinsByTelephone(QStringLiteral("04118")).isEmpty());
        QCOMPARE(count(similarCompanies(QStringLiteral("大连百货"))), 1); // the longer name only
        // Two customers have exactly this company; giving the name as well brings the count to
        // one.
        QCOMPARE(count(sameCompany(QStringLiteral("李四"), QStringLiteral("大连百货"))), 1);
    }
};

// No widgets are needed, so the test runs without a GUI application. The .moc include below is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestCustomerFieldRules)
#include "test_customer_field_rules.moc"
