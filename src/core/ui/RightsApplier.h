#pragma once

#include <QString>

#include <functional>

class QWidget;

// Applies the rights table to a window: a window calls apply(this) once its controls are built.
// Menu items, buttons, grid columns, fields and pages are found by object name where the rights
// table names one and by their caption (text, column title, label of a field) where it does not.
// Applying again (another user logs in) first undoes what the last call changed.
// Effects that are no control's state (launcher entries, the backup at exit) are left to the window.
class RightsApplier
{
public:
    using Flag = std::function<bool(const QString &code)>;
    // Whether a condition beyond the flag holds ("existing customer"); unset: none holds.
    using Condition = std::function<bool(const QString &when)>;

    // With the rights of the user who logged in.
    static void apply(QWidget *window);
    static void apply(QWidget *window, const Flag &flag, const Condition &holds = {});
};
