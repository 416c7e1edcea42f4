#pragma once

#include "common/DateRanges.h"
#include "trade/SaleBook.h"

#include <QColor>
#include <QDialog>

#include <functional>

class DateRangeButtons;
class GridFooter;
class GridHoverPanel;
class GridLayoutKeeper;
class GridView;
class OptionalDateEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class RecordTableModel;
class TfrmSaleDetail;

// "商品销售管理": the sales orders with their customers, money, payment state, fees and profit;
// filters, marks a sale paid, deletes a sale with everything hanging on it, exports and prints
// the list. The modal result is 1 when a sale was added, changed or deleted, else 2.
class TFManGoodsSale : public QDialog
{
    Q_OBJECT
public:
    enum Result { Changed = 1, Unchanged = 2 };

    // How the list reaches the sale editor, registered by the editor: each opens it modally
    // ("商品销售登记" for a new sale of that customer, empty for none; "查看销售登记单" for a
    // stored sale) and returns its modal result. Without them 销售登记 and 查看 stay disabled.
    struct SaleEditor {
        std::function<int(QWidget *parent, const QString &customId)> newSale;
        std::function<int(QWidget *parent, const QString &saleNo)> viewSale;
    };
    static void setSaleEditor(const SaleEditor &editor);
    // A new sale for the customer through the registered editor; -1 when none is registered.
    static int openNewSale(QWidget *parent, const QString &customId);
    static bool hasSaleEditor();
    // A stored sale through the registered editor; -1 when none is registered.
    static int viewSale(QWidget *parent, const QString &saleNo);
    static bool hasSaleViewer();

    explicit TFManGoodsSale(QWidget *parent = nullptr);
    ~TFManGoodsSale() override;

    // Only this customer's sales from now on, the date buttons included; new sales are theirs.
    void showCustomSales(const QString &customId, const QString &customName);
    QString customFilterId() const { return m_customFilterId; }

    // 查询(&F) and the date buttons.
    void query();
    void pressPeriod(DateRanges::Period period);

    OptionalDateEdit *beginDate() const { return DE_Begin; }
    OptionalDateEdit *endDate() const { return DE_End; }
    RecordTableModel *listModel() const { return m_model; }
    GridView *grid() const { return DBGE_list; }
    GridFooter *footer() const { return m_footer; }
    TfrmSaleDetail *saleDetail() const { return frmSaleDetail1; }
    int resultCode() const { return m_resultCode; }
    // The text colour of a list row, as drawn.
    QColor rowTextColour(int row, bool selected) const;
    // What the hover preview does for the mouse over that grid cell (viewport position).
    void hoverAt(const QPoint &viewportPos);

    static QString layoutFileName() { return QStringLiteral("GLManGoodsSale.ini"); }
    static QString layoutSection() { return QStringLiteral("Sec_sale"); }
    // The preview's bottom stays at or above this line of the list panel.
    static constexpr int previewBottomLimit = 497;

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    void buildMenu();
    SaleBook::ListFilter readFilter() const;
    void openStatement(const SaleBook::Statement &statement, bool keepSort);
    void afterOpen();
    void updateCommands();
    QString currentSaleNo() const;

    void BB_appendClick();
    void appendForRowCustomer();
    void BB_viewClick();
    void N_customerClick();
    void N_sortByCustomerClick();
    void N_showGreenClick();
    void BB_setPayClick();
    void BB_deleteClick();
    void N_printListClick();
    void N_printBillClick();
    void BB_exportClick();

    OptionalDateEdit *DE_Begin;
    OptionalDateEdit *DE_End;
    DateRangeButtons *m_periods;
    QLineEdit *edtRemark;
    QComboBox *cbbHowSend;
    QLineEdit *edtPhone;
    QComboBox *cbbHowPay;
    QComboBox *cbbSaleName;
    QLineEdit *edtCustomName;
    QCheckBox *chkNotRecieve;
    QPushButton *btnQuery;
    QWidget *m_listPanel;
    GridView *DBGE_list;
    GridFooter *m_footer;
    TfrmSaleDetail *frmSaleDetail1;
    QLabel *lblCount;
    QLabel *lblFooterRecieve;
    QLabel *lblFooterNotRecieve;
    QPushButton *BB_append;
    QPushButton *BB_view;
    QPushButton *BB_setPay;
    QPushButton *BB_delete;
    QPushButton *BB_print;
    QPushButton *BB_express;
    QPushButton *BB_export;
    QPushButton *BB_close;
    QMenu *PM_sale;
    QAction *N_append;
    QAction *N_view;
    QAction *N_customer;
    QAction *N_sortByCustomer;
    QAction *N_showGreen;
    QAction *N_setPay;
    QAction *N_delete;
    QAction *N_express;
    QAction *N_printList;
    QAction *N_printBill;

    RecordTableModel *m_model;
    GridLayoutKeeper *m_layout;
    SaleBook::Statement m_statement;
    QString m_customFilterId;
    int m_resultCode = Unchanged;
    GridHoverPanel *m_hover;
};
