#pragma once

#include "common/DateRanges.h"
#include "trade/SalesStatistics.h"

#include <QDialog>

class DateRangeButtons;
class OptionalDateEdit;
class QAction;
class QHBoxLayout;
class QMenu;
class QPushButton;
class StatChartPane;

// What the monthly statistics share: two required dates with 今年, 去年, 本月 and 上月, a grid of
// months beside the chart, 查看明细 on a row's month. The modal result is 2.
class MonthStatDialog : public QDialog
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
    // missingDate: the warning for an empty date box; amountTitle and countTitle: the grid's columns.
    MonthStatDialog(QWidget *parent, const QString &missingDate, const QString &amountTitle, const QString &countTitle,
                    const QString &chartTitle);

    // The months of the two dates, or a failure to show; the filters are remembered here.
    virtual Fetched<QList<SalesStatistics::MonthTotal>> readMonths(const QDate &begin, const QDate &end) = 0;
    virtual QString chartTitle(const QList<SalesStatistics::MonthTotal> &months) const = 0;
    // 查看明细 for the first and last day of a month.
    virtual void showMonth(const SalesStatistics::Period &month) = 0;
    virtual bool canShowMonth() const { return true; }

    // The dates of the last run as typed.
    QString beginText() const;
    QString endText() const;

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

    QString m_missingDate;
    QHBoxLayout *m_filters;
    QDate m_begin;
    QDate m_end;
};
