#pragma once

#include "devices/DeviceService.h"

#include <QSignalSpy>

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
    return ended.wait(120000) && !service.isSending();
}
