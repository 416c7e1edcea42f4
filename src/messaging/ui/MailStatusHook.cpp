/*
 * Connects a mail run's signals to the main window; main is the context of both connections, so
 * they end when the window is destroyed.
 */
#include "messaging/ui/MailStatusHook.h"

#include "core/ui/TFMainFrm.h"
#include "messaging/MailService.h"

namespace MailStatusHook {

void follow(MailService *service, TFMainFrm *main)
{
    QObject::connect(service, &MailService::mainStatusChanged, main, &TFMainFrm::setStatusText);
    QObject::connect(service, &MailService::countersStale, main, [main] {
        main->statEmail();
        main->statSentEmail();
        main->statTotal();
    });
}

} // namespace MailStatusHook
