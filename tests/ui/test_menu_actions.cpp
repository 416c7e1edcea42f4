/*
 * Checks that the main window's enabled commands open the expected windows and leave the program
 * usable once those are closed. The table in commands() feeds both tests: one compares its names
 * with what enabledCommands() finds in the running window, the other turns each row into a case.
 * In a case, runCommand() fires the command while the timer of a WindowCloser records and closes
 * whatever appears. Both tests get their own program from start(), built on the folder that init()
 * has made.
 */
#include "core/Database.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/FileDialog.h"
#include "core/ui/MainBlock.h"
#include "core/ui/Prompt.h"
#include "core/ui/TFLogin.h"
#include "core/ui/TFMainFrm.h"

#include "WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

struct Command {
    const char *name;               // an action's object name, or launcher list "/" entry caption
    // Matched against QMetaObject::className(), so it is the class name and not the window title.
    const char *opens;              // class of the window it shows; empty when it shows none
    QList<Prompt::Answer> answers;  // queued for the questions the command asks
    // A null here becomes an empty string in the test data, which means that the row is run.
    const char *skipped = nullptr;  // why the command is left out
};

// Every command the logged-in main window offers enabled; a command enabled later needs its row.
const QList<Command> &commands()
{
    // Rows with a reason to skip must stay in the list, because everyEnabledCommandHasARow()
    // compares it with all the offered commands.
    static const QList<Command> list{
        {"N_ChangeDB", "TFSelectDB", {}},
        {"N_backDB", "TFSelectBack", {}},
        {"N_restoreDB", "", {Prompt::Yes}}, // the file dialog is cancelled
        {"N_UserRight", "TFManUserRight", {}},
        {"N_changePass", "TFChangePass", {}},
        {"N_exit", "", {}, "ends the program"},
        {"N_companyName", "TFEditComapny", {}},
        {"N_helpTopic", "", {}, "hands the help file to an outside viewer"},
        {"N_CheckVer", "TFCheckVer", {}},
        {"N_about", "TFabout", {}},
        {"NTrayopen", "", {}},
        {"N_LockSetup", "TFLockMain", {}},
        {"N_LockMain", "TFLogin", {}},
        {"N_TrayAbout", "TFabout", {}},
        {"N_TrayExit", "", {}, "ends the program"},
        {"lvTools/万年历", "TFCnCal", {}},
        {"LvJxc/销售统计", "TFStatWin", {}},
    };
    return list;
}

// Flattens a menu depth first: a submenu is replaced by its own entries, and separators are
// dropped.
QList<QAction *> menuActions(QMenu *menu)
{
    QList<QAction *> out;
    for (QAction *action : menu->actions()) {
        if (action->menu())
            out << menuActions(action->menu());
        else if (!action->isSeparator())
            out << action;
    }
    return out;
}

// The names of the commands a user can reach now: enabled, visible menu items and launcher entries.
QStringList enabledCommands(TFMainFrm *window)
{
    QList<QAction *> actions;
    for (QAction *top : window->menuBar()->actions()) {
        if (top->menu())
            actions << menuActions(top->menu());
    }
    if (auto *tray = window->findChild<QMenu *>(QStringLiteral("pmTray")))
        actions << menuActions(tray);
    QStringList names;
    for (QAction *action : std::as_const(actions)) {
        // An action reachable from several menus is listed once; a second mention would break the
        // comparison with the table.
        if (action->isEnabled() && action->isVisible() && !names.contains(action->objectName()))
            names << action->objectName();
    }
    // Launcher entries get the same "list/caption" form that the table uses and runCommand() takes
    // apart.
    for (QListWidget *list : window->findChildren<QListWidget *>()) {
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->flags() & Qt::ItemIsEnabled)
                names << list->objectName() + QLatin1Char('/') + list->item(i)->text();
        }
    }
    return names;
}

// Closes every window that was not open before, as the user would; a login asked for by the
// screen lock is answered, since a cancelled one comes back.
class WindowCloser
{
public:
    // Create it before running the command: windows already open now count as old and are left
    // alone. The work hangs on a timer because a command may sit in a modal dialog, whose own
    // event loop still delivers timeouts.
    WindowCloser()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            m_before << w;
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { poll(); });
        m_timer.start(10);
    }
    bool othersOpen() const
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (isNewWindow(w))
                return true;
        }
        return false;
    }
    // Class names of the windows it closed, in order.
    QStringList seen() const { return m_seen; }

private:
    // A hidden window counts as closed, and menus, tooltips and popups are not counted as windows
    // a command opened.
    bool isNewWindow(QWidget *w) const
    {
        return w->isVisible() && !m_before.contains(w) && !qobject_cast<QMenu *>(w)
            && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup;
    }
    void poll()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!isNewWindow(w))
                continue;
            // The name is noted before closing, as the widget may not outlive that. A window still
            // visible at the next tick is noted again.
            m_seen << QString::fromLatin1(w->metaObject()->className());
            if (qobject_cast<TFLogin *>(w))
                QTest::mouseClick(w->findChild<QAbstractButton *>(QStringLiteral("BB_OK")), Qt::LeftButton);
            else
                w->close();
            // One window per tick: closing can destroy other widgets in the list being walked, so
            // the next tick starts from a fresh one.
            return;
        }
    }

    // QPointer entries turn null when their window is destroyed, so a new window at a reused
    // address is not taken for an old one.
    QList<QPointer<QWidget>> m_before;
    QStringList m_seen;
    QTimer m_timer;
};

// Returns false when the command is not found or is disabled, so a stale row fails instead of
// passing silently.
bool runCommand(TFMainFrm *window, const QString &name)
{
    // "lvTools/万年历" has its slash at index 7: the left part names the list, the rest is the
    // caption to match exactly. A name without a slash is an action.
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        QAction *action = window->findChild<QAction *>(name);
        if (!action || !action->isEnabled())
            return false;
        action->trigger();
        return true;
    }
    auto *list = window->findChild<QListWidget *>(name.left(slash));
    QListWidgetItem *item = list ? list->findItems(name.mid(slash + 1), Qt::MatchExactly).value(0) : nullptr;
    if (!item || !(item->flags() & Qt::ItemIsEnabled))
        return false;
    // The signal is emitted directly, so the entry need not be scrolled into view for a real
    // double click.
    emit list->itemDoubleClicked(item);
    return true;
}

} // namespace

class TestMenuActions : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_folder;
    std::unique_ptr<MainBlock> m_block;

    // The program started on the template's database with its first user logged in.
    TFMainFrm *start()
    {
        if (!QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), m_folder->file(QStringLiteral("RovirUVU.emp"))))
            return nullptr;
        m_block = std::make_unique<MainBlock>(QStringList{QStringLiteral("tavoli")});
        // The driver has to exist before the block starts, since the login is answered during that
        // call.
        WindowDriver<TFLogin> driver(pressing("BB_OK"));
        if (!m_block->start())
            return nullptr;
        return qobject_cast<TFMainFrm *>(m_block->mainWindow());
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<WindowFixture>();
    }
    void cleanup()
    {
        // The program goes before the folder that holds its files.
        m_block.reset();
        m_folder.reset();
        FileDialog::setRecording(false);
    }

    void everyEnabledCommandHasARow()
    {
        TFMainFrm *window = start();
        QVERIFY(window);
        QStringList rows;
        for (const Command &command : commands())
            rows << QString::fromUtf8(command.name);
        QStringList offered = enabledCommands(window);
        // Sorting makes the order irrelevant, while a missing, extra or repeated name on either
        // side still fails.
        rows.sort();
        offered.sort();
        QCOMPARE(offered, rows);
    }

    void commandOpensAndClosesAndTheProgramGoesOn_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("opens");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QString>("skipped");
        for (const Command &command : commands())
        {
            // The answers travel through the test data as ints and are cast back before they are
            // queued.
            QList<int> answers;
            for (Prompt::Answer answer : command.answers)
                answers << answer;
            QTest::newRow(command.name) << QString::fromUtf8(command.name) << QString::fromLatin1(command.opens) << answers << QString::fromUtf8(command.skipped);
        }
    }
    void commandOpensAndClosesAndTheProgramGoesOn()
    {
        QFETCH(QString, name);
        QFETCH(QString, opens);
        QFETCH(QList<int>, answers);
        QFETCH(QString, skipped);
        if (!skipped.isEmpty())
            QSKIP(qPrintable(skipped));

        // The QPointer turns null if a command destroys the main window, which the check inside
        // the loop then reports.
        QPointer<TFMainFrm> window = start();
        QVERIFY(window);
        // Twice: what the first close left behind must not trouble the next opening.
        for (int round = 0; round < 2; ++round) {
            // Queued before the command runs, because its questions come up while it is running.
            for (int answer : answers)
                Prompt::setNextAnswer(Prompt::Answer(answer));
            // A new closer each round starts with an empty record, so the second opening cannot
            // pass on the strength of the first.
            WindowCloser closer;
            QVERIFY(runCommand(window, name));
            if (!opens.isEmpty())
                QTRY_VERIFY2(closer.seen().contains(opens), qPrintable(closer.seen().join(u' ')));
            // The retrying check keeps processing events, which lets the closer's timer go on
            // working until nothing new is open.
            QTRY_VERIFY(!closer.othersOpen());
            QVERIFY(window);
            QTRY_VERIFY(window->isVisible());
            QVERIFY(window->isEnabled());
            QVERIFY(!QApplication::activeModalWidget());
            // An answer left over means that the command never asked its question.
            QCOMPARE(Prompt::pendingAnswers(), 0);
        }
    }
};

QTEST_MAIN(TestMenuActions)
#include "test_menu_actions.moc"
