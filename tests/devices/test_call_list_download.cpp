/*
 * Runs a call list download end to end against a simulated phone on a loopback address and checks
 * what lands in S_TelRecord. A test writes the phone's list to calls.txt, starts the phone with
 * that path, then starts the device service, whose probe must finish before download() can use its
 * Wi-Fi link. download() lets CallListDownload collect the calls from the phone and then store
 * them, while a RecordingHost gathers the warnings and messages. The temporary folder, the fixed
 * clock and the timing scale are shared state, set up by init() and undone by cleanup() around
 * each test.
 */
#include "common/Clock.h"
#include "common/NetKit.h"
#include "common/PhoneLink.h"
#include "core/DataEvents.h"
#include "devices/CallListDownload.h"
#include "devices/DeviceService.h"
#include "devices/TimingProfile.h"
#include "devices/WifiLink.h"

#include "SchemaFixture.h"
#include "WifiPhonePeer.h"

#include <QSignalSpy>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The simulated phone and the service's loopback Wi-Fi are both given this address, so the two
// meet without a real network.
const QString phoneAddress = QStringLiteral("127.0.0.2");

// Just 010 and 0571 are listed here, which is why a number starting with 020 has an unknown area
// code in these tests.
const QByteArray cityFixture = R"(<?xml version="1.0" encoding="UTF-8"?>
<全国地级市>
  <Area><城市>北京</城市><区号>010</区号><省份>北京</省份><邮编>100000</邮编></Area>
  <Area><城市>杭州</城市><区号>0571</区号><省份>浙江</省份><邮编>310000</邮编></Area>
</全国地级市>
)";

// The two-argument arg() fills %1 and %2 in one pass, the next call takes the lowest marker left,
// %3, and the last takes %4. The duration is a string so that a test can also send an empty one.
QString record(const QString &date, const QString &number, int type, const QString &duration)
{
    return QStringLiteral("<date=%1/><number=%2/><type=%3/><duration=%4/>").arg(date, number).arg(type).arg(duration);
}

// What the user would have been shown, and when the user cancels.
struct RecordingHost {
    // The default is passed on by runs that nobody cancels.
    int cancelAt = -1; // at this many records
    // Warnings hold those reported while the run goes on as well as the one in its outcome, in
    // that order.
    QStringList warnings, messages;
};

// A user who answers nothing: the device service's prompts go nowhere.
class QuietUser : public DeviceServiceHost
{
public:
    void warn(const QString &) override {}
    bool askYesNo(const QString &) override { return false; }
    std::optional<QString> askText(const QString &, const QString &) override { return std::nullopt; }
    void busyCursor(bool) override {}
    bool customerEditorOpen() override { return false; }
    void openCustomer(int) override {}
    void pickCustomers(const CustomerFilter &) override {}
    // Accepts the list exactly as it was handed in, since the body leaves it alone.
    bool choosePhones(QList<PhoneChoice> &) override { return true; }
};

// calls() fills this by position, so the field order has to follow the column order of its SELECT;
// start comes from UserDefField10, length from RecordTime and downloaded from UserDefField7.
struct CallRow {
    QString number, direction, area, fixed, mobile, start, length, downloaded;
    int customId;
};

} // namespace

class TestCallListDownload : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void classifyNumber_data();
    void classifyNumber();
    void listLandsOnceClassed();
    void cancelKeepsTheCallsSoFar();
    void phoneSaysNo_data();
    void phoneSaysNo();

private:
    std::unique_ptr<WifiPhonePeer> startPhone(const QStringList &arguments);
    void startService();
    // Returns true when the run ended with something to write and the writing succeeded; an empty
    // where sets no date limits.
    bool download(RecordingHost &host, const QString &where = {});
    QList<CallRow> calls() const;
    void writeCalls(const QStringList &lines);

    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<DeviceService> m_service;
    // The service holds a pointer to this object. Members are destroyed in reverse order, so this
    // one would go before m_service; cleanup() therefore drops the service first.
    QuietUser m_user;
};

void TestCallListDownload::init()
{
    TimingProfile::setScale(1.0);
    m_folder = std::make_unique<TempProgramFolder>();
    // Written before the data module starts, so the city list is in place for whatever loads it
    // afterwards.
    m_folder->write(QStringLiteral("city.xml"), cityFixture);
    QVERIFY(startDataModule(*m_folder));
    // Eleven days after the calls in the lists, so results don't depend on the day the tests run.
    Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
}

void TestCallListDownload::cleanup()
{
    // Teardown runs opposite to the set-up: the service goes while the database is still open, and
    // the database is closed before the folder it was started with disappears.
    m_service.reset();
    Database::closeAll();
    m_folder.reset();
    Clock::reset();
    // phoneSaysNo() may have shortened the timing; the next test must not inherit that.
    TimingProfile::setScale(1.0);
}

// The caller keeps the returned pointer for as long as the phone has to answer. Held in a local,
// it is released before cleanup() removes the folder.
std::unique_ptr<WifiPhonePeer> TestCallListDownload::startPhone(const QStringList &arguments)
{
    return startWifiPhone(m_folder->path(), phoneAddress, QStringLiteral("PhoneA"), arguments);
}

// Call it after startPhone(), so that the probe finds the phone already listening. A failed
// QVERIFY in here leaves just this helper; the calling test carries on with its next line.
void TestCallListDownload::startService()
{
    m_service = std::make_unique<DeviceService>();
    m_service->setHost(&m_user);
    DeviceHub &hub = m_service->hub();
    useLoopbackWifi(hub, {phoneAddress});
    // The spy is connected before start(), otherwise a probe that finished quickly would be missed
    // and wait() would run into its limit.
    QSignalSpy probed(&hub, &DeviceHub::probeFinished);
    m_service->start();
    QVERIFY(probed.wait(Patience::ms(30000)));
    QVERIFY(hub.wifiServiceStarted());
    // No further search for phones may cut into the download that follows.
    hub.wifi().discoveryTimer()->stop();
}

bool TestCallListDownload::download(RecordingHost &host, const QString &where)
{
    QString error;
    const CityTable cities = CityTable::loadShipped(&error);
    Net::Kit *kit = Net::kit(&error);
    if (!kit) {
        qWarning() << error;
        return false;
    }
    const auto phones = PhoneExchange::wifiPhones(m_service->hub().wifi());
    SilentProgress progress(host.cancelAt);
    // One object serves both steps: write() takes no arguments and stores what run() has gathered.
    CallListDownload downloading(Database::connection(), cities);
    const CallListDownload::Outcome outcome =
        downloading.run(*phones, *kit, progress, where, [&host](const QString &text) { host.warnings << text; });
    if (!outcome.warning.isEmpty())
        host.warnings << outcome.warning;
    if (!outcome.message.isEmpty())
        host.messages << outcome.message;
    // The short circuit matters: when the run says there is nothing to write, write() isn't called
    // and the table stays as it was.
    return outcome.write && bool(downloading.write());
}

// Call it before startPhone(), which gets the path of this file in its --records argument. One
// record goes on each line, and the last line is ended too.
void TestCallListDownload::writeCalls(const QStringList &lines)
{
    m_folder->write(QStringLiteral("calls.txt"), lines.join(QLatin1Char('\n')).toUtf8() + '\n');
}

// Sorted by start time, which as year-first text sorts in time order. Equal times fall back to
// TelRecordID, so a row logged earlier comes before a downloaded one of the same second.
QList<CallRow> TestCallListDownload::calls() const
{
    QList<CallRow> out;
    for (const QSqlRecord &r : Sql::rows(Database::connection(),
                                         QStringLiteral("SELECT userDefField1, userDefField2, userDefField3, userDefField4, "
                                                        "userDefField5, UserDefField10, RecordTime, UserDefField7, CustomId "
                                                        "FROM S_TelRecord ORDER BY UserDefField10, TelRecordID")))
        out.append({r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString(),
                    r.value(4).toString(), r.value(5).toString(), r.value(6).toString(), r.value(7).toString(),
                    r.value(8).toInt()});
    return out;
}

void TestCallListDownload::classifyNumber_data()
{
    QTest::addColumn<QString>("number");
    // The expected kinds are 2 for a mobile number, 3 for a landline split into area code and
    // local number, and 1 for a number kept whole in the fixed column.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("fixed");
    QTest::addColumn<QString>("mobile");
    QTest::newRow("mobile with trunk 0") << u"013912345678"_s << 2 << u""_s << u""_s << u"13912345678"_s;
    QTest::newRow("country code, last 11") << u"+8613912345678"_s << 2 << u""_s << u""_s << u"13912345678"_s;
    QTest::newRow("4-digit area code") << u"057188881234"_s << 3 << u"0571"_s << u"88881234"_s << u""_s;
    QTest::newRow("3-digit area code") << u"01066661234"_s << 3 << u"010"_s << u"66661234"_s << u""_s;
    // Eleven digits like the row above, but 020 isn't in the city list, so nothing is split off
    // and the leading 0 stays.
    QTest::newRow("unknown area code") << u"02066661234"_s << 1 << u""_s << u"02066661234"_s << u""_s;
    // Twelve characters, the last a line feed: no mobile number cut from it.
    QTest::newRow("mobile and a line feed") << u"13912345678\n"_s << 1 << u""_s << u"13912345678\n"_s << u""_s;
    QTest::newRow("8 digits") << u"88881234"_s << 1 << u""_s << u"88881234"_s << u""_s;
    // The last 12 of these 15 characters are 057188881234, which then splits into 0571 and
    // 88881234.
    QTest::newRow("country code, landline by last 12") << u"+86057188881234"_s << 3 << u"0571"_s << u"88881234"_s << u""_s;
}

// Needs neither phone nor service: the classification works from the number and the city list.
void TestCallListDownload::classifyNumber()
{
    QFETCH(QString, number);
    QFETCH(int, kind);
    QFETCH(QString, area);
    QFETCH(QString, fixed);
    QFETCH(QString, mobile);
    QString error;
    const CallListDownload downloading(Database::connection(), CityTable::loadShipped(&error));
    const CallListDownload::ClassedNumber classed = downloading.classifyNumber(number);
    QCOMPARE(int(classed.kind), kind);
    QCOMPARE(classed.areaCode, area);
    QCOMPARE(classed.fixedLine, fixed);
    QCOMPARE(classed.mobile, mobile);
}

void TestCallListDownload::listLandsOnceClassed()
{
    QSqlDatabase db = Database::connection();
    // Stored without prefix, yet the calls from 013912345678 and +8613912345678 must both be
    // linked to this customer, because both reduce to 13912345678.
    QVERIFY(Sql::insert(db, QStringLiteral("S_CustomInfo"),
                        {{QStringLiteral("CustomName"), QStringLiteral("张三")},
                         {QStringLiteral("mobileNo"), QStringLiteral("13912345678")}}));
    const int customer = Sql::scalar(db, QStringLiteral("SELECT CustomId FROM S_CustomInfo")).toInt();
    // Logged half an hour after the phone's 10:30 call of the number: that call is still new.
    QVERIFY(Sql::insert(db, QStringLiteral("S_TelRecord"),
                        {{QStringLiteral("CustomId"), -1},
                         {QStringLiteral("userDefField1"), QStringLiteral("057188881234")},
                         {QStringLiteral("userDefField2"), QStringLiteral("座机来电")},
                         {QStringLiteral("UserDefField10"), QStringLiteral("2026-12-01 11:00:00")}}));
    // Of these seven, five land: the line without a date is left out, and so is the 12:00:50 call,
    // 50 seconds after one of the same number. With the row logged before, that makes six. The
    // 10:30 call is of type 1 but lasted 0 seconds, so it counts as missed just like the type 3
    // call.
    writeCalls({record(u"2026-12-01 09:00:00"_s, u"013912345678"_s, 2, u"30"_s),
                record(u"2026-12-01 10:00:00"_s, u"+8613912345678"_s, 1, u"65"_s),
                record(u"2026-12-01 10:30:00"_s, u"057188881234"_s, 1, u"0"_s),
                record(u"2026-12-01 11:00:00"_s, u"01066661234"_s, 2, u""_s),
                record(u"not a date"_s, u"01066661234"_s, 2, u"5"_s),
                record(u"2026-12-01 12:00:00"_s, u"88881234"_s, 3, u"0"_s),
                record(u"2026-12-01 12:00:50"_s, u"88881234"_s, 1, u"20"_s)}); // a repeat within 68 s
    auto phone = startPhone({QStringLiteral("--records"), m_folder->path() + QStringLiteral("/calls.txt")});
    startService();
    // Connected before the download, to show that the whole batch is announced once and not row by
    // row.
    QSignalSpy changed(DataEvents::instance(), &DataEvents::callsChanged);

    RecordingHost host;
    const QString where = PhoneLink::whereCondition(PhoneLink::Session::CallList, QDate(2026, 12, 1), QDate(2026, 12, 1));
    QVERIFY(download(host, where));
    QCOMPARE(host.warnings.size(), 1);
    QVERIFY2(host.warnings.first().startsWith(QStringLiteral("处理数据出错：Error Code:401:")), qPrintable(host.warnings.first()));
    QCOMPARE(host.messages, QStringList());
    // The bounds are milliseconds since 1970: midnight UTC on 1 December 2026 and 86400000 later,
    // so a single day given as both start and end covers that full day.
    QCOMPARE(phone->logged(QStringLiteral("tcp ")),
             QStringList{QStringLiteral("tcp <TSCMD=9/><WHERE=Calls.DATE >=1796083200000 and Calls.DATE <=1796169600000/>")});
    QCOMPARE(phone->logged(QStringLiteral("line goon")).size(), 8); // seven lines and the "bye"
    QCOMPARE(changed.count(), 1);

    const QList<CallRow> rows = calls();
    QCOMPARE(rows.size(), 6);
    // A failed QCOMPARE returns from this lambda and not from the test, so the later checks still
    // run and report their own rows.
    const auto check = [&rows](int i, const char *number, const char16_t *direction, const char *area,
                               const char *fixed, const char *mobile, const char *start, const char *length) {
        const CallRow &r = rows.at(i);
        QCOMPARE(r.number, QString::fromLatin1(number));
        QCOMPARE(r.direction, QString::fromUtf16(direction));
        QCOMPARE(r.area, QString::fromLatin1(area));
        QCOMPARE(r.fixed, QString::fromLatin1(fixed));
        QCOMPARE(r.mobile, QString::fromLatin1(mobile));
        QCOMPARE(r.start, QString::fromLatin1(start));
        QCOMPARE(r.length, QString::fromLatin1(length));
        QCOMPARE(r.downloaded, QStringLiteral("1"));
    };
    // Lengths are rewritten as h:mm:ss, so 30 becomes 0:00:30 and 65 becomes 0:01:05, while a zero
    // or empty duration is stored as a plain 0.
    check(0, "013912345678", u"手机去电", "", "", "13912345678", "2026-12-01 09:00:00", "0:00:30");
    check(1, "+8613912345678", u"手机来电", "", "", "13912345678", "2026-12-01 10:00:00", "0:01:05");
    check(2, "057188881234", u"未接手机来电", "0571", "88881234", "", "2026-12-01 10:30:00", "0");
    QCOMPARE(rows.at(3).number, QStringLiteral("057188881234")); // the row logged before
    check(4, "01066661234", u"手机去电", "010", "66661234", "", "2026-12-01 11:00:00", "0");
    check(5, "88881234", u"未接手机来电", "", "88881234", "", "2026-12-01 12:00:00", "0");
    QCOMPARE(rows.at(0).customId, customer);
    QCOMPARE(rows.at(1).customId, customer);
    // No customer has this number, and -1 marks that.
    QCOMPARE(rows.at(2).customId, -1);

    // The same list again adds nothing.
    RecordingHost again;
    // No date limit this time, and the result is still true: finding nothing new counts as
    // success.
    QVERIFY(download(again));
    QCOMPARE(calls().size(), 6);
}

void TestCallListDownload::cancelKeepsTheCallsSoFar()
{
    writeCalls({record(u"2026-12-01 09:00:00"_s, u"13900000001"_s, 2, u"1"_s), record(u"2026-12-01 09:10:00"_s, u"13900000002"_s, 2, u"1"_s),
                record(u"2026-12-01 09:20:00"_s, u"13900000003"_s, 2, u"1"_s), record(u"2026-12-01 09:30:00"_s, u"13900000004"_s, 2, u"1"_s)});
    auto phone = startPhone({QStringLiteral("--records"), m_folder->path() + QStringLiteral("/calls.txt")});
    startService();
    RecordingHost host;
    // Cancelling after two of four records must still let the run end with something to write, so
    // download() returns true.
    host.cancelAt = 2;
    QVERIFY(download(host));
    QCOMPARE(calls().size(), 2);
    // The phone logs the end of the session in its own time, so this polls. Once it has quit, the
    // number of "line goon" entries below can't grow any more.
    QTRY_COMPARE_WITH_TIMEOUT(phone->logged(QStringLiteral("quit")).size(), 1, Patience::ms(5000));
    QCOMPARE(phone->logged(QStringLiteral("line goon")).size(), 2);
}

void TestCallListDownload::phoneSaysNo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("message");
    // The 9 is the command number seen in the <TSCMD=9/> request of listLandsOnceClassed(). Each
    // row expects either a warning or a message, and the other column stays empty.
    QTest::newRow("refused") << QStringList{QStringLiteral("--refuse"), QStringLiteral("9")} << 1.0
                             << QStringLiteral("手机端拒绝了下载通话记录。") << QString();
    // This is the row that has to sit out a timeout, so its waits are scaled down to a tenth.
    QTest::newRow("no answer") << QStringList{QStringLiteral("--ignore"), QStringLiteral("9")} << 0.1
                               << QStringLiteral("手机端应答超时。") << QString();
    QTest::newRow("count not a number") << QStringList{QStringLiteral("--count"), QStringLiteral("err")} << 1.0 << QString()
                                        << QStringLiteral("返回码错误：err");
    QTest::newRow("no session") << QStringList{QStringLiteral("--no-tcp")} << 1.0 << QString()
                                << QStringLiteral("连接出错：\r\n");
}

void TestCallListDownload::phoneSaysNo()
{
    QFETCH(QStringList, arguments);
    QFETCH(double, scale);
    QFETCH(QString, warning);
    QFETCH(QString, message);
    // The phone does have a call to offer, so an empty table at the end comes from the failed
    // exchange and not from an empty list.
    writeCalls({record(u"2026-12-01 09:00:00"_s, u"13900000001"_s, 2, u"1"_s)});
    auto phone = startPhone(arguments + QStringList{QStringLiteral("--records"), m_folder->path() + QStringLiteral("/calls.txt")});
    startService();
    // Set after the service has started, so that the probe still runs at normal timing; cleanup()
    // puts the scale back.
    TimingProfile::setScale(scale);
    RecordingHost host;
    QVERIFY(!download(host));
    QCOMPARE(host.warnings, warning.isEmpty() ? QStringList() : QStringList{warning});
    // A message is compared by its beginning, since what follows the fixed part isn't laid down
    // here.
    if (message.isEmpty())
        QCOMPARE(host.messages, QStringList());
    else
        QVERIFY2(host.messages.size() == 1 && host.messages.first().startsWith(message), qPrintable(host.messages.join(u'|')));
    QCOMPARE(calls().size(), 0);
}

// The class is declared in this source file, so the moc output has to be included at its end to
// supply the code behind Q_OBJECT.
QTEST_MAIN(TestCallListDownload)
#include "test_call_list_download.moc"
