#pragma once

#include "core/ui/CategoryListDialog.h"

// "商品类别管理": the list of goods categories with add, edit and delete. The modal result is
// 1 when a category was added, changed or deleted, else 2.
class TFManGoodsType : public CategoryListDialog
{
    Q_OBJECT
public:
    explicit TFManGoodsType(QWidget *parent = nullptr);

protected:
    int runEditor(int goodsTypeId) override;
    bool removeCategory(int goodsTypeId) override;
};
