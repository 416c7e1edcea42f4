#pragma once

#include "devices/OwedAnswers.h"
#include "devices/SmsTransport.h"
#include "devices/SubmitParts.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <memory>
#include <optional>

class DeviceHub;
class PhonePort;
class PortLease;

// The outbox through a GSM modem or an AT phone: AT+CMGS with a PDU from the codec, or in
// text mode when the phone refused PDU mode at the run start. The caller holds the port's lease.
class GsmModemTransport : public SmsTransport
{
public:
    struct Modes {
        bool textMode = false;    // the phone refused AT+CMGF=0
        bool ucs2Charset = false; // the phone took at+cscs="UCS2": text-mode parameters go as UCS2 hex
    };

    GsmModemTransport(PhonePort &port, Modes modes, const std::atomic<bool> *cancel = nullptr);
    ~GsmModemTransport() override;

    // A run start on the hub: LinkCom, a settle pause and the PDU-mode question. nullptr when
    // the link failed (LinkCom has shown why). The transport holds the port's run lease until it goes.
    static std::unique_ptr<GsmModemTransport> open(DeviceHub &hub);

    Result submit(const QString &number, const QString &text, const SubmitJournal &journal,
                  const std::function<void(const QString &)> &log) override;

    Modes modes() const { return m_modes; }

    static QString noChineseText() { return QStringLiteral("手机不支持中文短信：当前字符集只能发送英文，此短信没有发送。"); }
    // A number the message format cannot carry (more than 20 digits).
    static QString noPduText(const QString &number)
    {
        return QStringLiteral("手机号码“") + number + QStringLiteral("”超过20位数字，无法编入短信，没有发送。");
    }

    // The answers to messages in a reply, in order: a "+CMGS:" line with its OK (accepted, with
    // the modem's message reference), or an error line (refused), each with the offset just
    // past it. Only lines whose end has come count.
    static QList<LineAnswer> messageAnswers(const QByteArray &reply);

private:
    PartFate sendMessage(const QString &number, const QString &text, int reference, int total, int part,
                         const SubmitJournal &journal);
    PartFate sendTextMode(const QString &number, const QString &text, const SubmitJournal &journal);
    // The journal's claim, then the line made ready for the message: nullopt when it may go.
    std::optional<PartFate> claimLine(const QString &number, const QString &text, const SubmitJournal &journal);
    // Writes the submit command, waits for ">", then writes the body and waits for the answer.
    PartFate submitBody(const QByteArray &command, const QByteArray &body, int afterPromptMs, const SubmitJournal &journal);
    // After a fault in a submit the modem may still be in the prompt: ESC, wait until the line
    // has been quiet a while, and ask "AT" until a clean OK. False while the modem keeps
    // sending or does not answer.
    bool resync();
    // Logs what came outside a submit of ours.
    void logStray(const QByteArray &text) { m_line.logStray(text); }

    PhonePort &m_port;
    Modes m_modes;
    const std::atomic<bool> *m_cancel;
    std::unique_ptr<PortLease> m_lease;
    std::function<void(const QString &)> m_log;
    OwedAnswers m_line;
};
