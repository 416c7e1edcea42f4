/*
 * Looks up the effects listed for a window's class and carries out those whose right flag is set
 * and whose condition, if there is one, holds. Targets are searched among the window's children,
 * and each change leaves a note on the changed object as a dynamic property. The next apply()
 * reads these notes in undoLastApply() before it does anything else, so a new kind of change needs
 * both a note and its reversal there. Effects add up: several may hit the same object in one pass.
 */
#include "RightsApplier.h"

#include "core/RightsTable.h"
#include "core/TDM_ADOConn.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>

namespace {

// What the last apply changed on an object, so that the next one can give it back.
const char *const changedProperty = "rightsChanged";
// These two hold lists of column or tab indexes on the view or tab widget itself, so the notes
// vanish together with the widget they describe.
const char *const hiddenColumnsProperty = "rightsHiddenColumns";
const char *const disabledTabsProperty = "rightsDisabledTabs";

// Each value is a bit of its own, so one integer can hold several changes: hidden and disabled
// together are 1 | 2 = 3.
enum Change { Hidden = 1, Disabled = 2, Masked = 4, ReadOnly = 8 };

void mark(QObject *object, Change change)
{
    // An object without the property yields an invalid variant, whose toInt() is 0, so the first
    // mark needs no special case.
    object->setProperty(changedProperty, object->property(changedProperty).toInt() | change);
}

// "删除(&D)" and "删除" name the same control; "库存：" labels the field "库存".
QString plain(QString text)
{
    // The bracketed form must be tried first: with a bare "&" first, "删除(&D)" would become "删除(D)"
    // instead of "删除".
    static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)|&"));
    text.remove(mnemonic);
    text = text.trimmed();
    // 0xFF1A is the full-width colon used in Chinese labels. The loop takes off several colons in
    // a row.
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A)))
        text.chop(1);
    return text;
}

bool sameCaption(const QString &a, const QString &b)
{
    return a == b || plain(a) == plain(b);
}

template<typename T>
QList<T *> named(QWidget *window, const QString &name)
{
    QList<T *> out = window->findChildren<T *>(name);
    // findChildren() leaves out the window itself, so it is tested separately.
    if (auto *self = qobject_cast<T *>(window); self && window->objectName() == name)
        out << self;
    return out;
}

QList<QAction *> actionsFor(QWidget *window, const QString &target)
{
    QList<QAction *> out = named<QAction>(window, target);
    // A match by object name is final; captions are compared only when no action bears the name.
    // Otherwise a target meant as a name could also catch unrelated items.
    if (!out.isEmpty())
        return out;
    for (QAction *action : window->findChildren<QAction *>()) {
        if (!action->isSeparator() && sameCaption(action->text(), target))
            out << action;
    }
    // A menu can show actions that are owned by an object outside this window, and findChildren()
    // does not reach those. Actions already found above are skipped, so each is listed once.
    for (QMenu *menu : window->findChildren<QMenu *>()) {
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator() && !out.contains(action) && sameCaption(action->text(), target))
                out << action;
        }
    }
    return out;
}

QList<QAbstractButton *> buttonsFor(QWidget *window, const QString &target)
{
    QList<QAbstractButton *> out = named<QAbstractButton>(window, target);
    if (!out.isEmpty())
        return out;
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (sameCaption(button->text(), target))
            out << button;
    }
    return out;
}

// These are the kinds of widget that setReadOnlyOf() can handle; the two have to be extended
// together.
bool isField(QWidget *widget)
{
    return qobject_cast<QLineEdit *>(widget) || qobject_cast<QAbstractSpinBox *>(widget)
        || qobject_cast<QTextEdit *>(widget) || qobject_cast<QPlainTextEdit *>(widget);
}

QList<QWidget *> fieldsFor(QWidget *window, const QString &target)
{
    QList<QWidget *> out;
    // The name may belong to a label or a container too, so the hits are filtered. If none of them
    // is a field, the search goes on by caption.
    for (QWidget *widget : named<QWidget>(window, target)) {
        if (isField(widget))
            out << widget;
    }
    if (!out.isEmpty())
        return out;
    // A label names the field that is its buddy, as in "库存：" for the target "库存". Fields without
    // such a label can still be found by their accessible name below, and both searches add to the
    // same list.
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (label->buddy() && isField(label->buddy()) && sameCaption(label->text(), target))
            out << label->buddy();
    }
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (isField(widget) && !out.contains(widget) && !widget->accessibleName().isEmpty()
            && sameCaption(widget->accessibleName(), target))
            out << widget;
    }
    return out;
}

QList<QWidget *> controlsFor(QWidget *window, const QString &target)
{
    // Searching for plain QWidget lets a name also reach a whole group box or panel, not just
    // buttons and fields. Disabling such a container disables its children with it.
    QList<QWidget *> out = named<QWidget>(window, target);
    if (!out.isEmpty())
        return out;
    for (QAbstractButton *button : buttonsFor(window, target))
        out << button;
    for (QWidget *field : fieldsFor(window, target)) {
        if (!out.contains(field))
            out << field;
    }
    return out;
}

void setVisibleOf(QObject *object, bool visible)
{
    // QAction and QWidget share only QObject as a base and have separate setters, so the type is
    // found by cast; any other object is left alone.
    if (auto *action = qobject_cast<QAction *>(object))
        action->setVisible(visible);
    else if (auto *widget = qobject_cast<QWidget *>(object))
        widget->setVisible(visible);
}

void setEnabledOf(QObject *object, bool enabled)
{
    if (auto *action = qobject_cast<QAction *>(object))
        action->setEnabled(enabled);
    else if (auto *widget = qobject_cast<QWidget *>(object))
        widget->setEnabled(enabled);
}

void setReadOnlyOf(QWidget *field, bool readOnly)
{
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->setReadOnly(readOnly);
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(field))
        spin->setReadOnly(readOnly);
    else if (auto *text = qobject_cast<QTextEdit *>(field))
        text->setReadOnly(readOnly);
    else if (auto *plainText = qobject_cast<QPlainTextEdit *>(field))
        plainText->setReadOnly(readOnly);
}

void hide(QObject *object)
{
    setVisibleOf(object, false);
    // hide() and disable() pair the change with its mark. Calling setVisibleOf() or setEnabledOf()
    // directly would leave undoLastApply() with nothing to go by.
    mark(object, Hidden);
}

void disable(QObject *object)
{
    setEnabledOf(object, false);
    mark(object, Disabled);
}

// The separator right above the first of the hidden items, in each menu that holds them.
void hideSeparatorAbove(QWidget *window, const QList<QAction *> &hidden)
{
    for (QMenu *menu : window->findChildren<QMenu *>()) {
        const QList<QAction *> actions = menu->actions();
        for (int i = 0; i < actions.size(); ++i) {
            if (!hidden.contains(actions[i]))
                continue;
            // For a menu of Open, separator, Delete, Exit with Delete hidden, i is 2 and the
            // separator at 1 goes too. It is hidden through hide(), so it is marked and comes back
            // with the item.
            if (i > 0 && actions[i - 1]->isSeparator())
                hide(actions[i - 1]);
            // Only the first hidden item of a menu counts; separators further down stay.
            break;
        }
    }
}

void setColumnHidden(QAbstractItemView *view, int column, bool hidden)
{
    // Hiding columns is not part of QAbstractItemView, so each view type needs its own cast.
    // Header views are item views too and reach this function through hideColumns(); for them it
    // does nothing.
    if (auto *table = qobject_cast<QTableView *>(view))
        table->setColumnHidden(column, hidden);
    else if (auto *tree = qobject_cast<QTreeView *>(view))
        tree->setColumnHidden(column, hidden);
}

void hideColumns(QWidget *window, const QStringList &titles)
{
    for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>()) {
        QAbstractItemModel *model = view->model();
        if (!model)
            continue;
        // Starts from the list an earlier effect of the same pass may have left, since the
        // property is written back as a whole. Starting empty would lose those columns for the
        // undo.
        QList<int> hidden = view->property(hiddenColumnsProperty).value<QList<int>>();
        for (int column = 0; column < model->columnCount(); ++column) {
            const QString title = model->headerData(column, Qt::Horizontal).toString();
            // Column titles are compared exactly, without the caption clean-up that buttons and
            // labels get.
            if (titles.contains(title) && !hidden.contains(column)) {
                setColumnHidden(view, column, true);
                hidden << column;
            }
        }
        view->setProperty(hiddenColumnsProperty, QVariant::fromValue(hidden));
    }
}

void disablePages(QWidget *window, const QStringList &titles)
{
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
        QList<int> disabled = tabs->property(disabledTabsProperty).value<QList<int>>();
        for (int i = 0; i < tabs->count(); ++i) {
            // A page can be named by the object name of its widget or by its tab text, and either
            // match is enough.
            const bool named = titles.contains(tabs->widget(i)->objectName());
            const bool captioned = std::any_of(titles.begin(), titles.end(),
                                               [&](const QString &t) { return sameCaption(tabs->tabText(i), t); });
            // An index already in the list is skipped, so two effects naming the same page store
            // it once.
            if ((named || captioned) && !disabled.contains(i)) {
                tabs->setTabEnabled(i, false);
                disabled << i;
            }
        }
        tabs->setProperty(disabledTabsProperty, QVariant::fromValue(disabled));
    }
}

void undoLastApply(QWidget *window)
{
    QList<QObject *> objects = window->findChildren<QObject *>();
    // The window can be a target itself, as named() includes it, so it has to be undone as well.
    objects << window;
    for (QObject *object : std::as_const(objects)) {
        const int changed = object->property(changedProperty).toInt();
        if (changed) {
            // The bits are tested one by one because an object can carry several: a value of 3 is
            // both shown and enabled again.
            if (changed & Hidden)
                setVisibleOf(object, true);
            if (changed & Disabled)
                setEnabledOf(object, true);
            if (auto *edit = qobject_cast<QLineEdit *>(object); edit && (changed & Masked))
                edit->setEchoMode(QLineEdit::Normal);
            if (auto *field = qobject_cast<QWidget *>(object); field && (changed & ReadOnly))
                setReadOnlyOf(field, false);
            // Setting an invalid variant removes a dynamic property, so the object starts the next
            // pass without notes.
            object->setProperty(changedProperty, QVariant());
        }
        if (auto *view = qobject_cast<QAbstractItemView *>(object)) {
            // The indexes have to be read before the property is cleared below, as they are the
            // only record of which columns were hidden.
            for (int column : view->property(hiddenColumnsProperty).value<QList<int>>())
                setColumnHidden(view, column, false);
            view->setProperty(hiddenColumnsProperty, QVariant());
        }
        if (auto *tabs = qobject_cast<QTabWidget *>(object)) {
            for (int i : tabs->property(disabledTabsProperty).value<QList<int>>())
                tabs->setTabEnabled(i, true);
            tabs->setProperty(disabledTabsProperty, QVariant());
        }
    }
}

} // namespace

void RightsApplier::apply(QWidget *window)
{
    // The flag is looked up when an effect is tested, not stored here, so each call works with
    // what getRightFlag() returns at that time. No condition is passed on, so effects that have
    // one are skipped.
    apply(window, [](const QString &code) { return DM_ADOConn().getRightFlag(code); });
}

void RightsApplier::apply(QWidget *window, const Flag &flag, const Condition &holds)
{
    // Must come first: an effect that no longer applies is simply skipped below, and its earlier
    // change would otherwise remain.
    undoLastApply(window);
    // The table is keyed by the class name that the meta-object reports. A subclass with its own
    // Q_OBJECT is looked up under its own name, not that of its base.
    const auto effects = RightsTable::effectsOn(QString::fromLatin1(window->metaObject()->className()));
    for (const auto &[code, effect] : effects) {
        if (!flag(code))
            continue;
        // An unset holds is tested before the call, because calling an empty std::function throws.
        if (!effect.when.isEmpty() && !(holds && holds(effect.when)))
            continue;
        switch (effect.action) {
        case RightEffect::HideMenuItems: {
            QList<QAction *> hidden;
            // The items of all targets are gathered before any separator is looked at, since
            // hideSeparatorAbove() needs the complete list to find the first hidden item of each
            // menu.
            for (const QString &target : effect.targets)
                hidden << actionsFor(window, target);
            for (QAction *action : std::as_const(hidden))
                hide(action);
            if (effect.withSeparator)
                hideSeparatorAbove(window, hidden);
            break;
        }
        case RightEffect::DisableMenuItems:
            for (const QString &target : effect.targets) {
                for (QAction *action : actionsFor(window, target))
                    disable(action);
            }
            break;
        case RightEffect::DisableButtons:
        case RightEffect::HideButtons:
            for (const QString &target : effect.targets) {
                for (QAbstractButton *button : buttonsFor(window, target)) {
                    if (effect.action == RightEffect::HideButtons)
                        hide(button);
                    else
                        disable(button);
                }
            }
            break;
        case RightEffect::HideColumns: hideColumns(window, effect.targets); break;
        case RightEffect::MaskFields:
            for (const QString &target : effect.targets) {
                for (QWidget *field : fieldsFor(window, target)) {
                    // Only QLineEdit has an echo mode, so the other kinds of field get neither the
                    // mask nor the mark.
                    if (auto *edit = qobject_cast<QLineEdit *>(field)) {
                        edit->setEchoMode(QLineEdit::Password);
                        mark(edit, Masked);
                    }
                }
            }
            break;
        case RightEffect::ReadOnlyFields:
            for (const QString &target : effect.targets) {
                for (QWidget *field : fieldsFor(window, target)) {
                    // Read-only fields stay enabled, so their text can still be selected and
                    // copied, unlike with DisableControls.
                    setReadOnlyOf(field, true);
                    mark(field, ReadOnly);
                }
            }
            break;
        case RightEffect::DisablePage: disablePages(window, effect.targets); break;
        case RightEffect::DisableControls:
            for (const QString &target : effect.targets) {
                for (QWidget *control : controlsFor(window, target))
                    disable(control);
            }
            break;
        // These are listed by name rather than under a default label, so that a compiler can warn
        // when a new action is not handled here.
        case RightEffect::RemoveLauncherItems:
        case RightEffect::EmptyLauncherList:
        case RightEffect::NoBackupOnExit:
        case RightEffect::StartPresenceCheck: break;
        }
    }
}
