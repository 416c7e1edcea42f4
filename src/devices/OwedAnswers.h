#pragma once

#include "devices/TimingProfile.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <atomic>
#include <functional>

class PhonePort;

// What a submitting transport still owes the line: answers of messages that went out and did
// not hear back within their wait, and a line a fault left in an unknown state. Before the
// next message the owed answers are waited for, until they have come or the line has been
// quiet a whole answer time, so an answer in that wait is the late message's and never the
// next one's; then the line is settled (ESC, quiet, AT until a clean OK).
class OwedAnswers
{
public:
    // The whole answers to messages in a text, as the device words them.
    using Counter = std::function<qsizetype(const QByteArray &)>;

    OwedAnswers(PhonePort &port, TimingProfile::Wait answerWait, Counter count, const std::atomic<bool> *cancel = nullptr);

    // A message went out and its answer did not come in time; cameSoFar is what the line had
    // sent since the message (the start of a late answer, maybe).
    void owe(const QByteArray &cameSoFar);
    int owed() const { return m_owed; }

    // Before the next message: waits out the owed answers, then settles the line when a fault
    // left it unknown. What came meanwhile goes to stray. False while the line is not clean
    // (the device keeps sending, does not answer, or the port closed).
    bool ready(QByteArray *stray);
    // Settles the line now, after a fault inside a dialogue. What came goes to stray.
    bool settle(QByteArray *stray);

private:
    void waitOut(QByteArray *stray);

    PhonePort &m_port;
    TimingProfile::Wait m_answerWait;
    Counter m_count;
    const std::atomic<bool> *m_cancel;
    int m_owed = 0;
    QByteArray m_came;     // what came since the first owed message's wait ended
    QElapsedTimer m_still; // since the line last sent anything while an answer is owed
    bool m_unsettled = false;
};
