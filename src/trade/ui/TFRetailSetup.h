/*
 * Declares the defaults dialog, which is also a target for the customer picker. Both the stored id
 * and a picked one go through setDefaultCustom, which keeps m_customId and the shown name in step.
 */
#pragma once

#include "customers/ui/CustomerPickTarget.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// "零售和批发默认设置": retailconfig.ini and the thank-you SMS template. The customer picker
// hands the Ctrl+F9 customer to setDefaultCustom. Returns 1 after saving.
class TFRetailSetup : public QDialog, public CustomerPickTarget
{
    Q_OBJECT
public:
    explicit TFRetailSetup(QWidget *owner = nullptr);

    void setDefaultCustom(const QString &customId);
    QString defaultCustom() const { return m_customId; }

    // Asks for the id because setDefaultCustom looks the customer up by number.
    Wants pickWants() const override { return Wants::CustomId; }
    void takePickedCustomer(const QString &value) override { setDefaultCustom(value); }

private:
    void BB_OKClick();
    void btnSetCustomClick();

    // Trimmed id of a customer that was found, or empty; OK saves this, not the name.
    QString m_customId;
    QComboBox *cbbRetailSend;
    QComboBox *cbbRetailPay;
    QComboBox *cbbRetailStyle;
    QComboBox *cbbWholeSend;
    QComboBox *cbbWholePay;
    QComboBox *cbbWholeStyle;
    QComboBox *cbbAmountDec;
    QCheckBox *chkProfit;
    QCheckBox *chkUseSms;
    QComboBox *cbbNameType;
    QPlainTextEdit *mmTemplate;
    QLineEdit *edtCustomName;
};
