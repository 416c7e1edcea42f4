#include "HelperProcess.h"

#include "common/AppPaths.h"

#include <QFileInfo>
#include <QProcess>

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
    if (process.exitStatus() != QProcess::NormalExit) {
        result.status = Run::Crashed;
        return result;
    }
    if (process.exitCode() != 0) {
        result.status = Run::Failed;
        result.reason = QString::fromLocal8Bit(process.readAllStandardError()).trimmed().section(QLatin1Char('\n'), -1);
        return result;
    }
    result.output = process.readAllStandardOutput();
    return result;
}

} // namespace HelperProcess
