#pragma once

#include "BookWindowKit.h"
#include "common/DateRanges.h"

#include <QDialog>

class DateRangeButtons;
class GridFooter;
class GridView;
class OptionalDateEdit;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class RecordTableModel;

// "其它收入管理": income that is not a sale; filters, total, print and export. Filled with every
// row at creation. The modal result is 1 when a row was added, changed or deleted, else 2.
class TFManIncomeList : public QDialog
{
    Q_OBJECT
public:
    enum Result { Changed = 1, Unchanged = 2 };

    explicit TFManIncomeList(QWidget *parent = nullptr);

    void query();
    void pressPeriod(DateRanges::Period period);

    OptionalDateEdit *beginDate() const { return DE_Begin; }
    OptionalDateEdit *endDate() const { return DE_End; }
    RecordTableModel *listModel() const { return m_model; }
    GridView *grid() const { return DBGE_list; }
    QMenu *contextMenu() const { return PM_list; }

public slots:
    void done(int result) override;

private:
    void updateCommands();
    void BB_appendClick();
    void BB_editClick();
    void BB_deleteClick();
    void BB_printClick();

    OptionalDateEdit *DE_Begin;
    OptionalDateEdit *DE_End;
    DateRangeButtons *m_periods;
    QLineEdit *edtIncomeName;
    QPushButton *btnStat;
    GridView *DBGE_list;
    GridFooter *m_footer;
    QLabel *lblCount;
    QPushButton *BB_append;
    QPushButton *BB_edit;
    QPushButton *BB_delete;
    QPushButton *BB_print;
    QPushButton *BB_exit;
    QMenu *PM_list;
    QAction *N_edit;
    QAction *N_delete;
    QAction *N_export;

    RecordTableModel *m_model;
    BookWindowKit::ListPane *m_pane;
    int m_resultCode = Unchanged;
};
