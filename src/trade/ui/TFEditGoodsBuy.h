#pragma once

#include "trade/GoodsPickTarget.h"
#include "trade/ProviderPickTarget.h"
#include "trade/PurchaseDraft.h"

#include <QDialog>

class GoodsEntry;
class KeyBurstDetector;
class PurchaseLinesModel;
class QButtonGroup;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

// "商品入库登记" / "查看入库登记单": enters a new purchase (newBuy) or shows a saved one
// (EditState). Goods come by number, name, pinyin, the goods picker or a scanner; the cost of
// each line from the cost rule. Returns 1 when anything was stored while open, else 2.
class TFEditGoodsBuy : public QDialog, public GoodsPickTarget, public ProviderPickTarget
{
    Q_OBJECT
    Q_INTERFACES(GoodsPickTarget ProviderPickTarget)
public:
    enum Result { Stored = 1, Unchanged = 2 };

    explicit TFEditGoodsBuy(QWidget *owner = nullptr);
    ~TFEditGoodsBuy() override;

    void newBuy();
    bool EditState(const QString &buyNo);
    void setPickedGoodsId(const QString &goodsLibId);
    void setPickedProviderId(const QString &providerId);
    // A saved order's bill in BuyBill.rmf: previewed, or printed without a dialog.
    void printBill(bool preview);
    // 追加入库商品 and 修改已入库商品 (on the current line) of a saved order: the line dialog
    // stores the line with the order's total, then the order is shown again on that line.
    void appendSavedLine();
    void changeSavedLine();

    // GoodsPickTarget
    void setPickedGoods(const GoodsPick &goods) override { setPickedGoodsId(QString::number(goods.goodsLibId)); }
    // ProviderPickTarget
    void setPickedProvider(int providerId) override { setPickedProviderId(QString::number(providerId)); }

    const PurchaseDraft &draft() const { return m_draft; }
    bool isNewBuy() const;
    int resultCode() const { return m_result; }
    KeyBurstDetector &scanner();
    QTableView *grid() const { return DBGE_Slave; }
    PurchaseLinesModel *linesModel() const { return m_model; }
    // A cell committed as a clerk would, with the cursor on that line.
    void editCell(int row, int column, const QString &text);
    bool saveBuy();

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void loadProviders(int selectId);
    void showHeader();
    void readHeader();
    void showTotals();
    void lockHeader(bool locked);
    void lockLines();
    void setCostStyle(CostRule rule);

    void cellEdited(int row, int column, const QString &text);
    void afterLineChange(int row);
    int currentRow() const;
    void goToCell(int row, int column);
    bool fillLineFromGoods(int row, const QSqlRecord &goods);

    void SB_ProviderClick();
    void SB_EditClick();
    void SB_EditSaveClick();
    void deleteSavedLine();
    void showSavedLine(int buySlaveId);
    void gridMenu(const QPoint &pos);

    PurchaseDraft m_draft;
    PurchaseLinesModel *m_model;
    GoodsEntry *m_entry = nullptr;
    int m_result = Unchanged;
    int m_pickedProviderId = 0;

    QLineEdit *DBE_BuyNo;
    QDateEdit *DBDE_BuyDate;
    QComboBox *DBCB_PID;
    QPushButton *SB_Provider;
    QLineEdit *DBE_BuySubject;
    QLineEdit *DBE_BuyRemark;
    QLineEdit *DBE_PayDate;
    QLabel *lblIsPay;
    QPushButton *SB_Edit;
    QPushButton *SB_EditSave;
    QTableView *DBGE_Slave;
    QLabel *lblFooter;
    QFrame *Pjq;
    QRadioButton *RadioButton1;
    QRadioButton *RadioButton2;
    QRadioButton *RadioButton3;
    QRadioButton *RadioButton4;
    QButtonGroup *m_rules;
    QPushButton *BB_Save;
    QPushButton *btnPrnPreview;
    QPushButton *btnPrintOK;
    QPushButton *btnReportSetup;
    QPushButton *bb_exit;
};
