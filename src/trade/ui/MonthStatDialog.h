#pragma once

#include "StatChartDialog.h"
#include "trade/SalesStatistics.h"

// What the monthly statistics share: two required dates with 今年, 去年, 本月 and 上月, a grid row
// per month of the range, 查看明细 on a row's month.
class MonthStatDialog : public StatChartDialog
{
    Q_OBJECT
protected:
    // missingDate: the warning for an empty date box; amountTitle and countTitle: the grid's columns.
    MonthStatDialog(QWidget *parent, const QString &missingDate, const QString &amountTitle, const QString &countTitle,
                    const QString &chartTitle);

    // The months of the two dates, or a failure to show; the filters are remembered here.
    virtual Fetched<QList<SalesStatistics::MonthTotal>> readMonths(const QDate &begin, const QDate &end) = 0;
    virtual QString chartTitle(const QList<SalesStatistics::MonthTotal> &months) const = 0;
    // 查看明细 for the first and last day of a month.
    virtual void showMonth(const SalesStatistics::Period &month) = 0;

    void runStatistic(const QDate &begin, const QDate &end) override;
    void showRow(int row) override;
    bool datesAccepted() override;

private:
    QString m_missingDate;
};
