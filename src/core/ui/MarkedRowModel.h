#pragma once

#include "core/RecordTableModel.h"

#include <QColor>

#include <functional>

// Rows the predicate picks are drawn in the mark colour (red unless told): unhandled contact
// records, unpaid sales lines.
class MarkedRowModel : public RecordTableModel
{
    Q_OBJECT
public:
    explicit MarkedRowModel(QObject *parent = nullptr);

    void setMarked(std::function<bool(const MarkedRowModel &model, int row)> marked) { m_marked = std::move(marked); }
    void setMarkColour(const QColor &colour) { m_colour = colour; }
    bool isMarked(int row) const { return m_marked && m_marked(*this, row); }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    std::function<bool(const MarkedRowModel &, int)> m_marked;
    QColor m_colour = QColor(255, 0, 0);
};
