#pragma once

#include "core/Sql.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

// One row of S_ClassType. Top-level categories have parent 0.
struct Category
{
    int id = 0;
    QString name;
    int parentId = 0;
};

// A table that holds a tree the way S_ClassType does (key ClassId, text nodeName), and the
// rows filed in its categories. Names are fixed in code, never taken from input.
struct CategoryTable
{
    QString table = QStringLiteral("S_ClassType");
    QString parentColumn = QStringLiteral("prentId");
    QString filedTable = QStringLiteral("S_CustomInfo");
    QString filedColumn = QStringLiteral("NodeId");
    // Filed rows go with their category instead of keeping it.
    bool filedGoWithCategory = false;
};

// Every write to the category tree.
namespace CategoryStore {

Fetched<QList<Category>> load(QSqlDatabase db, const CategoryTable &table = {});
// The new category's id in lastInsertId.
SqlResult add(QSqlDatabase db, const QString &name, int parentId, const CategoryTable &table = {});
SqlResult rename(QSqlDatabase db, int id, const QString &name, const CategoryTable &table = {});
// Refuses to put a category under itself or under one of its own descendants.
SqlResult move(QSqlDatabase db, int id, int newParentId, const CategoryTable &table = {});

enum class Removal { Removed, HasChildren, HasCustomers, Failed };
// Refuses a category with sub-categories, then one with rows filed in it (customers that only
// list it among their further categories do not count), unless those go with it.
Removal remove(QSqlDatabase db, int id, QString *error = nullptr, const CategoryTable &table = {});

} // namespace CategoryStore

// The tree of categories for views and drop-downs. Renames and drags write through
// CategoryStore at once, as the tree windows expect.
class CategoryTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit CategoryTreeModel(QObject *parent = nullptr);

    void setTable(const CategoryTable &table) { m_table = table; }
    const CategoryTable &table() const { return m_table; }
    // Drags of categories onto categories, which move them; on by default.
    void setMovable(bool on) { m_movable = on; }

    // Reads S_ClassType again; false with lastError() when the read fails.
    bool reload(QSqlDatabase db);
    void setCategories(const QList<Category> &categories);
    QString lastError() const { return m_lastError; }

    QModelIndex indexOfId(int id) const;
    int idOf(const QModelIndex &index) const; // 0 for none
    QString nameOf(int id) const;
    bool contains(int id) const { return m_byId.contains(id); }
    // Ids in tree order (parents before children, siblings by id), for flat drop-downs.
    QList<int> idsInTreeOrder() const;
    int depthOf(int id) const;
    // The category followed by all its descendants, depth first in child order.
    QList<int> withDescendants(int id) const;

    // Check boxes on every category instead of renaming and dragging.
    void setCheckable(bool on);
    bool isCheckable() const { return m_checkable; }
    void setChecked(int id, bool on);
    bool isChecked(int id) const { return m_checked.contains(id); }
    // The ticked categories in tree order.
    QList<int> checkedIds() const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

    static constexpr int IdRole = Qt::UserRole + 1;

signals:
    // A rename or a move was written: the opener reloads its own copy of the tree.
    void treeWritten();
    void writeFailed(const QString &error);

private:
    QList<int> childrenOf(int parentId) const;
    bool isDescendant(int id, int ancestorId) const;
    QSqlDatabase database() const;

    QList<Category> m_categories;
    QHash<int, int> m_byId;              // id -> position in m_categories
    QHash<int, int> m_parentOf;          // id -> parent as shown (0: top level)
    QHash<int, QList<int>> m_children;   // parent id -> child ids, by id
    QSqlDatabase m_db;
    CategoryTable m_table;
    bool m_movable = true;
    QString m_lastError;
    bool m_checkable = false;
    QSet<int> m_checked;
};
