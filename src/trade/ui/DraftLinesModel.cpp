/*
 * Holds the column count, the read-only state and the edit handler of a lines grid, while the rows
 * and their data come from a subclass.
 */
#include "DraftLinesModel.h"

DraftLinesModel::DraftLinesModel(int columnCount, bool (*isEditable)(int column), QObject *parent)
    : QAbstractTableModel(parent)
    , m_columnCount(columnCount)
    , m_isEditable(isEditable)
{
}

void DraftLinesModel::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    reload();
}

void DraftLinesModel::reload()
{
    // A reset makes views drop their current cell and open editors; lineChanged repaints one row
    // without that.
    beginResetModel();
    endResetModel();
}

void DraftLinesModel::lineChanged(int row)
{
    emit dataChanged(index(row, 0), index(row, m_columnCount - 1));
}

int DraftLinesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columnCount;
}

Qt::ItemFlags DraftLinesModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!m_readOnly && m_isEditable(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool DraftLinesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || m_readOnly || !index.isValid() || !m_edit)
        return false;
    // Committing a cell without changing its text does not run the handler.
    if (value.toString() == data(index, Qt::EditRole).toString())
        return false;
    // No dataChanged is emitted here; lineChanged or reload announces what the handler changed.
    m_edit(index.row(), index.column(), value.toString());
    return true;
}
