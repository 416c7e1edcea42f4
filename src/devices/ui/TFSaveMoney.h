#pragma once

#include "CardReaderHold.h"

#include <QDialog>

class OptionalDateEdit;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// "会员卡充值": reads a member's card, recharges money, uses and the expiry, writes the card and
// then the customer row with its log row, and prints a receipt. exec() returns 1 once the card
// was written, else 2.
class TFSaveMoney : public QDialog
{
    Q_OBJECT
public:
    explicit TFSaveMoney(QWidget *parent = nullptr, CardReader *reader = nullptr);
    ~TFSaveMoney() override;

    void setCustomCard(int customId, int remainCount, double balance, const QString &cardSerial,
                       const QString &expiryDate, const QString &customName, const QString &mobileNo,
                       const QString &customNo);
    int resultCode() const { return m_result; }

    void btnCheckClick();
    void btnSavemoneyClick();
    void btnPrintClick();

public slots:
    void done(int) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showTotals();
    void showMatch();

    CardReaderHold m_hold;
    int m_customId = 0;
    QString m_registered;
    double m_dbMoney = 0;
    int m_dbCount = 0;
    int m_result = 2;

    QLineEdit *edtCustomNo, *edtCustomName, *edtMobileNo;
    QLineEdit *CE_RemainMoney, *CE_RemainCounter, *edtLastExpiredDate, *edtLastSaveDate;
    QLineEdit *CE_DBMoney, *CE_DBCounter, *edtDBExpiredDate;
    QLabel *lblMoney, *lblCounter;
    QLineEdit *CE_NowSaveMoney, *CE_NowSaveCounter;
    OptionalDateEdit *DE_ExpiredDate;
    QDateEdit *DE_SaveDate;
    QLineEdit *CE_SaveMoney, *CE_SaveCounter;
    QLineEdit *edtCardNo;
    QPushButton *btnCheck, *btnSavemoney, *btnPrint, *btnClose;
};
