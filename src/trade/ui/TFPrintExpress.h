#pragma once

#include "customers/ui/CustomerPickTarget.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "打印快递单": a courier waybill filled from the sender (remembered in Shipper.xml) and the
// recipient, shown in the print preview on the chosen form of 快递单/ and printed from there.
class TFPrintExpress : public QDialog, public CustomerPickTarget
{
    Q_OBJECT
public:
    explicit TFPrintExpress(QWidget *owner = nullptr);

    void setReceiver(const QString &name, const QString &destination, const QString &province, const QString &city,
                     const QString &address, const QString &company, const QString &telephone, const QString &mobile);
    // The recipient from a customer record.
    void setReceiverCustomer(const QString &customId);
    // "重新选择客户", for the opener from the main window.
    void showSelectCustomer();

    // A picker this window owns hands over the customer.
    Wants pickWants() const override { return Wants::CustomId; }
    void takePickedCustomer(const QString &value) override { setReceiverCustomer(value); }

    // The window for a customer (none: empty recipient), shown modally.
    static void open(QWidget *owner, const QString &customId, bool selectCustomer = false);

    QStringList fieldTexts() const;

private:
    void fillFormList();
    void deleteForm();
    void prepareClick();
    void editClick();
    void selectCustomClick();

    QList<QLineEdit *> m_fields; // in Waybill::fieldNames() order
    bool m_senderChanged = false;
    QComboBox *CB_BillList;
    QPushButton *SB_SelectCustom;
    QPushButton *bb_beginprepare;
    QPushButton *btnEdit;
};
