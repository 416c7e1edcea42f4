#pragma once

#include "core/Sql.h"

#include <QSqlDatabase>

#include <functional>

// The steps as one write transaction: all of them, or none when a step or the commit fails.
// The result is the steps' own (its lastInsertId kept) once committed.
SqlResult inWriteTransaction(QSqlDatabase db, const std::function<SqlResult()> &steps);
