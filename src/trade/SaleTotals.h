#pragma once

#include "core/Sql.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

// The stored header of a saved sale brought back in line with its stored lines.
namespace SaleTotals {

// SaleMoney = the lines' money summed and rounded to cents; RECIEVEMONEY rounded and kept;
// NOTRECIEVEMONEY = the rest. An open rest clears SendDate; a settled sale without one gets
// today. Plain statements on db: inside the caller's transaction they share its fate.
SqlResult recomputeSavedTotals(QSqlDatabase db, const QString &saleNo, const QDate &today);

} // namespace SaleTotals
