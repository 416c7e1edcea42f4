#pragma once

#include "devices/PhoneSuiteBridge.h"
#include "devices/SmsTransport.h"

#include <memory>

// The outbox through a Symbian phone behind its desktop suite: each message is written into
// the phone's message store and counts as sent once its new id shows among the sent messages.
class SymbianTransport : public PhoneProgramTransport
{
public:
    static QString phoneType() { return QStringLiteral("塞班3"); }

    explicit SymbianTransport(std::unique_ptr<PhoneSuiteBridge> bridge);
    ~SymbianTransport() override;

    bool prepare(const std::function<void(const QString &)> &log) override;
    void finish(const std::function<void(const QString &)> &log) override;
    Result submit(const QString &number, const QString &text, const SubmitJournal &journal,
                  const std::function<void(const QString &)> &log) override;

    // True when the new message's id was found among the sent messages.
    bool sendViaBridge(const QString &number, const QString &text, const SubmitJournal &journal,
                       const std::function<void(const QString &)> &log);
    // The bridge's status of the list; found tells whether id (hex) is listed.
    int isSentIdListed(const QString &id, QString &error, bool &found, int &errorNumber,
                       const std::function<void(const QString &)> &log);

    static QString noIdText() { return QStringLiteral("电脑和手机通讯不正常，建议重新启动电脑和手机。"); }

private:
    std::unique_ptr<PhoneSuiteBridge> m_bridge;
    bool m_notSent = false;
    bool m_committed = false; // the phone took the message into its store
};
