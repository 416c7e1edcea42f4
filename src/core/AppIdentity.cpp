/*
 * Supplies the program's fixed texts and keeps its version, database version and path in an INI
 * settings store. updateRegistry gathers the current values and hands them to writeRegistry, which
 * opens its own QSettings object and so shares none with other callers.
 */
#include "AppIdentity.h"

#include "common/AppPaths.h"

#include <QDir>
#include <QSettings>

QString getVersion()
{
    return QStringLiteral("3.4.3");
}

QString getRegDbVer()
{
    return QStringLiteral("3.1");
}

QString getRegKey()
{
    return QStringLiteral("TVTech/TVCRM");
}

QString getProductTitle()
{
    return QStringLiteral("Tavoli客户关系管理系统");
}

QString getAppTitle()
{
    return QStringLiteral("Tavoli客户管理系统");
}

QString getDefaultBackDir()
{
    // There is no D: drive here: the backups go to a folder in the user's home.
    return QDir::homePath() + QStringLiteral("/Tavoli客户系统备份");
}

QString getUpdateUrl()
{
    return openRegistry()
        ->value(QStringLiteral("updateUrl"), QStringLiteral("http://127.0.0.1/tavoli/update/"))
        .toString();
}

// The caller owns the object. Qt lets several QSettings objects in one process work on the same
// file and see each other's changes.
std::unique_ptr<QSettings> openRegistry()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("TVTech"),
                         QStringLiteral("TVCRM"));
}

RegistryValues currentRegistryValues()
{
    return {getVersion(), getRegDbVer(), getApplicationPath()};
}

void writeRegistry(const RegistryValues &current)
{
    const auto registry = openRegistry();
    const QList<std::pair<QString, QString>> values = {
        {QStringLiteral("ver"), current.version},
        {QStringLiteral("dbver"), current.dbVersion},
        {QStringLiteral("path"), current.path},
    };
    for (const auto &[key, value] : values) {
        // Values that already match are not set again, so an unchanged start gives sync nothing to
        // write.
        if (registry->value(key).toString() != value)
            registry->setValue(key, value);
    }
    registry->sync();
}

void updateRegistry()
{
    writeRegistry(currentRegistryValues());
}
