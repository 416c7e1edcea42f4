#include "core/SyncedWrite.h"

namespace SyncedWrite {

namespace {
constexpr int full = 2; // PRAGMA synchronous levels: 0 OFF, 1 NORMAL, 2 FULL, 3 EXTRA
}

bool relax(QSqlDatabase db)
{
    return Sql::exec(db, QStringLiteral("PRAGMA synchronous=NORMAL")).ok;
}

SqlResult through(QSqlDatabase db, const std::function<SqlResult()> &write)
{
    const QVariant level = Sql::scalar(db, QStringLiteral("PRAGMA synchronous"));
    if (!level.isValid() || level.toInt() >= full)
        return write();
    Sql::exec(db, QStringLiteral("PRAGMA synchronous=FULL"));
    const SqlResult written = write();
    Sql::exec(db, QStringLiteral("PRAGMA synchronous=%1").arg(level.toInt()));
    return written;
}

} // namespace SyncedWrite
