#pragma once

#include "common/DateRanges.h"

#include <QDialog>

class DateRangeButtons;
class OptionalDateEdit;
class QAction;
class QMenu;
class QPushButton;
class StatChartPane;

// "支出项目统计": expenses summed per item over a period, as a grid and a chart, with a drill-down
// into the expense list. Runs over all expenses at creation; the modal result is 2.
class TFStatPayout : public QDialog
{
    Q_OBJECT
public:
    explicit TFStatPayout(QWidget *parent = nullptr);

    // 统计(&S), and the date buttons.
    void query();
    void pressPeriod(DateRanges::Period period);
    StatChartPane *pane() const { return m_pane; }
    QMenu *contextMenu() const { return PM_list; }

public slots:
    void done(int result) override;

private:
    void BB_viewClick();
    void BB_printClick();
    QString title() const;

    OptionalDateEdit *DE_Begin;
    OptionalDateEdit *DE_End;
    DateRangeButtons *m_periods;
    QPushButton *btnStat;
    StatChartPane *m_pane;
    QPushButton *BB_view;
    QPushButton *BB_print;
    QPushButton *BB_exit;
    QMenu *PM_list;
    QAction *N_view;
    // The dates of the last run, for the drill-down and the print title.
    QDate m_begin;
    QDate m_end;
};
