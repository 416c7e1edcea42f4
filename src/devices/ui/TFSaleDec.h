#pragma once

#include "CardReaderHold.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace CardDeduction {
struct Customer;
struct Step;
}

// "销售扣款": deducts a sale's money and uses from the member's card on the reader, or from the
// balance kept without a card, and adds them to the sale. exec() returns 1 after a deduction.
class TFSaleDec : public QDialog
{
    Q_OBJECT
public:
    explicit TFSaleDec(QWidget *parent = nullptr, CardReader *reader = nullptr);

    // The sale's card type, customer, the money still to deduct, and the sale the deduction is
    // added to.
    void setSaleDeduction(const QString &cardType, int customId, double amount, const QString &saleNo);

    void btnDecCardMoneyClick();
    void btnDecDbMoneyClick();

public slots:
    void done(int result) override;

private:
    // What is typed to deduct, or nothing after saying why.
    bool readTaken(qint64 &cents, qint64 &count);
    void deductFromCard(const CardDeduction::Customer &customer, qint64 cardCents, qint64 cardCount);

    CardReaderHold m_hold;
    int m_customId = 0;
    QString m_saleNo;
    QLineEdit *edtCardType, *CE_DecMoney, *CE_DecCounter;
    QPushButton *btnDecCardMoney, *btnDecDbMoney, *btnClose;
};
