#pragma once

#include "core/FieldProblem.h"

#include <QAnyStringView>
#include <QFormLayout>
#include <QString>

#include <initializer_list>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QAction;
class QMenu;
class QPushButton;
class QWidget;

// The controls windows are built from, each made with its object name and parent, so that
// tests and rights find them by name.
namespace FormKit {

QPushButton *button(QWidget *parent, QAnyStringView name, const QString &text);
QLineEdit *edit(QWidget *parent, QAnyStringView name);
QCheckBox *checkBox(QWidget *parent, QAnyStringView name, const QString &text);
QComboBox *comboBox(QWidget *parent, QAnyStringView name);
// Opening the list of an empty drop-down says text (what to set up first) instead of doing
// nothing, so the Esc meant for the list closes the message, not the window.
void explainWhenEmpty(QComboBox *combo, const QString &text);
// Under the drop-down's row: text, shown while the list is empty. Clicking into the text part of
// an empty editable drop-down also says it, once, and the click still places the cursor.
QLabel *emptyListHint(QComboBox *combo, const QString &text);
// Esc closes a window that is no dialog, as it closes every dialog; a control that takes Esc
// itself (an open list, a cell being edited) keeps it.
void escapeCloses(QWidget *window);
// A context menu, and an item added to it.
QMenu *menu(QWidget *parent, QAnyStringView name);
QAction *action(QMenu *menu, QAnyStringView name, const QString &text);

// Adds label and field as one row of the form and hands the field back.
template<typename Field>
Field *row(QFormLayout *form, const QString &label, Field *field)
{
    form->addRow(label, field);
    return field;
}

// The buttons a dialog ends with, pushed to the right.
QHBoxLayout *buttonRow(std::initializer_list<QWidget *> buttons);

// Shows the problem's text as a warning, then puts the cursor into the control it names.
void showProblem(QWidget *window, const FieldProblem &problem);

// First thing in the destructor of a window whose slots listen to its own boxes, or whose grids
// edit its own data. A window deleted while shown hides, and deletes its children, in QWidget's
// destructor, after its own members are gone: the box losing focus then would call a slot on a
// half-destroyed window, and a grid's open cell editor would write into data already freed.
// Open cell editors are dropped unwritten.
void detachChildren(QWidget *window);

} // namespace FormKit

