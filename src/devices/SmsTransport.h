#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The journal steps a transport takes around its first command of a row. Each returns false
// when the step could not be recorded: the transport then sends nothing more.
struct SubmitJournal {
    // Before the first submit command of the row goes to the device.
    std::function<bool()> claim;
    // Just before the first message body goes out: from here on the row may have been sent.
    std::function<bool()> submitted;
    // The device accepted part `part` of `total` (1 and 1 for a message sent whole).
    std::function<void(int part, int total)> partSent;
    // The row goes out as `total` messages by the transport's own split; told before the first.
    std::function<void(int total)> split;
    // The message marked submitted never left after all (its line could not be written).
    std::function<void()> withdrawn;
};

// One way out for the outbox: the submit step of the sender cycle. Runs on the run's thread.
class SmsTransport
{
public:
    enum class Result {
        Sent,         // every part accepted
        Failed,       // the device refused, or nothing left: the row is "否"
        Unknown,      // a message went out and its answer never came: "发送结果未知"
        NotSent,      // nothing left for the device (journal refused): the row waits again
        DeviceLost,   // the device went away; the run ends, the row is unknown once submitted
        DeviceSilent, // the device stopped answering; the run ends, the row as for DeviceLost
    };

    virtual ~SmsTransport() = default;

    // Run on the run's thread before the first row; false ends the run with no row touched.
    virtual bool prepare(const std::function<void(const QString &)> &log) { return true; }
    // What the user is told when prepare failed; empty when prepare logged all there was.
    virtual QString startFailureText() const { return {}; }
    // Run on the run's thread however the run ends.
    virtual void finish(const std::function<void(const QString &)> &log) {}
    // The wait between rows, in seconds, for the interval typed.
    virtual int intervalSeconds(int typed) const { return typed; }
    // False when the first row of a run goes out at once, the interval only between rows.
    virtual bool waitsBeforeFirstRow() const { return true; }
    // The first line of the pause after too many failures in a row.
    virtual QString errorPauseLine() const { return QStringLiteral("连续发送错误超过3次，暂停后再发送。"); }
    // The run's last line when submit reported DeviceLost; empty for the cycle's own warning.
    virtual QString deviceLostLine() const { return {}; }
    // Who sent the row just submitted, as the log names it; empty for the default.
    virtual QString senderName() const { return {}; }
    // The program waits on a phone program it cannot hurry: the user sees the busy cursor.
    virtual bool busyWhileSending() const { return false; }

    // An answer that belongs to no message being sent, as the log shows it.
    static QString strayAnswerText() { return QStringLiteral("手机的迟到回应（不属于正在发送的短信，已忽略）："); }

    // Submits text to number; progress lines go to log. The cycle has checked the number
    // ("+" and digits) and that the text is not empty.
    virtual Result submit(const QString &number, const QString &text, const SubmitJournal &journal,
                          const std::function<void(const QString &)> &log) = 0;
};

// A phone the PC drives through a program of its own (an app, an agent, a desktop suite): a
// start that fails tells the user why, and the error pause waits a while.
class PhoneProgramTransport : public SmsTransport
{
public:
    QString startFailureText() const override { return m_startFailure; }
    bool busyWhileSending() const override { return true; }
    QString errorPauseLine() const override { return QStringLiteral("连续发送错误超过3次，暂停一段时间后再发送。"); }

protected:
    QString m_startFailure;
};
