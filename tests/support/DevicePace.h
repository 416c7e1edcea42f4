#pragma once

#include "Patience.h"

#include "devices/TimingProfile.h"

// The device dialogues' pauses at scale, so a test runs them quickly, and the limits of their
// waits for a peer at the same scale stretched by how busy the machine is: a peer that answers
// late on a busy machine is still heard, and a silent one is waited out a little longer.
inline void setDevicePace(double scale)
{
    TimingProfile::setScale(scale);
    TimingProfile::setLimitScale(scale * Patience::factor());
}
