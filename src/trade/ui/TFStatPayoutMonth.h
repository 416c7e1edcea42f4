#pragma once

#include "MonthStatDialog.h"

class QLineEdit;

// "月份支出统计": expenses per month of a period, optionally of the items containing a text;
// runs 今年 at creation.
class TFStatPayoutMonth : public MonthStatDialog
{
    Q_OBJECT
public:
    explicit TFStatPayoutMonth(QWidget *parent = nullptr);

    QLineEdit *itemFilter() const { return edtPayoutName; }

protected:
    Fetched<QList<SalesStatistics::MonthTotal>> readMonths(const QDate &begin, const QDate &end) override;
    QString chartTitle(const QList<SalesStatistics::MonthTotal> &months) const override;
    void showMonth(const SalesStatistics::Period &month) override;

private:
    QLineEdit *edtPayoutName;
    QPushButton *BB_print;
    QString m_item; // of the last run
};
