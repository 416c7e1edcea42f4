#pragma once

#include "CardReaderHold.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// "会员卡密码设置": the password a sale asks for before it deducts from the member's card. The
// card itself is not written; exec() returns 1 with password() set, for the editor to store.
class TFCardPass : public QDialog
{
    Q_OBJECT
public:
    explicit TFCardPass(QWidget *parent = nullptr, CardReader *reader = nullptr);

    void setCardSerial(const QString &cardSerial) { m_registered = cardSerial; }
    // Base64 of the new password's GBK bytes; empty: no password.
    QString password() const { return m_password; }

    void BB_OKClick();

public slots:
    void done(int result) override;

private:
    CardReaderHold m_hold;
    QString m_registered;
    QString m_password;
    QLineEdit *EnewPass, *ERepass;
    QPushButton *BB_OK, *BB_exit;
};
