/*
 * Packs the database and the files of the data folder into a ZIP archive and unpacks such
 * archives, calling libzip through the table that ZipLibrary provides. writeBackup takes a copy of
 * the database with snapshotDatabase, packs it in a staging folder and renames the result into
 * place. unzipTo clears the target folder's files, checks the entries' names and sizes, and then
 * extracts. Errors travel as text in the outcome types. Code that opens an archive must test
 * loaded first and must end with close or discard on each path.
 */
#include "BackupArchive.h"

#include "Database.h"
#include "DatabaseHealth.h"
#include "Sql.h"
#include "common/Gbk.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThread>

#include "ZipLibrary.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace BackupArchive {

namespace {

constexpr zip_uint32_t deflateLevel = 6;

const ZipLibrary &libzip() { return ZipLibrary::get(); }

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(QDir::toNativeSeparators(path));
}

QString zipErrorText(zip_t *archive)
{
    return QString::fromLocal8Bit(libzip().strerror(archive));
}

// A failed open leaves no archive to ask, so the text is made from the code. It has to be copied
// before error_fini, which releases what the error holds.
QString openErrorText(int code)
{
    zip_error_t error;
    libzip().error_init_with_code(&error, code);
    const QString text = QString::fromLocal8Bit(libzip().error_strerror(&error));
    libzip().error_fini(&error);
    return text;
}

// Only registers the file: libzip reads it when the archive is closed, so filePath must still
// exist then.
bool addFile(zip_t *archive, const QString &entryName, const QString &filePath, QString *error)
{
    zip_source_t *source = libzip().source_file(archive, nativePath(filePath).constData(), 0, -1);
    if (!source) {
        *error = zipErrorText(archive);
        return false;
    }
    const QByteArray name = entryName.toUtf8();
    const zip_int64_t index = libzip().file_add(archive, name.constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // file_add takes ownership of the source only when it succeeds; after a failure it is
        // still ours to free.
        libzip().source_free(source);
        *error = zipErrorText(archive);
        return false;
    }
    libzip().set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, deflateLevel);
    const QDateTime modified = QFileInfo(filePath).lastModified();
    if (modified.isValid())
        libzip().file_set_mtime(archive, zip_uint64_t(index), time_t(modified.toSecsSinceEpoch()), 0);
    return true;
}

QString decodedName(zip_t *archive, zip_uint64_t index)
{
    // The raw bytes are needed because libzip would otherwise convert the name by its own guess.
    // ASCII names read the same in each candidate encoding and are settled at once.
    const char *raw = libzip().get_name(archive, index, ZIP_FL_ENC_RAW);
    if (!raw)
        return {};
    const QByteArray bytes(raw);
    bool ascii = true;
    for (const char c : bytes)
        ascii = ascii && uchar(c) < 0x80;
    if (ascii)
        return QString::fromLatin1(bytes);
    // Read strictly, a name flagged as UTF-8 comes back unchanged; an unflagged one is
    // converted from CP437, which no archive we meet really uses: Chinese Windows tools
    // write GBK there, newer ones UTF-8 without the flag.
    const char *strict = libzip().get_name(archive, index, ZIP_FL_ENC_STRICT);
    // An unflagged name with the bytes D6 D0 comes back from the strict call converted, hence
    // different, and goes on to decodeUtf8OrGbk.
    if (strict && bytes == QByteArray(strict))
        return QString::fromUtf8(bytes);
    return Gbk::decodeUtf8OrGbk(bytes);
}

bool isInside(const QString &folder, const QString &path)
{
    // The slash at the end keeps /data/ab from counting as inside /data/a. It also means that the
    // folder is not inside itself.
    const QString root = QDir::cleanPath(QDir(folder).absolutePath()) + QLatin1Char('/');
    return QDir::cleanPath(path).startsWith(root);
}

// Takes the outcome by value, so the notices gathered so far are carried into the failed result.
UnzipOutcome failure(UnzipOutcome outcome, UnzipOutcome::Failure kind, const QString &error)
{
    outcome.ok = false;
    outcome.failure = kind;
    outcome.error = error;
    return outcome;
}

QString megabytes(double bytes, bool roundUp)
{
    // Works in tenths so that the rounding falls on the one decimal shown: 1100000 bytes are 1.049
    // MB, given as 1.1 rounded up and 1.0 rounded down.
    const double tenths = bytes / (1024.0 * 1024.0) * 10.0;
    return QString::number((roundUp ? std::ceil(tenths) : std::floor(tenths)) / 10.0, 'f', 1);
}

} // namespace

QString spaceShortage(const QString &folder, quint64 bytes)
{
    const QStorageInfo storage(folder);
    // Free space that cannot be determined becomes −1 and reports no shortage; the unpacking then
    // goes ahead, and a full disk shows as a write error.
    const qint64 available = storage.isValid() ? storage.bytesAvailable() : -1;
    if (available < 0 || bytes <= quint64(available))
        return {};
    // Need rounded up and room down: the two figures never look equal.
    return QStringLiteral("磁盘空间不足，无法恢复：需要 %1 MB，%2 所在磁盘可用 %3 MB。")
        .arg(megabytes(double(bytes), true), QDir::toNativeSeparators(folder), megabytes(double(available), false));
}

QString databaseEntryName()
{
    return QStringLiteral("RovirUVU.mdb");
}

bool isArchiveFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Goes by the first bytes, not by the file name. A true result says only how the file begins,
    // not that unzipTo can open it.
    const QByteArray head = file.read(4);
    return head.startsWith("PK") || head == "Rar!";
}

Outcome snapshotDatabase(const QString &source, const QString &target)
{
    Outcome outcome;
    // A Qt connection belongs to the thread that opened it, so the thread's address is part of the
    // name and snapshots on two threads do not meet.
    const QString name = QStringLiteral("tavoli-snapshot-%1").arg(quintptr(QThread::currentThread()), 0, 16);
    bool damaged = false;
    // A missing file is refused there, not made into an empty database.
    const Database::OpenResult opened = Database::openNamed(name, source, Database::journalOfFile(source));
    if (!opened) {
        outcome.error = opened.error;
        damaged = DatabaseHealth::inspect(source).notDatabase;
    } else {
        // The query and its database handle live only in this block: they must be gone before the
        // connection is closed below.
        QSqlQuery query(QSqlDatabase::database(name, false));
        // VACUUM INTO reads within one transaction, so the copy is consistent and includes content
        // still in a write-ahead log, which a plain file copy would miss. SQLite refuses a target
        // that exists and is not empty.
        if (query.prepare(QStringLiteral("VACUUM INTO ?"))) {
            query.addBindValue(target);
            outcome.ok = query.exec();
        }
        if (!outcome.ok) {
            outcome.error = Database::errorText(query.lastError().text());
            // SQLITE_CORRUPT, SQLITE_NOTADB
            damaged = query.lastError().nativeErrorCode() == QLatin1String("11")
                || query.lastError().nativeErrorCode() == QLatin1String("26");
        }
    }
    Database::closeNamed(name);
    // A damaged file, or one that is no database at all, cannot be rewritten page by page; its
    // bytes as they are are the best copy there is, and what a restore must keep before it
    // replaces the file.
    if (damaged) {
        // QFile::copy does not overwrite, and a VACUUM that broke off may have left part of the
        // target.
        QFile::remove(target);
        outcome.ok = QFile::copy(source, target);
        // The byte copy counts as success, so the caller does not learn from the outcome that the
        // source was damaged.
        if (outcome.ok)
            outcome.error.clear();
    }
    return outcome;
}

Outcome writeBackup(const QString &archivePath, const QString &databasePath, const QString &dataFolder)
{
    Outcome outcome;
    // Saving the backup over the database itself would delete the only copy.
    const QString canonicalDatabase = QFileInfo(databasePath).canonicalFilePath();
    // Canonical paths resolve symbolic links, so a link to the database is refused too. A file
    // that does not exist gives an empty path; without the isEmpty test a missing database and a
    // new archive would compare equal.
    if (!canonicalDatabase.isEmpty() && QFileInfo(archivePath).canonicalFilePath() == canonicalDatabase) {
        outcome.error = QStringLiteral("备份文件不能是数据库本身：%1").arg(archivePath);
        return outcome;
    }
    // Must outlive the close call below, since libzip reads the snapshot only then. The folder and
    // the snapshot are removed when the function returns.
    QTemporaryDir work;
    if (!work.isValid()) {
        outcome.error = work.errorString();
        return outcome;
    }
    const QString snapshot = work.filePath(databaseEntryName());
    outcome = snapshotDatabase(databasePath, snapshot);
    if (!outcome)
        return outcome;
    // The snapshot left ok true. It is reset here so that each early return below reports failure,
    // and set again only after the rename.
    outcome.ok = false;

    // The new archive is built in a folder of its own beside the old one and renamed over it
    // only when complete: a backup that fails, on a full disk say, leaves the old one as it was.
    // The folder also takes whatever libzip's own temporary file leaves behind.
    const QFileInfo target(archivePath);
    // Sitting in the target's own folder keeps it on the same file system, as rename cannot move a
    // file across two.
    QTemporaryDir staging(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral("-XXXXXX"));
    if (!staging.isValid()) {
        outcome.error = staging.errorString();
        return outcome;
    }
    const QString partial = staging.filePath(QStringLiteral("backup.zip"));
    if (!libzip().loaded) {
        outcome.error = libzip().loadError;
        return outcome;
    }
    int code = 0;
    zip_t *archive = libzip().open(nativePath(partial).constData(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!archive) {
        outcome.error = openErrorText(code);
        return outcome;
    }
    bool ok = addFile(archive, databaseEntryName(), snapshot, &outcome.error);
    if (ok && !dataFolder.isEmpty()) {
        // Hidden and system files stay out, as do subfolders.
        const QFileInfoList files = QDir(dataFolder).entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo &file : files) {
            if (!addFile(archive, QStringLiteral("Data/") + file.fileName(), file.absoluteFilePath(), &outcome.error)) {
                ok = false;
                break;
            }
        }
    }
    if (!ok) {
        libzip().discard(archive);
        return outcome;
    }
    // The files are read, compressed and written in this call, so a file that has vanished or a
    // full disk shows up here. A failed close leaves the archive allocated: its error can still be
    // read, and it must then be discarded.
    if (libzip().close(archive) != 0) {
        outcome.error = zipErrorText(archive);
        libzip().discard(archive);
        return outcome;
    }
    // rename(2) replaces the old archive in one step.
    if (std::rename(nativePath(partial).constData(), nativePath(archivePath).constData()) != 0) {
        outcome.error = QString::fromLocal8Bit(std::strerror(errno));
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

// An empty list can mean an archive without entries or a failure. error is set only on failure, so
// a caller that tells them apart must pass it in empty.
QStringList entryNames(const QString &archivePath, QString *error)
{
    QStringList names;
    if (!libzip().loaded) {
        if (error)
            *error = libzip().loadError;
        return names;
    }
    int code = 0;
    zip_t *archive = libzip().open(nativePath(archivePath).constData(), ZIP_RDONLY, &code);
    if (!archive) {
        if (error)
            *error = openErrorText(code);
        return names;
    }
    const zip_int64_t count = libzip().get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        names.append(decodedName(archive, zip_uint64_t(i)));
    // Nothing was changed, so discard is enough to release the archive.
    libzip().discard(archive);
    return names;
}

// Has two special results: an empty string refuses the name, and "." stands for the folder itself.
// "Data\.\a.txt" becomes "Data/a.txt", while "/a", "C:a" and "a/../b" are refused, the last even
// though it would stay inside.
QString safeRelativePath(const QString &entryName)
{
    QString name = entryName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.startsWith(QLatin1Char('/')) || (name.size() >= 2 && name.at(1) == QLatin1Char(':')))
        return {};
    QStringList parts;
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return {};
        if (part != QLatin1String("."))
            parts.append(part);
    }
    return parts.isEmpty() ? QStringLiteral(".") : parts.join(QLatin1Char('/'));
}

UnzipOutcome unzipTo(const QString &folder, const QString &archivePath, bool overwrite, bool createFolder)
{
    UnzipOutcome outcome;
    QDir dir(folder);
    bool folderReady = true;
    // An existing folder loses its files before the archive is even opened, so whatever a failed
    // restore must bring back has to be copied beforehand. Files that cannot be deleted lead to a
    // notice and not to a failure.
    if (createFolder && !dir.exists()) {
        folderReady = QDir().mkpath(folder);
    } else {
        if (!deleteFolderFiles(folder))
            outcome.notices.append(QStringLiteral("删除失败"));
        const QStringList subfolders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString &sub : subfolders) {
            // Names that differ only in case can exist side by side on Linux, so data, Data and
            // DATA are all cleared.
            if (sub.compare(QLatin1String("data"), Qt::CaseInsensitive) != 0)
                continue;
            outcome.notices.append(QStringLiteral("存在data目录"));
            if (!deleteFolderFiles(dir.filePath(sub)))
                outcome.notices.append(QStringLiteral("删除data失败"));
        }
    }
    if (!folderReady)
        return failure(outcome, UnzipOutcome::CannotWrite, QStringLiteral("Cannot create ") + folder);
    if (!QFileInfo(archivePath).isFile())
        return failure(outcome, UnzipOutcome::BadArchive, QStringLiteral("文件不存在：%1").arg(archivePath));

    if (!libzip().loaded)
        return failure(outcome, UnzipOutcome::BadArchive, libzip().loadError);
    int code = 0;
    zip_t *archive = libzip().open(nativePath(archivePath).constData(), ZIP_RDONLY, &code);
    if (!archive)
        return failure(outcome, UnzipOutcome::BadArchive, openErrorText(code));
    // From here on the archive is open and each error return must go through finish. zipErrorText
    // is evaluated as an argument, so it reads the archive before the discard.
    const auto finish = [&](UnzipOutcome::Failure kind, const QString &error) {
        libzip().discard(archive);
        return failure(outcome, kind, error);
    };
    const zip_int64_t count = libzip().get_num_entries(archive, 0);
    if (count <= 0)
        return finish(UnzipOutcome::BadArchive, QStringLiteral("压缩文件为空"));

    // Every name and size is checked before the first byte is written.
    struct Entry {
        zip_uint64_t index;
        QString name;
        QString path;
        bool isFolder;
        quint64 size;
    };
    QList<Entry> entries;
    quint64 needed = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = decodedName(archive, zip_uint64_t(i));
        const QString relative = safeRelativePath(name);
        const bool isFolder = name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'));
        // Such an entry names the folder itself. isInside would reject it, so it has to be passed
        // over before that test.
        if (relative == QLatin1String("."))
            continue;
        const QString target = dir.absoluteFilePath(relative);
        if (relative.isEmpty() || !isInside(folder, target))
            return finish(UnzipOutcome::BadArchive, QStringLiteral("压缩文件中的路径不安全：%1").arg(name));
        zip_stat_t stat;
        libzip().stat_init(&stat);
        // An entry without a recorded size is refused, because both the space total and the
        // cut-off while extracting rest on it.
        if (libzip().stat_index(archive, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            return finish(UnzipOutcome::BadArchive, zipErrorText(archive));
        entries.append({zip_uint64_t(i), name, target, isFolder, stat.size});
        // Counts only what will be written; a file kept because overwrite is off needs no room.
        // The sum sticks at the maximum, as a wrapped total would look small and pass the space
        // check.
        if (!isFolder && (overwrite || !QFileInfo::exists(target)))
            needed = stat.size > std::numeric_limits<quint64>::max() - needed ? std::numeric_limits<quint64>::max()
                                                                              : needed + stat.size;
    }
    // A small archive may expand to fill the disk.
    const QString shortage = spaceShortage(folder, needed);
    if (!shortage.isEmpty())
        return finish(UnzipOutcome::CannotWrite, shortage);

    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (const Entry &entry : std::as_const(entries)) {
        if (entry.isFolder) {
            if (!QDir().mkpath(entry.path))
                return finish(UnzipOutcome::CannotWrite, QStringLiteral("Cannot create ") + entry.path);
            continue;
        }
        // An archive need not hold entries for its folders, so the parents are made from each
        // file's own path.
        if (!QDir().mkpath(QFileInfo(entry.path).absolutePath()))
            return finish(UnzipOutcome::CannotWrite, QStringLiteral("Cannot create ") + QFileInfo(entry.path).absolutePath());
        // Also decides between entries of the same name in one archive: the first one stays with
        // overwrite off, the last one with it on.
        if (QFileInfo::exists(entry.path) && !overwrite)
            continue;
        zip_file_t *source = libzip().fopen_index(archive, entry.index, 0);
        if (!source)
            return finish(UnzipOutcome::BadArchive, zipErrorText(archive));
        QFile out(entry.path);
        UnzipOutcome::Failure kind = UnzipOutcome::None;
        QString error;
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            kind = UnzipOutcome::CannotWrite;
            error = out.errorString();
        }
        // The free space was checked against the declared sizes: an entry that expands beyond
        // its size is cut off before the surplus is written.
        quint64 left = entry.size;
        // The size test comes before the write. For an entry recorded as 100000 bytes, a first
        // read of 65536 leaves 34464, and a next read of more than that ends the loop with nothing
        // of it written.
        while (kind == UnzipOutcome::None) {
            const zip_int64_t got = libzip().fread(source, buffer.data(), zip_uint64_t(buffer.size()));
            if (got == 0)
                break;
            if (got < 0) {
                kind = UnzipOutcome::BadArchive;
                error = QString::fromLocal8Bit(libzip().file_strerror(source));
            } else if (quint64(got) > left) {
                kind = UnzipOutcome::BadArchive;
                error = QStringLiteral("压缩文件中的文件大小与记录不符：%1").arg(entry.name);
            } else if (out.write(buffer.constData(), got) != got) {
                kind = UnzipOutcome::CannotWrite;
                error = out.errorString();
            } else {
                left -= quint64(got);
            }
        }
        libzip().fclose(source);
        out.close();
        // Buffered data may reach the disk only in close, so a full disk can show for the first
        // time here.
        if (kind == UnzipOutcome::None && out.error() != QFileDevice::NoError) {
            kind = UnzipOutcome::CannotWrite;
            error = out.errorString();
        }
        if (kind != UnzipOutcome::None) {
            // Only the file in progress is removed; those extracted before it stay in the folder.
            out.remove();
            if (kind == UnzipOutcome::CannotWrite)
                error = QStringLiteral("无法写入文件：%1\r\n%2").arg(QDir::toNativeSeparators(entry.path), error);
            return finish(kind, error);
        }
    }
    libzip().discard(archive);
    outcome.ok = true;
    return outcome;
}

// Leaves subfolders and their contents alone. A folder that does not exist counts as cleared.
bool deleteFolderFiles(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return true;
    bool ok = true;
    // The removal stands left of the && so that it still runs for the remaining files after one
    // has failed.
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        ok = QFile::remove(file.absoluteFilePath()) && ok;
    return ok;
}

// Copies one level only, hidden files included, which writeBackup leaves out. After a file that
// fails the others are still copied, so false means that at least one is missing or not replaced.
bool copyFolderFiles(const QString &source, const QString &target)
{
    if (!QDir().mkpath(target))
        return false;
    bool ok = true;
    for (const QFileInfo &file : QDir(source).entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString to = QDir(target).filePath(file.fileName());
        // QFile::copy does not replace an existing file, so the old one has to go first.
        if (QFileInfo::exists(to) && !QFile::remove(to)) {
            ok = false;
            continue;
        }
        ok = QFile::copy(file.absoluteFilePath(), to) && ok;
    }
    return ok;
}

} // namespace BackupArchive
