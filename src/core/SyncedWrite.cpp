#include "core/SyncedWrite.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace SyncedWrite {

namespace {
constexpr int full = 2; // PRAGMA synchronous levels: 0 OFF, 1 NORMAL, 2 FULL, 3 EXTRA
}

bool relax(QSqlDatabase db)
{
    return Sql::exec(db, QStringLiteral("PRAGMA synchronous=NORMAL")).ok;
}

SqlResult through(QSqlDatabase db, const std::function<SqlResult()> &write)
{
    const QVariant level = Sql::scalar(db, QStringLiteral("PRAGMA synchronous"));
    if (!level.isValid() || level.toInt() >= full)
        return write();
    Sql::exec(db, QStringLiteral("PRAGMA synchronous=FULL"));
    const SqlResult written = write();
    Sql::exec(db, QStringLiteral("PRAGMA synchronous=%1").arg(level.toInt()));
    return written;
}

Pending::Pending(std::future<QString> sync)
    : m_sync(std::move(sync))
{
}

bool Pending::wait(QString *error)
{
    if (!m_sync.valid())
        return true;
    const QString failed = m_sync.get();
    if (failed.isEmpty())
        return true;
    if (error)
        *error = failed;
    return false;
}

Pending ahead(QSqlDatabase db, const std::function<SqlResult()> &write, SqlResult *written)
{
    // A commit in WAL only appends to the log: syncing the log file brings it, and every commit
    // before it, to the disk. A checkpoint syncs the log before it copies from it.
    const QString wal = db.databaseName() + QStringLiteral("-wal");
    const QString mode = Sql::scalar(db, QStringLiteral("PRAGMA journal_mode")).toString();
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0 || !QFile::exists(wal)) {
        *written = through(db, write);
        return {};
    }
    *written = write();
    if (!*written)
        return {};
    const QByteArray path = QFile::encodeName(wal);
    return Pending(std::async(std::launch::async, [path] {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        const bool synced = ::fdatasync(fd) == 0;
        const int failure = errno;
        ::close(fd);
        return synced ? QString() : QString::fromLocal8Bit(std::strerror(failure));
    }));
}

} // namespace SyncedWrite
