#pragma once

#include <QString>

// The contact records of one customer: its history rows that are neither special reminders
// ("notice") nor memos ("remark"), newest record number first. One value to bind: the CustomId.
namespace ContactRecords {
QString listStatement();
} // namespace ContactRecords
