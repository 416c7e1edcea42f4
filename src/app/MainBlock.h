#pragma once

#include <QDir>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

struct DatabaseHealth;
class DevicePromptHost;
class DeviceService;
class IncomingCallPresenter;
class MailService;
class ReminderPresenter;
class ReminderService;
class SingleInstance;
class TFLogo;
class TFMainFrm;

// The program's start, up to the message loop: single instance, data module, splash, the login,
// the services that run for the program's whole life and the long-lived windows over them.
class MainBlock
{
public:
    // arguments: the program's command line, program name first ("/install" logs in by itself).
    explicit MainBlock(const QStringList &arguments = {});
    ~MainBlock();

    // False when the program must end now; exitCode() says with which code.
    bool start();
    int exitCode() const { return m_exitCode; }
    QWidget *mainWindow() const { return m_mainWindow.data(); }
    QWidget *scheduleWindow() const { return m_schedule.data(); }
    // The outbox window, a view over the device service.
    QWidget *deviceHub() const { return m_deviceHub.data(); }
    DeviceService *devices() const { return m_devices.get(); }
    ReminderService *reminders() const { return m_reminders.get(); }
    MailService *mail() const { return m_mail.get(); }
    // The mail sending window, made hidden before the login.
    QWidget *sendWindow() const { return m_sendWindow.data(); }

    static QString alreadyRunningText() { return QStringLiteral("系统 已经启动！\r\r系统 已经运行！"); }
    static QString damagedDatabaseText()
    {
        return QStringLiteral("数据库文件RovirUVU.mdb已损坏，部分资料可能读不出或存不进。\r\n\r\n现在从备份恢复数据库吗？");
    }
    static QString readOnlyDatabaseText()
    {
        return QStringLiteral("数据库文件RovirUVU.mdb是只读的，所做的任何修改都不能保存！");
    }
    // A file the program cannot use at all: what is wrong, with which file, and the restore.
    static QString unreadableDatabaseText(const QString &path)
    {
        return QStringLiteral("没有读取数据库文件%1的权限，软件无法打开它。\r\n请给该文件加上读写权限后重新运行软件，"
                              "或者从备份恢复。\r\n\r\n现在从备份恢复数据库吗？")
            .arg(QDir::toNativeSeparators(path));
    }
    static QString notADatabaseText(const QString &path)
    {
        return QStringLiteral("文件%1不是本软件的数据库，可能已被别的文件覆盖或已严重损坏，软件无法打开它。"
                              "\r\n\r\n现在从备份恢复数据库吗？")
            .arg(QDir::toNativeSeparators(path));
    }

private:
    // Asks to restore a damaged database and warns of a read-only one; false ends the start-up.
    bool answerHealth(const DatabaseHealth &health);
    // The main window and its commands, built while the login waits for the user, or after it
    // when the user was quicker.
    TFMainFrm *buildMainWindow();
    // After the login: the device and reminder services, their presenters and their windows.
    void startServices(TFMainFrm *window);

    QStringList m_arguments;
    std::unique_ptr<SingleInstance> m_instance;
    bool m_loggedIn = false;
    std::unique_ptr<DevicePromptHost> m_deviceHost;
    std::unique_ptr<DeviceService> m_devices;
    std::unique_ptr<IncomingCallPresenter> m_callPresenter;
    std::unique_ptr<ReminderService> m_reminders;
    std::unique_ptr<ReminderPresenter> m_reminderPresenter;
    std::unique_ptr<MailService> m_mail;
    QPointer<QWidget> m_mainWindow;
    QPointer<QWidget> m_schedule;
    QPointer<QWidget> m_deviceHub;
    QPointer<QWidget> m_sendWindow;
    int m_exitCode = 0;
    bool m_restored = false;
};
