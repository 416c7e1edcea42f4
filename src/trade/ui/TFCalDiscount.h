#pragma once

#include "common/Decimal.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// "折扣换算": a total and its discount, each following the other to four decimals. 确定 with a
// new total other than 0 closes with 1 and newTotal() holds it; otherwise 2.
class TFCalDiscount : public QDialog
{
    Q_OBJECT
public:
    explicit TFCalDiscount(QWidget *parent = nullptr);

    void setOldMoney(const Decimal &total);
    Decimal newTotal() const { return m_newMoney; }
    Decimal discount() const { return m_discount; }

public slots:
    void reject() override;

private:
    void newMoneyEdited(const QString &text);
    void discountEdited(const QString &text);
    void BB_okClick();

    QLineEdit *CE_OldMoney;
    QLineEdit *CE_NewMoney;
    QLineEdit *CE_DisCount;
    QPushButton *BB_ok;
    QPushButton *bb_exit;
    Decimal m_oldMoney;
    Decimal m_newMoney;
    Decimal m_discount = Decimal::fromInt(1);
};
