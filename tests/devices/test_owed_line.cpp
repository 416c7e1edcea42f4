// Every schedule of up to four messages, played through the line's decision in one process
// with no peer and no clock: each message answered on time, at its wait's end, late by one to
// four answer times, refused, silent, or never reaching the phone; the modem's numbering
// steady, jumped by one or five, or restarted before any message; the program going on,
// restarted, stopped inside a message's wait, or killed there, between any two messages.
//
// The device below plays the other side as a modem does: it answers in the order the messages
// came, each within the answer span or never, numbering every message it takes. The program
// side makes the same calls, in the same order, as the transports make on the wire. Every row
// is checked: a refused one never 是, a delivered one never 否, a silent one unknown, and
// unknown only where its own answer did not come in its wait or an earlier message's answer,
// still possible when it went out, had not come; every late line names the message whose
// answer it was. The smallest failing schedule is printed.
#include "devices/OwedLine.h"
#include "devices/TimingProfile.h"

#include <QtTest>

#include <array>
#include <atomic>
#include <thread>

namespace {

constexpr qint64 answerMs = 1000;
constexpr qint64 span = answerMs * TimingProfile::lateAnswerSpan;
constexpr qint64 pause = 100; // before a message, and from the command to its prompt
constexpr qint64 downMs = 300; // a program restarting hears nothing

enum Fate { OnTime, AtDeadline, Late1, Late2, Late3, Late4, Refused, Silent, Unreached, fateCount };
enum Numbering { Steady, JumpOne, JumpMany, Restarted };
// What became of the program between a message and the next.
enum Gap { GoesOn, Restart, Stop, Kill, gapCount };

const char *fateName(int fate)
{
    static const char *names[] = {"on time", "at its deadline", "late 1", "late 2", "late 3", "late 4", "refused", "silent", "unreached"};
    return names[fate];
}

qint64 delayOf(int fate)
{
    switch (fate) {
    case OnTime:
    case Refused:
        return answerMs * 3 / 10;
    case AtDeadline:
        return answerMs;
    case Late1:
        return answerMs * 3 / 2;
    case Late2:
        return answerMs * 5 / 2;
    case Late3:
        return answerMs * 7 / 2;
    case Late4:
        return span - 50;
    default:
        return -1;
    }
}

struct Schedule {
    int rows = 0;
    std::array<int, 4> fates{};
    int numberingAt = -1; // the message before which the numbering moves, -1 for none
    Numbering numbering = Steady;
    std::array<int, 4> gaps{}; // gaps[k]: after message k-1, before message k
    bool references = true;    // a modem's "+CMGS: <mr>"; a terminal gives none

    QString text() const
    {
        QStringList out;
        for (int k = 0; k < rows; ++k) {
            if (k > 0 && gaps[k] != GoesOn)
                out << QString::fromLatin1(gaps[k] == Restart ? "restart" : gaps[k] == Stop ? "stop in its wait" : "kill in its wait");
            QString line = QStringLiteral("#%1 %2").arg(k + 1).arg(QString::fromLatin1(fateName(fates[k])));
            if (numberingAt == k)
                line += QString::fromLatin1(numbering == JumpOne ? ", numbering +1 before" : numbering == JumpMany ? ", numbering +5 before"
                                                                                                            : ", modem restarted before");
            out << line;
        }
        return (references ? QStringLiteral("modem: ") : QStringLiteral("terminal: ")) + out.join(QStringLiteral("; "));
    }
    int weight() const
    {
        int w = rows * 100;
        for (int k = 0; k < rows; ++k)
            w += (fates[k] != OnTime) + (gaps[k] != GoesOn);
        return w + (numberingAt >= 0);
    }
};

enum class Verdict { None, Sent, Refused, Unknown };

struct Message {
    QString mobileNo;
    bool reached = false;
    qint64 sentAt = 0;
    qint64 answerAt = -1;
    bool answerOk = false;
    int reference = 0;
    bool heard = false;   // the answer reached a running program
    qint64 heardAt = -1;
    bool heardInOwnWait = false;
    Verdict verdict = Verdict::None;
};

struct Answer {
    qint64 at;
    int row;
};

// Plays one schedule; empty when every row holds, else what broke.
QString play(const Schedule &s)
{
    QList<Message> messages(s.rows);
    for (int k = 0; k < s.rows; ++k)
        messages[k].mobileNo = QStringLiteral("1390000000%1").arg(k + 1);
    QList<Answer> queue; // answers on their way, in the order the device gives them
    QStringList problems;

    auto line = std::make_unique<OwedLine>();
    QList<OwedMessage> store;
    int saved = line->version();
    QList<OwedMessage> killed;
    qint64 t = 1000000;
    qint64 lastByteAt = 0;
    bool alive = true;
    qint64 upAt = 0; // a restarting program hears what comes from here
    int counter = 0;
    qint64 lastAnswerAt = 0;
    int current = -1;
    bool written = false;

    const auto wordsOf = [](int row) { return QByteArray("A") + QByteArray::number(row); };
    const OwedLine::Log log = [&](const OwedMessage *whose, bool sure, const QByteArray &words) {
        const int row = words.mid(1).toInt();
        if (!sure)
            return;
        if (!whose)
            problems << QStringLiteral("the answer of #%1 was logged as nobody's").arg(row + 1);
        else if (whose->mobileNo != messages.value(row).mobileNo)
            problems << QStringLiteral("the answer of #%1 was logged as %2's").arg(row + 1).arg(whose->mobileNo);
    };
    const auto keep = [&] {
        if (line->version() != saved) {
            store = line->owed();
            saved = line->version();
        }
    };
    const auto answerOf = [&](int row) {
        LineAnswer a;
        a.ok = messages[row].answerOk;
        a.confirmed = a.ok;
        if (a.ok && s.references)
            a.reference = messages[row].reference;
        return a;
    };
    // Hands the program every answer that came by `upTo`; returns the one it took as the
    // current message's, or the row of one it found nobody's before the body (-1 for none).
    struct Taken {
        int mine = -1;
        int refusedCommand = -1;
    };
    const auto deliver = [&](qint64 upTo, bool prompting = false) {
        Taken taken;
        while (!queue.isEmpty() && queue.first().at <= upTo && taken.mine < 0 && taken.refusedCommand < 0) {
            const Answer answer = queue.takeFirst();
            Message &m = messages[answer.row];
            if (!alive || answer.at < upAt)
                continue; // nobody listened
            m.heard = true;
            m.heardAt = answer.at;
            m.heardInOwnWait = current == answer.row && written;
            lastByteAt = answer.at;
            const LineAnswer a = answerOf(answer.row);
            const OwedLine::Whose whose = line->hear(a, wordsOf(answer.row), answer.at, log);
            keep();
            if (whose == OwedLine::Whose::Mine) {
                if (!(current >= 0 && written))
                    problems << QStringLiteral("an answer was taken as a message's before its body");
                taken.mine = answer.row;
            } else if (whose == OwedLine::Whose::Nobody) {
                if (prompting && !a.ok)
                    taken.refusedCommand = answer.row;
                else if (!a.ok && !written)
                    log(nullptr, true, wordsOf(answer.row));
            }
        }
        return taken;
    };
    const auto startProgram = [&] {
        line = std::make_unique<OwedLine>();
        line->restore(OwedLine::afterStart(store, killed, t, int(answerMs)));
        saved = -1;
        keep();
        killed.clear();
        lastByteAt = 0;
        alive = true;
        upAt = t;
    };
    const auto nextAnswerAt = [&] { return queue.isEmpty() ? std::numeric_limits<qint64>::max() : queue.first().at; };

    for (int k = 0; k < s.rows; ++k) {
        if (k > 0 && s.gaps[k] != GoesOn) {
            if (alive) {
                alive = false;
                t += 1;
            }
            t += downMs;
            startProgram();
        }
        Message &m = messages[k];
        if (s.fates[k] == Unreached) {
            // Refused before the phone saw anything: the line is not told.
            m.verdict = Verdict::Refused;
            t += pause;
            continue;
        }
        current = k;
        written = false;
        line->begin(m.mobileNo, QStringLiteral("row"));
        t += pause;
        // What is owed first.
        const qint64 started = t;
        if (lastByteAt == 0)
            lastByteAt = started;
        for (;;) {
            deliver(t);
            line->prune(t - answerMs, log);
            keep();
            if (line->mayGoOn(t, lastByteAt, started, int(answerMs)))
                break;
            qint64 next = qMin(nextAnswerAt(), qMin(lastByteAt + answerMs, started + 2 * answerMs));
            for (const OwedMessage &o : line->owed())
                if (o.expiresAt > t)
                    next = qMin(next, o.expiresAt);
            t = qMax(next, t + 1);
        }
        // The command, and its prompt.
        t += pause;
        if (deliver(t, true).refusedCommand >= 0) {
            m.verdict = Verdict::Refused; // nothing left
            line->giveUp(log);
            keep();
            current = -1;
            continue;
        }
        // The body.
        written = true;
        line->wrote(t, int(answerMs));
        keep();
        m.reached = true;
        m.sentAt = t;
        if (s.numberingAt == k)
            counter = s.numbering == JumpOne ? counter + 1 : s.numbering == JumpMany ? counter + 5 : 0;
        counter = (counter + 1) % 256;
        m.reference = counter;
        if (s.fates[k] != Silent) {
            m.answerOk = s.fates[k] != Refused;
            m.answerAt = qMax(t + delayOf(s.fates[k]), lastAnswerAt);
            lastAnswerAt = m.answerAt;
            queue.append({m.answerAt, k});
        }
        // Its wait: its own answer, the end of the wait, or the program stopped or killed in it.
        const int after = k + 1 < s.rows ? s.gaps[k + 1] : GoesOn;
        const qint64 cutAt = after == Stop || after == Kill ? t + answerMs / 2 : std::numeric_limits<qint64>::max();
        const qint64 deadline = t + answerMs;
        for (;;) {
            const qint64 next = qMin(nextAnswerAt(), qMin(deadline, cutAt));
            t = qMax(t, next);
            const Taken taken = deliver(next);
            if (taken.mine >= 0) {
                const LineAnswer a = answerOf(taken.mine);
                line->answered(a, log);
                keep();
                m.verdict = a.ok ? Verdict::Sent : Verdict::Refused;
                break;
            }
            if (nextAnswerAt() <= next)
                continue;
            if (next == cutAt && cutAt <= deadline) {
                m.verdict = Verdict::Unknown;
                if (after == Kill) {
                    // The journal's submitted mark is all a kill leaves of it.
                    alive = false;
                    OwedMessage lost;
                    lost.mobileNo = m.mobileNo;
                    lost.text = QStringLiteral("row");
                    lost.sentAt = m.sentAt;
                    killed << lost;
                } else {
                    line->giveUp(log);
                    lastByteAt = t;
                    keep();
                }
                break;
            }
            if (next == deadline) {
                line->giveUp(log);
                lastByteAt = t;
                keep();
                m.verdict = Verdict::Unknown;
                break;
            }
        }
        current = -1;
        written = false;
    }

    for (int k = 0; k < s.rows; ++k) {
        const Message &m = messages[k];
        const int fate = s.fates[k];
        const auto wrong = [&](const char *what) {
            problems << QStringLiteral("#%1 (%2) %3").arg(k + 1).arg(QString::fromLatin1(fateName(fate)), QString::fromLatin1(what));
        };
        if (fate == Unreached || !m.reached) {
            if (m.verdict != Verdict::Refused)
                wrong("never reached the phone, yet is not 否");
            continue;
        }
        if (fate == Refused && m.verdict == Verdict::Sent)
            wrong("was refused, yet is 是");
        if (fate != Refused && fate != Silent && m.verdict == Verdict::Refused)
            wrong("was delivered, yet is 否");
        if (fate == Silent && m.verdict != Verdict::Unknown)
            wrong("never answered, yet is not unknown");
        if (m.verdict != Verdict::Unknown)
            continue;
        bool excused = !m.heardInOwnWait;
        for (int j = 0; j < k && !excused; ++j) {
            const Message &e = messages[j];
            if (!e.reached)
                continue;
            const bool heardBefore = e.heard && e.heardAt < m.sentAt;
            excused = !heardBefore && m.sentAt < e.sentAt + span;
        }
        if (!excused)
            wrong("is unknown, though its answer came in its wait and none before it was owed");
    }
    return problems.join(QStringLiteral("; "));
}

// Calls take with every schedule of `rows` messages.
void forEachSchedule(int rows, bool references, const std::function<void(const Schedule &)> &take)
{
    Schedule s;
    s.rows = rows;
    s.references = references;
    int fateCombos = 1;
    for (int k = 0; k < rows; ++k)
        fateCombos *= fateCount;
    int gapCombos = 1;
    for (int k = 1; k < rows; ++k)
        gapCombos *= gapCount;
    const int numberings = references ? 1 + 3 * rows : 1;
    for (int f = 0; f < fateCombos; ++f) {
        for (int k = 0, rest = f; k < rows; ++k, rest /= fateCount)
            s.fates[k] = rest % fateCount;
        for (int g = 0; g < gapCombos; ++g) {
            s.gaps[0] = GoesOn;
            for (int k = 1, rest = g; k < rows; ++k, rest /= gapCount)
                s.gaps[k] = rest % gapCount;
            // A stop or a kill where no message waits is a restart; the numbering moves for
            // the messages that reach it.
            bool same = false;
            for (int k = 1; k < rows; ++k)
                same = same || (s.fates[k - 1] == Unreached && s.gaps[k] != GoesOn && s.gaps[k] != Restart);
            if (same)
                continue;
            for (int n = 0; n < numberings; ++n) {
                s.numberingAt = n == 0 ? -1 : (n - 1) / 3;
                if (s.numberingAt >= 0 && s.fates[s.numberingAt] == Unreached)
                    continue;
                s.numbering = n == 0 ? Steady : Numbering(1 + (n - 1) % 3);
                take(s);
            }
        }
    }
}

} // namespace

class TestOwedLine : public QObject
{
    Q_OBJECT
private slots:
    void everySmallSchedule_data();
    void everySmallSchedule();
    void theCasesThatWentWrong_data();
    void theCasesThatWentWrong();
};

void TestOwedLine::everySmallSchedule_data()
{
    QTest::addColumn<bool>("references");
    QTest::newRow("modem") << true;
    QTest::newRow("terminal") << false;
}

void TestOwedLine::everySmallSchedule()
{
    QFETCH(bool, references);
    for (int rows = 1; rows <= 4; ++rows) {
        // Each thread takes every n-th combination of fates; the smallest failure is kept.
        const int threads = int(qBound(1u, std::thread::hardware_concurrency(), 8u));
        std::atomic<qint64> played{0};
        QMutex lock;
        std::optional<std::pair<Schedule, QString>> smallest;
        std::vector<std::thread> workers;
        for (int w = 0; w < threads; ++w) {
            workers.emplace_back([&, w] {
                qint64 count = 0;
                qint64 index = 0;
                forEachSchedule(rows, references, [&](const Schedule &s) {
                    if (index++ % threads != w)
                        return;
                    ++count;
                    const QString broken = play(s);
                    if (broken.isEmpty())
                        return;
                    QMutexLocker locked(&lock);
                    if (!smallest || s.weight() < smallest->first.weight())
                        smallest = std::pair{s, broken};
                });
                played += count;
            });
        }
        for (std::thread &worker : workers)
            worker.join();
        qInfo().noquote() << QStringLiteral("%1 message(s): %2 schedules").arg(rows).arg(played.load());
        if (smallest)
            QFAIL(qPrintable(smallest->first.text() + QStringLiteral("\n  ") + smallest->second));
    }
}

void TestOwedLine::theCasesThatWentWrong_data()
{
    QTest::addColumn<QList<int>>("fates");
    QTest::addColumn<QList<int>>("gaps");
    QTest::addColumn<int>("numberingAt");
    QTest::addColumn<bool>("references");
    // A late, then B, then the program restarted or killed in B's wait: A's answer must not
    // pass for B's, nor B's for C's.
    QTest::newRow("two owed over a kill") << QList<int>{Late3, OnTime, Refused} << QList<int>{GoesOn, GoesOn, Kill} << -1 << true;
    QTest::newRow("two owed over a restart") << QList<int>{Late3, OnTime, Refused} << QList<int>{GoesOn, GoesOn, Stop} << -1 << false;
    // A keypad message before a late row: its number is the next row's expected one.
    QTest::newRow("keypad before a late row") << QList<int>{OnTime, Late2, Refused, OnTime} << QList<int>{GoesOn, GoesOn, GoesOn, GoesOn} << 1
                                              << true;
    // After a silent row, one-row runs each with a restart.
    QTest::newRow("runs after a silent row") << QList<int>{Silent, OnTime, OnTime, OnTime} << QList<int>{GoesOn, Restart, Restart, Restart}
                                             << -1 << true;
    // A row that never reached the phone between an unknown one and a refused one.
    // An answer placed only after the list of what is owed was cut at its end.
    QTest::newRow("late answer read after its row's end") << QList<int>{Late4, Unreached, OnTime, OnTime}
                                                          << QList<int>{GoesOn, Restart, Restart, GoesOn} << -1 << true;
    QTest::newRow("unreached hides nothing") << QList<int>{Late3, Unreached, Refused} << QList<int>{GoesOn, Restart, GoesOn} << -1 << true;
}

void TestOwedLine::theCasesThatWentWrong()
{
    QFETCH(QList<int>, fates);
    QFETCH(QList<int>, gaps);
    QFETCH(int, numberingAt);
    QFETCH(bool, references);
    Schedule s;
    s.rows = int(fates.size());
    s.references = references;
    for (int k = 0; k < s.rows; ++k) {
        s.fates[k] = fates.at(k);
        s.gaps[k] = gaps.at(k);
    }
    s.numberingAt = numberingAt;
    s.numbering = JumpOne;
    const QString broken = play(s);
    QVERIFY2(broken.isEmpty(), qPrintable(s.text() + QStringLiteral("\n  ") + broken));
}

QTEST_GUILESS_MAIN(TestOwedLine)
#include "test_owed_line.moc"
