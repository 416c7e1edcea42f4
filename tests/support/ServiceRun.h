#pragma once

#include "devices/DeviceService.h"

#include <QSignalSpy>

#include <memory>

// Pacing that sends at once: no batches, no pauses, no interval.
inline OutboxPacing unpaced(const QString &interval = QStringLiteral("0"))
{
    OutboxPacing pacing;
    pacing.batch = QStringLiteral("0");
    pacing.pause = QStringLiteral("0");
    pacing.interval = interval;
    return pacing;
}

// Starts a run of the service and waits until it has ended; false when none started or it
// did not end.
inline bool runToEnd(DeviceService &service)
{
    QSignalSpy ended(&service, &DeviceService::runEnded);
    service.startSending();
    if (!service.isSending())
        return false;
    return ended.wait(Patience::ms(120000)) && !service.isSending();
}

// The program's device service with the phone on COM3, started as at a program start (the
// outbox settled, the ports opened and probed), sending at once; its log lines go to lines.
// nullptr when the probe never ended.
inline std::unique_ptr<DeviceService> startPhoneService(QStringList &lines)
{
    auto service = std::make_unique<DeviceService>();
    QObject::connect(service.get(), &DeviceService::logLine, service.get(), [&lines](const QString &line) { lines << line; });
    service->hub().setSettingsSource([] {
        DeviceSettings s;
        s.comPort = QStringLiteral("COM3");
        s.comRate = 115200;
        s.telPort = QStringLiteral("关闭");
        return s;
    });
    QSignalSpy probed(&service->hub(), &DeviceHub::probeFinished);
    service->start();
    if (!probed.wait(Patience::ms(30000)))
        return nullptr;
    service->setPacing(unpaced(), false);
    return service;
}
