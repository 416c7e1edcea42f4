#pragma once

#include <QString>
#include <QStringList>

// The backup's Zip archives: a consistent snapshot of the database at the top level under
// RovirUVU.mdb, and the files (not the subfolders) of the Data folder under "Data/".
namespace BackupArchive {

struct Outcome {
    bool ok = false;
    QString error;
    explicit operator bool() const { return ok; }
};

struct UnzipOutcome {
    // BadArchive: the archive cannot be read or is not to be trusted; CannotWrite: the disk
    // has no room for it or refused a write.
    enum Failure { None, BadArchive, CannotWrite };
    bool ok = false;
    Failure failure = None;
    QString error;
    QStringList notices; // messages to show, in order, whatever the result
    explicit operator bool() const { return ok; }
};

// The name the database carries inside every archive, whatever its file was called.
QString databaseEntryName();

// A Zip ("PK") or RAR ("Rar!") file; a file that cannot be read is not.
bool isArchiveFile(const QString &path);

// Copies the database at source into target (which must not exist) through SQLite, so the copy
// holds what the live connections committed, the write-ahead log included.
Outcome snapshotDatabase(const QString &source, const QString &target);

// Replaces archivePath with a new archive of the database's snapshot and, when dataFolder is
// not empty, that folder's files. Names are UTF-8 with the language-encoding flag. An existing
// archive is replaced only once the new one is complete; on failure it stays as it was.
Outcome writeBackup(const QString &archivePath, const QString &databasePath, const QString &dataFolder);

// Entry names as stored paths ("Data/x.txt"), read as UTF-8 when flagged, else UTF-8 or GBK.
QStringList entryNames(const QString &archivePath, QString *error = nullptr);

// Extracts every entry into folder, recreating stored subfolders. createFolder: a missing folder
// is made; otherwise the folder's files, and those of a "data" subfolder, are deleted first.
// An archive with an entry that would land outside folder, or whose entries' sizes exceed the
// free space, is refused before anything is written; an entry that holds more than its
// recorded size is cut off there.
UnzipOutcome unzipTo(const QString &folder, const QString &archivePath, bool overwrite, bool createFolder);

// The message refusing a restore when bytes do not fit on folder's disk; empty when they fit or
// the free space cannot be told.
QString spaceShortage(const QString &folder, quint64 bytes);

// The files (not subfolders) of one folder.
bool deleteFolderFiles(const QString &folder);
bool copyFolderFiles(const QString &source, const QString &target);

// The stored path made relative and clean ("Data\\a.txt" -> "Data/a.txt"); empty when the name
// is absolute or climbs out with "..", "." when it names the folder itself.
QString safeRelativePath(const QString &entryName);

} // namespace BackupArchive
