#pragma once

#include "customers/ui/CustomerPickTarget.h"
#include "trade/GoodsPickTarget.h"
#include "trade/SaleDraft.h"

#include <QDialog>

#include <optional>

class BillStyleBox;
class GoodsEntry;
class KeyBurstDetector;
class QButtonGroup;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableView;
class SaleLinesModel;

// "商品销售登记" / "查看销售登记单": enters a new sale (newSale) or shows a stored one
// (EditState). Goods come by number, name, pinyin, the goods picker or a scanner; the customer
// only through the customer picker. Returns 1 when anything was stored while open, else 2.
class TFEditGoodsSale : public QDialog, public CustomerPickTarget, public GoodsPickTarget
{
    Q_OBJECT
    Q_INTERFACES(GoodsPickTarget)
public:
    enum Result { Stored = 1, Unchanged = 2 };

    explicit TFEditGoodsSale(QWidget *owner = nullptr);
    ~TFEditGoodsSale() override;

    void newSale(const QString &customId);
    bool EditState(const QString &saleNo);
    void setCustom(const QString &customId);
    void setPickedGoodsId(const QString &goodsLibId);
    void setNewTotal(const Decimal &total);
    bool saveSale(bool quiet);
    // The saved sale as a bill in the chosen style: preview, or print through the print dialog.
    void printSaleOrder(bool preview);
    // The fees button's caption from the sale's fee rows; their rounded sum.
    Decimal refreshFees();

    // CustomerPickTarget
    Wants pickWants() const override { return Wants::CustomId; }
    void takePickedCustomer(const QString &value) override { setCustom(value); }
    // GoodsPickTarget
    void setPickedGoods(const GoodsPick &goods) override { setPickedGoodsId(QString::number(goods.goodsLibId)); }

    // Ctrl+F9: a new sale for [OTHER] DefaultCustom when exactly one customer has that id.
    static void quickSale(QWidget *owner);
    static QString quickSaleCustomer(QSqlDatabase db, const QString &defaultCustom, QString *error = nullptr);

    const SaleDraft &draft() const { return m_draft; }
    bool isNewSale() const;
    int resultCode() const { return m_result; }
    QString currentSaleNo() const { return m_currentSaleNo; }
    KeyBurstDetector &scanner();
    QTableView *grid() const { return DBGE_Slave; }
    SaleLinesModel *linesModel() const { return m_model; }
    // A cell committed as a cashier would, with the cursor on that line.
    void editCell(int row, int column, const QString &text);

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void loadPickLists();
    void showHeader();
    void btnDecMoneyClick();
    void showTotals();
    void showCustomer();
    void setNewSaleMode(bool isNew);
    void lockHeader(bool locked);
    void applyPriceModeClick(int mode);
    void readHeader();

    void cellEdited(int row, int column, const QString &text);
    void afterLineChange(int row);
    int currentRow() const;
    void goToCell(int row, int column);

    bool fillLineFromGoods(int row, const QSqlRecord &goods);
    void followUpClick();
    void smsClick();

    void customClick();
    void btnSaveClick();
    void savePrintClick();
    void selectStyleOfPriceMode();
    void btnBatchDiscountClick();
    void btnModiClick();
    void btnSaveModiClick();
    void SBPayoutClick();
    void btnRecieveClick();
    void editPickList(QComboBox *combo, const QString &file, const QString &caption);
    void editSalespeople();
    void gridMenu(const QPoint &pos);
    void showChangeCalculator(const Decimal &due);
    // 应收 of the change calculator, and 找零 from what was typed into 收款.
    void setDue(const Decimal &due);
    void showChange();

    SaleDraft m_draft;
    std::optional<SaleCustomer> m_customer;
    SaleLinesModel *m_model;
    GoodsEntry *m_entry = nullptr;
    QString m_currentSaleNo;
    int m_result = Unchanged;
    bool m_saved = false;

    QLineEdit *E_SaleNo;
    QDateEdit *DE_SaleDate;
    QPushButton *btnCustom;
    QLineEdit *DBCB_PID;
    QPushButton *btnSelectCustom;
    QLineEdit *E_NowPoint;
    QLineEdit *E_ClassName;
    QComboBox *cbbSend;
    QComboBox *cbbPay;
    QComboBox *cbbWhoSale;
    QPushButton *btnSendList;
    QPushButton *btnPayList;
    QPushButton *btnNameList;
    QLineEdit *E_InvoiceDate;
    QLineEdit *E_ContractNo;
    QLineEdit *DBEdit2;
    QLineEdit *E_SaleMoney;
    QLineEdit *E_RecieveMoney;
    QLineEdit *E_NotRecieveMoney;
    QLineEdit *E_SendDate;
    QLabel *lblIsPay;
    QRadioButton *rbRetail;
    QRadioButton *rbWhole;
    QButtonGroup *Dbrg_retail;
    QFrame *p_card;
    QLineEdit *E_CardType;
    QLineEdit *E_RemainMoney;
    QLineEdit *E_RemainCount;
    QLineEdit *E_DecMoney;
    QLineEdit *E_DecCounter;
    QPushButton *btnDecMoney;
    QTableView *DBGE_Slave;
    QLabel *lblFooter;
    QFrame *PHelpMoney;
    QLineEdit *c1;
    QLineEdit *c2;
    QLineEdit *c3;
    QPushButton *BB_save;
    QPushButton *BB_savePrint;
    QPushButton *btnPreview;
    QPushButton *BB_print;
    QPushButton *btnBatchDiscount;
    QPushButton *btnModi;
    QPushButton *btnSaveModi;
    QPushButton *SBPayout;
    QPushButton *btnRecieve;
    QPushButton *btnDefaultReport;
    QPushButton *btnRetail;
    QPushButton *btn1;
    QPushButton *btnTools;
    QPushButton *bb_exit;
    QMenu *m_toolsMenu;
    BillStyleBox *m_billStyle;
};
