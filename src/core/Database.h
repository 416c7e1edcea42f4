#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

struct sqlite3;

// One connection per thread to the current database file. The interface thread opens the
// main connection; a worker thread gets its own from connection() and closes it with a
// ThreadConnection (or closeThreadConnection) when its work ends. A QSqlDatabase never
// crosses threads.
class Database
{
public:
    // The local database runs in WAL mode; a shared one in a network folder cannot, since WAL
    // needs shared memory on one machine. A read-only file keeps whatever mode it has and is
    // opened so that nothing, not even a -shm, is written beside it.
    enum class Journal { Wal, Rollback, ReadOnly };

    struct OpenResult {
        bool ok = false;
        QString error;
        // The file is in WAL mode and another program keeps it open so: it cannot be shared.
        bool heldInWal = false;
        Journal journal = Journal::Wal; // the mode it was opened in
        explicit operator bool() const { return ok; }
    };

    // Runs on a fresh connection before anything writes to the file; false closes it again.
    using FirstLook = std::function<bool(QSqlDatabase)>;

    // Opens this thread's connection on path and makes path the file every other thread's
    // connection opens. Never creates a missing file. A file marked shared opens in rollback
    // mode whatever journal is asked for, and one that cannot leave WAL is not opened shared.
    static OpenResult open(const QString &path, Journal journal = Journal::Wal, const FirstLook &firstLook = {});

    // A connection under its own name, apart from the live ones (a test-open of another file).
    static OpenResult openNamed(const QString &connectionName, const QString &path, Journal journal);
    static void closeNamed(const QString &connectionName);

    // This thread's connection; opened on the current file on first use.
    static QSqlDatabase connection();
    static void closeThreadConnection();
    // Closes every connection this class opened (before the file is replaced or switched).
    static void closeAll();

    // The journal mode the file is in already (byte 18 of the header is 2 in WAL mode): opening
    // a file with it switches nothing under other connections and leaves the file's bytes alone.
    static Journal journalOfFile(const QString &path);

    static QString filePath();
    static Journal journal();

    // A file any station opened as shared carries a mark in its own header, so every station,
    // the one whose folder holds it included, opens it in rollback mode from then on.
    static bool isMarkedShared(QSqlDatabase db);
    static bool markShared(QSqlDatabase db, QString *error = nullptr);

    // How long a statement waits for another connection's lock before it gives up. On a shared
    // file it outlasts several slices of a long read and the saves of other stations.
    static constexpr int busyTimeoutMs = 5000;
    static constexpr int sharedBusyTimeoutMs = 15000;
    static int busyTimeout(Journal journal);
    // Tests shorten every wait to ms; 0 restores the times above.
    static void setBusyTimeoutOverride(int ms);
    static int busyTimeoutOf(const QSqlDatabase &db); // 0 for a connection not opened here

    // Called on the thread that set it, again and again, while that thread's connection waits
    // for another connection's lock: the interface shows the hourglass and repaints. Empty
    // removes it.
    using BusyWait = std::function<void(int waitedMs)>;
    static void setBusyWait(const BusyWait &wait);

    // SQLite's own handle under a connection; null for another driver.
    static sqlite3 *sqliteHandle(const QSqlDatabase &db);

    // SQLite's answer when another connection kept the lock past the wait.
    static bool isLockedError(const QString &error);
    // What the user reads of a failed statement, in Chinese naming the file: another station's
    // lock, a full disk, a read-only or damaged file; any other error with SQLite's words after.
    static QString errorText(const QString &error);
    static QString lockedText();
};

// Closes the worker thread's connection when the worker's run ends.
class ThreadConnection
{
public:
    ThreadConnection() = default;
    ~ThreadConnection() { Database::closeThreadConnection(); }
    ThreadConnection(const ThreadConnection &) = delete;
    ThreadConnection &operator=(const ThreadConnection &) = delete;
    QSqlDatabase db() const { return Database::connection(); }
};
