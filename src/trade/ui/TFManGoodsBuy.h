#pragma once

#include "common/DateRanges.h"
#include "trade/PurchaseBook.h"

#include <QDialog>

#include <optional>

namespace BookWindowKit {
class ListPane;
}
class DateRangeButtons;
class GridFooter;
class GridView;
class MarkedRowModel;
class OptionalDateEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "商品入库管理(所有供应商)": the purchase orders with their suppliers, filtered by date,
// supplier, remark and payment; opens the purchase editor on a new or a listed order, deletes
// an order with its stock, exports, prints the list or the bills, and opens the line query under
// the same filter. The modal result is 1 when an order was saved, changed or deleted, else 2.
class TFManGoodsBuy : public QDialog
{
    Q_OBJECT
public:
    enum Result { Changed = 1, Unchanged = 2 };

    explicit TFManGoodsBuy(QWidget *parent = nullptr);
    ~TFManGoodsBuy() override;

    // Only this supplier's orders from now on, in every 查询; the supplier box is disabled.
    void showProviderBuys(const QString &providerId);

    // 查询(&F), the period buttons and 只显示未付款记录.
    void query();
    void pressPeriod(DateRanges::Period period);
    // The filter of the last 查询; none before the first.
    const std::optional<PurchaseBook::ListFilter> &lastFilter() const { return m_lastFilter; }

    OptionalDateEdit *beginDate() const { return DE_Begin; }
    OptionalDateEdit *endDate() const { return DE_End; }
    MarkedRowModel *listModel() const { return m_model; }
    GridView *grid() const { return DBGE_list; }
    int resultCode() const { return m_resultCode; }

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    PurchaseBook::ListFilter readFilter() const;
    QString currentBuyNo() const;
    void updateCommands();

    void BB_appendClick();
    void BB_editClick();
    void BB_deleteClick();
    void BB_reportClick();
    void btnDetailClick();
    void N_printListClick();
    void N_printbillClick();

    OptionalDateEdit *DE_Begin;
    OptionalDateEdit *DE_End;
    DateRangeButtons *m_periods;
    QComboBox *cbbProvider;
    QLineEdit *edtRemark;
    QCheckBox *chkNotPay;
    QPushButton *btnStat;
    GridView *DBGE_list;
    GridFooter *m_footer;
    QLabel *lblCount;
    QPushButton *BB_append;
    QPushButton *BB_edit;
    QPushButton *BB_delete;
    QPushButton *btnPringtAll;
    QPushButton *BB_report;
    QPushButton *btnDetail;
    QPushButton *BB_exit;
    QAction *N_printList;
    QAction *N_printbill;

    MarkedRowModel *m_model;
    BookWindowKit::ListPane *m_pane;
    std::optional<PurchaseBook::ListFilter> m_lastFilter;
    int m_providerId = 0;
    int m_resultCode = Unchanged;
};
