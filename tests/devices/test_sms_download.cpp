/*
 * Checks SMS downloads in two stages: a path run against a simulated phone leaves a file in the
 * exchange folder, then SmsDownload::fileDownload turns that file into rows of Receive_sms, which
 * are read back and compared. The run returns a Left value naming the kind of file it left, and
 * the filing must be given that same kind to parse it. The early tests skip the first stage and
 * write the exchange file themselves, so the filing rules are tried without a phone. The phone's
 * behaviour is set through files and scripts in its folder, which have to be in place before the
 * run starts. What the phone saw is checked afterwards from the logs the fakes write.
 */
#include "common/Gbk.h"
#include "core/Database.h"
#include "core/SettingsCache.h"
#include "core/Sql.h"
#include "core/AppIdentity.h"
#include "devices/DeviceHub.h"
#include "devices/PhoneExchange.h"
#include "devices/SmsDownload.h"
#include "devices/TimingProfile.h"
#include "devices/WifiLink.h"

#include "AdbLog.h"
#include "DevicePace.h"
#include "InboxRows.h"
#include "PhoneExchangeFolder.h"
#include "SchemaFixture.h"
#include "SerialPeers.h"
#include "TestSupport.h"
#include "WifiHub.h"
#include "WifiPhonePeer.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QtTest>

#include <ctime>
#include <memory>

using Row = QStringList;
using Rows = QList<QStringList>;

namespace {

// QAnyStringView lets plain literals and QStrings stand in one list, so expected rows stay short.
// One empty literal gives a list of one empty string, not an empty list; the row for an empty
// record in unreadableFiles_data depends on that.
QStringList row(std::initializer_list<QAnyStringView> items)
{
    QStringList out;
    for (const QAnyStringView &item : items)
        out << item.toString();
    return out;
}

// One record as an app sends it: the three elements on one line, the text's UTF-8 in Base64.
QString appRecord(const QString &number, const QString &text, const QString &time)
{
    // Base64 contains no angle brackets, so a text such as "a<b & c>d" cannot disturb the elements
    // around it. Number and time go in as they are given.
    return QStringLiteral("<mobileno>") + number + QStringLiteral("</mobileno><smsinfo>")
        + QString::fromLatin1(text.toUtf8().toBase64()) + QStringLiteral("</smsinfo><smstime>") + time
        + QStringLiteral("</smstime>");
}

// testdownsms.xml as the line dialogue writes it: GBK, CR LF.
QByteArray appFile(const QStringList &records)
{
    // Records are wrapped without being checked or escaped, so a caller can pass a broken one on
    // purpose. An empty list still gives a complete document, with the root element and nothing in
    // it.
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<downloadsms>\r\n");
    for (const QString &record : records)
        text += QStringLiteral("\t<smsrec>\r\n") + record + QStringLiteral("\r\n\t</smsrec>\r\n");
    // The header names GB2312 while the bytes are GBK, which contains GB2312 and more characters
    // besides.
    return Gbk::encode(text + QStringLiteral("</downloadsms>\r\n"));
}

} // namespace

// Downloading a smartphone's messages: the files the bridge, the agents and the apps leave, the
// paths to each kind of phone against the simulated phones, fake adb, the fake apps and the fake
// Wi-Fi phone, and the filing in Receive_sms.
class TestSmsDownload : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void filesAppRecords_data();
    void filesAppRecords();
    void sameMessageTwiceIsOneRow();
    void failedInsertShowsItsErrorAndGoesOn();
    void unreadableFiles_data();
    void unreadableFiles();
    void agentSender_data();
    void agentSender();

    void windowsMobileAgentListsMessages();
    void windowsMobileFailures_data();
    void windowsMobileFailures();
    void agentOnThePhoneIsUsedAsItIs();
    void uploadAgent_data();
    void uploadAgent();

    void bridgeReadsTheStore();
    void bridgeFailures_data();
    void bridgeFailures();

    void usbDownloadsAndRemovesTheApp();
    void usbDialogues_data();
    void usbDialogues();
    void usbCancelKeepsRecordsAndRemovesTheApp();
    void usbFailedPreparationLeavesTheAppAlone();

    void wifiAsksForTheDays_data();
    void wifiAsksForTheDays();
    void wifiPhoneThatWillNot_data();
    void wifiPhoneThatWillNot();

private:
    // Reads the table afresh at every call. The columns come in the order number, time, text,
    // carrier, directory, name, company, so mid(0, 3) in the tests is number, time and text.
    static Rows inbox() { return InboxRows::read(); }
    SmsDownload::Result fileApp(const QStringList &records);
    void usePhoneFolder();
    void script(const QString &group, const QVariantMap &values);
    void installAgent(const QString &name, const QString &folder, const QString &version);
    void startApp(const QStringList &records, const QStringList &arguments = {});
    QList<QStringList> adbCalls() const { return ::adbCalls(m_folder->file(QStringLiteral("adb.log"))); }
    std::unique_ptr<DeviceHub> makeHub();

    // Holds the exchange file, the agents and apps to be installed, and the logs of fake adb and
    // the fake app. Made anew by init for every data row.
    std::unique_ptr<TempProgramFolder> m_folder;
    // Root of the simulated phone on this disk. A phone path such as \存储卡\resultsms.lst is the
    // file 存储卡/resultsms.lst below it.
    QString m_phone;
    // The fake Android app. It is set only by startApp, so it stays null in the tests that use no
    // USB phone.
    std::unique_ptr<SerialPeer> m_app;
    // Outlives the hubs makeHub starts with it, since the tests hold those as locals.
    DeviceSettings m_settings;
};

void TestSmsDownload::initTestCase()
{
    // The peers' folder goes first, so a program looked up by its bare name, such as adb, is found
    // there before an installed one. The old path stays behind it for whatever the peers
    // themselves need.
    qputenv("PATH", QByteArray(TAVOLI_PEERS_DIR) + ":" + qgetenv("PATH"));
}

void TestSmsDownload::init()
{
    // The agents' waits at this scale still leave a slow machine seconds to start one; the
    // line dialogues and the Wi-Fi waits take their own, with room for a busy peer.
    setDevicePace(0.01);
    m_folder = startPhoneExchangeFolder(m_phone);
    // When a check fails in init, Qt Test does not run the test function, so the tests may use
    // m_folder without looking at it.
    QVERIFY(m_folder);
}

void TestSmsDownload::cleanup()
{
    // The app goes first because its records file and its log lie in the folder that is stopped
    // next.
    m_app.reset();
    stopPhoneExchangeFolder(m_folder);
}

SmsDownload::Result TestSmsDownload::fileApp(const QStringList &records)
{
    // Goes straight to the filing with a file made here. Every call writes the exchange file again
    // but keeps the table, so a second call with the same records meets the rows of the first.
    m_folder->write(SmsDownload::exchangeFileName(), appFile(records));
    return SmsDownload::fileDownload(Database::connection(), SmsDownload::Left::AppFile);
}

void TestSmsDownload::filesAppRecords_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("time");
    QTest::addColumn<Row>("stored"); // number, time, text, carrier, directory, name, company

    const QString unknown = QStringLiteral("未知");
    const QString when = QStringLiteral("2024-03-05 09:07:00");
    const QString mobile = QStringLiteral("移动");
    // "+8613912345678" has 14 characters; without +86 the 11 of the mobile number are left, and
    // those are stored.
    QTest::newRow("+86 mobile") << "+8613912345678" << "你好" << when
                                << row({"13912345678", when, "你好", mobile, unknown, unknown, unknown});
    // The same number with a bare 86, 13 characters, also ends as the 11 digits.
    QTest::newRow("86 mobile") << "8613912345678" << "你好" << when
                               << row({"13912345678", when, "你好", mobile, unknown, unknown, unknown});
    // One digit short of a mobile number with 86 in front: cutting the prefix would leave ten
    // digits, so the number is stored whole. The carrier is still recognised.
    QTest::newRow("12 characters stay") << "861391234567" << "x" << when
                                        << row({"861391234567", when, "x", mobile, unknown, unknown, unknown});
    QTest::newRow("service number") << "10086" << "x" << when << row({"10086", when, "x", unknown, unknown, unknown, unknown});
    // For a number that belongs to a customer, carrier, name and company come from the customer's
    // record. The directory is left blank here because filesAppRecords reads its name from the
    // database.
    QTest::newRow("customer") << "13800000001" << "x" << when
                              << row({"13800000001", when, "x", "联通", "", "王五", "某公司"});
    // Month, day and hour without their leading zeros are padded before storing: 2024-3-5 9:07:00
    // becomes 2024-03-05 09:07:00.
    QTest::newRow("time written short") << "10086" << "x" << "2024-3-5 9:07:00"
                                        << row({"10086", when, "x", unknown, unknown, unknown, unknown});
    // The limit counts characters, not bytes: the 200 kept here would take 400 bytes in GBK and
    // 600 in UTF-8.
    QTest::newRow("250 characters keep 200") << "10086" << QString(250, QChar(0x77ED)) << when
                                             << row({"10086", when, QString(200, QChar(0x77ED)), unknown, unknown, unknown, unknown});
    // These travel as UTF-8 inside the Base64, so the encoding of the file around them does not
    // touch them. The row shows that they reach the table whole.
    QTest::newRow("GBK-only characters") << "10086" << "喆镕" << when
                                         << row({"10086", when, "喆镕", unknown, unknown, unknown, unknown});
    QTest::newRow("markup as sent") << "10086" << "a<b & c>d" << when
                                    << row({"10086", when, "a<b & c>d", unknown, unknown, unknown, unknown});
}

void TestSmsDownload::filesAppRecords()
{
    QFETCH(QString, number);
    QFETCH(QString, text);
    QFETCH(QString, time);
    QFETCH(Row, stored);
    // Has to be there before the filing, which looks the number up. It is added for every row, but
    // only the "customer" row sends from this number.
    InboxRows::addCustomer(QStringLiteral("13800000001"), QStringLiteral("王五"), QStringLiteral("某公司"), QStringLiteral("联通"));
    Row expected = stored;
    // The expected directory is the name of the S_ClassType entry with the lowest ClassId. Asking
    // the database for it keeps the row right if the fixture's names change.
    if (stored.at(5) == QStringLiteral("王五"))
        expected[4] = Sql::scalar(Database::connection(), QStringLiteral("SELECT nodeName FROM S_ClassType WHERE ClassId = "
                                                                         "(SELECT min(ClassId) FROM S_ClassType)")).toString();
    const SmsDownload::Result result = fileApp({appRecord(number, text, time)});
    QVERIFY2(result.problem.isEmpty(), qPrintable(result.problem));
    QCOMPARE(result.notices, QStringList());
    QCOMPARE(inbox(), Rows{expected});
    // The rows "service number" and "time written short" end as the same stored message, so one
    // new and none repeated also shows that each row starts with an empty inbox.
    QCOMPARE(SmsDownload::report(result.filed), QStringLiteral("下载完成，新短信：1，重复短信：0"));
}

void TestSmsDownload::sameMessageTwiceIsOneRow()
{
    // The phone's two spellings of one time are one time.
    const QStringList records{appRecord(QStringLiteral("13912345678"), QStringLiteral("一"), QStringLiteral("2024-03-05 09:07:00")),
                              appRecord(QStringLiteral("+8613912345678"), QStringLiteral("一"), QStringLiteral("2024-3-5 9:07:00"))};
    // Once number and time are brought to one form, both records read 13912345678, 2024-03-05
    // 09:07:00, 一. The first is inserted and the second counts as repeated, although both came in
    // one file.
    QCOMPARE(SmsDownload::report(fileApp(records).filed), QStringLiteral("下载完成，新短信：1，重复短信：1"));
    // The same file again: now both records match the row already in the table, so nothing is new
    // and two are repeated.
    QCOMPARE(SmsDownload::report(fileApp(records).filed), QStringLiteral("下载完成，新短信：0，重复短信：2"));
    QCOMPARE(inbox().size(), 1);
}

void TestSmsDownload::failedInsertShowsItsErrorAndGoesOn()
{
    // Makes the database refuse exactly one message. RAISE(ABORT) undoes only the statement that
    // fired the trigger, so the rows inserted before it stay and later inserts can go on.
    QVERIFY(Sql::exec(Database::connection(),
                      QStringLiteral("CREATE TRIGGER refuse_boom BEFORE INSERT ON Receive_sms WHEN NEW.sms_content = 'boom' "
                                     "BEGIN SELECT RAISE(ABORT, 'refused here'); END")));
    // The placeholder is the last digit of the minute, so the first three records are at 09:01,
    // 09:02 and 09:03 and none of them can pass for a repetition.
    const QString when = QStringLiteral("2024-03-05 09:0%1:00");
    const SmsDownload::Result result = fileApp({appRecord(QStringLiteral("10086"), QStringLiteral("a"), when.arg(1)),
                                                appRecord(QStringLiteral("10086"), QStringLiteral("boom"), when.arg(2)),
                                                appRecord(QStringLiteral("10086"), QStringLiteral("c"), when.arg(3)),
                                                appRecord(QStringLiteral("10086"), QStringLiteral("d"), QStringLiteral("yesterday"))});
    // Of the four records, "a" and "c" are stored, while "boom" and the one dated "yesterday" give
    // a notice each.
    QCOMPARE(result.notices.size(), 2);
    // The notices do not follow the order of the file: the unreadable time of the fourth record
    // comes before the refused insert of the second. The line break in the text is LF then CR, in
    // that order, and is compared as such.
    QVERIFY2(result.notices.at(0).startsWith(QStringLiteral("insert error:\n\r")), qPrintable(result.notices.at(0)));
    QVERIFY2(result.notices.at(0).contains(QStringLiteral("yesterday")), qPrintable(result.notices.at(0)));
    QVERIFY2(result.notices.at(1).startsWith(QStringLiteral("insert error:\n\r")), qPrintable(result.notices.at(1)));
    QVERIFY2(result.notices.at(1).contains(QStringLiteral("refused here")), qPrintable(result.notices.at(1)));
    QCOMPARE(result.filed.inserted, 2);
    QCOMPARE(inbox().size(), 2);
}

void TestSmsDownload::unreadableFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    // The exact problem text, empty for none. "*" stands for any text that is not empty, used
    // where the file is not XML at all.
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QStringList>("notices");
    QTest::addColumn<int>("filed");
    // Well-formed XML with records in it, but under another root element, so it is turned down as
    // the wrong format and not as an empty download.
    QTest::newRow("another document") << QByteArray("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<downloadpb>\r\n<pbrec/>\r\n</downloadpb>\r\n")
                                      << "数据格式有误！" << QStringList() << 0;
    QTest::newRow("no records") << appFile({}) << "没有数据！" << QStringList() << 0;
    QTest::newRow("not XML") << QByteArray("<downloadsms>\r\n<smsrec>") << "*" << QStringList() << 0;
    // Text that cannot be decoded does not cost the message: the record is still stored, with a
    // notice beside it.
    QTest::newRow("text not Base64") << appFile(row({"<mobileno>10086</mobileno><smsinfo>@@@</smsinfo><smstime>2024-03-05 09:00:00</smstime>"}))
                                     << "" << row({"Base64数据无效!"}) << 1;
    // The broken record in the middle is left out and the ones on either side are stored. The
    // notice gives its place counted from 1, here 第2条, and quotes it as it was sent.
    QTest::newRow("a record beyond mending among good ones")
        << appFile(row({appRecord(QStringLiteral("10086"), QStringLiteral("一"), QStringLiteral("2024-03-05 09:00:00")),
                        "<mobileno>10010</mobileno><smstime>x",
                        appRecord(QStringLiteral("10086"), QStringLiteral("AT&T"), QStringLiteral("2024-03-05 09:01:00"))}))
        << "" << row({"以下记录格式有误，没有读入：\r\n第2条：<mobileno>10010</mobileno><smstime>x"}) << 2;
    // An empty record is passed over without a notice. Because the file does hold a record
    // element, the result is not the "没有数据！" of a file with none.
    QTest::newRow("record the app could not send") << appFile(row({""})) << "" << QStringList() << 0;
}

void TestSmsDownload::unreadableFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, problem);
    QFETCH(QStringList, notices);
    QFETCH(int, filed);
    m_folder->write(SmsDownload::exchangeFileName(), content);
    const SmsDownload::Result result = SmsDownload::fileDownload(Database::connection(), SmsDownload::Left::AppFile);
    if (problem == QLatin1String("*"))
        QVERIFY(!result.problem.isEmpty());
    else
        QCOMPARE(result.problem, problem);
    QCOMPARE(result.notices, notices);
    // QCOMPARE wants the same type on both sides, hence the cast of size() to int.
    QCOMPARE(int(inbox().size()), filed);
}

void TestSmsDownload::agentSender_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("number");
    // With a name in front, the number is what stands between the angle brackets.
    QTest::newRow("name and number") << "\"张三\" <13912345678>" << "13912345678";
    QTest::newRow("name and +86 number") << "\"Li Si\" <+8613912345678>" << "13912345678";
    // Spaces go first, leaving +8613912345678, and then the prefix is taken off as for a number
    // sent by an app.
    QTest::newRow("in groups") << "+86 139 1234 5678" << "13912345678";
    QTest::newRow("with hyphens") << "139-1234-5678" << "13912345678";
    QTest::newRow("plain") << "10086" << "10086";
    QTest::newRow("86 mobile") << "8613912345678" << "13912345678";
    // A sender with no digits gives an empty number; the name is not put in its place.
    QTest::newRow("no digits") << "张三" << "";
}

void TestSmsDownload::agentSender()
{
    QFETCH(QString, sender);
    QFETCH(QString, number);
    QCOMPARE(SmsDownload::agentSender(sender), number);
}

// Windows Mobile ---------------------------------------------------------------------------------

void TestSmsDownload::usePhoneFolder()
{
    // Turns the phone calls of PhoneExchange and the bridge towards the folder in m_phone. The
    // Windows Mobile, upload and bridge tests call it before they prepare the phone or start a
    // run.
    useSimulatedPhone(m_phone);
}

void TestSmsDownload::script(const QString &group, const QVariantMap &values)
{
    // Sets how the simulated phone answers: the group "remote" holds its connection, file and
    // process faults, and "bridge" maps the name of a call to the code it returns. Has to be set
    // before the run that should meet it.
    scriptPhone(m_phone, group, values);
}

void TestSmsDownload::installAgent(const QString &name, const QString &folder, const QString &version)
{
    // The agent is the fake's Python source under the .exe name the program looks for. The folder
    // decides whose copy it is: the program folder for one still to be copied, m_phone for one
    // already on the phone.
    QFile peer(QStringLiteral(TAVOLI_PEERS_DIR "/fake_tagent.py"));
    QVERIFY(peer.open(QIODevice::ReadOnly));
    QFile agent(folder + QLatin1Char('/') + name);
    QVERIFY(agent.open(QIODevice::WriteOnly));
    // The version goes in as a Python comment, so the script runs as before; the fake reports it
    // in agent.log, which tells two copies apart. The newline in front gives it a line of its own.
    agent.write(peer.readAll() + "\n# version: " + version.toUtf8() + "\n");
}

namespace {

QList<QJsonObject> agentRuns(const QString &phone)
{
    // The fake agent adds one JSON object per run to agent.log. A phone without that file gives an
    // empty list, which the tests read as "the agent did not run".
    QList<QJsonObject> out;
    QFile log(phone + QStringLiteral("/agent.log"));
    if (log.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : log.readAll().split('\n')) {
            if (!line.isEmpty())
                out << QJsonDocument::fromJson(line).object();
        }
    }
    return out;
}

QByteArray agentListing(const QStringList &senders)
{
    // Numbers the messages from 1 and dates them from 10:00, a minute apart: the first is 第1条 at
    // 10:00, the second 第2条 at 10:01. Good for up to 60 senders, as the minute is not carried into
    // the hour.
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<SMSResult>\r\n");
    int minute = 0;
    for (const QString &sender : senders) {
        // The date is written short on purpose, so the filing has to pad it. The sender is escaped
        // because a form like "name" <number> would otherwise be read as an element.
        text += QStringLiteral("<SMSRec><Subject>第%1条</Subject><Sender>%2</Sender><RecTime>2024-3-5 10:%3:00</RecTime></SMSRec>\r\n")
                    .arg(minute + 1)
                    .arg(sender.toHtmlEscaped())
                    .arg(minute, 2, 10, QLatin1Char('0'));
        ++minute;
    }
    return Gbk::encode(text + QStringLiteral("</SMSResult>\r\n"));
}

} // namespace

void TestSmsDownload::windowsMobileAgentListsMessages()
{
    usePhoneFolder();
    // The card's folder has its English name here and is called 存储卡 in the other tests; the run
    // has to find either one.
    QVERIFY(QDir(m_phone).mkpath(QStringLiteral("Storage Card")));
    installAgent(QStringLiteral("TAgentDS.exe"), m_folder->path(), QStringLiteral("1"));
    m_folder->write(QStringLiteral("MAPIlib.dll"), "MZ mapi");
    QFile store(m_phone + QStringLiteral("/sms_store.lst"));
    QVERIFY(store.open(QIODevice::WriteOnly));
    // What the fake agent will list as the phone's messages: one sender with a name and brackets,
    // one in groups of digits.
    store.write(agentListing({QStringLiteral("\"张三\" <13912345678>"), QStringLiteral("+86 139 1234 5679")}));
    // Closing writes the buffered bytes out before the agent, a process of its own, reads the
    // file.
    store.close();

    PhoneExchange exchange(nullptr);
    const SmsDownload::PathRun run = SmsDownload::runWindowsMobile(exchange);
    QCOMPARE(run.warnings, QStringList());
    QCOMPARE(run.left, SmsDownload::Left::AgentFile);
    QVERIFY(QFile::exists(m_phone + QStringLiteral("/MAPIlib.dll")));
    const QList<QJsonObject> runs = agentRuns(m_phone);
    QCOMPARE(runs.size(), 1);
    // The agent is told which card was found, as a phone path with a backslash.
    QCOMPARE(runs.at(0).value(QStringLiteral("storage")).toString(), QStringLiteral("\\Storage Card"));

    const SmsDownload::Result result = SmsDownload::fileDownload(Database::connection(), run.left);
    QCOMPARE(SmsDownload::report(result.filed), QStringLiteral("下载完成，新短信：2，重复短信：0"));
    const Rows rows = inbox();
    // The agent's Subject is what ends up as the message text, and the sender is reduced to its
    // plain number.
    QCOMPARE(rows.at(0).mid(0, 3), (row({"13912345678", "2024-03-05 10:00:00", "第1条"})));
    QCOMPARE(rows.at(1).mid(0, 3), (row({"13912345679", "2024-03-05 10:01:00", "第2条"})));
}

void TestSmsDownload::windowsMobileFailures_data()
{
    // The fault names the one thing that goes wrong. The two flags then tell how far the run got:
    // whether the agent's program reached the phone, and whether it was started.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<bool>("agentCopied");
    QTest::addColumn<bool>("agentRan");
    QTest::newRow("no phone") << "no phone" << "请检查是否正确安装了ActiveSync并联接上了手机。" << false << false;
    QTest::newRow("no storage card") << "no card" << "不存在存储卡" << false << false;
    QTest::newRow("old result not deletable") << "undeletable" << "Error Code:001" << false << false;
    // The agent is present in the program folder here and still is not copied, so the library is
    // dealt with before the agent.
    QTest::newRow("no MAPIlib.dll") << "no dll" << "Error Code:002a" << false << false;
    QTest::newRow("no agent") << "no agent" << "Error Code:002" << false << false;
    // The copy stays on the phone although starting it failed.
    QTest::newRow("agent does not start") << "no start" << "Error Code:004" << true << false;
    QTest::newRow("agent leaves no result") << "silent" << PhoneExchange::agentSilentText() << true << true;
}

void TestSmsDownload::windowsMobileFailures()
{
    QFETCH(QString, fault);
    QFETCH(QString, warning);
    QFETCH(bool, agentCopied);
    QFETCH(bool, agentRan);
    usePhoneFolder();
    // Everything the row's fault does not concern is put in place, so the run gets as far as the
    // step in question and stops there and not earlier.
    if (fault != QLatin1String("no card"))
        QVERIFY(QDir(m_phone).mkpath(QStringLiteral("存储卡")));
    if (fault != QLatin1String("no agent"))
        installAgent(QStringLiteral("TAgentDS.exe"), m_folder->path(), QStringLiteral("1"));
    if (fault != QLatin1String("no dll"))
        m_folder->write(QStringLiteral("MAPIlib.dll"), "MZ mapi");
    if (fault == QLatin1String("no phone"))
        script(QStringLiteral("remote"), {{QStringLiteral("connected"), QStringLiteral("false")}});
    if (fault == QLatin1String("no start"))
        script(QStringLiteral("remote"), {{QStringLiteral("processFails"), QStringLiteral("true")}});
    // The old result must exist for its deletion to be tried, and the script makes the phone
    // refuse that one path.
    if (fault == QLatin1String("undeletable")) {
        QFile old(m_phone + QStringLiteral("/存储卡/resultsms.lst"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        script(QStringLiteral("remote"), {{QStringLiteral("undeletable"), QStringLiteral("\\存储卡\\resultsms.lst")}});
    }
    // The agent starts and logs its run but writes no result. The script file is flushed when it
    // goes out of scope at the end of this block, before the agent can read it.
    if (fault == QLatin1String("silent")) {
        QFile steps(m_phone + QStringLiteral("/agent_script"));
        QVERIFY(steps.open(QIODevice::WriteOnly));
        steps.write("none\n");
    }
    PhoneExchange exchange(nullptr);
    const SmsDownload::PathRun run = SmsDownload::runWindowsMobile(exchange);
    // Whatever the fault, the run leaves nothing to file and gives exactly one warning.
    QCOMPARE(run.left, SmsDownload::Left::Nothing);
    QCOMPARE(run.warnings, QStringList{warning});
    QCOMPARE(!agentRuns(m_phone).isEmpty(), agentRan);
    QCOMPARE(QFile::exists(m_phone + QStringLiteral("/TAgentDS.exe")), agentCopied);
}

void TestSmsDownload::agentOnThePhoneIsUsedAsItIs()
{
    usePhoneFolder();
    QVERIFY(QDir(m_phone).mkpath(QStringLiteral("存储卡")));
    // Two copies with different marks: "new" in the program folder, "old" on the phone. The run
    // has to start the phone's copy and must not write over it.
    installAgent(QStringLiteral("TAgentDS.exe"), m_folder->path(), QStringLiteral("new"));
    installAgent(QStringLiteral("TAgentDS.exe"), m_phone, QStringLiteral("old"));
    m_folder->write(QStringLiteral("MAPIlib.dll"), "MZ mapi");
    QFile onPhone(m_phone + QStringLiteral("/TAgentDS.exe"));
    QVERIFY(onPhone.open(QIODevice::ReadOnly));
    // The bytes before the run, compared with those after it. The version in the log shows which
    // copy ran; this shows that the file itself was not replaced.
    const QByteArray before = onPhone.readAll();
    onPhone.close();

    PhoneExchange exchange(nullptr);
    QCOMPARE(SmsDownload::runWindowsMobile(exchange).left, SmsDownload::Left::AgentFile);
    const QList<QJsonObject> runs = agentRuns(m_phone);
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.at(0).value(QStringLiteral("version")).toString(), QStringLiteral("old"));
    QVERIFY(onPhone.open(QIODevice::ReadOnly));
    QCOMPARE(onPhone.readAll(), before);
    // An empty store lists nothing.
    QCOMPARE(SmsDownload::fileDownload(Database::connection(), SmsDownload::Left::AgentFile).problem, QStringLiteral("没有数据！"));
}

void TestSmsDownload::uploadAgent_data()
{
    // The step is the line the fake agent obeys: succeed, fail with a message, or leave no answer.
    // The list flag says whether tupwin.xml lies in the program folder.
    QTest::addColumn<QByteArray>("step");
    QTest::addColumn<bool>("list");
    QTest::addColumn<QString>("error");
    QTest::newRow("stored") << QByteArray("ok") << true << QString();
    // The agent's own words, 满了, are not shown. A failing agent and a silent one give the same
    // general text.
    QTest::newRow("agent failed") << QByteArray("error:满了") << true << PhoneExchange::uploadFailedText();
    QTest::newRow("agent silent") << QByteArray("none") << true << PhoneExchange::uploadFailedText();
    // Without the list the agent's step does not matter: the upload ends with its own error code
    // and no list reaches the phone.
    QTest::newRow("no list") << QByteArray("ok") << false << "Error Code:002_1";
}

void TestSmsDownload::uploadAgent()
{
    QFETCH(QByteArray, step);
    QFETCH(bool, list);
    QFETCH(QString, error);
    usePhoneFolder();
    QVERIFY(QDir(m_phone).mkpath(QStringLiteral("存储卡")));
    installAgent(QStringLiteral("TAgentUpPB.exe"), m_folder->path(), QStringLiteral("1"));
    if (list)
        m_folder->write(QStringLiteral("tupwin.xml"), "<upwin/>");
    QFile steps(m_phone + QStringLiteral("/agent_script"));
    QVERIFY(steps.open(QIODevice::WriteOnly));
    steps.write(step + "\n");
    // Closed here so that the agent finds the step on disk when it starts.
    steps.close();
    PhoneExchange exchange(nullptr);
    // Filled by the upload: it stays empty on success and holds the error text otherwise, in step
    // with the returned bool.
    QString said;
    // A poll a row: room for a slow machine to start the agent.
    QCOMPARE(exchange.runUploadAgent(100, said), error.isEmpty());
    QCOMPARE(said, error);
    // The list is on the phone whenever there was one to send, including the rows where the agent
    // then fails or stays silent.
    QCOMPARE(QFile::exists(m_phone + QStringLiteral("/tupwin.xml")), list);
}

// The phone-suite bridge ----------------------------------------------------------------------------

namespace {

QJsonObject storedMessage(int flags, const QVariant &text, const QString &number, const QString &time, int offset = 0)
{
    // Two addresses go into each message: a fixed number of kind 1 and the given one of kind 2.
    // Filing must pick the second, and the fixed number in a stored row would show that the wrong
    // one was taken.
    QJsonObject message{{QStringLiteral("flags"), flags},
                        {QStringLiteral("addresses"), QJsonArray{QJsonObject{{QStringLiteral("kind"), 1}, {QStringLiteral("number"), QStringLiteral("8613800138000")}},
                                                                 QJsonObject{{QStringLiteral("kind"), 2}, {QStringLiteral("number"), number}}}},
                        {QStringLiteral("time"), time},
                        {QStringLiteral("offset"), offset}};
    // An invalid QVariant leaves the "text" key out altogether, which is not the same as a message
    // whose text is empty.
    if (text.isValid())
        message.insert(QStringLiteral("text"), text.toString());
    return message;
}

} // namespace

void TestSmsDownload::bridgeReadsTheStore()
{
    usePhoneFolder();
    // Four messages, of which two are to be stored. Flags 1 and 0x21 are taken and 3 is not: the
    // first two have 01 as their lowest two bits, 3 has 11. The third message has no text and is
    // passed over.
    const QJsonArray store{storedMessage(1, QStringLiteral("a<b 你好"), QStringLiteral("+8613912345678"), QStringLiteral("2024-03-05T10:00:00")),
                           storedMessage(3, QStringLiteral("sent, not taken"), QStringLiteral("10086"), QStringLiteral("2024-03-05T10:01:00")),
                           storedMessage(1, QVariant(), QStringLiteral("10086"), QStringLiteral("2024-03-05T10:02:00")),
                           storedMessage(0x21, QStringLiteral("second"), QStringLiteral("10086"), QStringLiteral("2024-03-05T10:03:00"), 480)};
    QFile inboxFile(m_phone + QStringLiteral("/inbox.json"));
    QVERIFY(inboxFile.open(QIODevice::WriteOnly));
    inboxFile.write(QJsonDocument(store).toJson());
    inboxFile.close();

    SilentProgress progress;
    const SmsDownload::PathRun run = SmsDownload::runBridge(&progress);
    QCOMPARE(run.warnings, QStringList());
    QCOMPARE(run.left, SmsDownload::Left::BridgeFile);
    // The progress covers all four messages, the two that are not stored included.
    QCOMPARE(progress.steps(), 4);
    const SmsDownload::Result result = SmsDownload::fileDownload(Database::connection(), run.left);
    QCOMPARE(result.notices, QStringList());
    const Rows rows = inbox();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).mid(0, 3), (row({"13912345678", "2024-03-05 10:00:00", "a<b 你好"})));
    // The offset is in minutes and is added to the time: 10:03 and 480 minutes, or eight hours,
    // give 18:03. The first message has offset 0 and keeps its 10:00.
    QCOMPARE(rows.at(1).mid(0, 3), (row({"10086", "2024-03-05 18:03:00", "second"})));
}

void TestSmsDownload::bridgeFailures_data()
{
    // Each row makes one bridge call return a code. The warnings are compared in full, and
    // "closed" says whether the connection has to be closed afterwards. The number after the last
    // underscore or colon is the returned code plus 888: 1 gives 889, 7 gives 895.
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<bool>("closed");
    // The 7 before the underscore is the connectOut value scripted in bridgeFailures. No
    // connection came about, so there is nothing to close, unlike in the rows below.
    QTest::newRow("no link") << "connect" << 5
                             << row({"初始化错误，请确认该电脑已经安装了pc套件并可与nokia正常通讯。\r\n\r\nErrorCode:7_893"}) << false;
    QTest::newRow("not ready") << "getId" << 5 << row({"请确认是否正确安装了PC套件？\r\nErrorCode:0_893"}) << true;
    QTest::newRow("801 id list") << "idList" << 1 << row({"ErrorCode:801_889"}) << true;
    QTest::newRow("802 begin") << "begin" << 2 << row({"ErrorCode:802_890"}) << true;
    QTest::newRow("803 free") << "free" << 3 << row({"ErrorCode:803_891"}) << true;
    QTest::newRow("804 item") << "getItem" << 4 << row({"ErrorCode:804_892"}) << true;
    QTest::newRow("805 end") << "end" << 6 << row({"\r\nErrorCode:805_894"}) << true;
    // By the time closing fails the messages have been written, so this run warns and still leaves
    // its file to be filed.
    QTest::newRow("close fails") << "close" << 7 << row({"Close Error:895"}) << true;
}

void TestSmsDownload::bridgeFailures()
{
    QFETCH(QString, call);
    QFETCH(int, code);
    QFETCH(QStringList, warnings);
    QFETCH(bool, closed);
    usePhoneFolder();
    QFile inboxFile(m_phone + QStringLiteral("/inbox.json"));
    QVERIFY(inboxFile.open(QIODevice::WriteOnly));
    inboxFile.write(QJsonDocument(QJsonArray{storedMessage(1, QStringLiteral("x"), QStringLiteral("10086"), QStringLiteral("2024-03-05T10:00:00"))})
                        .toJson());
    inboxFile.close();
    script(QStringLiteral("bridge"), {{call, code}, {QStringLiteral("connectOut"), 7}});

    // No progress object is passed, so the run has to work without one.
    const SmsDownload::PathRun run = SmsDownload::runBridge(nullptr);
    QCOMPARE(run.warnings, warnings);
    // Only the failed close still leaves a file; a failure in any of the other calls leaves none.
    QCOMPARE(run.left == SmsDownload::Left::BridgeFile, call == QLatin1String("close"));
    QFile log(m_phone + QStringLiteral("/bridge.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString calls = QString::fromUtf8(log.readAll());
    // The two closing calls belong together: after a connection both are in the log, without one
    // neither is.
    QCOMPARE(calls.contains(QStringLiteral("TV_DAClosePB 1")), closed);
    QCOMPARE(calls.contains(QStringLiteral("TV_DisConnect")), closed);
}

// Android on USB ------------------------------------------------------------------------------------

void TestSmsDownload::startApp(const QStringList &records, const QStringList &arguments)
{
    // Five times the pace set by init, because the app is a separate process that answers line by
    // line.
    setDevicePace(0.05);
    // The package must exist for the run to install it. Its content does not matter, as the fake
    // adb takes it.
    QFile apk(m_folder->file(QStringLiteral("TGetMySms.apk")));
    QVERIFY(apk.open(QIODevice::WriteOnly));
    apk.write("PK fake");
    apk.close();
    // One record to a line, so a record must not contain a line break. The extra arguments go to
    // the fake app and change how it behaves in the dialogue.
    m_folder->write(QStringLiteral("records.txt"), records.join(QLatin1Char('\n')).toUtf8() + "\n");
    m_app = std::make_unique<SerialPeer>(QStringLiteral("fake_android_app.py"), QStringLiteral("127.0.0.1"),
                                         QStringList{QStringLiteral("--records"), m_folder->file(QStringLiteral("records.txt"))} + arguments,
                                         m_folder->file(QStringLiteral("app.log")));
    // Stops waiting as soon as the app is ready or has ended, so an app that fails at its start
    // does not use up the 20 seconds. The check after it tells the two cases apart.
    QTRY_VERIFY_WITH_TIMEOUT(m_app->ready() || !m_app->running(), Patience::ms(20000));
    QVERIFY(m_app->ready());
}

void TestSmsDownload::usbDownloadsAndRemovesTheApp()
{
    startApp({appRecord(QStringLiteral("+8613912345678"), QStringLiteral("取件 100%"), QStringLiteral("2024-03-05 09:00:00")),
              appRecord(QStringLiteral("10086"), QStringLiteral("余额"), QStringLiteral("2024-03-05 09:01:00"))});
    PhoneExchange exchange(nullptr);
    const SmsDownload::PathRun run = SmsDownload::runUsb(exchange);
    QCOMPARE(run.warnings, QStringList());
    QCOMPARE(run.left, SmsDownload::Left::AppFile);
    QCOMPARE(exchange.recordsRead(), 2);

    const QList<QStringList> calls = adbCalls();
    // The order matters: the app has to be installed before it is started, the port forwarded
    // before the dialogue, and the removal comes last.
    QCOMPARE(calls.size(), 6);
    QCOMPARE(calls.at(2).first(), QStringLiteral("install"));
    QVERIFY(calls.at(2).last().endsWith(QStringLiteral("TGetMySms.apk")));
    QCOMPARE(calls.at(3), (row({"shell", "am", "start", "-n", "ttt.tgetsms/.TGetSmsAct"})));
    // Connections to port 2000 on the computer are passed to port 2001 on the phone, where the app
    // listens.
    QCOMPARE(calls.at(4), (row({"forward", "tcp:2000", "tcp:2001"})));
    QCOMPARE(calls.at(5), (row({"uninstall", "ttt.tgetsms"})));
    // One "goon" more than there are records: two records take three.
    QCOMPARE(m_app->log().filter(QStringLiteral("line ")),
             (row({"line hello", "line goon", "line goon", "line goon"})));

    const SmsDownload::Result result = SmsDownload::fileDownload(Database::connection(), run.left);
    QCOMPARE(SmsDownload::report(result.filed), QStringLiteral("下载完成，新短信：2，重复短信：0"));
    // Shows that the percent sign, special to formatting functions, comes through the dialogue and
    // the filing unchanged.
    QCOMPARE(inbox().at(0).mid(0, 3), (row({"13912345678", "2024-03-05 09:00:00", "取件 100%"})));
}

void TestSmsDownload::usbDialogues_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("warning");
    // How many records the exchange file must hold after the run, whatever the run returned. -1
    // means that the file must have no content.
    QTest::addColumn<int>("kept");
    // The announced count is not a limit: the app says one, sends three, and all three are kept.
    QTest::newRow("more than announced") << 3 << row({"--count", "1"}) << QString() << 3;
    // Without the closing "bye" the run counts as failed, yet the record received before that
    // stays in the file.
    QTest::newRow("never bye") << 1 << row({"--no-bye"}) << "下载失败：ErrorCode:204\r\n传输失败：" << 1;
    // Nothing to send is a success: the run gives no warning and leaves a complete document
    // without records, which only the filing reports as having no data.
    QTest::newRow("nothing to send") << 0 << row({"--count", "0"}) << QString() << 0;
    // The app answers with a word where a number is due, so the dialogue ends before a record is
    // asked for.
    QTest::newRow("no count") << 1 << row({"--count", "ready"})
                              << "下载失败：ErrorCode:203(0)\r\n握手失败。请重新启动一下手机再试。" << -1;
}

void TestSmsDownload::usbDialogues()
{
    QFETCH(int, records);
    QFETCH(QStringList, arguments);
    QFETCH(QString, warning);
    QFETCH(int, kept);
    QStringList lines;
    for (int i = 0; i < records; ++i)
        lines << appRecord(QStringLiteral("10086"), QStringLiteral("第%1条").arg(i + 1), QStringLiteral("2024-03-05 09:0%1:00").arg(i));
    startApp(lines, arguments);
    PhoneExchange exchange(nullptr);
    const SmsDownload::PathRun run = SmsDownload::runUsb(exchange);
    if (warning.isEmpty()) {
        QCOMPARE(run.warnings, QStringList());
        QCOMPARE(run.left, SmsDownload::Left::AppFile);
    } else {
        QCOMPARE(run.warnings.size(), 1);
        // Only the start is compared, as the warning may go on after the fixed words.
        QVERIFY2(run.warnings.at(0).startsWith(warning), qPrintable(run.warnings.at(0)));
        QCOMPARE(run.left, SmsDownload::Left::Nothing);
    }
    // The app is removed after failed dialogues too, and removal is the last call in each case.
    QCOMPARE(adbCalls().last(), (row({"uninstall", "ttt.tgetsms"})));
    const QByteArray file = m_folder->read(SmsDownload::exchangeFileName());
    if (kept < 0) {
        QVERIFY(file.isEmpty());
        return;
    }
    QCOMPARE(int(file.count("<smsrec>")), kept);
    if (kept == 0)
        QCOMPARE(file, QByteArray("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<downloadsms>\r\n</downloadsms>\r\n"));
    // The kind of file is given here and not taken from run.left, because the "never bye" run
    // returns Nothing while its one record is on disk and can still be filed.
    const SmsDownload::Result result = SmsDownload::fileDownload(Database::connection(), SmsDownload::Left::AppFile);
    QCOMPARE(result.problem, kept == 0 ? QStringLiteral("没有数据！") : QString());
    QCOMPARE(int(inbox().size()), kept);
}

void TestSmsDownload::usbCancelKeepsRecordsAndRemovesTheApp()
{
    QStringList lines;
    for (int i = 0; i < 5; ++i)
        lines << appRecord(QStringLiteral("10086"), QStringLiteral("第%1条").arg(i + 1), QStringLiteral("2024-03-05 09:0%1:00").arg(i));
    // A line without its text's end is shown, not filed.
    lines[0] = QStringLiteral("<mobileno>10086</mobileno><smsinfo>5Y+W");
    startApp(lines);
    // Cancels at the third record of five. The first of those three is only shown, so the second
    // and third are the two that get filed.
    SilentProgress progress(3);
    PhoneExchange exchange(&progress);
    QStringList told;
    // Collects the lines the exchange shows while it runs; the broken first record has to appear
    // here word for word.
    exchange.setTell([&told](const QString &text) { told << text; });
    const SmsDownload::PathRun run = SmsDownload::runUsb(exchange);
    QCOMPARE(run.warnings, QStringList());
    QCOMPARE(run.left, SmsDownload::Left::AppFile);
    QCOMPARE(told, QStringList{lines.at(0)});
    // This is the total of five, not the three records taken before the cancel.
    QCOMPARE(progress.steps(), 5);
    // The app writes its log in its own process and may do so after runUsb has returned, so the
    // line is waited for. Counting the "goon" lines comes after it, when those are sure to be
    // written.
    QTRY_VERIFY_WITH_TIMEOUT(m_app->log().contains(QStringLiteral("line <quit>quit</quit>")), Patience::ms(5000));
    // Three requests for three records; "quit" goes out where the fourth request would have been.
    QCOMPARE(m_app->log().filter(QStringLiteral("line goon")).size(), 3);
    QCOMPARE(adbCalls().last(), (row({"uninstall", "ttt.tgetsms"})));
    const SmsDownload::Result result = SmsDownload::fileDownload(Database::connection(), run.left);
    QCOMPARE(result.filed.inserted, 2);
    QCOMPARE(inbox().at(0).at(2), QStringLiteral("第2条"));
}

void TestSmsDownload::usbFailedPreparationLeavesTheAppAlone()
{
    // In the raw string the \n stays two characters, which JSON then reads as a line break in
    // adb's answer.
    m_folder->write(QStringLiteral("adb.json"), QByteArray(R"({"install": "Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]\n"})"));
    // Tells the fake adb which script to follow. It is read from the environment, so it must be
    // set before the run calls adb.
    qputenv("FAKE_ADB_SCRIPT", m_folder->file(QStringLiteral("adb.json")).toUtf8());
    startApp({});
    PhoneExchange exchange(nullptr);
    const SmsDownload::PathRun run = SmsDownload::runUsb(exchange);
    QCOMPARE(run.warnings, QStringList{QStringLiteral("初始化出错：ErrorCode:002")});
    // The run did not get its app onto the phone, so it must not remove one either.
    for (const QStringList &call : adbCalls())
        QVERIFY(call.first() != QLatin1String("uninstall"));
    // The run ends before it opens the dialogue, although the fake app is up and waiting.
    QVERIFY(!m_app->log().contains(QStringLiteral("connected")));
}

// Wi-Fi ---------------------------------------------------------------------------------------------

std::unique_ptr<DeviceHub> TestSmsDownload::makeHub()
{
    // A longer pace than the USB dialogues take. The code and the address given to the hub must be
    // those the tests give to WifiPhonePeer, or the two will not find each other.
    setDevicePace(0.2);
    return startWifiHub(m_settings, QStringLiteral("1234"), {QStringLiteral("127.0.0.2")});
}

void TestSmsDownload::wifiAsksForTheDays_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("begin");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QString>("first");
    const QDate day(2024, 3, 5);
    // The bounds are milliseconds since 1970: 1709596800000 is 2024-03-05 00:00 UTC, and
    // 1709683200000 is 86400000 more, the next midnight. The end day is therefore included in
    // full.
    const QString oneDay = QStringLiteral("<TSCMD=1/><WHERE=date >=1709596800000 and date <=1709683200000/>");
    // Shanghai and UTC expect the same numbers: the days are cut at midnight UTC whatever the
    // computer's time zone.
    QTest::newRow("a day in Shanghai") << QByteArray("Asia/Shanghai") << day << day << oneDay;
    QTest::newRow("a day in UTC") << QByteArray("UTC") << day << day << oneDay;
    // A null begin drops the lower bound and leaves only the end of the last day.
    QTest::newRow("up to a day") << QByteArray("Asia/Shanghai") << QDate() << day << "<TSCMD=1/><WHERE=date <=1709683200000/>";
    // With both dates null the condition is empty, and the request goes out all the same.
    QTest::newRow("dialog cancelled") << QByteArray("Asia/Shanghai") << QDate() << QDate() << "<TSCMD=1/><WHERE=/>";
}

void TestSmsDownload::wifiAsksForTheDays()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDate, begin);
    QFETCH(QDate, end);
    QFETCH(QString, first);
    const QByteArray previous = qgetenv("TZ");
    qputenv("TZ", zone);
    // The C library takes up a changed TZ when tzset is called.
    tzset();
    // Runs however the function is left, also when a failed check returns early, so the next row
    // does not inherit this zone.
    const auto restoreZone = qScopeGuard([&] {
        qputenv("TZ", previous);
        tzset();
    });
    m_folder->write(QStringLiteral("records.txt"),
                    appRecord(QStringLiteral("+8613912345678"), QStringLiteral("无线"), QStringLiteral("2024-03-05 12:00:00")).toUtf8() + "\n");
    WifiPhonePeer phone(m_folder->path(), QStringLiteral("127.0.0.2"), QStringLiteral("MI"), QStringLiteral("1234"),
                        {QStringLiteral("--records"), m_folder->file(QStringLiteral("records.txt"))});
    QTRY_VERIFY_WITH_TIMEOUT(phone.ready() || !phone.running(), Patience::ms(20000));
    QVERIFY(phone.ready());
    // Started only once the phone is ready to answer. It is declared before the phones taken from
    // it, so it is destroyed after them.
    const auto hub = makeHub();
    const auto phones = PhoneExchange::wifiPhones(hub->wifi());
    SilentProgress progress;
    PhoneExchange exchange(&progress);
    const SmsDownload::PathRun run = SmsDownload::runWifi(exchange, *phones, begin, end);
    QCOMPARE(run.warnings, QStringList());
    QCOMPARE(run.left, SmsDownload::Left::AppFile);
    // Exactly one line may arrive over TCP, the request with its condition. The command that opens
    // the download goes by UDP and is checked next.
    QCOMPARE(phone.logged(QStringLiteral("tcp ")), QStringList{QStringLiteral("tcp ") + first});
    QVERIFY(!phone.logged(QStringLiteral("udp <SCMD=1/>")).isEmpty());
    QCOMPARE(SmsDownload::fileDownload(Database::connection(), run.left).filed.inserted, 1);
    QCOMPARE(inbox().at(0).mid(0, 3), (row({"13912345678", "2024-03-05 12:00:00", "无线"})));
}

void TestSmsDownload::wifiPhoneThatWillNot_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("warning");
    QTest::newRow("refuses") << row({"--refuse", "1"}) << "手机端拒绝了下载短信息。";
    QTest::newRow("stays silent") << row({"--ignore", "1"}) << "手机端应答超时。";
    // Only the fixed start of this warning is given, up to the line break; the test compares
    // beginnings.
    QTest::newRow("no session port") << row({"--no-tcp"}) << "下载失败：ErrorCode:202\r\n连接出错：\r\n";
}

void TestSmsDownload::wifiPhoneThatWillNot()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, warning);
    WifiPhonePeer phone(m_folder->path(), QStringLiteral("127.0.0.2"), QStringLiteral("MI"), QStringLiteral("1234"), arguments);
    QTRY_VERIFY_WITH_TIMEOUT(phone.ready() || !phone.running(), Patience::ms(20000));
    QVERIFY(phone.ready());
    const auto hub = makeHub();
    const auto phones = PhoneExchange::wifiPhones(hub->wifi());
    PhoneExchange exchange(nullptr);
    const SmsDownload::PathRun run = SmsDownload::runWifi(exchange, *phones, QDate(), QDate());
    QCOMPARE(run.left, SmsDownload::Left::Nothing);
    QCOMPARE(run.warnings.size(), 1);
    QVERIFY2(run.warnings.at(0).startsWith(warning), qPrintable(run.warnings.at(0)));
    // In none of the three cases does a request reach the phone over TCP.
    QVERIFY(phone.logged(QStringLiteral("tcp ")).isEmpty());
}

// The class is declared in a .cpp, so the file moc makes from it has to be included below; without
// it the Q_OBJECT members would be undefined at link time.
QTEST_MAIN(TestSmsDownload)
#include "test_sms_download.moc"
