#pragma once

#include "common/DateRanges.h"
#include "core/ui/ShownFigures.h"

#include <QDialog>

class DateRangeButtons;
class OptionalDateEdit;
class QCheckBox;
class QLineEdit;
class QPushButton;

// "利润分析": sales, cost, gross profit, other income, expenses, profit and its rate, money
// received, cash balance and the present stock value of a period. Runs for today at creation;
// the modal result is 2.
class TFGainStat : public QDialog
{
    Q_OBJECT
public:
    explicit TFGainStat(QWidget *parent = nullptr);

    // 统计(&S), and the date buttons.
    void query();
    void pressPeriod(DateRanges::Period period);

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *field(const char *name);

    OptionalDateEdit *DE_Begin;
    OptionalDateEdit *DE_End;
    DateRangeButtons *m_periods;
    QPushButton *btnStat;
    QCheckBox *chkNotPay;
    QLineEdit *edtSaleMoney;
    QLineEdit *edtGrossProfit;
    QLineEdit *edtIncome;
    QLineEdit *edtPayout;
    QLineEdit *edtRemain;
    QLineEdit *edtInputMoney;
    QLineEdit *edtGainMoney;
    QLineEdit *edtGainRate;
    QLineEdit *edtStockMoney;
    QLineEdit *edtBuyMoney;
    QPushButton *BB_exit;
    ShownFigures m_figures;
};
