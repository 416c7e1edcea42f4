/*
 * Stores a category tree in a database table and presents it to Qt views as an item model.
 * CategoryStore holds the SQL; CategoryTreeModel loads the rows through it and derives lookup
 * tables for position, shown parent and children. The shown parents can differ from the stored
 * ones, because missing parents and loops are mended in memory so that the tree can be walked
 * safely to its end. Model indexes carry the category id, with 0 standing for the invisible root.
 * Renames and drops are written to the database first and reach the model after the write
 * succeeds, followed by treeWritten; a failed write emits writeFailed and leaves the model as it
 * was.
 */
#include "customers/CategoryTree.h"

#include "core/Database.h"

#include <QMimeData>
#include <QSet>

#include <functional>

namespace {

// mimeData writes the dragged id under this type as decimal text, and the drop methods read it
// back. Drags without this type are refused.
const QString categoryMime = QStringLiteral("application/x-tavoli-category");

// A row whose parent is missing (deleted by an older version, or a damaged file) is shown at
// the top instead of vanishing with the customers filed in it.
int effectiveParent(const Category &category, const QHash<int, int> &byId)
{
    // A top-level row has parent 0, which normally is no category's id, so it takes this branch
    // too. A row that names itself as parent would otherwise hang from nothing.
    if (category.parentId == category.id || !byId.contains(category.parentId))
        return 0;
    return category.parentId;
}

} // namespace

namespace CategoryStore {

namespace {
SqlResult refused(const QString &error)
{
    SqlResult result;
    result.error = error;
    return result;
}
} // namespace

Fetched<QList<Category>> load(QSqlDatabase db, const CategoryTable &table)
{
    // Table and column names can't be bound as values, so they are put into the text. The order by
    // ClassId becomes the order of siblings in the model.
    const auto rows = Sql::select(db, QStringLiteral("SELECT ClassId, nodeName, %1 FROM %2 ORDER BY ClassId")
                                          .arg(table.parentColumn, table.table));
    if (rows.isFailed())
        return Fetched<QList<Category>>::failed(rows.error());
    QList<Category> categories;
    for (const QSqlRecord &row : rows.value())
        categories.append({row.value(0).toInt(), row.value(1).toString(), row.value(2).toInt()});
    // An empty table is notFound rather than failed, so reload doesn't treat it as an error.
    return categories.isEmpty() ? Fetched<QList<Category>>::notFound() : Fetched<QList<Category>>::found(categories);
}

SqlResult add(QSqlDatabase db, const QString &name, int parentId, const CategoryTable &table)
{
    return Sql::insert(db, table.table, {{QStringLiteral("nodeName"), name}, {table.parentColumn, parentId}});
}

SqlResult rename(QSqlDatabase db, int id, const QString &name, const CategoryTable &table)
{
    return Sql::update(db, table.table, {{QStringLiteral("nodeName"), name}}, QStringLiteral("ClassId = ?"), {id});
}

SqlResult move(QSqlDatabase db, int id, int newParentId, const CategoryTable &table)
{
    // Walk up from the new parent: meeting the category itself would make a loop that hides
    // the whole branch from every tree.
    QSet<int> seen;
    // With 1 above 2 above 3, moving 1 under 3 visits 3, 2, 1 and is refused, while moving 3 under
    // 1 visits 1 and ends at 0. A category given as its own parent is caught at the first step.
    // The seen set ends the walk if the table already holds a loop that doesn't include this
    // category.
    for (int at = newParentId; at != 0 && !seen.contains(at);) {
        if (at == id)
            return refused(QStringLiteral("不能把目录移到它自己的子目录下。"));
        seen.insert(at);
        const auto parent = Sql::value(
            db, QStringLiteral("SELECT %1 FROM %2 WHERE ClassId = ?").arg(table.parentColumn, table.table), {at});
        if (parent.isFailed())
            return refused(parent.error());
        // A parent whose row is missing ends the walk as the top level does.
        at = parent.isFound() ? parent.value().toInt() : 0;
    }
    return Sql::update(db, table.table, {{table.parentColumn, newParentId}}, QStringLiteral("ClassId = ?"), {id});
}

// The checks and deletions share one transaction, and what was found is reported through the
// result. HasChildren and HasCustomers leave before anything is deleted and don't touch *error;
// that is set for Failed alone.
Removal remove(QSqlDatabase db, int id, QString *error, const CategoryTable &table)
{
    SqlTransaction transaction(db);
    const auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return Removal::Failed;
    };
    if (!transaction.isActive())
        return fail(transaction.error());
    // A row stored as its own parent is not counted as its own child. Without the second condition
    // such a category could never be removed.
    const auto children = Sql::value(
        db, QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ? AND ClassId <> %2").arg(table.table, table.parentColumn),
        {id});
    if (children.isFailed())
        return fail(children.error());
    if (children.value().toInt() > 0)
        return Removal::HasChildren;
    // Either the filed rows are deleted along with the category, or a single one of them is enough
    // to refuse. The deletion comes before that of the category, and neither is committed until
    // both have succeeded.
    if (table.filedGoWithCategory) {
        const SqlResult filed =
            Sql::exec(db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table.filedTable, table.filedColumn), {id});
        if (!filed)
            return fail(filed.error);
    } else {
        const auto filed = Sql::value(
            db, QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(table.filedTable, table.filedColumn), {id});
        if (filed.isFailed())
            return fail(filed.error());
        if (filed.value().toInt() > 0)
            return Removal::HasCustomers;
    }
    const SqlResult removed = Sql::exec(db, QStringLiteral("DELETE FROM %1 WHERE ClassId = ?").arg(table.table), {id});
    if (!removed)
        return fail(removed.error);
    if (!transaction.commit())
        return fail(transaction.error());
    return Removal::Removed;
}

} // namespace CategoryStore

CategoryTreeModel::CategoryTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

bool CategoryTreeModel::reload(QSqlDatabase db)
{
    // Kept even if the read below fails, since later renames and moves write through this
    // connection. After a failed read the previous tree stays in place.
    m_db = db;
    const auto categories = CategoryStore::load(db, m_table);
    if (categories.isFailed()) {
        m_lastError = categories.error();
        return false;
    }
    m_lastError.clear();
    setCategories(categories.value());
    return true;
}

// Rebuilds the lookup tables inside a model reset, so indexes taken earlier are no longer valid.
// The ticks in m_checked are not cleared and carry over to categories that are still present.
void CategoryTreeModel::setCategories(const QList<Category> &categories)
{
    beginResetModel();
    m_categories = categories;
    m_byId.clear();
    m_parentOf.clear();
    m_children.clear();
    for (int i = 0; i < m_categories.size(); ++i)
        m_byId.insert(m_categories.at(i).id, i);
    // Needs the complete m_byId, because a parent can come later in the list than its child, for
    // instance when 3 was moved under 8.
    for (const Category &category : std::as_const(m_categories))
        m_parentOf.insert(category.id, effectiveParent(category, m_byId));
    // A loop stored by an older version (A under B under A) hangs from no root: its first
    // category goes to the top so the branch and its customers stay visible.
    for (;;) {
        // Collects what can be reached from the root, starting with 0. The hash has no useful
        // order, so the passes repeat until one adds nothing; a child may be met before its
        // parent.
        QSet<int> reached{0};
        bool grew = true;
        while (grew) {
            grew = false;
            for (auto it = m_parentOf.cbegin(); it != m_parentOf.cend(); ++it) {
                if (!reached.contains(it.key()) && reached.contains(it.value())) {
                    reached.insert(it.key());
                    grew = true;
                }
            }
        }
        // 0 can mean "none stranded" because it is in reached from the start.
        int stranded = 0;
        for (const Category &category : std::as_const(m_categories)) {
            if (!reached.contains(category.id)) {
                stranded = category.id;
                break;
            }
        }
        if (stranded == 0)
            break;
        // With 2 under 3 and 3 under 2, neither is reached; 2 goes to the top and the next round
        // reaches both. A round that gets here makes at least one more category reachable, so the
        // outer loop ends. The stored parentId is left as it is.
        m_parentOf[stranded] = 0;
    }
    // Follows the order of m_categories, so siblings come out by id when the list was loaded from
    // the table.
    for (const Category &category : std::as_const(m_categories))
        m_children[m_parentOf.value(category.id)].append(category.id);
    endResetModel();
}

QList<int> CategoryTreeModel::childrenOf(int parentId) const
{
    return m_children.value(parentId);
}

QModelIndex CategoryTreeModel::indexOfId(int id) const
{
    if (!m_byId.contains(id))
        return {};
    // The row is the position among the siblings under the shown parent, and the id travels as the
    // internal id. Both must agree with what index() creates, or views would take them for
    // different items.
    return createIndex(childrenOf(m_parentOf.value(id)).indexOf(id), 0, quintptr(id));
}

int CategoryTreeModel::idOf(const QModelIndex &index) const
{
    // An invalid index gives 0, the same key under which the top-level categories are filed, so
    // index() and rowCount() need no special case for the root.
    return index.isValid() ? int(index.internalId()) : 0;
}

QString CategoryTreeModel::nameOf(int id) const
{
    return m_byId.contains(id) ? m_categories.at(m_byId.value(id)).name : QString();
}

QList<int> CategoryTreeModel::idsInTreeOrder() const
{
    // The walk starts at the root, whose 0 is not a category and is cut off the front.
    return withDescendants(0).mid(1);
}

// The recursion ends because setCategories has removed loops from the shown parents. If 1 has the
// children 2 and 4, and 3 is under 2, the result for 1 is 1, 2, 3, 4. An unknown id comes back
// alone.
QList<int> CategoryTreeModel::withDescendants(int id) const
{
    QList<int> ids{id};
    const std::function<void(int)> walk = [&](int parentId) {
        for (int child : childrenOf(parentId)) {
            ids.append(child);
            walk(child);
        }
    };
    walk(id);
    return ids;
}

int CategoryTreeModel::depthOf(int id) const
{
    int depth = 0;
    // Leaving by break skips the increment, so a top-level category has depth 0. For 3 under 2
    // under 1 the steps to 2 and to 1 count, giving 2. An unknown id also gives 0.
    for (int at = id; m_byId.contains(at); ++depth) {
        at = m_parentOf.value(at);
        if (at == 0)
            break;
    }
    return depth;
}

QModelIndex CategoryTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    const QList<int> children = childrenOf(idOf(parent));
    if (row >= children.size())
        return {};
    return createIndex(row, 0, quintptr(children.at(row)));
}

QModelIndex CategoryTreeModel::parent(const QModelIndex &child) const
{
    const int id = idOf(child);
    if (!m_byId.contains(id))
        return {};
    const int parentId = m_parentOf.value(id);
    return parentId == 0 ? QModelIndex() : indexOfId(parentId);
}

int CategoryTreeModel::rowCount(const QModelIndex &parent) const
{
    // Children belong to the first column alone, as Qt expects of tree models.
    if (parent.column() > 0)
        return 0;
    return int(childrenOf(idOf(parent)).size());
}

int CategoryTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant CategoryTreeModel::data(const QModelIndex &index, int role) const
{
    const int id = idOf(index);
    if (!m_byId.contains(id))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
        return m_categories.at(m_byId.value(id)).name;
    case IdRole:
        return id;
    case Qt::CheckStateRole:
        // An empty value rather than Unchecked, since views draw a check box for any valid state.
        if (!m_checkable)
            return {};
        return m_checked.contains(id) ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

Qt::ItemFlags CategoryTreeModel::flags(const QModelIndex &index) const
{
    // Check boxes replace editing and dragging. Otherwise the flags don't depend on m_movable; a
    // drag may start even when moving is off, and canDropMimeData refuses it.
    if (m_checkable)
        return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::NoItemFlags;
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled
           | Qt::ItemIsDropEnabled;
}

QSqlDatabase CategoryTreeModel::database() const
{
    // A model filled through setCategories has no connection of its own and writes through the
    // shared one.
    return m_db.isValid() ? m_db : Database::connection();
}

bool CategoryTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int id = idOf(index);
    if (m_checkable && role == Qt::CheckStateRole && m_byId.contains(id)) {
        setChecked(id, value.toInt() == Qt::Checked);
        return true;
    }
    if (m_checkable || role != Qt::EditRole || !m_byId.contains(id))
        return false;
    const QString name = value.toString();
    // Closing the editor without a change counts as success but writes nothing and sends no
    // signal.
    if (name == nameOf(id))
        return true;
    const SqlResult written = CategoryStore::rename(database(), id, name, m_table);
    if (!written) {
        emit writeFailed(written.error);
        return false;
    }
    // Changed in place without a reset, as siblings are not sorted by name and the row keeps its
    // position.
    m_categories[m_byId.value(id)].name = name;
    emit dataChanged(index, index);
    emit treeWritten();
    return true;
}

Qt::DropActions CategoryTreeModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

QStringList CategoryTreeModel::mimeTypes() const
{
    return {categoryMime};
}

QMimeData *CategoryTreeModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    // The caller takes ownership. Just the first index is carried, so a drag moves one category
    // with its branch.
    auto *data = new QMimeData;
    data->setData(categoryMime, QByteArray::number(idOf(indexes.first())));
    return data;
}

// Counts a category as its own descendant, which lets canDropMimeData refuse a drop onto itself
// with the same test.
bool CategoryTreeModel::isDescendant(int id, int ancestorId) const
{
    for (int at = id; m_byId.contains(at);) {
        if (at == ancestorId)
            return true;
        at = m_parentOf.value(at);
    }
    return false;
}

bool CategoryTreeModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int, int,
                                        const QModelIndex &parent) const
{
    // Only onto a category: a drop between or outside categories is refused.
    if (!m_movable || action != Qt::MoveAction || !data || !data->hasFormat(categoryMime) || !parent.isValid())
        return false;
    // The id must exist in this model, and the target must lie outside the dragged branch.
    const int id = data->data(categoryMime).toInt();
    return m_byId.contains(id) && !isDescendant(idOf(parent), id);
}

bool CategoryTreeModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                     const QModelIndex &parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    const int id = data->data(categoryMime).toInt();
    // The store checks for a loop again in the table, which may have changed since this model was
    // loaded.
    const SqlResult written = CategoryStore::move(database(), id, idOf(parent), m_table);
    if (!written) {
        emit writeFailed(written.error);
        return false;
    }
    // The new parent goes into a copy that passes through setCategories, so shown parents and
    // child lists are derived afresh. Views see a reset, not a row move.
    QList<Category> categories = m_categories;
    categories[m_byId.value(id)].parentId = idOf(parent);
    setCategories(categories);
    emit treeWritten();
    return true;
}

void CategoryTreeModel::setCheckable(bool on)
{
    beginResetModel();
    m_checkable = on;
    // Ticks are dropped whether the mode is switched on or off, so a list starts without old
    // choices.
    m_checked.clear();
    endResetModel();
}

void CategoryTreeModel::setChecked(int id, bool on)
{
    // Unknown ids and unchanged states send no signal. Ticking a category leaves its parent and
    // children as they are.
    if (!m_byId.contains(id) || m_checked.contains(id) == on)
        return;
    if (on)
        m_checked.insert(id);
    else
        m_checked.remove(id);
    const QModelIndex at = indexOfId(id);
    emit dataChanged(at, at, {Qt::CheckStateRole});
}

QList<int> CategoryTreeModel::checkedIds() const
{
    QList<int> out;
    // Walks the tree because the set has no order; ticked ids that are no longer in the tree are
    // left out by this.
    for (int id : idsInTreeOrder()) {
        if (m_checked.contains(id))
            out << id;
    }
    return out;
}
