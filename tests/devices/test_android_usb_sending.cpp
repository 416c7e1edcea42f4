/*
 * Runs the outbox through DeviceService against a scripted adb and a scripted phone app. A test
 * prepares what adb prints and how the app replies, puts rows into Ready_sms and calls run(),
 * which builds a new service and returns when the run has ended. The outcome is then read from
 * several sides: the logged results, the rows still waiting, the service's log lines, the recorded
 * adb calls and the app's own log. Script and app have to be in place before run(), since the
 * service talks to them from its first step.
 */
#include "devices/AdbBridge.h"
#include "devices/AndroidUsbTransport.h"
#include "devices/DeviceService.h"
#include "devices/OutboxRepository.h"
#include "devices/TimingProfile.h"

#include "AdbLog.h"
#include "OutboxRows.h"
#include "SchemaFixture.h"
#include "ServiceRun.h"
#include "SerialPeers.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using Calls = QList<QStringList>;
Q_DECLARE_METATYPE(Calls)

namespace {

// The window side as far as a run uses it: what it was told and the cursor it was asked for.
class WatchingUser : public DeviceServiceHost
{
public:
    void warn(const QString &text) override { warnings << text; }
    // Questions are answered with no and with no text, so a run cannot get any further by way of
    // an answer.
    bool askYesNo(const QString &) override { return false; }
    std::optional<QString> askText(const QString &, const QString &) override { return std::nullopt; }
    // Keeps each change in order, so a test can see that the cursor was switched on and off again
    // for each run.
    void busyCursor(bool on) override { cursor << on; }
    bool customerEditorOpen() override { return false; }
    void openCustomer(int) override {}
    void pickCustomers(const CustomerFilter &) override {}

    QStringList warnings;
    QList<bool> cursor;
};

} // namespace

// The outbox through an Android phone on USB: the fake adb of tests/peers first on PATH, the
// sending app (fake_android_app.py) on the forwarded port 127.0.0.1:2000.
class TestAndroidUsbSending : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void matchesPattern_data();
    void matchesPattern();
    void sendsAndRemovesTheApp_data();
    void sendsAndRemovesTheApp();
    void failedStartLeavesTheOutboxIdle_data();
    void failedStartLeavesTheOutboxIdle();
    void appThatGoesSilentEndsTheRun();

private:
    void startApp(const QString &replies);
    void scriptAdb(const QJsonObject &script);
    void queue(int count);
    // A run through the service until it ends; without a host warnings go to the log.
    void run(DeviceServiceHost *host = nullptr);
    // The leading :: reaches the free function of the same name; without it the method would find
    // itself.
    Calls adbCalls() const { return ::adbCalls(m_folder->file(QStringLiteral("adb.log"))); }
    Calls startCalls() const;
    // A list with a single call in it, so that it can be added to the calls of a start.
    static Calls uninstallCall() { return {{QStringLiteral("uninstall"), QStringLiteral("ttt.tmyandroid.tsendsms")}}; }

    std::unique_ptr<TempProgramFolder> m_folder;
    QString m_program; // the program folder, with a blank in its name
    std::unique_ptr<SerialPeer> m_app;
    std::unique_ptr<DeviceService> m_service;
    WatchingUser m_user;
    QStringList m_lines;
};

void TestAndroidUsbSending::initTestCase()
{
    // Shortens the device code's waits; the silent app would otherwise hold up the run for its
    // full time limit.
    TimingProfile::setScale(0.05);
    // Set once for the whole class, because doing it before each test would make PATH longer every
    // time.
    qputenv("PATH", QByteArray(TAVOLI_PEERS_DIR) + ":" + qgetenv("PATH"));
}

void TestAndroidUsbSending::init()
{
    m_folder = std::make_unique<TempProgramFolder>();
    QVERIFY(startDataModule(*m_folder));
    // The blank and the Chinese characters show that the path reaches adb whole, as one argument;
    // startCalls() expects it that way.
    m_program = m_folder->file(QStringLiteral("程序 目录"));
    QVERIFY(QDir().mkpath(m_program));
    qputenv("TAVOLI_HOME", m_program.toUtf8());
    // The file only has to exist, since the scripted adb does not install anything. One test
    // deletes it to see the start refused.
    QFile apk(m_program + QStringLiteral("/TSendMySms.apk"));
    QVERIFY(apk.open(QIODevice::WriteOnly));
    apk.write("PK fake");
    apk.close();
    qputenv("FAKE_ADB_LOG", m_folder->file(QStringLiteral("adb.log")).toUtf8());
    // The environment belongs to the process, so a script set by the previous test would still be
    // in force.
    qunsetenv("FAKE_ADB_SCRIPT");
    m_lines.clear();
    m_user = WatchingUser();
}

void TestAndroidUsbSending::cleanup()
{
    // The service goes first because it uses both the app's connection and the database. The
    // database is closed before its folder is removed.
    m_service.reset();
    m_app.reset();
    Database::closeAll();
    m_folder.reset();
}

// The replies are a comma-separated list, one for each message in turn: "OK,余额不足" accepts the
// first and refuses the second. An empty list accepts them all, and "silent" gives no answer.
void TestAndroidUsbSending::startApp(const QString &replies)
{
    m_app = std::make_unique<SerialPeer>(QStringLiteral("fake_android_app.py"), QStringLiteral("127.0.0.1"),
                                         QStringList{QStringLiteral("--replies"), replies},
                                         m_folder->file(QStringLiteral("app.log")));
    // The app has to be listening before a run starts, or the run would end with a connection
    // error.
    QTRY_VERIFY_WITH_TIMEOUT(m_app->ready(), Patience::ms(20000));
}

// The keys name adb steps and the values are what adb prints for them; an empty object changes
// nothing. The script is passed in the environment, which the adb processes inherit, so it has to
// be set before run().
void TestAndroidUsbSending::scriptAdb(const QJsonObject &script)
{
    const QString file = m_folder->file(QStringLiteral("adb.json"));
    m_folder->write(QStringLiteral("adb.json"), QJsonDocument(script).toJson());
    qputenv("FAKE_ADB_SCRIPT", file.toUtf8());
}

void TestAndroidUsbSending::queue(int count)
{
    // Row 1 gets the number 13900000001 and a text ending in "ok 1". The "%&" is no place marker
    // for arg(), so it stays in the text and tests that such characters arrive unchanged. Counts
    // stay below 10 to keep the numbers at 11 digits.
    for (int i = 1; i <= count; ++i)
        QVERIFY(Sql::insert(Database::connection(), QStringLiteral("Ready_sms"),
                            {{QStringLiteral("SmsInfo"), QStringLiteral("你好 100%&ok %1").arg(i)},
                             {QStringLiteral("MobileNo"), QStringLiteral("1390000000%1").arg(i)},
                             {QStringLiteral("CustomName"), QStringLiteral("客户")},
                             {QStringLiteral("MobileType"), QStringLiteral("移动")}}));
}

void TestAndroidUsbSending::run(DeviceServiceHost *host)
{
    // A second run() in the same test replaces the service, while m_lines and the rows in the
    // database carry over.
    m_service = std::make_unique<DeviceService>();
    m_service->setHost(host);
    // Connected before anything is started, so that m_lines also has the lines of a failed start.
    connect(m_service.get(), &DeviceService::logLine, this, [this](const QString &line) { m_lines << line; });
    m_service->cycle().setPhoneTypeSource([] { return AndroidUsbTransport::phoneType(); });
    m_service->setPacing(unpaced(), false);
    QVERIFY(runToEnd(*m_service));
}

Calls TestAndroidUsbSending::startCalls() const
{
    // The order matters, because a failed start is compared with the first calls of this list. The
    // last call forwards port 2000 on the computer to 2003 on the phone; the scripted app listens
    // on 2000 itself, so no real forwarding is needed.
    return {{QStringLiteral("devices")},
            {QStringLiteral("shell"), QStringLiteral("pm"), QStringLiteral("setInstallLocation"), QStringLiteral("1")},
            {QStringLiteral("install"), QStringLiteral("-r"), m_program + QStringLiteral("/TSendMySms.apk")},
            {QStringLiteral("shell"), QStringLiteral("am"), QStringLiteral("start"), QStringLiteral("-n"),
             QStringLiteral("ttt.tmyandroid.tsendsms/.TSendMySmsAct")},
            {QStringLiteral("forward"), QStringLiteral("tcp:2000"), QStringLiteral("tcp:2003")}};
}

void TestAndroidUsbSending::matchesPattern_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("attached");
    const QString pattern = QStringLiteral("List of devices attached\r*\n*.+device");
    QTest::newRow("a device") << QStringLiteral("List of devices attached\r\n0123456789ABCDEF\tdevice") << true;
    // The pattern may match anywhere in the output, so lines before the header do no harm.
    QTest::newRow("after the daemon's start")
        << QStringLiteral("* daemon started successfully\nList of devices attached\nemulator-5554\tdevice") << true;
    // The word "devices" in the header does not count: the pattern wants "device" again after the
    // whole header. An unauthorized phone fails for the same reason.
    QTest::newRow("no device line") << QStringLiteral("List of devices attached") << false;
    QTest::newRow("unauthorized") << QStringLiteral("List of devices attached\n0123456789ABCDEF\tunauthorized") << false;
    QTest::newRow("no adb") << QString() << false;
}

void TestAndroidUsbSending::matchesPattern()
{
    QFETCH(QString, output);
    QFETCH(bool, attached);
    QCOMPARE(AdbBridge::matchesPattern(QStringLiteral("List of devices attached\r*\n*.+device"), output), attached);
}

void TestAndroidUsbSending::sendsAndRemovesTheApp_data()
{
    QTest::addColumn<QString>("startOutput");
    // Both outputs of am start have to count as success, the usual line and no output at all.
    QTest::newRow("am start says Starting:") << QStringLiteral("Starting: Intent { cmp=ttt.tmyandroid.tsendsms/.TSendMySmsAct }\n");
    QTest::newRow("am start says nothing") << QString();
}

void TestAndroidUsbSending::sendsAndRemovesTheApp()
{
    QFETCH(QString, startOutput);
    scriptAdb({{QStringLiteral("start"), startOutput}});
    startApp(QStringLiteral("OK,余额不足"));
    queue(2);
    run();

    // 是 stands for the accepted message and 否 for the refused one. Both have left the waiting
    // rows, so a refusal is final and is not tried again.
    QCOMPARE(loggedResults(), (QStringList{QStringLiteral("是"), QStringLiteral("否")}));
    QCOMPARE(waitingSms(), 0);
    QVERIFY(m_lines.contains(QStringLiteral("完成.")));
    QVERIFY(m_lines.contains(QStringLiteral("错误.000，请检查电脑和手机的防火墙是否屏蔽了通讯。:余额不足")));
    QStringList messages;
    // The log was read as Latin-1, one character for each byte, so going back to Latin-1 restores
    // the bytes for decoding as UTF-8.
    for (const QString &line : m_app->log().filter(QStringLiteral("sms ")))
        messages << QString::fromUtf8(line.toLatin1()); // the peer logs UTF-8
    QCOMPARE(messages,
             (QStringList{QStringLiteral("sms <phone>13900000001</phone><msgbody>你好 100%&ok 1</msgbody>"),
                          QStringLiteral("sms <phone>13900000002</phone><msgbody>你好 100%&ok 2</msgbody>")}));
    // The app is a separate process and may log the end of the connection a little after the run
    // is over.
    QTRY_VERIFY_WITH_TIMEOUT(m_app->log().contains(QStringLiteral("quit")), Patience::ms(5000));
    QCOMPARE(adbCalls(), startCalls() + uninstallCall());
}

void TestAndroidUsbSending::failedStartLeavesTheOutboxIdle_data()
{
    QTest::addColumn<QJsonObject>("script");
    QTest::addColumn<bool>("appListening");
    QTest::addColumn<QString>("message"); // what the user is shown; a prefix when it ends with "…"
    QTest::addColumn<int>("steps");       // adb calls of the start before the uninstall; -1: no app file, no adb call

    QTest::newRow("no device line")
        << QJsonObject{{QStringLiteral("devices"), QStringLiteral("List of devices attached\n\n")}} << true
        << QStringLiteral("初始化出错:请检查手机数据线是否正常连接，USB调试模式是否已打开。\r\n错误信息：\r\n"
                          "List of devices attached\r\nErrorCode:001")
        << 1;
    // Install is the third adb call, so steps is 3: the start breaks off there and am start is
    // never called.
    QTest::newRow("install without Success")
        << QJsonObject{{QStringLiteral("install"), QStringLiteral("Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]\n")}} << true
        << QStringLiteral("初始化出错:ErrorCode:002") << 3;
    // "Starting:" alone does not make it a success; the error lines after it stop the start at the
    // fourth call.
    QTest::newRow("am start with an error")
        << QJsonObject{{QStringLiteral("start"), QStringLiteral("Starting: Intent { cmp=x }\nError type 3\nError: Activity class does not exist.\n")}}
        << true << QStringLiteral("初始化出错:ErrorCode:004") << 4;
    QTest::newRow("forward prints something")
        << QJsonObject{{QStringLiteral("forward"), QStringLiteral("error: no devices/emulators found\n")}} << true
        << QStringLiteral("初始化出错:ErrorCode:003") << 5;
    // All five adb calls succeed here and only the connection fails. The "…" covers the text in
    // between, which is not compared.
    QTest::newRow("nobody listening") << QJsonObject{} << false << QStringLiteral("连接出错：\r\n…:ErrorCode:202") << 5;
    QTest::newRow("app file missing") << QJsonObject{} << true
                                      << QStringLiteral("初始化出错:程序文件夹中缺少手机端程序：…/TSendMySms.apk") << -1;
}

void TestAndroidUsbSending::failedStartLeavesTheOutboxIdle()
{
    QFETCH(QJsonObject, script);
    QFETCH(bool, appListening);
    QFETCH(QString, message);
    QFETCH(int, steps);
    scriptAdb(script);
    // Has to happen before run(), as the missing file is noticed before adb is called at all.
    if (steps < 0)
        QVERIFY(QFile::remove(m_program + QStringLiteral("/TSendMySms.apk")));
    if (appListening)
        startApp(QString());
    queue(2);
    run();

    // No host: what the user would be shown is the log's last line.
    const QString shown = m_lines.last();
    if (message.contains(QStringLiteral("…"))) {
        // Only the parts before and after the "…" are compared, since the middle holds the
        // system's error text or the program folder's path.
        const QStringList ends = message.split(QStringLiteral("…"));
        QVERIFY2(shown.startsWith(ends.first()) && shown.endsWith(ends.last()), qPrintable(shown));
    } else {
        QCOMPARE(shown, message);
    }
    QCOMPARE(waitingSms(), 2);
    QVERIFY(loggedResults().isEmpty());
    // With steps = 1 the expected calls are devices and uninstall: a start that fails halfway
    // still removes the app. Without the app file there is no call, not even the uninstall.
    QCOMPARE(adbCalls(), steps < 0 ? Calls() : startCalls().mid(0, steps) + uninstallCall());
    // The app listens even in cases that fail earlier, so a message sent by mistake would show in
    // its log.
    if (appListening)
        QVERIFY(m_app->log().filter(QStringLiteral("sms ")).isEmpty());
}

void TestAndroidUsbSending::appThatGoesSilentEndsTheRun()
{
    // The app takes the first message and never answers: it may have sent it.
    startApp(QStringLiteral("silent"));
    queue(5);
    run(&m_user);
    // Of five rows one is logged with an unknown result and four still wait. The unanswered row
    // must not return to the waiting ones, or its receiver might get the message twice.
    QCOMPARE(loggedResults(), QStringList{OutboxRepository::unknownResultText()});
    QCOMPARE(waitingSms(), 4);
    QCOMPARE(m_app->log().filter(QStringLiteral("sms ")).size(), 1);
    // Has to match the first row made by queue(), because the log line is built from its text and
    // number.
    OutboxRow first;
    first.smsInfo = QStringLiteral("你好 100%&ok 1");
    first.mobileNo = QStringLiteral("13900000001");
    QVERIFY(m_lines.contains(OutboxRepository::unknownRowLine(first)));
    // The link went with the answer: the run ended before the next row was touched.
    QCOMPARE(m_lines.filter(QStringLiteral("正在发送:")).size(), 1);
    QVERIFY(m_lines.filter(QStringLiteral("错误.")).isEmpty());
    QCOMPARE(m_user.warnings, QStringList{SenderCycle::deviceLostText()});
    // The row left open by the silence was settled within the run, so the journal has nothing over
    // for the next start.
    QVERIFY(OutboxRepository(Database::connection()).inFlight().isEmpty());
    QCOMPARE(adbCalls().last(), (QStringList{QStringLiteral("uninstall"), QStringLiteral("ttt.tmyandroid.tsendsms")}));

    // The next run sends the waiting rows and never the first again.
    m_app.reset();
    startApp(QString());
    run(&m_user);
    // Skips the first entry, the unknown result of the run before; the four after it belong to
    // this run.
    QCOMPARE(loggedResults().mid(1), QStringList(4, QStringLiteral("是")));
    QCOMPARE(m_app->log().filter(QStringLiteral("sms ")).size(), 4);
    QVERIFY(m_app->log().filter(QStringLiteral("sms <phone>13900000001")).isEmpty());
    // The busy cursor stood over each run.
    QCOMPARE(m_user.cursor, (QList<bool>{true, false, true, false}));
}

QTEST_MAIN(TestAndroidUsbSending)
#include "test_android_usb_sending.moc"
