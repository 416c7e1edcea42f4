#pragma once

#include <QList>
#include <QString>

#include <utility>

class QTreeWidget;
class QTreeWidgetItem;

// The category tree of a library window: a root for "all" over one node per category, each
// node holding its category's id, since names may repeat.
namespace CategoryTreeKit {

constexpr int rootId = -1;

// The root over the categories (id, name) in their order, expanded; the root current. Category
// nodes show an open folder while they are current.
void fill(QTreeWidget *tree, const QString &rootText, const QList<std::pair<int, QString>> &categories);
// The category of the node; rootId for the root or no node.
int idOf(const QTreeWidgetItem *item);
// Whether the current node is a category.
bool categoryChosen(const QTreeWidget *tree);
// Makes the node of that category current; the root when there is none.
void select(QTreeWidget *tree, int id);

} // namespace CategoryTreeKit
