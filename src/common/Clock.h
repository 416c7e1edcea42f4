#pragma once

#include <QDate>
#include <QDateTime>

// The one source of "now" and "today" (local time). Tests fix it.
namespace Clock {

QDateTime now();
QDate today();

void setFixed(const QDateTime &moment);
void reset();

} // namespace Clock
