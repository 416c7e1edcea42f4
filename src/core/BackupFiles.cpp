/*
 * Supplies the paths, archive names and two stored settings that a backup works with. The fixed
 * locations go through AppPaths::file, and the archive paths join one of those folders with a user
 * name and a date text. The chosen folder is kept in BackDir.ini and the mailbox in the first
 * s_companyName row; both are read again on each call, so a change takes effect without a restart.
 */
#include "BackupFiles.h"

#include "AppIdentity.h"
#include "Database.h"
#include "Sql.h"
#include "common/AppPaths.h"
#include "common/Gbk.h"

#include <QFile>
#include <QSaveFile>

namespace BackupFiles {

QString sourceDatabase(const QString &currentDatabasePath)
{
    return currentDatabasePath.isEmpty() ? localDatabase() : currentDatabasePath;
}

QString localDatabase()
{
    return AppPaths::file(QStringLiteral("RovirUVU.mdb"));
}

QString dataFolder()
{
    return AppPaths::file(QStringLiteral("Data"));
}

QString tempFolder()
{
    return AppPaths::file(QStringLiteral("TEMP"));
}

QString safetyCopyFolder()
{
    return AppPaths::file(QStringLiteral("BackLast"));
}

QString unzipFolder()
{
    return AppPaths::file(QStringLiteral("tempUnzip"));
}

QString readBackDirFile()
{
    QFile file(AppPaths::file(QStringLiteral("BackDir.ini")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Trimming keeps a trailing line break in the file from becoming part of the path.
    return Gbk::decodeUtf8OrGbk(file.readAll()).trimmed();
}

bool writeBackDirFile(const QString &folder)
{
    // QSaveFile writes to a temporary file and replaces the old one in commit(), so a failed write
    // leaves the previous BackDir.ini intact. commit() also reports an earlier write error, which
    // is why write() is not checked.
    QSaveFile file(AppPaths::file(QStringLiteral("BackDir.ini")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(folder.toUtf8());
    return file.commit();
}

QString backupFolder()
{
    const QString folder = readBackDirFile();
    return folder.isEmpty() ? getDefaultBackDir() : folder;
}

QString shortDate(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-M-d"));
}

QString stamp(const QDateTime &moment)
{
    // Without an AM/PM mark hh counts 24 hours: 5 March 2024, 14:07:09 gives 20240305140709.
    return moment.toString(QStringLiteral("yyyyMMddhhmmss"));
}

QString diskArchiveName(const QString &userName, const QDate &day)
{
    return QStringLiteral("客户资料备份(") + userName + shortDate(day) + QStringLiteral(").zip");
}

QString mailArchivePath(const QString &userName, const QDate &day)
{
    // The name holds only the day, so a second mail backup for the same user that day gets the
    // same path.
    return tempFolder() + QLatin1Char('/') + userName + QStringLiteral("客户数据压缩备份") + shortDate(day)
        + QStringLiteral(".zip");
}

QString scheduledArchivePath(const QString &userName, const QDateTime &moment)
{
    return tempFolder() + QLatin1Char('/') + userName + QStringLiteral("客户数据压缩备份") + stamp(moment)
        + QStringLiteral(".zip");
}

QString movedArchivePath(const QString &folder, const QString &userName, const QDateTime &moment)
{
    return folder + QStringLiteral("/客户资料备份(") + userName + stamp(moment) + QLatin1Char(')');
}

QString safetyCopyPath(const QDateTime &moment)
{
    return safetyCopyFolder() + QLatin1Char('/') + stamp(moment);
}

Fetched<QString> readBackupMailbox()
{
    const auto mailbox = Sql::value(Database::connection(),
                                    QStringLiteral("SELECT StrDef1 FROM s_companyName ORDER BY CompanyNameID LIMIT 1"));
    if (!mailbox)
        return mailbox.isFailed() ? Fetched<QString>::failed(mailbox.error()) : Fetched<QString>::notFound();
    return Fetched<QString>::found(mailbox.value().toString());
}

bool writeBackupMailbox(const QString &mailbox)
{
    // The subquery picks the row that readBackupMailbox() reads.
    const SqlResult result = Sql::exec(
        QStringLiteral("UPDATE s_companyName SET StrDef1 = ? WHERE CompanyNameID = "
                       "(SELECT CompanyNameID FROM s_companyName ORDER BY CompanyNameID LIMIT 1)"),
        {mailbox});
    return result.ok;
}

} // namespace BackupFiles
