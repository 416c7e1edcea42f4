#pragma once

#include <QString>

class QWidget;
class TFNewEmail;

// How the main window opens the mail composers, and the backup that goes out by mail.
namespace MailComposerOpeners {

// False, after "请先进行邮件设置！" and the account list where it exists, when no account is set up.
bool checkAccount(QWidget *owner, const QString &missingText = QStringLiteral("请先进行邮件设置！"));

// A new mail; on result 1 the sender starts.
void openNewMail(QWidget *owner);
// A group mail over S_GroupEmailTemp; the sender is not started.
void openGroupMail(QWidget *owner);

// The composer of a new mail as the openers set it up: signature of the first account.
TFNewEmail *newMailComposer(QWidget *owner);

// Starts a run of the mail service, and brings up the sending window where the program has one;
// without it a missing file is said over owner.
void startSender(QWidget *owner = nullptr);

} // namespace MailComposerOpeners
