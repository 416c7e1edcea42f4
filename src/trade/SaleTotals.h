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

// The header after the sale's receipts (S_RECIEVELIST): when their rounded sum differs from
// RECIEVEMONEY, RECIEVEMONEY = that sum, NOTRECIEVEMONEY = SaleMoney - sum, and SendDate is
// today when nothing is left open, else empty. A sale that is gone changes nothing. Plain
// statements, for the transaction of the receipt write.
struct ReceiptsApplied {
    SqlResult result;
    bool changed = false; // the header was written
    bool settled = false; // and nothing is left open
};
ReceiptsApplied applyReceipts(QSqlDatabase db, const QString &saleNo, const QDate &today);

// mrefDef2 = the sale's fee rows (S_PayoutList) summed and rounded to cents, 0 without any.
SqlResult applyFees(QSqlDatabase db, const QString &saleNo);

} // namespace SaleTotals
