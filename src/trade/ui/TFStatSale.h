#pragma once

#include "core/ui/ShownFigures.h"

#include <QDialog>

class GridFooter;
class GridView;
class OptionalDateEdit;
class QMenu;
class QPushButton;
class RecordTableModel;

// "客户销售统计": the service sales totalled per customer over a date range, highest sum first;
// totals of every record when it opens. Ctrl+1 in the grid moves the old points.
class TFStatSale : public QDialog
{
    Q_OBJECT
public:
    explicit TFStatSale(QWidget *owner = nullptr);
    ~TFStatSale() override;

    GridView *grid() const { return DBGE_list; }
    RecordTableModel *totals() const { return m_totals; }
    void BB_findClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openCustomer();
    void sendSms();
    void movePoints();

    OptionalDateEdit *DTP_begin, *DTP_end;
    QPushButton *BB_find, *BB_print, *BB_export, *BB_close;
    RecordTableModel *m_totals;
    GridView *DBGE_list;
    GridFooter *m_footer;
    QMenu *PM_list;
    ShownFigures m_figures;
};
