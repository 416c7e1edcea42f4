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

} // namespace

bool DatabaseHealth::isReadOnlyFile(const QString &path)
{
    const QFileInfo info(path);
    const auto anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return !info.isWritable() || !(info.permissions() & anyWrite);
}

QString DatabaseHealth::readOnlyUri(const QString &path)
{
    const bool journalWaiting = QFileInfo::exists(path + QLatin1String("-wal"))
        || QFileInfo::exists(path + QLatin1String("-journal"));
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)
        + (journalWaiting ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=ro&immutable=1"));
}

DatabaseHealth DatabaseHealth::inspect(const QString &path)
{
    DatabaseHealth health;
    if (!QFileInfo(path).isFile())
        return health;
    health.readOnly = isReadOnlyFile(path);

    const QString name = QStringLiteral("tavoli-health-%1").arg(quintptr(QThread::currentThread()), 0, 16);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(readOnlyUri(path));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        if (db.open()) {
            QSqlQuery query(db);
            // quick_check reads every page but skips the index-to-table cross check, which
            // costs most on a large file.
            if (query.exec(QStringLiteral("PRAGMA quick_check(1)"))) {
                if (query.next() && query.value(0).toString() != QLatin1String("ok")) {
                    health.damaged = true;
                    health.detail = query.value(0).toString();
                }
            } else if (query.lastError().nativeErrorCode() == sqliteCorrupt) {
                health.damaged = true;
                health.detail = query.lastError().databaseText();
            }
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return health;
}
