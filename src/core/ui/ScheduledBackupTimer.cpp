/*
 * Drives the scheduled backup: a repeating timer asks the schedule what to do at a tick, and a due
 * backup is built as an archive, then mailed or put in a folder. The constructor just prepares the
 * timer; ticks come after loadBackupSettings has found a schedule to follow. Control goes from
 * checkScheduledBackup to runScheduledBackup, whose result decides whether the schedule records a
 * success.
 */
#include "ScheduledBackupTimer.h"

#include "CoreOpeners.h"
#include "Prompt.h"
#include "common/Clock.h"
#include "core/BackupFiles.h"

#include <QTimer>

ScheduledBackupTimer::ScheduledBackupTimer(QWidget *window, BackupContext context, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_context(std::move(context))
    , m_timer(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("tmrAutoBackup"));
    m_timer->setInterval(intervalMs);
    connect(m_timer, &QTimer::timeout, this, &ScheduledBackupTimer::checkScheduledBackup);
}

void ScheduledBackupTimer::loadBackupSettings()
{
    // Starting a timer that already runs begins its interval anew, so after a reload the next tick
    // is a full 600000 ms away.
    if (m_schedule.load())
        m_timer->start();
    else
        m_timer->stop();
}

void ScheduledBackupTimer::checkScheduledBackup()
{
    const QDateTime now = Clock::now();
    switch (m_schedule.decide(now)) {
    case ScheduledBackup::Action::StopTimer:
        m_timer->stop();
        return;
    case ScheduledBackup::Action::Wait:
        return;
    case ScheduledBackup::Action::Run:
        break;
    }
    // Off while it runs, so a tick cannot start a second one behind a message box.
    m_timer->stop();
    // The success is recorded under the time the decision was made, not the time the run ended. A
    // failed run records nothing, and the restarted timer puts the question to the schedule again.
    if (runScheduledBackup())
        m_schedule.recordSuccess(now);
    m_timer->start();
}

bool ScheduledBackupTimer::runScheduledBackup()
{
    const QString user = m_context.userName ? m_context.userName() : QString();
    const QString source = BackupFiles::sourceDatabase(m_context.currentDatabase ? m_context.currentDatabase() : QString());
    if (!m_schedule.toFolder()) {
        const ScheduledBackup::Built built = ScheduledBackup::buildArchive(user, source, Clock::now());
        if (built.result == ScheduledBackup::Built::CannotCreateFolder) {
            Prompt::error(m_window, QStringLiteral("Cannot create ") + built.path);
            return false;
        }
        if (built.result == ScheduledBackup::Built::ZipFailed) {
            Prompt::warn(m_window, QStringLiteral("压缩失败！"));
            return false;
        }
        // With no mail opener set, the run counts as failed although the archive was built.
        const auto &send = CoreOpeners::instance().mailBackupScheduled;
        return send && send(m_window, built.path);
    }
    QString path;
    switch (ScheduledBackup::runToFolder(user, source, Clock::now(), &path)) {
    case ScheduledBackup::RunResult::Done:
        return true;
    case ScheduledBackup::RunResult::CannotCreateFolder:
        Prompt::error(m_window, QStringLiteral("Cannot create ") + path);
        return false;
    case ScheduledBackup::RunResult::ZipFailed:
        Prompt::warn(m_window, QStringLiteral("压缩失败！"));
        return false;
    case ScheduledBackup::RunResult::MoveFailed:
        return false;
    }
    return false;
}
