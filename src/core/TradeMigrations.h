#pragma once

#include "Sql.h"

#include <QSqlDatabase>
#include <QString>

// Data migrations of the trade book that run after a schema step and that the trade windows
// reuse. None opens a transaction of its own: the caller decides the unit of work.
namespace TradeMigrations {

// Goods without a cost price take their last purchase price as cost.
SqlResult fillGoodsCostFromPurchasePrice(QSqlDatabase db);
// Every sale line takes its goods' cost price (null when the goods have none).
SqlResult fillSaleLineCosts(QSqlDatabase db);
// Profit of every sale that has lines with a cost price: the sum of line money minus quantity
// times cost, rounded to cents, into mrefDef1, with mintDef1 = -1. Sales without such lines are
// left as they are.
SqlResult storeSaleProfits(QSqlDatabase db);
// Fees of every sale: the sum of the expenses that name it, rounded to cents, into mrefDef2.
SqlResult storeSaleFees(QSqlDatabase db);
// GOODSPY of every goods row from the pinyin initials of its name.
SqlResult fillGoodsPinyin(QSqlDatabase db);
// Paid and unpaid amounts of every sale from its completion date, and one receipt row for each
// sale that was fully paid.
SqlResult makeReceiptsFromSales(QSqlDatabase db);

} // namespace TradeMigrations
