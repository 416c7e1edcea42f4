#pragma once

#include "devices/SmsTransport.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

// The ways out of the outbox, one per phone type of the device settings. A run asks for the
// transport of the configured type; a new sender is one more registration.
class SmsTransportRegistry
{
public:
    // nullptr when the device cannot be reached (the factory has told the user why).
    using Factory = std::function<std::unique_ptr<SmsTransport>()>;

    // The phone type an empty setting stands for: a GSM modem or an AT phone on a serial port.
    static QString ordinaryType() { return QStringLiteral("常规"); }
    // The "使用电信无线固话发送短信" switch of the outbox, which overrides the phone type.
    static QString fixedWirelessType() { return QStringLiteral("电信无线固话"); }
    // The line a run logs before it asks for the transport of that type; empty for none.
    static QString introLine(const QString &phoneType);

    void registerTransport(const QString &phoneType, Factory factory);
    void unregisterTransport(const QString &phoneType);
    bool has(const QString &phoneType) const;
    // An empty factory when no transport has been registered for the type.
    Factory find(const QString &phoneType) const;

private:
    static QString keyOf(const QString &phoneType);

    QHash<QString, Factory> m_factories;
};
