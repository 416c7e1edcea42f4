#pragma once

#include "SmsListWindow.h"

#include <QSet>

class QAction;
class QPushButton;

// The received messages ("接收的短信"): Receive_sms filtered, answered, deleted, exported and
// printed; unread rows are bold until clicked. Senders are looked up among the customers or
// copied into them.
class TFRecieveSms : public SmsListWindow
{
    Q_OBJECT
public:
    explicit TFRecieveSms(QWidget *owner = nullptr);


    void BB_queryClick();

protected:
    void updateCommands() override;

private:
    void buildControls();
    void buildMenu();
    void rowClicked();
    void deleteClick();
    void showCustomerClick();
    void copyToCustomersClick();

    QLineEdit *E_name, *E_nodeName, *E_Company, *E_SmsInfo;
    QPushButton *BB_reply, *BB_forward, *BB_delete, *BB_export, *BB_print, *BB_close;
    QAction *N_delete, *N_reply, *N_forward, *N_export, *N_customer, *N_copy;
    // Rows read since the list was read: no longer bold.
    QSet<qint64> m_readNow;
};
