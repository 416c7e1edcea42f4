#include "devices/TimingProfile.h"

#include <atomic>
#include <algorithm>
#include <cmath>

namespace {
std::atomic<double> currentScale{1.0};
}

namespace TimingProfile {

int scaled(int ms)
{
    if (ms <= 0)
        return ms;
    return std::max(1, int(std::lround(ms * currentScale.load())));
}

double scale() { return currentScale.load(); }

void setScale(double factor) { currentScale.store(factor > 0 ? factor : 1.0); }

} // namespace TimingProfile
