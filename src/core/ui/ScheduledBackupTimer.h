#pragma once

#include "BackupCommands.h"
#include "core/ScheduledBackup.h"

#include <QObject>
#include <QPointer>

class QTimer;
#include <QWidget>

// The main window's scheduled backup: the ten-minute timer tmrAutoBackup and what each tick does.
class ScheduledBackupTimer : public QObject
{
    Q_OBJECT
public:
    static constexpr int intervalMs = 600000;

    ScheduledBackupTimer(QWidget *window, BackupContext context, QObject *parent = nullptr);

    // Reads Autoback.ini and switches the timer on or off.
    void loadBackupSettings();
    // The timer's work.
    void checkScheduledBackup();
    bool runScheduledBackup();

    QTimer *timer() const { return m_timer; }
    const ScheduledBackup &schedule() const { return m_schedule; }

private:
    QPointer<QWidget> m_window;
    BackupContext m_context;
    QTimer *m_timer;
    ScheduledBackup m_schedule;
};
