#pragma once

#include "core/Sql.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// What the goods catalogue does to goods besides editing one.
namespace GoodsCatalogue {

enum class DeleteOutcome { Deleted, HasSales, HasPurchases, Missing, Failed };

// Deletes a goods unless sale or purchase lines use it. The check and the delete are one
// write transaction, so a sale saved meanwhile on another station cannot end up pointing at
// a deleted goods.
DeleteOutcome deleteGoods(QSqlDatabase db, int goodsLibId, QString *error = nullptr);
// The warning for a refused delete ("… 已经有销售记录，不能删除！"); empty otherwise.
QString refusalText(const QString &goodsName, DeleteOutcome outcome);

// How many goods have no cost (0 or empty).
Fetched<int> countWithoutCost(QSqlDatabase db);

// Gives every goods without pinyin initials those of its name, in one transaction; the
// count of goods filled.
Fetched<int> fillMissingPinyin(QSqlDatabase db);

// Goods without a stock figure get 0 (after an import left the column out).
SqlResult fillMissingStock(QSqlDatabase db);

// The mark of a list row.
enum class RowMark { None, LowStock, NoCost };
// A warning level above 0 and not below the stock (both rounded to whole numbers, empty as 0)
// is low; a cost that rounds to 0 cents (or none) wins over it.
RowMark rowMark(const QVariant &goodsStock, const QVariant &riskyStock, const QVariant &buyNowPrice);

// The pinyin look-up of the search box: GOODSPY, GoodsName, StrDef1 by GOODSPY.
QString pinyinLookupStatement();

} // namespace GoodsCatalogue
