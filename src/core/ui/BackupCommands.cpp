/*
 * Carries out the backup and restore commands of a window, with the prompts, file dialogs and wait
 * cursor around them. A backup takes its target from a dialog, which reports back through
 * setBackupTarget(), and then goes to disk or to the mail opener. A restore passes through a chain
 * of checks, each able to end it, before the open database file is replaced and opened again. The
 * zip and file work itself is left to BackupArchive and DatabaseRestore; this code decides the
 * order and what the user is told.
 */
#include "BackupCommands.h"

#include "CoreOpeners.h"
#include "FileDialog.h"
#include "Prompt.h"
#include "TFSelectBack.h"
#include "WaitCursor.h"
#include "common/Clock.h"
#include "core/AppIdentity.h"
#include "core/BackupArchive.h"
#include "core/BackupFiles.h"
#include "core/Database.h"
#include "core/DatabaseRestore.h"
#include "core/NoticeHook.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

const QString allFiles = QStringLiteral("所有文件 (*)");

} // namespace

BackupCommands::BackupCommands(QWidget *window, BackupContext context, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_context(std::move(context))
{
}

// Emits even when nothing changed, so listeners also hear the reset to None that starts each
// backup.
void BackupCommands::setBackupTarget(int target, const QString &folder)
{
    m_target = target;
    m_folder = folder;
    emit backupTargetChanged(target, folder);
}

void BackupCommands::N_backDBClick()
{
    // Clears the choice of an earlier backup: if the dialog closes without choosing, m_target is
    // still None and neither branch below runs.
    setBackupTarget(TFSelectBack::None, {});
    auto *dialog = new TFSelectBack(m_window);
    connect(dialog, &TFSelectBack::backupTargetChosen, this, &BackupCommands::setBackupTarget);
    connect(dialog, &TFSelectBack::scheduleChanged, this, &BackupCommands::scheduleChanged);
    // exec() returns when the dialog is closed, so a choice signalled meanwhile is already in
    // m_target and m_folder below.
    dialog->exec();
    // The context's callbacks may be unset; an empty text then stands in for the path or the user
    // name.
    const QString source = BackupFiles::sourceDatabase(m_context.currentDatabase ? m_context.currentDatabase() : QString());
    if (m_target == TFSelectBack::Disk)
        backupToDisk(source);
    else if (m_target == TFSelectBack::Mail && CoreOpeners::instance().mailBackupByHand)
        CoreOpeners::instance().mailBackupByHand(m_window, m_context.userName ? m_context.userName() : QString(), source);
}

void BackupCommands::backupToDisk(const QString &sourceDatabase)
{
    const QString defaultFolder = getDefaultBackDir();
    if (!QDir().mkpath(defaultFolder)) {
        Prompt::error(m_window, QStringLiteral("Cannot create ") + defaultFolder);
        return;
    }
    const QString user = m_context.userName ? m_context.userName() : QString();
    const QString proposed = QDir(m_folder).filePath(BackupFiles::diskArchiveName(user, Clock::today()));
    const QString archive = FileDialog::getSaveFileName(m_window, QString(), proposed, allFiles);
    if (archive.isEmpty())
        return;
    BackupArchive::Outcome zipped;
    {
        // The inner block ends the wait cursor before any message is shown; the restore steps
        // below use the same pattern.
        WaitCursor wait;
        zipped = BackupArchive::writeBackup(archive, sourceDatabase, BackupFiles::dataFolder());
    }
    if (!zipped) {
        Prompt::warn(m_window, QStringLiteral("压缩失败！\r\n") + zipped.error);
        return;
    }
    // Set to 1 just for the completion message and back to 0 after it; a return added between the
    // two calls would leave it at 1.
    setPauseAlert(1);
    Prompt::info(m_window, QStringLiteral("备份数据库完成。\r\n\r\n建议定期刻录成光盘、保存到邮箱等。"),
                 QStringLiteral("提示"));
    setPauseAlert(0);
    emit backupDone();
}

// Every early return lies before commit(), so a refusal or a failed check skips both the
// replacement and the reopening at the end.
void BackupCommands::N_restoreDBClick()
{
    const QString warning = QStringLiteral("警告");
    // The file open now is the one replaced, a shared one included.
    const QString previous = Database::filePath();
    // Path and journal mode are noted before anything is replaced, because the reopening at the
    // end needs them as they were.
    const Database::Journal previousJournal = Database::journal();
    const QString target = previous.isEmpty() ? BackupFiles::localDatabase() : previous;
    if (Prompt::ask(m_window, QStringLiteral("恢复数据操作将覆盖目前的数据库，确定吗？\r\n\r\n") + QDir::toNativeSeparators(target),
                    warning)
        != Prompt::Yes)
        return;
    const QString defaultFolder = getDefaultBackDir();
    const QString chosen = FileDialog::getOpenFileName(m_window, QStringLiteral("请选择文件"),
                                                       QFileInfo(defaultFolder).isDir() ? defaultFolder : QString(), allFiles);
    if (chosen.isEmpty())
        return;

    // Without a safety copy the restore does not go on: it would overwrite the only copy.
    DatabaseRestore::SafetyCopy safety;
    {
        WaitCursor wait;
        safety = DatabaseRestore::saveSafetyCopy(Clock::now(), target);
    }
    if (safety.result == DatabaseRestore::SafetyCopy::CannotCreateFolder) {
        Prompt::error(m_window, QStringLiteral("Cannot create ") + safety.path);
        return;
    }
    if (safety.result == DatabaseRestore::SafetyCopy::ZipFailed) {
        Prompt::error(m_window, QStringLiteral("code:009\r\n") + safety.error);
        return;
    }

    DatabaseRestore::Source source;
    {
        WaitCursor wait;
        source = DatabaseRestore::prepareSource(chosen);
    }
    // Whatever comes next, the extracted files are not kept.
    const auto discard = qScopeGuard([] { DatabaseRestore::discardExtracted(); });
    // Shown before the result is judged, so the user sees the notices even when the source is then
    // refused. as_const keeps the loop from detaching the list.
    for (const QString &notice : std::as_const(source.notices))
        Prompt::info(m_window, notice);
    if (source.result == DatabaseRestore::Source::InvalidArchive) {
        Prompt::warn(m_window, QStringLiteral("该压缩文件无效！"), warning);
        return;
    }
    if (source.result == DatabaseRestore::Source::NoDatabaseInArchive) {
        Prompt::warn(m_window, QStringLiteral("该压缩文件不存在RovirUvu.mdb文件！"), warning);
        return;
    }
    if (source.result == DatabaseRestore::Source::CannotExtract) {
        Prompt::warn(m_window, source.error, warning);
        return;
    }

    DatabaseRestore::Staged staged;
    {
        WaitCursor wait;
        // Works on source.databasePath, which may lie among the extracted files; the guard above
        // discards those when the function ends, after staging and commit.
        staged = DatabaseRestore::stage(source.databasePath, target);
    }
    if (staged.result == DatabaseRestore::Staged::Invalid) {
        Prompt::warn(m_window, QStringLiteral("该数据库无效！"), warning);
        return;
    }
    if (staged.result == DatabaseRestore::Staged::CopyFailed) {
        Prompt::warn(m_window, QStringLiteral("恢复数据库出错！\r\n") + staged.error, QStringLiteral("提示"));
        return;
    }
    // A failure here warns but does not stop the restore: the database is still committed.
    if (!source.dataFolder.isEmpty() && !BackupArchive::copyFolderFiles(source.dataFolder, BackupFiles::dataFolder()))
        Prompt::warn(m_window, QStringLiteral("复制data目录失败！"));

    bool replaced = false;
    {
        WaitCursor wait;
        replaced = DatabaseRestore::commit(staged.path, target);
    }
    if (replaced)
        Prompt::info(m_window, QStringLiteral("恢复数据库完成。请重新运行软件。"), QStringLiteral("提示"));
    else
        Prompt::warn(m_window, QStringLiteral("恢复数据库出错！"), QStringLiteral("提示"));

    // The same file again, shared or not, whether it was replaced or not.
    const bool reopened = previous.isEmpty() ? Database::open(target).ok : Database::open(previous, previousJournal).ok;
    if (!reopened)
        Prompt::warn(m_window, QStringLiteral("无法打开数据库，请重新启动！"), warning);
    // Depends on the replacement alone: the signal goes out even when reopening failed.
    if (replaced)
        emit restoreDone();
}
