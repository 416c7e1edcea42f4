// Every schedule of up to four messages, played through the line's decision in one process
// with no peer and no clock: each message answered on time, at its wait's end, late by one to
// four answer times, refused, silent, answered twice, or never reaching the phone; the modem's
// numbering steady, jumped by one or five, or restarted before any message, crossing 255; the
// program going on, opening its port again for a new run, restarted, stopped inside a message's
// wait, or killed there, between any two messages; the store of what is owed written or failing;
// the wall clock put back or forward an hour between any two messages.
//
// Every start goes through the program's own: what the store's group holds (OwedStore::keysOf,
// written whenever what is owed changed, as the port does), read back by OwedStore::read and
// OwedStore::atStart with the journal's killed rows, on a line clock the wall clock's moves do
// not touch.
//
// The device below plays the other side as a modem does: it answers in the order the messages
// came, each within the answer span or never, numbering every message it takes. The program
// side makes the same calls, in the same order, as the transports make on the wire. Every row
// is checked: a refused one never 是, a delivered one never 否, a silent one unknown, and
// unknown only where its own answer did not come in its wait, an earlier message's answer,
// still possible when it went out, had not come, or its number was an earlier one's on the
// same opening of the port; every late line names the message whose answer it was, and a
// repeated answer never passes for a later message's. The smallest failing schedule is printed.
#include "devices/OutboxRepository.h"
#include "devices/OwedAnswers.h"
#include "devices/OwedLine.h"
#include "devices/TimingProfile.h"

#include "Patience.h"

#include <QtTest>

#include <array>
#include <atomic>
#include <thread>

namespace {

constexpr qint64 answerMs = 1000;
constexpr qint64 span = answerMs * TimingProfile::lateAnswerSpan;
constexpr qint64 pause = 100; // before a message, and from the command to its prompt
constexpr qint64 downMs = 300; // a program restarting, or a port reopening, hears nothing
constexpr qint64 hour = 3600 * 1000;
constexpr int firstNumber = 254; // the modem's numbering crosses 255 within four messages

enum Fate { OnTime, AtDeadline, Late1, Late2, Late3, Late4, Refused, Silent, Unreached, Twice, fateCount };
enum Numbering { Steady, JumpOne, JumpMany, Restarted };
// What became of the program between a message and the next.
enum Gap { GoesOn, NewRun, Restart, Stop, Kill, gapCount };
enum ClockMove { Still, Back, Forward };

const char *fateName(int fate)
{
    static const char *names[] = {"on time", "at its deadline", "late 1", "late 2", "late 3", "late 4",
                                  "refused", "silent", "unreached", "answered twice"};
    return names[fate];
}

const char *gapName(int gap)
{
    static const char *names[] = {"", "new run", "restart", "stop in its wait", "kill in its wait"};
    return names[gap];
}

qint64 delayOf(int fate)
{
    switch (fate) {
    case OnTime:
    case Refused:
    case Twice:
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
    bool storeFails = false;   // no write of the store lands, and every start sees it cannot
    int clockAt = -1;          // the gap at which the wall clock moves, -1 for none
    ClockMove clock = Still;

    QString text() const
    {
        QStringList out;
        if (storeFails)
            out << QStringLiteral("store cannot be written");
        for (int k = 0; k < rows; ++k) {
            if (k > 0 && gaps[k] != GoesOn)
                out << QString::fromLatin1(gapName(gaps[k]));
            if (clockAt == k)
                out << (clock == Back ? QStringLiteral("clock put back an hour") : QStringLiteral("clock put forward an hour"));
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
        return w + (numberingAt >= 0) + storeFails + (clockAt >= 0);
    }
};

enum class Verdict { None, Sent, Refused, Unknown };

struct Message {
    bool reached = false;
    qint64 sentAt = 0;
    qint64 answerAt = -1;
    bool answerOk = false;
    int reference = 0;
    int opening = 0;      // the opening of the port it went on
    bool heard = false;   // the answer reached a running program
    qint64 heardAt = -1;
    bool heardInOwnWait = false;
    bool tookOwn = false; // its own answer, taken in its wait
    int heardOpening = -1; // the opening of the port its answer came on
    Verdict verdict = Verdict::None;
};

struct Answer {
    qint64 at;
    int row;
    bool repeat; // a second answer to the same message
};

const QString &mobileOf(int row)
{
    static const std::array<QString, 4> numbers{QStringLiteral("13900000001"), QStringLiteral("13900000002"),
                                                QStringLiteral("13900000003"), QStringLiteral("13900000004")};
    return numbers.at(row);
}

// Plays one schedule; empty when every row holds, else what broke. verdicts, when given, hears
// each row's.
QString play(const Schedule &s, QList<Verdict> *verdicts = nullptr)
{
    std::array<Message, 4> messages{};
    QList<Answer> queue; // answers on their way, in the order the device gives them
    QStringList problems;
    const QString text = QStringLiteral("row");
    const QString device = QStringLiteral("/dev/ttyUSB0");
    const QString boot = QStringLiteral("one machine start");

    std::unique_ptr<OwedLine> line;
    // The group as the file holds it: what was written last, and when, made into its keys when a
    // start reads them (the same keys, made once).
    QList<OwedMessage> written_;
    OwedStore::Moment writtenAt;
    bool kept = false;
    int saved = -1;
    OutboxRepository::Recovery recovery;
    qint64 t = 1000000;           // the line's clock
    qint64 wallOffset = 1765000000000 - t;
    qint64 lastByteAt = 0;
    bool alive = true;
    qint64 upAt = 0; // a restarting program hears what comes from here
    int opening = 0;
    qint64 openedAt = 0; // a reopened port hears what comes from here
    int counter = firstNumber - 1;
    qint64 lastAnswerAt = 0;
    int current = -1;
    bool written = false;

    const auto wordsOf = [](int row, bool repeat) { return QByteArray(repeat ? "R" : "A") + QByteArray::number(row); };
    const OwedLine::Log log = [&](const OwedMessage *whose, bool sure, const QByteArray &words) {
        const int row = words.mid(1).toInt();
        if (!sure || (whose && whose->unkept))
            return; // nobody can tell whose, or the store could not keep whose
        if (words.startsWith('R')) {
            if (whose && whose->mobileNo != mobileOf(row))
                problems << QStringLiteral("the repeated answer of #%1 was logged as %2's").arg(row + 1).arg(whose->mobileNo);
            return;
        }
        if (!whose)
            problems << QStringLiteral("the answer of #%1 was logged as nobody's").arg(row + 1);
        else if (whose->mobileNo != mobileOf(row))
            problems << QStringLiteral("the answer of #%1 was logged as %2's").arg(row + 1).arg(whose->mobileNo);
    };
    const auto moment = [&] { return OwedStore::Moment{t, t + wallOffset, boot}; };
    // As the port does: the store written whenever what is owed changed, tried again while it fails.
    const auto write = [&](const QList<OwedMessage> &owed) {
        written_ = owed;
        writtenAt = moment();
        kept = true;
    };
    const auto keep = [&] {
        if (line->version() == saved || s.storeFails)
            return;
        write(line->owed());
        saved = line->version();
    };
    // As the program's start does (OwedStore::restore), on the group as the last program left it.
    const auto startProgram = [&] {
        const OwedStore::Moment now = moment();
        const OwedStore::Keys store = kept ? OwedStore::keysOf(written_, device, writtenAt) : OwedStore::Keys();
        const OwedStore::Kept read = OwedStore::read([&](const QString &key) { return store.value(key); }, now);
        const bool writable = !s.storeFails;
        const QList<OwedMessage> owed = OwedStore::atStart(read, writable, recovery, now, int(answerMs));
        if (writable && (read.damaged || !recovery.unknown.isEmpty()))
            write(owed);
        line = std::make_unique<OwedLine>();
        line->restore(owed);
        saved = writable ? line->version() : -1;
        recovery = OutboxRepository::Recovery();
        lastByteAt = 0;
        alive = true;
        upAt = t;
        ++opening;
        openedAt = t;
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
            // The modem repeats the answer it just gave to the message waiting for it; over a new
            // opening of the port its number names nothing the program knows.
            if (answer.repeat && (!m.tookOwn || m.opening != opening || answer.at < openedAt))
                continue;
            if (!answer.repeat) {
                m.heard = true;
                m.heardAt = answer.at;
                m.heardInOwnWait = current == answer.row && written;
                m.heardOpening = opening;
            }
            lastByteAt = answer.at;
            const LineAnswer a = answerOf(answer.row);
            const OwedLine::Whose whose = line->hear(a, wordsOf(answer.row, answer.repeat), answer.at, log);
            keep();
            if (whose == OwedLine::Whose::Mine) {
                if (!(current >= 0 && written))
                    problems << QStringLiteral("an answer was taken as a message's before its body");
                if (answer.repeat)
                    problems << QStringLiteral("the repeated answer of #%1 was taken as #%2's").arg(answer.row + 1).arg(current + 1);
                taken.mine = current;
            } else if (whose == OwedLine::Whose::Nobody) {
                if (prompting && !a.ok)
                    taken.refusedCommand = answer.row;
                else if (!a.ok && !written)
                    log(nullptr, true, wordsOf(answer.row, false));
            }
        }
        return taken;
    };
    const auto nextAnswerAt = [&] { return queue.isEmpty() ? std::numeric_limits<qint64>::max() : queue.first().at; };
    const auto queueAnswer = [&](qint64 at, int row, bool repeat) {
        at = qMax(at, lastAnswerAt);
        lastAnswerAt = at;
        queue.append({at, row, repeat});
        return at;
    };

    startProgram();
    for (int k = 0; k < s.rows; ++k) {
        if (s.clockAt == k)
            wallOffset += s.clock == Back ? -hour : hour;
        if (k > 0 && s.gaps[k] == NewRun) {
            // The same program opens the port again: the device may have restarted.
            t += downMs;
            line->forgetNumbering();
            ++opening;
            openedAt = t;
        } else if (k > 0 && s.gaps[k] != GoesOn) {
            if (alive) {
                alive = false;
                t += 1;
            }
            t += downMs;
            startProgram();
        }
        Message &m = messages[k];
        m.opening = opening;
        if (s.fates[k] == Unreached) {
            // Refused before the phone saw anything: the line is not told.
            m.verdict = Verdict::Refused;
            t += pause;
            continue;
        }
        current = k;
        written = false;
        line->begin(mobileOf(k), text);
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
            next = qMin(next, started + span);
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
            counter = s.numbering == JumpOne ? counter + 1 : s.numbering == JumpMany ? counter + 5 : firstNumber - 1;
        counter = (counter + 1) % 256;
        m.reference = counter;
        if (s.fates[k] != Silent) {
            m.answerOk = s.fates[k] != Refused;
            m.answerAt = queueAnswer(t + delayOf(s.fates[k]), k, false);
            if (s.fates[k] == Twice)
                queueAnswer(m.answerAt + answerMs * 6 / 10, k, true);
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
                const LineAnswer a = answerOf(k);
                line->answered(a, log);
                keep();
                m.verdict = a.ok ? Verdict::Sent : Verdict::Refused;
                m.tookOwn = true;
                break;
            }
            if (nextAnswerAt() <= next)
                continue;
            if (next == cutAt && cutAt <= deadline) {
                m.verdict = Verdict::Unknown;
                if (after == Kill) {
                    // The journal's submitted mark is all a kill leaves of it.
                    alive = false;
                    OutboxRow row;
                    row.mobileNo = mobileOf(k);
                    row.smsInfo = text;
                    recovery.unknown << row;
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
        if (verdicts)
            verdicts->append(m.verdict);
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
            // A modem restarted with no new opening of the port gives numbers it gave before.
            const bool unseenRestart = s.numbering == Restarted && j < s.numberingAt && s.numberingAt <= k
                && messages[s.numberingAt].opening == m.opening && (e.opening == m.opening || e.heardOpening == m.opening);
            const bool heardBefore = e.heard && e.heardAt < m.sentAt;
            excused = unseenRestart || (!heardBefore && m.sentAt < e.sentAt + span);
            // The number of an earlier message the program heard on this opening.
            excused = excused || (s.references && e.reference == m.reference && (e.opening == m.opening || e.heardOpening == m.opening));
        }
        if (!excused)
            wrong("is unknown, though its answer came in its wait and none before it was owed");
    }
    return problems.join(QStringLiteral("; "));
}

// One part of the space: how many messages, and which dimensions it plays. The store failing
// and the clock moving are each played with every schedule of fates and gaps, the numbering
// steady: they touch what a start reads, not the modem's numbers.
struct Space {
    int rows = 1;
    bool references = true;
    QList<int> fates;       // the fates each message may have
    QList<int> gaps;        // the gaps between messages
    QList<Numbering> moves; // the numbering's moves, before any later message that reaches the modem
    bool storeFails = false; // also with the store failing
    bool clockMoves = false; // also with the wall clock put back or forward before any message
    int firstFate = -1;      // the first message's fate, -1 for every one
};

// Calls take with every schedule of the space.
void forEachSchedule(const Space &space, const std::function<void(const Schedule &)> &take)
{
    Schedule s;
    s.rows = space.rows;
    s.references = space.references;
    const int fateCount = int(space.fates.size());
    const int gapCount = int(space.gaps.size());
    const int fixed = space.firstFate >= 0 ? 1 : 0;
    s.fates[0] = space.firstFate;
    int fateCombos = 1;
    for (int k = fixed; k < s.rows; ++k)
        fateCombos *= fateCount;
    int gapCombos = 1;
    for (int k = 1; k < s.rows; ++k)
        gapCombos *= gapCount;
    // A start knows no numbering and has written nothing: a move of the numbering or the clock
    // before the first message is no move.
    const int numberings = space.references ? 1 + int(space.moves.size()) * (s.rows - 1) : 1;
    const int variants = numberings + (space.storeFails ? 1 : 0) + (space.clockMoves ? 2 * (s.rows - 1) : 0);
    for (int f = 0; f < fateCombos; ++f) {
        bool unfitting = false;
        for (int k = fixed, rest = f; k < s.rows; ++k, rest /= fateCount)
            s.fates[k] = space.fates.at(rest % fateCount);
        for (int k = 0; k < s.rows; ++k) {
            // A terminal gives no number that could name what it repeats.
            unfitting = unfitting || (s.fates[k] == Twice && !s.references);
        }
        if (unfitting)
            continue;
        for (int g = 0; g < gapCombos; ++g) {
            s.gaps[0] = GoesOn;
            for (int k = 1, rest = g; k < s.rows; ++k, rest /= gapCount)
                s.gaps[k] = space.gaps.at(rest % gapCount);
            // A stop or a kill where no message waits is a restart.
            bool same = false;
            for (int k = 1; k < s.rows; ++k)
                same = same || (s.fates[k - 1] == Unreached && (s.gaps[k] == Stop || s.gaps[k] == Kill));
            if (same)
                continue;
            for (int v = 0; v < variants; ++v) {
                s.numberingAt = -1;
                s.numbering = Steady;
                s.storeFails = false;
                s.clockAt = -1;
                s.clock = Still;
                if (v > 0 && v < numberings) {
                    s.numberingAt = 1 + (v - 1) / int(space.moves.size());
                    // The numbering moves for the messages that reach it.
                    if (s.fates[s.numberingAt] == Unreached)
                        continue;
                    s.numbering = space.moves.at((v - 1) % space.moves.size());
                } else if (v == numberings && space.storeFails) {
                    s.storeFails = true;
                } else if (v >= numberings) {
                    const int c = v - numberings - (space.storeFails ? 1 : 0);
                    s.clockAt = 1 + c / 2;
                    s.clock = c % 2 == 0 ? Back : Forward;
                }
                take(s);
            }
        }
    }
}

} // namespace

Q_DECLARE_METATYPE(Space)

namespace {

const QList<int> everyFate{OnTime, AtDeadline, Late1, Late2, Late3, Late4, Refused, Silent, Unreached, Twice};
const QList<int> everyGap{GoesOn, NewRun, Restart, Stop, Kill};
const QList<Numbering> everyMove{JumpOne, JumpMany, Restarted};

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
    QTest::addColumn<Space>("space");
    for (const bool modem : {true, false}) {
        const char *device = modem ? "modem" : "terminal";
        // Up to three messages: every fate, gap and move.
        for (int rows = 1; rows <= 3; ++rows)
            QTest::addRow("%s, %d message(s)", device, rows) << Space{rows, modem, everyFate, everyGap, everyMove, true, true};
        // Four, narrowed where the space repeats itself: the delays that land alike (at the
        // deadline, late by one or three) and the jump by five go, and a stop in a wait, which
        // a kill and a restart bracket; every new dimension stays.
        const QList<int> fourFates{OnTime, Late2, Late4, Refused, Silent, Unreached, Twice};
        const QList<int> fourGaps{GoesOn, NewRun, Restart, Kill};
        // One row for each fate of the first, so each stays well within its limit.
        for (const int first : fourFates) {
            if (first != Twice || modem)
                QTest::addRow("%s, 4 messages, the first %s", device, fateName(first))
                    << Space{4, modem, fourFates, fourGaps, {JumpOne, Restarted}, true, true, first};
        }
    }
}

void TestOwedLine::everySmallSchedule()
{
    QFETCH(Space, space);
    // Each thread takes every n-th schedule; the smallest failure is kept.
    const int threads = int(qBound(1u, std::thread::hardware_concurrency(), 8u));
    std::atomic<qint64> played{0};
    QMutex lock;
    std::optional<std::pair<Schedule, QString>> smallest;
    std::vector<std::thread> workers;
    for (int w = 0; w < threads; ++w) {
        workers.emplace_back([&, w] {
            qint64 count = 0;
            qint64 index = 0;
            forEachSchedule(space, [&](const Schedule &s) {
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
    qInfo().noquote() << QStringLiteral("%1 schedules").arg(played.load());
    if (smallest)
        QFAIL(qPrintable(smallest->first.text() + QStringLiteral("\n  ") + smallest->second));
}

void TestOwedLine::theCasesThatWentWrong_data()
{
    QTest::addColumn<QList<int>>("fates");
    QTest::addColumn<QList<int>>("gaps");
    QTest::addColumn<int>("numberingAt");
    QTest::addColumn<int>("numbering");
    QTest::addColumn<bool>("references");
    // The rows' verdicts where they are sure (S sent, R refused, U unknown), empty for none.
    QTest::addColumn<QString>("verdicts");
    const QList<int> goesOn{GoesOn, GoesOn, GoesOn, GoesOn};
    // A late, then B, then the program restarted or killed in B's wait: A's answer must not
    // pass for B's, nor B's for C's.
    QTest::newRow("two owed over a kill") << QList<int>{Late3, OnTime, Refused} << QList<int>{GoesOn, GoesOn, Kill} << -1 << 0 << true
                                          << QString();
    QTest::newRow("two owed over a restart") << QList<int>{Late3, OnTime, Refused} << QList<int>{GoesOn, GoesOn, Stop} << -1 << 0 << false
                                             << QString();
    // A keypad message before a late row: its number is the next row's expected one.
    QTest::newRow("keypad before a late row") << QList<int>{OnTime, Late2, Refused, OnTime} << goesOn << 1 << int(JumpOne) << true
                                              << QString();
    // After a silent row, one-row runs each with a restart.
    QTest::newRow("runs after a silent row") << QList<int>{Silent, OnTime, OnTime, OnTime} << QList<int>{GoesOn, Restart, Restart, Restart}
                                             << -1 << 0 << true << QString();
    // An answer placed only after the list of what is owed was cut at its end.
    QTest::newRow("late answer read after its row's end") << QList<int>{Late4, Unreached, OnTime, OnTime}
                                                          << QList<int>{GoesOn, Restart, Restart, GoesOn} << -1 << 0 << true << QString();
    // A row that never reached the phone between an unknown one and a refused one.
    QTest::newRow("unreached hides nothing") << QList<int>{Late3, Unreached, Refused} << QList<int>{GoesOn, Restart, GoesOn} << -1 << 0
                                             << true << QString();
    // The modem repeats the first answer in the second row's wait: the repeat is not the
    // refused row's.
    QTest::newRow("a repeated answer") << QList<int>{Twice, Refused} << QList<int>{GoesOn, GoesOn} << -1 << 0 << true << QStringLiteral("SR");
    // A late answer in the next row's wait: that row's own number proves it, counted past 255
    // from a message that went, or from an answer.
    QTest::newRow("numbering past 255 as a row went") << QList<int>{OnTime, Late2, OnTime} << QList<int>{GoesOn, GoesOn, GoesOn} << -1 << 0
                                                      << true << QStringLiteral("SUS");
    QTest::newRow("numbering past 255 from an answer") << QList<int>{OnTime, Late2, OnTime} << QList<int>{GoesOn, GoesOn, GoesOn} << 0
                                                       << int(JumpOne) << true << QStringLiteral("SUS");
    // A new run on a modem that restarted: the numbers it gives again are the new run's own.
    QTest::newRow("modem restarted for a new run") << QList<int>{OnTime, OnTime} << QList<int>{GoesOn, NewRun} << 1 << int(Restarted)
                                                   << true << QStringLiteral("SS");
}

void TestOwedLine::theCasesThatWentWrong()
{
    QFETCH(QList<int>, fates);
    QFETCH(QList<int>, gaps);
    QFETCH(int, numberingAt);
    QFETCH(int, numbering);
    QFETCH(bool, references);
    QFETCH(QString, verdicts);
    Schedule s;
    s.rows = int(fates.size());
    s.references = references;
    for (int k = 0; k < s.rows; ++k) {
        s.fates[k] = fates.at(k);
        s.gaps[k] = gaps.at(k);
    }
    s.numberingAt = numberingAt;
    s.numbering = numberingAt >= 0 ? Numbering(numbering) : JumpOne;
    QList<Verdict> got;
    const QString broken = play(s, &got);
    QVERIFY2(broken.isEmpty(), qPrintable(s.text() + QStringLiteral("\n  ") + broken));
    QString shown;
    for (const Verdict v : got)
        shown += v == Verdict::Sent ? QLatin1Char('S') : v == Verdict::Refused ? QLatin1Char('R') : v == Verdict::Unknown ? QLatin1Char('U') : QLatin1Char('-');
    if (!verdicts.isEmpty())
        QCOMPARE(shown, verdicts);
}

// The schedules take a minute of CPU, many more under the sanitizers: Qt's limit of a test
// function stretches with the machine's load, as the other waits do, and with the sanitizers.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
#ifdef TAVOLI_SANITIZE
    constexpr int quietMs = 20 * 60 * 1000;
#else
    constexpr int quietMs = 5 * 60 * 1000;
#endif
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(Patience::ms(quietMs)));
    TestOwedLine test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_owed_line.moc"
