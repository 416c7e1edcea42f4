#pragma once

#include "core/Sql.h"

#include <QString>

// The contact records of one customer: its history rows that are neither special reminders
// ("notice") nor memos ("remark"), newest record number first. One value to bind: the CustomId.
namespace ContactRecords {
QString listStatement();

// The customer a history row (contact record, special reminder or memo) belongs to, as the
// reminders of those rows name it by its CHistoryID.
Fetched<int> customerOf(QSqlDatabase db, const QString &historyId);
} // namespace ContactRecords
