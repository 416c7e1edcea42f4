// Seeded random schedules of answers from the project's own modem and terminal peers
// (fake_modem.py --schedule), checked row by row against what the peer says it did (--fates):
// answers on time, racing the wait's end, late by up to 3.4 answer times, refused, none at all,
// two late in a row, numbering that jumps (messages sent from the keypad) or restarts with the
// modem, a program restart between runs, rows that never reach the phone between rows. No row
// may carry another row's verdict (a refused row is never 是, a delivered one never 否, one that
// reached the phone and was never answered is neither); a row is unknown only where its own
// answer, or that of one of the two messages before it, came late or never; a schedule without
// faults has no unknown row. Every small schedule is checked apart from the peers by
// test_owed_line; this one keeps the wire honest.
//
// Each device runs 60 rows with faults and 30 without by default. TAVOLI_SCHEDULE_ROWS=n sets the
// rows with faults (thousands for a long soak, with QTEST_FUNCTION_TIMEOUT raised to match, in
// ms), TAVOLI_SCHEDULE_SEED=s replays one seed. A failure prints the seed and the schedule.
#include "devices/ComPortMap.h"
#include "devices/DeviceService.h"
#include "devices/OutboxRepository.h"
#include "devices/PhonePort.h"
#include "devices/TimingProfile.h"

#include "ModemRun.h"
#include "OutboxRows.h"
#include "SchemaFixture.h"
#include "ServiceRun.h"

#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

struct Row {
    QString number;
    bool bad = false;
};

// One run: its rows, and what happened before it.
struct Run {
    QList<Row> rows;
    bool programRestart = false;
    // The run goes through a program of its own that is killed in the wait of this message
    // (its place among the messages that reach the phone), -1 for none.
    int killIn = -1;
};

struct Schedule {
    quint32 seed = 0;
    QList<Run> runs;
    QJsonArray plans; // one per message that reaches the peer, in turn
    QString text() const
    {
        QStringList out{QStringLiteral("seed %1").arg(seed)};
        int message = 0;
        for (const Run &run : runs) {
            out << (run.killIn >= 0            ? QStringLiteral("-- run in a program killed in message %1's wait").arg(run.killIn + 1)
                    : run.programRestart ? QStringLiteral("-- program restart, run")
                                         : QStringLiteral("-- run"));
            for (const Row &row : run.rows) {
                if (row.bad) {
                    out << QStringLiteral("   %1 bad number").arg(row.number);
                    continue;
                }
                const QJsonObject plan = plans.at(message++).toObject();
                out << QStringLiteral("   %1 %2").arg(row.number, QString::fromUtf8(QJsonDocument(plan).toJson(QJsonDocument::Compact)));
            }
        }
        return out.join(QLatin1Char('\n'));
    }
};

// What the peer did with one message.
struct Fate {
    bool arrived = false;
    QString answer; // "ok", "refused", or empty for none
    int afterMs = -1;
    int index = 0;
};

} // namespace

class TestVerdictSchedules : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void schedules_data();
    void schedules();
    void twoLateInARow_data();
    void twoLateInARow();

private:
    Schedule draw(quint32 seed, int rows, bool faults, bool terminal) const;
    // Runs the schedule; an empty text when every row holds, else what broke.
    QString play(const Schedule &schedule, bool terminal);
    QString check(const Schedule &schedule) const;
    void queueRow(const QString &number);
    // Sends what is queued from a program of its own, killed once the schedule's message-th
    // message reached the peer; empty when it went so, else what did not.
    QString killIn(int message, bool terminal);
    QSet<QString> m_killed; // rows a kill left in flight

    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<PtyPair> m_com3;
    std::unique_ptr<SerialPeer> m_peer;
    std::unique_ptr<DeviceService> m_service;
    QStringList m_lines;
    int m_answerMs = 0;
    double m_limitScale = 0;
    mutable QString m_tally; // what the last check counted
};

namespace {
constexpr double pauseScale = 0.04;
} // namespace

void TestVerdictSchedules::initTestCase()
{
    // The peer's answers, to the link and to a message, may come late on a busy machine: the
    // program's waits for them, and the schedule's times, stretch alike.
    m_limitScale = pauseScale * Patience::factor();
    TimingProfile::setScale(pauseScale);
    TimingProfile::setLimitScale(m_limitScale);
}

void TestVerdictSchedules::init()
{
    QVERIFY(openPhoneLine(m_folder, m_com3));
    m_lines.clear();
}

void TestVerdictSchedules::cleanup()
{
    m_service.reset();
    m_peer.reset();
    closePhoneLine(m_folder, m_com3);
}

Schedule TestVerdictSchedules::draw(quint32 seed, int rows, bool faults, bool terminal) const
{
    QRandomGenerator random(seed);
    Schedule schedule;
    schedule.seed = seed;
    const auto chance = [&](int percent) { return faults && int(random.bounded(100)) < percent; };
    int made = 0;
    bool lateBefore = false;
    while (made < rows) {
        Run run;
        run.programRestart = !schedule.runs.isEmpty() && chance(30);
        const bool modemRestart = !schedule.runs.isEmpty() && chance(20);
        const int size = qMin(rows - made, 2 + int(random.bounded(10)));
        const bool killRun = chance(25);
        for (int i = 0; i < size; ++i, ++made) {
            Row row;
            row.number = QStringLiteral("139%1").arg(made + 1, 8, 10, QLatin1Char('0'));
            if (chance(6)) {
                // Never reaches the phone: a number the cycle refuses, or one too long for a
                // PDU (a terminal sends that one).
                if (random.bounded(2)) {
                    row.bad = true;
                    row.number.replace(5, 1, QLatin1Char('x'));
                } else {
                    row.number += QStringLiteral("0000000000");
                    row.bad = !terminal;
                }
                if (row.bad) {
                    run.rows << row;
                    continue;
                }
            }
            QJsonObject plan;
            const int roll = int(random.bounded(100));
            plan[QStringLiteral("fate")] = !faults ? QStringLiteral("ok")
                : roll < 10                        ? QStringLiteral("refused")
                : roll < 14                        ? QStringLiteral("silent")
                                                   : QStringLiteral("ok");
            if (random.bounded(2))
                plan[QStringLiteral("refusal")] = QStringLiteral("error");
            // Late: past the answer time, up to three of them; a late one is often followed by another.
            const bool late = chance(lateBefore ? 40 : 8);
            lateBefore = late;
            // Or racing the wait's end: from a fifth of the answer time to a little past it.
            const bool racing = !late && chance(10);
            const int delay = late      ? m_answerMs * (12 + int(random.bounded(23))) / 10
                : racing                ? m_answerMs * (2 + int(random.bounded(11))) / 10
                                        : int(random.bounded(m_answerMs / 5 + 1));
            plan[QStringLiteral("delay")] = delay;
            if (chance(3))
                plan[QStringLiteral("jump")] = 1 + int(random.bounded(5));
            if (i == 0 && modemRestart)
                plan[QStringLiteral("restart")] = true;
            // A kill in the wait of a message that answers late or never: the program dies
            // while its answer may still come.
            if (killRun && run.killIn < 0 && (late || plan[QStringLiteral("fate")] == QStringLiteral("silent")))
                run.killIn = int(schedule.plans.size());
            schedule.plans.append(plan);
            run.rows << row;
        }
        schedule.runs << run;
    }
    return schedule;
}

QString TestVerdictSchedules::play(const Schedule &schedule, bool terminal)
{
    m_killed.clear();
    const QString plans = m_folder->file(QStringLiteral("schedule.json"));
    {
        QFile file(plans);
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write the schedule");
        file.write(QJsonDocument(schedule.plans).toJson(QJsonDocument::Compact));
    }
    QStringList arguments{QStringLiteral("--schedule"), plans, QStringLiteral("--fates"), m_folder->file(QStringLiteral("fates.jsonl"))};
    if (terminal)
        arguments << QStringLiteral("--fwt");
    m_peer = std::make_unique<SerialPeer>(QStringLiteral("fake_modem.py"), m_com3->peerPath(), arguments,
                                          m_folder->file(QStringLiteral("modem.log")));
    if (!QTest::qWaitFor([this] { return m_peer->ready(); }, Patience::ms(30000)))
        return QStringLiteral("the peer did not start");

    for (const Run &run : schedule.runs) {
        if (run.killIn >= 0) {
            for (const Row &row : run.rows)
                queueRow(row.number);
            const QString killed = killIn(run.killIn, terminal);
            if (!killed.isEmpty())
                return killed;
            m_service.reset();
        }
        if (!m_service || run.programRestart) {
            m_service.reset();
            m_service = startPhoneService(m_lines);
            if (!m_service)
                return QStringLiteral("the program did not start");
            m_service->setFixedWireless(terminal);
        }
        if (run.killIn < 0) {
            for (const Row &row : run.rows)
                queueRow(row.number);
        }
        // Four failed rows in a row end a run (no pause is set): the owner starts it again.
        for (int tries = 0; waitingSms() > 0; ++tries) {
            const int before = waitingSms();
            if (!runToEnd(*m_service))
                return QStringLiteral("a run did not start or end");
            if (waitingSms() == before && tries > 3)
                return QStringLiteral("the runs send nothing more");
        }
    }
    m_service.reset();
    return check(schedule);
}

void TestVerdictSchedules::queueRow(const QString &number)
{
    Sql::insert(Database::connection(), QStringLiteral("Ready_sms"),
                {{QStringLiteral("SmsInfo"), QStringLiteral("row ") + number}, {QStringLiteral("MobileNo"), number},
                 {QStringLiteral("CustomName"), QStringLiteral("客户")}, {QStringLiteral("MobileType"), QStringLiteral("移动")}});
}

QString TestVerdictSchedules::killIn(int message, bool terminal)
{
    m_service.reset(); // the port is the other program's now
    QProcess runner;
    runner.setProcessChannelMode(QProcess::MergedChannels);
    runner.start(QStringLiteral(OUTBOX_RUNNER), {Database::filePath(), m_com3->path(), QString::number(pauseScale),
                                                 QString::number(m_limitScale), terminal ? QStringLiteral("fwt") : QStringLiteral("modem")});
    if (!runner.waitForStarted())
        return QStringLiteral("the program to kill did not start");
    QFile fates(m_folder->file(QStringLiteral("fates.jsonl")));
    const auto arrived = [&] {
        if (!fates.open(QIODevice::ReadOnly))
            return false;
        const int count = int(fates.readAll().count("\"number\""));
        fates.close();
        return count > message;
    };
    QTest::qWaitFor([&] { return arrived() || runner.state() == QProcess::NotRunning; }, Patience::ms(120000));
    if (runner.state() != QProcess::NotRunning) {
        ::kill(pid_t(runner.processId()), SIGKILL);
        runner.waitForFinished(Patience::ms(30000));
    }
    for (const QString &line : QString::fromUtf8(runner.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        m_lines << QStringLiteral("[killed program] ") + line;
    // What the kill left in flight, the next start logs as of unknown result.
    for (const QSqlRecord &r : Sql::rows(Database::connection(), QStringLiteral("SELECT r.MobileNo FROM Outbox_journal j JOIN Ready_sms r "
                                                                             "ON r.ReadySmsId = j.ReadySmsId WHERE j.JournalState <> ?"),
                                         {OutboxRepository::claimedState()}))
        m_killed << r.value(0).toString();
    return {};
}

QString TestVerdictSchedules::check(const Schedule &schedule) const
{
    QHash<QString, Fate> fates; // by number
    QList<QString> order;        // numbers in the order they reached the peer
    QHash<int, QString> byIndex;
    QFile file(m_folder->file(QStringLiteral("fates.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("no fates");
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.isEmpty())
            continue;
        const int n = o.value(QStringLiteral("n")).toInt();
        if (o.contains(QStringLiteral("number"))) {
            const QString number = o.value(QStringLiteral("number")).toString();
            if (fates.contains(number))
                return QStringLiteral("%1 reached the phone twice").arg(number);
            fates[number] = Fate{true, QString(), -1, int(order.size())};
            order << number;
            byIndex[n] = number;
        } else if (o.contains(QStringLiteral("answer"))) {
            Fate &fate = fates[byIndex.value(n)];
            fate.answer = o.value(QStringLiteral("answer")).toString();
            fate.afterMs = o.value(QStringLiteral("after")).toInt();
        }
    }
    // Came late or never, as the program's answer time counts (half of it spared for a busy machine).
    const auto troubled = [&](const QString &number) {
        const Fate fate = fates.value(number);
        return fate.answer.isEmpty() || fate.afterMs > m_answerMs / 2;
    };

    QStringList broken;
    bool anyFault = false;
    for (const QJsonValue &plan : schedule.plans) {
        const QJsonObject o = plan.toObject();
        if (o.value(QStringLiteral("fate")).toString() != QStringLiteral("ok") || o.value(QStringLiteral("delay")).toInt() > m_answerMs / 5
            || o.contains(QStringLiteral("jump")) || o.contains(QStringLiteral("restart")))
            anyFault = true;
    }
    int logged = 0;
    QHash<QString, int> verdicts;
    int troubledMessages = 0;
    for (const QString &number : order)
        troubledMessages += troubled(number) ? 1 : 0;
    for (const QSqlRecord &r : Sql::rows(Database::connection(), QStringLiteral("SELECT MobileNo, isOk FROM S_smsLog ORDER BY SmsLogID"))) {
        ++logged;
        const QString number = r.value(0).toString();
        const QString isOk = r.value(1).toString();
        const bool unknown = isOk == OutboxRepository::unknownResultText();
        ++verdicts[isOk];
        const Fate fate = fates.value(number);
        QString wrong;
        if (!fate.arrived) {
            if (isOk != QStringLiteral("否"))
                wrong = QStringLiteral("never reached the phone");
        } else if (fate.answer == QStringLiteral("ok") && isOk == QStringLiteral("否")) {
            wrong = QStringLiteral("delivered");
        } else if (fate.answer == QStringLiteral("refused") && isOk == QStringLiteral("是")) {
            wrong = QStringLiteral("refused");
        } else if (fate.answer.isEmpty() && !unknown) {
            wrong = QStringLiteral("never answered");
        } else if (unknown) {
            bool excused = troubled(number);
            for (int back = 1; back <= 2 && fate.index - back >= 0; ++back)
                excused = excused || troubled(order.at(fate.index - back));
            excused = excused || m_killed.contains(number);
            if (!excused || !anyFault)
                wrong = QStringLiteral("answered on time after messages answered on time");
        }
        if (!wrong.isEmpty())
            broken << QStringLiteral("%1 logged %2, but it was %3 (answer %4 after %5 ms)")
                          .arg(number, isOk, wrong, fate.answer.isEmpty() ? QStringLiteral("none") : fate.answer)
                          .arg(fate.afterMs);
    }
    int rows = 0;
    for (const Run &run : schedule.runs)
        rows += int(run.rows.size());
    if (logged != rows)
        broken << QStringLiteral("%1 rows logged of %2").arg(logged).arg(rows);
    m_tally = QStringLiteral("%1 rows, %2 reached the phone (%3 answered late or never): %4 是, %5 否, %6 unknown, %7 broken")
                  .arg(rows)
                  .arg(order.size())
                  .arg(troubledMessages)
                  .arg(verdicts.value(QStringLiteral("是")))
                  .arg(verdicts.value(QStringLiteral("否")))
                  .arg(verdicts.value(OutboxRepository::unknownResultText()))
                  .arg(broken.size());
    return broken.join(QLatin1Char('\n'));
}

void TestVerdictSchedules::schedules_data()
{
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<bool>("faults");
    QTest::newRow("modem") << false << true;
    QTest::newRow("terminal") << true << true;
    QTest::newRow("modem without faults") << false << false;
    QTest::newRow("terminal without faults") << true << false;
}

void TestVerdictSchedules::schedules()
{
    QFETCH(bool, terminal);
    QFETCH(bool, faults);
    m_answerMs = TimingProfile::scaledLimit(terminal ? TimingProfile::fwtAnswer.limitMs : TimingProfile::cmgsAnswer.limitMs);
    bool numbered = false;
    const int wanted = qEnvironmentVariableIntValue("TAVOLI_SCHEDULE_ROWS", &numbered);
    const int rows = faults ? (numbered && wanted > 0 ? wanted : 60) : 30;
    bool seeded = false;
    const quint32 given = qEnvironmentVariable("TAVOLI_SCHEDULE_SEED").toUInt(&seeded);
    const quint32 seed = seeded ? given : QRandomGenerator::global()->generate();
    const Schedule schedule = draw(seed, rows, faults, terminal);
    // Told before it plays, so a run that hangs until the time limit still names it.
    qInfo().noquote() << QStringLiteral("TAVOLI_SCHEDULE_SEED=%1 replays:\n").arg(seed) << schedule.text();
    const QString broken = play(schedule, terminal);
    qInfo().noquote() << QStringLiteral("seed %1:").arg(seed) << m_tally;
    if (!broken.isEmpty())
        qWarning().noquote() << "program log:\n" << m_lines.join(QLatin1Char('\n'));
    QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("seed %1: ").arg(seed) + broken));
}

void TestVerdictSchedules::twoLateInARow_data()
{
    QTest::addColumn<bool>("terminal");
    QTest::newRow("modem") << false;
    QTest::newRow("terminal") << true;
}

void TestVerdictSchedules::twoLateInARow()
{
    // The first answer comes in the second row's wait, the second's after its own wait is over,
    // and the third row is refused at once: the second's answer must not pass for the third's.
    QFETCH(bool, terminal);
    m_answerMs = TimingProfile::scaledLimit(terminal ? TimingProfile::fwtAnswer.limitMs : TimingProfile::cmgsAnswer.limitMs);
    Schedule schedule;
    Run run;
    for (int i = 1; i <= 3; ++i)
        run.rows << Row{QStringLiteral("1390000000%1").arg(i), false};
    schedule.runs << run;
    const auto plan = [this](const QString &fate, int tenths) {
        return QJsonObject{{QStringLiteral("fate"), fate}, {QStringLiteral("delay"), m_answerMs * tenths / 10},
                           {QStringLiteral("refusal"), QStringLiteral("error")}};
    };
    // The modem's numbering was never seen: nothing tells the answers apart but their turn.
    schedule.plans = QJsonArray{plan(QStringLiteral("ok"), 24), plan(QStringLiteral("ok"), 24), plan(QStringLiteral("refused"), 3)};
    const QString broken = play(schedule, terminal);
    QVERIFY2(broken.isEmpty(), qPrintable(broken + QLatin1Char('\n') + m_lines.join(QLatin1Char('\n'))));
    QCOMPARE(loggedResults().value(2), QStringLiteral("否"));
}

QTEST_MAIN(TestVerdictSchedules)
#include "test_verdict_schedules.moc"
