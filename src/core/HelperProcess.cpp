#include "HelperProcess.h"

#include "common/AppPaths.h"

#include <QFileInfo>
#include <QProcess>

#include <cstdio>

namespace {

#ifdef TAVOLI_SANITIZE
// A reader program's own findings fail the process that ran it, as a finding of its own would:
// otherwise a leak there shows only as a stranger last line of its reason. Its memory errors on
// damaged files are the crashes the readers run apart for, and stay crashes.
void passOnFindings(const QString &program, const QByteArray &errors)
{
    if (!errors.contains("ERROR: LeakSanitizer") && !errors.contains("runtime error:"))
        return;
    std::fprintf(stderr, "%s\n", errors.constData());
    qFatal("%s reported the finding above", qPrintable(program));
}
#endif

} // namespace

namespace HelperProcess {

Run run(const QString &name, const QStringList &arguments, int timeLimitMs)
{
    Run result;
    result.program = AppPaths::helperProgram(name);
    if (!QFileInfo(result.program).isExecutable()) {
        result.status = Run::Missing;
        return result;
    }
    QProcess process;
    process.start(result.program, arguments);
    if (!process.waitForStarted()) {
        result.status = Run::NotStarted;
        result.reason = process.errorString();
        return result;
    }
    if (!process.waitForFinished(timeLimitMs)) {
        process.kill();
        process.waitForFinished();
        result.status = Run::TimedOut;
        return result;
    }
    const QByteArray errors = process.readAllStandardError();
#ifdef TAVOLI_SANITIZE
    passOnFindings(result.program, errors);
#endif
    if (process.exitStatus() != QProcess::NormalExit) {
        result.status = Run::Crashed;
        return result;
    }
    if (process.exitCode() != 0) {
        result.status = Run::Failed;
        result.reason = QString::fromLocal8Bit(errors).trimmed().section(QLatin1Char('\n'), -1);
        return result;
    }
    result.output = process.readAllStandardOutput();
    return result;
}

} // namespace HelperProcess
