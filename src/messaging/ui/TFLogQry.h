#pragma once

#include "SmsListWindow.h"

#include <QDate>

class QAction;
class QComboBox;
class QPushButton;

// The sent-SMS log ("操作日志查询"): S_smsLog filtered, deleted, exported, printed, answered, and
// its failed messages moved back into the outbox. Failed rows are red. Esc closes the window and
// clears nothing; 清除全部 asks first.
class TFLogQry : public SmsListWindow
{
    Q_OBJECT
public:
    explicit TFLogQry(QWidget *owner = nullptr);

    // The opener's preset period, followed by 查询.
    void queryPeriod(const QDate &first, const QDate &last);

    void BB_queryClick();

protected:
    void updateCommands() override;

private:
    void buildControls();
    void buildMenu();
    void deleteClick();
    void clearClick();
    void resendClick();

    QLineEdit *E_name, *E_nodeName, *E_smsInfo;
    QComboBox *CB_isOK;
    QPushButton *BB_print, *BB_clear, *BB_delete, *BB_export, *BB_close;
    QAction *N_delete, *N_clear, *N_reply, *N_forward, *N_resend, *N_export;
};
