#pragma once

#include <QDialog>

class QRadioButton;

// "收款设置": whether a new sale starts paid or unpaid (DefaultPay.ini). Returns 1 after saving.
class TFSaveConfirm : public QDialog
{
    Q_OBJECT
public:
    explicit TFSaveConfirm(QWidget *owner = nullptr);

private:
    void btnOKClick();

    QRadioButton *rbUnpaid;
    QRadioButton *rbPaid;
};
