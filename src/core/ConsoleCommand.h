#pragma once

#include <QString>
#include <QStringList>

// Runs a console program (adb and the like) in the program folder and returns what it wrote
// to its standard output. The program runs directly, never through a shell. While it runs,
// the caller's event loop keeps going, so windows repaint and take clicks: a caller must
// expect re-entrant input during the call.
//
// Empty when the program cannot start, crashes or outlasts timeoutMs (it is killed then);
// the output of a normal exit comes back whatever its exit code.
QString runConsoleCommand(const QString &program, const QStringList &arguments, int timeoutMs = 60000);
