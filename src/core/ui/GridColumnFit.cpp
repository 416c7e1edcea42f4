/*
 * Spreads a table's columns over its viewport at construction and on each viewport resize,
 * starting each time from the widths given first, so that rounding never adds up.
 */
#include "GridColumnFit.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>

#include <numeric>

GridColumnFit::GridColumnFit(QTableView *grid, const QList<int> &widths)
    : QObject(grid)
    , m_grid(grid)
    , m_viewport(grid->viewport())
    , m_widths(widths)
{
    grid->horizontalHeader()->setStretchLastSection(false);
    m_viewport->installEventFilter(this);
    apply();
}

int GridColumnFit::totalWidth() const
{
    return std::accumulate(m_widths.begin(), m_widths.end(), 0);
}

bool GridColumnFit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == m_viewport)
        apply();
    return false;
}

void GridColumnFit::apply()
{
    if (!m_grid)
        return;
    const int total = totalWidth();
    const int extra = qMax(0, m_grid->viewport()->width() - total);
    int given = 0;
    int last = -1;
    for (int column = 0; column < m_widths.size(); ++column) {
        // Widths 100, 200 and 0 in a viewport of 400 leave 100 extra: the shares are 33, 66 and 0,
        // and the missing 1 goes to the second column, giving 133 and 267. The product is 64-bit
        // so that large widths do not overflow it.
        const int share = total > 0 ? int(qint64(extra) * m_widths[column] / total) : 0;
        m_grid->setColumnWidth(column, m_widths[column] + share);
        given += share;
        if (m_widths[column] > 0)
            last = column;
    }
    // What the shares lost to rounding goes to the last shown column, so the columns end at the edge.
    if (last >= 0 && extra > given)
        m_grid->setColumnWidth(last, m_grid->columnWidth(last) + extra - given);
}
