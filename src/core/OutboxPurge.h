#pragma once

#include "Sql.h"

#include <QSqlDatabase>

// Removes exact duplicates from the SMS outbox (same number and same text, compared byte for
// byte): of each group only the row with the highest ReadySmsId stays. One statement.
namespace OutboxPurge {

SqlResult removeDuplicates(QSqlDatabase db);

} // namespace OutboxPurge
