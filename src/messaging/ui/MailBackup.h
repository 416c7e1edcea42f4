#pragma once

#include <QString>

class QWidget;

// The database backup sent by mail to the backup mailbox (s_companyName.StrDef1) from the first
// mail account: the archive is attached to a new mail, which the mail service then sends.
namespace MailBackup {

// The backup command: the composer is shown for the user to send.
void sendByHand(QWidget *window, const QString &userName, const QString &sourceDatabase);

// The scheduled backup, for an archive it has built: the mail the composer's "立即发送" would
// queue is queued with no window, and the mail service starts. True when it was queued.
bool sendScheduled(QWidget *window, const QString &archive);

} // namespace MailBackup
