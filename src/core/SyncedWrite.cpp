#include "core/SyncedWrite.h"

#include "core/Database.h"

#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace SyncedWrite {

namespace {

// PRAGMA synchronous levels: 0 OFF, 1 NORMAL, 2 FULL, 3 EXTRA
constexpr int normal = 1;
constexpr int full = 2;
constexpr int extra = 3;

// Syncs the folder of the connection's file, so what was deleted there stays deleted after a
// power cut. As SQLite does with its own folder syncs, a folder it cannot open is let be.
bool syncFolder(QSqlDatabase db, QString *error)
{
    sqlite3 *handle = Database::sqliteHandle(db);
    const char *file = handle ? sqlite3_db_filename(handle, "main") : nullptr;
    if (!file || !*file)
        return true; // in memory: nothing on a disk
    const QByteArray path(file);
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? path.left(slash) : slash == 0 ? QByteArray("/") : QByteArray(".");
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    int synced = 0;
    do {
        synced = ::fsync(fd);
    } while (synced != 0 && errno == EINTR);
    const int failure = errno;
    ::close(fd);
    if (synced == 0)
        return true;
    *error = QStringLiteral("无法将数据库所在的文件夹写入磁盘（%1）：%2")
                 .arg(QString::fromLocal8Bit(std::strerror(failure)), QFile::decodeName(folder));
    return false;
}

} // namespace

bool relax(QSqlDatabase db)
{
    return Sql::exec(db, QStringLiteral("PRAGMA synchronous=NORMAL")).ok;
}

SqlResult through(QSqlDatabase db, const std::function<SqlResult()> &write)
{
    const QVariant level = Sql::scalar(db, QStringLiteral("PRAGMA synchronous"));
    if (!level.isValid())
        return write();
    const int was = level.toInt();
    // A deleted journal is the commit point. SQLite syncs its folder only at EXTRA, which brings
    // FULL's second sync of the journal along; that one guards a torn journal, not the commit.
    // NORMAL syncs the journal once and the file, and the folder synced after the commit makes the
    // deletion last. In WAL, and where the journal is truncated or zeroed, FULL syncs the end.
    const QString mode = Sql::scalar(db, QStringLiteral("PRAGMA journal_mode")).toString();
    const bool deletes = mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0;
    const int needed = deletes ? normal : full;
    if (was < needed)
        Sql::exec(db, QStringLiteral("PRAGMA synchronous=%1").arg(needed));
    const SqlResult written = write();
    if (was < needed)
        Sql::exec(db, QStringLiteral("PRAGMA synchronous=%1").arg(was));
    if (written && deletes && std::max(was, needed) < extra) {
        QString error;
        if (!syncFolder(db, &error))
            return SqlResult::failure(error);
    }
    return written;
}

Pending::Pending(std::future<QString> written)
    : m_written(std::move(written))
{
}

bool Pending::wait(QString *error)
{
    if (!m_written.valid())
        return true;
    const QString failed = m_written.get();
    if (failed.isEmpty())
        return true;
    if (error)
        *error = failed;
    return false;
}

Writer::Writer()
    : m_thread([this] { serve(); })
{
}

Writer::~Writer()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

Pending Writer::submit(std::function<SqlResult(QSqlDatabase)> write)
{
    std::packaged_task<QString()> job([write = std::move(write)] {
        const SqlResult written = SyncedWrite::through(Database::connection(), [&] { return write(Database::connection()); });
        return written ? QString() : written.error;
    });
    Pending pending(job.get_future());
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
    return pending;
}

void Writer::serve()
{
    bool opened = false;
    for (;;) {
        std::packaged_task<QString()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_ending || !m_jobs.empty(); });
            if (m_jobs.empty())
                break;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        opened = true;
        job();
    }
    if (opened)
        Database::closeThreadConnection();
}

} // namespace SyncedWrite
