#pragma once

#include "core/Sql.h"

#include <QSqlDatabase>

#include <functional>

// A sending run's own connection commits without waiting for the disk: a kill loses nothing,
// a power cut may lose the last claims and outcomes (the message waits again, or is reported
// of unknown result). Only the mark that stops a resend is written through to the disk, before
// the last of the message leaves; in WAL that also carries every commit before it.
namespace SyncedWrite {

// Until the connection closes.
bool relax(QSqlDatabase db);

// Runs write with every commit on the disk before it returns, then restores the connection's level.
SqlResult through(QSqlDatabase db, const std::function<SqlResult()> &write);

} // namespace SyncedWrite
