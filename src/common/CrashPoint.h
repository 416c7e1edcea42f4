#pragma once

#include <QString>

// A seam for the tests that prove a save is all or nothing: when the environment variable
// TAVOLI_CRASH_AT names this point, the process kills itself here with SIGKILL, as a power cut
// or kill -9 would, with no destructor, rollback or flush run. Elsewhere it does nothing.
namespace CrashPoint {

inline constexpr const char *environmentName = "TAVOLI_CRASH_AT";

// Whether the variable names point (a comma-separated list of names is allowed).
bool armed(const QString &point);
void hit(const QString &point);

} // namespace CrashPoint
