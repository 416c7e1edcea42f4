#pragma once

#include "core/Sql.h"

#include <QSqlDatabase>

#include <functional>
#include <future>

// A sending run's own connection commits without waiting for the disk: a kill loses nothing,
// a power cut may lose the last claims and outcomes (the message waits again, or is reported
// of unknown result). Only the mark that stops a resend is written through to the disk, before
// the last of the message leaves; in WAL that also carries every commit before it.
namespace SyncedWrite {

// Until the connection closes.
bool relax(QSqlDatabase db);

// Runs write with every commit on the disk before it returns, then restores the connection's level.
SqlResult through(QSqlDatabase db, const std::function<SqlResult()> &write);

// A write on its way to the disk: the caller works meanwhile and waits before what must come
// after it.
class Pending
{
public:
    Pending() = default;
    explicit Pending(std::future<QString> sync);
    // True once what was written is on the disk; the error otherwise.
    bool wait(QString *error);

private:
    std::future<QString> m_sync;
};

// Runs write as the connection's level allows, then brings it to the disk on another thread (a
// file in WAL); elsewhere as through() does, and the wait is over at once. Nothing is pending
// when write failed.
Pending ahead(QSqlDatabase db, const std::function<SqlResult()> &write, SqlResult *written);

} // namespace SyncedWrite
