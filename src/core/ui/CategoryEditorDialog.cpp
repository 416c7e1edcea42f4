/*
 * Keeps the add and edit state of a one-category editor window and leaves the fields and the
 * database work to the subclass. The subclass hands its widgets to setFields, then startNew or
 * startEditing sets the mode; until one of them has run, BB_SaveClick does nothing. A save passes
 * the check for an empty name, then saveFields, and on success sets the result that done reports.
 */
#include "CategoryEditorDialog.h"

#include "FormKit.h"
#include "Prompt.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CategoryEditorDialog::CategoryEditorDialog(QWidget *parent)
    : QDialog(parent)
{
    BB_append = FormKit::button(this, "BB_append", QStringLiteral("新增(&A)"));
    BB_Save = FormKit::button(this, "BB_Save", QStringLiteral("保存(&S)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    // Push buttons in a dialog are auto-default, so Enter in a field without the event filter
    // would click one of them.
    for (QPushButton *b : {BB_append, BB_Save, BB_exit})
        b->setAutoDefault(false);
    connect(BB_append, &QPushButton::clicked, this, &CategoryEditorDialog::BB_appendClick);
    connect(BB_Save, &QPushButton::clicked, this, &CategoryEditorDialog::BB_SaveClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);
}

void CategoryEditorDialog::setFields(QFormLayout *form, QLineEdit *name, const QList<QWidget *> &enterMovesOn)
{
    m_name = name;
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(FormKit::buttonRow({BB_append, BB_Save, BB_exit}));
    // The name has to be in this list: without the filter on it, its focus changes go unseen and
    // nameExit is not called.
    for (QWidget *field : enterMovesOn)
        field->installEventFilter(this);
}

bool CategoryEditorDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            // The key ends here, so neither the field nor the dialog acts on Enter as well.
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == m_name) {
        // A message box taking the focus is no leaving.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            nameExit();
    }
    return QDialog::eventFilter(watched, event);
}

void CategoryEditorDialog::startEditing()
{
    BB_append->hide();
    m_mode = Mode::Edit;
}

void CategoryEditorDialog::BB_appendClick()
{
    m_mode = Mode::Add;
    clearFields();
}

void CategoryEditorDialog::nameExit()
{
    const QString name = m_name->text();
    // In Edit mode the category's own stored name could be found and reported as taken.
    if (m_mode != Mode::Add || name.isEmpty())
        return;
    // Only a warning: categories are told apart by id, so a second one of the name may be saved.
    const Fetched<bool> exists = nameExists(name);
    if (exists.isFound() && exists.value()) {
        Prompt::warn(this, QStringLiteral("该类别名称已存在。"));
        m_name->setFocus();
    }
}

void CategoryEditorDialog::BB_SaveClick()
{
    if (m_mode == Mode::None)
        return;
    if (m_name->text().isEmpty()) {
        Prompt::warn(this, QStringLiteral("请填写类别名称。"));
        m_name->setFocus();
        return;
    }
    if (!saveFields()) {
        Prompt::error(this, QStringLiteral("无法保存。\n\r\n\r保存出错。"));
        return;
    }
    // From here a category just added counts as stored, so leaving its name no longer warns about
    // the row this save wrote.
    m_mode = Mode::Edit;
    m_resultCode = Saved;
    Prompt::info(this, QStringLiteral("保存完成！"));
}

// The argument is dropped, since closing by button, Esc or title bar brings the same value whether
// or not something was saved. After one good save the result is 1, even if a later save fails.
void CategoryEditorDialog::done(int)
{
    QDialog::done(m_resultCode);
}
