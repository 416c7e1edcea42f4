/*
 * Checks the table of commands against the two other places that describe the main window: the
 * launcher lists and the rights table. The first test covers the table's own rules, which the
 * others lean on when they use names as keys and look entries up by caption. The tests read static
 * tables and need no database or window.
 */
#include "core/CommandTable.h"
#include "core/RightsTable.h"

#include <QtTest>

class TestCommandTable : public QObject
{
    Q_OBJECT
private slots:
    void namesAreUniqueAndEachRowHasOnePlace()
    {
        QStringList names;
        for (const CommandTable::Command &command : CommandTable::all()) {
            QVERIFY2(!names.contains(command.name), qPrintable(command.name));
            names << command.name;
            // Each condition counts as 0 or 1, so the sum is 1 when a command sits in exactly one
            // of menu, launcher list and hotkey. With 0 it could not be reached; with 2 it would
            // have two homes.
            const int places = int(command.menu != CommandTable::Menu::None) + int(command.inLauncher())
                + int(command.isHotkey());
            QVERIFY2(places == 1, qPrintable(command.name));
            // A hotkey has nothing to show and may lack a caption.
            QVERIFY2(command.isHotkey() || !command.caption.isEmpty(), qPrintable(command.name));
            // Compares addresses: find must return the entry inside the table, not a copy of it.
            QCOMPARE(CommandTable::find(command.name), &command);
        }
        QCOMPARE(CommandTable::find(QStringLiteral("lvTools/没有")), nullptr);
    }

    void launcherListsHoldTheirEntries_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::newRow("customers") << int(Launcher::List::Customers) << 9 << QStringLiteral("客户资料维护");
        QTest::newRow("sms") << int(Launcher::List::Sms) << 7 << QStringLiteral("单条发送短信");
        QTest::newRow("email") << int(Launcher::List::Email) << 4 << QStringLiteral("单条发送邮件");
        // The old sales entries open this list and are part of the 9, although the window may
        // leave them out.
        QTest::newRow("tools, old sales first") << int(Launcher::List::Tools) << 9 << QStringLiteral("销售记录管理(旧)");
        QTest::newRow("inventory") << int(Launcher::List::Jxc) << 8 << QStringLiteral("商品信息");
        QTest::newRow("expenses") << int(Launcher::List::Payout) << 5 << QStringLiteral("支出项目维护");
    }
    void launcherListsHoldTheirEntries()
    {
        QFETCH(int, list);
        QFETCH(int, count);
        QFETCH(QString, first);
        const auto entries = CommandTable::inList(Launcher::List(list));
        QCOMPARE(entries.size(), count);
        QCOMPARE(entries.first()->caption, first);
        // A launcher command's name is its list's object name, a slash and its caption.
        QCOMPARE(entries.first()->name, Launcher::objectName(Launcher::List(list)) + QLatin1Char('/') + first);
        // The launcher's own design must hold as many items as the command table.
        QCOMPARE(Launcher::designedItems(Launcher::List(list)).size(), count);
    }

    // The command table's right column says what the rights table does to the main window.
    void rightsAgreeWithTheRightsTable()
    {
        // Built from the rights table alone: command name to the code of the right that hides it.
        QHash<QString, QString> expected;
        for (const auto &[code, effect] : RightsTable::effectsOn(QStringLiteral("TFMainFrm"))) {
            for (const CommandTable::Command &command : CommandTable::all()) {
                const bool inMenu = command.menu != CommandTable::Menu::None;
                // A command is hit in three ways: by caption in the menus, by caption in a
                // launcher list, or through its whole list being emptied.
                const bool hit = (effect.action == RightEffect::HideMenuItems && inMenu && effect.targets.contains(command.caption))
                    || (effect.action == RightEffect::RemoveLauncherItems && command.inLauncher()
                        && effect.targets.contains(command.caption))
                    || (effect.action == RightEffect::EmptyLauncherList && command.inLauncher()
                        && effect.targets.contains(Launcher::rightsName(command.list)));
                if (hit) {
                    // Two rights must not claim one command, since its entry has room for a single
                    // code.
                    QVERIFY2(!expected.contains(command.name), qPrintable(command.name));
                    expected.insert(command.name, code);
                }
            }
        }
        QHash<QString, QString> table;
        for (const CommandTable::Command &command : CommandTable::all()) {
            if (!command.right.isEmpty())
                table.insert(command.name, command.right);
        }
        // Comparing whole maps finds a right missing from either side as well as a differing code.
        QCOMPARE(table, expected);
    }
};

QTEST_GUILESS_MAIN(TestCommandTable)
#include "test_command_table.moc"
