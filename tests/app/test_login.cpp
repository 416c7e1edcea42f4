/*
 * Drives the login and change-password dialogs by filling in and clicking their real widgets, then
 * checks what reached the prompt history, the settings store, the autostart entry and the current
 * user. Every test starts on its own WindowFixture with a newly started data module, because these
 * dialogs talk to each other through state outside themselves. A login that is remembered or set
 * to autostart is therefore checked by opening a second dialog and looking at what it shows. The
 * last test goes one level up and lets MainBlock bring up the login itself.
 */
#include "core/AppIdentity.h"
#include "core/AutoStart.h"
#include "core/Database.h"
#include "core/RememberedLogin.h"
#include "core/Sql.h"
#include "core/TDM_ADOConn.h"
#include "core/UserAccounts.h"
#include "app/MainBlock.h"
#include "core/ui/Prompt.h"
#include "core/ui/TFChangePass.h"
#include "core/ui/TFLogin.h"
#include "core/ui/WindowRegistry.h"

#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

// Qt Test calls the private slots in order of declaration and wraps init() and cleanup() around
// each one, also around each row of a _data function, so rows can't influence one another.
class TestLogin : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_folder;
    // Id of the first listed user, read again before each test. A real id is needed for comparison
    // because getUserId() gives 0 as long as nobody is logged in.
    int m_admin = 0;

    // The id travels back inside the record: save() gets the local object and user.id is read from
    // it afterwards.
    int addUser(const QString &name, const QString &password)
    {
        UserAccounts::UserRecord user;
        user.name = name;
        user.password = password;
        UserAccounts::save(user);
        return user.id;
    }
    // Writes the column directly, so a test can set up a password without any dialog. A failing
    // QVERIFY here marks the test as failed but only leaves this helper; the caller carries on.
    void setPassword(int id, const QVariant &password)
    {
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_User SET user_Pass = ? WHERE User_Id = ?"), {password, id}));
    }

    // QComboBox emits activated() only when a user picks an entry, not on setCurrentIndex(), so
    // the signal is sent by hand to make the dialog react as to a real choice. An id missing from
    // the list gives index -1, which is no selection.
    static void selectUser(TFLogin *login, int id)
    {
        auto *list = child<QComboBox>(login, "DBLCB_user");
        list->setCurrentIndex(list->findData(id));
        emit list->activated(list->currentIndex());
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<WindowFixture>();
        // The data module has to run before the user list can be read on the next line.
        QVERIFY(startDataModule(*m_folder));
        m_admin = UserAccounts::list().value().first().id;
        // Settings, autostart entry and prompt history are emptied explicitly: a leftover login
        // would prefill the next dialog, and a leftover prompt would upset the tests that count
        // them.
        openRegistry()->clear();
        QFile::remove(AutoStart::entryPath());
        Prompt::clearHistory();
    }
    void cleanup()
    {
        m_folder.reset();
    }

    void theTemplateUserLogsInWithAnEmptyPassword()
    {
        // A guarded pointer, because the dialog deletes itself after closing and the test wants to
        // see that happen.
        QPointer<TFLogin> login = new TFLogin({});
        login->show();
        QVERIFY(WindowRegistry::exists(QStringLiteral("TFLogin"), QStringLiteral("系统登录")));
        QCOMPARE(child<QComboBox>(login, "DBLCB_user")->currentText(), QStringLiteral("admin"));
        QVERIFY(child<QLabel>(login, "L_passShow")->isVisibleTo(login));
        // The spy must be connected before the click, as finished() is emitted while the button is
        // handled.
        QSignalSpy done(login.data(), &QDialog::finished);
        clickButton(login, "BB_OK");
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.first().first().toInt(), int(QDialog::Accepted));
        QVERIFY(Prompt::history().isEmpty());
        QCOMPARE(DM_ADOConn().getUserId(), m_admin);
        QCOMPARE(DM_ADOConn().getUserName(), QStringLiteral("admin"));
        // Deletion happens later in the event loop, so this polls instead of checking once.
        QTRY_VERIFY(!login); // it frees itself
        // Nothing was touched: nothing remembered, no autostart entry.
        QVERIFY(!RememberedLogin::read());
        QVERIFY(!QFile::exists(AutoStart::entryPath()));
    }

    void wrongPasswordsKeepTheDialogOpen_data()
    {
        QTest::addColumn<QString>("typed");
        // Put between quotes as plain text, this would read 'x' or '1'='1' and be true for any
        // user; it must count as an ordinary wrong password.
        QTest::newRow("injection") << QStringLiteral("x' or '1'='1");
        QTest::newRow("other case") << QStringLiteral("SECRET");
        QTest::newRow("empty") << QString();
    }
    void wrongPasswordsKeepTheDialogOpen()
    {
        QFETCH(QString, typed);
        // Set before the dialog is built, since the L_passShow label checked below appears for an
        // empty password and must be hidden here.
        setPassword(m_admin, QStringLiteral("secret"));
        auto *login = new TFLogin({});
        login->show();
        QVERIFY(!child<QLabel>(login, "L_passShow")->isVisibleTo(login));
        child<QLineEdit>(login, "Epass")->setText(typed);
        clickButton(login, "BB_OK");
        QCOMPARE(Prompt::lastText(), QStringLiteral("密码错误！"));
        QCOMPARE(Prompt::history().last().kind, Prompt::Warning);
        QVERIFY(login->isVisible());
        // Zero shows that the failed try left no user loaded, not even partly.
        QCOMPARE(DM_ADOConn().getUserId(), 0);
        // Another try with the right password, blanks around it, gets in.
        child<QLineEdit>(login, "Epass")->setText(QStringLiteral("  secret "));
        // The typed "  secret " matches the stored "secret", so outer blanks are dropped before
        // the comparison.
        clickButton(login, "BB_OK");
        QCOMPARE(login->result(), int(QDialog::Accepted));
        QCOMPARE(DM_ADOConn().getUserId(), m_admin);
    }

    void anEmptyListAsksForAUser()
    {
        QVERIFY(Sql::exec(QStringLiteral("DELETE FROM S_User")));
        auto *login = new TFLogin({});
        login->show();
        clickButton(login, "BB_OK");
        QCOMPARE(Prompt::lastText(), QStringLiteral("请选择用户！"));
        // focusWidget() of the dialog names the child that last took focus inside it, which works
        // even if the window isn't the active one.
        QCOMPARE(login->focusWidget(), child<QComboBox>(login, "DBLCB_user"));
        QVERIFY(login->isVisible());
    }

    // An unreadable user table is said so: not an empty list, not "wrong password", and no login
    // without rights.
    void unreadableUserTableIsReported_data()
    {
        QTest::addColumn<bool>("beforeOpening");
        QTest::newRow("before the list is read") << true;
        QTest::newRow("before the password is checked") << false;
    }
    void unreadableUserTableIsReported()
    {
        QFETCH(bool, beforeOpening);
        // Renaming the table makes each later query on S_User fail while the connection itself
        // stays open.
        auto hideUsers = [] { return Sql::exec(QStringLiteral("ALTER TABLE S_User RENAME TO S_User_old")).ok; };
        if (beforeOpening)
            QVERIFY(hideUsers());
        auto *login = new TFLogin({});
        login->show();
        if (!beforeOpening) {
            // Opening must have been silent in this case, so that the single prompt counted below
            // can only come from pressing OK.
            QVERIFY(Prompt::history().isEmpty());
            QVERIFY(hideUsers());
            clickButton(login, "BB_OK");
        }
        QCOMPARE(Prompt::history().size(), 1);
        QCOMPARE(Prompt::history().last().kind, Prompt::Error);
        // The message has to name the table; on failure the full text is printed.
        QVERIFY2(Prompt::lastText().contains(QLatin1String("S_User")), qPrintable(Prompt::lastText()));
        QVERIFY(login->isVisible());
        QCOMPARE(DM_ADOConn().getUserId(), 0);
    }

    void rememberedLoginFillsTheNextShowing()
    {
        // A second user, so that finding it preselected later can't be mistaken for the default
        // choice, which is admin.
        const int clerk = addUser(QStringLiteral("clerk"), QStringLiteral("ab"));
        {
            auto *login = new TFLogin({});
            login->show();
            selectUser(login, clerk);
            child<QLineEdit>(login, "Epass")->setText(QStringLiteral("ab"));
            child<QCheckBox>(login, "cbAutoLog")->click();
            clickButton(login, "BB_OK");
            QCOMPARE(login->result(), int(QDialog::Accepted));
        }
        const QByteArray stored = openRegistry()->value(QStringLiteral("Info1")).toByteArray();
        // Two bytes for "ab" plus the closing 'E' make three; the content of the first two is left
        // open here.
        QCOMPARE(stored.size(), 3);
        QCOMPARE(stored.back(), 'E');
        QCOMPARE(openRegistry()->value(QStringLiteral("Info2")).toString(), QString::number(clerk));

        auto *again = new TFLogin({});
        again->show();
        QCOMPARE(child<QComboBox>(again, "DBLCB_user")->currentData().toInt(), clerk);
        QCOMPARE(child<QLineEdit>(again, "Epass")->text(), QStringLiteral("ab"));
        QVERIFY(child<QCheckBox>(again, "cbAutoLog")->isChecked());
        // Unticking forgets it.
        child<QCheckBox>(again, "cbAutoLog")->click();
        clickButton(again, "BB_OK");
        QVERIFY(!RememberedLogin::read());
    }

    // The lone "E" is what separates a remembered empty password from no remembered login at all:
    // 0 password bytes plus the marker.
    void rememberedEmptyPasswordIsStoredAsE()
    {
        auto *login = new TFLogin({});
        login->show();
        child<QCheckBox>(login, "cbAutoLog")->click();
        clickButton(login, "BB_OK");
        QCOMPARE(openRegistry()->value(QStringLiteral("Info1")).toByteArray(), QByteArray("E"));
        auto *again = new TFLogin({});
        again->show();
        QVERIFY(child<QLineEdit>(again, "Epass")->text().isEmpty());
        QVERIFY(child<QCheckBox>(again, "cbAutoLog")->isChecked());
    }

    void installLogsInByItselfAndKeepsWhatIsStored()
    {
        const int clerk = addUser(QStringLiteral("clerk"), QStringLiteral("pw"));
        RememberedLogin::write(clerk, QStringLiteral("pw"));
        const QByteArray before = openRegistry()->value(QStringLiteral("Info1")).toByteArray();
        // The first list entry stands in the place of the program name. The switch is tried as
        // /INSTALL, -install and /install across these tests, so neither case nor prefix may
        // matter.
        QPointer<TFLogin> login = new TFLogin({QStringLiteral("tavoli"), QStringLiteral("/INSTALL")});
        QSignalSpy done(login.data(), &QDialog::finished);
        login->show();
        // Nothing may have finished directly after show(): the automatic login runs later, from
        // the event loop.
        QCOMPARE(done.size(), 0);
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(done.first().first().toInt(), int(QDialog::Accepted));
        QCOMPARE(DM_ADOConn().getUserId(), clerk);
        // The stored bytes must be identical afterwards, so logging in automatically leaves the
        // remembered login as it was.
        QCOMPARE(openRegistry()->value(QStringLiteral("Info1")).toByteArray(), before);
        // overrideCursor() is null only when each cursor set during the automatic login has been
        // restored.
        QVERIFY(!QApplication::overrideCursor());
    }

    void installWithAWrongRememberedPasswordWaits()
    {
        // The admin's password is empty in this test, so "stale" is certain to be refused.
        RememberedLogin::write(m_admin, QStringLiteral("stale"));
        auto *login = new TFLogin({QStringLiteral("tavoli"), QStringLiteral("-install")});
        login->show();
        QTRY_COMPARE(Prompt::lastText(), QStringLiteral("密码错误！"));
        QVERIFY(login->isVisible());
        QVERIFY(!QApplication::overrideCursor());
    }

    void withoutRememberedLoginInstallWaitsForTheUser()
    {
        auto *login = new TFLogin({QStringLiteral("tavoli"), QStringLiteral("/install")});
        QSignalSpy done(login, &QDialog::finished);
        login->show();
        // The wait is derived from the dialog's own delay plus a 200 ms margin, so it keeps
        // outlasting the timer if that constant changes.
        QTest::qWait(TFLogin::autoLoginDelayMs + 200); // nothing may happen: there is no signal to wait for
        QCOMPARE(done.size(), 0);
        QVERIFY(!QApplication::overrideCursor());
    }

    void autostartFollowsTheCheckBoxOnlyWhenTouched()
    {
        {
            auto *login = new TFLogin({});
            login->show();
            QVERIFY(!child<QCheckBox>(login, "cbAutoRun")->isChecked());
            child<QCheckBox>(login, "cbAutoRun")->click();
            clickButton(login, "BB_OK");
        }
        QVERIFY(QFile::exists(AutoStart::entryPath()));
        QVERIFY(QFile(AutoStart::entryPath()).open(QIODevice::ReadOnly));
        {
            QFile entry(AutoStart::entryPath());
            QVERIFY(entry.open(QIODevice::ReadOnly));
            // The path must be followed by a closing quote and the switch, as in /opt/x" /install,
            // so that the started program takes the automatic login route.
            QVERIFY(entry.readAll().contains(QCoreApplication::applicationFilePath().toUtf8() + "\" /install"));
        }
        // Untouched: a missing entry stays missing even though the box shows it checked.
        auto *untouched = new TFLogin({});
        untouched->show();
        QVERIFY(child<QCheckBox>(untouched, "cbAutoRun")->isChecked());
        // Removed after the dialog has read its state: the box says checked, the file is gone, and
        // OK without a click on the box must not bring it back.
        QFile::remove(AutoStart::entryPath());
        clickButton(untouched, "BB_OK");
        QVERIFY(!QFile::exists(AutoStart::entryPath()));

        // Puts the entry back so that the next dialog opens with the box checked and one click
        // means switching off.
        QVERIFY(AutoStart::apply(true, QCoreApplication::applicationFilePath()));
        auto *off = new TFLogin({});
        off->show();
        child<QCheckBox>(off, "cbAutoRun")->click();
        clickButton(off, "BB_OK");
        QVERIFY(!QFile::exists(AutoStart::entryPath()));
    }

    void cancelReturnsCancel()
    {
        auto *login = new TFLogin({});
        QSignalSpy done(login, &QDialog::finished);
        login->show();
        clickButton(login, "BB_exit");
        QCOMPARE(done.first().first().toInt(), int(QDialog::Rejected));
        QCOMPARE(DM_ADOConn().getUserId(), 0);
    }

    void changePassword()
    {
        setPassword(m_admin, QStringLiteral("mine"));
        const int clerk = addUser(QStringLiteral("clerk"), QStringLiteral("theirs"));
        // Makes admin the current user without a login dialog. It has to come before TFChangePass
        // is created, which shows that user's name.
        DM_ADOConn().loadUserRights(m_admin);

        auto *dialog = new TFChangePass;
        dialog->show();
        QCOMPARE(child<QLineEdit>(dialog, "E_userName")->text(), QStringLiteral("admin"));
        QVERIFY(!child<QLineEdit>(dialog, "E_userName")->isEnabled());
        auto *old = child<QLineEdit>(dialog, "E_oldPass");
        auto *fresh = child<QLineEdit>(dialog, "E_newPass");
        auto *repeat = child<QLineEdit>(dialog, "E_newPass2");

        // Another user's password is not the old password of this one.
        old->setText(QStringLiteral("theirs"));
        fresh->setText(QStringLiteral("new"));
        repeat->setText(QStringLiteral("new"));
        clickButton(dialog, "BB_OK");
        QCOMPARE(Prompt::lastText(), QStringLiteral("原口令错误！"));
        QCOMPARE(dialog->focusWidget(), old);

        // Now the old password is right and only the repetition is wrong, by the case of one
        // letter, so the comparison of the two must be case-sensitive.
        repeat->setText(QStringLiteral("neW"));
        old->setText(QStringLiteral("mine"));
        QTest::keyClick(repeat, Qt::Key_Return); // Enter in an edit presses OK
        QCOMPARE(Prompt::lastText(), QStringLiteral("两次输入的密码不同！"));
        QCOMPARE(dialog->focusWidget(), fresh);

        // Only the repetition is typed again; the other two edits still hold their text from the
        // refused try.
        repeat->setText(QStringLiteral("new"));
        clickButton(dialog, "BB_OK");
        QCOMPARE(Prompt::lastText(), QStringLiteral("修改完成！"));
        QCOMPARE(Prompt::history().last().kind, Prompt::Information);
        QVERIFY(dialog->isVisible());
        QVERIFY(UserAccounts::checkPassword(m_admin, QStringLiteral("new")));
        // The change must reach the current user's row alone, so the clerk's password still has to
        // match.
        QVERIFY(UserAccounts::checkPassword(clerk, QStringLiteral("theirs")));
    }

    void passwordsShowAsStars()
    {
        auto *login = new TFLogin({});
        login->show();
        auto *dialog = new TFChangePass;
        dialog->show();
        const QList<QLineEdit *> edits{child<QLineEdit>(login, "Epass"), child<QLineEdit>(dialog, "E_oldPass"),
                                       child<QLineEdit>(dialog, "E_newPass"), child<QLineEdit>(dialog, "E_newPass2")};
        for (QLineEdit *edit : edits) {
            edit->setText(QStringLiteral("ab1"));
            // displayText() is what appears on screen and text() the real content. Comparing with
            // "***" also fixes the mask character, which otherwise depends on the style.
            QCOMPARE(edit->displayText(), QStringLiteral("***"));
            QCOMPARE(edit->text(), QStringLiteral("ab1"));
        }
    }

    void mainBlockShowsTheLoginAndEndsWhenItIsCancelled()
    {
        // init() has already opened the data module; closing and resetting it lets MainBlock start
        // from nothing.
        Database::closeAll();
        DM_ADOConn().reset();
        {
            MainBlock block({QStringLiteral("tavoli")});
            QString caption;
            QPointer<TFLogin> shown;
            // The driver has to exist before start(), because the login is shown and answered
            // inside that call. The handler notes caption and pointer while the dialog still
            // lives.
            WindowDriver<TFLogin> driver([&](TFLogin *login) {
                caption = login->windowTitle();
                shown = login;
                clickButton(login, "BB_exit");
            });
            QVERIFY(!block.start());
            // Cancelling the login counts as a normal end: start() returns false, yet the exit
            // code is 0.
            QCOMPARE(block.exitCode(), 0);
            QVERIFY(!block.mainWindow());
            QCOMPARE(driver.seen(), 1);
            QCOMPARE(caption, QStringLiteral("系统登录"));
            QVERIFY(!shown); // it freed itself
        }
        // TFLogo leaves the registry with some delay, so this waits for it before a second
        // MainBlock starts in the same process.
        QTRY_VERIFY(!WindowRegistry::exists(QStringLiteral("TFLogo")));
        Database::closeAll();
        DM_ADOConn().reset();
        MainBlock block({QStringLiteral("tavoli")});
        // Pressing OK is enough, since admin is preselected and has an empty password.
        WindowDriver<TFLogin> driver(pressing("BB_OK"));
        QVERIFY(block.start());
        QVERIFY(block.mainWindow()->isVisible());
        QCOMPARE(DM_ADOConn().getUserName(), QStringLiteral("admin"));
    }
};

// Supplies main() with an application object for the widgets. The .moc include after it is needed
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestLogin)
#include "test_login.moc"
