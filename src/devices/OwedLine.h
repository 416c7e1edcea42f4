#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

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

// A message that reached the device, as the log names it.
struct OwedMessage {
    QString mobileNo;
    QString text;
    qint64 sentAt = 0;    // ms since the epoch: its body went out
    qint64 expiresAt = 0; // its answer comes before this, or never
    // The number the modem was expected to give it, when its numbering was known.
    std::optional<int> number;
    // An answer that may have been its own came, but whose could not be told.
    bool doubtful = false;
    // Whatever a program could not keep for a restart: any number of messages, unnamed.
    bool unkept = false;
    quint64 serial = 0; // the line's own count of messages, in the order they went
};

// An answer heard while a start, a probe or a link used the line, kept for what is owed.
struct HeardAnswer {
    LineAnswer answer;
    QByteArray words;
    qint64 at = 0;
};

// Who answered what on one phone line: the decision alone, apart from the port and the timers
// that feed it, so that every small schedule can be played through it in one process. Times
// are milliseconds of a clock the caller gives (the port's, which the user's clock cannot move).
//
// A device answers its messages in the order they went, each within lateAnswerSpan answer
// times or never. So an answer heard belongs to the earliest message that may still answer or
// to one after it; everything up to that earliest one will answer no more. The message being
// sent takes an answer only when no earlier one may still give it. A modem's numbers cannot
// prove a message while an earlier one may still answer (it may have been sent from the keypad
// in between, or restarted): they only keep an answer that names an earlier message from the
// one being sent.
class OwedLine
{
public:
    // Told of an answer that was not the message's being sent: whose it was, or nullptr when
    // nobody's (sure) or when nothing could tell whose (not sure).
    using Log = std::function<void(const OwedMessage *whose, bool sure, const QByteArray &words)>;
    enum class Whose { Mine, Earlier, Nobody };
    // More than a line can owe at once: a message is owed for lateAnswerSpan answer times, and
    // each waits at least a quiet answer time before the next goes.
    static constexpr int mostOwed = 16;

    // The message whose body goes out next; nothing of it has left yet.
    void begin(const QString &mobileNo, const QString &text);
    // Its body left at now; its answer comes within answerMs * lateAnswerSpan, or never.
    void wrote(qint64 now, int answerMs);
    // Whose an answer heard at `at` is. An earlier message's is logged as soon as it is sure
    // whose it was (maybe after later answers told), or that nothing can tell; one nobody's,
    // as nobody's, but for an error with no message out, which may be a command's own
    // refusal: that one is the caller's to log.
    Whose hear(const LineAnswer &answer, const QByteArray &words, qint64 at, const Log &log);
    // The message's own answer (hear said Mine): nothing sent before it will answer after it.
    void answered(const LineAnswer &answer, const Log &log);
    // Its wait ended without its own answer: it is owed. False when an answer that may have
    // been its own came meanwhile.
    bool giveUp(const Log &log);

    // Drops what could no longer answer by now.
    void prune(qint64 now, const Log &log);
    // Whether the next message may go at now, the line quiet since quietSince and waited on
    // since waitedSince. One whose answer may already have come is waited for until it can no
    // longer come, or it would leave the next one doubtful in turn; the others a quiet answer
    // time (at most two). Never longer than the answer span, whatever the times say.
    bool mayGoOn(qint64 now, qint64 quietSince, qint64 waitedSince, int answerMs) const;
    bool owes() const { return !m_owed.isEmpty(); }
    const QList<OwedMessage> &owed() const { return m_owed; }

    // Answers heard while other commands used the line, for the next wait to place.
    void keepHeard(const HeardAnswer &heard) { m_heard.append(heard); }
    QList<HeardAnswer> takeHeard();

    // The device was opened again: it may have restarted, so its numbering tells nothing more.
    void forgetNumbering();
    void clear();
    // What a start owes: the messages saved when the last program ended that may still answer,
    // and those a kill left in flight (sentAt known), which may have heard anything. Nothing is
    // owed past the answer span from now; a time after now (the clock was put back, or the
    // store damaged) tells nothing of when it went, so that one is waited out.
    static QList<OwedMessage> afterStart(const QList<OwedMessage> &saved, const QList<OwedMessage> &killed, qint64 now,
                                         int answerMs);
    void restore(const QList<OwedMessage> &owed);

    // Changes whenever what is owed changed, for whoever keeps it across a restart.
    int version() const { return m_version; }

    // The driver's own: what came since the last wait, and whether a fault left the line unknown.
    QByteArray came;
    qint64 lastByteAt = 0;
    bool unsettled = false;

    // The log line of what Log was told.
    static QString placedLine(const OwedMessage *whose, bool sure, const QByteArray &words)
    {
        // What the store could not keep has no name: whose it was cannot be told.
        return sure && !(whose && whose->unkept) ? lateLine(whose, words) : unsureLine(words);
    }
    // The log line of an answer that is no message's being sent; whose is nullptr when it is
    // nobody's that may still answer.
    static QString lateLine(const OwedMessage *whose, const QByteArray &words);
    // The log line of an answer that may have been any of several messages'.
    static QString unsureLine(const QByteArray &words);

private:
    struct Pending {
        QByteArray words;
        QList<OwedMessage> candidates;
    };
    struct Numbered {
        int number;
        OwedMessage message;
    };
    bool outstanding(quint64 serial) const;
    // Later answers showed an earlier one's message came before `below`.
    void narrow(quint64 below);
    void resolve(const Log &log, bool final = false);
    const OwedMessage *named(int number) const;
    void remember(int number, const OwedMessage &message);
    void changed() { ++m_version; }

    QList<OwedMessage> m_owed;
    std::optional<OwedMessage> m_current;
    bool m_written = false;
    bool m_doubt = false;     // an answer in its wait may have been its own
    bool m_guessed = false;   // an answer in its wait went to an earlier message by its turn alone
    // The number due to this message by the last answer m_guessed gave away, for when the
    // numbering was not known as it went.
    std::optional<int> m_afterGuess;
    std::optional<int> m_next; // the number the modem gives the next message
    QList<Numbered> m_numbers; // numbers of the messages sent since the numbering was known
    QList<Pending> m_pending;
    QList<HeardAnswer> m_heard;
    quint64 m_serial = 0;
    int m_version = 0;
};
