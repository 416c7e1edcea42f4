#pragma once

#include "trade/ExpenseBook.h"

#include <QDialog>

class CardNumberEdit;
class QDateEdit;
class QLineEdit;
class QPushButton;

// "其它收入登记" / "查看收入登记" (the caller sets the caption): one row of other income. Click
// 新增 (startNew) for a new one or call EditState. The modal result is 1 after a save, else 2.
class TFEditIncomeList : public QDialog
{
    Q_OBJECT
public:
    enum Result { Saved = 1, Unchanged = 2 };

    explicit TFEditIncomeList(QWidget *parent = nullptr);

    void startNew() { BB_appendClick(); }
    bool EditState(const QString &incomeListId);
    const ExpenseBook::Income &income() const { return m_income; }

public slots:
    void done(int result) override;

private:
    void BB_appendClick();
    void BB_SaveClick();
    void showIncome();

    QDateEdit *DE_IncomeDate;
    QLineEdit *DBE_IncomeName;
    CardNumberEdit *DBE_IncomeMoney;
    QLineEdit *DBE_Memo;
    QPushButton *BB_append;
    QPushButton *BB_Save;
    QPushButton *BB_exit;

    ExpenseBook::Income m_income;
    bool m_editing = false;
    int m_resultCode = Unchanged;
};
