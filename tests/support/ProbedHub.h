#pragma once

#include "core/SettingsCache.h"
#include "devices/DeviceHub.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// A device hub on settings, its ports opened and probed as at a start; no network addresses.
inline std::unique_ptr<DeviceHub> probedHub(const DeviceSettings &settings)
{
    auto hub = std::make_unique<DeviceHub>();
    hub->setSettingsSource([settings] { return settings; });
    hub->setAddressProvider([] { return QList<quint32>(); });
    QSignalSpy done(hub.get(), &DeviceHub::probeFinished);
    hub->restartDevices();
    [&] { QVERIFY(done.wait(Patience::ms(30000))); }();
    return hub;
}
