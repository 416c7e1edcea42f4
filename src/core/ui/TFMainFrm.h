#pragma once

#include "core/DashboardCounters.h"
#include "core/Launcher.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QThread>

#include <array>
#include <functional>

class BackupCommands;
class QAction;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QShortcut;
class QStatusBar;
class QSystemTrayIcon;
class QTimer;
class DatabaseSwitchCommand;
class ScreenLock;
class ScreenLockController;
class ScheduledBackupTimer;
class MainWindowSwipe;
class myImage1;

// The program's home window: banner, greeting, launcher, dashboard, menus, hotkeys and tray.
// Created hidden by the start-up, shown after the login, and alive until the program ends.
//
// Other threads may call the counter refreshers, setStatusText, setWaitSmsText and
// showMainForm: the work is handed to the interface thread.
class TFMainFrm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFMainFrm(QWidget *parent = nullptr);
    ~TFMainFrm() override;

    // The one main window (FMainFrm), or nullptr before it exists.
    static TFMainFrm *instance();

    // Login: the session's user from now on; writes the greeting and hides what the user's rights forbid.
    void setUserName(const QString &name);
    QString getUserName() const;
    QString getTitleStr() const;
    QString getApplicationPath() const { return m_applicationPath; }

    // The session's data-changed flag.
    void setDataChanged(bool changed);
    bool isDataChanged() const;

    // The default category for new customers (nodeid.ini); "error code:006" when unreadable.
    bool getDefaultNode(int &classId, QString &nodeName);

    void setPbSource(int source) { m_pbSource = source; }
    int pbSource() const { return m_pbSource; }
    // The envelope window on the queued customers, modally; its result.
    int NowPrintCover();

    // Database switch and backup state.
    void setSharedDatabaseMark(const QString &mark); // "" or "[共享数据库]"; rewrites the caption
    QString sharedDatabaseMark() const { return m_sharedMark; }
    void setCurrentDbPath(const QString &path) { m_currentDbPath = path; }
    QString currentDbPath() const { return m_currentDbPath; }
    void setSelectedDB(const QString &path) { m_selectedDb = path; }
    QString selectedDB() const { return m_selectedDb; }
    void setBackupTarget(int target, const QString &folder = {}) { m_backupTarget = target; m_backupFolder = folder; }
    int backupTarget() const { return m_backupTarget; }
    QString backupFolder() const { return m_backupFolder; }

    // The database switch command "切换数据库(&G)".
    DatabaseSwitchCommand *databaseSwitch() const { return m_databaseSwitch; }

    // Backup and restore; the scheduled backup's timer tmrAutoBackup.
    void N_backDBClick();
    void N_restoreDBClick();
    void loadBackupSettings();
    void checkScheduledBackup();
    bool runScheduledBackup();
    QTimer *tmrAutoBackup() const;

    // Screen lock state.
    int idleLimit() const;
    void setIdleLimit(int seconds);
    bool isLocked() const;
    void loadLockSettings();
    ScreenLock *screenLock() const { return m_screenLock; }
    ScreenLockController *lockController() const { return m_lockController; }
    QTimer *tmrIdle;

    // Dashboard refreshers (safe from any thread).
    void statCustom();
    void statHistory();
    void statSale();
    void statSms();
    void statSentEmail();
    void statTotal();
    void statEmail();
    void statCall();
    // Every refresher in the creation order; after a database switch without statEmail.
    void refreshCounters(bool withWaitingEmails = true);
    void showRewardIcons(int monthSales);

    // Status bar panel 0 and its hint; the outbox's waiting-SMS label (safe from any thread).
    void setStatusText(const QString &text);
    void setWaitSmsText(const QString &text);

    // The tray icon's show-main-form: restore, show, bring to the front (safe from any thread).
    void showMainForm();

    // A member number typed into F6's dialog or swiped over this window: its customer.
    void lookupCardNo(const QString &cardNo);
    MainWindowSwipe *cardSwipe() const { return m_swipe; }

    void showListView(int n);
    void drawButton(int index);
    void setBanner(const QString &companyName);
    void applyRestrictions(const MainWindowRestrictions &restrictions);
    const MainWindowRestrictions &restrictions() const { return m_restrictions; }

    // The exit command: asks, offers a backup when data changed, then closes for good.
    void N_exitClick();
    bool exitRequested() const { return m_exitRequested; }
    // A close went through: the program is ending.
    bool closedForGood() const { return m_closedForGood; }
    // Log-off or shutdown: the window may really close.
    void endSession();

    bool f3Registered() const { return m_f3Registered; }

    // A command of the command table: available when the main window handles it itself or a
    // window registered its opener; running an unavailable one does nothing.
    static bool commandAvailable(const QString &name);
    void runCommand(const QString &name);

    // Controls other windows use.
    QStatusBar *SB_Main;
    QLabel *lblWaitSms;
    QLabel *lblWaitEmail;
    QLabel *AALTitle;
    QSystemTrayIcon *CoolTrayIcon1;
    QAction *N_EmailSetup;

    static QString exitQuestion() { return QStringLiteral("确定要退出吗？"); }
    static QString backupQuestion()
    {
        return QStringLiteral("客户资料已变更，现在进行备份吗？\r\n(强烈建议养成定期备份到安全地方的习惯！)");
    }
    static QString busyQuestion() { return QStringLiteral("系统正在处理数据，确定要退出吗？"); }
    static QString balloonTitle() { return QStringLiteral("Tavoli提示您"); }
    static QString balloonText() { return QStringLiteral("祝您工作愉快，财源广进！"); }
    static QString countFailureText() { return QStringLiteral("统计数据读取出错："); }
    static QString oldSalesQuestion()
    {
        return QStringLiteral("该功能是为与以前版本兼容保留，强烈推荐使用进销存中的相关功能！\r\n\r\n新版进销存的入口："
                              "点击主界面的图标按钮“进销存”即可进入。\r\n\r\n继续使用旧版本吗？");
    }

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_counted = false;
    void buildMenus();
    void buildTray();
    void buildBanner(QWidget *central);
    void buildLauncher(QWidget *central);
    void buildDashboard(QWidget *central);
    void defineOwnCommands();
    void showCountFailure(const QString &error);
    void registerHotkeys();
    void fillLaunchers();
    void applyRights();

    // True when already on the interface thread; otherwise queues call there.
    template<typename F>
    bool onInterfaceThread(F call)
    {
        if (QThread::currentThread() == thread())
            return true;
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
        return false;
    }

    void showCounts(DashboardCounters::Subject subject);
    void launcherDoubleClicked(Launcher::List list, QListWidgetItem *item);
    void labelClicked(QLabel *label);
    // The sent-mail counters open the sent list of their days.
    void openSentEmails(DashboardCounters::PeriodKind kind);
    void setLabelHover(QLabel *label, bool hover);

    void NTrayopenClick();
    void N_ChangeDBClick();
    void versionReminder();
    void N_helpTopicClick();
    void triggerAction(const char *name);

    QLabel *lblToday;
    QLabel *lblShedule;
    QLabel *lblShutDown;
    QLabel *lblTodayTel;
    QLabel *lblTodayCall;
    QLabel *lblTotal1;
    QLabel *lblTotal2;
    QLabel *lblUnknownEmail; // mails of unknown result, shown only while there are any
    QLabel *lblGuerdon;
    QLabel *imgMoney;
    QLabel *imgDiamond;
    QLabel *m_statusPanel;
    std::array<QLabel *, DashboardCounters::rewardSlotCount> m_rewardSlots{};
    // [subject][period]
    std::array<std::array<QLabel *, 3>, 5> m_counters{};
    std::array<myImage1 *, Launcher::listCount> m_buttons{};
    std::array<QListWidget *, Launcher::listCount> m_lists{};
    QList<QShortcut *> m_hotkeys;
    QMenu *m_trayMenu = nullptr;
    // The commands the main window carries out itself; a null handler: another object answers it.
    QHash<QString, std::function<void()>> m_ownCommands;
    QList<QLabel *> m_whiteLabels;

    ScreenLock *m_screenLock;
    MainWindowSwipe *m_swipe = nullptr;
    ScreenLockController *m_lockController = nullptr;
    DatabaseSwitchCommand *m_databaseSwitch = nullptr;
    QString m_applicationPath;
    QString m_sharedMark;
    QString m_currentDbPath;
    QString m_selectedDb;
    QString m_backupFolder;
    int m_backupTarget = 0;
    int m_pbSource = -1;
    bool m_exitRequested = false;
    bool m_closedForGood = false;
    bool m_noF3 = false;
    bool m_f3Registered = false;
    bool m_buttonsDrawn = false;
    MainWindowRestrictions m_restrictions;
    BackupCommands *m_backup = nullptr;
    ScheduledBackupTimer *m_scheduledBackup = nullptr;
};
