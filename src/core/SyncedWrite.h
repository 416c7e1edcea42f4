#pragma once

#include "core/Sql.h"

#include <QSqlDatabase>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

// A sending run's own connection commits without waiting for the disk (in WAL; a rollback
// journal waits at every commit, but leaves its deletion, the commit point, to the system): a
// kill loses nothing, a power cut may lose the last claims and outcomes (the message waits
// again, or is reported of unknown result). Only the mark that stops a resend is written through
// to the disk, on the run's writer thread while the run talks to the server, or on the run's own
// connection where it is the one mark of a mail.
namespace SyncedWrite {

// Until the connection closes.
bool relax(QSqlDatabase db);

// Runs write with every commit on the disk before it returns, then restores the connection's level.
// On a rollback journal that takes the journal's deletion synced to its folder: a power cut can
// otherwise bring the journal back and roll the commit away. The folder is synced after write
// returns, so write commits what it begins; a failed folder sync fails the whole.
SqlResult through(QSqlDatabase db, const std::function<SqlResult()> &write);

// A write on its way to the disk: the caller works meanwhile and waits before what must come
// after it.
class Pending
{
public:
    Pending() = default;
    explicit Pending(std::future<QString> written);
    // True once what was written is on the disk; the error otherwise. Once only.
    bool wait(QString *error);

private:
    std::future<QString> m_written;
};

// One thread for a run's writes through to the disk, in the order given, on a connection of its
// own to the current file (every commit there waits for the disk, in WAL and rollback alike).
// The thread and its connection live as long as the writer; its end waits for what is queued.
class Writer
{
public:
    Writer();
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    // write runs on the writer's connection; a failed result is what the wait tells.
    Pending submit(std::function<SqlResult(QSqlDatabase)> write);

private:
    void serve();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::packaged_task<QString()>> m_jobs;
    bool m_ending = false;
    std::thread m_thread;
};

} // namespace SyncedWrite
