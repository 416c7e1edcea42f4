#include "core/SyncedWrite.h"

#include "core/Database.h"

namespace SyncedWrite {

namespace {
constexpr int extra = 3; // PRAGMA synchronous levels: 0 OFF, 1 NORMAL, 2 FULL, 3 EXTRA
}

bool relax(QSqlDatabase db)
{
    return Sql::exec(db, QStringLiteral("PRAGMA synchronous=NORMAL")).ok;
}

SqlResult through(QSqlDatabase db, const std::function<SqlResult()> &write)
{
    const QVariant level = Sql::scalar(db, QStringLiteral("PRAGMA synchronous"));
    if (!level.isValid() || level.toInt() >= extra)
        return write();
    // In WAL the same as FULL.
    Sql::exec(db, QStringLiteral("PRAGMA synchronous=EXTRA"));
    const SqlResult written = write();
    Sql::exec(db, QStringLiteral("PRAGMA synchronous=%1").arg(level.toInt()));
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
