#pragma once

#include "core/Database.h"
#include "core/Sql.h"

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <memory>

// Another station's save: a connection of its own, on a thread of its own, that takes the write
// lock, runs its statement and holds the lock for a while (or until released) before it commits.
// Begun EXCLUSIVE on a rollback journal, it keeps readers out too, as a station does while it
// writes its pages.
class LockHolder
{
public:
    LockHolder(const QString &path, Database::Journal journal, int holdMs,
               const QString &statement = QStringLiteral("UPDATE s_DBInfo SET UserDefField2 = 'other station'"),
               const QString &begin = QStringLiteral("BEGIN IMMEDIATE"))
    {
        m_thread.reset(QThread::create([=, this] {
            const QString name = QStringLiteral("other-station");
            if (Database::openNamed(name, path, journal)) {
                QSqlDatabase db = QSqlDatabase::database(name, false);
                if (Sql::exec(db, begin) && Sql::exec(db, statement)) {
                    m_held = true;
                    const QDeadlineTimer until(holdMs);
                    while (!m_released && !until.hasExpired())
                        QThread::msleep(5);
                    m_committed = Sql::exec(db, QStringLiteral("COMMIT")).ok;
                }
            }
            Database::closeNamed(name);
            m_done = true;
        }));
        m_thread->start();
    }
    ~LockHolder() { m_thread->wait(); }
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;

    // True once the lock is taken; check done() too, so a failed start is not awaited forever.
    bool held() const { return m_held; }
    bool done() const { return m_done; }
    bool committed() const { return m_committed; }
    // Commits now rather than when the hold is over.
    void release() { m_released = true; }

private:
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_held = false;
    std::atomic<bool> m_done = false;
    std::atomic<bool> m_committed = false;
    std::atomic<bool> m_released = false;
};
