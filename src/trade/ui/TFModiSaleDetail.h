#pragma once

#include "common/Decimal.h"
#include "trade/GoodsPickTarget.h"

#include <QDialog>
#include <QHash>

#include <optional>

class GoodsNumberBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// "修改销售明细": adds one line to a saved sale or changes one of its lines, stored at once in
// its own transaction. After 保存 every box is locked, whether the save succeeded or not. The
// modal result is 1 when a line was stored, else 2.
class TFModiSaleDetail : public QDialog, public GoodsPickTarget
{
    Q_OBJECT
    Q_INTERFACES(GoodsPickTarget)
public:
    enum Result { Stored = 1, Unchanged = 2 };

    explicit TFModiSaleDetail(QWidget *parent = nullptr);

    // 1 takes wholesale prices ("【批发】"), anything else retail ("【零售】").
    void setPriceMode(int mode);
    void addLine(const QString &saleNo);
    // False (with the error shown) when the line cannot be read.
    bool editLine(const QString &saleSlaveId);
    void setPickedGoodsId(const QString &goodsLibId);
    void setPickedGoods(const GoodsPick &goods) override;

    bool isAddMode() const { return m_adding; }
    // The SaleSlaveID of the line just added or changed; 0 before a save.
    int savedLineId() const { return m_savedLineId; }
    QString priceFormat() const { return m_priceFormat; }

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    bool fillFromGoods(int goodsLibId);
    // The unit cost the line carries, or why a stored one cannot be carried.
    void takeCost(const QVariant &stored);
    // The goods' points of one piece, or why they cannot be: the points of an amount follow them.
    void takeGoodsPoint(const QVariant &stored);
    // A stored figure into its box; one that is no number shows as stored and is refused by the
    // box's name until typed over.
    void showStored(QLineEdit *box, const QVariant &stored, const QString &label, const QString &shown);
    void clearRefused(QLineEdit *box) { m_storedRefused.remove(box); }
    void setPriceDecimals(const QVariant &decimals);
    void amountChanged();
    void priceChanged();
    void discountChanged();
    void moneyChanged();
    // The money of quantity, price and discount, or a warning when it does not fit.
    void showLineMoney();
    void BB_saveClick();
    void lock();

    QLineEdit *btnGoodsNo;
    QToolButton *btnPickGoods;
    QLineEdit *edtGoodsName;
    QLineEdit *edtUnit;
    QLineEdit *edtSize;
    QLineEdit *DBNE_Amount;
    QLineEdit *DBNE_price;
    QLineEdit *edtDiscount;
    QLineEdit *DBE_Money;
    QLineEdit *DBE_Point;
    QLineEdit *DBE_Remark;
    QLabel *lblWholeRetail;
    QPushButton *BB_save;
    QPushButton *BB_close;
    GoodsNumberBox *m_goodsBox;

    bool m_adding = true;
    QString m_saleNo;
    int m_lineId = 0;
    int m_goodsId = 0;
    int m_priceMode = 0;
    bool m_filling = false;     // boxes filled from a line or goods
    bool m_settingMoney = false; // the discount rule sets the money
    bool m_settingDiscount = false; // the money rule sets the discount
    bool m_moneyTooLarge = false;   // quantity, price and discount make a money that does not fit
    bool m_discountOutOfRange = false; // the typed money makes a discount outside 0..1
    Decimal m_goodsPoint;
    QString m_goodsPointRefused; // the goods' points of one piece are no number, named by the goods
    std::optional<Decimal> m_unitCost;
    QString m_costRefused; // the stored cost is no number: the save refuses the line
    QString m_priceRefused; // the stored price is no number: refused until one is typed
    QHash<QLineEdit *, QString> m_storedRefused; // other boxes showing a stored figure that is no number
    QString m_priceFormat = QStringLiteral("0.00");
    int m_savedLineId = 0;
    int m_resultCode = Unchanged;
};
