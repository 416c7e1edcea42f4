#include "LockWaitCursor.h"

#include "core/Database.h"

#include <QApplication>
#include <QTimer>

namespace LockWaitCursor {

void install()
{
    Database::setBusyWait([](int waitedMs) {
        static bool shown = false;
        // A wait this short passes unseen.
        if (waitedMs < 150)
            return;
        if (!shown) {
            shown = true;
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // Runs once the interface's loop turns again, that is when the wait is over.
            QTimer::singleShot(0, qApp, [] {
                shown = false;
                QApplication::restoreOverrideCursor();
            });
        }
        // Paints only: any other event could run code on the very connection that waits.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    });
}

} // namespace LockWaitCursor
