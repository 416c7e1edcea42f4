#pragma once

#include "FixedPorts.h"
#include "Patience.h"

#include "core/SettingsCache.h"
#include "devices/DeviceHub.h"
#include "devices/WifiLink.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

// A device hub whose Wi-Fi service runs on 127.0.0.1:30888 with the code given, its
// discoveries going to targets only; the timed discovery is stopped, so tests drive it. The
// settings stay the caller's (the hub reads them on every restart); log gets the hub's lines
// from the start on.
inline std::unique_ptr<DeviceHub> startWifiHub(DeviceSettings &settings, const QString &code, const QStringList &targets,
                                               const std::function<void(const QString &)> &log = {})
{
    FixedPorts::require(FixedPorts::wifiPhones);
    settings = DeviceSettings();
    settings.comPort = QStringLiteral("关闭");
    settings.telPort = QStringLiteral("关闭");
    settings.phoneType = QStringLiteral("安卓(Wifi)");
    settings.wifiCode = code;
    auto hub = std::make_unique<DeviceHub>();
    hub->setSettingsSource([&settings] { return settings; });
    hub->setAddressProvider([] { return QList<quint32>{WifiLink::parseAddress(QStringLiteral("192.168.1.5"))}; });
    hub->wifi().setEntryProvider([] { return QList<Net::Ipv4Entry>(); });
    hub->wifi().setBindAddress(WifiLink::parseAddress(QStringLiteral("127.0.0.1")));
    hub->wifi().setBroadcastTargets([targets] {
        QList<quint32> out;
        for (const QString &target : targets)
            out << WifiLink::parseAddress(target);
        return out;
    });
    if (log)
        QObject::connect(hub.get(), &DeviceHub::logLine, hub.get(), log);
    QSignalSpy done(hub.get(), &DeviceHub::probeFinished);
    hub->restartDevices();
    [&] { QVERIFY(done.wait(Patience::ms(30000))); }();
    [&] { QVERIFY2(hub->wifiServiceStarted(), qPrintable(hub->reportLine())); }();
    hub->wifi().discoveryTimer()->stop();
    return hub;
}
