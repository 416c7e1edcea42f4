#pragma once

#include "devices/OwedAnswers.h"
#include "devices/SmsTransport.h"
#include "devices/SubmitParts.h"

#include <QByteArray>

#include <atomic>
#include <memory>

class DeviceHub;
class PhonePort;
class PortLease;

// The outbox through a fixed wireless terminal: one command line per message carrying the
// number and the text in UCS2 hex, parts of 70 characters without a concatenation header.
class FwtSmsTransport : public SmsTransport
{
public:
    static constexpr int partSize = 70;

    explicit FwtSmsTransport(PhonePort &port, const std::atomic<bool> *cancel = nullptr);
    ~FwtSmsTransport() override;

    // A run start on the hub: the terminal must have answered the start-up probe. nullptr
    // when it did not (the user is told) or the port is busy. Holds the port's run lease.
    static std::unique_ptr<FwtSmsTransport> open(DeviceHub &hub);

    int intervalSeconds(int typed) const override { return typed < 5 ? 5 : typed; }
    bool waitsBeforeFirstRow() const override { return false; }
    Result submit(const QString &number, const QString &text, const SubmitJournal &journal,
                  const std::function<void(const QString &)> &log) override;

    enum class Answer { Ok, Failed, Unknown };
    // One submit command and its answer.
    PartFate sendFwtMessage(const QString &number, const QString &text, const SubmitJournal &journal);
    // The terminal's verdict on what it sent back so far, the first `earlier` answers being
    // earlier messages'; nullopt while it may still answer. timedOut: the wait is over, so
    // "OK" alone counts. quiet: nothing came for a while, so an OK is not followed by its ERROR.
    static std::optional<Answer> judge(const QByteArray &reply, bool timedOut, int earlier = 0, bool quiet = true);
    // The whole answers in a text, in order: each OK or error line once its line has ended, a
    // bare ERROR straight after an OK counting with it (and refusing).
    static QList<LineAnswer> answers(const QByteArray &text);
    static qsizetype answerCount(const QByteArray &text) { return answers(text).size(); }
    static QByteArray submitCommand(const QString &number, const QString &text);

    static QString notConnectedText()
    {
        return QStringLiteral("电信无线固话没有正常连接，请检查数据线是否连接，端口是否正确。");
    }

private:
    static std::optional<Answer> verdict(const LineAnswer &answer, bool timedOut, bool quiet);
    void logStray(const QByteArray &text) { m_line.logStray(text); }

    PhonePort &m_port;
    const std::atomic<bool> *m_cancel;
    std::unique_ptr<PortLease> m_lease;
    OwedAnswers m_line;
};
