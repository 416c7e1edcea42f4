#pragma once

#include "messaging/ui/MailListWindow.h"

#include <QDate>
#include <QVariant>

// The sent mails ("已发邮件列表"), of all customers or of one: view, delete or clear them.
class TFAlreadyEmail : public MailListWindow
{
    Q_OBJECT
public:
    explicit TFAlreadyEmail(QWidget *parent = nullptr);

    // Every sent mail, newest first.
    void openList();
    // Only that customer's sent mails.
    void QueryEmail(const QVariant &customId);
    // The mails sent on the days first to last (the dashboard's counters).
    void openSentBetween(const QDate &first, const QDate &last);

protected:
    void refreshCaption() override;
    void deleteClick() override;
    void clearClick() override;

private:
    void openMail(int id, bool sent);
};
