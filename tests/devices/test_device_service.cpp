/*
 * Puts rows in the outbox or entries in the store of owed messages, runs a DeviceService on them,
 * and checks the tables, signals and log that result. init() gives each test a new program folder,
 * a started data module and a fixed time, so no rows pass from one test to the next. Sending goes
 * either to a fake modem script on the far side of a port pair, or to small SmsTransport classes
 * registered under a phone type. The later tests save owed messages first and then look at what a
 * newly started service holds on its phone port.
 */
#include "common/Clock.h"
#include "core/DataEvents.h"
#include "devices/ComPortMap.h"
#include "devices/DeviceService.h"
#include "devices/GsmModemTransport.h"
#include "devices/OutboxRepository.h"
#include "devices/OwedAnswers.h"
#include "devices/PhonePort.h"
#include "devices/TimingProfile.h"

#include "core/AppIdentity.h"

#include "ModemRun.h"
#include "SchemaFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// A phone of another kind than the modem: takes every message and counts them.
class CountingTransport : public SmsTransport
{
public:
    explicit CountingTransport(std::shared_ptr<QAtomicInt> sent) : m_sent(std::move(sent)) {}
    Result submit(const QString &, const QString &, const SubmitJournal &journal,
                  const std::function<void(const QString &)> &log) override
    {
        // The short circuit keeps the journal's order: claim() first, submitted() only if the
        // claim held. A row the journal refuses comes back as NotSent before the count is touched,
        // so m_sent counts only the messages reported as Sent.
        if (!journal.claim() || !journal.submitted())
            return Result::NotSent;
        m_sent->ref();
        log(QStringLiteral("完成."));
        return Result::Sent;
    }

private:
    // Shared with the test because the factory hands the transport over as a unique_ptr: the test
    // keeps no hold on the object, yet must still read the count after the run.
    std::shared_ptr<QAtomicInt> m_sent;
};

// Pacing takes its figures as text. Each one set here is zero, so a test waits for the sending
// itself and not for pauses between rows.
OutboxPacing noPauses()
{
    OutboxPacing pacing;
    pacing.batch = QStringLiteral("0");
    pacing.pause = QStringLiteral("0");
    pacing.interval = QStringLiteral("0");
    return pacing;
}

} // namespace

// The device service with no window at all: the outbox goes out, the waiting count follows the
// outbox, a new kind of phone is one registration, and the timed start is the service's.
class TestDeviceService : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the tests, and the scale stays in force for the whole program. Expected
    // answer spans further down are therefore worked out through TimingProfile::scaledLimit() and
    // not from the raw limitMs.
    void initTestCase() { TimingProfile::setScale(0.05); }
    void init();
    void cleanup();

    void sendsThroughTheModem();
    void waitingCountFollowsTheOutbox();
    void transportByPhoneType_data();
    void transportByPhoneType();
    void scheduledStartWithoutWindow();
    void warningsWithoutHostGoToTheLog();
    void startOwesWhatTheLastProgramLeftOwed_data();
    void startOwesWhatTheLastProgramLeftOwed();
    void aDamagedStoreIsReadBoundedAndCleaned_data();
    void aDamagedStoreIsReadBoundedAndCleaned();
    void aStoreThatCannotBeWrittenIsToldAndWaitedOut_data();
    void aStoreThatCannotBeWrittenIsToldAndWaitedOut();

private:
    // The carrier is a parameter because the waiting count can be filtered by it; tests that don't
    // care get 移动.
    void queue(int count, const QString &carrier = QStringLiteral("移动"));
    int waiting() const;
    int logged(const QString &isOk) const;

    // Held by pointer so that each test has a folder of its own: made in init(), let go in
    // cleanup() once the database is closed.
    std::unique_ptr<TempProgramFolder> m_folder;
};

void TestDeviceService::init()
{
    m_folder = std::make_unique<TempProgramFolder>();
    // Needs the folder made just above. If it fails, Qt Test does not run the test function, so no
    // test meets a half-started data module.
    QVERIFY(startDataModule(*m_folder));
    // scheduledStartWithoutWindow counts on ten o'clock: its set time of 9:59 has then already
    // passed, and the log line it looks for carries 10:00:00.
    Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
}

void TestDeviceService::cleanup()
{
    // The order matters: connections are closed while the folder still exists, so the folder is
    // not let go with a database open in it. The clock is reset as well, or the fixed time would
    // outlive the test.
    Database::closeAll();
    m_folder.reset();
    Clock::reset();
}

// Texts and numbers come from the loop index, which starts at 0 in each call: queue(3) gives 短信0
// to 短信2 for 13900000000 to 13900000002. A second call with the same carrier therefore repeats the
// first rows exactly, which the twin check relies on. A failed QVERIFY leaves only this helper;
// the calling test is marked as failed but runs on.
void TestDeviceService::queue(int count, const QString &carrier)
{
    QSqlDatabase db = Database::connection();
    for (int i = 0; i < count; ++i)
        QVERIFY(Sql::insert(db, QStringLiteral("Ready_sms"),
                            {{QStringLiteral("SmsInfo"), QStringLiteral("短信%1").arg(i)},
                             {QStringLiteral("MobileNo"), QStringLiteral("1390000%1").arg(i, 4, 10, QLatin1Char('0'))},
                             {QStringLiteral("CustomName"), QStringLiteral("客户")},
                             {QStringLiteral("MobileType"), carrier}}));
}

// Counts the table itself, with no carrier filter and without asking the service, so it can serve
// as a check on DeviceService::waitingCount().
int TestDeviceService::waiting() const
{
    return Sql::scalar(Database::connection(), QStringLiteral("SELECT count(*) FROM Ready_sms")).toInt();
}

// isOk holds text and not a flag: the tests pass 是 for a row that was sent, and a row of unknown
// outcome carries OutboxRepository::unknownResultText() in the same column.
int TestDeviceService::logged(const QString &isOk) const
{
    return Sql::scalar(Database::connection(), QStringLiteral("SELECT count(*) FROM S_smsLog WHERE isOk = ?"), {isOk})
        .toInt();
}

void TestDeviceService::sendsThroughTheModem()
{
    PtyPair com3(m_folder->path(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(com3.ready(), Patience::ms(5000));
    // Ties the name COM3 to this end of the pair, so the settings below can name the port as a
    // user's settings would. The modem script gets the other end.
    ComPortMap::setDevicePath(3, com3.path());
    const QString submits = m_folder->file(QStringLiteral("submits.jsonl"));
    SerialPeer modem(QStringLiteral("fake_modem.py"), com3.peerPath(), {QStringLiteral("--submits"), submits},
                     m_folder->file(QStringLiteral("modem.log")));
    QTRY_VERIFY_WITH_TIMEOUT(modem.ready(), Patience::ms(5000));
    queue(3);

    DeviceService service;
    // The settings come from a function here, set before start() so that the probe already sees
    // them. Only the modem has a port; the telephone and card ports are set to 关闭, which leaves
    // the probe nothing else to open.
    service.hub().setSettingsSource([] {
        DeviceSettings s;
        s.comPort = QStringLiteral("COM3");
        s.comRate = 115200;
        s.telPort = QStringLiteral("关闭");
        s.cardPort = QStringLiteral("关闭");
        s.phoneType = QStringLiteral("常规");
        return s;
    });
    service.setPacing(noPauses(), false);
    // A spy records only what is emitted after it was made, so this one has to exist before
    // start() sets the probe going.
    QSignalSpy probed(&service.hub(), &DeviceHub::probeFinished);
    service.start();
    QVERIFY(probed.wait(Patience::ms(30000)));
    QCOMPARE(service.waitingCount(), 3);

    QSignalSpy ended(&service, &DeviceService::runEnded);
    // Made after the probe and the first count of 3, so what it records belongs to the run alone.
    QSignalSpy counted(&service, &DeviceService::waitingTextChanged);
    service.startSending();
    QVERIFY(service.isSending());
    QVERIFY(ended.wait(Patience::ms(120000)));
    QCOMPARE(ended.first().first().value<SenderCycle::End>(), SenderCycle::End::Done);

    // These three figures have to agree: every row reached the modem, was logged as sent and left
    // the outbox. A row sent twice would show here as a fourth submit, even if the tables looked
    // right.
    QCOMPARE(modemSubmits(submits).size(), 3);
    QCOMPARE(logged(QStringLiteral("是")), 3);
    QCOMPARE(waiting(), 0);
    // The run must give the phone port back when it ends; a lease left behind would keep the port
    // marked as in use.
    QVERIFY(!service.hub().phonePort().isLeased());
    // The main window's label is told as each row leaves, with nothing but the service running.
    QCOMPARE(counted.size(), 3 + 1);
    QCOMPARE(counted.last().first().toString(), QStringLiteral("待发短信(0)"));
    QVERIFY(service.logHistory().contains(QStringLiteral("发送完毕。")));
}

void TestDeviceService::waitingCountFollowsTheOutbox()
{
    DeviceService service;
    service.start(false);
    QCOMPARE(service.waitingCount(), 0);
    QSignalSpy texts(&service, &DeviceService::waitingTextChanged);

    queue(2);
    // The rows were put straight into the table, so the event is emitted by hand. The service may
    // answer it later than the emit, which is why the count is polled and not compared at once.
    emit DataEvents::instance()->outboxChanged();
    QTRY_COMPARE_WITH_TIMEOUT(service.waitingCount(), 2, Patience::ms(5000));
    QCOMPARE(texts.last().first().toString(), QStringLiteral("待发短信(2)"));

    // Exact twins are purged before they are counted.
    queue(1);
    // The text will again read 待发短信(2), so the text alone cannot show that a new count was made.
    // Only a growing number of signals can. The added row repeats 短信0 for 13900000000: three rows,
    // one deleted as a twin, two left.
    const int told = texts.size();
    emit DataEvents::instance()->outboxChanged();
    QTRY_VERIFY_WITH_TIMEOUT(texts.size() > told, Patience::ms(5000));
    QCOMPARE(texts.last().first().toString(), QStringLiteral("待发短信(2)"));
    QCOMPARE(waiting(), 2);
    QVERIFY(service.logHistory().last().startsWith(QStringLiteral("手机号码和短信内容完全重复的记录：1 条，已删除")));

    // Another database: its outbox is what waits now.
    QVERIFY(Sql::exec(Database::connection(), QStringLiteral("DELETE FROM Ready_sms")));
    // The rows were deleted without an outboxChanged(), so the service still holds 2 here, and the
    // fall to 0 has to come from databaseSwitched().
    const int before = texts.size();
    emit DataEvents::instance()->databaseSwitched();
    QTRY_VERIFY_WITH_TIMEOUT(texts.size() > before, Patience::ms(5000));
    QCOMPARE(service.waitingCount(), 0);
    QCOMPARE(texts.last().first().toString(), QStringLiteral("待发短信(0)"));

    // The count follows the carrier the outbox shows.
    queue(2, QStringLiteral("联通"));
    // No event is emitted and nothing is waited for, so setCarrierFilter() must have counted again
    // by the time it returns. Both rows are 联通: the filter 移动 gives 0, and 全部 gives 2.
    service.setCarrierFilter(QStringLiteral("移动"));
    QCOMPARE(service.waitingCount(), 0);
    service.setCarrierFilter(QStringLiteral("全部"));
    QCOMPARE(service.waitingCount(), 2);
}

void TestDeviceService::transportByPhoneType_data()
{
    QTest::addColumn<QString>("phoneType");
    QTest::addColumn<bool>("registered");
    // For the registered phone these lines are only the beginning of the log; for the one that
    // cannot start they are the whole of it.
    QTest::addColumn<QStringList>("firstLines");
    QTest::newRow("registered Android phone")
        << QStringLiteral("Android") << true << QStringList{QStringLiteral("您选择的是安卓手机发送短信......")};
    // No simulated phone is set: the start fails and says why.
    QTest::newRow("Symbian without its desktop suite")
        << QStringLiteral("塞班3") << false
        << QStringList{QStringLiteral("您选择的是塞班3手机发送短信......"),
                       QStringLiteral("本系统在此平台上无法连接塞班手机（没有手机的PC套件），只能使用模拟手机。"),
                       QStringLiteral("初始化错误，请确认该电脑已经安装了pc套件并可与nokia正常通讯。\r\n\r\nErrorCode:0_887")};
}

// One body for both outcomes. With a factory registered the run must empty the outbox through it;
// without one the start must fail, yet still end the run properly and leave the rows alone.
void TestDeviceService::transportByPhoneType()
{
    QFETCH(QString, phoneType);
    QFETCH(bool, registered);
    QFETCH(QStringList, firstLines);
    queue(2);
    DeviceService service;
    service.setPacing(noPauses(), false);
    // The cycle asks this function for the phone type, so the test needs no stored settings. The
    // type is captured by value because the function is kept beyond this statement.
    service.cycle().setPhoneTypeSource([phoneType] { return phoneType; });
    auto sent = std::make_shared<QAtomicInt>(0);
    // A new kind of phone needs just its type name and a factory. The lambda holds its own share
    // of the counter, so each transport it makes adds to the same figure.
    if (registered)
        service.registerTransport(phoneType, [sent] { return std::make_unique<CountingTransport>(sent); });
    QStringList lines;
    connect(&service, &DeviceService::logLine, this, [&lines](const QString &line) { lines << line; });
    QSignalSpy ended(&service, &DeviceService::runEnded);
    service.startSending();
    if (registered) {
        QVERIFY(ended.wait(Patience::ms(30000)));
        QCOMPARE(sent->loadRelaxed(), 2);
        QCOMPARE(logged(QStringLiteral("是")), 2);
        QCOMPARE(waiting(), 0);
    } else {
        // A start that fails is also reported through runEnded, so a listener need not treat it
        // apart. Both rows stay in the outbox for a later try.
        QVERIFY(ended.wait(Patience::ms(30000)));
        QVERIFY(!service.isSending());
        QCOMPARE(lines, firstLines);
        QCOMPARE(waiting(), 2);
    }
    QCOMPARE(lines.mid(0, firstLines.size()), firstLines);
}

void TestDeviceService::scheduledStartWithoutWindow()
{
    queue(1);
    DeviceService service;
    service.setPacing(noPauses(), false);
    auto sent = std::make_shared<QAtomicInt>(0);
    // Registered under the ordinary type so that the timed run needs no modem: the one row goes to
    // CountingTransport.
    service.registerTransport(SmsTransportRegistry::ordinaryType(),
                              [sent] { return std::make_unique<CountingTransport>(sent); });
    QSignalSpy fired(&service, &DeviceService::scheduledStartFired);
    QSignalSpy ended(&service, &DeviceService::runEnded);
    service.setScheduledTime(QTime(9, 59));
    service.setScheduledStart(true);
    QVERIFY(service.scheduledStartTimer()->isActive());
    // Replaces the timer's own interval, so the first check of the time comes after about a
    // millisecond and the test does not sit through a real period.
    service.scheduledStartTimer()->setInterval(1);
    QTRY_COMPARE_WITH_TIMEOUT(fired.size(), 1, Patience::ms(5000));
    // The timed start is used up by firing: the setting is cleared and the timer stopped. Were
    // either left on, a set time already past could start another run.
    QVERIFY(!service.scheduledStart());
    QVERIFY(!service.scheduledStartTimer()->isActive());
    QVERIFY(service.logHistory().contains(QStringLiteral("启动定时发送：10:00:00")));
    // Polled instead of using wait(), which would need a further signal: the run may already have
    // ended while the checks above were waiting.
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, Patience::ms(5000));
    QCOMPARE(sent->loadRelaxed(), 1);
}

void TestDeviceService::warningsWithoutHostGoToTheLog()
{
    queue(1);
    DeviceService service;
    service.setPacing(noPauses(), false);
    // Journals the row as submitted and then loses the device. That is the awkward case, since the
    // message may have gone out although no answer can come.
    class LostPhone : public SmsTransport
    {
    public:
        Result submit(const QString &, const QString &, const SubmitJournal &journal,
                      const std::function<void(const QString &)> &) override
        {
            journal.claim();
            journal.submitted();
            return Result::DeviceLost;
        }
    };
    service.registerTransport(QString(), [] { return std::make_unique<LostPhone>(); });
    QSignalSpy ended(&service, &DeviceService::runEnded);
    service.startSending();
    QVERIFY(ended.wait(Patience::ms(30000)));
    // The run's line is the warning nobody could show: the log says it once.
    QCOMPARE(service.logHistory().count(SenderCycle::deviceLostText()), 1);
}

void TestDeviceService::startOwesWhatTheLastProgramLeftOwed_data()
{
    // saved: number|seconds since its body left|doubtful, as the last program wrote them;
    // killed: the number a kill left submitted, empty for none; owed: number|doubtful after the start.
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<QString>("killed");
    // Compared as a list, so the order in which the messages are owed is checked along with their
    // numbers and doubtful marks.
    QTest::addColumn<QStringList>("owed");
    // Three and two seconds lie within the scaled answer span, so both entries live on with their
    // doubtful marks as saved.
    QTest::newRow("two owed, one doubtful") << QStringList{QStringLiteral("13900000001|3|0"), QStringLiteral("13900000002|2|1")}
                                            << QString()
                                            << QStringList{QStringLiteral("13900000001|0"), QStringLiteral("13900000002|1")};
    // An hour is far beyond the span, so the entry is dropped at the start; being doubtful does
    // not keep it.
    QTest::newRow("answer time long past") << QStringList{QStringLiteral("13900000001|3600|1")} << QString() << QStringList{};
    QTest::newRow("a kill in a row's wait")
        << QStringList{QStringLiteral("13900000001|3|0")} << QStringLiteral("13900000002")
        << QStringList{QStringLiteral("13900000001|0"), QStringLiteral("13900000002|1")};
    // The same number is both saved as owed and left submitted by the kill. It must be owed once
    // and not twice, and its mark goes from 0 to 1.
    QTest::newRow("a kill after the row was owed") << QStringList{QStringLiteral("13900000002|1|0")} << QStringLiteral("13900000002")
                                                   << QStringList{QStringLiteral("13900000002|1")};
    // The clock put back while rows were owed, or a damaged file: a time an hour ahead tells
    // nothing of when the row went, so it is waited out, for no more than an answer span.
    QTest::newRow("an hour ahead") << QStringList{QStringLiteral("13900000001|-3600|0")} << QString()
                                   << QStringList{QStringLiteral("13900000001|1")};
    // Saved first but expected last: the entry whose time lies ahead comes after the one with a
    // believable time.
    QTest::newRow("an hour ahead, doubtful") << QStringList{QStringLiteral("13900000001|-3600|1"), QStringLiteral("13900000002|2|0")}
                                             << QString() << QStringList{QStringLiteral("13900000002|0"), QStringLiteral("13900000001|1")};
}

void TestDeviceService::startOwesWhatTheLastProgramLeftOwed()
{
    QFETCH(QStringList, saved);
    QFETCH(QString, killed);
    QFETCH(QStringList, owed);
    const int answerMs = TimingProfile::scaledLimit(TimingProfile::cmgsAnswer.limitMs);
    const qint64 span = qint64(answerMs) * TimingProfile::lateAnswerSpan;
    // Taken from the phone port's clock, which the expiry check below uses too, and read once so
    // that all entries are placed from the same moment.
    const qint64 now = PhonePort::clock();
    QList<OwedMessage> left;
    for (const QString &entry : saved) {
        const QStringList f = entry.split(QLatin1Char('|'));
        OwedMessage message;
        message.mobileNo = f.at(0);
        message.text = QStringLiteral("text");
        // Seconds become milliseconds: an entry with 3 was sent at now - 3000, and one with -3600
        // at now + 3600000, an hour ahead.
        message.sentAt = now - f.at(1).toLongLong() * 1000;
        message.expiresAt = message.sentAt + qint64(answerMs) * TimingProfile::lateAnswerSpan;
        message.doubtful = f.at(2) == QStringLiteral("1");
        left << message;
    }
    QVERIFY(OwedStore::save(left, QString()));
    if (!killed.isEmpty()) {
        // Plays a kill by taking a row through claim() and markSubmitted() and then stopping, so
        // that no result is ever recorded. The service's start finds the row in that state and has
        // to settle it.
        OutboxRepository repository(Database::connection());
        QVERIFY(repository.ensureJournal());
        QVERIFY(Sql::insert(Database::connection(), QStringLiteral("Ready_sms"),
                            {{QStringLiteral("SmsInfo"), QStringLiteral("text")}, {QStringLiteral("MobileNo"), killed}}));
        // The highest id is the row inserted just above, as this test adds no other to its new
        // database.
        const qint64 id = Sql::value(Database::connection(), QStringLiteral("SELECT max(ReadySmsId) FROM Ready_sms")).valueOr(0).toLongLong();
        QVERIFY(repository.claim(id));
        QVERIFY(repository.markSubmitted(id));
    }
    DeviceService service;
    service.start(false);
    QStringList owing;
    for (const OwedMessage &message : service.hub().phonePort().owedLine().owed()) {
        owing << message.mobileNo + (message.doubtful ? QStringLiteral("|1") : QStringLiteral("|0"));
        // This shows that a time ahead was cut back: the entry an hour ahead was saved to expire
        // at now + 3600000 + span, and unchanged it would fail here. The clock is read afresh, so
        // time passed since the start only loosens the bound.
        QVERIFY2(message.expiresAt <= PhonePort::clock() + span, qPrintable(message.mobileNo));
    }
    QCOMPARE(owing, owed);
    // A kill's row is logged as of unknown result, never sent again.
    if (!killed.isEmpty())
        QCOMPARE(Sql::value(Database::connection(), QStringLiteral("SELECT isOk FROM S_smsLog WHERE MobileNo = ?"), {killed})
                     .valueOr(QString())
                     .toString(),
                 OutboxRepository::unknownResultText());
}

void TestDeviceService::aDamagedStoreIsReadBoundedAndCleaned_data()
{
    // Keys of the group written over a good entry's (number 13900000001, owed for a span).
    QTest::addColumn<QStringList>("damage");
    QTest::addColumn<QStringList>("owed");
    // Only the count is false. The good entry must still be found, and reading must not go on for
    // as many steps as the count claims.
    QTest::newRow("a count of two thousand million") << QStringList{QStringLiteral("size=2000000000")}
                                                     << QStringList{QStringLiteral("13900000001")};
    // With a count that cannot be read, nothing is taken from the store, although the good entry's
    // own keys are still there.
    QTest::newRow("a count that is no number") << QStringList{QStringLiteral("size=many")} << QStringList{};
    // The count takes in two bad entries: the second has a word for its time, the third has an
    // expiry but no number. Each is left out without costing the good one.
    QTest::newRow("junk among entries") << QStringList{QStringLiteral("size=3"), QStringLiteral("2/MobileNo=13900000002"),
                                                       QStringLiteral("2/SentAt=soon"), QStringLiteral("3/ExpiresAt=1")}
                                        << QStringList{QStringLiteral("13900000001")};
}

void TestDeviceService::aDamagedStoreIsReadBoundedAndCleaned()
{
    QFETCH(QStringList, damage);
    QFETCH(QStringList, owed);
    OwedMessage good;
    good.mobileNo = QStringLiteral("13900000001");
    good.text = QStringLiteral("text");
    good.sentAt = PhonePort::clock();
    good.expiresAt = good.sentAt + qint64(TimingProfile::scaledLimit(TimingProfile::cmgsAnswer.limitMs)) * TimingProfile::lateAnswerSpan;
    QVERIFY(OwedStore::save({good}, QString()));
    {
        // Each item is split at its first equals sign, so 2/SentAt=soon sets OwedAnswers/2/SentAt
        // to soon. The registry object is let go at the end of the block, before a service reads
        // the store.
        const auto registry = openRegistry();
        for (const QString &key : damage)
            registry->setValue(QStringLiteral("OwedAnswers/") + key.section(QLatin1Char('='), 0, 0), key.section(QLatin1Char('='), 1));
    }
    const QString file = openRegistry()->fileName();

    {
        // The block ends this service before the next one is made, as one program run follows
        // another.
        DeviceService service;
        service.start(false);
        QStringList owing;
        for (const OwedMessage &message : service.hub().phonePort().owedLine().owed())
            owing << message.mobileNo;
        QCOMPARE(owing, owed);
        // However many entries are bad, the damage is told exactly once for the file.
        QCOMPARE(service.logHistory().count(OwedStore::damagedText(file)), 1);
    }
    // Written again clean: the next start reads it as it is, and says nothing.
    QCOMPARE(openRegistry()->value(QStringLiteral("OwedAnswers/size")).toInt(), int(owed.size()));
    DeviceService next;
    next.start(false);
    QCOMPARE(next.logHistory().count(OwedStore::damagedText(file)), 0);
}

void TestDeviceService::aStoreThatCannotBeWrittenIsToldAndWaitedOut_data()
{
    QTest::addColumn<bool>("readOnlyFile"); // else its folder cannot be made
    QTest::newRow("a read-only file") << true;
    QTest::newRow("a folder it cannot make") << false;
}

void TestDeviceService::aStoreThatCannotBeWrittenIsToldAndWaitedOut()
{
    QFETCH(bool, readOnlyFile);
    const QString file = openRegistry()->fileName();
    const QString folder = QFileInfo(file).absolutePath();
    // Makes sure that the file and its folder exist for the steps below to act on. The list is
    // empty, so whatever is owed later comes from the failed write and not from saved entries.
    QVERIFY(OwedStore::save({}, QString()));
    const QString aside = folder + QStringLiteral(".aside");
    // Puts the file system back on every way out, since a failed QVERIFY or a QSKIP returns from
    // the function. It starts with a function that does nothing, because calling an empty
    // std::function throws. Being declared before the service and the port, it is destroyed after
    // them, so they see the store unwritable to the end.
    struct Undo {
        std::function<void()> undo;
        ~Undo() { undo(); }
    } undo{[] {}};
    if (readOnlyFile) {
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        undo.undo = [file] {
            // The immutable mark has to go first, as permissions cannot be changed while it is
            // set. Where the mark was never set, the command changes nothing and its result is not
            // looked at.
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), file});
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        };
        // The superuser writes a read-only file: an immutable one it cannot.
        if (QFile(file).open(QIODevice::Append) && QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), file}) != 0)
            QSKIP("the file stays writable here");
    } else {
        // Clears an empty folder of that name left by an earlier run, which could make the rename
        // fail. rmdir() does not remove a folder with anything in it.
        QDir().rmdir(aside);
        QVERIFY(QDir().rename(folder, aside));
        // A plain file now bears the folder's name, so the folder cannot be created. Unlike a
        // permission, this stops the superuser too.
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        undo.undo = [folder, aside] {
            // The plain file must be gone before the real folder can take its name again.
            QFile::remove(folder);
            QDir().rename(aside, folder);
        };
    }

    // At the start: told in the log and the status, and an answer span waited out before the
    // first row, since what the last program owed may never have been kept.
    DeviceService service;
    // Watches from before start(), because the failure may be told while start() is still running.
    // The log is checked at once afterwards, while the status is given time to follow.
    QSignalSpy status(&service, &DeviceService::resultStatusChanged);
    service.start(false);
    const QString told = OwedStore::unwritableText(file);
    QCOMPARE(service.logHistory().count(told), 1);
    QTRY_VERIFY(status.contains(QVariantList{told}));
    const QList<OwedMessage> owed = service.hub().phonePort().owedLine().owed();
    // With nothing to read back, a single entry holds the line. It is marked doubtful, and unkept
    // because the store did not take it.
    QCOMPARE(owed.size(), 1);
    QVERIFY(owed.first().doubtful && owed.first().unkept);
    const int answerMs = TimingProfile::scaledLimit(TimingProfile::fwtAnswer.limitMs);
    QVERIFY(owed.first().expiresAt <= PhonePort::clock() + qint64(answerMs) * TimingProfile::lateAnswerSpan);

    // In a run: a row given up cannot be kept; told once, however often it is tried.
    PhonePort port;
    QSignalSpy failed(&port, &PhonePort::owedStoreFailed);
    // A line on a port of its own, apart from the service's, given the modem's answer timing and
    // the modem's way of matching answers.
    OwedAnswers line(port, TimingProfile::cmgsAnswer, &GsmModemTransport::messageAnswers);
    QStringList log;
    line.setLog([&log](const QString &text) { log << text; });
    // The course of a row whose answer never came: begin() names it, wrote() marks its body as
    // gone, owe() gives it up to the port. It is done for two numbers so that the store fails more
    // than once.
    for (const char *number : {"13900000001", "13900000002"}) {
        line.begin(QString::fromLatin1(number), QStringLiteral("text"));
        line.wrote();
        line.owe({});
    }
    // Both messages stay owed in memory although neither could be saved; the single log line and
    // single signal show that the second failure was kept quiet.
    QCOMPARE(port.owedLine().owed().size(), 2);
    QCOMPARE(log, QStringList{told});
    QCOMPARE(failed.size(), 1);
}

// The class with Q_OBJECT lives in this source file and not in a header, so its moc output has to
// be included below for the slots to be found.
QTEST_MAIN(TestDeviceService)
#include "test_device_service.moc"
