#pragma once

#include "StatChartDialog.h"

// "支出项目统计": expenses summed per item over a period, as a grid and a chart, with a drill-down
// into the expense list. Runs over all expenses at creation; the modal result is 2.
class TFStatPayout : public StatChartDialog
{
    Q_OBJECT
public:
    explicit TFStatPayout(QWidget *parent = nullptr);

protected:
    void runStatistic(const QDate &begin, const QDate &end) override;
    void showRow(int row) override;

private:
    QString title() const;

    QPushButton *BB_print;
    // The dates of the last run, for the drill-down.
    QDate m_begin;
    QDate m_end;
};
