#pragma once

#include "devices/TimingProfile.h"

#include <QByteArray>

#include <atomic>
#include <functional>

class PhonePort;

// The AT dialogue on one port: clear the buffer, write the command, poll the buffer with the
// wait's step until a final result or the limit. On the interface thread the polls let events
// run, elsewhere they just sleep.
class AtSession
{
public:
    enum class Final { None, Ok, Error };
    enum class Outcome { Ok, Error, TimedOut };

    struct Reply {
        Outcome outcome = Outcome::TimedOut;
        QByteArray text; // the buffer as last copied
        bool ok() const { return outcome == Outcome::Ok; }
    };

    // cancel, when given, ends every wait early as a time-out (the owner is going away).
    explicit AtSession(PhonePort &port, const std::atomic<bool> *cancel = nullptr);

    // The final result code of a reply: a whole line OK, or ERROR, +CME ERROR:..., +CMS ERROR:...,
    // NO CARRIER, BUSY. A line counts once its end has arrived, so "NOK", "OKAY" or an "ok"
    // inside an SMS text never end a wait.
    static Final finalResult(const QByteArray &reply);

    // The general wait; `done` may ask for more than OK (+CSCA: and OK) before success. Clears
    // the buffer before writing, and again on OK and ERROR; a time-out leaves it as it is.
    // `judge`, when given, tells the final result in place of finalResult (a listing whose
    // message texts may hold a line "OK"). With quietMs a final result counts only once the
    // line has then been quiet that long (unscaled); anything more takes the wait on.
    Reply exchange(const QByteArray &command, TimingProfile::Wait wait,
                   const std::function<bool(const QByteArray &)> &done = {},
                   const std::function<Final(const QByteArray &)> &judge = {}, int quietMs = 0);

    // Takes what the line still sends until it has been quiet for quietMs, at most limitMs
    // (both unscaled, at the scale of limits: how long the peer keeps talking is its pace).
    // Returns what came; the buffer is left empty.
    QByteArray drain(int quietMs, int limitMs);
    // Frees a modem left waiting for a message body (ESC), then asks a bare AT until a clean
    // whole-line OK with nothing stray before it. Stray text that came meanwhile goes to stray.
    // beforeAttempt hears the number (from 1) of each attempt as it starts.
    bool wakeUp(int attempts, QByteArray *stray = nullptr, const std::function<void(int)> &beforeAttempt = {});
    // Brings the line back to a known state after a fault in a dialogue: ESC, whatever still
    // comes until the line has been quiet a while, then a bare AT until a clean OK. What came
    // meanwhile goes to stray. False while the device keeps sending or does not answer.
    bool settle(QByteArray *stray);

    // Phone port.
    bool isOKMobile(const QByteArray &command);
    // The whole reply on OK, else empty.
    QByteArray atCommand(const QByteArray &command, int milliseconds);

    // Caller-ID modem port.
    bool probeCidModem();
    bool cidCommand(const QByteArray &command);
    bool isOKCallId(const QByteArray &command, int milliseconds);
    // The caller-ID switches of the common FSK modems, tried in turn until one answers OK.
    bool enableCallerId();

    // Sleeps ms at the current timing scale, letting events run on the interface thread.
    static void pause(int ms, const std::atomic<bool> *cancel = nullptr);

private:
    PhonePort &m_port;
    const std::atomic<bool> *m_cancel;
};
