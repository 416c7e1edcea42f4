#include "MarkedRowModel.h"

MarkedRowModel::MarkedRowModel(QObject *parent)
    : RecordTableModel(parent)
{
}

QVariant MarkedRowModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::ForegroundRole && index.isValid() && isMarked(index.row()))
        return m_colour;
    return RecordTableModel::data(index, role);
}
