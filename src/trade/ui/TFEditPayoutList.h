#pragma once

#include "trade/ExpenseBook.h"

#include <QDialog>

class CardNumberEdit;
class QComboBox;
class QDateEdit;
class QPlainTextEdit;
class QPushButton;

// "支出登记" / "查看支出登记" (the caller sets the caption): one expense, or a fee of the sale
// given by setSaleNo. Click 新增 (startNew) for a new one or call EditState. An item name that
// is not in the list yet becomes an item at each save. The modal result is 1 after a save, else 2.
class TFEditPayoutList : public QDialog
{
    Q_OBJECT
public:
    enum Result { Saved = 1, Unchanged = 2 };

    explicit TFEditPayoutList(QWidget *parent = nullptr);

    // The sale a new row is a fee of; call before 新增.
    void setSaleNo(const QString &saleNo) { m_saleNo = saleNo; }
    void startNew() { BB_appendClick(); }
    bool EditState(const QString &payoutListId);
    const ExpenseBook::Expense &expense() const { return m_expense; }

public slots:
    void done(int result) override;
    // Asks first when the boxes hold what was not saved.
    void reject() override;

private:
    void loadItems();
    void BB_appendClick();
    void btnPayoutNameClick();
    // True when the expense was stored.
    bool BB_SaveClick();
    void showExpense();
    QStringList shownTexts() const;

    QDateEdit *DE_PayoutDate;
    QComboBox *cbbPayoutName;
    QPushButton *btnPayoutName;
    CardNumberEdit *DBE_PayoutMoney;
    QPlainTextEdit *DBM_Memo;
    QComboBox *cbbPayState;
    QPushButton *BB_append;
    QPushButton *BB_Save;
    QPushButton *BB_exit;

    QString m_saleNo;
    QStringList m_items;
    QStringList m_shown; // the boxes as last filled or saved
    ExpenseBook::Expense m_expense;
    bool m_editing = false;
    int m_resultCode = Unchanged;
};
