#pragma once

// Counts the write transactions of every SQLite connection the process opens from the first
// call on (the sender's run and its writer thread among them): what a save costs in waits for
// the disk, read without touching the code that writes.

#include <sqlite3.h>

#include <atomic>

namespace WriteTransactions {

inline std::atomic<long long> &counter()
{
    static std::atomic<long long> commits{0};
    return commits;
}

inline int countCommit(void *)
{
    ++counter();
    return 0; // the commit goes ahead
}

inline int hookConnection(sqlite3 *db, const char **, const sqlite3_api_routines *)
{
    sqlite3_commit_hook(db, countCommit, nullptr);
    return SQLITE_OK;
}

// Before the connections to count are opened.
inline void countFromNowOn()
{
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(hookConnection));
}

inline long long sofar()
{
    return counter().load();
}

} // namespace WriteTransactions
