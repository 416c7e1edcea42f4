#pragma once

#include "devices/AdbBridge.h"
#include "devices/SmsTransport.h"
#include "devices/SubmitParts.h"

#include <memory>

namespace Net {
class Stream;
}

// The outbox through an Android phone on USB: the sending app installed and started through
// adb, then one line per message on the forwarded port; the app is removed when the run ends.
class AndroidUsbTransport : public PhoneProgramTransport
{
public:
    static QString phoneType() { return QStringLiteral("Android"); }

    explicit AndroidUsbTransport(AdbBridge adb = AdbBridge());
    ~AndroidUsbTransport() override;

    bool prepare(const std::function<void(const QString &)> &log) override;
    void finish(const std::function<void(const QString &)> &log) override;
    Result submit(const QString &number, const QString &text, const SubmitJournal &journal,
                  const std::function<void(const QString &)> &log) override;

    // The steps, as the phone exchanges also use them.
    bool prepareAndroidUsb(QString &errorCode, QString &message);
    bool connectUsbPort(int port, QString &errorCode, QString &message);
    // What became of the message; a refusal's code and reason, or the connection's error.
    PartFate sendSmsOverUsb(const QString &text, const QString &number, QString &reason, QString &code);
    void quitUsbSession();

private:
    AdbBridge m_adb;
    std::unique_ptr<Net::Stream> m_stream;
};
