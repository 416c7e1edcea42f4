#pragma once

#include "WifiPhoneProcess.h"

#include "devices/DeviceHub.h"
#include "devices/WifiLink.h"

// The hub set for Android phones on Wi-Fi with the code "k1", its service bound to 127.0.0.1 and
// its discoveries sent to the simulated phones' addresses only.
inline void useLoopbackWifi(DeviceHub &hub, const QStringList &phones)
{
    FixedPorts::require(FixedPorts::wifiPhones);
    hub.setSettingsSource([] {
        DeviceSettings s;
        s.comPort = QStringLiteral("关闭");
        s.telPort = QStringLiteral("关闭");
        s.phoneType = QStringLiteral("安卓(Wifi)");
        s.wifiCode = QStringLiteral("k1");
        return s;
    });
    hub.setAddressProvider([] { return QList<quint32>{WifiLink::parseAddress(QStringLiteral("192.168.1.5"))}; });
    hub.wifi().setEntryProvider([] { return QList<Net::Ipv4Entry>(); });
    hub.wifi().setBindAddress(WifiLink::parseAddress(QStringLiteral("127.0.0.1")));
    hub.wifi().setBroadcastTargets([phones] {
        QList<quint32> targets;
        for (const QString &phone : phones)
            targets << WifiLink::parseAddress(phone);
        return targets;
    });
}
