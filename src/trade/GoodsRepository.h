#pragma once

#include "common/Decimal.h"
#include "core/Sql.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One S_GoodsLib row as an editor holds it: column name -> value, null for an empty field.
// Dates in their stored text form.
using GoodsRow = QVariantMap;

// What cost propagation did to one sale.
struct SaleCostUpdate {
    QString saleNo;
    bool ok = false;
    QString message; // for a failure: the text to show ("更新销售明细：…", "更新销售单出错：…")
};

namespace GoodsRepository {

// Columns of the goods row that the goods editor writes.
const QStringList &editorColumns();

Fetched<GoodsRow> load(QSqlDatabase db, int goodsLibId);
// A new goods of that category, as the editor starts it.
GoodsRow newGoods(int goodsTypeId, const QDate &today);

// Writes the row: a row without GoodsLibId is added (and gets its id), else only the editor
// columns that differ from loaded are written, so a sale stored meanwhile keeps its stock.
// Empty stock, points, warning level and quantity sold are stored as 0.
SqlResult save(QSqlDatabase db, GoodsRow &row, const GoodsRow &loaded = {});

// Whether a goods with this number is stored (the number compared as the column compares).
Fetched<bool> numberExists(QSqlDatabase db, const QString &goodsNo);

// The categories for the editor's list: (GoodsTypeId, TypeName) in id order.
Fetched<QList<QSqlRecord>> goodsTypes(QSqlDatabase db);

enum class CostScope {
    LinesWithoutCost, // propagation of a newly entered cost: lines that have one keep it
    AllLines,         // the cost correction of a date range: every line of the goods
};

// The sales holding lines of this goods without a cost (0 or none), in sale order.
Fetched<QStringList> salesWithoutCost(QSqlDatabase db, int goodsLibId);

// The sales holding lines of this goods, dated within from and to (each bound when valid), in sale order.
Fetched<QStringList> salesOfGoods(QSqlDatabase db, int goodsLibId, const QDate &from = {}, const QDate &to = {});

// Gives the lines of that goods in one sale the cost, then recomputes the sale's profit
// (mrefDef1, from the lines that have a cost) and mintDef1 (-1 when every line has one).
// Lines and header are written in one transaction: a failed header write leaves the lines
// as they were, so the stored profit never disagrees with the lines.
SaleCostUpdate applyCostToSale(QSqlDatabase db, const QString &saleNo, int goodsLibId, const Decimal &cost,
                               CostScope scope = CostScope::LinesWithoutCost);

// After an existing goods got a cost: cost rounded to cents goes to each earlier sale that had
// lines of it without one, one sale at a time; a failure is reported for its sale and the
// others go on. Nothing happens for a zero cost.
QList<SaleCostUpdate> applyCostToSales(QSqlDatabase db, int goodsLibId, const Decimal &cost,
                                       QString *error = nullptr);

} // namespace GoodsRepository
