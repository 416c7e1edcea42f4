#pragma once

#include "devices/RemoteDeviceApi.h"
#include "devices/SmsTransport.h"
#include "devices/SubmitParts.h"

#include <memory>

// The outbox through a Windows Mobile phone: an agent program on the phone sends each message
// from its command line and leaves its result in result.lst in the phone's storage folder.
class WindowsMobileTransport : public PhoneProgramTransport
{
public:
    static QString phoneType() { return QStringLiteral("Windows Mobile"); }
    static QString agentFile() { return QStringLiteral("TAgent.exe"); }
    static QString resultFile() { return QStringLiteral("result.lst"); }

    explicit WindowsMobileTransport(std::unique_ptr<RemoteDeviceApi> api);
    ~WindowsMobileTransport() override;

    // Called on the run's thread: tell with what the user is shown at once (an agent that cannot
    // be copied to the phone), showResult with the text of each result file read.
    void setTell(std::function<void(const QString &)> tell) { m_tell = std::move(tell); }
    void setShowResult(std::function<void(const QString &)> showResult) { m_showResult = std::move(showResult); }

    bool prepare(const std::function<void(const QString &)> &log) override;
    void finish(const std::function<void(const QString &)> &log) override;
    Result submit(const QString &number, const QString &text, const SubmitJournal &journal,
                  const std::function<void(const QString &)> &log) override;

    bool prepareWindowsMobile(QString &error, QString &storageFolder);
    QString findStorageFolder();
    // Sent or Refused by the agent's result file; Unknown when the agent ran and left none to read.
    PartFate sendViaAgent(const QByteArray &base64, const QString &number, QString &error, const QString &storageFolder,
                          const std::function<void(const QString &)> &log);
    // The agent's command line: storage folder, number and text, each in double quotes.
    static QString agentCommandLine(const QString &storageFolder, const QString &number, const QByteArray &base64);
    // The agent's verdict in its result file: nullopt when sent, else the reason (maybe empty).
    static std::optional<QString> resultError(const QString &result);

    static QString notConnectedText() { return QStringLiteral("请检查是否正确安装了ActiveSync并联接上了手机。"); }
    static QString notGbkText() { return QStringLiteral("短信内容含有手机无法显示的字符，没有发送。"); }

private:
    std::unique_ptr<RemoteDeviceApi> m_api;
    QString m_storage;
    std::function<void(const QString &)> m_tell;
    std::function<void(const QString &)> m_showResult;
};
