/*
 * Registers how the mail and SMS windows are opened, so that callers elsewhere reach them by
 * command name or callback without including the dialogs. registerCommands sets an opener for each
 * command name, then has registerOpeners assign the callbacks of the core, customer and device
 * registries. It has to run before those entries are used. Dialogs shown with open live on the
 * heap and delete themselves when closed, since open returns at once; dialogs on the stack last
 * until their exec returns.
 */
#include "MessagingCommands.h"

#include "MailBackup.h"
#include "MailComposerOpeners.h"
#include "SmsComposerOpeners.h"
#include "TFAlreadyEmail.h"
#include "TFAutoGen.h"
#include "TFEditSms.h"
#include "TFGroupSend.h"
#include "TFLogQry.h"
#include "TFManEmailAcount.h"
#include "TFManSmsLib.h"
#include "TFQuickChat.h"
#include "TFRecieveSms.h"
#include "TFSendOneSms.h"
#include "TFWaitEmail.h"
#include "common/Clock.h"
#include "core/DashboardCounters.h"
#include "core/MainWindowTexts.h"
#include "core/ui/CommandOpeners.h"
#include "core/ui/CoreOpeners.h"
#include "core/ui/WaitCursor.h"
#include "customers/ui/CustomerOpeners.h"
#include "devices/ui/DeviceOpeners.h"

#include <QApplication>
#include <QPointer>

namespace MessagingCommands {

namespace {

// The composer is on the heap for both endings, as the draft decides between exec, which waits,
// and open, which does not. The draft is read completely before the window shows, so the reference
// need not outlive the call.
void composeSms(QWidget *owner, const CustomerOpeners::SmsDraft &draft)
{
    auto *composer = new TFSendOneSms(owner);
    composer->setAttribute(Qt::WA_DeleteOnClose);
    // An empty title leaves the composer's own in place.
    if (!draft.title.isEmpty())
        composer->setWindowTitle(draft.title);
    composer->addressTo(draft.numbers, draft.greeting);
    if (draft.modal)
        composer->exec();
    else
        composer->open();
}

// The main window's SMS lists: modeless over the main window, gone when closed.
template<typename List>
List *openSmsList(QWidget *owner, const QString &title)
{
    // Override cursors are stacked, so this call needs its restore below; a return added between
    // them would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto *list = new List(owner);
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->setWindowTitle(title + MainWindowTexts::titleSuffix());
    QApplication::restoreOverrideCursor();
    // Returned before it is shown, so that a caller can still set the query and then call open.
    return list;
}

void openSentSmsOfPeriod(QWidget *main, DashboardCounters::PeriodKind kind)
{
    // The period is worked out from today's date at the moment of the click, so a program left
    // running past midnight asks for the new day.
    const DashboardCounters::Period span = DashboardCounters::period(kind, Clock::today());
    TFLogQry *log = openSmsList<TFLogQry>(main, QStringLiteral("查询已发短信"));
    log->queryPeriod(span.first, span.last);
    log->open();
}

// The customer editor's lists of one number, modal.
template<typename List>
void smsListOf(QWidget *owner, const QString &mobile, const QString &title)
{
    // The template works for a list type that has queryNumber and can be built from its owner. The
    // query comes before exec, which does not return until the window is closed.
    List list(owner);
    list.setWindowTitle(title);
    list.queryNumber(mobile);
    list.exec();
}

void registerOpeners()
{
    // The registries are single shared objects; running this again would assign the same callbacks
    // anew.
    CoreOpeners &core = CoreOpeners::instance();
    core.sentMailsBetween = [](QWidget *owner, const QDate &first, const QDate &last) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        auto *list = new TFAlreadyEmail(owner);
        list->setAttribute(Qt::WA_DeleteOnClose);
        // The list is queried under the wait cursor and shown after the cursor is restored.
        list->openSentBetween(first, last);
        QApplication::restoreOverrideCursor();
        list->open();
    };
    core.mailBackupByHand = &MailBackup::sendByHand;
    core.mailBackupScheduled = &MailBackup::sendScheduled;

    CustomerOpeners &customers = CustomerOpeners::instance();
    customers.composeSms = &composeSms;

    DeviceOpeners &devices = DeviceOpeners::instance();
    devices.editOutboxText = [](QWidget *owner, const OutboxRow &row) {
        TFEditSms editor(owner);
        editor.setSMS(QString::number(row.id), row.customName, row.mobileNo, row.smsInfo);
        // True just when the editor ended with ResultOk; any other result counts as no change to
        // the caller.
        return editor.exec() == TFEditSms::ResultOk;
    };
    devices.showReceivedSms = [](QWidget *owner) {
        TFRecieveSms inbox(owner);
        inbox.setWindowTitle(QStringLiteral("查询接收到的短信") + MainWindowTexts::titleSuffix());
        inbox.exec();
    };
    customers.composeStagedSms = [](QWidget *owner) {
        TFGroupSend composer(owner);
        composer.exec();
    };
    // The list type chooses between sent and received messages; number and title come from the
    // caller.
    customers.sentSmsOf = &smsListOf<TFLogQry>;
    customers.receivedSmsOf = &smsListOf<TFRecieveSms>;
    // A function pointer carries no default arguments, so the lambda is what lets checkAccount use
    // its own missing-account text.
    customers.checkMailAccount = [](QWidget *owner) { return MailComposerOpeners::checkAccount(owner); };
    customers.composeGroupMail = &MailComposerOpeners::openGroupMail;
    customers.sentMailsOf = [](QWidget *owner, int customId, const QString &title) {
        TFAlreadyEmail list(owner);
        list.setWindowTitle(title);
        {
            // The inner block ends the wait cursor's life after the query; in the outer scope it
            // would last as long as the dialog is open.
            WaitCursor wait;
            list.QueryEmail(QString::number(customId));
        }
        list.exec();
    };
}

} // namespace

void registerCommands()
{
    using CommandOpeners::set;
    set(QStringLiteral("N_EmailSetup"), [](QWidget *main) {
        TFManEmailAcount accounts(main);
        accounts.exec();
    });
    set(QStringLiteral("lvEmail/待发邮件"), [](QWidget *main) {
        TFWaitEmail list(main);
        list.exec();
    });
    set(QStringLiteral("lvEmail/已发邮件"), [](QWidget *main) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        auto *list = new TFAlreadyEmail(main);
        list->setAttribute(Qt::WA_DeleteOnClose);
        QApplication::restoreOverrideCursor();
        list->open();
    });
    set(QStringLiteral("lvEmail/单条发送邮件"), &MailComposerOpeners::openNewMail);
    set(QStringLiteral("lvEmail/批量发送邮件"), &MailComposerOpeners::openGroupMail);
    set(QStringLiteral("lvSMS/单条发送短信"), &SmsComposerOpeners::openSingle);
    set(QStringLiteral("lvSMS/按组群发短信"), &SmsComposerOpeners::openGroup);
    set(QStringLiteral("lvSMS/短信库"), [](QWidget *main) {
        TFManSmsLib library(main);
        library.exec();
    });
    set(QStringLiteral("lvSMS/已发短信"),
        [](QWidget *main) { openSmsList<TFLogQry>(main, QStringLiteral("查询已发短信"))->open(); });
    set(QStringLiteral("lvSMS/已收短信"),
        [](QWidget *main) { openSmsList<TFRecieveSms>(main, QStringLiteral("查询接收到的短信"))->open(); });
    using Period = DashboardCounters::PeriodKind;
    set(QStringLiteral("lblTodaySms"), [](QWidget *main) { openSentSmsOfPeriod(main, Period::Today); });
    set(QStringLiteral("lblWeekSms"), [](QWidget *main) { openSentSmsOfPeriod(main, Period::Week); });
    set(QStringLiteral("lblMonthSms"), [](QWidget *main) { openSentSmsOfPeriod(main, Period::Month); });
    set(QStringLiteral("lvSMS/自动生成号码"), [](QWidget *main) {
        TFAutoGen generator(main);
        generator.exec();
    });
    set(QStringLiteral("lvTools/网络客服辅助工具"), [](QWidget *) {
        // One window at a time, of its own on the desktop: no owner keeps it below.
        static QPointer<TFQuickChat> chat;
        // The QPointer turns null when the window is destroyed, and a new one is then made. A
        // window that was merely hidden is shown again with its state.
        if (!chat)
            chat = new TFQuickChat;
        chat->show();
        // show alone does nothing for a window already visible behind others; raising and
        // activating it bring it to the front.
        chat->raise();
        chat->activateWindow();
    });
    registerOpeners();
}

} // namespace MessagingCommands
