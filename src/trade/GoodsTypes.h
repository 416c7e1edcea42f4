#pragma once

#include "core/Sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The goods categories, S_GoodsType. Names may repeat, so a category is always known by its
// GoodsTypeId.
struct GoodsType {
    int goodsTypeId = 0; // 0: not stored yet
    QString typeNo;
    QString typeName;
    QString typeRemark;
};

namespace GoodsTypes {

// Every category in the order of its number as text, then of its id.
Fetched<QList<GoodsType>> list(QSqlDatabase db);
Fetched<GoodsType> load(QSqlDatabase db, int goodsTypeId);
Fetched<bool> nameExists(QSqlDatabase db, const QString &typeName);
// Adds a category without id (and gives it its id) or writes a stored one.
SqlResult save(QSqlDatabase db, GoodsType &type);

enum class DeleteOutcome { Deleted, HasGoods, Failed };
// Deletes the category unless goods are filed in it; the check and the delete are one
// write transaction.
DeleteOutcome remove(QSqlDatabase db, int goodsTypeId, QString *error = nullptr);

QString listStatement();
inline QString hasGoodsText() { return QStringLiteral("该商品类别下已经录入商品，不能删除！"); }
inline QString noneYetText()
{
    return QStringLiteral("还没有商品类别。\r\n请先在“商品信息”窗口点“管理商品类别”添加商品类别。");
}

} // namespace GoodsTypes
