/*
 * Locks and unlocks the real main window under test control, and checks the settings dialog that
 * feeds the idle lock. The dialog writes AutoLock.ini into the fixture's folder, and the main
 * window takes its idle limit and its timer state from there. A lock starts from the menu or from
 * the idle timer; it ends when a login opened from the tray is confirmed. Logins run inside the
 * call that opens them, so the driver that answers them has to exist before that call. The forced
 * tray answer is static state, set before each test and taken back after it.
 */
#include "common/Clock.h"
#include "core/Database.h"
#include "core/ScreenLock.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/Prompt.h"
#include "core/ui/ScreenLockController.h"
#include "core/ui/TFLockMain.h"
#include "core/ui/TFLogin.h"
#include "core/ui/TFMainFrm.h"
#include "core/ui/WindowRegistry.h"
#include "customers/AlarmEngine.h"
#include "customers/ui/TFNoticeWin.h"

#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QAction>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

QAction *action(QWidget *window, const char *name)
{
    // The name has to be the action's exact object name: the search gives null otherwise, and the
    // callers use the result at once.
    return window->findChild<QAction *>(QLatin1String(name));
}

// Cancels the first `cancels` logins, then logs in; tries to open a second login each time.
struct UnlockDriver {
    // The handler keeps `this` and the window pointer, so the struct has to stay where it was
    // built and must not outlive the window.
    explicit UnlockDriver(TFMainFrm *window, int cancels)
        : driver([window, cancels, this](TFLogin *login, int index) {
            captions << login->windowTitle();
            // A click on the tray while the login is open does nothing.
            QMetaObject::invokeMethod(window, [window] { action(window, "NTrayopen")->trigger(); }, Qt::QueuedConnection);
            // The 30 ms let the queued tray click arrive while the login is still open. With
            // cancels = 2, logins 0 and 1 press BB_exit and login 2 presses BB_OK. The login is
            // the timer's context, so nothing is pressed on a login that is already gone.
            QTimer::singleShot(30, login, [login, index, cancels] {
                clickButton(login, index < cancels ? "BB_exit" : "BB_OK");
            });
        })
    {
    }
    // Declared before the driver because the driver's handler appends to it: it is built first and
    // destroyed last.
    QStringList captions;
    WindowDriver<TFLogin> driver;
};

} // namespace

class TestScreenLockUi : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<WindowFixture> m_folder;

    // Gives the tests a logged-in state without a login window: the rights of the user with the
    // lowest id are loaded directly.
    bool start()
    {
        if (!startDataModule(*m_folder))
            return false;
        const int id = Sql::scalar(QStringLiteral("SELECT MIN(User_Id) FROM S_User")).toInt();
        return DM_ADOConn().loadUserRights(id);
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<WindowFixture>();
        // Fixes the answer to whether there is a tray, so that the tests do not depend on the
        // desktop they run on. withoutTrayTheLoginShowsAtOnce() sets it to false for itself.
        ScreenLockController::setTrayAvailable(true);
    }
    void cleanup()
    {
        m_folder.reset();
        // An empty optional withdraws the forced answer, which would otherwise stay for the whole
        // process.
        ScreenLockController::setTrayAvailable(std::nullopt);
    }

    void settingsWindow_data()
    {
        QTest::addColumn<QByteArray>("before"); // empty: no AutoLock.ini
        QTest::addColumn<bool>("lockChecked");
        QTest::addColumn<int>("minutesShown");
        QTest::addColumn<bool>("chooseLock");
        QTest::addColumn<int>("minutesTyped");
        QTest::addColumn<QString>("needLockAfter");
        QTest::addColumn<QString>("minutesAfter");
        QTest::newRow("first setting") << QByteArray() << false << 1 << true << 5 << QStringLiteral("1") << QStringLiteral("5");
        // Minutes typed while the lock is switched off are dropped: 99 is entered, but the file
        // keeps 7.
        QTest::newRow("switch off keeps minutes")
            << QByteArray("[IsLock]\nIsNeedLock=1\n[AutoLock]\nAutoMin=7\n") << true << 7 << false << 99
            << QStringLiteral("0") << QStringLiteral("7");
        // The spin box clamps what setValue() gets to its range, so 20000 becomes 9999 before the
        // dialog saves it.
        QTest::newRow("beyond the range") << QByteArray() << false << 1 << true << 20000 << QStringLiteral("1") << QStringLiteral("9999");
    }
    void settingsWindow()
    {
        QFETCH(QByteArray, before);
        QFETCH(bool, lockChecked);
        QFETCH(int, minutesShown);
        QFETCH(bool, chooseLock);
        QFETCH(int, minutesTyped);
        QFETCH(QString, needLockAfter);
        QFETCH(QString, minutesAfter);
        if (!before.isEmpty())
            m_folder->write(QStringLiteral("AutoLock.ini"), before);

        // The QPointer turns null when the dialog is deleted, which the wait further down relies
        // on; a plain pointer would dangle there.
        QPointer<TFLockMain> dialog = new TFLockMain;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("锁定界面设置"));
        auto *rbLock = dialog->findChild<QRadioButton *>(QStringLiteral("rbLock"));
        auto *rbNotLock = dialog->findChild<QRadioButton *>(QStringLiteral("rbNotLock"));
        auto *minutes = dialog->findChild<QSpinBox *>(QStringLiteral("SE_Lock"));
        QCOMPARE(rbLock->isChecked(), lockChecked);
        QCOMPARE(rbNotLock->isChecked(), !lockChecked);
        QCOMPARE(minutes->value(), minutesShown);
        (chooseLock ? rbLock : rbNotLock)->setChecked(true);
        minutes->setValue(minutesTyped);
        QSignalSpy accepted(dialog.data(), &QDialog::accepted);
        dialog->show();
        clickButton(dialog, "btnOK");
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(Prompt::lastText(), QStringLiteral("设置完成！"));
        QCOMPARE(Prompt::history().last().caption, QStringLiteral("提示"));
        QTRY_VERIFY(dialog.isNull()); // frees itself
        // Opened only after the dialog is gone, so the values come from what it left in the file.
        // The part before the slash is the section: IsLock/IsNeedLock is IsNeedLock under
        // [IsLock].
        const QSettings ini(m_folder->file(QStringLiteral("AutoLock.ini")), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("IsLock/IsNeedLock")).toString(), needLockAfter);
        QCOMPARE(ini.value(QStringLiteral("AutoLock/AutoMin")).toString(), minutesAfter);
    }

    void closeWritesNothing()
    {
        auto *dialog = new TFLockMain;
        // A changed choice makes the check count: a dialog that saved on closing would now create
        // the file.
        dialog->findChild<QRadioButton *>(QStringLiteral("rbLock"))->setChecked(true);
        dialog->show();
        clickButton(dialog, "btnClose");
        QVERIFY(!QFile::exists(m_folder->file(QStringLiteral("AutoLock.ini"))));
        QVERIFY(Prompt::history().isEmpty());
    }

    // Locking by the menu hides every window, the unlock needs a real login and shows them again.
    void lockByMenuAndUnlockThroughTheLogin()
    {
        QVERIFY(start());
        TFMainFrm window;
        // start() goes round the login, so the name has to be handed to the window here.
        window.setUserName(DM_ADOConn().getUserName());
        window.show();
        QWidget other;
        other.show();
        QDialog modal;
        modal.setWindowModality(Qt::ApplicationModal);
        modal.show();
        AlarmEngine engine;
        // The notice is closed by the lock, not hidden, and frees itself; the QPointer shows when
        // that has happened.
        QPointer<TFNoticeWin> notice = new TFNoticeWin(&engine);
        notice->show();
        // Without AutoLock.ini there is no idle lock. This is the state that the unlock has to
        // bring back at the end.
        QVERIFY(!window.tmrIdle->isActive());

        action(&window, "N_LockMain")->trigger();
        QVERIFY(window.isLocked());
        QVERIFY(!window.isVisible());
        QVERIFY(!other.isVisible());
        // A modal dialog stays open (hiding would end it as cancelled) but cannot be seen or used.
        QVERIFY(modal.isVisible());
        QVERIFY(!modal.isEnabled());
        QCOMPARE(modal.windowOpacity(), 0.0);
        QTRY_VERIFY(notice.isNull());
        QVERIFY(!action(&window, "N_LockMain")->isEnabled());
        QVERIFY(!action(&window, "N_LockSetup")->isEnabled());

        UnlockDriver unlock(&window, 2);
        action(&window, "NTrayopen")->trigger();
        // Two cancelled logins and a confirmed one. trigger() returns only when they are over, and
        // a tray click that opened a second login would raise the count.
        QCOMPARE(unlock.driver.seen(), 3);
        QCOMPARE(unlock.captions, QStringList(3, QStringLiteral("系统登录")));
        QVERIFY(!window.isLocked());
        QVERIFY(window.isVisible());
        QVERIFY(other.isVisible());
        QVERIFY(modal.isEnabled());
        QCOMPARE(modal.windowOpacity(), 1.0);
        QVERIFY(action(&window, "N_LockMain")->isEnabled());
        QVERIFY(!window.tmrIdle->isActive()); // it was off before the lock
        QCOMPARE(window.getUserName(), QStringLiteral("admin"));
    }

    void idleLockTurnsTheTimerBackOn()
    {
        m_folder->write(QStringLiteral("AutoLock.ini"), "[IsLock]\r\nIsNeedLock=1\r\n[AutoLock]\r\nAutoMin=5\r\n");
        QVERIFY(start());
        TFMainFrm window;
        window.show();
        // AutoMin is in minutes and the limit in seconds: 5 * 60 = 300.
        QCOMPARE(window.idleLimit(), 300);
        QVERIFY(window.tmrIdle->isActive());
        QCOMPARE(window.tmrIdle->interval(), 70000);
        qint64 now = 0;
        // The clock now reads `now`, in milliseconds, so the test moves the time itself and calls
        // the timer's handler directly instead of waiting.
        window.screenLock()->idleClock()->setTimeSource([&now] { return now; });
        // Idle for exactly the limit is not enough to lock. The next tick comes 70 s later, at 370
        // s, and that one locks.
        now = 300 * 1000;
        QVERIFY(!window.screenLock()->tmrIdleTimer());
        now = 370 * 1000;
        QVERIFY(window.screenLock()->tmrIdleTimer());
        QVERIFY(!window.isVisible());
        // The idle timer rests while the window is locked; the unlock starts it again because it
        // was running before.
        QVERIFY(!window.tmrIdle->isActive());

        UnlockDriver unlock(&window, 0);
        // Emits the tray icon's signal directly, so no icon has to be on screen to be clicked.
        window.CoolTrayIcon1->activated(QSystemTrayIcon::Trigger);
        QCOMPARE(unlock.driver.seen(), 1);
        QVERIFY(!window.isLocked());
        QVERIFY(window.tmrIdle->isActive());
    }

    void withoutTrayTheLoginShowsAtOnce()
    {
        ScreenLockController::setTrayAvailable(false);
        QVERIFY(start());
        TFMainFrm window;
        window.show();
        // No tray means nothing to click, so the lock has to bring up the login by itself. It does
        // so after trigger() has returned, which is why the window is still locked on the next
        // line and the unlock is waited for.
        UnlockDriver unlock(&window, 0);
        action(&window, "N_LockMain")->trigger();
        QVERIFY(window.isLocked());
        QTRY_VERIFY(!window.isLocked());
        QCOMPARE(unlock.driver.seen(), 1);
        QVERIFY(window.isVisible());
    }

    void settingsFromTheTrayMenuTakeEffect()
    {
        QVERIFY(start());
        TFMainFrm window;
        QVERIFY(!window.tmrIdle->isActive());
        // Answers the settings dialog while the menu action is still running. The window then
        // takes over the new values without a restart: 3 minutes give a limit of 180 s, and the
        // timer starts.
        WindowDriver<TFLockMain> settings([](TFLockMain *dialog, int) {
            dialog->findChild<QRadioButton *>(QStringLiteral("rbLock"))->setChecked(true);
            dialog->findChild<QSpinBox *>(QStringLiteral("SE_Lock"))->setValue(3);
            clickButton(dialog, "btnOK");
        });
        action(&window, "N_LockSetup")->trigger();
        QCOMPARE(settings.seen(), 1);
        QCOMPARE(window.idleLimit(), 180);
        QVERIFY(window.tmrIdle->isActive());
    }
};

QTEST_MAIN(TestScreenLockUi)
#include "test_screen_lock_ui.moc"
