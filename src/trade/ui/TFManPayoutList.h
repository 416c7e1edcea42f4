#pragma once

#include "BookWindowKit.h"
#include "common/DateRanges.h"

#include <QDialog>

class DateRangeButtons;
class GridFooter;
class GridView;
class OptionalDateEdit;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class RecordTableModel;

// "支出管理": the expenses and sale fees with their sales' customers; filters, totals, print and
// export. Filled with every expense at creation; a caller may set the caption, the dates and
// the item filter, then query(). The modal result is 1 when an expense changed, else 2.
class TFManPayoutList : public QDialog
{
    Q_OBJECT
public:
    enum Result { Changed = 1, Unchanged = 2 };

    explicit TFManPayoutList(QWidget *parent = nullptr);

    // 查询(&F), and the date buttons.
    void query();
    void pressPeriod(DateRanges::Period period);

    OptionalDateEdit *beginDate() const { return DE_Begin; }
    OptionalDateEdit *endDate() const { return DE_End; }
    QLineEdit *itemFilter() const { return edtPayoutName; }
    RecordTableModel *listModel() const { return m_model; }
    GridView *grid() const { return DBGE_list; }
    GridFooter *footer() const { return m_footer; }
    QMenu *contextMenu() const { return PM_list; }
    // Red: a row not yet paid.
    bool isUnpaidRow(int row) const;

public slots:
    void done(int result) override;

private:
    void updateCommands();
    void BB_appendClick();
    void BB_editClick();
    void BB_deleteClick();
    void BB_printClick();
    void N_customerClick();
    void N_saleClick();

    OptionalDateEdit *DE_Begin;
    OptionalDateEdit *DE_End;
    DateRangeButtons *m_periods;
    QLineEdit *edtPayoutName;
    QLineEdit *edtRemark;
    QCheckBox *chkNotPay;
    QPushButton *btnStat;
    GridView *DBGE_list;
    GridFooter *m_footer;
    QLabel *lblCount;
    QPushButton *BB_append;
    QPushButton *BB_edit;
    QPushButton *BB_delete;
    QPushButton *BB_print;
    QPushButton *BB_export;
    QPushButton *BB_exit;
    QMenu *PM_list;
    QAction *N_customer;
    QAction *N_sale;
    QAction *N_view;
    QAction *N_export;

    RecordTableModel *m_model;
    BookWindowKit::ListPane *m_pane;
    int m_resultCode = Unchanged;
};
