/*
 * Runs the two phone-data downloads from the main window. Both begin with a smartphone window that
 * reports a phone kind: -1 ends the command, a positive kind has been downloaded by that window,
 * and 0 continues here with the generic phone through the device hub. The generic path asks its
 * question first, then links with LinkCom, and only then reads. Reminder pop-ups are paused around
 * the dialogs and resume during the link and the transfer.
 */
#include "PhoneDataCommands.h"

#include "DeviceOpeners.h"

#include "TFDownFlexPB.h"
#include "TFDownFlexSms.h"
#include "TFDownPBDLG.h"
#include "TFManPB.h"
#include "core/MainWindowTexts.h"
#include "core/NoticeHook.h"
#include "core/ui/Prompt.h"
#include "core/ui/TFMainFrm.h"
#include "devices/DeviceHub.h"
#include "devices/DeviceService.h"

#include <QApplication>

namespace PhoneDataCommands {

namespace {

// Reminder pop-ups stay away while the flow asks or shows something.
class AlertPause
{
public:
    // Tied to scope, so the early returns inside a paused block also end the pause.
    AlertPause() { setPauseAlert(1); }
    ~AlertPause() { setPauseAlert(0); }
};

} // namespace

void openPhoneBook(QWidget *mainWindow)
{
    DeviceHub *hub = DeviceService::activeHub();
    auto *frame = qobject_cast<TFMainFrm *>(mainWindow);
    // Stays -1 until the memory question is accepted, and -1 later means there is nothing to read.
    int source = -1;
    {
        AlertPause pause;
        int kind = -1;
        TFDownFlexPB smartphones(nullptr);
        smartphones.setResultVar(&kind);
        // A window that was not accepted counts as closed, whatever it left in kind.
        if (smartphones.exec() != QDialog::Accepted)
            kind = -1;
        // Any other kind was downloaded by the window itself.
        if (kind != 0)
            return;
        // The frame's source is cleared before the question and set again after it, so a cancelled
        // question leaves -1 there and not the choice of an earlier run.
        if (frame)
            frame->setPbSource(-1);
        TFDownPBDLG memory(hub, mainWindow);
        if (memory.exec() == QDialog::Accepted)
            source = memory.source();
        if (frame)
            frame->setPbSource(source);
    }
    if (source == -1 || !hub)
        return;
    // The quotes are part of the storage name handed to the read: source 1 gives "SM", and any
    // other accepted source gives "ME".
    const QString store = source == 1 ? QStringLiteral("\"SM\"") : QStringLiteral("\"ME\"");
    // LinkCom has told the user why when it fails.
    if (!hub->LinkCom())
        return;
    if (!hub->readPhoneBook(store)) {
        AlertPause pause;
        Prompt::warn(mainWindow, QStringLiteral("下载电话薄出错！"));
        return;
    }
    TFManPB book(hub, nullptr);
    book.setWindowTitle(QStringLiteral("管理手机电话薄") + MainWindowTexts::titleSuffix());
    book.exec();
}

void downloadSms(QWidget *mainWindow)
{
    int result = -1;
    {
        AlertPause pause;
        TFDownFlexSms smartphones(nullptr);
        smartphones.setResultVar(&result);
        if (smartphones.exec() != QDialog::Accepted)
            result = -1;
        // A smartphone's messages are in the inbox now.
        if (result > 0) {
            if (const auto &show = DeviceOpeners::instance().showReceivedSms)
                show(nullptr);
        }
    }
    // Only the generic phone, 0, goes on; both -1 and a finished smartphone download end here.
    if (result != 0)
        return;
    Prompt::Answer answer;
    {
        AlertPause pause;
        answer = Prompt::ask(mainWindow, QStringLiteral("下载完成后删除手机和SIM卡上的短信吗？"), Prompt::defaultCaption(),
                             Prompt::YesNoCancel);
    }
    DeviceService *service = DeviceService::instance();
    // Cancel abandons the whole download before the phone is linked, whereas No downloads and
    // leaves the messages on the phone.
    if (answer == Prompt::Cancel || !service)
        return;
    DeviceHub *hub = &service->hub();
    if (!hub->LinkCom())
        return;
    const bool deleteAfter = answer == Prompt::Yes;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int duplicates = 0;
    const int read = hub->downLoadSms(2, deleteAfter, duplicates);
    // Restored before the summary, so that the message box does not appear under a wait cursor.
    QApplication::restoreOverrideCursor();
    const QString summary = DeviceHub::smsSummary(read, duplicates, deleteAfter, QStringLiteral("手机"));
    service->log(summary);
    // This pause lasts to the end of the function and so also covers the received-messages window
    // opened below.
    AlertPause pause;
    Prompt::info(mainWindow, summary);
    // Zero new messages, or a negative result, leaves the inbox window closed; the summary has
    // already been shown.
    if (read > 0) {
        if (const auto &show = DeviceOpeners::instance().showReceivedSms)
            show(nullptr);
    }
}

} // namespace PhoneDataCommands
