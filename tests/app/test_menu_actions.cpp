#include "app/AppCommands.h"
#include "core/CommandTable.h"
#include "core/Database.h"
#include "core/Sql.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/CommandOpeners.h"
#include "core/ui/FileDialog.h"
#include "app/MainBlock.h"
#include "core/ui/Prompt.h"
#include "core/ui/TFLogin.h"
#include "core/ui/TFMainFrm.h"
#include "devices/TimingProfile.h"

#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QScreen>
#include <QAbstractButton>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

struct Command {
    QString name;                   // an action's object name, or launcher list "/" entry caption
    QString opens;                  // class of the window it shows; empty when it shows none
    QList<Prompt::Answer> answers;  // queued for the questions the command asks
    QString skipped;                // why the command is left out
    QString data;                   // a statement that adds the data the command needs
};

// What a command needs beyond the command table to be run here.
struct Special {
    const char *name;
    QList<Prompt::Answer> answers;
    const char *skipped = "";
    const char *data = "";
    const char *opens = nullptr; // in place of the command table's window
};
// The mail composers open only once a mail account exists.
const char *const mailAccount = "INSERT INTO s_EmailSetup (EmailAddress, userDefField5) VALUES ('a@shop.test', '否')";
const Special specials[] = {
    {"N_restoreDB", {Prompt::Yes}}, // the file dialog is cancelled
    {"N_exit", {}, "ends the program"},
    {"N_helpTopic", {}, "hands the help file to an outside viewer"},
    {"N_TrayExit", {}, "ends the program"},
    {"lvEmail/单条发送邮件", {}, "", mailAccount},
    {"lvEmail/批量发送邮件", {}, "", mailAccount},
    {"LvJxc/销售登记", {Prompt::Yes}}, // leaving the new sale unsaved
    // The phone type is asked first (closed: nothing is read).
    {"lvSMS/下载短信息", {}, "", "", "TFDownFlexSms"},
};

// Every menu item and launcher entry of the command table that the logged-in main window can
// run: a window that registers its opener adds its rows here.
QList<Command> commands()
{
    AppCommands::registerAll();
    QList<Command> list;
    for (const CommandTable::Command &row : CommandTable::all()) {
        if (row.isHotkey() || !TFMainFrm::commandAvailable(row.name))
            continue;
        // Offered only on a database that carries old service sales, which the template does not;
        // the service-sale window tests open them.
        if (row.list == Launcher::List::Tools && Launcher::oldSaleItems().contains(row.caption))
            continue;
        Command command{row.name, row.opens, {}, {}, {}};
        for (const Special &special : specials) {
            if (row.name == QString::fromUtf8(special.name)) {
                command.answers = special.answers;
                command.skipped = QString::fromUtf8(special.skipped);
                command.data = QString::fromUtf8(special.data);
                if (special.opens)
                    command.opens = QString::fromUtf8(special.opens);
            }
        }
        list << command;
    }
    return list;
}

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
        if (action->isEnabled() && action->isVisible() && !names.contains(action->objectName()))
            names << action->objectName();
    }
    for (QListWidget *list : window->findChildren<QListWidget *>()) {
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->flags() & Qt::ItemIsEnabled)
                names << list->objectName() + QLatin1Char('/') + list->item(i)->text();
        }
    }
    return names;
}

// What a user could not read in a window on this screen: a window larger than the screen or
// outside it, a caption, button or short field narrower than its text.
QStringList layoutFaults(QWidget *window)
{
    QStringList faults;
    const QString name = QString::fromLatin1(window->metaObject()->className());
    const QRect screen = window->screen()->availableGeometry();
    if (!screen.contains(window->frameGeometry()))
        faults << QStringLiteral("%1 %2x%3 at %4,%5 leaves the screen")
                      .arg(name)
                      .arg(window->frameGeometry().width())
                      .arg(window->frameGeometry().height())
                      .arg(window->frameGeometry().x())
                      .arg(window->frameGeometry().y());
    const auto cut = [&](QWidget *child, const QString &text, int needed) {
        if (child->isVisibleTo(window) && child->width() < needed)
            faults << QStringLiteral("%1 %2 \"%3\" %4 < %5").arg(name, child->objectName(), text).arg(child->width()).arg(needed);
    };
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->text().isEmpty() && !label->wordWrap() && label->textFormat() != Qt::RichText
            && !Qt::mightBeRichText(label->text()) && !label->text().contains(QLatin1Char('\n')))
            cut(label, label->text(), label->fontMetrics().horizontalAdvance(QString(label->text()).remove(QLatin1Char('&'))));
    }
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!button->text().isEmpty() && !qobject_cast<QToolButton *>(button))
            cut(button, button->text(),
                button->fontMetrics().horizontalAdvance(QString(button->text()).remove(QLatin1Char('&'))) + 6);
    }
    for (QLineEdit *edit : window->findChildren<QLineEdit *>()) {
        if (!edit->text().isEmpty() && edit->text().size() <= 12 && edit->echoMode() == QLineEdit::Normal)
            cut(edit, edit->text(), edit->fontMetrics().horizontalAdvance(edit->text()) + 6);
    }
    return faults;
}

// A window not centred over its owner: a child editor left at the screen's corner.
QStringList placementFaults(QWidget *window)
{
    QWidget *owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible() || owner->frameGeometry().contains(window->frameGeometry().center()))
        return {};
    const QRect at = window->frameGeometry();
    const QRect over = owner->frameGeometry();
    return {QStringLiteral("%1 at %2,%3 %4x%5 is not over its owner %6 at %7,%8 %9x%10")
                .arg(QString::fromLatin1(window->metaObject()->className()))
                .arg(at.x())
                .arg(at.y())
                .arg(at.width())
                .arg(at.height())
                .arg(QString::fromLatin1(owner->metaObject()->className()))
                .arg(over.x())
                .arg(over.y())
                .arg(over.width())
                .arg(over.height())};
}

// Closes every window that was not open before, as the user would; a login asked for by the
// screen lock is answered, since a cancelled one comes back. A window named in pressing has its
// buttons or menu items of those names pressed first, one at a time, each after the window the
// one before opened was closed.
class WindowCloser
{
public:
    explicit WindowCloser(QMap<QString, QStringList> pressing = {})
        : m_pressing(std::move(pressing))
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
    // What layoutFaults and placementFaults found in them.
    QStringList faults() const { return m_faults; }

private:
    bool isNewWindow(QWidget *w) const
    {
        return w->isVisible() && !m_before.contains(w) && !qobject_cast<QMenu *>(w)
            && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup;
    }
    bool hasOpenChild(QWidget *w) const
    {
        for (QWidget *other : QApplication::topLevelWidgets()) {
            if (other != w && isNewWindow(other) && other->parentWidget() && other->parentWidget()->window() == w)
                return true;
        }
        return false;
    }
    static void press(QWidget *window, const QString &name)
    {
        if (auto *button = window->findChild<QAbstractButton *>(name))
            button->click();
        else if (auto *action = window->findChild<QAction *>(name))
            action->trigger();
        else
            qWarning("no %s in %s", qPrintable(name), window->metaObject()->className());
    }
    void poll()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!isNewWindow(w) || hasOpenChild(w))
                continue;
            const QString name = QString::fromLatin1(w->metaObject()->className());
            if (!m_recorded.contains(w)) {
                m_recorded << w;
                m_seen << name;
                m_faults << layoutFaults(w) << placementFaults(w);
            }
            if (!m_pressing.value(name).isEmpty()) {
                const QString item = m_pressing[name].takeFirst();
                QTimer::singleShot(0, w, [w, item] { press(w, item); });
                return;
            }
            if (qobject_cast<TFLogin *>(w))
                QTest::mouseClick(w->findChild<QAbstractButton *>(QStringLiteral("BB_OK")), Qt::LeftButton);
            else
                w->close();
            return;
        }
    }

    QList<QPointer<QWidget>> m_before;
    QList<QPointer<QWidget>> m_recorded;
    QMap<QString, QStringList> m_pressing;
    QStringList m_seen;
    QStringList m_faults;
    QTimer m_timer;
};

// The table's menu items that are visible and launcher entries that are listed, enabled or not.
QStringList presentCommands(TFMainFrm *window)
{
    QStringList names;
    for (const CommandTable::Command &command : CommandTable::all()) {
        if (command.menu != CommandTable::Menu::None) {
            if (QAction *action = window->findChild<QAction *>(command.name); action && action->isVisible())
                names << command.name;
        } else if (command.inLauncher()) {
            auto *list = window->findChild<QListWidget *>(Launcher::objectName(command.list));
            if (list && !list->findItems(command.caption, Qt::MatchExactly).isEmpty())
                names << command.name;
        }
    }
    return names;
}

bool runCommand(TFMainFrm *window, const QString &name)
{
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
        WindowDriver<TFLogin> driver(pressing("BB_OK"));
        if (!m_block->start())
            return nullptr;
        return qobject_cast<TFMainFrm *>(m_block->mainWindow());
    }

private slots:
    // The device hub and the link test talk to the serial port the template names; nothing
    // answers there, so every wait runs to its end.
    void initTestCase() { TimingProfile::setScale(0.01); }

    void init()
    {
        m_folder = std::make_unique<WindowFixture>();
    }
    void cleanup()
    {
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
            rows << command.name;
        QStringList offered = enabledCommands(window);
        rows.sort();
        offered.sort();
        QCOMPARE(offered, rows);
    }

    void tableMatchesTheMainWindow()
    {
        TFMainFrm *window = start();
        QVERIFY(window);
        using CommandTable::Menu;
        for (Menu which : CommandTable::menus()) {
            QMenu *menu = nullptr;
            for (QMenu *candidate : window->findChildren<QMenu *>()) {
                const bool named = !CommandTable::menuObjectName(which).isEmpty()
                    && candidate->objectName() == CommandTable::menuObjectName(which);
                if (named || (!CommandTable::menuTitle(which).isEmpty() && candidate->title() == CommandTable::menuTitle(which)))
                    menu = candidate;
            }
            QVERIFY2(menu, qPrintable(CommandTable::menuTitle(which)));
            QStringList shown;
            QStringList separatorsBefore;
            const QList<QAction *> actions = menu->actions();
            for (int i = 0; i < actions.size(); ++i) {
                if (actions[i]->isSeparator())
                    continue;
                shown << actions[i]->objectName();
                if (i > 0 && actions[i - 1]->isSeparator())
                    separatorsBefore << actions[i]->objectName();
            }
            QStringList rows;
            QStringList rowSeparators;
            for (const CommandTable::Command *command : CommandTable::inMenu(which)) {
                rows << command->name;
                if (command->separatorBefore)
                    rowSeparators << command->name;
                QAction *action = window->findChild<QAction *>(command->name);
                QVERIFY2(action, qPrintable(command->name));
                QCOMPARE(action->text(), command->caption);
                QCOMPARE(action->isEnabled(), TFMainFrm::commandAvailable(command->name));
            }
            // Without a tray the lock items join the settings menu after its own.
            QCOMPARE(shown.mid(0, rows.size()), rows);
            QCOMPARE(separatorsBefore.mid(0, rowSeparators.size()), rowSeparators);
        }
        for (const CommandTable::Command *command : CommandTable::hotkeys()) {
            auto *shortcut = window->findChild<QShortcut *>(command->name);
            QVERIFY2(shortcut, qPrintable(command->name));
            QCOMPARE(shortcut->key(), QKeySequence(command->hotkey));
        }

        // Each right takes exactly its rows away.
        const QStringList everything = presentCommands(window);
        QStringList rights;
        for (const CommandTable::Command &command : CommandTable::all()) {
            if (!command.right.isEmpty() && !rights.contains(command.right))
                rights << command.right;
        }
        QVERIFY(!rights.isEmpty());
        const int userId = DM_ADOConn().getUserId();
        for (const QString &right : std::as_const(rights)) {
            QVERIFY(Sql::exec(QStringLiteral("UPDATE S_User SET %1 = 1 WHERE User_Id = ?").arg(right), {userId}));
            QVERIFY(DM_ADOConn().loadUserRights(userId));
            window->setUserName(DM_ADOConn().getUserName());
            const QStringList left = presentCommands(window);
            for (const CommandTable::Command &command : CommandTable::all()) {
                if (!everything.contains(command.name))
                    continue;
                QVERIFY2(left.contains(command.name) == (command.right != right),
                         qPrintable(right + QLatin1Char(' ') + command.name));
            }
            QVERIFY(Sql::exec(QStringLiteral("UPDATE S_User SET %1 = 0 WHERE User_Id = ?").arg(right), {userId}));
        }
    }

    // Every window of the command table is built: nothing is left greyed for want of one.
    void everyCommandOpensSomething()
    {
        AppCommands::registerAll();
        QStringList greyed;
        for (const CommandTable::Command &row : CommandTable::all()) {
            if (!TFMainFrm::commandAvailable(row.name))
                greyed << row.name;
        }
        // 设备信息 has never opened anything.
        QCOMPARE(greyed, QStringList{QStringLiteral("N_mobile")});
    }

    void registeringAnOpenerEnablesTheCommand_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("menu item") << QStringLiteral("N_mobile");
        QTest::newRow("launcher entry") << QStringLiteral("LvJxc/销售明细查询");
        QTest::newRow("hotkey") << QStringLiteral("kwqhotkeyF6");
    }
    void registeringAnOpenerEnablesTheCommand()
    {
        QFETCH(QString, name);
        QVERIFY(startDataModule(*m_folder));
        // Every hotkey has its window by now: take its opener away for the test.
        const CommandOpeners::Opener registered = CommandOpeners::get(name);
        CommandOpeners::remove(name);
        const auto restore = qScopeGuard([&] {
            if (registered)
                CommandOpeners::set(name, registered);
        });
        QVERIFY(!CommandOpeners::has(name));
        {
            TFMainFrm before;
            QVERIFY(!TFMainFrm::commandAvailable(name));
            if (auto *shortcut = before.findChild<QShortcut *>(name))
                emit shortcut->activated(); // inert
            else
                QVERIFY(!runCommand(&before, name));
        }

        QList<QWidget *> openedFrom;
        CommandOpeners::set(name, [&](QWidget *main) { openedFrom << main; });
        const auto unregister = qScopeGuard([&] { CommandOpeners::remove(name); });
        TFMainFrm after;
        if (auto *shortcut = after.findChild<QShortcut *>(name))
            emit shortcut->activated();
        else
            QVERIFY(runCommand(&after, name));
        QCOMPARE(openedFrom, QList<QWidget *>{&after});
    }

    void commandOpensAndClosesAndTheProgramGoesOn_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("opens");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QString>("skipped");
        QTest::addColumn<QString>("data");
        for (const Command &command : commands())
        {
            QList<int> answers;
            for (Prompt::Answer answer : command.answers)
                answers << answer;
            QTest::newRow(qPrintable(command.name)) << command.name << command.opens << answers << command.skipped
                                                    << command.data;
        }
    }
    void commandOpensAndClosesAndTheProgramGoesOn()
    {
        QFETCH(QString, name);
        QFETCH(QString, opens);
        QFETCH(QList<int>, answers);
        QFETCH(QString, skipped);
        QFETCH(QString, data);
        if (!skipped.isEmpty())
            QSKIP(qPrintable(skipped));

        QPointer<TFMainFrm> window = start();
        QVERIFY(window);
        if (!data.isEmpty())
            QVERIFY(Sql::exec(data));
        // Twice: what the first close left behind must not trouble the next opening.
        for (int round = 0; round < 2; ++round) {
            for (int answer : answers)
                Prompt::setNextAnswer(Prompt::Answer(answer));
            WindowCloser closer;
            QVERIFY(runCommand(window, name));
            if (!opens.isEmpty())
                QTRY_VERIFY2(closer.seen().contains(opens), qPrintable(closer.seen().join(u' ')));
            QTRY_VERIFY(!closer.othersOpen());
            QVERIFY2(closer.faults().isEmpty(), qPrintable(closer.faults().join(QLatin1Char('\n'))));
            QVERIFY(window);
            QTRY_VERIFY(window->isVisible());
            QVERIFY(window->isEnabled());
            QVERIFY(!QApplication::activeModalWidget());
            QCOMPARE(Prompt::pendingAnswers(), 0);
        }
    }

    // The editors a list window opens come up over it, whole on the screen.
    void childEditorsOpenOverTheirOwners_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("pressing");
        QTest::addColumn<QString>("editor");
        QTest::newRow("supplier") << u"LvJxc/供应商信息"_qs << u"TFManProvider"_qs << QStringList{u"BB_append"_qs}
                                  << u"TFEditProvider"_qs;
        QTest::newRow("goods category") << u"LvJxc/商品信息"_qs << u"TFManGoodsLib"_qs << QStringList{u"N_AddType"_qs}
                                        << u"TFEditGoodsType"_qs;
        QTest::newRow("purchase") << u"LvJxc/产品入库"_qs << u"TFManGoodsBuy"_qs << QStringList{u"BB_append"_qs}
                                  << u"TFEditGoodsBuy"_qs;
        QTest::newRow("expense item") << u"lvPayout/支出项目维护"_qs << u"TFManPayoutName"_qs << QStringList{u"BB_append"_qs}
                                      << u"TFEditPayoutName"_qs;
        QTest::newRow("expense") << u"lvPayout/支出管理"_qs << u"TFManPayoutList"_qs << QStringList{u"BB_append"_qs}
                                 << u"TFEditPayoutList"_qs;
        QTest::newRow("income") << u"lvPayout/其它收入管理"_qs << u"TFManIncomeList"_qs << QStringList{u"BB_append"_qs}
                                << u"TFEditIncomeList"_qs;
        QTest::newRow("SMS category") << u"lvSMS/短信库"_qs << u"TFManSmsLib"_qs << QStringList{u"N_AddType"_qs}
                                      << u"TFEditSMSType"_qs;
    }
    void childEditorsOpenOverTheirOwners()
    {
        QFETCH(QString, command);
        QFETCH(QString, list);
        QFETCH(QStringList, pressing);
        QFETCH(QString, editor);
        QPointer<TFMainFrm> window = start();
        QVERIFY(window);
        WindowCloser closer({{list, pressing}});
        QVERIFY(runCommand(window, command));
        QTRY_VERIFY2(closer.seen().contains(editor), qPrintable(closer.seen().join(u' ')));
        QTRY_VERIFY(!closer.othersOpen());
        QVERIFY2(closer.faults().isEmpty(), qPrintable(closer.faults().join(QLatin1Char('\n'))));
    }
};

// Windows are opened on the smallest screen the program is made for.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" TAVOLI_TESTS_DIR "/app/screen-1024x768.json");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestMenuActions test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_menu_actions.moc"
