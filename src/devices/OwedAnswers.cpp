#include "devices/OwedAnswers.h"

#include "devices/AtSession.h"
#include "devices/PhonePort.h"

OwedAnswers::OwedAnswers(PhonePort &port, TimingProfile::Wait answerWait, Counter count, const std::atomic<bool> *cancel)
    : m_port(port), m_answerWait(answerWait), m_count(std::move(count)), m_cancel(cancel)
{
}

void OwedAnswers::owe(const QByteArray &cameSoFar)
{
    ++m_owed;
    m_came += cameSoFar;
    m_still.start();
    m_unsettled = true;
}

void OwedAnswers::waitOut(QByteArray *stray)
{
    if (m_owed == 0)
        return;
    const int quiet = TimingProfile::scaled(m_answerWait.limitMs);
    // A device that keeps talking without ever answering is not waited on for ever.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (const QByteArray more = m_port.takeBuffer(); !more.isEmpty()) {
            m_came += more;
            m_still.start();
        }
        if (m_count(m_came) >= m_owed || !m_port.isOpen() || (m_cancel && m_cancel->load()))
            break;
        if (m_still.elapsed() >= quiet || clock.elapsed() >= 2 * qint64(quiet))
            break;
        AtSession::pause(m_answerWait.stepMs, m_cancel);
    }
    // Whatever did not come is given up: from here on an answer is the next message's.
    if (stray)
        *stray += m_came;
    m_came.clear();
    m_owed = 0;
}

bool OwedAnswers::ready(QByteArray *stray)
{
    waitOut(stray);
    if (!m_port.isOpen())
        return false;
    return !m_unsettled || settle(stray);
}

bool OwedAnswers::settle(QByteArray *stray)
{
    m_unsettled = true;
    AtSession session(m_port, m_cancel);
    if (!session.settle(stray))
        return false;
    m_unsettled = false;
    return true;
}
