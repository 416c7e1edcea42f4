#pragma once

#include "common/Decimal.h"
#include "core/Sql.h"

#include <QSqlDatabase>
#include <QVariant>

// What a sale does outside its own rows: the goods' stock and sold quantity and the customer's
// points. Each reads the row as stored now, inside the caller's write transaction, and writes
// the exact decimal result, so giving back what a sale took restores the stored value to the
// last digit instead of drifting in binary floating point.
namespace SaleEffects {

// SaleAmount up and GoodsStock down by sold (negative: given back), each rounded to the places
// quantities are kept to; empty columns count 0. With a lastSaleDate, LastSaleDate is set too.
// A goods no longer stored is left alone.
SqlResult moveGoods(QSqlDatabase db, const QVariant &goodsLibId, const Decimal &sold, const QVariant &lastSaleDate = {});

// NowPoint, and TotalPoint when withTotal, moved by delta and rounded to cents; empty counts 0.
// A customer no longer stored is left alone.
SqlResult movePoints(QSqlDatabase db, const QVariant &customId, const Decimal &delta, bool withTotal = true);

} // namespace SaleEffects
