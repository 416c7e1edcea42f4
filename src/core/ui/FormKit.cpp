/*
 * Makes named controls and gives windows shared behaviour: notes for empty drop-downs, Esc to
 * close, warnings that lead to the field concerned, and an orderly teardown. The object names set
 * by the makers are what showProblem later searches by and what emptyListHint builds its label's
 * name from, so a changed name must also change where it is looked up. Notes, hints and shortcuts
 * are owned by the control or window they serve, so callers need not free them.
 */
#include "FormKit.h"

#include "Prompt.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>

namespace FormKit {

namespace {

// Returns the control in its own type, so the makers can create, name and return it in one
// expression.
template<typename Control>
Control *named(Control *control, QAnyStringView name)
{
    control->setObjectName(name.toString());
    return control;
}

} // namespace

QPushButton *button(QWidget *parent, QAnyStringView name, const QString &text)
{
    return named(new QPushButton(text, parent), name);
}

QLineEdit *edit(QWidget *parent, QAnyStringView name)
{
    return named(new QLineEdit(parent), name);
}

QCheckBox *checkBox(QWidget *parent, QAnyStringView name, const QString &text)
{
    return named(new QCheckBox(text, parent), name);
}

QComboBox *comboBox(QWidget *parent, QAnyStringView name)
{
    return named(new QComboBox(parent), name);
}

namespace {

// Lives as long as its combo box, which is its parent. It filters the text part only if the box is
// already editable when this is made, so setEditable must come first.
class EmptyListNote : public QObject
{
public:
    EmptyListNote(QComboBox *combo, const QString &text)
        : QObject(combo)
        , m_combo(combo)
        , m_text(text)
    {
        combo->installEventFilter(this);
        if (combo->lineEdit())
            combo->lineEdit()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only keys and clicks count; other events also come while the drop-down is destroyed.
        const bool input = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress;
        // The count is read at each event, so once the list has entries the filter lets everything
        // through.
        if (!input || m_combo->count() > 0)
            return false;
        if (watched == m_combo && opensList(event)) {
            Prompt::info(m_combo->window(), m_text);
            // Swallowed, so the empty list does not open after the message.
            return true;
        }
        // The text part of an empty list is not silent either; said once, so a name can still be typed.
        if (watched == m_combo->lineEdit() && !m_toldInText && event->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_toldInText = true;
            Prompt::info(m_combo->window(), m_text);
        }
        return false;
    }

private:
    // What QComboBox takes for "show the list": a click (on the arrow, when it is editable),
    // F4, Alt+Up/Down, and Space on a list that takes no typing.
    bool opensList(QEvent *event) const
    {
        if (event->type() == QEvent::MouseButtonPress)
            return static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool alt = key->modifiers() & Qt::AltModifier;
        // Space is left out for an editable box, where it is a character to type.
        return key->key() == Qt::Key_F4 || (alt && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up))
               || (key->key() == Qt::Key_Space && !m_combo->isEditable());
    }

    QComboBox *m_combo;
    QString m_text;
    bool m_toldInText = false;
};

} // namespace

void explainWhenEmpty(QComboBox *combo, const QString &text)
{
    new EmptyListNote(combo, text);
}

QLabel *emptyListHint(QComboBox *combo, const QString &text)
{
    auto *label = new QLabel(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), combo->parentWidget());
    // A box named "customer" gets a label named "customerHint", so the box must have its name by
    // now.
    label->setObjectName(combo->objectName() + QStringLiteral("Hint"));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #606060;"));
    const auto follow = [combo, label] { label->setVisible(combo->count() == 0); };
    // The rows are watched through the model the box has now; a model set later would not be
    // followed.
    QAbstractItemModel *items = combo->model();
    QObject::connect(items, &QAbstractItemModel::rowsInserted, label, follow);
    QObject::connect(items, &QAbstractItemModel::rowsRemoved, label, follow);
    QObject::connect(items, &QAbstractItemModel::modelReset, label, follow);
    // No signal comes for the present state, so it is applied once by hand.
    follow();
    return label;
}

void escapeCloses(QWidget *window)
{
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape->setObjectName(QStringLiteral("escapeCloses"));
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
}

QMenu *menu(QWidget *parent, QAnyStringView name)
{
    return named(new QMenu(parent), name);
}

QAction *action(QMenu *menu, QAnyStringView name, const QString &text)
{
    return named(menu->addAction(text), name);
}

// The layout comes back without a parent: the caller must add it to a window's layout, which then
// owns it.
QHBoxLayout *buttonRow(std::initializer_list<QWidget *> buttons)
{
    auto *layout = new QHBoxLayout;
    layout->addStretch();
    for (QWidget *button : buttons)
        layout->addWidget(button);
    return layout;
}

void showProblem(QWidget *window, const FieldProblem &problem)
{
    // With failed set, the text goes out as an error and the focus stays where it is.
    if (problem.failed) {
        Prompt::error(window, problem.text);
        return;
    }
    Prompt::warn(window, problem.text);
    if (QWidget *field = window->findChild<QWidget *>(problem.field))
        field->setFocus();
    else
        qWarning("no control named %s", qPrintable(problem.field));
}

void detachChildren(QWidget *window)
{
    // Only connections to the window itself are cut; those between the children stay. This comes
    // before the resets, so that nothing a view emits while resetting can reach the window's
    // slots.
    for (QObject *child : window->findChildren<QObject *>())
        QObject::disconnect(child, nullptr, window, nullptr);
    // A view's reset releases its editors without committing them.
    for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>())
        view->reset();
}

} // namespace FormKit
