#pragma once

#include "devices/SmsTransport.h"

#include <QByteArray>

#include <atomic>
#include <memory>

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

private:
    enum class Step { Ok, Failed, Lost, NotSent };

    Step sendMessage(const QString &number, const QString &text, int reference, int total, int part,
                     const SubmitJournal &journal);
    Step sendTextMode(const QString &number, const QString &text, const SubmitJournal &journal);
    // Writes the submit command, waits for ">", then writes the body and waits for the answer.
    Step submitBody(const QByteArray &command, const QByteArray &body, int afterPromptMs, const SubmitJournal &journal);
    // After a time-out the modem may still be in the prompt or answer late: cancel the prompt
    // with ESC and ask "AT" until a whole-line OK that carries no late submit answer.
    void resync();

    PhonePort &m_port;
    Modes m_modes;
    const std::atomic<bool> *m_cancel;
    std::unique_ptr<PortLease> m_lease;
};
