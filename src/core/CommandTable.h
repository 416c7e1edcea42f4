#pragma once

#include "Launcher.h"

#include <QList>
#include <QString>

// Every command of the main window in one table: its menu items, launcher entries and hotkeys are
// built from here, in table order. A command is live once something opens it (the ui layer's
// CommandOpeners, or the main window's own handlers); until then it is shown disabled.
namespace CommandTable {

enum class Menu { None, File, System, Help, Tray };

struct Command {
    // The menu item's or hotkey's object name; a launcher entry is named "<list object name>/<caption>".
    QString name;
    QString caption;
    Menu menu = Menu::None;
    bool separatorBefore = false;
    QString separatorName; // object name of that separator, when others refer to it
    Launcher::List list = Launcher::List(0); // 0: no launcher entry
    QString hotkey; // portable key text, "F2", "Ctrl+F9"
    // The right that hides it (menu item) or removes it (launcher entry); empty when none.
    QString right;
    // The class of the window it shows, empty when it shows none of its own.
    QString opens;
    // A hotkey that does nothing before a login or while a window of class `opens` is open.
    bool onlyOnceLoggedIn = false;

    bool inLauncher() const { return int(list) != 0; }
    bool isHotkey() const { return !hotkey.isEmpty(); }
};

const QList<Command> &all();
// nullptr for an unknown name.
const Command *find(const QString &name);

// The menus in the order of the menu bar; the tray menu last.
QList<Menu> menus();
QString menuTitle(Menu menu);      // "文件管理(&F)", …; the tray menu has none
QString menuObjectName(Menu menu); // "N_system", "pmTray"; empty where the menu has none

// The commands of one menu or one launcher list, in order.
QList<const Command *> inMenu(Menu menu);
QList<const Command *> inList(Launcher::List list);
QList<const Command *> hotkeys();

// "lvTools/万年历": how a launcher entry is named.
QString launcherName(Launcher::List list, const QString &caption);

} // namespace CommandTable
