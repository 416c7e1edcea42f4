#include "devices/AgentWait.h"

#include "devices/AtSession.h"
#include "devices/TimingProfile.h"

#include <QElapsedTimer>

bool waitForAgent(int firstMs, int gapMs, int looks, const std::function<bool()> &found, const std::function<bool()> &stop)
{
    QElapsedTimer clock;
    clock.start();
    AtSession::pause(firstMs);
    if (looks <= 0)
        return false;
    // When the last look is due; at the profile's own scale that is exactly `looks` looks.
    const qint64 lastLook = TimingProfile::scaledLimit(firstMs + (looks - 1) * gapMs);
    for (;;) {
        if (found())
            return true;
        if ((stop && stop()) || clock.elapsed() >= lastLook)
            return false;
        AtSession::pause(gapMs);
    }
}
