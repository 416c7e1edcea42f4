/*
 * Queues text messages as rows in the Ready_sms table, lets a DeviceService work through them
 * against a phone that is a folder on disk, and checks the outcome from three sides: the log
 * lines, the state of the rows, and the files left in that folder. The fake phone takes its faults
 * from phone.ini and records the calls it gets in log files there. Faults, folders and rows have
 * to be in place before run(), which builds the service and drives it to its end. A failed start
 * has to leave the rows waiting, while a row that was tried leaves the queue with a result of yes,
 * no or unknown.
 */
#include "core/AppIdentity.h"
#include "devices/DeviceService.h"
#include "devices/OutboxRepository.h"
#include "devices/SymbianTransport.h"
#include "devices/TimingProfile.h"
#include "devices/WindowsMobileTransport.h"

#include "OutboxRows.h"
#include "SchemaFixture.h"
#include "ServiceRun.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The outbox through the phones that need a desktop suite: Windows Mobile and Symbian, on the
// simulated phone (a folder named by simulatedPhoneFolder) and on the backend of this platform,
// which reaches none.
class TestSuitePhoneSending : public QObject
{
    Q_OBJECT
private slots:
    // The factor holds for the whole process, so once before the first test is enough. The 15 s of
    // waiting that symbianSends expects then comes to 750 ms.
    void initTestCase() { TimingProfile::setScale(0.05); }
    void init();
    void cleanup();

    void windowsMobileSends();
    void windowsMobileStartFailures_data();
    void windowsMobileStartFailures();
    void symbianSends();
    void symbianRowFailures_data();
    void symbianRowFailures();
    void symbianStartFailures_data();
    void symbianStartFailures();

private:
    void usePhoneFolder(bool on);
    void script(const QString &group, const QVariantMap &values);
    // A failing QVERIFY returns from this helper alone: the failure is recorded, but the calling
    // test goes on. The same holds for the other helpers here that check something. mkpath also
    // succeeds when the folder already exists.
    void phoneDir(const QString &name) { QVERIFY(QDir().mkpath(m_phone + QLatin1Char('/') + name)); }
    void installAgent();
    void queue(const QString &number, const QString &text);
    // results: the agents' result texts the service passed on.
    void run(const QString &phoneType, bool starts = true, QStringList *results = nullptr);
    QStringList phoneLines(const QString &name) const;

    std::unique_ptr<TempProgramFolder> m_folder;
    QString m_phone;
    std::unique_ptr<DeviceService> m_service;
    // Log lines in the order they were emitted. init() empties the list for each data row, so
    // index 0 is the intro line of the current run.
    QStringList m_lines;
};

// Qt Test calls this before each test function and each of its data rows, so no row sees the files
// or queue of another. m_phone has to be set before usePhoneFolder(true), which stores that path
// in the settings.
void TestSuitePhoneSending::init()
{
    m_folder = std::make_unique<TempProgramFolder>();
    QVERIFY(startDataModule(*m_folder));
    m_phone = m_folder->file(QStringLiteral("phone"));
    QVERIFY(QDir().mkpath(m_phone));
    usePhoneFolder(true);
    m_lines.clear();
}

void TestSuitePhoneSending::cleanup()
{
    // Teardown goes from user to used: the service first, then the connections, and the folder
    // last. Without a run() the pointer is null and reset() does nothing.
    m_service.reset();
    usePhoneFolder(false);
    Database::closeAll();
    m_folder.reset();
}

// Off removes the key instead of storing an empty path; the service then works with the backend of
// this platform. Call it before run(), which creates the service.
void TestSuitePhoneSending::usePhoneFolder(bool on)
{
    auto settings = openRegistry();
    if (on)
        settings->setValue(QStringLiteral("simulatedPhoneFolder"), m_phone);
    else
        settings->remove(QStringLiteral("simulatedPhoneFolder"));
}

// Writes each value as group/key into phone.ini, so group "bridge" with close = 1 becomes close=1
// under [bridge]. The QSettings object writes to disk when it is destroyed, so the file is
// complete on return. Keys from earlier calls stay, and an empty map changes nothing.
void TestSuitePhoneSending::script(const QString &group, const QVariantMap &values)
{
    QSettings ini(m_phone + QStringLiteral("/phone.ini"), QSettings::IniFormat);
    for (auto it = values.begin(); it != values.end(); ++it)
        ini.setValue(group + QLatin1Char('/') + it.key(), it.value());
}

// The agent the service looks for beside the program is a Python script under the name of the
// executable. QFile::copy does not overwrite, so a second call in the same test would fail.
void TestSuitePhoneSending::installAgent()
{
    QVERIFY(QFile::copy(QStringLiteral(TAVOLI_PEERS_DIR "/fake_tagent.py"), m_folder->file(QStringLiteral("TAgent.exe"))));
}

// The order of the calls is the order in which the tests expect the results. Customer name and
// operator are fixed, as no test here looks at them.
void TestSuitePhoneSending::queue(const QString &number, const QString &text)
{
    QVERIFY(Sql::insert(Database::connection(), QStringLiteral("Ready_sms"),
                        {{QStringLiteral("SmsInfo"), text}, {QStringLiteral("MobileNo"), number},
                         {QStringLiteral("CustomName"), QStringLiteral("客户")}, {QStringLiteral("MobileType"), QStringLiteral("移动")}}));
}

// Signals are connected before the run, so that the intro line is caught too. The connection keeps
// the results pointer, so the list must live as long as the service can emit.
void TestSuitePhoneSending::run(const QString &phoneType, bool starts, QStringList *results)
{
    m_service = std::make_unique<DeviceService>();
    connect(m_service.get(), &DeviceService::logLine, this, [this](const QString &line) { m_lines << line; });
    if (results)
        connect(m_service.get(), &DeviceService::agentResultRead, this, [results](const QString &text) { *results << text; });
    // Captured by value, because the source is called later, from inside the service.
    m_service->cycle().setPhoneTypeSource([phoneType] { return phoneType; });
    m_service->setPacing(unpaced(), false);
    QSignalSpy started(m_service.get(), &DeviceService::rowSettled);
    QVERIFY(runToEnd(*m_service));
    // A start that fails must settle no row. With starts true nothing is checked here; the test
    // compares the logged results itself.
    if (!starts)
        QCOMPARE(started.size(), 0);
}

// A missing file gives an empty list, so a test can check that the phone was never used without
// asking whether the log exists. The newline at the end of the file adds no entry.
QStringList TestSuitePhoneSending::phoneLines(const QString &name) const
{
    QFile file(m_phone + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestSuitePhoneSending::windowsMobileSends()
{
    // Both storage folders exist in this test; the agent's log further down shows that the second
    // one is used.
    phoneDir(QStringLiteral("Storage Card"));
    phoneDir(QStringLiteral("存储卡"));
    installAgent();
    // A result a run before left on the phone goes at the start.
    QFile stale(m_phone + QStringLiteral("/存储卡/result.lst"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("<OkFlag>1</OkFlag>");
    stale.close();
    // One line for each run of the agent, in order: the first row succeeds, the second fails with
    // a text, and the third leaves no result file. The fourth row needs no line, since it never
    // gets as far as the agent.
    QFile agentScript(m_phone + QStringLiteral("/agent_script"));
    QVERIFY(agentScript.open(QIODevice::WriteOnly));
    agentScript.write(QStringLiteral("ok\nerror:信号 弱\"\nnone\n").toUtf8());
    agentScript.close();

    // Quotes, an ampersand and angle brackets have to reach the agent unchanged, although they
    // have a meaning of their own in quoted or tagged text.
    queue(QStringLiteral("13900000001"), QStringLiteral("他说\"好\" & <再见>"));
    queue(QStringLiteral("13900000002"), QStringLiteral("第二条"));
    queue(QStringLiteral("13900000003"), QStringLiteral("第三条"));
    // GBK has no code for the emoji, so this row fails on the PC with notGbkText().
    queue(QStringLiteral("13900000004"), QStringLiteral("表情😀"));
    QStringList results;
    run(WindowsMobileTransport::phoneType(), true, &results);

    // The third agent ran and left no result: the message may have left.
    const QString unknown = OutboxRepository::unknownResultText();
    QCOMPARE(loggedResults(), (QStringList{QStringLiteral("是"), QStringLiteral("否"), unknown, QStringLiteral("否")}));
    // Failed and unknown rows leave the queue as well, so a later run does not send them a second
    // time.
    QCOMPARE(waitingSms(), 0);
    const QStringList runs = phoneLines(QStringLiteral("agent.log"));
    QCOMPARE(runs.size(), 3); // a text GBK cannot carry never reaches the phone
    const QJsonObject first = QJsonDocument::fromJson(runs.first().toUtf8()).object();
    QCOMPARE(first.value(QStringLiteral("storage")).toString(), QStringLiteral("\\存储卡"));
    QCOMPARE(first.value(QStringLiteral("number")).toString(), QStringLiteral("13900000001"));
    QCOMPARE(first.value(QStringLiteral("text")).toString(), QStringLiteral("他说\"好\" & <再见>"));
    QVERIFY(m_lines.contains(QStringLiteral("错误.信号 弱\"")));
    // Each result file the PC read, as it was, for the hub's memo.
    QCOMPARE(results, (QStringList{QStringLiteral("<Result>\r\n<OkFlag>1</OkFlag>\r\n</Result>\r\n"),
                                   QStringLiteral("<Result>\r\n<ErrorInfo>信号 弱\"</ErrorInfo>\r\n<OkFlag>0</OkFlag>\r\n</Result>\r\n")}));
    // No result for the third, and the second's result is not read for it.
    QCOMPARE(m_lines.filter(QStringLiteral("错误.")),
             (QStringList{QStringLiteral("错误.信号 弱\""), QStringLiteral("错误.") + WindowsMobileTransport::notGbkText()}));
    // An unknown outcome is logged as its own text and a full stop, without the error prefix; that
    // is why the filter above finds two lines and not three.
    QVERIFY(m_lines.contains(unknown + QLatin1Char('.')));
    // The agent went to the phone once, whole.
    QCOMPARE(QFile(m_phone + QStringLiteral("/TAgent.exe")).size(), QFile(m_folder->file(QStringLiteral("TAgent.exe"))).size());
    QVERIFY(!QFile::exists(m_phone + QStringLiteral("/Storage Card/result.lst")));
    QVERIFY(m_lines.first() == QStringLiteral("您选择的是Windows Mobile手机发送短信......"));
}

// "fault" is a keyword that windowsMobileStartFailures() turns into a set-up, so a new keyword
// needs a branch there. "lines" is the whole rest of the log, in order.
void TestSuitePhoneSending::windowsMobileStartFailures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("lines"); // after the intro line
    const QString activeSync = WindowsMobileTransport::notConnectedText();
    QTest::newRow("no phone") << QStringLiteral("unconnected") << QStringList{activeSync};
    QTest::newRow("no storage folder") << QStringLiteral("nostorage") << QStringList{QStringLiteral("不存在存储卡")};
    QTest::newRow("stale result that stays") << QStringLiteral("undeletable") << QStringList{QStringLiteral("Error Code:001")};
    QTest::newRow("no agent on the PC") << QStringLiteral("noagent") << QStringList{QStringLiteral("Error Code:002")};
    QTest::newRow("agent refused by the phone")
        << QStringLiteral("uncreatable") << QStringList{QStringLiteral("创建文件失败！"), QStringLiteral("Error Code:003")};
    // The real backend first says that it can reach no phone; after that the log is the same as
    // for an unconnected one.
    QTest::newRow("this platform")
        << QStringLiteral("production")
        << QStringList{QStringLiteral("本系统在此平台上无法连接Windows Mobile手机（没有ActiveSync），只能使用模拟手机。"), activeSync};
}

// Each fault takes one thing away from a set-up that would otherwise start, so the log shows at
// which step the start gave up.
void TestSuitePhoneSending::windowsMobileStartFailures()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, lines);
    // A different folder name from the one in windowsMobileSends(): the rows that get past the
    // storage step show that this one is accepted too.
    if (fault != QLatin1String("nostorage"))
        phoneDir(QStringLiteral("内存"));
    if (fault != QLatin1String("noagent"))
        installAgent();
    if (fault == QLatin1String("unconnected"))
        script(QStringLiteral("remote"), {{QStringLiteral("connected"), QStringLiteral("false")}});
    if (fault == QLatin1String("undeletable")) {
        QFile stale(m_phone + QStringLiteral("/内存/result.lst"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        // Paths in phone.ini are written as the phone sees them, with backslashes from its root,
        // while the test creates the same file below m_phone.
        script(QStringLiteral("remote"), {{QStringLiteral("undeletable"), QStringLiteral("\\内存\\result.lst")}});
    }
    if (fault == QLatin1String("uncreatable"))
        script(QStringLiteral("remote"), {{QStringLiteral("uncreatable"), QStringLiteral("\\TAgent.exe")}});
    if (fault == QLatin1String("production"))
        usePhoneFolder(false);
    queue(QStringLiteral("13900000001"), QStringLiteral("你好"));
    queue(QStringLiteral("13900000002"), QStringLiteral("再见"));
    run(WindowsMobileTransport::phoneType(), false);
    // Comparing the whole rest of the log also proves that the start was not repeated for the
    // second row.
    QCOMPARE(m_lines.mid(1), lines);
    QCOMPARE(waitingSms(), 2);
    QVERIFY(loggedResults().isEmpty());
    QVERIFY(phoneLines(QStringLiteral("agent.log")).isEmpty());
}

void TestSuitePhoneSending::symbianSends()
{
    // The message shows up in the sent list at the fourth look, and closing fails. The close error
    // is logged last, after the row has been settled as sent, and does not change its result.
    script(QStringLiteral("bridge"), {{QStringLiteral("listedAtLook"), 4}, {QStringLiteral("close"), 1}});
    queue(QStringLiteral("+8613900000001"), QStringLiteral("你好\"世界\""));
    QElapsedTimer clock;
    clock.start();
    run(SymbianTransport::phoneType());
    // 6 s, then three gaps of 3 s before the fourth look.
    QVERIFY(clock.elapsed() >= TimingProfile::scaled(6000 + 3 * 3000));

    QCOMPARE(loggedResults(), QStringList{QStringLiteral("是")});
    QCOMPARE(waitingSms(), 0);
    QStringList calls;
    // A log line holds the call, an arrow and what follows it; only the part before the arrow is
    // kept, so the comparison is about calls, their arguments and their order.
    for (const QString &line : phoneLines(QStringLiteral("bridge.log")))
        calls << line.section(QStringLiteral(" -> "), 0, 0);
    QCOMPARE(calls, (QStringList{QStringLiteral("TV_Connect"), QStringLiteral("BeforeGetID 1"), QStringLiteral("BeginDoPb 1"),
                                 QStringLiteral("TV_WritePBItem"), QStringLiteral("TV_Commit"), QStringLiteral("TV_FreePBData 1"),
                                 QStringLiteral("GetSmsIdList 3"), QStringLiteral("GetSmsIdList 3"), QStringLiteral("GetSmsIdList 3"),
                                 QStringLiteral("GetSmsIdList 3"), QStringLiteral("EndDoPb"), QStringLiteral("TV_DAClosePB 1"),
                                 QStringLiteral("TV_DisConnect")}));
    // value(0) gives an empty string if nothing was stored, so the comparisons below fail normally
    // instead of the test aborting on a missing first line.
    const QJsonObject stored = QJsonDocument::fromJson(phoneLines(QStringLiteral("messages.jsonl")).value(0).toUtf8()).object();
    QCOMPARE(stored.value(QStringLiteral("number")).toString(), QStringLiteral("+8613900000001"));
    QCOMPARE(stored.value(QStringLiteral("text")).toString(), QStringLiteral("你好\"世界\""));
    QVERIFY(m_lines.contains(QStringLiteral("完成.")));
    QCOMPARE(m_lines.last(), QStringLiteral("Close Error:889"));
}

void TestSuitePhoneSending::symbianRowFailures_data()
{
    QTest::addColumn<QVariantMap>("faults");
    QTest::addColumn<QStringList>("lines"); // the row's lines after "正在发送:..."
    QTest::addColumn<int>("looks");         // GetSmsIdList calls
    QTest::addColumn<QString>("isOk");

    // Committed and never listed as sent: the phone may still send it.
    const QString unknown = OutboxRepository::unknownResultText();
    const QString hint = QStringLiteral("手机请设置允许存储已发信息：手机的短信设置中（进入信箱列表，选项->设置->其他），储存已发信息：是。");
    // Without an id there is nothing to look for in the sent list: no looks, and a definite no
    // instead of unknown.
    QTest::newRow("commit without an entry") << QVariantMap{{QStringLiteral("commitEmpty"), QStringLiteral("true")}}
                                             << QStringList{SymbianTransport::noIdText(), QStringLiteral("错误.")} << 0 << QStringLiteral("否");
    // The code is logged in hexadecimal: 26 is 1A. The row then ends like a commit without an
    // entry.
    QTest::newRow("write refused") << QVariantMap{{QStringLiteral("write"), 26}}
                                   << QStringList{QStringLiteral("Write Error:1A"), SymbianTransport::noIdText(), QStringLiteral("错误.")}
                                   << 0 << QStringLiteral("否");
    // Each of the six looks logs the error and the hint, so twelve lines come before the one with
    // the unknown result.
    QStringList unreadable;
    for (int i = 0; i < 6; ++i)
        unreadable << QStringLiteral("801:ErrorCode:801_893") << hint;
    QTest::newRow("unreadable sent list") << QVariantMap{{QStringLiteral("list"), 5}}
                                          << unreadable + QStringList{unknown + QLatin1Char('.')} << 6 << unknown;
    // A look number of 0 means the message is never listed, so all six looks are used up. The
    // error from ending is logged before the result and leaves it unknown.
    QTest::newRow("never listed") << QVariantMap{{QStringLiteral("listedAtLook"), 0}, {QStringLiteral("end"), 7}}
                                  << QStringList{QStringLiteral("End Error:7"), unknown + QLatin1Char('.')} << 6 << unknown;
}

void TestSuitePhoneSending::symbianRowFailures()
{
    QFETCH(QVariantMap, faults);
    QFETCH(QStringList, lines);
    QFETCH(int, looks);
    QFETCH(QString, isOk);
    script(QStringLiteral("bridge"), faults);
    queue(QStringLiteral("13900000001"), QStringLiteral("你好"));
    run(SymbianTransport::phoneType());
    QCOMPARE(loggedResults(), QStringList{isOk});
    QCOMPARE(waitingSms(), 0);
    const qsizetype at = m_lines.indexOf(QStringLiteral("正在发送:13900000001..."));
    // Only as many lines as expected are compared; what follows, such as closing, is left open. If
    // the sending line were missing, indexOf would give -1 and the comparison would start at the
    // intro line and fail.
    QCOMPARE(m_lines.mid(at + 1, lines.size()), lines);
    QCOMPARE(phoneLines(QStringLiteral("bridge.log")).filter(QStringLiteral("GetSmsIdList")).size(), looks);
    // The connection is closed as the last call even when the row failed.
    QVERIFY(phoneLines(QStringLiteral("bridge.log")).last().startsWith(QStringLiteral("TV_DisConnect")));
}

void TestSuitePhoneSending::symbianStartFailures_data()
{
    QTest::addColumn<QVariantMap>("faults");
    QTest::addColumn<bool>("simulated");
    QTest::addColumn<QStringList>("lines"); // after the intro line
    // The logged code begins with the 7 from connectOut; the 3 returned by connect does not appear
    // in it.
    QTest::newRow("no connection") << QVariantMap{{QStringLiteral("connect"), 3}, {QStringLiteral("connectOut"), 7}} << true
                                   << QStringList{QStringLiteral("初始化错误，请确认该电脑已经安装了pc套件并可与nokia正常通讯。\r\n\r\nErrorCode:7_891")};
    QTest::newRow("no id lists") << QVariantMap{{QStringLiteral("getId"), 4}} << true
                                 << QStringList{QStringLiteral("GetID ErrorCode:0_4")};
    QTest::newRow("this platform") << QVariantMap{} << false
                                   << QStringList{QStringLiteral("本系统在此平台上无法连接塞班手机（没有手机的PC套件），只能使用模拟手机。"),
                                                  QStringLiteral("初始化错误，请确认该电脑已经安装了pc套件并可与nokia正常通讯。\r\n\r\nErrorCode:0_887")};
}

void TestSuitePhoneSending::symbianStartFailures()
{
    QFETCH(QVariantMap, faults);
    QFETCH(bool, simulated);
    QFETCH(QStringList, lines);
    script(QStringLiteral("bridge"), faults);
    usePhoneFolder(simulated);
    queue(QStringLiteral("13900000001"), QStringLiteral("你好"));
    run(SymbianTransport::phoneType(), false);
    QCOMPARE(m_lines.mid(1), lines);
    QCOMPARE(waitingSms(), 1);
    QVERIFY(loggedResults().isEmpty());
    // Connecting may leave calls in the log, so the check is only that no message was begun on the
    // phone.
    QVERIFY(phoneLines(QStringLiteral("bridge.log")).filter(QStringLiteral("BeginDoPb")).isEmpty());
}

// The Q_OBJECT class is defined in a source file, so the moc output has to be included here, after
// the class.
QTEST_MAIN(TestSuitePhoneSending)
#include "test_suite_phone_sending.moc"
