#include "DatabaseHealth.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>

namespace {

// SQLite's result codes as QSqlError::nativeErrorCode() gives them.
const QString sqliteCorrupt = QStringLiteral("11");
const QString sqliteNotADatabase = QStringLiteral("26");

// Fixed names: a pragma takes no bound table name.
const char *const startupTables[] = {"s_DBInfo", "S_User", "S_ComSetup", "s_companyName"};

// Runs one check; false when it found damage, with its first finding in detail.
bool passes(QSqlQuery &query, const QString &check, QString *detail, bool *notDatabase)
{
    if (query.exec(check)) {
        if (query.next() && query.value(0).toString() != QLatin1String("ok")) {
            *detail = query.value(0).toString();
            return false;
        }
        return true;
    }
    // Anything else (a missing table) is not damage.
    if (query.lastError().nativeErrorCode() == sqliteNotADatabase)
        *notDatabase = true;
    if (query.lastError().nativeErrorCode() == sqliteCorrupt) {
        *detail = query.lastError().databaseText();
        return false;
    }
    return true;
}

bool journalWaiting(const QString &path)
{
    return QFileInfo::exists(path + QLatin1String("-wal")) || QFileInfo::exists(path + QLatin1String("-journal"));
}

} // namespace

bool DatabaseHealth::isReadOnlyFile(const QString &path)
{
    const QFileInfo info(path);
    const auto anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return !info.isWritable() || !(info.permissions() & anyWrite);
}

QString DatabaseHealth::readOnlyUri(const QString &path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)
        + (journalWaiting(path) ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=ro&immutable=1"));
}

bool DatabaseHealth::isUnreadableFile(const QString &path)
{
    const QFileInfo info(path);
    const auto anyRead = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    return !info.isReadable() || !(info.permissions() & anyRead);
}

bool DatabaseHealth::checkableInPlace(const QString &path)
{
    return QFileInfo(path).isFile() && !isReadOnlyFile(path) && !isUnreadableFile(path) && !journalWaiting(path);
}

DatabaseHealth DatabaseHealth::check(QSqlDatabase db, const QString &path, qint64 fullCheckUpTo)
{
    DatabaseHealth health;
    health.path = path;
    health.readOnly = isReadOnlyFile(path);
    QSqlQuery query(db);
    // Every page is read once: through a mapping of the file they come straight from the file
    // cache, with no read call and no copy into the connection's own cache.
    query.exec(QStringLiteral("PRAGMA mmap_size=268435456"));
    // quick_check reads every page but skips the index-to-table cross check, which
    // costs most on a large file.
    if (QFileInfo(path).size() <= fullCheckUpTo) {
        health.damaged = !passes(query, QStringLiteral("PRAGMA quick_check(1)"), &health.detail, &health.notDatabase);
    } else {
        for (const char *table : startupTables) {
            if (!passes(query, QStringLiteral("PRAGMA quick_check(%1)").arg(QLatin1String(table)), &health.detail, &health.notDatabase)) {
                health.damaged = true;
                break;
            }
        }
    }
    query.exec(QStringLiteral("PRAGMA mmap_size=0"));
    return health;
}

DatabaseHealth DatabaseHealth::inspect(const QString &path, qint64 fullCheckUpTo)
{
    DatabaseHealth health;
    if (!QFileInfo(path).isFile())
        return health;
    health.path = path;
    if (isUnreadableFile(path)) {
        health.unreadable = true;
        return health;
    }
    health.readOnly = isReadOnlyFile(path);

    const QString name = QStringLiteral("tavoli-health-%1").arg(quintptr(QThread::currentThread()), 0, 16);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(readOnlyUri(path));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        if (db.open()) {
            health = check(db, path, fullCheckUpTo);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return health;
}
