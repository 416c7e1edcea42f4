#include "StartupWarmup.h"

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <thread>
#include <unistd.h>

namespace {

struct Warmup {
    std::thread fonts;
    std::thread heap;
    char *block = nullptr;
    std::atomic<bool> stop{false};
    std::atomic<bool> warmed{false};
    ~Warmup() { StartupWarmup::wait(); }
};

Warmup warmup;

void writeAhead(char *block, std::size_t size)
{
    const auto page = std::size_t(sysconf(_SC_PAGESIZE));
    for (std::size_t offset = 0; offset < size; offset += page) {
        if (warmup.stop.load(std::memory_order_relaxed))
            return;
        static_cast<volatile char *>(block)[offset] = 0;
    }
    warmup.warmed = true;
}

} // namespace

namespace StartupWarmup {

void start()
{
    // Fontconfig makes its configuration once for the process; a second reader would race this
    // one and have its result dropped.
    if (!warmup.fonts.joinable())
        warmup.fonts = std::thread([] { FcInit(); });

    // With one core the writing would only take turns with the start itself.
    if (warmup.heap.joinable() || warmup.block || std::thread::hardware_concurrency() < 2)
        return;
    // Blocks of a few megabytes come from the heap rather than from mappings of their own, so
    // the block given back is what the windows' pictures are then made from; and a heap that
    // has just been given a block back keeps it instead of returning it to the system.
    mallopt(M_MMAP_THRESHOLD, 8 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
    warmup.stop = false;
    warmup.warmed = false;
    warmup.block = static_cast<char *>(std::malloc(heapBytes));
    if (warmup.block)
        warmup.heap = std::thread(writeAhead, warmup.block, std::size_t(heapBytes));
}

void wait()
{
    if (warmup.fonts.joinable())
        warmup.fonts.join();
    warmup.stop = true;
    if (warmup.heap.joinable())
        warmup.heap.join();
    std::free(warmup.block);
    warmup.block = nullptr;
}

bool heapWarmed()
{
    return warmup.warmed;
}

} // namespace StartupWarmup
