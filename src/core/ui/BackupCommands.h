#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include <QWidget>

// What the backup commands need from the main window.
struct BackupContext {
    std::function<QString()> userName;        // the logged-in user
    std::function<QString()> currentDatabase; // the shared file while one is open, else empty
};

// The main window's backup (N_backDB) and restore (N_restoreDB) commands.
class BackupCommands : public QObject
{
    Q_OBJECT
public:
    BackupCommands(QWidget *window, BackupContext context, QObject *parent = nullptr);

    void N_backDBClick();
    void N_restoreDBClick();

    void setBackupTarget(int target, const QString &folder);
    int backupTarget() const { return m_target; }
    QString backupFolder() const { return m_folder; }

signals:
    void backupTargetChanged(int target, const QString &folder);
    // A backup to disk succeeded: the data-changed mark goes.
    void backupDone();
    // The scheduled-backup settings were saved from the backup dialog.
    void scheduleChanged();
    // The database was replaced: the program must end now.
    void restoreDone();

private:
    void backupToDisk(const QString &sourceDatabase);

    QPointer<QWidget> m_window;
    BackupContext m_context;
    int m_target = 0;
    QString m_folder;
};
