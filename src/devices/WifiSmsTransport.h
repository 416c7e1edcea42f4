#pragma once

#include "devices/DeviceHub.h"
#include "devices/SmsTransport.h"
#include "devices/SubmitParts.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace Net {
class Kit;
class Stream;
}

// The outbox through Android phones on the network: one TCP session per chosen phone (up to
// five that connected), the rows given to the phones in turn. A phone whose session breaks leaves the run;
// the run ends when none is left.
class WifiSmsTransport : public PhoneProgramTransport
{
public:
    static constexpr int maxSessions = 5;
    static QString phoneType() { return QStringLiteral("安卓(Wifi)"); }

    ~WifiSmsTransport() override;

    // The run's start on the interface thread: a discovery, then the phones to use (the
    // picker when two or more answered). nullptr when there is none; log says why.
    static std::unique_ptr<WifiSmsTransport> startWifiSending(DeviceHub &hub, const std::function<void(const QString &)> &log);

    // The sessions open on the run's thread.
    bool prepare(const std::function<void(const QString &)> &log) override;
    void finish(const std::function<void(const QString &)> &log) override;
    int intervalSeconds(int typed) const override { return qBound(0, typed, 100); }
    QString deviceLostLine() const override { return QStringLiteral("所有手机都断开了连接."); }
    QString senderName() const override { return m_lastName; }
    // Only the discovery at the start keeps the user waiting.
    bool busyWhileSending() const override { return false; }

    Result submit(const QString &number, const QString &text, const SubmitJournal &journal,
                  const std::function<void(const QString &)> &log) override;

    // The phones chosen for the run, in order.
    QList<PhoneChoice> chosen() const { return m_chosen; }

private:
    struct Session {
        int number = 0; // 1 to 5
        QString name;
        std::unique_ptr<Net::Stream> stream;
    };

    WifiSmsTransport(Net::Kit &kit, QList<PhoneChoice> chosen);
    bool openPhoneSession(int number, const QString &address, const QString &name,
                          const std::function<void(const QString &)> &log);
    PartFate sendSmsOverPhone(Session &session, const QString &number, const QString &text, QString &reason, QString &code);
    // A phone whose connection broke leaves the run.
    void dropSession(size_t index, const QString &reason, const std::function<void(const QString &)> &log);
    void quitPhoneSessions(const std::function<void(const QString &)> &log);

    Net::Kit &m_kit;
    QList<PhoneChoice> m_chosen;
    std::vector<Session> m_sessions; // KM_SMSMOBILE
    size_t m_next = 0;
    QString m_lastName;
};
