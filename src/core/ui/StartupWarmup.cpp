#include "StartupWarmup.h"

#include <fontconfig/fontconfig.h>

#include <thread>

namespace {

struct Warmup {
    std::thread fonts;
    ~Warmup() { StartupWarmup::wait(); }
};

Warmup warmup;

} // namespace

namespace StartupWarmup {

void start()
{
    // Fontconfig makes its configuration once for the process; a second reader would race this
    // one and have its result dropped.
    if (!warmup.fonts.joinable())
        warmup.fonts = std::thread([] { FcInit(); });
}

void wait()
{
    if (warmup.fonts.joinable())
        warmup.fonts.join();
}

} // namespace StartupWarmup
