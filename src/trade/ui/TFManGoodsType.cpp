/*
 * Lists the goods categories and connects the shared CategoryListDialog to the goods tables. The
 * base class is given the columns, key field and list statement, and two overrides supply the
 * editing and the deleting of one category by its id.
 */
#include "TFManGoodsType.h"

#include "TFEditGoodsType.h"
#include "core/Database.h"
#include "core/ui/Prompt.h"
#include "trade/GoodsTypes.h"

TFManGoodsType::TFManGoodsType(QWidget *parent)
    : CategoryListDialog(parent,
                         {GridColumn::text(QStringLiteral("TypeNo"), QStringLiteral("类别编号")),
                          GridColumn::text(QStringLiteral("TypeName"), QStringLiteral("类别名称")),
                          GridColumn::text(QStringLiteral("TypeRemark"), QStringLiteral("备注"))},
                         QStringLiteral("GoodsTypeId"), GoodsTypes::listStatement())
{
    setObjectName(QStringLiteral("TFManGoodsType"));
    setWindowTitle(QStringLiteral("商品类别管理"));
}

// Id 0 asks for a new category. The return value is the saved category's id, or 0 when the editor
// ended with any result other than Saved.
int TFManGoodsType::runEditor(int goodsTypeId)
{
    TFEditGoodsType editor(this);
    if (goodsTypeId == 0)
        editor.startNew();
    else
        editor.EditState(QString::number(goodsTypeId));
    return editor.exec() == TFEditGoodsType::Saved ? editor.type().goodsTypeId : 0;
}

bool TFManGoodsType::removeCategory(int goodsTypeId)
{
    QString error;
    // Only Deleted yields true; a category still holding goods and a failed delete each show their
    // own message first.
    switch (GoodsTypes::remove(Database::connection(), goodsTypeId, &error)) {
    case GoodsTypes::DeleteOutcome::Deleted:
        return true;
    case GoodsTypes::DeleteOutcome::HasGoods:
        Prompt::warn(this, GoodsTypes::hasGoodsText());
        break;
    case GoodsTypes::DeleteOutcome::Failed:
        Prompt::error(this, QStringLiteral("删除出错。\r\n\r\n") + error);
        break;
    }
    return false;
}
