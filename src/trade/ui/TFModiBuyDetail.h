#pragma once

#include "trade/GoodsPickTarget.h"
#include "trade/PurchaseSaver.h"

#include <QDialog>

class GoodsNumberBox;
class QLineEdit;
class QPushButton;
class QToolButton;

// "修改入库明细": adds one line to a saved purchase or changes one of its lines, stored at once
// in its own transaction with the goods' stock and prices and the order's total; a change
// writes only the boxes the user changed. After 保存 the boxes are locked, whether the save
// succeeded or not. The modal result is 1 when a line was
// stored, else 2.
class TFModiBuyDetail : public QDialog, public GoodsPickTarget
{
    Q_OBJECT
    Q_INTERFACES(GoodsPickTarget)
public:
    enum Result { Stored = 1, Unchanged = 2 };

    explicit TFModiBuyDetail(QWidget *parent = nullptr);

    void addLine(const QString &buyNo);
    // False (with the error shown) when the line cannot be read.
    bool editLine(const QString &buySlaveId);
    void setPickedGoodsId(const QString &goodsLibId);
    void setPickedGoods(const GoodsPick &goods) override;

    // The BuySlaveID of the line just added or changed; 0 before a save.
    int savedLineId() const { return m_savedLineId; }
    QString priceFormat() const { return m_priceFormat; }

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    bool fillFromGoods(int goodsLibId);
    void calcMoney();
    void btnSaveClick();
    void lockFields();
    PurchaseSaver::LineTexts shownTexts() const;

    QLineEdit *btnGoodsNo;
    QToolButton *btnPickGoods;
    QLineEdit *dbedtGoodsName;
    QLineEdit *DBEdit1;
    QLineEdit *dbedtGoodsUnit;
    QLineEdit *DBNE_Amount;
    QLineEdit *DBNE_price;
    QLineEdit *DBNumberEditEh1;
    QLineEdit *DBNumberEditEh4;
    QLineEdit *DBE_Remark;
    QPushButton *btnSave;
    QPushButton *btnClose;
    GoodsNumberBox *m_goodsBox;

    bool m_adding = true;
    QString m_buyNo;
    int m_lineId = 0;
    int m_goodsId = 0;
    QString m_priceFormat = QStringLiteral("0.00");
    int m_savedLineId = 0;
    PurchaseSaver::LineTexts m_shown; // the boxes as the line or the goods filled them
    int m_resultCode = Unchanged;
};
