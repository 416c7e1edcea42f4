#pragma once

#include "devices/DeviceHub.h"

#include <QDialog>
#include <QList>

class QPushButton;
class QTableWidget;

// "请选择发送短信的手机": ticks the phones that share the sending of the outbox.
class TFSelectMobile : public QDialog
{
    Q_OBJECT
public:
    explicit TFSelectMobile(const QList<PhoneChoice> &phones, QWidget *parent = nullptr);

    // The phones with their ticks as the user left them.
    QList<PhoneChoice> phones() const;
    // Shows the picker over phones; false when cancelled, else phones carries the ticks.
    static bool choose(QWidget *parent, QList<PhoneChoice> &phones);

    QTableWidget *DBGridEh1;
    QPushButton *btnOK, *btnCancel;

private:
    void btnOKClick();

    QList<PhoneChoice> m_phones;
};
