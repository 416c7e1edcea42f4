/*
 * Wires a tree view to the category model and carries out the user's edits on it. Adding and
 * deleting go through CategoryStore, after which the tree is read again and treeChanged is
 * emitted; renames and drags are written by the model, whose treeWritten is passed on as the same
 * signal. Errors appear over the owning window. An id of 0 stands for no selection throughout.
 */
#include "customers/ui/CategoryTreeEditor.h"

#include "core/Database.h"
#include "core/ui/Prompt.h"
#include "customers/CategoryTree.h"

#include <QKeyEvent>
#include <QTreeView>

CategoryTreeEditor::CategoryTreeEditor(QTreeView *view, CategoryTreeModel *model, QWidget *window)
    : QObject(view)
    , m_view(view)
    , m_model(model)
    , m_window(window)
{
    view->setModel(model);
    view->setHeaderHidden(true);
    view->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    view->setDragEnabled(true);
    view->setAcceptDrops(true);
    view->setDropIndicatorShown(true);
    view->setDragDropMode(QAbstractItemView::InternalMove);
    view->setDragDropOverwriteMode(true);
    view->installEventFilter(this);
    connect(model, &CategoryTreeModel::treeWritten, this, &CategoryTreeEditor::treeChanged);
    connect(model, &CategoryTreeModel::writeFailed, this, [this](const QString &error) { Prompt::error(m_window, error); });
}

int CategoryTreeEditor::selectedId() const
{
    return m_model->idOf(m_view->currentIndex());
}

QString CategoryTreeEditor::selectedName() const
{
    return m_model->nameOf(selectedId());
}

bool CategoryTreeEditor::reload()
{
    // The id is remembered instead of the index, since only the id can still find the category in
    // the reloaded tree.
    const int current = selectedId();
    if (!m_model->reload(Database::connection())) {
        Prompt::error(m_window, m_model->lastError());
        return false;
    }
    if (current != 0)
        select(current);
    return true;
}

void CategoryTreeEditor::select(int id)
{
    const QModelIndex index = m_model->indexOfId(id);
    // A category that is no longer in the tree leaves the selection as it is.
    if (!index.isValid())
        return;
    m_view->scrollTo(index);
    m_view->setCurrentIndex(index);
}

void CategoryTreeEditor::added(int id)
{
    // The new row can be selected only once the model has read it. reload first returns to the old
    // selection, then select moves on to the new category.
    reload();
    select(id);
    emit treeChanged();
}

void CategoryTreeEditor::addSibling()
{
    const int selected = selectedId();
    // A top category has an invalid parent index, which gives id 0, so its new sibling goes to the
    // top as well.
    const int parent = selected == 0 ? 0 : m_model->idOf(m_model->parent(m_model->indexOfId(selected)));
    const SqlResult written = CategoryStore::add(Database::connection(), QStringLiteral("新目录"), parent, m_model->table());
    if (!written) {
        Prompt::error(m_window, written.error);
        return;
    }
    added(written.lastInsertId.toInt());
}

void CategoryTreeEditor::addChild()
{
    const int selected = selectedId();
    if (selected == 0)
        return;
    const SqlResult written =
        CategoryStore::add(Database::connection(), selectedName() + QStringLiteral("的子目录"), selected,
                           m_model->table());
    if (!written) {
        Prompt::error(m_window, written.error);
        return;
    }
    m_view->expand(m_model->indexOfId(selected));
    added(written.lastInsertId.toInt());
}

void CategoryTreeEditor::renameSelected()
{
    if (selectedId() != 0)
        m_view->edit(m_view->currentIndex());
}

void CategoryTreeEditor::deleteSelected()
{
    const int id = selectedId();
    if (id == 0)
        return;
    if (Prompt::ask(m_window, QStringLiteral("确定要删除目录:") + selectedName() + QStringLiteral("？")) != Prompt::Yes)
        return;
    QString error;
    // The store decides on the refusals, after the user has confirmed. Only Removed leaves the
    // switch and reaches the reload; the other results show their message and return with the tree
    // untouched.
    switch (CategoryStore::remove(Database::connection(), id, &error, m_model->table())) {
    case CategoryStore::Removal::HasChildren:
        Prompt::warn(m_window, m_hasChildrenText);
        return;
    case CategoryStore::Removal::HasCustomers:
        Prompt::warn(m_window, QStringLiteral("该目录下有人员数据，请先删除该目录下的人员数据。"));
        return;
    case CategoryStore::Removal::Failed:
        Prompt::error(m_window, error);
        return;
    case CategoryStore::Removal::Removed:
        break;
    }
    reload();
    emit treeChanged();
}

bool CategoryTreeEditor::eventFilter(QObject *watched, QEvent *event)
{
    // While a name is edited in place the keys go to the editor, not to the view.
    if (watched == m_view && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        // The key is consumed even when nothing is selected or the user answers no, so the view
        // does not handle it too.
        deleteSelected();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
