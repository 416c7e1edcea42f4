#pragma once

#include <QDialog>

class OptionalDateEdit;
class QLineEdit;

// "修改成本单价": a new unit cost for one goods in every sale of a date range, each sale's
// profit recomputed. Returns 1 after a correction ran.
class TFModiCost : public QDialog
{
    Q_OBJECT
public:
    explicit TFModiCost(QWidget *owner = nullptr);

    void setGoodsId(const QString &goodsLibId);

private:
    void btnModiClick();

    int m_goodsLibId = 0;
    QLineEdit *edtCost;
    OptionalDateEdit *dtpBegin;
    OptionalDateEdit *dtpEnd;
};
