#include "devices/OwedAnswers.h"

#include "devices/AtSession.h"
#include "devices/PhonePort.h"
#include "devices/SmsTransport.h"

#include <QMutexLocker>

#include <algorithm>

void AnswerLines::forEachEnded(const QByteArray &text, const std::function<void(const QByteArray &, qsizetype)> &take)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c != '\r' && c != '\n')
            continue;
        take(text.mid(start, i - start).trimmed().toUpper(), i + 1);
        start = i + 1;
    }
}

bool AnswerLines::isError(const QByteArray &line)
{
    return line == "ERROR" || line.startsWith("+CMS ERROR") || line.startsWith("+CME ERROR");
}

void OwedLine::oweAfterStart(const OwedMessage &message, int answerMs)
{
    OwedMessage start = message;
    start.expires = QDeadlineTimer(qint64(answerMs) * (TimingProfile::lateAnswerSpan - 1));
    owed << start;
    still.start();
    unsettled = true;
}

void OwedLine::forgetNumbering()
{
    nextReference.reset();
    for (OwedMessage &message : owed)
        message.reference.reset();
    for (OwedMessage &message : givenUp)
        message.reference.reset();
}

void OwedLine::clear()
{
    *this = OwedLine();
}

OwedAnswers::OwedAnswers(PhonePort &port, TimingProfile::Wait answerWait, Parser parse, const std::atomic<bool> *cancel)
    : m_port(port), m_line(port.owedLine()), m_answerWait(answerWait), m_parse(std::move(parse)), m_cancel(cancel)
{
}

void OwedAnswers::begin(const QString &mobileNo, const QString &text)
{
    flushGuesses(false);
    m_current = OwedMessage{mobileNo, text, std::nullopt, false, {}};
}

void OwedAnswers::wrote()
{
    m_current.reference = m_line.nextReference;
    if (m_line.nextReference)
        m_line.nextReference = (*m_line.nextReference + 1) % 256;
    // The prompt came after them: they were no answer to this command.
    flushGuesses(true);
}

void OwedAnswers::flushGuesses(bool confirmed)
{
    for (const auto &[whose, text] : std::as_const(m_guesses)) {
        if (m_log)
            m_log(confirmed ? lateLine(&whose, text) : unsureLine(text));
    }
    m_guesses.clear();
    m_doubt = false;
}

OwedAnswers::Whose OwedAnswers::whose(const LineAnswer &answer, const QList<OwedMessage> &before, const OwedMessage *mine,
                                      qsizetype *earlier)
{
    const auto isEarlier = [&](qsizetype index) {
        if (earlier)
            *earlier = index;
        return Whose::Earlier;
    };
    // With nothing before it, an answer after this message's body is its own, whatever its
    // number: the modem may have been restarted or used from its keypad since.
    if (before.isEmpty())
        return mine ? Whose::Mine : Whose::Nobody;
    if (answer.reference) {
        if (mine && mine->reference == answer.reference)
            return Whose::Mine;
        for (qsizetype i = 0; i < before.size(); ++i) {
            if (before.at(i).reference == answer.reference)
                return isEarlier(i);
        }
    }
    // A number that fits none tells nothing: answers come in turn, the earliest first.
    return isEarlier(0);
}

OwedAnswers::Whose OwedAnswers::take(const LineAnswer &answer, const QByteArray &text, bool mine)
{
    qsizetype index = -1;
    const Whose who = whose(answer, m_line.givenUp, mine ? &m_current : nullptr, &index);
    if (who == Whose::Earlier) {
        const OwedMessage earlier = m_line.givenUp.at(index);
        // Told by its place alone: it may have been this message's, should the earlier never answer.
        if (!answer.reference || earlier.reference != answer.reference) {
            m_doubt = true;
            m_guesses.append({earlier, text});
        } else if (m_log) {
            m_log(lateLine(&earlier, text));
        }
        m_line.givenUp.remove(0, index + 1);
    } else if (who == Whose::Nobody) {
        if (m_log)
            m_log(lateLine(nullptr, text));
    }
    return who;
}

void OwedAnswers::answered(const LineAnswer &answer)
{
    // A modem answers in turn: nothing given before this message answers after it.
    m_line.givenUp.clear();
    flushGuesses(true);
    // A refused message may or may not have taken a number: the numbering is seen again later.
    if (answer.ok && answer.reference)
        m_line.nextReference = (*answer.reference + 1) % 256;
    else
        m_line.nextReference.reset();
}

bool OwedAnswers::owe(const QByteArray &cameSoFar)
{
    // A message the modem took has its number, answered or not.
    m_line.givenUp.clear();
    m_current.doubtful = m_doubt;
    m_current.expires = QDeadlineTimer(qint64(TimingProfile::scaled(m_answerWait.limitMs)) * (TimingProfile::lateAnswerSpan - 1));
    flushGuesses(false);
    m_line.owed << m_current;
    m_line.came += cameSoFar;
    m_line.still.start();
    m_line.unsettled = true;
    return !m_current.doubtful;
}

bool OwedAnswers::earlierMayAnswer() const
{
    return !m_line.givenUp.isEmpty();
}

void OwedAnswers::waitOut()
{
    dropExpired(m_line.givenUp);
    if (m_line.owed.isEmpty())
        return;
    const int quiet = TimingProfile::scaled(m_answerWait.limitMs);
    // One whose answer may have gone to an earlier message is waited for until it can no longer
    // come: left to answer during the next message it would make that one doubtful in turn.
    const auto doubtLeft = [this] {
        return std::any_of(m_line.owed.cbegin(), m_line.owed.cend(),
                           [](const OwedMessage &m) { return m.doubtful && !m.expires.hasExpired(); });
    };
    // A device that keeps talking without ever answering is not waited on for ever.
    const qint64 most = qint64(quiet) * TimingProfile::lateAnswerSpan;
    QElapsedTimer clock;
    clock.start();
    qsizetype read = 0;
    qsizetype used = 0;
    for (;;) {
        if (const QByteArray more = m_port.takeBuffer(); !more.isEmpty()) {
            m_line.came += more;
            m_line.still.start();
        }
        const QList<LineAnswer> answers = m_parse(m_line.came);
        for (; read < answers.size() && !m_line.owed.isEmpty(); ++read) {
            const LineAnswer &answer = answers.at(read);
            const QByteArray text = m_line.came.mid(used, answer.end - used);
            used = answer.end;
            qsizetype index = -1;
            if (whose(answer, m_line.owed, nullptr, &index) == Whose::Earlier) {
                if (m_log)
                    m_log(lateLine(&m_line.owed.at(index), text));
                // The last message's own number tells the next one's.
                if (index == m_line.owed.size() - 1 && answer.ok && answer.reference)
                    m_line.nextReference = (*answer.reference + 1) % 256;
                m_line.owed.remove(0, index + 1);
            } else if (m_log) {
                m_log(lateLine(nullptr, text));
            }
        }
        if (m_line.owed.isEmpty() || !m_port.isOpen() || (m_cancel && m_cancel->load()))
            break;
        const bool heardEnough = m_line.still.elapsed() >= quiet || clock.elapsed() >= 2 * qint64(quiet);
        if ((heardEnough && !doubtLeft()) || clock.elapsed() >= most)
            break;
        AtSession::pause(m_answerWait.stepMs, m_cancel);
    }
    logStray(m_line.came.mid(used));
    // Whatever did not come may still come while the next message waits, and is told apart there.
    dropExpired(m_line.owed);
    m_line.givenUp << m_line.owed;
    m_line.owed.clear();
    m_line.came.clear();
}

void OwedAnswers::dropExpired(QList<OwedMessage> &messages)
{
    messages.removeIf([](const OwedMessage &m) { return m.expires.hasExpired(); });
}

void OwedAnswers::keepLinkAnswers(OwedLine &line, const QByteArray &heard)
{
    QByteArray accepted; // "+CMGS:" or "+CMS:" line, and then its OK
    bool ok = false;
    const auto keep = [&] {
        if (ok)
            line.came += "\r\n" + accepted + "\r\n\r\nOK\r\n";
        accepted.clear();
        ok = false;
    };
    AnswerLines::forEachEnded(heard, [&](const QByteArray &text, qsizetype) {
        if (text.isEmpty())
            return;
        if (ok) {
            // A terminal takes a message back with ERROR straight after its OK.
            ok = text != "ERROR";
            keep();
        }
        if (text.startsWith("+CMGS:") || text.startsWith("+CMS:"))
            accepted = text;
        else if (text == "OK" && !accepted.isEmpty())
            ok = true;
        else
            accepted.clear();
    });
    keep();
}

bool OwedAnswers::ready()
{
    // An answer guessed an earlier message's in a prompt that never came: nothing told whose.
    flushGuesses(false);
    waitOut();
    if (!m_port.isOpen())
        return false;
    if (!m_line.unsettled)
        return true;
    QByteArray stray;
    const bool clean = settle(&stray);
    logStray(stray);
    return clean;
}

bool OwedAnswers::settle(QByteArray *stray)
{
    m_line.unsettled = true;
    AtSession session(m_port, m_cancel);
    if (!session.settle(stray))
        return false;
    m_line.unsettled = false;
    return true;
}

OwedAnswers::LinkWatch::LinkWatch(PhonePort &port)
    : m_port(port), m_heard(std::make_shared<Heard>())
{
    OwedLine &line = port.owedLine();
    if (line.owed.isEmpty())
        return;
    // What came before the watch is waiting in the buffer.
    line.came += port.takeBuffer();
    line.still.start();
    m_connection = QObject::connect(
        &port, &PhonePort::received, &port,
        [heard = m_heard](const QByteArray &bytes) {
            QMutexLocker lock(&heard->lock);
            heard->bytes += bytes;
        },
        Qt::DirectConnection);
}

OwedAnswers::LinkWatch::~LinkWatch()
{
    if (!m_connection)
        return;
    QObject::disconnect(m_connection);
    QMutexLocker lock(&m_heard->lock);
    keepLinkAnswers(m_port.owedLine(), m_heard->bytes);
}

void OwedAnswers::logStray(const QByteArray &text)
{
    if (m_log && !text.simplified().isEmpty())
        m_log(lateLine(nullptr, text));
}

QString OwedAnswers::unsureLine(const QByteArray &text)
{
    return QStringLiteral("手机的回应（无法分辨属于哪一条短信，已忽略）：") + QString::fromLatin1(text.simplified());
}

QString OwedAnswers::lateLine(const OwedMessage *whose, const QByteArray &text)
{
    const QString words = QString::fromLatin1(text.simplified());
    if (!whose)
        return SmsTransport::strayAnswerText() + words;
    constexpr int shown = 10;
    const QString start = whose->text.left(shown) + (whose->text.size() > shown ? QStringLiteral("…") : QString());
    return QStringLiteral("手机的迟到回应（属于发往") + whose->mobileNo + QStringLiteral("的短信“") + start
        + QStringLiteral("”，已忽略）：") + words;
}
