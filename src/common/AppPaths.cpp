#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>

namespace AppPaths {

QString programFolder()
{
    const QString home = qEnvironmentVariable("TAVOLI_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(QDir(home).absolutePath());
    return QCoreApplication::applicationDirPath();
}

QString file(const QString &relativeName)
{
    return programFolder() + QLatin1Char('/') + relativeName;
}

} // namespace AppPaths

QString getApplicationPath()
{
    return AppPaths::programFolder() + QLatin1Char('/');
}
