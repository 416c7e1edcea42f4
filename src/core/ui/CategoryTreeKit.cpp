/*
 * Builds and reads a two-level tree, a root over category nodes, with each id kept in column 0
 * under Qt::UserRole. Having a parent is what marks a node as a category, here and in the icon
 * handling. fill must run before select, which uses the root without checking for it.
 */
#include "CategoryTreeKit.h"

#include <QStyle>
#include <QTreeWidget>

namespace CategoryTreeKit {

namespace {

void showFolder(QTreeWidget *tree, QTreeWidgetItem *item, bool open)
{
    // The root gets no folder icon, and item is null when the tree had or has no current node.
    if (item && item->parent())
        item->setIcon(0, tree->style()->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon));
}

} // namespace

void fill(QTreeWidget *tree, const QString &rootText, const QList<std::pair<int, QString>> &categories)
{
    // fill may run again on the same tree; the property keeps the handler from being connected
    // twice.
    if (!tree->property("tavoliFolders").toBool()) {
        tree->setProperty("tavoliFolders", true);
        QObject::connect(tree, &QTreeWidget::currentItemChanged, tree, [tree](QTreeWidgetItem *now, QTreeWidgetItem *before) {
            showFolder(tree, before, false);
            showFolder(tree, now, true);
        });
    }
    tree->clear();
    auto *root = new QTreeWidgetItem(tree, {rootText});
    root->setData(0, Qt::UserRole, rootId);
    for (const auto &[id, name] : categories) {
        auto *item = new QTreeWidgetItem(root, {name});
        item->setData(0, Qt::UserRole, id);
        // The handler only reaches nodes that become or stop being current, so each node needs its
        // closed icon from the start.
        showFolder(tree, item, false);
    }
    tree->expandAll();
    tree->setCurrentItem(root);
}

int idOf(const QTreeWidgetItem *item)
{
    return item && item->parent() ? item->data(0, Qt::UserRole).toInt() : rootId;
}

bool categoryChosen(const QTreeWidget *tree)
{
    const QTreeWidgetItem *current = tree->currentItem();
    return tree->topLevelItemCount() > 0 && tree->topLevelItem(0)->childCount() > 0 && current && current->parent();
}

void select(QTreeWidget *tree, int id)
{
    QTreeWidgetItem *root = tree->topLevelItem(0);
    QTreeWidgetItem *found = root;
    for (int i = 0; i < root->childCount(); ++i) {
        // With no match found stays the root; if an id occurred twice, the last node would win.
        if (root->child(i)->data(0, Qt::UserRole).toInt() == id)
            found = root->child(i);
    }
    tree->setCurrentItem(found);
}

} // namespace CategoryTreeKit
