#pragma once

#include "devices/TimingProfile.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <QMetaObject>
#include <QMutex>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class PhonePort;

// One whole answer of the device to a message, found in what it sent back.
struct LineAnswer {
    bool ok = false;
    // The message reference of a "+CMGS: <mr>" answer: the modem numbers its submits in turn.
    std::optional<int> reference;
    // The answer said the message went out ("+CMGS:", "+CMS:"), not just OK.
    bool confirmed = false;
    // Offset just past the answer in the text read.
    qsizetype end = 0;
};

namespace AnswerLines {
// Calls take with each line of text whose end has come, trimmed and upper-cased, and the
// offset just past it.
void forEachEnded(const QByteArray &text, const std::function<void(const QByteArray &line, qsizetype end)> &take);
// ERROR, +CMS ERROR or +CME ERROR (an upper-cased line).
bool isError(const QByteArray &line);
} // namespace AnswerLines

// A message that went out, as the log names it.
struct OwedMessage {
    QString mobileNo;
    QString text;
    // The reference the modem gave it, when the numbering was known.
    std::optional<int> reference;
    // An answer that may have been its own came in its wait, but whose could not be told.
    bool doubtful = false;
    // Past this its answer is no longer expected: a device answers at most lateAnswerSpan
    // answer times after the message.
    QDeadlineTimer expires;
};

// What the line owes the program, kept with the port for as long as the program has it: a
// message whose answer did not come in time is still owed to the next run, since a modem
// answers what it was given whoever opened the port since.
struct OwedLine {
    // Their wait ended without their answer: the next message waits for them first.
    QList<OwedMessage> owed;
    // The wait for them ended too: they may still answer during the next message only.
    QList<OwedMessage> givenUp;
    // The reference the modem gives the next message, once its numbering was seen.
    std::optional<int> nextReference;
    QByteArray came;       // what came since the first owed message's wait ended
    QElapsedTimer still;   // since the line last sent anything while an answer is owed
    bool unsettled = false;

    // A start found that the last message to reach the device is unknown: its answer may still
    // come within the answer span.
    void oweAfterStart(const OwedMessage &message, int answerMs);
    // The device was opened again: it may have restarted, so its numbering tells nothing more.
    void forgetNumbering();
    void clear();
};

// Reads the answers of the line for the message being sent, in the order they came: what
// earlier messages still owe goes to them, never to this one. Before the next message the
// owed answers are waited for, until they have come or the line has been quiet a whole answer
// time; then the line is settled (ESC, quiet, AT until a clean OK).
class OwedAnswers
{
public:
    // The whole answers in a text, as the device words them, in order. Only lines whose end
    // has come count.
    using Parser = std::function<QList<LineAnswer>(const QByteArray &)>;
    using Log = std::function<void(const QString &)>;

    OwedAnswers(PhonePort &port, TimingProfile::Wait answerWait, Parser parse, const std::atomic<bool> *cancel = nullptr);

    void setLog(Log log) { m_log = std::move(log); }
    // The row whose messages go out next.
    void begin(const QString &mobileNo, const QString &text);
    // The message's body went out: it takes the next reference, when the numbering is known.
    void wrote();

    enum class Whose { Mine, Earlier, Nobody };
    // Whose an answer is, given the messages that may still answer before this one's (and
    // this one, or nullptr before its body went out); an earlier one's index goes to earlier.
    static Whose whose(const LineAnswer &answer, const QList<OwedMessage> &before, const OwedMessage *mine,
                       qsizetype *earlier = nullptr);
    // One answer in the message's wait, text being its words: the message's own, or logged as
    // the earlier message's it is (or nobody's). mine: false before the body went out.
    Whose take(const LineAnswer &answer, const QByteArray &text, bool mine = true);
    // The message's own answer came: the earlier ones will not answer after it.
    void answered(const LineAnswer &answer);
    // Its wait ended without its own answer; cameSoFar is what the line sent since (the
    // start of a late answer, maybe). False when an answer came that might have been its own.
    bool owe(const QByteArray &cameSoFar);
    // An earlier message may still answer before this one's.
    bool earlierMayAnswer() const;

    // Before the next message: waits out the owed answers, then settles the line when a fault
    // left it unknown. What came meanwhile is logged as whose it is. False while the line is
    // not clean (the device keeps sending, does not answer, or the port closed).
    bool ready();
    // Settles the line now, after a fault inside a dialogue. What came goes to stray.
    bool settle(QByteArray *stray);
    // The accepted answers to messages ("+CMGS:" or "+CMS:" and OK, no ERROR after) among what
    // the line said while other commands ran, kept for what is owed. A bare OK or ERROR is
    // left to the commands: it looks the same as theirs.
    static void keepLinkAnswers(OwedLine &line, const QByteArray &heard);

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
            QByteArray bytes;
        };
        PhonePort &m_port;
        std::shared_ptr<Heard> m_heard;
        QMetaObject::Connection m_connection;
    };
    // Logs what came outside an answer of ours.
    void logStray(const QByteArray &text);

    // The log line of an answer that is not the message's being sent; whose is nullptr when
    // it is nobody's that may still answer.
    static QString lateLine(const OwedMessage *whose, const QByteArray &text);
    // The log line of an answer that was an earlier message's or this one's, nothing telling which.
    static QString unsureLine(const QByteArray &text);

private:
    void waitOut();
    static void dropExpired(QList<OwedMessage> &messages);
    // Answers given to an earlier message by their turn alone are logged once a later answer
    // (or the prompt) has shown they were not this message's.
    void flushGuesses(bool confirmed);

    PhonePort &m_port;
    OwedLine &m_line;
    TimingProfile::Wait m_answerWait;
    Parser m_parse;
    const std::atomic<bool> *m_cancel;
    Log m_log;
    OwedMessage m_current;
    bool m_doubt = false;
    QList<std::pair<OwedMessage, QByteArray>> m_guesses;
};
