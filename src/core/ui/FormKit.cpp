#include "FormKit.h"

#include "Prompt.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace FormKit {

namespace {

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

QMenu *menu(QWidget *parent, QAnyStringView name)
{
    return named(new QMenu(parent), name);
}

QAction *action(QMenu *menu, QAnyStringView name, const QString &text)
{
    return named(menu->addAction(text), name);
}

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
    for (QObject *child : window->findChildren<QObject *>())
        QObject::disconnect(child, nullptr, window, nullptr);
    // A view's reset releases its editors without committing them.
    for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>())
        view->reset();
}

} // namespace FormKit
