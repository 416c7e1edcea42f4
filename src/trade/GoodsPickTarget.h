#pragma once

#include <QObject>
#include <QString>

// The goods a picker hands over.
struct GoodsPick {
    int goodsLibId = 0;
    QString goodsNo;
    QString goodsName;
    QString size; // StrDef1, 规格型号
};

// A window that opens the goods picker as its owner and takes the goods picked there. The
// picker finds it by casting its owner; an owner that is no target gets the goods editor.
class GoodsPickTarget
{
public:
    virtual ~GoodsPickTarget() = default;
    virtual void setPickedGoods(const GoodsPick &goods) = 0;
};

#define GoodsPickTarget_iid "tavoli.trade.GoodsPickTarget"
Q_DECLARE_INTERFACE(GoodsPickTarget, GoodsPickTarget_iid)
