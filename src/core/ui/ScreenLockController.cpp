/*
 * Carries a change of ScreenLock's state to the windows, the tray and the menu items. Locking
 * arrives through the lockedChanged signal, whoever caused it: windows go out of sight and the
 * menu items are disabled. The way back does not use that signal; NTrayopenClick repeats the login
 * until one is accepted, then unlocks and restores everything itself. hideWindows sorts the
 * windows into m_hidden and m_veiled, and showWindows undoes both lists and empties them.
 */
#include "ScreenLockController.h"

#include "LoginDialog.h"
#include "TFLockMain.h"
#include "WindowRegistry.h"
#include "core/ScreenLock.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

namespace {
// One value shared by all controllers, because setTrayAvailable is static; empty means no
// override.
std::optional<bool> &trayOverride()
{
    static std::optional<bool> value;
    return value;
}

QString loginClass()
{
    return QStringLiteral("TFLogin");
}

QString loginCaption()
{
    return QStringLiteral("系统登录");
}
} // namespace

ScreenLockController::ScreenLockController(QWidget *mainWindow, ScreenLock *lock)
    : QObject(mainWindow)
    , m_mainWindow(mainWindow)
    , m_lock(lock)
{
    connect(m_lock, &ScreenLock::lockedChanged, this, &ScreenLockController::lockedChanged);
}

void ScreenLockController::setTray(QSystemTrayIcon *tray, const QIcon &normal, const QIcon &locked)
{
    m_tray = tray;
    m_normalIcon = normal;
    m_lockedIcon = locked;
    // The icon follows the present state, so a tray handed over while the screen is locked starts
    // with the locked image.
    if (m_tray)
        m_tray->setIcon(m_lock->isLocked() ? m_lockedIcon : m_normalIcon);
}

void ScreenLockController::setMenuItems(QAction *lockSetup, QAction *lockMain)
{
    m_lockSetup = lockSetup;
    m_lockMain = lockMain;
    // A further call with the same action would add a second connection, and one click would then
    // run the handler twice.
    if (m_lockSetup)
        connect(m_lockSetup, &QAction::triggered, this, &ScreenLockController::N_LockSetupClick);
    if (m_lockMain)
        connect(m_lockMain, &QAction::triggered, this, &ScreenLockController::N_LockMainClick);
    setMenuEnabled(!m_lock->isLocked());
}

void ScreenLockController::setTrayAvailable(std::optional<bool> available)
{
    trayOverride() = available;
}

bool ScreenLockController::trayAvailable() const
{
    // A missing tray object wins over the override: without one the answer is false even when the
    // override says true.
    if (!m_tray)
        return false;
    if (trayOverride())
        return *trayOverride();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void ScreenLockController::setMenuEnabled(bool enabled)
{
    if (m_lockSetup)
        m_lockSetup->setEnabled(enabled);
    if (m_lockMain)
        m_lockMain->setEnabled(enabled);
}

void ScreenLockController::N_LockSetupClick()
{
    if (m_lock->isLocked())
        return;
    auto *dialog = new TFLockMain(m_mainWindow);
    if (dialog->exec() == QDialog::Accepted)
        m_lock->loadLockSettings();
}

void ScreenLockController::N_LockMainClick()
{
    m_lock->lockNow();
}

void ScreenLockController::lockedChanged(bool locked)
{
    if (!locked)
        return;
    // The reminder pop-up goes; the scheduler makes a new one at its next reminder.
    for (QWidget *notice : {WindowRegistry::byClass(QStringLiteral("TFNoticeWin")),
                            WindowRegistry::findTopLevel(QStringLiteral("TFNoticeWin"))}) {
        // Both lookups may find the same window. That does no harm: deleteLater leaves it alive
        // until control is back in the event loop, so the second pass still has a valid pointer.
        if (notice) {
            notice->hide();
            notice->deleteLater();
        }
    }
    if (m_tray) {
        m_tray->setIcon(m_lockedIcon);
        m_tray->showMessage(QStringLiteral("提示"), QStringLiteral("界面已锁定"), QSystemTrayIcon::Information, 10000);
    }
    // The reminder was hidden above, so the visibility test passes over it and the unlock does not
    // bring it back.
    hideWindows();
    setMenuEnabled(false);
    // Without a tray nothing could bring the program back: ask for the login at once.
    if (!trayAvailable())
        QTimer::singleShot(0, this, &ScreenLockController::NTrayopenClick);
}

void ScreenLockController::hideWindows()
{
    m_hidden.clear();
    m_veiled.clear();
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (!window->isVisible() || window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
            continue;
        // Hiding a modal dialog would end its exec() as if cancelled and lose what was typed
        // in it; it is made invisible and unusable instead.
        if (window->windowModality() != Qt::NonModal) {
            window->setWindowOpacity(0.0);
            window->setEnabled(false);
            m_veiled.append(window);
        } else {
            window->hide();
            m_hidden.append(window);
        }
    }
    if (m_mainWindow && !m_hidden.contains(m_mainWindow))
        m_mainWindow->hide();
}

void ScreenLockController::showWindows()
{
    for (const QPointer<QWidget> &window : std::as_const(m_hidden)) {
        // The login loop has already shown the main window by now. The other entries are guarded
        // pointers, null if a window was destroyed while the screen was locked.
        if (window && window != m_mainWindow)
            window->show();
    }
    for (const QPointer<QWidget> &window : std::as_const(m_veiled)) {
        if (window) {
            window->setEnabled(true);
            window->setWindowOpacity(1.0);
        }
    }
    m_hidden.clear();
    m_veiled.clear();
}

void ScreenLockController::NTrayopenClick()
{
    // exec() below runs an event loop, so another tray click can arrive while the login is open;
    // the flag stops it from starting a second loop.
    if (m_unlocking || WindowRegistry::exists(loginClass(), loginCaption()))
        return;
    if (!m_lock->isLocked()) {
        if (m_mainWindow) {
            m_mainWindow->showNormal();
            m_mainWindow->raise();
            m_mainWindow->activateWindow();
        }
        return;
    }
    // The windows stay hidden until the login succeeds: a locked screen shows nothing.
    m_unlocking = true;
    bool ending = false;
    while (m_lock->isLocked() && !ending) {
        QDialog *login = LoginDialog::create(nullptr);
        // Without a login dialog the loop is left and the screen stays locked; a later tray click
        // can try again.
        if (!login)
            break;
        bool finished = false;
        connect(login, &QDialog::finished, this, [&finished] { finished = true; });
        // A dialog that deletes itself on closing turns the guard null, and deleting null does
        // nothing; otherwise it is deleted here, before the next pass creates another.
        QPointer<QDialog> guard(login);
        const int result = login->exec();
        // exec() also returns when the application is told to quit: then stop asking.
        ending = !finished;
        delete guard.data();
        if (result == QDialog::Accepted) {
            if (m_tray)
                m_tray->setIcon(m_normalIcon);
            // The loop condition reads isLocked() again after this block. A rejected login skips
            // the block, leaves the screen locked and is asked again.
            m_lock->unlock();
            setMenuEnabled(true);
            if (m_mainWindow) {
                m_mainWindow->showNormal();
                m_mainWindow->raise();
                m_mainWindow->activateWindow();
            }
            showWindows();
            emit unlocked();
        }
    }
    m_unlocking = false;
}
