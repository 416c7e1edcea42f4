#include "Database.h"

#include "DatabaseHealth.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace {

QMutex stateMutex;
QString currentPath;
Database::Journal currentJournal = Database::Journal::Wal;
QSet<QString> openNames;

QString threadConnectionName()
{
    return QStringLiteral("tavoli-thread-%1").arg(quintptr(QThread::currentThread()), 0, 16);
}

Database::OpenResult openConnection(const QString &name, const QString &path, Database::Journal journal,
                                    const Database::FirstLook &firstLook = {})
{
    Database::OpenResult result;
    if (!QFileInfo(path).isFile()) {
        result.error = QStringLiteral("数据库文件不存在：%1").arg(path);
        return result;
    }
    if (QSqlDatabase::contains(name))
        QSqlDatabase::removeDatabase(name);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        const bool readOnly = journal == Database::Journal::ReadOnly;
        db.setDatabaseName(readOnly ? DatabaseHealth::readOnlyUri(path) : path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(Database::busyTimeoutMs)
                             + (readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI") : QString()));
        if (!db.open()) {
            result.error = db.lastError().text();
        } else if (firstLook && !firstLook(db)) {
            // Closed again below, as after a failed open; the look has kept what it found.
        } else {
            QSqlQuery q(db);
            const QString mode = journal == Database::Journal::Wal ? QStringLiteral("WAL") : QStringLiteral("DELETE");
            // A file that is not a database fails here, not at open().
            if (!q.exec(readOnly ? QStringLiteral("SELECT count(*) FROM sqlite_master")
                                 : QStringLiteral("PRAGMA journal_mode=%1").arg(mode))) {
                result.error = q.lastError().text();
            } else {
                q.exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(Database::busyTimeoutMs));
                result.ok = true;
            }
        }
        if (!result.ok)
            db.close();
    }
    if (!result.ok) {
        QSqlDatabase::removeDatabase(name);
        return result;
    }
    QMutexLocker lock(&stateMutex);
    openNames.insert(name);
    return result;
}

void closeConnection(const QString &name)
{
    if (QSqlDatabase::contains(name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    QMutexLocker lock(&stateMutex);
    openNames.remove(name);
}

} // namespace

Database::OpenResult Database::open(const QString &path, Journal journal, const FirstLook &firstLook)
{
    const QString name = threadConnectionName();
    const OpenResult result = openConnection(name, path, journal, firstLook);
    if (result) {
        QMutexLocker lock(&stateMutex);
        currentPath = path;
        currentJournal = journal;
    }
    return result;
}

Database::OpenResult Database::openNamed(const QString &connectionName, const QString &path, Journal journal)
{
    return openConnection(connectionName, path, journal);
}

void Database::closeNamed(const QString &connectionName)
{
    closeConnection(connectionName);
}

QSqlDatabase Database::connection()
{
    const QString name = threadConnectionName();
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name, false);
    QString path;
    Journal journal;
    {
        QMutexLocker lock(&stateMutex);
        path = currentPath;
        journal = currentJournal;
    }
    if (path.isEmpty() || !openConnection(name, path, journal))
        return QSqlDatabase();
    return QSqlDatabase::database(name, false);
}

void Database::closeThreadConnection()
{
    closeConnection(threadConnectionName());
}

void Database::closeAll()
{
    QSet<QString> names;
    {
        QMutexLocker lock(&stateMutex);
        names = openNames;
    }
    for (const QString &name : names)
        closeConnection(name);
}

QString Database::filePath()
{
    QMutexLocker lock(&stateMutex);
    return currentPath;
}

Database::Journal Database::journal()
{
    QMutexLocker lock(&stateMutex);
    return currentJournal;
}

Database::Journal Database::journalOfFile(const QString &path)
{
    QFile file(path);
    char version = 0;
    if (file.open(QIODevice::ReadOnly) && file.seek(18) && file.getChar(&version) && version == 2)
        return Journal::Wal;
    return Journal::Rollback;
}
