#pragma once

#include "trade/ExpenseBook.h"

#include <QDialog>

class CardNumberEdit;
class QDateEdit;
class QLineEdit;
class QPushButton;

// "收款": one receipt of a sale (newReceipt or openReceipt). 保存 writes it with the sale's
// header and closes with 1; 关闭 closes with 2.
class TFEditRecieveList : public QDialog
{
    Q_OBJECT
public:
    enum Result { Saved = 1, Unchanged = 2 };

    explicit TFEditRecieveList(QWidget *parent = nullptr);

    void newReceipt(const QString &saleNo);
    bool openReceipt(int recieveListId);
    const ExpenseBook::Receipt &receipt() const { return m_receipt; }

public slots:
    void done(int result) override;

private:
    void BB_SaveClick();

    QDateEdit *DE_RecieveDate;
    CardNumberEdit *DBE_RecieveMoney;
    QLineEdit *DBE_Memo;
    QPushButton *BB_Save;
    QPushButton *BB_exit;

    ExpenseBook::Receipt m_receipt;
    int m_resultCode = Unchanged;
};
