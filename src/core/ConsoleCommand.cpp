/*
 * Waits for a child process in a nested event loop that ends when the process finishes, fails to
 * start or meets the deadline, and then picks between its output and an empty string.
 */
#include "ConsoleCommand.h"

#include "common/AppPaths.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

QString runConsoleCommand(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.setWorkingDirectory(AppPaths::programFolder());
    // A program that asks for input reads end of file here instead of hanging until the deadline.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // A crash also emits finished, but a failed start does not, so only that error has to end the
    // loop.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });

    process.start(program, arguments);
    // A failed start may already have been reported inside start().
    if (process.state() == QProcess::NotRunning && process.error() == QProcess::FailedToStart)
        return {};

    deadline.start(timeoutMs);
    // A quit sent before exec has no effect, so a process that has already ended must not enter
    // the loop.
    if (process.state() != QProcess::NotRunning)
        loop.exec();

    if (timedOut || process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        return {};
    }
    if (process.error() == QProcess::FailedToStart || process.exitStatus() != QProcess::NormalExit)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}
