/*
 * Runs SenderCycle over a fresh database for each test, with a scripted transport in place of a
 * phone. Rows go into Ready_sms, the cycle claims and submits them, and the tests then compare
 * S_smsLog, the rows left, the state and the lines and warnings the cycle emitted. The later tests
 * work on OutboxRepository directly to set up a row in flight, a kill or a power cut. The clock is
 * fixed and waits are scaled down; both settings are global, so tests that change the scale put it
 * back.
 */
#include "common/Clock.h"
#include "core/DataEvents.h"
#include "devices/OutboxRepository.h"
#include "devices/SenderCycle.h"
#include "devices/TimingProfile.h"

#include "PowerCutDisk.h"
#include "SchemaFixture.h"

#include <QMutex>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// The far side of a run as a script: one letter per submit, S sent and F failed; rows beyond
// the script are sent. Records what it was given.
struct Script {
    // Held by submit() while it updates the record. The tests read the fields without it, after
    // the run has ended.
    QMutex lock;
    // Left empty, it makes each submit succeed.
    QString results;
    QStringList numbers;
    QStringList texts;
    int calls = 0;
};

// The script is shared, not owned: the cycle makes its transports through a factory, and what they
// recorded must still be there for the test when they are gone.
class ScriptedTransport : public SmsTransport
{
public:
    explicit ScriptedTransport(std::shared_ptr<Script> script) : m_script(std::move(script)) {}
    Result submit(const QString &number, const QString &text, const SubmitJournal &journal,
                  const std::function<void(const QString &)> &log) override
    {
        // The journal comes first: the row has to be noted as claimed and then as submitted before
        // anything counts as given to the phone. If either step is refused, no letter of the
        // script is used up and nothing is recorded.
        if (!journal.claim() || !journal.submitted())
            return Result::NotSent;
        QMutexLocker lock(&m_script->lock);
        const int call = m_script->calls++;
        m_script->numbers << number;
        m_script->texts << text;
        // With "FS", call 0 fails, call 1 is sent, and call 2 is past the end and is sent too.
        const bool ok = call >= m_script->results.size() || m_script->results.at(call) == QLatin1Char('S');
        log(ok ? QStringLiteral("完成.") : QStringLiteral("错误."));
        return ok ? Result::Sent : Result::Failed;
    }

private:
    std::shared_ptr<Script> m_script;
};

// The values are strings because the cycle takes them as typed: the tests also pass an empty text
// and "x". The pause is in minutes, the interval in seconds, and batch "0" sets no batch limit.
OutboxPacing paced(const QString &batch, const QString &pause, const QString &interval = QStringLiteral("0"))
{
    OutboxPacing p;
    p.batch = batch;
    p.pause = pause;
    p.interval = interval;
    return p;
}

// Appears in the expected pause and duplicate lines and in the stamps read back from the database,
// so a change here must be made in those texts as well.
const QDateTime fixedNow(QDate(2026, 12, 12), QTime(10, 0, 0));

} // namespace

// Lets the type travel through a QVariant, which test data columns and QFETCH need.
Q_DECLARE_METATYPE(OutboxPacing)

class TestSenderCycle : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cycle_data();
    void cycle();
    void batchPauseStartsANewRun();
    void manualStartEndsThePause();
    void stopDuringIntervalSendsTheCurrentRow();
    void stopBetweenRowsLetsTheNextRowWait();
    void apostropheIsLoggedAndCustomerStamped();
    void unsendableRowsFailWithoutTheTransport();
    void unsendableRowsSayWhyAndDoNotPause();
    void failedLogInsertSaysWhy();
    void rowQueuedDuringRunIsSent();
    void unregisteredTypeUsesThePort_data();
    void unregisteredTypeUsesThePort();
    void beepsOnFailure();
    void scheduledStart_data();
    void scheduledStart();

    void rowInFlightSurvivesDeletes_data();
    void rowInFlightSurvivesDeletes();
    void recoveryAfterKill();
    void longMessageKilledBetweenParts();
    void longMessagePartsOutlastAPowerCut();

private:
    void queue(int count, const QString &carrier = QStringLiteral("移动"));
    qint64 queueRow(const QString &number, const QString &text, const QString &name = QStringLiteral("张三"),
                    const QString &node = QStringLiteral("默认目录"));
    std::unique_ptr<SenderCycle> makeCycle(const OutboxPacing &pacing);
    bool runToEnd(SenderCycle &cycle);
    QStringList logged() const;
    int waiting() const;

    std::unique_ptr<TempProgramFolder> m_folder;
    std::shared_ptr<Script> m_script;
    QStringList m_lines;
    QStringList m_warnings;
};

void TestSenderCycle::initTestCase()
{
    // At this scale a second of the interval lasts about 10 ms, going by the 50 ms at 0.05 used
    // further down.
    TimingProfile::setScale(0.01);
}

void TestSenderCycle::init()
{
    // Set ahead of the data module and the run, so that what they stamp carries the fixed time.
    Clock::setFixed(fixedNow);
    m_folder = std::make_unique<TempProgramFolder>();
    QVERIFY(startDataModule(*m_folder));
    m_script = std::make_shared<Script>();
    m_lines.clear();
    m_warnings.clear();
}

void TestSenderCycle::cleanup()
{
    // The connections are closed before the folder they work in is removed.
    Database::closeAll();
    m_folder.reset();
    Clock::reset();
}

// Numbers are padded to four digits, so row 0 is 13800000000 and row 198 is 13800000198. Their
// text order is therefore the queue order, which cycle() relies on when it checks for sorting; it
// holds up to 10000 rows.
void TestSenderCycle::queue(int count, const QString &carrier)
{
    QSqlDatabase db = Database::connection();
    // One transaction for the whole batch keeps 200 inserts from being 200 separate commits.
    SqlTransaction tx(db);
    for (int i = 0; i < count; ++i) {
        QVERIFY(Sql::exec(db, QStringLiteral("INSERT INTO Ready_sms (SmsInfo, MobileNo, NodeName, CustomName, MobileType, WhoSend) "
                                             "VALUES (?, ?, ?, ?, ?, ?)"),
                          {QStringLiteral("短信%1").arg(i), QStringLiteral("1380000%1").arg(i, 4, 10, QLatin1Char('0')),
                           QStringLiteral("默认目录"), QStringLiteral("客户%1").arg(i), carrier, QStringLiteral("默认")})
                    .ok);
    }
    QVERIFY(tx.commit());
}

// Returns the id of the new row, which the journal calls claim(), markSubmitted() and
// markPartSent() take. Twins are accepted: nothing here checks for an equal number and text.
qint64 TestSenderCycle::queueRow(const QString &number, const QString &text, const QString &name, const QString &node)
{
    const SqlResult r = Sql::insert(Database::connection(), QStringLiteral("Ready_sms"),
                                    {{QStringLiteral("SmsInfo"), text}, {QStringLiteral("MobileNo"), number},
                                     {QStringLiteral("NodeName"), node}, {QStringLiteral("CustomName"), name},
                                     {QStringLiteral("MobileType"), QStringLiteral("移动")}});
    return r.lastInsertId.toLongLong();
}

std::unique_ptr<SenderCycle> TestSenderCycle::makeCycle(const OutboxPacing &pacing)
{
    auto cycle = std::make_unique<SenderCycle>();
    cycle->setPacing(pacing);
    // The factory holds its own share of the script, so each transport it makes goes on with the
    // same call count. No other type is registered here, which is what
    // unregisteredTypeUsesThePort() builds on.
    cycle->transports().registerTransport(SmsTransportRegistry::ordinaryType(),
                                       [script = m_script] { return std::make_unique<ScriptedTransport>(script); });
    connect(cycle.get(), &SenderCycle::logLine, this, [this](const QString &line) { m_lines << line; });
    connect(cycle.get(), &SenderCycle::warning, this, [this](const QString &text) { m_warnings << text; });
    return cycle;
}

// Gives false on a timeout and true once the run is over, whether it ended idle or paused.
bool TestSenderCycle::runToEnd(SenderCycle &cycle)
{
    QSignalSpy ended(&cycle, &SenderCycle::runEnded);
    cycle.start();
    // A start with nothing to send can be over by the time it returns. Waiting then would run into
    // the timeout, because wait() looks for a further signal and not for one already caught.
    if (!cycle.isRunning())
        return true;
    return ended.wait(Patience::ms(60000));
}

// isOk of every log row in insertion order, as one text of 是 and 否.
QStringList TestSenderCycle::logged() const
{
    // An entry can also be the unknown-result text, which recovery writes for a row whose fate is
    // not known.
    QStringList out;
    for (const QSqlRecord &r : Sql::rows(Database::connection(), QStringLiteral("SELECT isOk FROM S_smsLog ORDER BY SmsLogID")))
        out << r.value(0).toString();
    return out;
}

// Counts the whole table, whatever the carrier and whether or not a row is claimed.
int TestSenderCycle::waiting() const
{
    return Sql::scalar(Database::connection(), QStringLiteral("SELECT count(*) FROM Ready_sms")).toInt();
}

void TestSenderCycle::cycle_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("carrier");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("script");
    QTest::addColumn<OutboxPacing>("pacing");
    // Its length is also the number of submits expected, since no row here is refused before the
    // transport.
    QTest::addColumn<QString>("results");  // S_smsLog.isOk in order
    QTest::addColumn<int>("left");         // rows still waiting
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("lines"); // lines that must be in the log
    QTest::addColumn<QString>("warning");

    const int idle = int(SenderCycle::State::Idle);
    const int paused = int(SenderCycle::State::Paused);
    const QString pauseLine = QStringLiteral("暂停51分钟后开始发送（开始时间2026-12-12 10:00:00）");
    const QStringList errorLines{QStringLiteral("连续发送错误超过3次，暂停后再发送。"), QStringLiteral("您设置的暂停时间为：51分钟。"),
                                 pauseLine};

    // The run pauses one row short of the batch number: 199 sends 198 of the 200 rows and leaves
    // 2. In the same way batch 3 sends 2 rows and batch 2 sends 1 in the tests below.
    QTest::newRow("batch 199 sends 198 and pauses 51 minutes")
        << 200 << QStringLiteral("移动") << QStringLiteral("全部") << QString() << paced(QStringLiteral("199"), QStringLiteral("51"))
        << QString(198, QChar(u'是')) << 2 << paused << QStringList{pauseLine} << QString();
    QTest::newRow("batch empty: no batch pause")
        << 5 << QStringLiteral("移动") << QStringLiteral("全部") << QString() << paced(QString(), QStringLiteral("51"))
        << QStringLiteral("是是是是是") << 0 << idle << QStringList{QStringLiteral("发送完毕。")} << QString();
    // The limit is more than three failures in a row, so the fourth one pauses the run and rows
    // five and six stay.
    QTest::newRow("four failures pause with the two lines")
        << 6 << QStringLiteral("移动") << QStringLiteral("全部") << QStringLiteral("FFFF") << paced(QStringLiteral("0"), QStringLiteral("51"))
        << QStringLiteral("否否否否") << 2 << paused << errorLines << QString();
    // The success sets the count of failures back. Without that, the fifth row would be the fourth
    // failure and the sixth would be left waiting.
    QTest::newRow("three failures and a success go on")
        << 6 << QStringLiteral("移动") << QStringLiteral("全部") << QStringLiteral("FFFSFF") << paced(QStringLiteral("0"), QStringLiteral("51"))
        << QStringLiteral("否否否是否否") << 0 << idle << QStringList{QStringLiteral("发送完毕。")} << QString();
    // The rows are for another carrier, so nothing is submitted and all three stay in the queue.
    QTest::newRow("filter without a matching row")
        << 3 << QStringLiteral("联通") << QStringLiteral("移动") << QString() << paced(QStringLiteral("0"), QStringLiteral("51"))
        << QString() << 3 << idle << QStringList{QStringLiteral("没有待发送短信")} << QString();
    QTest::newRow("filter sends only its carrier")
        << 3 << QStringLiteral("联通") << QStringLiteral("联通") << QString() << paced(QStringLiteral("0"), QStringLiteral("51"))
        << QStringLiteral("是是是") << 0 << idle << QStringList{QStringLiteral("发送完毕。")} << QString();
    // Here and in the next two cases the four failures call for a pause that the minutes cannot
    // give, so the run ends idle with the fifth row left. Empty and "x" each have their own
    // warning, while a plain 0 ends without one.
    QTest::newRow("pause minutes empty: idle with a message")
        << 5 << QStringLiteral("移动") << QStringLiteral("全部") << QStringLiteral("FFFF") << paced(QStringLiteral("0"), QString())
        << QStringLiteral("否否否否") << 1 << idle << QStringList() << QStringLiteral("暂停时间为0");
    QTest::newRow("pause minutes x: idle with a message")
        << 5 << QStringLiteral("移动") << QStringLiteral("全部") << QStringLiteral("FFFF") << paced(QStringLiteral("0"), QStringLiteral("x"))
        << QStringLiteral("否否否否") << 1 << idle << QStringList() << QStringLiteral("暂停时间不是数字，请检查");
    QTest::newRow("pause minutes 0: idle, no message")
        << 5 << QStringLiteral("移动") << QStringLiteral("全部") << QStringLiteral("FFFF") << paced(QStringLiteral("0"), QStringLiteral("0"))
        << QStringLiteral("否否否否") << 1 << idle << QStringList() << QString();
}

void TestSenderCycle::cycle()
{
    QFETCH(int, rows);
    QFETCH(QString, carrier);
    QFETCH(QString, filter);
    QFETCH(QString, script);
    QFETCH(OutboxPacing, pacing);
    QFETCH(QString, results);
    QFETCH(int, left);
    QFETCH(int, state);
    QFETCH(QStringList, lines);
    QFETCH(QString, warning);

    queue(rows, carrier);
    m_script->results = script;
    auto cycle = makeCycle(pacing);
    cycle->setCarrierFilter(filter);
    QVERIFY(runToEnd(*cycle));

    QCOMPARE(logged().join(QString()), results);
    QCOMPARE(waiting(), left);
    QCOMPARE(int(cycle->state()), state);
    for (const QString &line : lines)
        QVERIFY2(m_lines.contains(line), qPrintable(line));
    // value(0) gives an empty string for an empty list, so this one comparison also covers the
    // cases that expect no warning.
    QCOMPARE(m_warnings.value(0), warning);
    // The outbox has to be released at the end of a run, also when the cycle is paused and will go
    // on later.
    QVERIFY(!DataEvents::instance()->isOutboxBusy());
    // Every row went to the transport once, in the order of the queue.
    QCOMPARE(m_script->numbers.size(), results.size());
    // A set drops repeats, so equal sizes mean no number was submitted twice; the sorting check
    // below then proves the order.
    QCOMPARE(QSet<QString>(m_script->numbers.cbegin(), m_script->numbers.cend()).size(), results.size());
    QVERIFY(std::is_sorted(m_script->numbers.cbegin(), m_script->numbers.cend()));
    // A claim left behind would make the next recovery take the row for one cut off in the middle.
    QVERIFY(OutboxRepository(Database::connection()).inFlight().isEmpty());
}

void TestSenderCycle::batchPauseStartsANewRun()
{
    queue(5);
    auto cycle = makeCycle(paced(QStringLiteral("3"), QStringLiteral("2")));
    QSignalSpy progress(cycle.get(), &SenderCycle::pauseProgress);
    QVERIFY(runToEnd(*cycle));
    QCOMPARE(logged().size(), 2);
    QCOMPARE(cycle->state(), SenderCycle::State::Paused);

    QSignalSpy started(cycle.get(), &SenderCycle::runStarted);
    // The tick is called by hand, so no real minute has to pass. Of the two minutes the first tick
    // leaves one, which is the value reported.
    cycle->pauseMinuteTick();
    QCOMPARE(cycle->state(), SenderCycle::State::Paused);
    QCOMPARE(progress.last().first().toInt(), 1);
    QSignalSpy ended(cycle.get(), &SenderCycle::runEnded);
    cycle->pauseMinuteTick(); // the second minute: a new run with a fresh counter
    QCOMPARE(started.size(), 1);
    QVERIFY(ended.wait(Patience::ms(60000)));
    // Batch 3 sends two rows a run: two before the pause and two after it, with the fifth still
    // waiting.
    QCOMPARE(logged().size(), 4);
    QCOMPARE(cycle->state(), SenderCycle::State::Paused);
}

void TestSenderCycle::manualStartEndsThePause()
{
    queue(4);
    auto cycle = makeCycle(paced(QStringLiteral("2"), QStringLiteral("51")));
    QVERIFY(runToEnd(*cycle));
    QCOMPARE(cycle->state(), SenderCycle::State::Paused);
    // Created after the first run, so it counts what the second start does to the pause still in
    // force. Batch 2 sends one row a run, which makes two log rows in all.
    QSignalSpy pauseEnded(cycle.get(), &SenderCycle::pauseEnded);
    QVERIFY(runToEnd(*cycle));
    QCOMPARE(pauseEnded.size(), 1);
    QCOMPARE(logged().size(), 2);
}

void TestSenderCycle::stopDuringIntervalSendsTheCurrentRow()
{
    TimingProfile::setScale(0.05); // a second of the interval is 50 ms
    // The interval of 30 seconds takes about 1.5 seconds at this scale, long enough to stop the
    // run inside it.
    queue(3);
    auto cycle = makeCycle(paced(QStringLiteral("0"), QStringLiteral("51"), QStringLiteral("30")));
    QSignalSpy ended(cycle.get(), &SenderCycle::runEnded);
    cycle->start();
    // A dot is logged while the interval runs. The next check makes sure the first row has not
    // been started yet, or the stop would come too late to test anything.
    QTRY_VERIFY(m_lines.contains(QStringLiteral(".")));
    QVERIFY(!m_lines.contains(QStringLiteral("正在发送:13800000000...")));
    cycle->stop();
    TimingProfile::setScale(0.01);
    // Checked straight after stop(), without waiting for events: by the time it returns, the row
    // whose interval was running has been sent and logged, and the run has ended.
    QCOMPARE(cycle->state(), SenderCycle::State::Idle);
    QCOMPARE(ended.size(), 1);
    QCOMPARE(logged(), QStringList{QStringLiteral("是")});
    QCOMPARE(waiting(), 2);
    QVERIFY(!DataEvents::instance()->isOutboxBusy());
}

// Without an interval the next row is claimed with the settling of the one before: a stop
// between them gives that claim back, so the row waits and goes once in the next run.
void TestSenderCycle::stopBetweenRowsLetsTheNextRowWait()
{
    queue(200);
    auto cycle = makeCycle(paced(QStringLiteral("0"), QStringLiteral("51")));
    // Queued, so the stop arrives from the event loop after the signal has been handled, when the
    // next row may already be claimed. A direct call would stop the cycle inside its own signal.
    connect(cycle.get(), &SenderCycle::rowSettled, this, [&cycle] { cycle->stop(); }, Qt::QueuedConnection);
    QVERIFY(runToEnd(*cycle));
    // How many rows get through before the stop depends on timing, so the test asks just that some
    // are left and that sent and waiting add up to 200.
    const qsizetype sent = logged().size();
    QVERIFY(sent < 200);
    QVERIFY(OutboxRepository(Database::connection()).inFlight().isEmpty());
    QCOMPARE(waiting(), 200 - sent);

    // Otherwise the second run would be stopped after a row as well. The log and warning
    // connections are for other signals and stay.
    QObject::disconnect(cycle.get(), &SenderCycle::rowSettled, this, nullptr);
    QVERIFY(runToEnd(*cycle));
    QCOMPARE(logged(), QStringList(200, QStringLiteral("是")));
    // 200 different numbers in 200 submits: the row whose claim was given back was neither lost
    // nor sent twice.
    QCOMPARE(QSet<QString>(m_script->numbers.cbegin(), m_script->numbers.cend()).size(), 200);
    QCOMPARE(m_script->numbers.size(), 200);
}

void TestSenderCycle::apostropheIsLoggedAndCustomerStamped()
{
    // The customer matches the queued row by both name and number, so this test does not tell
    // which of the two finds the record to stamp.
    QVERIFY(Sql::insert(Database::connection(), QStringLiteral("S_CustomInfo"),
                        {{QStringLiteral("CustomName"), QStringLiteral("O'Brien")}, {QStringLiteral("mobileNo"), QStringLiteral("13900001111")}})
                .ok);
    // Text, name and node each hold an apostrophe, which would break or change a statement that
    // had the values pasted into it instead of bound.
    queueRow(QStringLiteral("13900001111"), QStringLiteral("It's 'quoted'"), QStringLiteral("O'Brien"), QStringLiteral("Bob's"));
    auto cycle = makeCycle(paced(QStringLiteral("0"), QStringLiteral("51")));
    QVERIFY(runToEnd(*cycle));
    const auto row = Sql::record(Database::connection(),
                                 QStringLiteral("SELECT isOk, SmsInfo, CustomName, nodeName, mobileSend, CurTime FROM S_smsLog"));
    QVERIFY(row);
    QCOMPARE(row.value().value(0).toString(), QStringLiteral("是"));
    QCOMPARE(row.value().value(1).toString(), QStringLiteral("It's 'quoted'"));
    QCOMPARE(row.value().value(2).toString(), QStringLiteral("O'Brien"));
    QCOMPARE(row.value().value(3).toString(), QStringLiteral("Bob's"));
    QCOMPARE(row.value().value(4).toString(), QStringLiteral("默认"));
    QCOMPARE(DbValue::toDateTime(row.value().value(5)), fixedNow);
    QCOMPARE(waiting(), 0);
    // Both dates are set on the customer after the send, and they come from the fixed clock.
    const auto stamp = Sql::record(Database::connection(), QStringLiteral("SELECT LastSmsDate, alarmDate FROM S_CustomInfo"));
    QCOMPARE(DbValue::toDate(stamp.value().value(0)), fixedNow.date());
    QCOMPARE(DbValue::toDate(stamp.value().value(1)), fixedNow.date());
}

void TestSenderCycle::failedLogInsertSaysWhy()
{
    // The trigger makes the insert into the log fail with a known text, so the test can see that
    // the reason from the database reaches the log line. The run must still end, not hang.
    QVERIFY(Sql::exec(Database::connection(),
                      QStringLiteral("CREATE TRIGGER refuse_log BEFORE INSERT ON S_smsLog "
                                     "BEGIN SELECT RAISE(ABORT, 'sent log is full'); END"))
                .ok);
    queueRow(QStringLiteral("13900001111"), QStringLiteral("hello"));
    auto cycle = makeCycle(paced(QStringLiteral("0"), QStringLiteral("51")));
    QVERIFY(runToEnd(*cycle));
    const QStringList said = m_lines.filter(QStringLiteral("insert log error:"));
    QVERIFY(!said.isEmpty());
    QVERIFY2(said.first().contains(QStringLiteral("sent log is full")), qPrintable(said.first()));
    // Compares the whole list: the user is warned once, however many error lines were logged.
    QCOMPARE(m_warnings, QStringList{SenderCycle::databaseErrorText()});
}

void TestSenderCycle::unsendableRowsFailWithoutTheTransport()
{
    queueRow(QStringLiteral("13900001111"), QString());
    queueRow(QStringLiteral("139\r+CMGS"), QStringLiteral("text"));
    // Digits alone are not enough: this one is refused for being too short. The next row shows
    // that a leading plus is accepted.
    queueRow(QStringLiteral("12"), QStringLiteral("text"));
    queueRow(QStringLiteral("+8613900002222"), QStringLiteral("text"));
    // Whatever follows the digits would follow them into the submit command. A good row after
    // each keeps the run from pausing for errors in a row.
    QStringList expected{QStringLiteral("否"), QStringLiteral("否"), QStringLiteral("否"), QStringLiteral("是")};
    for (const char *tail : {"\n", "\r", " ", "\t", "\n+CMGS"}) {
        queueRow(QStringLiteral("13900003333") + QLatin1String(tail), QStringLiteral("text"));
        // These rows are exact twins of each other and each one is sent. Duplicates are not
        // dropped in this run, unlike in rowQueuedDuringRunIsSent(), which sets the add flag.
        queueRow(QStringLiteral("+8613900002222"), QStringLiteral("text"));
        expected << QStringLiteral("否") << QStringLiteral("是");
    }
    auto cycle = makeCycle(paced(QStringLiteral("0"), QStringLiteral("51")));
    QVERIFY(runToEnd(*cycle));
    QCOMPARE(logged(), expected);
    // One good row from the first four and five from the loop make six; none of the refused
    // numbers got as far as the transport.
    QCOMPARE(m_script->numbers, QStringList(6, QStringLiteral("+8613900002222")));
}

void TestSenderCycle::unsendableRowsSayWhyAndDoNotPause()
{
    // The number carries a line break and a copy of the cycle's own progress text. Logged as it
    // is, it would look like a second message being sent to 110.
    queueRow(QStringLiteral("139\n正在发送:110"), QStringLiteral("text"));
    queueRow(QStringLiteral("12"), QStringLiteral("text"));
    queueRow(QStringLiteral("139 0000 1111"), QStringLiteral("text"));
    queueRow(QStringLiteral("abc"), QStringLiteral("text"));
    queueRow(QStringLiteral("13900001111"), QString());
    queueRow(QStringLiteral("13900002222"), QStringLiteral("text"));
    auto cycle = makeCycle(paced(QStringLiteral("0"), QStringLiteral("51")));
    QVERIFY(runToEnd(*cycle));
    // The phone never saw the five: the good row behind them goes without an error pause.
    QCOMPARE(logged(), (QStringList{QStringLiteral("否"), QStringLiteral("否"), QStringLiteral("否"), QStringLiteral("否"),
                                    QStringLiteral("否"), QStringLiteral("是")}));
    // Five refusals in a row are more than the three failures allowed, yet the cycle ends idle: a
    // row that never reached the phone does not count towards the error pause.
    QCOMPARE(cycle->state(), SenderCycle::State::Idle);
    QVERIFY(m_lines.filter(QStringLiteral("连续发送错误")).isEmpty());
    QCOMPARE(m_script->numbers, QStringList{QStringLiteral("13900002222")});
    // Each says why, the number as it stands, a line break written out.
    const QStringList expected{QStringLiteral("正在发送:139\\n正在发送:110..."),
                               QStringLiteral("错误.手机号码“139\\n正在发送:110”有误，只能是数字（前面可以有+），没有发送。"),
                               QStringLiteral("正在发送:12..."),
                               QStringLiteral("错误.手机号码“12”有误，只能是数字（前面可以有+），没有发送。"),
                               QStringLiteral("正在发送:139 0000 1111..."),
                               QStringLiteral("错误.手机号码“139 0000 1111”有误，只能是数字（前面可以有+），没有发送。"),
                               QStringLiteral("正在发送:abc..."),
                               QStringLiteral("错误.手机号码“abc”有误，只能是数字（前面可以有+），没有发送。"),
                               QStringLiteral("正在发送:13900001111..."),
                               QStringLiteral("错误.短信内容为空，没有发送。"),
                               QStringLiteral("正在发送:13900002222..."),
                               QStringLiteral("完成.")};
    // Keeps the progress and result lines and drops the rest, such as the closing line of the run.
    // The comparison covers their order too, so each reason must directly follow its own row.
    QCOMPARE(m_lines.filter(QRegularExpression(QStringLiteral("^(正在发送|错误|完成)"))), expected);
}

void TestSenderCycle::rowQueuedDuringRunIsSent()
{
    // Wide enough intervals that the last queued row still waits when the run's first dot shows.
    TimingProfile::setScale(0.2);
    // An interval of 3 seconds lasts about 600 ms at this scale, which leaves time to queue two
    // rows while the run is going.
    queue(3);
    auto cycle = makeCycle(paced(QStringLiteral("0"), QStringLiteral("51"), QStringLiteral("3")));
    QSignalSpy ended(cycle.get(), &SenderCycle::runEnded);
    QSignalSpy reloaded(cycle.get(), &SenderCycle::outboxReloaded);
    cycle->start();
    QTRY_VERIFY(m_lines.contains(QStringLiteral(".")));
    // A composer during the run: a new row and an exact twin of a waiting one.
    queueRow(QStringLiteral("13911112222"), QStringLiteral("新短信"));
    // The twin has another customer name than the row from queue(): 张三 against 客户2. Number and
    // text alone decide what counts as a duplicate.
    queueRow(QStringLiteral("13800000002"), QStringLiteral("短信2"));
    // Tells the running cycle that the outbox has changed, so that it loads the rows again and
    // removes duplicates; it is called after both rows are in.
    cycle->setAddFlag();
    QVERIFY(ended.wait(Patience::ms(60000)));
    TimingProfile::setScale(0.01);
    QVERIFY(reloaded.size() >= 1);
    // Three rows and two new ones make five; the twin is deleted, so four are sent and logged.
    QCOMPARE(logged().size(), 4);
    QVERIFY(m_script->numbers.contains(QStringLiteral("13911112222")));
    QVERIFY(m_lines.contains(QStringLiteral("手机号码和短信内容完全重复的记录：1 条，已删除，时间：2026-12-12 10:00:00")));
}

void TestSenderCycle::unregisteredTypeUsesThePort_data()
{
    QTest::addColumn<QString>("phoneType");
    QTest::addColumn<bool>("fixedWireless");
    QTest::addColumn<QString>("line");
    QTest::newRow("fixed wireless") << QString() << true << QStringLiteral("您选择的是使用电信无线固话发送短信......");
    QTest::newRow("Windows Mobile") << QStringLiteral("Windows Mobile") << false << QStringLiteral("您选择的是Windows Mobile手机发送短信......");
    QTest::newRow("Android") << QStringLiteral("Android") << false << QStringLiteral("您选择的是安卓手机发送短信......");
    QTest::newRow("Wi-Fi") << QStringLiteral("安卓(Wifi)") << false << QStringLiteral("您选择的是安卓(Wifi)发送短信......");
    // A type the cycle does not know is not announced, so the first line is already the one for
    // the first row.
    QTest::newRow("unknown type") << QStringLiteral("其他") << false << QStringLiteral("正在发送:13800000000...");
}

void TestSenderCycle::unregisteredTypeUsesThePort()
{
    QFETCH(QString, phoneType);
    QFETCH(bool, fixedWireless);
    QFETCH(QString, line);
    queue(2);
    auto cycle = makeCycle(paced(QStringLiteral("0"), QStringLiteral("51")));
    // The type is set to one without a transport of its own. Both rows must still arrive at the
    // scripted one, which is registered as the ordinary type.
    cycle->setPhoneTypeSource([phoneType] { return phoneType; });
    cycle->setFixedWireless(fixedWireless);
    QVERIFY(runToEnd(*cycle));
    QCOMPARE(m_lines.first(), line);
    QCOMPARE(m_script->calls, 2);
    QCOMPARE(waiting(), 0);
}

void TestSenderCycle::beepsOnFailure()
{
    queue(2);
    m_script->results = QStringLiteral("FS");
    auto cycle = makeCycle(paced(QStringLiteral("0"), QStringLiteral("51")));
    cycle->setBeepOnError([] { return true; });
    QSignalSpy beeps(cycle.get(), &SenderCycle::beep);
    QVERIFY(runToEnd(*cycle));
    // One failed and one sent row give four beeps in total, so the count is not one per failure.
    QCOMPARE(beeps.size(), 4);
}

void TestSenderCycle::scheduledStart_data()
{
    QTest::addColumn<QTime>("chosen");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<bool>("due");
    QTest::newRow("at the time") << QTime(9, 30) << QTime(9, 30) << true;
    // The window is closed at both ends: 9:32:00 still starts the run, and one second later does
    // not.
    QTest::newRow("two minutes after") << QTime(9, 30) << QTime(9, 32) << true;
    QTest::newRow("just past the window") << QTime(9, 30) << QTime(9, 32, 1) << false;
    QTest::newRow("before") << QTime(9, 30) << QTime(9, 29, 59) << false;
    // Past by more than two minutes: the next day's tick at 9:30 is the start.
    QTest::newRow("long past") << QTime(9, 30) << QTime(15, 0) << false;
    // Only 90 seconds have passed, but times of day are compared without wrapping, so 0:00:30
    // counts as before 23:59.
    QTest::newRow("not across midnight") << QTime(23, 59) << QTime(0, 0, 30) << false;
}

void TestSenderCycle::scheduledStart()
{
    QFETCH(QTime, chosen);
    QFETCH(QTime, now);
    QFETCH(bool, due);
    QCOMPARE(SenderCycle::scheduledStartDue(chosen, now), due);
}

// Of the four rows a purge removes the twin. The selection names three rows but loses two,
// deleting all spares the row in flight, and deleting by number takes the twin and the third row.
void TestSenderCycle::rowInFlightSurvivesDeletes_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("left"); // rows left of the four
    QTest::newRow("purge") << QStringLiteral("purge") << 3;
    QTest::newRow("delete selected") << QStringLiteral("selected") << 2;
    QTest::newRow("delete all") << QStringLiteral("all") << 1;
    QTest::newRow("delete same number") << QStringLiteral("number") << 2;
}

void TestSenderCycle::rowInFlightSurvivesDeletes()
{
    QFETCH(QString, command);
    QFETCH(int, left);
    // The row in flight is the older of two exact twins; a third row shares only its number.
    const qint64 flight = queueRow(QStringLiteral("13900001111"), QStringLiteral("A"));
    const qint64 twin = queueRow(QStringLiteral("13900001111"), QStringLiteral("A"));
    const qint64 sameNumber = queueRow(QStringLiteral("13900001111"), QStringLiteral("B"));
    const qint64 other = queueRow(QStringLiteral("13900002222"), QStringLiteral("C"));
    OutboxRepository repository(Database::connection());
    // Claiming and marking by hand puts the row in flight without a running cycle, so the deletes
    // can be tried at exactly that point.
    QVERIFY(repository.claim(flight).ok);
    QVERIFY(repository.markSubmitted(flight).ok);

    SqlResult result;
    if (command == QLatin1String("purge"))
        result = repository.purgeDuplicates();
    else if (command == QLatin1String("selected"))
        result = repository.deleteRows({flight, twin, sameNumber});
    else if (command == QLatin1String("all"))
        result = repository.deleteAll();
    else
        result = repository.deleteSameNumber();
    QVERIFY2(result.ok, qPrintable(result.error));

    QSet<qint64> ids;
    for (const OutboxRow &row : repository.waiting(QStringLiteral("全部")).value())
        ids.insert(row.id);
    // waiting() still lists a row in flight, which is why it can be looked for here. The twin goes
    // although it is the newer copy and has not been sent itself.
    QVERIFY(ids.contains(flight));
    QVERIFY(!ids.contains(twin));
    QCOMPARE(ids.size(), left);
    if (command == QLatin1String("purge"))
        QVERIFY(ids.contains(sameNumber) && ids.contains(other));
    if (command == QLatin1String("number"))
        QVERIFY(!ids.contains(sameNumber) && ids.contains(other));
}

void TestSenderCycle::recoveryAfterKill()
{
    const qint64 claimed = queueRow(QStringLiteral("13900001111"), QStringLiteral("A"));
    const qint64 submitted = queueRow(QStringLiteral("13900002222"), QStringLiteral("B"));
    queueRow(QStringLiteral("13900003333"), QStringLiteral("C"));
    OutboxRepository repository(Database::connection());
    // Leaves the three states a kill can leave: the first row claimed but not handed over, the
    // second handed over with no result, the third untouched.
    QVERIFY(repository.claim(claimed).ok);
    QVERIFY(repository.markSubmitted(submitted).ok);

    auto cycle = makeCycle(paced(QStringLiteral("0"), QStringLiteral("51")));
    cycle->recoverJournal();
    QVERIFY(m_lines.contains(OutboxRepository::unknownResultText()));
    QVERIFY(repository.inFlight().isEmpty());
    const QString unknown = OutboxRepository::unknownResultText();
    // The submitted row may have reached the phone, so it is logged as unknown and leaves the
    // queue. The claimed one had not been handed over and goes back, which makes two waiting.
    QCOMPARE(logged(), QStringList{unknown});
    QCOMPARE(waiting(), 2);

    QVERIFY(runToEnd(*cycle));
    // The second number is missing: a row with an unknown result is not sent again, as the
    // customer might get it twice.
    QCOMPARE(m_script->numbers, (QStringList{QStringLiteral("13900001111"), QStringLiteral("13900003333")}));
    QCOMPARE(logged(), (QStringList{unknown, QStringLiteral("是"), QStringLiteral("是")}));
}

void TestSenderCycle::longMessageKilledBetweenParts()
{
    const QString text = QString(200, QLatin1Char('x'));
    const qint64 id = queueRow(QStringLiteral("13900001111"), text);
    OutboxRepository repository(Database::connection());
    QVERIFY(repository.markSubmitted(id).ok);
    // Part 1 of 2 is noted as sent, and then nothing more, as after a kill before the second part.
    QVERIFY(repository.markPartSent(id, 1, 2).ok);

    auto cycle = makeCycle(paced(QStringLiteral("0"), QStringLiteral("51")));
    cycle->recoverJournal();
    QCOMPARE(logged(), QStringList{OutboxRepository::unknownResultText()});
    // The sent log says which parts went out, ahead of the text as far as 200 characters go.
    const QString stored = Sql::scalar(Database::connection(), QStringLiteral("SELECT SmsInfo FROM S_smsLog")).toString();
    // The note takes 14 characters, so 186 of the 200 in the text are kept and the end is cut off.
    QCOMPARE(stored, (QStringLiteral("【共2部分，已发出第1部分】") + text).left(200));
    QVERIFY(m_lines.contains(OutboxRepository::unknownRowLine(OutboxRow{id, text, QStringLiteral("13900001111")})));
}

// On a shared file a run's connection commits without syncing the folder: a power cut right after
// the second part's mark must still find both parts noted, or the log would name one part of the
// two that left.
void TestSenderCycle::longMessagePartsOutlastAPowerCut()
{
    const QString text = QString(300, QLatin1Char('x'));
    const qint64 id = queueRow(QStringLiteral("13900001111"), text);
    // Read while the database is still open. It is closed next so that the disk is in place before
    // the file is opened again and sees the writes from the start.
    const QString path = Database::filePath();
    Database::closeAll();
    PowerCutDisk disk(path);
    QVERIFY(Database::open(path, Database::Journal::Rollback).ok);
    {
        OutboxRepository repository(Database::connection());
        // Has to come before the marks, since the weaker syncing it asks for is what this test is
        // about.
        repository.relaxDurability();
        QVERIFY(repository.claim(id).ok);
        QVERIFY(repository.markSubmitted(id, 3).ok);
        QVERIFY(repository.markPartSent(id, 1, 3).ok);
        QVERIFY(repository.markPartSent(id, 2, 3).ok);
    }
    const std::vector<PowerCutDisk::Cut> cuts = disk.cuts();
    QVERIFY(!cuts.empty());
    // The last cut is the one after the mark for part 2. It is restored into a folder of its own,
    // apart from the database still open.
    const QString image = PowerCutDisk::restore(cuts.back(), m_folder->file(QStringLiteral("cut")), QStringLiteral("RovirUVU.mdb"));
    QVERIFY(!image.isEmpty());
    const QString name = QStringLiteral("power-cut");
    QString stored;
    {
        // A connection of its own name leaves the program's connection alone. The inner block ends
        // its life before removeDatabase(), which must not find the connection in use, so the
        // stored text is kept outside.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(image);
        QVERIFY(db.open());
        const OutboxRepository::Recovery recovery = OutboxRepository(db).recover();
        QVERIFY2(recovery.error.isEmpty(), qPrintable(recovery.error));
        // The image has to show the row as submitted; had that mark been lost, recovery would have
        // put it back in the queue.
        QCOMPARE(recovery.unknown.size(), 1);
        stored = Sql::scalar(db, QStringLiteral("SELECT SmsInfo FROM S_smsLog")).toString();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    // Both parts are named. The note is 16 characters long, so 184 of the 300 in the text follow
    // it.
    QCOMPARE(stored, (QStringLiteral("【共3部分，已发出第1,2部分】") + text).left(200));
}

QTEST_MAIN(TestSenderCycle)
#include "test_sender_cycle.moc"
