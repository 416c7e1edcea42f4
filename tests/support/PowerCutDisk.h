#pragma once

// What a power cut right after each commit of a rollback-journal file leaves on the disk: the
// database file as synced, and the deleted journal back where no folder sync followed its
// deletion (SQLite syncs the folder at the deletion only at synchronous=EXTRA). A VFS over the
// default one, made the default, sees every deletion and every journal opened; connections
// opened before it are not watched. A program may sync the folder itself after a commit: an
// fsync of the folder that comes after a deletion, before the next journal is opened, makes that
// deletion last (the cut is then the moment after the sync). SQLite's own sync of the folder when
// it has just created a journal comes after the opening and counts for nothing here. The program's
// fsync calls are seen by the fsync below, which hands each on: include this header in one
// source file of a program.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sqlite3.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

class PowerCutDisk
{
public:
    struct Cut {
        QByteArray database;
        QByteArray journal; // empty: its deletion reached the folder
    };

    // Watches the database file at path from now on, until the object goes.
    explicit PowerCutDisk(const QString &path)
    {
        State &s = state();
        std::lock_guard lock(s.mutex);
        install(s);
        s.watched = QFile::encodeName(QFileInfo(path).canonicalFilePath());
        // Kept open: closing a descriptor of the file would drop the locks SQLite holds on it.
        s.fd = ::open(s.watched.constData(), O_RDONLY | O_CLOEXEC);
        s.cuts.clear();
        s.journalOpened = false;
        struct stat folder {};
        const bool found = ::stat(QFile::encodeName(QFileInfo(path).canonicalPath()).constData(), &folder) == 0;
        s.folderDevice = found ? folder.st_dev : 0;
        s.folderInode = found ? folder.st_ino : 0;
    }
    ~PowerCutDisk()
    {
        State &s = state();
        std::lock_guard lock(s.mutex);
        if (s.fd >= 0)
            ::close(s.fd);
        s.fd = -1;
        s.watched.clear();
    }
    PowerCutDisk(const PowerCutDisk &) = delete;
    PowerCutDisk &operator=(const PowerCutDisk &) = delete;

    std::vector<Cut> cuts() const
    {
        State &s = state();
        std::lock_guard lock(s.mutex);
        return s.cuts;
    }

    // Writes what the disk holds after cut into folder, as fileName and its journal; the path.
    static QString restore(const Cut &cut, const QString &folder, const QString &fileName)
    {
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(fileName);
        const auto write = [](const QString &file, const QByteArray &bytes) {
            QFile out(file);
            return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
        };
        if (!write(path, cut.database))
            return {};
        if (!cut.journal.isEmpty() && !write(path + QStringLiteral("-journal"), cut.journal))
            return {};
        return path;
    }

    // fd was synced: when it is the watched file's folder, the last deletion there lasts.
    static void synced(int fd)
    {
        State &s = state();
        std::lock_guard lock(s.mutex);
        struct stat info {};
        if (s.fd < 0 || s.cuts.empty() || s.journalOpened || ::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode)
            || info.st_dev != s.folderDevice || info.st_ino != s.folderInode)
            return;
        s.cuts.back().journal.clear();
    }

private:
    struct State {
        std::mutex mutex;
        sqlite3_vfs *real = nullptr;
        sqlite3_vfs vfs{};
        QByteArray watched;
        int fd = -1;
        dev_t folderDevice = 0;
        ino_t folderInode = 0;
        // A journal was opened since the last deletion.
        bool journalOpened = false;
        std::vector<Cut> cuts;
    };

    static State &state()
    {
        static State s;
        return s;
    }

    static QByteArray readAll(int fd)
    {
        struct stat info {};
        if (::fstat(fd, &info) != 0)
            return {};
        QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::pread(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(done));
            if (got <= 0)
                return {};
            done += got;
        }
        return bytes;
    }

    static int openFile(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
    {
        State &s = state();
        if (name && (flags & SQLITE_OPEN_MAIN_JOURNAL)) {
            std::lock_guard lock(s.mutex);
            if (s.fd >= 0 && QByteArray(name) == s.watched + "-journal")
                s.journalOpened = true;
        }
        return s.real->xOpen(s.real, name, file, flags, outFlags);
    }

    static int deleteFile(sqlite3_vfs *, const char *name, int syncFolder)
    {
        State &s = state();
        {
            std::lock_guard lock(s.mutex);
            if (s.fd >= 0 && name && QByteArray(name) == s.watched + "-journal") {
                Cut cut;
                cut.database = readAll(s.fd);
                if (!syncFolder) {
                    const int journal = ::open(name, O_RDONLY | O_CLOEXEC);
                    if (journal >= 0) {
                        cut.journal = readAll(journal);
                        ::close(journal);
                    }
                }
                s.cuts.push_back(std::move(cut));
                s.journalOpened = false;
            }
        }
        return s.real->xDelete(s.real, name, syncFolder);
    }

    static void install(State &s)
    {
        if (s.real)
            return;
        s.real = sqlite3_vfs_find(nullptr);
        s.vfs = *s.real;
        s.vfs.zName = "power-cut-disk";
        s.vfs.pNext = nullptr;
        s.vfs.xOpen = openFile;
        s.vfs.xDelete = deleteFile;
        sqlite3_vfs_register(&s.vfs, 1);
    }
};

extern "C" int fsync(int fd)
{
    using Sync = int (*)(int);
    static const Sync real = reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, "fsync"));
    const int synced = real(fd);
    if (synced == 0)
        PowerCutDisk::synced(fd);
    return synced;
}
