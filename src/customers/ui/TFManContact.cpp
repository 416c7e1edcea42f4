/*
 * Lets the user edit the category tree and pick the default category for new customers. The edit
 * buttons are wired straight to the tree editor, and the popup items press those buttons. Signals
 * from the editor and the model keep the current name shown and record that the tree changed;
 * done() turns that record into the dialog's result. The default category takes its own path
 * through DefaultNodeFile.
 */
#include "customers/ui/TFManContact.h"

#include "common/AppPaths.h"
#include "core/Database.h"
#include "core/DefaultNode.h"
#include "core/ui/Prompt.h"
#include "customers/CategoryTree.h"
#include "customers/ui/CategoryTreeEditor.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

TFManContact::TFManContact(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFManContact"));
    setWindowTitle(QStringLiteral("目录管理"));
    resize(520, 460);

    m_model = new CategoryTreeModel(this);
    DBTreeView1 = new QTreeView(this);
    DBTreeView1->setObjectName(QStringLiteral("DBTreeView1"));
    m_editor = new CategoryTreeEditor(DBTreeView1, m_model, this);

    edtClass = new QLineEdit(this);
    edtClass->setObjectName(QStringLiteral("edtClass"));
    edtClass->setReadOnly(true);
    DBEdit1 = new QLineEdit(this);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setReadOnly(true);

    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog are auto-default, so without this Enter could press one of
        // them.
        b->setAutoDefault(false);
        return b;
    };
    BB_addCur = button("BB_addCur", QStringLiteral("增加同级目录"));
    BB_addChild = button("BB_addChild", QStringLiteral("增加子级目录"));
    BB_edit = button("BB_edit", QStringLiteral("修改所选目录"));
    BB_delete = button("BB_delete", QStringLiteral("删除所选目录"));
    BB_exit = button("BB_exit", QStringLiteral("退出(&X)"));

    m_popup = new QMenu(this);
    auto item = [this](const char *name, const QString &text, auto slot) {
        QAction *action = m_popup->addAction(text, this, slot);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    item("N_Cur", QStringLiteral("增加同级目录"), [this] { BB_addCur->click(); });
    item("N_addChild", QStringLiteral("增加子级目录"), [this] { BB_addChild->click(); });
    item("N_edit", QStringLiteral("修改所选目录"), [this] { BB_edit->click(); });
    item("N_delete", QStringLiteral("删除所选目录"), [this] { BB_delete->click(); });
    m_popup->addSeparator();
    item("N_defaultClass", QStringLiteral("设为默认目录"), &TFManContact::N_defaultClassClick);
    DBTreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Scroll areas report the position in viewport coordinates, so the viewport has to map it to
    // the screen.
    connect(DBTreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_popup->popup(DBTreeView1->viewport()->mapToGlobal(at)); });

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("新增客户默认目录："), edtClass);
    fields->addRow(QStringLiteral("当前目录："), DBEdit1);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {BB_addCur, BB_addChild, BB_edit, BB_delete})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(BB_exit);
    auto *top = new QHBoxLayout;
    top->addWidget(DBTreeView1, 1);
    top->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(fields);

    connect(BB_addCur, &QPushButton::clicked, m_editor, &CategoryTreeEditor::addSibling);
    connect(BB_addChild, &QPushButton::clicked, m_editor, &CategoryTreeEditor::addChild);
    connect(BB_edit, &QPushButton::clicked, m_editor, &CategoryTreeEditor::renameSelected);
    connect(BB_delete, &QPushButton::clicked, m_editor, &CategoryTreeEditor::deleteSelected);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);
    connect(m_editor, &CategoryTreeEditor::treeChanged, this, &TFManContact::markChanged);
    // A reload or a rename can change the shown name without moving the current index, so the
    // model is watched as well as the selection.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TFManContact::showCurrent);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &TFManContact::showCurrent);

    m_editor->reload();
    // A view has no selection model until a model is set on it, so this connection has to follow
    // the editor's setup of the view.
    connect(DBTreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this, &TFManContact::showCurrent);
    showDefaultClass();
    setResult(Rejected);
}

void TFManContact::showCurrent()
{
    DBEdit1->setText(m_editor->selectedName());
}

void TFManContact::showDefaultClass()
{
    const DefaultNode node = DefaultNodeFile::read(Database::connection(), AppPaths::programFolder());
    // A read error flagged notANumber gets past this check and is reported below only if error
    // holds a text.
    if (node.readError && !node.notANumber) {
        Prompt::error(this, DefaultNodeFile::readErrorText());
        return;
    }
    if (!node.error.isEmpty()) {
        Prompt::error(this, node.error);
        return;
    }
    if (node.found)
        edtClass->setText(node.nodeName);
}

void TFManContact::N_defaultClassClick()
{
    const int id = m_editor->selectedId();
    if (id == 0)
        return;
    if (!DefaultNodeFile::write(AppPaths::programFolder(), id)) {
        Prompt::error(this, DefaultNodeFile::readErrorText());
        return;
    }
    // Reads the stored default back, so the field shows what the file now holds and not merely
    // what was selected.
    showDefaultClass();
}

// accept() and reject() both end here, and close() on a visible dialog goes through reject(), so
// the argument is ignored and m_changed decides. Escape after an edit still gives Accepted;
// choosing a new default category alone gives Rejected.
void TFManContact::done(int)
{
    QDialog::done(m_changed ? Accepted : Rejected);
}
