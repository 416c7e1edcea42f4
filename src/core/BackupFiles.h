#pragma once

#include "Sql.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// Where backups come from and go to, and what their files are called.
namespace BackupFiles {

// The database a backup takes: the shared file while one is open, else the local one.
QString sourceDatabase(const QString &currentDatabasePath);
QString localDatabase();       // the program folder's RovirUVU.mdb
QString dataFolder();          // the program folder's Data
QString tempFolder();          // TEMP: scheduled and mail backups are built there
QString safetyCopyFolder();    // BackLast
QString unzipFolder();         // tempUnzip

// The backup folder: the trimmed text of BackDir.ini, else the default backup folder.
QString backupFolder();
// BackDir.ini's trimmed text; empty when the file is missing or blank.
QString readBackDirFile();
bool writeBackDirFile(const QString &folder);

QString shortDate(const QDate &day); // "yyyy-M-d"
QString stamp(const QDateTime &moment); // "yyyyMMddhhmmss"

// The name the backup to disk proposes: a Zip archive, named so that it opens as one.
QString diskArchiveName(const QString &userName, const QDate &day);
QString mailArchivePath(const QString &userName, const QDate &day);
QString scheduledArchivePath(const QString &userName, const QDateTime &moment);
QString movedArchivePath(const QString &folder, const QString &userName, const QDateTime &moment);
QString safetyCopyPath(const QDateTime &moment);

// s_companyName.StrDef1 of the company row; NotFound when there is none.
Fetched<QString> readBackupMailbox();
bool writeBackupMailbox(const QString &mailbox);

} // namespace BackupFiles
