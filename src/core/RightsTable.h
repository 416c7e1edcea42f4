#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What a set right flag does to one window. Targets are the captions the user sees (menu items,
// buttons, grid column titles, field labels, launcher items), or object names where a control has
// no caption of its own (btnDialUp, the sale counters).
struct RightEffect {
    enum Action {
        HideMenuItems,      // targets hidden; withSeparator: the separator that goes with them too
        DisableMenuItems,
        DisableButtons,
        HideButtons,
        HideColumns,
        MaskFields,         // shown as password characters
        ReadOnlyFields,
        RemoveLauncherItems,
        EmptyLauncherList,  // targets: the launcher list
        DisablePage,
        DisableControls,
        NoBackupOnExit,
        StartPresenceCheck, // the one effect of an allowing right
    };
    QString window; // class name of the window
    Action action;
    QStringList targets;
    bool withSeparator = false;
    QString when;   // a condition beyond the flag, empty when none
};

struct RightInfo {
    QString code;       // "L1" … "L19"
    QString caption;    // check box in the user editor
    QString group;      // group box of that check box
    QString listTitle;  // column title in the user list; empty: not a column there
    bool allows = false; // false: a set flag forbids
    QList<RightEffect> effects;
};

namespace RightsTable {

// Every right in the order of the user editor's check boxes, group by group.
const QList<RightInfo> &all();
// nullptr for a code that is not a right ("L20", "l1").
const RightInfo *find(const QString &code);
// The rights in the column order of the user list: L11 first, then L1 … L10, L12 … L17.
QList<const RightInfo *> userListColumns();
// The group boxes of the user editor, in order.
QStringList groups();
// Every effect on one window, with the right it belongs to.
QList<std::pair<QString, RightEffect>> effectsOn(const QString &window);

} // namespace RightsTable
