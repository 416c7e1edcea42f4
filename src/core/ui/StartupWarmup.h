#pragma once

// Work that the start would otherwise wait for, done on a spare core while the main thread makes
// the application object and opens the database: the system's font configuration, which Qt reads
// the first time any text is measured.
namespace StartupWarmup {

// Begins it; called first thing, before the application object. Does nothing the second time.
void start();
// Returns once the configuration is read.
void wait();

} // namespace StartupWarmup
