/*
 * Opens the mail composers as modal dialogs once a mail account exists. openNewMail runs in three
 * steps: checkAccount decides whether to go on, newMailComposer builds the dialog, and startSender
 * follows when exec returns 1. openGroupMail uses the same check and the same signature, and ends
 * with its dialog.
 */
#include "MailComposerOpeners.h"

#include "TFGroupEmail.h"
#include "TFNewEmail.h"
#include "TFSendState.h"
#include "core/Database.h"
#include "core/NoticeHook.h"
#include "core/ui/CommandOpeners.h"
#include "core/ui/Prompt.h"
#include "messaging/MailAccountInfo.h"
#include "messaging/MailService.h"

namespace MailComposerOpeners {

bool checkAccount(QWidget *owner, const QString &missingText)
{
    if (MailAccountInfo::hasAccount(Database::connection()))
        return true;
    // The pause is in force just while the modal warning is up; keep the two calls paired if a
    // return is ever added between them.
    setPauseAlert(1);
    Prompt::warn(owner, missingText);
    setPauseAlert(0);
    if (const CommandOpeners::Opener accounts = CommandOpeners::get(QStringLiteral("N_EmailSetup")))
        accounts(owner);
    // An account added in the settings lets the command go on.
    return MailAccountInfo::hasAccount(Database::connection());
}

TFNewEmail *newMailComposer(QWidget *owner)
{
    auto *composer = new TFNewEmail(owner);
    // The dialog deletes itself once closed: a caller may use the result of exec, but not the
    // pointer afterwards.
    composer->setAttribute(Qt::WA_DeleteOnClose);
    composer->setEditFlag(0, QStringLiteral("-1"));
    composer->setDegignMode();
    const QString sign = MailAccountInfo::newMailSignature(Database::connection());
    if (!sign.isEmpty())
        composer->setSign(sign);
    return composer;
}

void startSender(QWidget *owner)
{
    // An existing sending window takes the run over, and the service is then not started from
    // here.
    if (TFSendState *view = TFSendState::instance()) {
        view->show();
        view->repaint();
        view->startSend();
        return;
    }
    if (MailService *service = MailService::instance()) {
        const MailService::StartResult started = service->start();
        if (started.outcome == MailService::Start::FileMissing)
            Prompt::warn(owner, started.message);
    }
}

void openNewMail(QWidget *owner)
{
    if (!checkAccount(owner))
        return;
    if (newMailComposer(owner)->exec() == 1)
        startSender(owner);
}

void openGroupMail(QWidget *owner)
{
    if (!checkAccount(owner))
        return;
    auto *composer = new TFGroupEmail(owner);
    composer->setAttribute(Qt::WA_DeleteOnClose);
    composer->setDegignMode();
    const QString sign = MailAccountInfo::newMailSignature(Database::connection());
    if (!sign.isEmpty())
        composer->setSign(sign);
    composer->exec();
}

} // namespace MailComposerOpeners
