#pragma once

#include "devices/OutboxRepository.h"
#include "devices/OwedLine.h"
#include "devices/TimingProfile.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <QMetaObject>
#include <QMutex>

#include <atomic>
#include <functional>
#include <memory>

class PhonePort;

namespace AnswerLines {
// Calls take with each line of text whose end has come, trimmed and upper-cased, and the
// offset just past it.
void forEachEnded(const QByteArray &text, const std::function<void(const QByteArray &line, qsizetype end)> &take);
// ERROR, +CMS ERROR or +CME ERROR (an upper-cased line).
bool isError(const QByteArray &line);
} // namespace AnswerLines

// What the line owes, kept across a restart of the program: the messages whose answer may
// still come, and the device they went to, written whenever that changed. The file's part
// (save, restore) is apart from what the group holds (keysOf, read, atStart), so that every
// small schedule can play the program's own round trip without a file.
namespace OwedStore {
// A moment on the line's clock (PhonePort::clock) and on the wall clock (Clock), and the
// machine's start the line's clock counts from.
struct Moment {
    qint64 line = 0;
    qint64 wall = 0;
    QString boot;
    static Moment current();
};
// The keys of the group and their values, as written at `at`.
using Keys = QMap<QString, QVariant>;
Keys keysOf(const QList<OwedMessage> &owed, const QString &device, const Moment &at);
struct Kept {
    QList<OwedMessage> owed; // times on the line's clock of the reading moment
    QString device;
    bool damaged = false; // junk, or more entries than a line can owe, was left out
};
// What the group holds, as its keys give it at `now`: on the same machine start its times are
// the line's clock's, whatever the wall clock did since; else the wall clock's.
Kept read(const std::function<QVariant(const QString &key)> &value, const Moment &now);
// What a start owes: what was kept, the rows the journal says a kill left in flight (which the
// recovery just logged), and, while the store cannot be written, whatever the last program
// could not keep: an unknown message waited out for an answer span.
QList<OwedMessage> atStart(const Kept &kept, bool writable, const OutboxRepository::Recovery &recovery, const Moment &now,
                           int answerMs);

// False when the file could not be written (read-only, full disk, a folder it cannot make).
bool save(const QList<OwedMessage> &owed, const QString &device);
// Whether the file can be written now.
bool writable(const QString &fileName);
// At a start: what the last program left owed, put on the port's line. Opening another device
// drops it. Returns what the user is to be told, or nothing.
QString restore(PhonePort &port, const OutboxRepository::Recovery &recovery);
// The words of a store that cannot be written, and of one found damaged.
QString unwritableText(const QString &fileName);
QString damagedText(const QString &fileName);
} // namespace OwedStore

// Feeds the answers of the port to its OwedLine, in the order they came and with when they
// came, and keeps the line's times: before the next message the owed answers are waited for
// as the line decides; then the line is settled (ESC, quiet, AT until a clean OK) when a
// fault left it unknown.
class OwedAnswers
{
public:
    // The whole answers in a text, as the device words them, in order. Only lines whose end
    // has come count.
    using Parser = std::function<QList<LineAnswer>(const QByteArray &)>;
    using Log = std::function<void(const QString &)>;
    using Whose = OwedLine::Whose;

    OwedAnswers(PhonePort &port, TimingProfile::Wait answerWait, Parser parse, const std::atomic<bool> *cancel = nullptr);

    // The clock of the line (PhonePort::clock).
    static qint64 now();

    void setLog(Log log);
    // The row whose messages go out next.
    void begin(const QString &mobileNo, const QString &text);
    // The message's body went out.
    void wrote();
    // One answer that came at `at`, text being its words: the message's own, an earlier
    // message's, or nobody's, logged as the line decides (see OwedLine::hear).
    Whose take(const LineAnswer &answer, const QByteArray &text, qint64 at);
    // The message's own answer came.
    void answered(const LineAnswer &answer);
    // Its wait ended without its own answer; cameSoFar is what the line sent since (the start
    // of a late answer, maybe). False when an answer came that might have been its own.
    bool owe(const QByteArray &cameSoFar);

    // Before the next message: waits out the owed answers, then settles the line when a fault
    // left it unknown. What came meanwhile is logged as whose it is. False while the line is
    // not clean (the device keeps sending, does not answer, or the port closed).
    bool ready();
    // Settles the line now, after a fault inside a dialogue. What came goes to stray.
    bool settle(QByteArray *stray);
    // The accepted answers to messages ("+CMGS:" or "+CMS:" and OK, no ERROR after) among what
    // the line said while other commands ran, each with when its first byte came. A bare OK or
    // ERROR is left to the commands: it looks the same as theirs.
    static QList<HeardAnswer> linkAnswers(const QList<std::pair<qint64, QByteArray>> &heard);

    // Hears the line while a start, a probe or a link uses it with commands of its own, and
    // hands the answers to messages heard meanwhile to what is owed: the commands' waits
    // would swallow them.
    class LinkWatch
    {
    public:
        explicit LinkWatch(PhonePort &port);
        ~LinkWatch();
        LinkWatch(const LinkWatch &) = delete;
        LinkWatch &operator=(const LinkWatch &) = delete;

    private:
        struct Heard {
            QMutex lock;
            QList<std::pair<qint64, QByteArray>> chunks;
        };
        PhonePort &m_port;
        std::shared_ptr<Heard> m_heard;
        QMetaObject::Connection m_connection;
    };
    // Places the answers waiting in the port before the message's body goes: an earlier
    // message's may come just before it. The rest is stray.
    void takeWaiting();
    // Logs what came outside an answer of ours.
    void logStray(const QByteArray &text);

private:
    void waitOut();
    // Writes what is owed through when it changed; a write that fails is told once and tried
    // again at the next look.
    void keep();

    PhonePort &m_port;
    OwedLine &m_line;
    TimingProfile::Wait m_answerWait;
    Parser m_parse;
    const std::atomic<bool> *m_cancel;
    Log m_log;
    OwedLine::Log m_placed; // m_log's words for what the line placed
};
