#pragma once

#include "common/DateRanges.h"
#include "core/GridColumn.h"

#include <QDate>
#include <QDialog>

class DateRangeButtons;
class OptionalDateEdit;
class QAction;
class QHBoxLayout;
class QMenu;
class QPushButton;
class StatChartPane;

// What the statistics with a chart share: two date boxes with period buttons, a filter row, the
// grid beside the chart, 查看明细 on a row (button, double click, context menu) and 关闭. The
// modal result is 2.
class StatChartDialog : public QDialog
{
    Q_OBJECT
public:
    // 统计(&S), and the date buttons.
    void query();
    void pressPeriod(DateRanges::Period period);
    StatChartPane *pane() const { return m_pane; }
    QMenu *contextMenu() const { return PM_list; }

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

    StatChartDialog(QWidget *parent, const QString &dateLabel, const QList<GridColumn> &columns, const QString &captionField,
                    const QString &chartTitle);

    // Reads the statistic for the two dates into the pane; the filters are remembered here.
    virtual void runStatistic(const QDate &begin, const QDate &end) = 0;
    // 查看明细 on the row.
    virtual void showRow(int row) = 0;
    virtual bool canShowRows() const { return true; }
    // Stops a run before it starts, after saying why.
    virtual bool datesAccepted() { return true; }
    // The buttons under the grid: 查看明细, the window's own, 关闭.
    void addButtons(std::initializer_list<QPushButton *> own);

    // The dates of the last run as typed, empty for an empty box.
    QString beginText() const;
    QString endText() const;
    // The two dates as a title names them (DateRanges::periodText).
    QString periodText() const;

    QHBoxLayout *filterRow() const { return m_filters; }

    OptionalDateEdit *DE_Begin;
    OptionalDateEdit *DE_End;
    DateRangeButtons *m_periods;
    QPushButton *btnStat;
    StatChartPane *m_pane;
    QPushButton *BB_view;
    QPushButton *BB_exit;
    QMenu *PM_list;
    QAction *N_view;

private:
    void BB_viewClick();

    QHBoxLayout *m_filters;
    QDate m_begin;
    QDate m_end;
};
