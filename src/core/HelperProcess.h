#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs a reader program beside the program (AppPaths::helperProgram) on an outside file, so a
// library that crashes or hangs on a damaged file costs only that reading.
namespace HelperProcess {

struct Run {
    enum Status {
        Finished,   // exit status 0; output holds its stdout
        Missing,    // no such program (program says where it was looked for)
        NotStarted, // reason: the system's text
        TimedOut,   // killed at the time limit
        Crashed,    // ended by a signal
        Failed,     // a non-zero exit; reason: the last line it wrote to stderr
    };
    Status status = Finished;
    QString program;
    QString reason;
    QByteArray output;
};

Run run(const QString &name, const QStringList &arguments, int timeLimitMs);

} // namespace HelperProcess
