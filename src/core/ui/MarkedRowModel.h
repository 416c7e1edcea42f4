#pragma once

#include "core/RecordTableModel.h"

#include <QColor>

#include <functional>

// Rows the predicate picks are drawn in the mark colour (red unless told): unhandled contact
// records, unpaid sales lines, failed messages. Rows the bold predicate picks are drawn bold
// (unread messages).
class MarkedRowModel : public RecordTableModel
{
    Q_OBJECT
public:
    explicit MarkedRowModel(QObject *parent = nullptr);

    void setMarked(std::function<bool(const MarkedRowModel &model, int row)> marked) { m_marked = std::move(marked); }
    void setMarkColour(const QColor &colour) { m_colour = colour; }
    bool isMarked(int row) const { return m_marked && m_marked(*this, row); }
    void setBold(std::function<bool(const MarkedRowModel &model, int row)> bold) { m_bold = std::move(bold); }
    bool isBold(int row) const { return m_bold && m_bold(*this, row); }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    std::function<bool(const MarkedRowModel &, int)> m_marked;
    std::function<bool(const MarkedRowModel &, int)> m_bold;
    QColor m_colour = QColor(255, 0, 0);
};
