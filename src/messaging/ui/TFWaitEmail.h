#pragma once

#include "messaging/ui/MailListWindow.h"

// The mails waiting to be sent ("待发邮件列表"): open one to edit it, delete some or all,
// or send them now. Its result is Accepted once something was deleted.
class TFWaitEmail : public MailListWindow
{
    Q_OBJECT
public:
    explicit TFWaitEmail(QWidget *parent = nullptr);

    void done(int result) override;

protected:
    void refreshCaption() override;
    void deleteClick() override;
    void clearClick() override;

private:
    void BB_sendClick();
    void openMail(int id, bool sent);

    QPushButton *BB_send;
    bool m_deleted = false;
};
