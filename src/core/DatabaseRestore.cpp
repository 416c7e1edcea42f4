#include "DatabaseRestore.h"

#include "BackupArchive.h"
#include "BackupFiles.h"
#include "Database.h"
#include "Sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QThread>

#include <cstdio>

namespace DatabaseRestore {

namespace {

// QFile::copy tells no more than "cannot write"; a full disk should say so.
bool copyFile(const QString &from, const QString &to, QString *error)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = out.errorString();
        return false;
    }
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    bool ok = true;
    while (ok) {
        const qint64 got = in.read(buffer.data(), buffer.size());
        if (got == 0)
            break;
        if (got < 0) {
            *error = in.errorString();
            ok = false;
        } else if (out.write(buffer.constData(), got) != got) {
            *error = out.errorString();
            ok = false;
        }
    }
    out.close();
    if (ok && out.error() != QFileDevice::NoError) {
        *error = out.errorString();
        ok = false;
    }
    if (!ok)
        out.remove();
    return ok;
}

} // namespace

SafetyCopy saveSafetyCopy(const QDateTime &moment, const QString &target)
{
    SafetyCopy copy;
    const QString folder = BackupFiles::safetyCopyFolder();
    if (!QDir().mkpath(folder)) {
        copy.result = SafetyCopy::CannotCreateFolder;
        copy.path = folder;
        return copy;
    }
    copy.path = BackupFiles::safetyCopyPath(moment);
    // The Data files go in too: the restore may overwrite them.
    const BackupArchive::Outcome zipped =
        BackupArchive::writeBackup(copy.path, target, BackupFiles::dataFolder());
    if (!zipped) {
        copy.result = SafetyCopy::ZipFailed;
        copy.error = zipped.error;
    }
    return copy;
}

Source prepareSource(const QString &chosenFile)
{
    Source source;
    if (!BackupArchive::isArchiveFile(chosenFile)) {
        source.databasePath = chosenFile;
        return source;
    }
    const QString folder = BackupFiles::unzipFolder();
    const BackupArchive::UnzipOutcome unzipped = BackupArchive::unzipTo(folder, chosenFile, true, true);
    source.notices = unzipped.notices;
    if (!unzipped) {
        source.result = unzipped.failure == BackupArchive::UnzipOutcome::CannotWrite ? Source::CannotExtract
                                                                                     : Source::InvalidArchive;
        source.error = unzipped.error;
        return source;
    }
    const QDir dir(folder);
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (entry.isFile() && entry.fileName().compare(QLatin1String("RovirUvu.mdb"), Qt::CaseInsensitive) == 0)
            source.databasePath = entry.absoluteFilePath();
        else if (entry.isDir() && entry.fileName().compare(QLatin1String("Data"), Qt::CaseInsensitive) == 0)
            source.dataFolder = entry.absoluteFilePath();
    }
    if (source.databasePath.isEmpty())
        source.result = Source::NoDatabaseInArchive;
    return source;
}

bool isUsableDatabase(const QString &path, QString *error)
{
    const QString name = QStringLiteral("tavoli-restore-check-%1").arg(quintptr(QThread::currentThread()), 0, 16);
    QString problem;
    // Opened as it is, so the restored file is byte for byte the one in the archive.
    const Database::OpenResult opened = Database::openNamed(name, path, Database::journalOfFile(path));
    if (!opened) {
        problem = opened.error;
    } else {
        const QSqlDatabase db = QSqlDatabase::database(name, false);
        const auto check = Sql::value(db, QStringLiteral("PRAGMA quick_check"));
        // SQLite takes any empty file for an empty database: ask for a table the program has.
        const auto hasInfo = Sql::value(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                                           "AND name = 's_DBInfo' COLLATE NOCASE"));
        if (check.isFailed())
            problem = check.error();
        else if (check.value().toString() != QLatin1String("ok"))
            problem = check.value().toString();
        else if (hasInfo.isFailed())
            problem = hasInfo.error();
        else if (hasInfo.value().toInt() != 1)
            problem = QStringLiteral("没有 s_DBInfo 表。");
    }
    Database::closeNamed(name);
    if (!problem.isEmpty() && error)
        *error = problem;
    return opened && problem.isEmpty();
}

Staged stage(const QString &newDatabase, const QString &target)
{
    Staged staged;
    staged.path = target + QStringLiteral(".restoring");
    removeJournals(staged.path);
    QFile::remove(staged.path);
    staged.error = BackupArchive::spaceShortage(QFileInfo(target).absolutePath(), quint64(QFileInfo(newDatabase).size()));
    if (!staged.error.isEmpty() || !copyFile(newDatabase, staged.path, &staged.error)) {
        staged.result = Staged::CopyFailed;
        return staged;
    }
    QFile(staged.path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const bool usable = isUsableDatabase(staged.path);
    removeJournals(staged.path);
    if (!usable) {
        QFile::remove(staged.path);
        staged.result = Staged::Invalid;
    }
    return staged;
}

bool removeJournals(const QString &target)
{
    bool ok = true;
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        const QString journal = target + QLatin1String(suffix);
        if (QFileInfo::exists(journal))
            ok = QFile::remove(journal) && ok;
    }
    return ok;
}

bool commit(const QString &stagedPath, const QString &target)
{
    // The last connection to close checkpoints the log into the old file; what is left
    // beside it afterwards must not be replayed into the new one.
    Database::closeAll();
    // A shared file keeps the permissions the other stations rely on; one its owner could not
    // even read is what the restore is to mend.
    if (QFileInfo::exists(target))
        QFile(stagedPath).setPermissions(QFile(target).permissions() | QFile::ReadOwner | QFile::ReadUser);
    // rename(2) replaces the target in one step, so a crash leaves the old or the new file.
    if (removeJournals(target)
        && std::rename(QFile::encodeName(stagedPath).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    QFile::remove(stagedPath);
    return false;
}

void discardExtracted()
{
    QDir(BackupFiles::unzipFolder()).removeRecursively();
}

} // namespace DatabaseRestore
