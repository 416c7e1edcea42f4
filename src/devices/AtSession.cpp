/*
 * Talks to a modem or phone by AT commands: it writes a command, then polls the port's buffer
 * until a final line, a cancel or the time limit. The command methods are thin wrappers around
 * exchange() that differ in their waits. wakeUp() and settle() bring a line in an unknown state
 * back to one where a bare AT gets its OK alone. All waiting goes through step(), which keeps the
 * interface alive when called on its thread. The port's buffer is shared state, so two exchanges
 * on one port must not overlap.
 */
#include "devices/AtSession.h"

#include "devices/PhonePort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QThread>

namespace {

// Without an application object the answer is false, and step() then simply sleeps.
bool onInterfaceThread()
{
    auto *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void step(int ms)
{
    // Handling events lets other slots run in the middle of a wait, so callers on this thread must
    // expect re-entry. The loop body runs before the test, so even a wait of 0 ms handles events
    // once; the sleeps between are at most 5 ms.
    if (onInterfaceThread()) {
        QElapsedTimer timer;
        timer.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const qint64 left = ms - timer.elapsed();
            if (left > 0)
                QThread::msleep(quint64(qMin<qint64>(left, 5)));
        } while (timer.elapsed() < ms);
    } else if (ms > 0) {
        // A negative time would sleep for ages as an unsigned one.
        QThread::msleep(quint64(ms));
    }
}

bool isErrorLine(const QByteArray &line)
{
    return line == "ERROR" || line.startsWith("+CME ERROR:") || line.startsWith("+CMS ERROR:")
        || line == "NO CARRIER" || line == "BUSY";
}

} // namespace

AtSession::AtSession(PhonePort &port, const std::atomic<bool> *cancel)
    : m_port(port), m_cancel(cancel)
{
}

AtSession::Final AtSession::finalResult(const QByteArray &reply)
{
    // Only lines whose CR or LF has arrived; the last line may still be growing.
    int start = 0;
    // The first final line decides. "AT\r\r\nOK\r\n" gives the lines "AT", two empty ones and
    // "OK", hence Ok; "\r\nOK" gives None until its line end arrives.
    for (int i = 0; i < reply.size(); ++i) {
        const char c = reply.at(i);
        if (c != '\r' && c != '\n')
            continue;
        const QByteArray line = reply.mid(start, i - start).trimmed();
        start = i + 1;
        if (line == "OK")
            return Final::Ok;
        if (isErrorLine(line))
            return Final::Error;
    }
    return Final::None;
}

// Polls until judge, or finalResult without one, reports an end. After a failed write, a cancel or
// a timeout the outcome keeps its default, and the text seen so far stays in the reply.
AtSession::Reply AtSession::exchange(const QByteArray &command, TimingProfile::Wait wait,
                                     const std::function<bool(const QByteArray &)> &done,
                                     const std::function<Final(const QByteArray &)> &judge, int quietMs)
{
    Reply reply;
    // An OK left from an earlier command would otherwise be taken for this one's answer.
    m_port.clearBuffer();
    if (!m_port.write(command))
        return reply;
    const int stepMs = TimingProfile::scaled(wait.stepMs);
    const int limitMs = TimingProfile::scaledLimit(wait.limitMs);
    // How long the peer stays quiet before its reply is whole is the peer's pace: a limit.
    const int quiet = quietMs > 0 ? TimingProfile::scaledLimit(quietMs) : 0;
    QElapsedTimer clock, still;
    clock.start();
    // No size equals -1, so the first final result always starts the still timer before it is
    // read.
    qsizetype seen = -1;
    for (;;) {
        if (m_cancel && m_cancel->load())
            return reply;
        step(stepMs);
        reply.text = m_port.buffer();
        Final final = judge ? judge(reply.text) : finalResult(reply.text);
        if (quiet > 0 && final != Final::None) {
            if (reply.text.size() != seen) {
                seen = reply.text.size();
                still.start();
            }
            // A final result is held back while text was still arriving within the quiet time, but
            // once the limit is reached it is taken as it stands.
            if (still.elapsed() < quiet)
                final = clock.elapsed() >= limitMs ? final : Final::None;
        }
        if (final == Final::Error) {
            m_port.clearBuffer();
            reply.outcome = Outcome::Error;
            return reply;
        }
        // An OK that does not satisfy done keeps the loop waiting up to the limit, whereas an
        // error ends it without asking done.
        if (final == Final::Ok && (!done || done(reply.text))) {
            m_port.clearBuffer();
            reply.outcome = Outcome::Ok;
            return reply;
        }
        if (clock.elapsed() >= limitMs)
            return reply;
    }
}

// Every arrival restarts the quiet time. With 200 ms of quiet and data every 100 ms, only the
// overall limit or a cancel ends the loop.
QByteArray AtSession::drain(int quietMs, int limitMs)
{
    const int quiet = TimingProfile::scaledLimit(quietMs);
    const int limit = TimingProfile::scaledLimit(limitMs);
    QByteArray came;
    QElapsedTimer clock, still;
    clock.start();
    still.start();
    while (still.elapsed() < quiet && clock.elapsed() < limit && !(m_cancel && m_cancel->load())) {
        step(qMin(20, quiet));
        const QByteArray more = m_port.takeBuffer();
        if (!more.isEmpty()) {
            came += more;
            still.start();
        }
    }
    // Picks up what arrived after the last look in the loop.
    came += m_port.takeBuffer();
    return came;
}

bool AtSession::wakeUp(int attempts, QByteArray *stray, const std::function<void(int)> &beforeAttempt)
{
    // The escape character makes a phone that waits at a message prompt give up the entry, so that
    // the AT below is read as a command.
    if (!m_port.write(QByteArray(1, '\x1B')))
        return false;
    for (int attempt = 0; attempt < attempts && m_port.isOpen(); ++attempt) {
        if (m_cancel && m_cancel->load())
            return false;
        if (beforeAttempt)
            beforeAttempt(attempt + 1);
        // Late answers are taken out first, so they cannot mix with the reply to the AT.
        const QByteArray before = drain(TimingProfile::lineQuiet, TimingProfile::isOKMobile.limitMs);
        if (stray)
            *stray += before;
        const Reply reply = exchange("AT\r", TimingProfile::isOKMobile);
        // Clean: the OK of this AT alone, maybe behind its echo.
        QByteArray rest = reply.text;
        // An echoed "AT\r\r\nOK\r\n" shrinks to "OK" and passes. A late result line in front of
        // the OK remains, so the text goes to stray and another attempt follows.
        rest.replace("AT\r", "").replace('\x1B', "");
        if (reply.ok() && rest.trimmed() == "OK")
            return true;
        if (stray)
            *stray += reply.text;
    }
    return false;
}

bool AtSession::settle(QByteArray *stray)
{
    if (!m_port.write(QByteArray(1, '\x1B')))
        return false;
    // A late answer comes within a while; the line is clean once it has been quiet that long
    // and a bare AT gets its OK alone.
    QByteArray came = drain(TimingProfile::lateAnswerQuiet, TimingProfile::lateAnswerDrain);
    // Text that wakeUp() finds is added to came, so stray receives everything in order of arrival,
    // even when the line did not come clean.
    const bool clean = wakeUp(TimingProfile::wakeUpAttempts, &came);
    m_port.clearBuffer();
    if (stray)
        *stray += came;
    return clean;
}

bool AtSession::isOKMobile(const QByteArray &command)
{
    return exchange(command, TimingProfile::isOKMobile).ok();
}

QByteArray AtSession::atCommand(const QByteArray &command, int milliseconds)
{
    const Reply reply = exchange(command, {TimingProfile::atCommandStep.stepMs, milliseconds});
    // A successful reply holds at least its OK line, so an empty array can only mean failure.
    return reply.ok() ? reply.text : QByteArray();
}

bool AtSession::probeCidModem()
{
    return exchange("AT\r", TimingProfile::probeCidModem).ok();
}

bool AtSession::cidCommand(const QByteArray &command)
{
    return exchange(command, TimingProfile::cidCommand).ok();
}

bool AtSession::isOKCallId(const QByteArray &command, int milliseconds)
{
    return exchange(command, {TimingProfile::isOKCallId.stepMs, milliseconds}).ok();
}

bool AtSession::enableCallerId()
{
    // The commands are tried in turn and the first OK ends the search. If the modem answers none
    // of them, the waits add up to about five cidCommand limits.
    static const QList<QByteArray> switches{"AT+VCID=1\r", "AT#CID=1\r", "AT%CCID=1\r", "AT#CC1\r", "AT*ID1\r"};
    for (const QByteArray &command : switches) {
        if (cidCommand(command))
            return true;
    }
    return false;
}

void AtSession::pause(int ms, const std::atomic<bool> *cancel)
{
    const int total = TimingProfile::scaled(ms);
    QElapsedTimer clock;
    // Slices of at most 20 ms let a cancel take effect quickly: a total of 50 is waited as about
    // 20, 20 and 10. A total of 0 returns at once, without handling events.
    clock.start();
    // The clock read once a turn: read again for the step, it may already be past the end.
    for (qint64 left = total; left > 0 && !(cancel && cancel->load()); left = total - clock.elapsed())
        step(int(qMin<qint64>(20, left)));
}
