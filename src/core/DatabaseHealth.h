#pragma once

#include <QSqlDatabase>
#include <QString>

// A look at the database file before anything writes to it: a damaged file is better restored
// than upgraded, and a read-only one cannot keep a single save.
struct DatabaseHealth {
    bool damaged = false;
    bool readOnly = false;
    bool unreadable = false;  // there, but not to be read by this user
    bool notDatabase = false; // no SQLite database at all: overwritten, or another kind of file
    QString detail; // the integrity check's first finding when damaged
    QString path;

    bool sound() const { return !damaged && !readOnly && !unusable(); }
    // Nothing can be read from the file: only a restore (or the user's own repair) helps.
    bool unusable() const { return unreadable || notDatabase; }

    // Reading every page costs about 2.5 ms a megabyte (bench/health_check); past this size
    // only the tables that the start and the login read are checked, in a few milliseconds.
    static constexpr qint64 fullCheckLimit = 8 * 1024 * 1024;

    // Never changes the file and leaves no -wal or -shm beside one that had none. A file that is
    // not a database at all is left to the connection, which reports it.
    static DatabaseHealth inspect(const QString &path, qint64 fullCheckUpTo = fullCheckLimit);

    // The same check on a connection already open on path, before anything wrote through it.
    // Only for a file that is writable and has no journal waiting beside it: reading such a
    // file through a writing connection changes nothing in it.
    static DatabaseHealth check(QSqlDatabase db, const QString &path, qint64 fullCheckUpTo = fullCheckLimit);
    static bool checkableInPlace(const QString &path);

    // A file no one may write: no write bit at all counts too, since root ignores the bits and
    // would otherwise write a file its owner marked read-only.
    static bool isReadOnlyFile(const QString &path);
    // The same for reading: no read bit at all counts too.
    static bool isUnreadableFile(const QString &path);

    // "file:" address that opens path read-only; immutable when no journal waits beside it, so
    // SQLite neither locks nor makes a -shm for a file in WAL mode.
    static QString readOnlyUri(const QString &path);
};
