#pragma once

#include "Sql.h"

#include <QSqlDatabase>
#include <QString>

// SQLite cannot change a column's type in place: the table is written anew with the new type,
// its rows, its indexes and its AutoNumber counter carried over. Runs inside the caller's
// transaction; table and column names come from code, never from input.
namespace TableRebuild {

SqlResult changeColumnType(QSqlDatabase db, const QString &table, const QString &column, const QString &newType);

} // namespace TableRebuild
