#include "FontConfigWarmup.h"

#include <fontconfig/fontconfig.h>

#include <thread>

namespace {

struct Reader {
    std::thread thread;
    ~Reader() { FontConfigWarmup::wait(); }
};

Reader reader;

} // namespace

namespace FontConfigWarmup {

void start()
{
    // Fontconfig makes its configuration once for the process; a second reader would race this
    // one and have its result dropped.
    if (!reader.thread.joinable())
        reader.thread = std::thread([] { FcInit(); });
}

void wait()
{
    if (reader.thread.joinable())
        reader.thread.join();
}

} // namespace FontConfigWarmup
