/*
 * Resolves data files and helper programs to full paths, each from a folder that can be redirected
 * without touching the other.
 */
#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>

namespace AppPaths {

QString programFolder()
{
    const QString home = qEnvironmentVariable("TAVOLI_HOME");
    // An empty variable counts as unset; a relative path is taken from the current directory.
    if (!home.isEmpty())
        return QDir::cleanPath(QDir(home).absolutePath());
    return QCoreApplication::applicationDirPath();
}

QString file(const QString &relativeName)
{
    return programFolder() + QLatin1Char('/') + relativeName;
}

namespace {
QString &helperFolderOverride()
{
    // Built on first use, so it is ready even for calls during static initialisation.
    static QString folder;
    return folder;
}
} // namespace

QString helperProgram(const QString &name)
{
    const QString folder = helperFolderOverride().isEmpty() ? QCoreApplication::applicationDirPath() : helperFolderOverride();
    return QDir(folder).filePath(name);
}

void setHelperFolder(const QString &folder)
{
    helperFolderOverride() = folder;
}

} // namespace AppPaths

QString getApplicationPath()
{
    return AppPaths::programFolder() + QLatin1Char('/');
}
