/*
 * Mails a backup archive to the configured backup mailbox in two ways. By hand, the archive is
 * written first and a composer opens with it attached, so the user decides whether it goes. On
 * schedule, the caller supplies the archive and the mail is checked and queued without a composer.
 * Both ask first when sender and mailbox are the same, and start the sender only once the composer
 * returns 1 or the queue has taken the mail.
 */
#include "MailBackup.h"

#include "MailComposerOpeners.h"
#include "MailEditor.h"
#include "TFNewEmail.h"
#include "common/Clock.h"
#include "core/BackupArchive.h"
#include "core/BackupFiles.h"
#include "core/Database.h"
#include "core/NoticeHook.h"
#include "core/ui/Prompt.h"
#include "core/ui/WaitCursor.h"
#include "messaging/MailAccountInfo.h"
#include "messaging/MailDraft.h"

#include <QDir>

namespace MailBackup {

namespace {

// Warnings of the backup hold the reminder pop-ups back while they show.
void warnPaused(QWidget *window, const QString &text)
{
    setPauseAlert(1);
    Prompt::warn(window, text);
    setPauseAlert(0);
}

bool sameAddressAccepted(QWidget *window, const QString &sender, const QString &mailbox)
{
    // Different addresses pass without a question; for equal ones only a Yes goes on.
    if (sender != mailbox)
        return true;
    return Prompt::ask(window, QStringLiteral("发信人和收信人地址相同，可能无法成功发送。\n\r\n\r继续吗？")) == Prompt::Yes;
}

TFNewEmail *backupMail(const QString &mailbox, const QString &archive)
{
    WaitCursor wait;
    auto *composer = new TFNewEmail(nullptr);
    // The composer has no parent and is deleted once it closes, so a caller may use the result of
    // exec but not the pointer afterwards.
    composer->setAttribute(Qt::WA_DeleteOnClose);
    composer->setEditFlag(0, QStringLiteral("-1"));
    composer->setDegignMode();
    composer->setSubject(BackupFiles::shortDate(Clock::today()) + QStringLiteral("备份"));
    composer->setSendTo(mailbox);
    composer->addAttachment(archive);
    return composer;
}

} // namespace

void sendByHand(QWidget *window, const QString &userName, const QString &sourceDatabase)
{
    // The account check comes first, so no archive is written when it fails.
    if (!MailComposerOpeners::checkAccount(window))
        return;
    const QString sender = MailAccountInfo::firstAccountAddress(Database::connection()).value();
    const QString temp = BackupFiles::tempFolder();
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(temp)) {
        Prompt::error(window, QStringLiteral("Cannot create ") + temp);
        return;
    }
    const QString archive = BackupFiles::mailArchivePath(userName, Clock::today());
    BackupArchive::Outcome zipped;
    {
        // The inner block ends the wait cursor's life before a warning can show.
        WaitCursor wait;
        zipped = BackupArchive::writeBackup(archive, sourceDatabase, BackupFiles::dataFolder());
    }
    if (!zipped) {
        Prompt::warn(window, QStringLiteral("压缩失败！"));
        return;
    }
    // An empty mailbox is not stopped here, unlike in sendScheduled: it goes on into the composer
    // as the recipient.
    const QString mailbox = BackupFiles::readBackupMailbox().value();
    if (!sameAddressAccepted(window, sender, mailbox))
        return;
    // exec blocks until the composer closes; any result but 1 leaves the sender unstarted.
    if (backupMail(mailbox, archive)->exec() == 1)
        MailComposerOpeners::startSender(window);
}

bool sendScheduled(QWidget *window, const QString &archive)
{
    if (!MailAccountInfo::hasAccount(Database::connection())) {
        warnPaused(window, QStringLiteral("定时备份需要先进行邮件设置！"));
        return false;
    }
    const QString sender = MailAccountInfo::firstAccountAddress(Database::connection()).value();
    const QString mailbox = BackupFiles::readBackupMailbox().value();
    if (mailbox.isEmpty()) {
        Prompt::warn(window, QStringLiteral("您没有填写备份邮箱！"));
        return false;
    }
    if (!sameAddressAccepted(window, sender, mailbox))
        return false;
    // The mail the composer would queue for it, queued without one.
    MailDraft mail = MailDrafts::backupMail(mailbox, archive, Clock::today(), MailEditor::blankDocumentHtml());
    // The addresses are checked before queueing, so a mail with a bad one never reaches the
    // database.
    if (const auto problem = MailDrafts::checkAddresses(mail)) {
        Prompt::warn(window, problem->text);
        return false;
    }
    const MailSaved saved = MailDrafts::queue(Database::connection(), mail);
    if (!saved) {
        Prompt::warn(window, saved.error, QStringLiteral("保存错误"));
        return false;
    }
    MailComposerOpeners::startSender(window);
    // True means the mail was queued and the sender started, not that it was delivered; every
    // earlier exit returns false with nothing queued.
    return true;
}

} // namespace MailBackup
