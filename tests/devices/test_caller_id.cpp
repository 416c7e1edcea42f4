/*
 * Feeds modem text to CallerId and checks what comes out, from the raw port buffer to the caller's
 * number, web search address, customer lookup and stored call record. Most cases are tables: a
 * slot ending in _data fills the rows, and the slot of the same name runs once per row. The port
 * readers change the buffer they are given, so the tests compare what is left in it as well as the
 * news returned. Classification and search need a city table, loaded from a temporary program
 * folder that must be filled first. The last test runs on the data module's customer and call
 * tables under a fixed clock.
 */
#include "devices/CallerId.h"

#include "common/Clock.h"
#include "core/AppIdentity.h"
#include "core/DataEvents.h"
#include "customers/AreaFiles.h"

#include "SchemaFixture.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

// The two enums travel through test data columns, which hold their values by meta type. The macro
// has to stand at global scope, so it cannot move into the unnamed namespace below.
Q_DECLARE_METATYPE(CallerId::Hook)
Q_DECLARE_METATYPE(CallerId::CallerNumber::Kind)

namespace {

// 041 is no area code here and 0411 is, so a four-digit code is only found after the three-digit try.
const QByteArray cityFixture = R"(<?xml version="1.0" encoding="UTF-8"?>
<全国地级市>
  <Area><城市>北京</城市><区号>010</区号><省份>北京</省份><邮编>100000</邮编></Area>
  <Area><城市>大连</城市><区号>0411</区号><省份>辽宁</省份><邮编>116000</邮编></Area>
</全国地级市>
)";

} // namespace

// The class has no fields: a slot that needs files or a database builds its own TempProgramFolder,
// so slots can run alone or in another order.
class TestCallerId : public QObject
{
    Q_OBJECT
private slots:
    // The number is the sixth comma-separated field and counts only when a seventh follows it.
    // That is why "six fields" gives an empty text although its quoted number is complete, while
    // fields after the seventh change nothing. The quotes are taken off and a leading + is kept.
    void clccNumber_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("number");
        QTest::newRow("seven fields") << "+CLCC: 1,1,4,0,0,\"+8613912345678\",145" << "+8613912345678";
        QTest::newRow("national seven") << "+CLCC: 1,1,4,0,0,\"13912345678\",129" << "13912345678";
        QTest::newRow("eight fields, alpha") << "+CLCC: 1,1,4,0,0,\"+8613912345678\",145,\"张三\"" << "+8613912345678";
        QTest::newRow("ten fields") << "+CLCC: 1,1,4,0,0,\"+8613912345678\",145,\"\",0,1" << "+8613912345678";
        QTest::newRow("no number field") << "+CLCC: 1,1,4,0,0" << "";
        QTest::newRow("six fields") << "+CLCC: 1,1,4,0,0,\"13912345678\"" << "";
    }
    void clccNumber()
    {
        QFETCH(QString, line);
        QFETCH(QString, number);
        QCOMPARE(CallerId::parseClccNumber(line), number);
    }

    // Text and flag together tell three outcomes apart: a match gives its digits, a pattern that
    // fits nowhere gives an empty text without a failure, and a pattern that cannot be compiled
    // gives an empty text with one.
    void extractNumber()
    {
        // Starts as true, so the first check proves that a successful call sets the flag to false
        // itself.
        bool failed = true;
        QCOMPARE(CallerId::extractNumber(QStringLiteral("xx\r\n+CLIP: \"0411888\",129\r\n"),
                                         QStringLiteral("\\+CLIP: .*\r\n"), &failed),
                 QStringLiteral("0411888"));
        QVERIFY(!failed);
        QCOMPARE(CallerId::extractNumber(QStringLiteral("RING"), QStringLiteral("NUM="), &failed), QString());
        QVERIFY(!failed);
        // The group in NUM=(\d is not closed, which makes this an invalid regular expression and
        // not just a missed match.
        QCOMPARE(CallerId::extractNumber(QStringLiteral("NUM=1"), QStringLiteral("NUM=(\\d"), &failed), QString());
        QVERIFY(failed);
    }

    // The column left is the buffer after the call. Where a number comes out the buffer ends
    // empty; in the other rows the text stays, so a line cut off by the port can still be
    // completed by later bytes.
    void phonePort_data()
    {
        QTest::addColumn<QString>("buffer");
        QTest::addColumn<bool>("twoRings");
        QTest::addColumn<bool>("stopRun");
        QTest::addColumn<QString>("callKind");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("popInTestMode");
        QTest::addColumn<QString>("left");
        const QString mobile = CallerId::mobileCall, landline = CallerId::landlineCall;
        // One RING reports nothing yet; the second one in the same buffer makes it a mobile call.
        // The first must therefore stay in the buffer, or the two could not be counted together.
        QTest::newRow("one ring") << "\r\nRING\r\n" << false << false << "" << "" << false << "\r\nRING\r\n";
        QTest::newRow("two rings") << "\r\nRING\r\n\r\nRING\r\n" << true << false << mobile << "" << false
                                   << "\r\nRING\r\n\r\nRING\r\n";
        QTest::newRow("two crings") << "\r\n+CRING: VOICE\r\n+CRING: VOICE\r\n" << true << false << mobile << ""
                                    << false << "\r\n+CRING: VOICE\r\n+CRING: VOICE\r\n";
        QTest::newRow("clcc quoted digits") << "\r\n+CLCC: 1,1,4,0,0,\"13912345678\",129\r\n" << false << true << mobile
                                            << "13912345678" << false << "";
        // A "+" number is left for the AT+CLCC query, which reads the sixth field.
        QTest::newRow("clcc plus number") << "\r\n+CLCC: 1,1,4,0,0,\"+8613912345678\",145\r\n" << false << true
                                          << mobile << "" << false << "\r\n+CLCC: 1,1,4,0,0,\"+8613912345678\",145\r\n";
        QTest::newRow("clip quoted") << "\r\nRING\r\n\r\n+CLIP: \"13812345678\",129,,,,0\r\n" << false << true << mobile
                                     << "13812345678" << false << "";
        QTest::newRow("clip bare") << "\r\n+CLIP: 041188886666,129\r\n" << false << true << mobile << "041188886666"
                                   << false << "";
        // The +CLIP mark alone settles the call kind and stopRun, before its line is complete.
        // Only the number has to wait for the rest.
        QTest::newRow("clip unfinished") << "\r\n+CLIP: \"1381234" << false << true << mobile << "" << false
                                         << "\r\n+CLIP: \"1381234";
        // NUM= marks a landline and leaves stopRun false, unlike the +CLCC and +CLIP rows above.
        QTest::newRow("num") << "\r\nNUM=041188886666\r\n" << false << false << landline << "041188886666" << false
                             << "";
        QTest::newRow("num unfinished") << "\r\nNUM=0411" << false << false << landline << "" << false << "\r\nNUM=0411";
        // The one row that sets popInTestMode; its text also starts without a line break before
        // the mark.
        QTest::newRow("callin") << "+CALLIN:88886666\r\n" << false << false << landline << "88886666" << true << "";
        QTest::newRow("other text") << "\r\nOK\r\n" << false << false << "" << "" << false << "\r\nOK\r\n";
    }
    void phonePort()
    {
        QFETCH(QString, buffer);
        QFETCH(bool, twoRings);
        QFETCH(bool, stopRun);
        QFETCH(QString, callKind);
        QFETCH(QString, number);
        QFETCH(bool, popInTestMode);
        QFETCH(QString, left);
        // The reader works on the fetched copy of the row's text, so buffer must not be compared
        // with left before this call.
        const CallerId::PhonePortNews news = CallerId::readPhonePort(buffer);
        QCOMPARE(news.twoRings, twoRings);
        QCOMPARE(news.stopRun, stopRun);
        QCOMPARE(news.callKind, callKind);
        QCOMPARE(news.number, number);
        QCOMPARE(news.popInTestMode, popInTestMode);
        QVERIFY(!news.numberError);
        QCOMPARE(buffer, left);
    }

    // The columns number and shown differ in a single row, where dropFirstDigit takes the first
    // digit off a NUM= number: 988886666 is shown as 88886666. The dial echo row sets the same
    // flag and loses no digit, so the flag does not apply to ATDT.
    void cidPort_data()
    {
        QTest::addColumn<QString>("buffer");
        QTest::addColumn<bool>("dropFirstDigit");
        QTest::addColumn<bool>("linkOk");
        QTest::addColumn<bool>("ring");
        QTest::addColumn<bool>("closeDialUp");
        QTest::addColumn<QString>("callKind");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<CallerId::Hook>("hook");
        QTest::addColumn<QString>("left");
        const QString landline = CallerId::landlineCall;
        using H = CallerId::Hook;
        // ATLINKOK, like the lone RING in the next row, is reported without being taken out of the
        // buffer.
        QTest::newRow("link ok") << "ATLINKOK\r\n" << false << true << false << false << "" << "" << "" << H::None
                                 << "ATLINKOK\r\n";
        QTest::newRow("ring") << "\r\nRING\r\n" << false << false << true << false << "" << "" << "" << H::None
                              << "\r\nRING\r\n";
        QTest::newRow("num kept") << "\r\nRING\r\n\r\nNUM=88886666\r\n" << false << false << true << true << landline
                                  << "88886666" << "88886666" << H::None << "";
        QTest::newRow("num drops the exchange digit") << "\r\nNUM=988886666\r\n" << true << false << false << true
                                                      << landline << "988886666" << "88886666" << H::None << "";
        // NUM= is enough for closeDialUp and the landline kind, even with four digits and no line
        // end. Both number texts stay empty until the line is complete.
        QTest::newRow("num unfinished") << "\r\nNUM=9888" << true << false << false << true << landline << "" << ""
                                        << H::None << "\r\nNUM=9888";
        QTest::newRow("dial echo") << "\r\nATDT88886666\r\n" << true << false << false << false << "" << "88886666"
                                   << "88886666" << H::None << "";
        // Of the sixteen digits the last eight are the number: 12120830 goes and 88886666 stays.
        // The next row has just eight digits and keeps them whole.
        QTest::newRow("atf long") << "\r\nATF:1212083088886666\r\n" << false << false << false << false << ""
                                  << "88886666" << "88886666" << H::None << "";
        QTest::newRow("atf short") << "\r\nATF:88886666\r\n" << false << false << false << false << "" << "88886666"
                                   << "88886666" << H::None << "";
        // The number comes from the NMBR line; the digits of the DATE and TIME lines before it
        // must not be taken for it, and the whole group leaves the buffer at once.
        QTest::newRow("nmbr") << "\r\nDATE = 1212\r\nTIME = 0830\r\nNMBR = 13912345678\r\n" << false << false << false
                              << false << landline << "13912345678" << "13912345678" << H::None << "";
        QTest::newRow("on hook") << "ONHOOK\r\n\r\nOK\r\n" << false << false << false << false << "" << "" << ""
                                 << H::On << "";
        QTest::newRow("off hook") << "OFFHOOK\r\n\r\nOK\r\n" << false << false << false << false << "" << "" << ""
                                  << H::Off << "";
        // A hook word counts once the OK behind it has arrived. Until then the hook stays None and
        // the text waits in the buffer.
        QTest::newRow("hook without its ok") << "OFFHOOK\r\n" << false << false << false << false << "" << "" << ""
                                             << H::None << "OFFHOOK\r\n";
    }
    void cidPort()
    {
        QFETCH(QString, buffer);
        QFETCH(bool, dropFirstDigit);
        QFETCH(bool, linkOk);
        QFETCH(bool, ring);
        QFETCH(bool, closeDialUp);
        QFETCH(QString, callKind);
        QFETCH(QString, number);
        QFETCH(QString, shown);
        QFETCH(CallerId::Hook, hook);
        QFETCH(QString, left);
        const CallerId::CidPortNews news = CallerId::readCidPort(buffer, dropFirstDigit);
        QCOMPARE(news.linkOk, linkOk);
        QCOMPARE(news.ring, ring);
        QCOMPARE(news.closeDialUp, closeDialUp);
        QCOMPARE(news.callKind, callKind);
        QCOMPARE(news.number, number);
        QCOMPARE(news.shownNumber, shown);
        QCOMPARE(news.hook, hook);
        QVERIFY(!news.numberError);
        QCOMPARE(buffer, left);
    }

    // The column number keeps the decoded caller whole, search is what remains without a mobile's
    // leading 0 or a known area code, and either local or mobile is filled. So 013912345678 keeps
    // its 0 in number, while search and mobile hold 13912345678.
    void numberClasses_data()
    {
        QTest::addColumn<QString>("received");
        QTest::addColumn<CallerId::CallerNumber::Kind>("kind");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("areaCode");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("mobile");
        using K = CallerId::CallerNumber::Kind;
        QTest::newRow("mobile") << "13912345678" << K::Mobile << "13912345678" << "13912345678" << "" << ""
                                << "13912345678";
        QTest::newRow("mobile behind a 0") << "013912345678" << K::Mobile << "013912345678" << "13912345678" << ""
                                           << "" << "13912345678";
        QTest::newRow("three-digit area code") << "01088886666" << K::Landline << "01088886666" << "88886666" << "010"
                                               << "88886666" << "";
        // Eleven digits split into 0411 and 1234567. The row below has twelve and is cut after the
        // same four, so the code found in the table decides the cut, not the length of the number.
        QTest::newRow("four-digit area code") << "04111234567" << K::Landline << "04111234567" << "1234567" << "0411"
                                              << "1234567" << "";
        QTest::newRow("four-digit code, eight digits") << "041188886666" << K::Landline << "041188886666"
                                                       << "88886666" << "0411" << "88886666" << "";
        // A leading 0 still makes it a landline when the code is not in the table, but nothing is
        // cut off: search and local hold the full number and the area code stays empty.
        QTest::newRow("unknown area code") << "09991234567" << K::Landline << "09991234567" << "09991234567" << ""
                                           << "09991234567" << "";
        QTest::newRow("local number") << "88886666" << K::Other << "88886666" << "88886666" << "" << "88886666" << "";
        // Eleven digits starting with 1 are not enough for a mobile: 170 falls under Other and the
        // number goes into local.
        QTest::newRow("mobile of another prefix") << "17012345678" << K::Other << "17012345678" << "17012345678" << ""
                                                  << "17012345678" << "";
        // Forty-four hex digits, four for each of eleven characters: 0031 is 1, 0033 is 3, 0039 is
        // 9, and so on to 0038 for 8.
        QTest::newRow("ucs2 mobile") << "00310033003900310032003300340035003600370038" << K::Mobile << "13912345678"
                                     << "13912345678" << "" << "" << "13912345678";
    }
    void numberClasses()
    {
        QFETCH(QString, received);
        QFETCH(CallerId::CallerNumber::Kind, kind);
        QFETCH(QString, number);
        QFETCH(QString, search);
        QFETCH(QString, areaCode);
        QFETCH(QString, local);
        QFETCH(QString, mobile);
        // loadShipped is given no path, so the folder and its city.xml have to be in place before
        // the table is loaded.
        TempProgramFolder folder;
        folder.write(QStringLiteral("city.xml"), cityFixture);
        QString error;
        const CityTable cities = CityTable::loadShipped(&error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Pins down what the four-digit rows rest on: were 041 a code, 04111234567 would be cut
        // after three digits.
        QVERIFY(!CallerId::isAreaCode(cities, QStringLiteral("041")));
        // Decoding comes first, since the classes are told by leading digits and the hex form of a
        // mobile starts with 00.
        const CallerId::CallerNumber caller = CallerId::classifyNumber(CallerId::decodeCaller(received), cities);
        QCOMPARE(caller.kind, kind);
        QCOMPARE(caller.number, number);
        QCOMPARE(caller.search, search);
        QCOMPARE(caller.areaCode, areaCode);
        QCOMPARE(caller.local, local);
        QCOMPARE(caller.mobile, mobile);
    }

    // Covers both sides of the choice between hex and plain digits: 0031 is one UCS-2 character
    // and comes back as 1, and an empty text stays empty.
    void decodeCaller()
    {
        // Digits alone are never read as hex, even four of them.
        QCOMPARE(CallerId::decodeCaller(QStringLiteral("0031")), QStringLiteral("1"));
        // This could be split into 8888 and 6666, two valid UCS-2 characters, yet it has to stay
        // the number it is.
        QCOMPARE(CallerId::decodeCaller(QStringLiteral("88886666")), QStringLiteral("88886666"));
        QCOMPARE(CallerId::decodeCaller(QString()), QString());
    }

    // The first three digits pick the carrier, but the length counts too: 1391234567 has ten
    // digits and gives an empty text although 139 is known. The row for 183 has all eleven and
    // gives the same because of its prefix.
    void carrier_data()
    {
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("carrier");
        QTest::newRow("130") << "13012345678" << "联通";
        QTest::newRow("186") << "18612345678" << "联通";
        QTest::newRow("139") << "13912345678" << "移动";
        QTest::newRow("150") << "15012345678" << "移动";
        QTest::newRow("188") << "18812345678" << "移动";
        QTest::newRow("133") << "13312345678" << "电信";
        QTest::newRow("189") << "18912345678" << "电信";
        QTest::newRow("153") << "15312345678" << "电信";
        QTest::newRow("too short") << "1391234567" << "";
        QTest::newRow("unknown prefix") << "18312345678" << "";
    }
    void carrier()
    {
        QFETCH(QString, mobile);
        QFETCH(QString, carrier);
        QCOMPARE(CallerId::carrierOfCaller(mobile), carrier);
    }

    // The engine follows GoogleFlag.txt beside the program, the hosts the program's settings; a
    // landline is searched with its area code.
    void searchPage_data()
    {
        // With the flag file the address takes the form /search?q=, without it /s?wd= followed by
        // cl=3. A known area code is set off by a hyphen, so 041188886666 is searched as
        // 0411-88886666, while 09991234567 goes in whole.
        QTest::addColumn<QString>("received");
        QTest::addColumn<bool>("flagFile");
        QTest::addColumn<QString>("url");
        QTest::newRow("mobile, flag file") << "013912345678" << true << "http://127.0.0.1:8081/search?q=13912345678";
        QTest::newRow("mobile") << "13912345678" << false << "http://127.0.0.1:8082/s?wd=13912345678&cl=3";
        QTest::newRow("landline with area code") << "041188886666" << false
                                                 << "http://127.0.0.1:8082/s?wd=0411-88886666&cl=3";
        QTest::newRow("landline with area code, flag file") << "01088886666" << true
                                                            << "http://127.0.0.1:8081/search?q=010-88886666";
        QTest::newRow("unknown area code") << "09991234567" << true << "http://127.0.0.1:8081/search?q=09991234567";
        QTest::newRow("local number") << "88886666" << false << "http://127.0.0.1:8082/s?wd=88886666&cl=3";
    }
    void searchPage()
    {
        QFETCH(QString, received);
        QFETCH(bool, flagFile);
        QFETCH(QString, url);
        TempProgramFolder folder;
        folder.write(QStringLiteral("city.xml"), cityFixture);
        // The file is written empty: its presence alone switches the engine.
        if (flagFile)
            folder.write(QStringLiteral("GoogleFlag.txt"), "");
        {
            // One host ends in a slash and the other does not, and both must lead to an address
            // with a single slash before the path. The handle is local to this block, so it is
            // gone before the hosts are read.
            const auto registry = openRegistry();
            registry->setValue(QStringLiteral("callerSearch/flaggedHost"), QStringLiteral("http://127.0.0.1:8081/"));
            registry->setValue(QStringLiteral("callerSearch/plainHost"), QStringLiteral("http://127.0.0.1:8082"));
        }
        QString error;
        const CallerId::CallerNumber caller = CallerId::classifyNumber(received, CityTable::loadShipped(&error));
        QCOMPARE(CallerId::searchFlagged(), flagFile);
        QCOMPARE(CallerId::searchUrl(caller, CallerId::searchFlagged(), CallerId::searchHosts()).toString(), url);
        // Removing the group takes both host keys with it, so the next row starts without them.
        openRegistry()->remove(QStringLiteral("callerSearch"));
    }

    // The row carries the six values and the fixed time; the counters hear of it; the lookup
    // takes the number literally.
    void callRecordAndLookup()
    {
        TempProgramFolder folder;
        QVERIFY(startDataModule(folder));
        QSqlDatabase db = Database::connection();
        // Both tables start empty because the checks below compare complete result lists and an
        // exact row count.
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_CustomInfo")));
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_TelRecord")));
        const auto add = [&](const QString &name, const QString &mobile, const QString &tel) {
            const SqlResult added = Sql::insert(db, QStringLiteral("S_CustomInfo"),
                                                {{QStringLiteral("CustomName"), name},
                                                 {QStringLiteral("mobileNo"), mobile},
                                                 {QStringLiteral("ContactTel"), tel}});
            return added.lastInsertId.toInt();
        };
        const int mobileOne = add(QStringLiteral("甲"), QStringLiteral("13912345678"), QString());
        // Stored with its area code and a hyphen, this number must still be found by 88886666, so
        // the lookup has to match inside the field.
        const int telOne = add(QStringLiteral("乙"), QString(), QStringLiteral("0411-88886666"));
        const int both = add(QStringLiteral("丙"), QStringLiteral("13912345678"), QStringLiteral("88886666"));
        // Holds _ and % as ordinary characters. In SQL LIKE they are wildcards, which lets the
        // checks below tell a literal match from a pattern.
        const int wildcards = add(QStringLiteral("丁"), QStringLiteral("13_12345678"), QStringLiteral("8888%666"));

        // The mobile and the telephone field are both searched, and the ids come back in the order
        // the customers were added.
        QCOMPARE(CallerId::findCallers(db, QStringLiteral("13912345678")).value(), (QList<int>{mobileOne, both}));
        QCOMPARE(CallerId::findCallers(db, QStringLiteral("88886666")).value(), (QList<int>{telOne, both}));
        QVERIFY(CallerId::findCallers(db, QStringLiteral("77776666")).isNotFound());
        // A wildcard in the number stands for itself only.
        QCOMPARE(CallerId::findCallers(db, QStringLiteral("%")).value(), QList<int>{wildcards});
        // As a pattern 13_1 would also fit the 1391 in 13912345678 and bring back two more
        // customers; taken literally it fits one row.
        QCOMPARE(CallerId::findCallers(db, QStringLiteral("13_1")).value(), QList<int>{wildcards});
        // The quote must stay part of the searched value; if it ended the text in the statement,
        // every customer would match.
        QVERIFY(CallerId::findCallers(db, QStringLiteral("' OR 1=1 --")).isNotFound());

        // The records take their time from Clock, so it is fixed before the two calls and released
        // once both are stored.
        Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(8, 30, 5)));
        QSignalSpy counted(DataEvents::instance(), &DataEvents::callsChanged);
        // A caller without a customer is recorded with -1 and no mobile; the second call passes a
        // real customer id and leaves area code and local number empty.
        QVERIFY(CallerId::addCallRecord(db, -1, QStringLiteral("0411"), QStringLiteral("88886666"), QString(),
                                        QStringLiteral("041188886666"), CallerId::landlineCall));
        QVERIFY(CallerId::addCallRecord(db, mobileOne, QString(), QString(), QStringLiteral("13912345678"),
                                        QStringLiteral("013912345678"), CallerId::mobileCall));
        Clock::reset();
        QCOMPARE(counted.size(), 2);
        const auto rows = Sql::select(db, QStringLiteral("SELECT CustomId, userDefField1, userDefField2, userDefField3, "
                                                         "userDefField4, userDefField5, userDefField10 FROM S_TelRecord "
                                                         "ORDER BY TelRecordID"));
        QVERIFY(!rows.isFailed());
        QCOMPARE(rows.value().size(), 2);
        // Joins a row into one comparable text. The last column is turned into a date and written
        // in a fixed layout, so the comparison does not hang on how the driver returns times.
        const auto texts = [](const QSqlRecord &row) {
            QStringList out;
            for (int i = 0; i < row.count() - 1; ++i)
                out << row.value(i).toString();
            out << row.value(row.count() - 1).toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            return out;
        };
        QCOMPARE(texts(rows.value().at(0)).join(QLatin1Char('|')),
                 QStringLiteral("-1|041188886666|座机来电|0411|88886666||2026-12-12 08:30:05"));
        QCOMPARE(texts(rows.value().at(1)).join(QLatin1Char('|')),
                 QString::number(mobileOne) + QStringLiteral("|013912345678|手机来电|||13912345678|2026-12-12 08:30:05"));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included at the end; without
// it the members behind Q_OBJECT would be missing when linking.
QTEST_GUILESS_MAIN(TestCallerId)
#include "test_caller_id.moc"
