#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

class QAction;
class QSystemTrayIcon;
class QWidget;
class ScreenLock;

// The main window's side of the screen lock: its tray image and balloon, its lock menu items,
// hiding the program's windows while locked and the login loop that unlocks.
class ScreenLockController : public QObject
{
    Q_OBJECT
public:
    ScreenLockController(QWidget *mainWindow, ScreenLock *lock);

    // Image 0 normal, image 1 locked.
    void setTray(QSystemTrayIcon *tray, const QIcon &normal, const QIcon &locked);
    void setMenuItems(QAction *lockSetup, QAction *lockMain);

    ScreenLock *screenLock() const { return m_lock; }
    bool isUnlocking() const { return m_unlocking; }

    void N_LockSetupClick();
    void N_LockMainClick();
    // The tray click and the tray menu's "打开(&O)".
    void NTrayopenClick();
    void CoolTrayIcon1Click() { NTrayopenClick(); }

    // Test seam: whether a tray can show the locked program; unset asks the desktop.
    static void setTrayAvailable(std::optional<bool> available);

signals:
    // A login opened the program again (maybe as another user).
    void unlocked();

private:
    void lockedChanged(bool locked);
    void hideWindows();
    void showWindows();
    bool trayAvailable() const;
    void setMenuEnabled(bool enabled);

    QPointer<QWidget> m_mainWindow;
    ScreenLock *m_lock;
    QPointer<QSystemTrayIcon> m_tray;
    QIcon m_normalIcon;
    QIcon m_lockedIcon;
    QPointer<QAction> m_lockSetup;
    QPointer<QAction> m_lockMain;
    QList<QPointer<QWidget>> m_hidden;
    QList<QPointer<QWidget>> m_veiled;
    bool m_unlocking = false;
};
