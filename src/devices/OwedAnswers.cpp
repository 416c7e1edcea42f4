#include "devices/OwedAnswers.h"

#include "devices/AtSession.h"
#include "devices/PhonePort.h"
#include "devices/SmsTransport.h"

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

void OwedLine::oweAfterStart(const OwedMessage &message)
{
    owed << message;
    still.start();
    unsettled = true;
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
    m_current = OwedMessage{mobileNo, text, std::nullopt, false};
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
    if (answer.reference) {
        if (mine && mine->reference == answer.reference)
            return Whose::Mine;
        for (qsizetype i = 0; i < before.size(); ++i) {
            if (before.at(i).reference == answer.reference)
                return isEarlier(i);
        }
        // This message's number is known and it is not this one: an older message's.
        if (mine && mine->reference)
            return Whose::Nobody;
        // Among the messages whose number is not known, the first in turn.
        for (qsizetype i = 0; i < before.size(); ++i) {
            if (!before.at(i).reference)
                return isEarlier(i);
        }
        return mine ? Whose::Mine : Whose::Nobody;
    }
    if (!before.isEmpty())
        return isEarlier(0);
    return mine ? Whose::Mine : Whose::Nobody;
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
    if (m_line.owed.isEmpty())
        return;
    const int quiet = TimingProfile::scaled(m_answerWait.limitMs);
    // A device that keeps talking without ever answering is not waited on for ever.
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
        if (m_line.still.elapsed() >= quiet || clock.elapsed() >= 2 * qint64(quiet))
            break;
        AtSession::pause(m_answerWait.stepMs, m_cancel);
    }
    logStray(m_line.came.mid(used));
    // Whatever did not come may still come while the next message waits, and is told apart
    // there; one that may have had its answer already is not waited for again.
    for (const OwedMessage &message : std::as_const(m_line.owed)) {
        if (!message.doubtful)
            m_line.givenUp << message;
    }
    m_line.owed.clear();
    m_line.came.clear();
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
