/*
 * Holds the goods of one type, or of all types, in memory for grid editing and writes the edits
 * back together. Each row keeps its values twice, as loaded and as currently edited, keyed by
 * lower-case field name. Cell edits, insertions and removals change just this memory, with removed
 * stored rows set aside in m_deleted. save compares the two copies to find what to write, runs
 * everything in one transaction and makes the copies equal after the commit.
 */
#include "GoodsBatchModel.h"

#include "GoodsCatalogue.h"
#include "GoodsRules.h"
#include "core/RecordTableModel.h"
#include "core/Sql.h"

#include <QSqlRecord>

#include <algorithm>

namespace {

GridColumn numberColumn(const QString &field, const QString &title)
{
    GridColumn column{field, title, GridFormat::Number};
    return column.editable();
}

QVariant typedValue(const QVariant &typed, const GridColumn &column)
{
    const QString text = typed.toString().trimmed();
    if (text.isEmpty())
        return {};
    if (!column.isNumeric())
        return typed.toString();
    bool ok = false;
    const double n = text.toDouble(&ok);
    return ok ? QVariant(n) : QVariant(text); // the database decides what it takes
}

} // namespace

GoodsBatchModel::GoodsBatchModel(QObject *parent)
    : QAbstractTableModel(parent), m_columns(gridColumns())
{
}

QList<GridColumn> GoodsBatchModel::gridColumns()
{
    const auto text = [](const char *field, const QString &title) {
        return GridColumn::text(QString::fromLatin1(field), title).editable();
    };
    const auto number = [](const char *field, const QString &title) { return numberColumn(QString::fromLatin1(field), title); };
    // The sold quantity is shown but not editable. save skips read-only columns, so it is never
    // written from here.
    GridColumn sold = numberColumn(QStringLiteral("SaleAmount"), QStringLiteral("已销数量"));
    sold.readOnly = true;
    // The list order is the grid's column order. Each field name serves both as the SQL column
    // name in save and, lower-cased, as the key into a row's values.
    return {text("GoodsNo", QStringLiteral("货号")),
            text("GoodsName", QStringLiteral("产品名称")),
            text("StrDef1", QStringLiteral("规格型号")),
            text("GoodsUnit", QStringLiteral("单位")),
            number("GoodsPrice", QStringLiteral("零售单价")),
            number("RealDef1", QStringLiteral("批发单价")),
            number("LastPrice", QStringLiteral("进货单价")),
            number("GoodsStock", QStringLiteral("目前库存")),
            number("GoodsPoint", QStringLiteral("积分")),
            number("BuyNowPrice", QStringLiteral("成本单价")),
            number("riskyStock", QStringLiteral("预警库存")),
            text("GoodsBar", QStringLiteral("条码")),
            text("GoodsRemark", QStringLiteral("备注")),
            text("StrDef3", QStringLiteral("陈列位置")),
            sold,
            GridColumn::date(QStringLiteral("LastSaleDate"), QStringLiteral("最后销售日期")),
            GridColumn::date(QStringLiteral("BeginUpDate"), QStringLiteral("上架日期")),
            text("GOODSPY", QStringLiteral("拼音简称"))};
}

bool GoodsBatchModel::load(QSqlDatabase db, int goodsTypeId, QString *error)
{
    QString sql = QStringLiteral("SELECT * FROM S_GoodsLib");
    QVariantList args;
    // A type id of -1 loads the goods of all types.
    if (goodsTypeId != -1) {
        sql += QStringLiteral(" WHERE GoodsTypeId = ?");
        args << goodsTypeId;
    }
    const auto rows = Sql::select(db, sql, args);
    // Returning before the reset leaves the rows shown so far, and their unsaved edits, untouched
    // when the query fails.
    if (rows.isFailed()) {
        if (error)
            *error = rows.error();
        return false;
    }
    beginResetModel();
    m_goodsTypeId = goodsTypeId;
    m_rows.clear();
    m_deleted.clear();
    for (const QSqlRecord &record : rows.value()) {
        QVariantMap values;
        // Takes all columns of the table, not just those of the grid, because save needs
        // goodslibid and goodstypeid. Lower-casing makes lookups independent of how the database
        // spells the names.
        for (int i = 0; i < record.count(); ++i)
            values.insert(record.fieldName(i).toLower(), record.value(i));
        m_rows << Row{values, values};
    }
    endResetModel();
    return true;
}

// An inserted row counts as a change even while it is blank. A cell set back to a value equal to
// the loaded one no longer counts.
bool GoodsBatchModel::isChanged() const
{
    if (!m_deleted.isEmpty())
        return true;
    return std::any_of(m_rows.begin(), m_rows.end(), [](const Row &row) { return row.isNew() || row.current != row.loaded; });
}

GoodsBatchModel::SaveResult GoodsBatchModel::save(QSqlDatabase db)
{
    using Outcome = SaveResult::Outcome;
    const auto failed = [](const QString &text) { return SaveResult{Outcome::Failed, text}; };
    // The editor's limits hold here too: a barcode typed into a price column is refused, not stored.
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows.at(i);
        for (const GridColumn &column : m_columns) {
            const QString key = column.field.toLower();
            // Skips unedited cells of stored rows, so an old value beyond the limits does not
            // block saving other changes. New rows are checked in each editable number column.
            if (column.readOnly || !column.isNumeric() || (!row.isNew() && row.current.value(key) == row.loaded.value(key)))
                continue;
            const auto value = GoodsRules::priceOf(row.current.value(key));
            // The message counts rows from 1, so index 0 is reported as 第1行. This return comes
            // before the transaction begins.
            if (value && !GoodsRules::withinLimits(*value))
                return {Outcome::Refused, QStringLiteral("第%1行：").arg(i + 1) + column.title + GoodsRules::tooBigText()};
        }
    }
    SqlTransaction transaction(db);
    if (!transaction.isActive())
        return failed(transaction.error());

    // Sale and purchase lines must keep their goods, or sales no longer add up.
    for (const Row &row : m_deleted) {
        const QVariant id = row.loaded.value(QStringLiteral("goodslibid"));
        // Checks both line tables before each delete. One article in use refuses the whole batch:
        // save returns before the commit, and m_deleted keeps its rows.
        for (const auto &[table, outcome] : {std::pair{QStringLiteral("S_SaleSlave"), GoodsCatalogue::DeleteOutcome::HasSales},
                                             std::pair{QStringLiteral("S_BuySlave"), GoodsCatalogue::DeleteOutcome::HasPurchases}}) {
            const auto used = Sql::value(db, QStringLiteral("SELECT 1 FROM %1 WHERE GoodsLibId = ? LIMIT 1").arg(table), {id});
            if (used.isFailed())
                return failed(used.error());
            if (used.isFound())
                return {Outcome::Refused, GoodsCatalogue::refusalText(row.loaded.value(QStringLiteral("goodsname")).toString(), outcome)};
        }
        const SqlResult done = Sql::exec(db, QStringLiteral("DELETE FROM S_GoodsLib WHERE GoodsLibId = ?"), {id});
        if (!done)
            return failed(done.error);
    }

    // New ids are held here until the commit has succeeded, so a failed save leaves the model's
    // rows and pending deletions as they were.
    QList<QVariant> newIds;
    for (const Row &row : m_rows) {
        SqlValues values;
        for (const GridColumn &column : m_columns) {
            if (column.readOnly)
                continue;
            const QString key = column.field.toLower();
            // A stored row writes its changed fields alone, so columns edited elsewhere since
            // loading are not overwritten. A new row writes each editable column, empty ones as
            // null.
            if (row.isNew() || row.current.value(key) != row.loaded.value(key))
                values << qMakePair(column.field, row.current.value(key));
        }
        if (row.isNew()) {
            // The type is not a grid column and has to be added by hand. It is null for rows
            // inserted while all types were loaded.
            values << qMakePair(QStringLiteral("GoodsTypeId"), row.current.value(QStringLiteral("goodstypeid")));
            const SqlResult done = Sql::insert(db, QStringLiteral("S_GoodsLib"), values);
            if (!done)
                return failed(done.error);
            newIds << done.lastInsertId;
        } else if (!values.isEmpty()) {
            const SqlResult done = Sql::update(db, QStringLiteral("S_GoodsLib"), values, QStringLiteral("GoodsLibId = ?"),
                                               {row.loaded.value(QStringLiteral("goodslibid"))});
            if (!done)
                return failed(done.error);
        }
    }
    if (!transaction.commit())
        return failed(transaction.error());

    m_deleted.clear();
    for (Row &row : m_rows) {
        // This loop meets the new rows in the same order as the insert loop, so taking the first
        // id each time pairs them correctly. isNew must be asked before loaded is overwritten.
        if (row.isNew())
            row.current.insert(QStringLiteral("goodslibid"), newIds.takeFirst());
        row.loaded = row.current;
    }
    return {Outcome::Saved, {}};
}

// Returns the edited value, not the stored one, for a field name in any letter case; a row out of
// range gives a null value.
QVariant GoodsBatchModel::value(int row, const QString &field) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows.at(row).current.value(field.toLower());
}

int GoodsBatchModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so Qt expects 0 for a valid parent.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int GoodsBatchModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GoodsBatchModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const GridColumn &column = m_columns.at(index.column());
    const QVariant stored = m_rows.at(index.row()).current.value(column.field.toLower());
    switch (role) {
    case Qt::DisplayRole:
        return RecordTableModel::formatValue(stored, column);
    case Qt::EditRole:
        // The editor gets the plain value instead of the formatted display text, and an empty text
        // for null.
        return stored.isNull() ? QString() : stored.toString();
    case Qt::TextAlignmentRole:
        return int(column.effectiveAlignment());
    default:
        return {};
    }
}

QVariant GoodsBatchModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns.at(section).title;
    // Lets a view identify a column by its field name, independent of the title shown.
    if (role == GridFieldRole)
        return m_columns.at(section).field;
    return {};
}

Qt::ItemFlags GoodsBatchModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && !m_columns.at(index.column()).readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

// Stores the typed value in memory without checking limits; that happens in save.
bool GoodsBatchModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || m_columns.at(index.column()).readOnly)
        return false;
    const GridColumn &column = m_columns.at(index.column());
    m_rows[index.row()].current.insert(column.field.toLower(), typedValue(value, column));
    emit dataChanged(index, index);
    return true;
}

bool GoodsBatchModel::insertRows(int row, int count, const QModelIndex &parent)
{
    // A row equal to the current size is allowed and appends.
    if (parent.isValid() || row < 0 || row > m_rows.size() || count < 1)
        return false;
    beginInsertRows({}, row, row + count - 1);
    for (int i = 0; i < count; ++i) {
        Row added;
        // Gives new goods the type being shown, which save later writes.
        if (m_goodsTypeId != -1)
            added.current.insert(QStringLiteral("goodstypeid"), m_goodsTypeId);
        m_rows.insert(row, added);
    }
    endInsertRows();
    return true;
}

bool GoodsBatchModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count < 1 || row + count > m_rows.size())
        return false;
    beginRemoveRows({}, row, row + count - 1);
    for (int i = 0; i < count; ++i) {
        // The index stays the same because the following rows move up after each removal: removing
        // 2 rows at 3 takes the former rows 3 and 4.
        const Row removed = m_rows.takeAt(row);
        // A row that was never stored simply disappears; a stored one waits in m_deleted until
        // save deletes it.
        if (!removed.isNew())
            m_deleted << removed;
    }
    endRemoveRows();
    return true;
}
