#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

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
        explicit operator bool() const { return ok; }
    };

    // Runs on a fresh connection before anything writes to the file; false closes it again.
    using FirstLook = std::function<bool(QSqlDatabase)>;

    // Opens this thread's connection on path and makes path the file every other thread's
    // connection opens. Never creates a missing file.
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

    static constexpr int busyTimeoutMs = 5000;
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
