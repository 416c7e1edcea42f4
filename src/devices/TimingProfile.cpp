/*
 * Scales waits by process-wide factors kept in atomics, so one thread may set a factor while
 * others read it.
 */
#include "devices/TimingProfile.h"

#include <atomic>
#include <algorithm>
#include <cmath>

namespace {
std::atomic<double> currentScale{1.0};
std::atomic<double> limitScale{0.0};

// Zero and negative waits pass unscaled; a positive one stays at least 1: 20 ms at 0.01 rounds to
// 0 and becomes 1.
int at(int ms, double factor)
{
    if (ms <= 0)
        return ms;
    return std::max(1, int(std::lround(ms * factor)));
}
} // namespace

namespace TimingProfile {

int scaled(int ms) { return at(ms, currentScale.load()); }

double scale() { return currentScale.load(); }

void setScale(double factor) { currentScale.store(factor > 0 ? factor : 1.0); }

int scaledLimit(int ms)
{
    const double own = limitScale.load();
    return at(ms, own > 0 ? own : currentScale.load());
}

void setLimitScale(double factor) { limitScale.store(factor > 0 ? factor : 0.0); }

} // namespace TimingProfile
