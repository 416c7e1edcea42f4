#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The steps of a restore, in the order the restore command runs them. Each step reports its
// outcome; the command shows the messages and decides whether to go on.
namespace DatabaseRestore {

struct SafetyCopy {
    enum Result { Saved, CannotCreateFolder, ZipFailed };
    Result result = Saved;
    QString path; // the archive, or the folder that could not be made
    QString error;
};

// Zips the database the restore replaces (the one open, shared or local) and the Data files
// into BackLast.
SafetyCopy saveSafetyCopy(const QDateTime &moment, const QString &target);

struct Source {
    // CannotExtract: the archive is sound but the disk has no room for it or refused a write.
    enum Result { Ready, InvalidArchive, NoDatabaseInArchive, CannotExtract };
    Result result = Ready;
    QString databasePath;
    QString dataFolder;    // empty: no Data files to copy
    QStringList notices;   // from emptying tempUnzip
    QString error;         // why CannotExtract, to show as it is
};

// A bare database file is itself the source; an archive is extracted into tempUnzip and must
// hold RovirUVU.mdb at its top level (any letter case).
Source prepareSource(const QString &chosenFile);

// A file that opens as an SQLite database, passes a quick check and has the program's tables.
bool isUsableDatabase(const QString &path, QString *error = nullptr);

struct Staged {
    enum Result { Ready, CopyFailed, Invalid };
    Result result = Ready;
    QString path;
    QString error;
};

// Copies the new database beside the target under a temporary name and test-opens that copy on
// a connection of its own: the live connection is not touched. A copy that would not fit on the
// disk is not started.
Staged stage(const QString &newDatabase, const QString &target);

// Closes every connection, removes the journals beside target and renames the staged copy over
// it in one step; the new file keeps the old one's permissions. The caller reopens the connection.
bool commit(const QString &stagedPath, const QString &target);

// Empties tempUnzip once a restore is over, whatever its outcome.
void discardExtracted();

// Removes target's -wal, -shm and -journal files.
bool removeJournals(const QString &target);

} // namespace DatabaseRestore
