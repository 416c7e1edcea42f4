#pragma once

// Reads the system's font configuration on a second core while the program opens its database.
// Qt reads it the first time any text is measured, and the whole start used to wait on it.
namespace FontConfigWarmup {

// Begins the reading; called first thing, before the application object.
void start();
// Returns once the reading is done (at once when it never began): the first text measured after
// it finds the configuration read instead of reading it a second time alongside.
void wait();

} // namespace FontConfigWarmup
