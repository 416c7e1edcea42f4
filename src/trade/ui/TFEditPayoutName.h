#pragma once

#include "trade/ExpenseBook.h"

#include <QDialog>

class CardNumberEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "支出项目名称编辑": one expense item. Click 新增 (startNew) for a new one or call EditState.
// The modal result is 1 after a save, else 2; the window stays on the saved row.
class TFEditPayoutName : public QDialog
{
    Q_OBJECT
public:
    enum Result { Saved = 1, Unchanged = 2 };

    explicit TFEditPayoutName(QWidget *parent = nullptr);

    void startNew() { BB_appendClick(); }
    bool EditState(const QString &payoutTypeId);
    const ExpenseBook::PayoutItem &item() const { return m_item; }

public slots:
    void done(int result) override;

private:
    void BB_appendClick();
    void BB_SaveClick();

    QLineEdit *DBE_PayoutNo;
    QLineEdit *DBE_PayoutName;
    CardNumberEdit *DBE_PayoutMoney;
    QPlainTextEdit *DBE_Memo;
    QPushButton *BB_append;
    QPushButton *BB_Save;
    QPushButton *BB_exit;

    ExpenseBook::PayoutItem m_item;
    bool m_editing = false;
    int m_resultCode = Unchanged;
};
