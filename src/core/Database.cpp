#include "Database.h"

#include "DatabaseHealth.h"
#include "SqlSums.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <iterator>

#include <sqlite3.h>

namespace {

QMutex stateMutex;
QString currentPath;
Database::Journal currentJournal = Database::Journal::Wal;
QSet<QString> openNames;
Database::BusyWait busyWait; // only read and written on busyWaitThread
std::atomic<QThread *> busyWaitThread = nullptr;
QHash<sqlite3 *, int> busyTimeouts; // of the open connections
std::atomic<int> busyTimeoutOverride = 0; // tests' shorter wait, for connections open already too

QString threadConnectionName()
{
    return QStringLiteral("tavoli-thread-%1").arg(quintptr(QThread::currentThread()), 0, 16);
}

// SQLite's own waiting, with the interface told while it lasts.
int waitForLock(void *timeout, int attempt)
{
    const int shortened = busyTimeoutOverride.load();
    const qint64 limit = shortened > 0 ? shortened : qint64(reinterpret_cast<quintptr>(timeout));
    thread_local QElapsedTimer waited;
    if (attempt == 0)
        waited.start();
    const qint64 elapsed = waited.elapsed();
    if (elapsed >= limit)
        return 0;
    if (busyWaitThread.load() == QThread::currentThread() && busyWait)
        busyWait(int(elapsed));
    // Short and even: a station that sleeps longer than a save lasts loses its turn to the one
    // that just saved, again and again (SQLite's own wait grows to 100 ms).
    static constexpr int pauses[] = {1, 2, 3, 4};
    const int pause = attempt < int(std::size(pauses)) ? pauses[attempt] : 5;
    QThread::msleep(ulong(std::min<qint64>(pause, limit - elapsed)));
    return 1;
}

void setBusyHandler(const QSqlDatabase &db, Database::Journal journal)
{
    sqlite3 *handle = Database::sqliteHandle(db);
    if (!handle)
        return;
    const int timeout = Database::busyTimeout(journal);
    sqlite3_busy_handler(handle, waitForLock, reinterpret_cast<void *>(quintptr(timeout)));
    QMutexLocker lock(&stateMutex);
    busyTimeouts.insert(handle, timeout);
}

// "wal", "delete" … as SQLite reports it after the change; empty with the error on failure.
QString journalModeAfter(QSqlDatabase db, const QString &mode, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=") + mode) || !q.next()) {
        *error = q.lastError().text();
        return {};
    }
    return q.value(0).toString().toLower();
}

// Bit of the header's user version that marks a file opened shared.
constexpr int sharedMark = 1;

bool readSharedMark(QSqlDatabase db, bool *marked, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next()) {
        *error = q.lastError().text();
        return false;
    }
    *marked = q.value(0).toInt() & sharedMark;
    return true;
}

enum class Outcome { Opened, Failed, HeldInWal };

// The journal the file must have: WAL only for a file never opened shared. A file in WAL mode
// that another connection keeps open cannot leave it.
Outcome settleJournal(QSqlDatabase db, Database::Journal wanted, Database::OpenResult &result)
{
    // A file that is not a database fails here, not at open().
    bool marked = false;
    if (!readSharedMark(db, &marked, &result.error))
        return Outcome::Failed;
    if (wanted == Database::Journal::Wal && !marked) {
        const QString mode = journalModeAfter(db, QStringLiteral("WAL"), &result.error);
        if (mode.isEmpty())
            return Outcome::Failed;
        // A station may have opened the file shared between the look and the change.
        if (!readSharedMark(db, &marked, &result.error))
            return Outcome::Failed;
        if (!marked) {
            result.journal = mode == QLatin1String("wal") ? Database::Journal::Wal : Database::Journal::Rollback;
            return Outcome::Opened;
        }
    }
    result.journal = Database::Journal::Rollback;
    const QString mode = journalModeAfter(db, QStringLiteral("DELETE"), &result.error);
    if (mode == QLatin1String("delete"))
        return Outcome::Opened;
    if (mode.isEmpty() && !Database::isLockedError(result.error))
        return Outcome::Failed;
    return Outcome::HeldInWal;
}

// One try; the connection stays under name only when it opened.
Outcome openOnce(const QString &name, const QString &path, Database::Journal journal,
                 const Database::FirstLook &firstLook, Database::OpenResult &result)
{
    if (QSqlDatabase::contains(name))
        QSqlDatabase::removeDatabase(name);
    Sql::installExactSums();
    Outcome outcome = Outcome::Failed;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        const bool readOnly = journal == Database::Journal::ReadOnly;
        db.setDatabaseName(readOnly ? DatabaseHealth::readOnlyUri(path) : path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(Database::busyTimeout(journal))
                             + (readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI") : QString()));
        if (!db.open()) {
            result.error = db.lastError().text();
        } else if (firstLook && !firstLook(db)) {
            // Closed again below, as after a failed open; the look has kept what it found.
        } else if (readOnly) {
            result.journal = journal;
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
                outcome = Outcome::Opened;
            else
                result.error = q.lastError().text();
        } else {
            setBusyHandler(db, journal);
            outcome = settleJournal(db, journal, result);
            if (outcome == Outcome::Opened)
                setBusyHandler(db, result.journal);
        }
        if (outcome != Outcome::Opened)
            db.close();
    }
    if (outcome != Outcome::Opened)
        QSqlDatabase::removeDatabase(name);
    return outcome;
}

Database::OpenResult openConnection(const QString &name, const QString &path, Database::Journal journal,
                                    const Database::FirstLook &firstLook = {})
{
    Database::OpenResult result;
    if (!QFileInfo(path).isFile()) {
        result.error = QStringLiteral("数据库文件不存在：%1").arg(path);
        return result;
    }
    QElapsedTimer trying;
    trying.start();
    for (;;) {
        result.error.clear();
        const Outcome outcome = openOnce(name, path, journal, firstLook, result);
        if (outcome == Outcome::Opened)
            break;
        if (outcome == Outcome::Failed)
            return result;
        // Stations opening a file left in WAL at the same moment each hold it in WAL for an
        // instant; after a pause of its own length one of them turns it. A program that
        // keeps the file open in WAL never lets go.
        if (trying.elapsed() >= Database::busyTimeoutMs) {
            result.heldInWal = true;
            return result;
        }
        QThread::msleep(20 + QRandomGenerator::global()->bounded(60));
    }
    result.ok = true;
    result.error.clear();
    QMutexLocker lock(&stateMutex);
    openNames.insert(name);
    return result;
}

void closeConnection(const QString &name)
{
    if (QSqlDatabase::contains(name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (sqlite3 *handle = Database::sqliteHandle(db)) {
                QMutexLocker lock(&stateMutex);
                busyTimeouts.remove(handle);
            }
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
        currentJournal = result.journal;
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

bool Database::isMarkedShared(QSqlDatabase db)
{
    bool marked = false;
    QString error;
    return readSharedMark(db, &marked, &error) && marked;
}

bool Database::markShared(QSqlDatabase db, QString *error)
{
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("PRAGMA user_version")) && q.next()) {
        const int version = q.value(0).toInt();
        q.finish();
        if ((version & sharedMark) || q.exec(QStringLiteral("PRAGMA user_version = %1").arg(version | sharedMark)))
            return true;
    }
    if (error)
        *error = q.lastError().text();
    return false;
}

int Database::busyTimeout(Journal journal)
{
    if (const int ms = busyTimeoutOverride.load(); ms > 0)
        return ms;
    return journal == Journal::Rollback ? sharedBusyTimeoutMs : busyTimeoutMs;
}

void Database::setBusyTimeoutOverride(int ms)
{
    busyTimeoutOverride = ms;
}

int Database::busyTimeoutOf(const QSqlDatabase &db)
{
    QMutexLocker lock(&stateMutex);
    return busyTimeouts.value(sqliteHandle(db), 0);
}

void Database::setBusyWait(const BusyWait &wait)
{
    busyWait = wait;
    busyWaitThread = wait ? QThread::currentThread() : nullptr;
}

bool Database::isLockedError(const QString &error)
{
    return error.contains(QLatin1String("database is locked"), Qt::CaseInsensitive)
           || error.contains(QLatin1String("database table is locked"), Qt::CaseInsensitive)
           // Sql and the grid model hand the lock on in words already.
           || error.contains(lockedText());
}

QString Database::errorText(const QString &error)
{
    if (isLockedError(error))
        return lockedText();
    // SQLite speaks English: a text with anything else in it is ours already, worded once.
    if (error.isEmpty() || std::any_of(error.cbegin(), error.cend(), [](QChar c) { return c.unicode() > 0x7f; }))
        return error;
    const QString file = u'“' + QDir::toNativeSeparators(filePath()) + u'”';
    static const std::pair<const char *, const char *> known[] = {
        {"database or disk is full", "数据库文件%1所在的磁盘已满，没有保存。"},
        {"readonly database", "数据库文件%1是只读的，无法写入。"},
        {"disk I/O error", "读写数据库文件%1时磁盘出错。"},
        {"database disk image is malformed", "数据库文件%1已损坏。"},
        {"file is not a database", "数据库文件%1已损坏或不是数据库。"},
        {"unable to open database file", "无法打开数据库文件%1。"},
    };
    for (const auto &[english, chinese] : known) {
        if (error.contains(QLatin1String(english), Qt::CaseInsensitive))
            return QString::fromUtf8(chinese).arg(file);
    }
    // Anything else keeps SQLite's words for whoever has to look into it.
    return QStringLiteral("读写数据库文件%1时出错：").arg(file) + error;
}

QString Database::lockedText()
{
    return QStringLiteral("数据库正被另一个工作站锁定（它正在保存数据），等待后仍未释放。\r\n请稍后再试。");
}

sqlite3 *Database::sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}
