#pragma once

#include "core/Sql.h"
#include "trade/GoodsFilter.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

// How the sale editor finds the goods of a typed number, name, pinyin or scanned code. Typed
// text is a bound value; the contains form takes "%" and "_" as themselves.
namespace SaleGoodsLookup {

Fetched<int> count(QSqlDatabase db, const GoodsFilter &filter);
// The first goods the filter lists.
Fetched<QSqlRecord> first(QSqlDatabase db, const GoodsFilter &filter);
Fetched<QSqlRecord> byId(QSqlDatabase db, int goodsLibId);

// A character that is not plain ASCII: a Chinese name, never pinyin initials.
bool hasDoubleByteChar(const QString &text);

} // namespace SaleGoodsLookup
