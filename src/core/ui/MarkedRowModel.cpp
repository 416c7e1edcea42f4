/*
 * Asks the two predicates anew at each foreground or font request; unpicked rows and other roles
 * fall through to RecordTableModel.
 */
#include "MarkedRowModel.h"

#include <QFont>

MarkedRowModel::MarkedRowModel(QObject *parent)
    : RecordTableModel(parent)
{
}

QVariant MarkedRowModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::ForegroundRole && index.isValid() && isMarked(index.row()))
        return m_colour;
    if (role == Qt::FontRole && index.isValid() && isBold(index.row())) {
        // Only the weight is set, so a view resolving this font keeps its own family and size.
        QFont font;
        font.setBold(true);
        return font;
    }
    return RecordTableModel::data(index, role);
}
