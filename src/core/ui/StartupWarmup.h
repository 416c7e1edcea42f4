#pragma once

// Work that the start would otherwise wait for, done on spare cores while the main thread makes
// the application object and opens the database:
// - the system's font configuration, which Qt reads the first time any text is measured;
// - the memory the first windows are drawn into. Each new page costs a fault the first time it
//   is written, and on a virtual machine the faults of the splash, the fonts and the main window
//   add up to several milliseconds. A block of the heap is written ahead of time and given back
//   just before the first window, so those windows get pages that are already there.
namespace StartupWarmup {

// Begins both; called first thing, before the application object. Does nothing the second time.
void start();
// Returns once the configuration is read, stops the memory warm-up where it has got to and gives
// its block back (at once for whatever never began).
void wait();

// How much of the heap is written ahead of time: about what the start itself uses.
constexpr int heapBytes = 3 << 20;
// True once the whole block is written (for tests).
bool heapWarmed();

} // namespace StartupWarmup
