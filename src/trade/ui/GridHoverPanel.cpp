/*
 * Turns mouse moves over a grid's viewport into a detail panel placed near the hovered cell. The
 * event filter hands each move to hoverAt, which finds the cell, has the callback load the row and
 * sizes the panel from the line count it returns. The remembered row prevents repeated loads, so
 * reset has to follow a change of the grid's rows.
 */
#include "GridHoverPanel.h"

#include "core/RecordTableModel.h"
#include "core/ui/GridView.h"

#include <QEvent>
#include <QMouseEvent>

#include <algorithm>

GridHoverPanel::GridHoverPanel(GridView *grid, QWidget *panel, const Placement &placement, std::function<int(int row)> fill)
    : QObject(grid)
    , m_grid(grid)
    , m_panel(panel)
    , m_placement(placement)
    , m_viewport(grid->viewport())
    , m_fill(std::move(fill))
{
    m_panel->hide();
    // Without tracking, Qt sends moves only while a button is held.
    m_grid->setMouseTracking(true);
    m_viewport->setMouseTracking(true);
    m_viewport->installEventFilter(this);
}

GridHoverPanel::~GridHoverPanel()
{
    if (m_viewport)
        m_viewport->removeEventFilter(this);
}

bool GridHoverPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Compared by the pointer kept: asking a grid half-way through its destructor is no longer safe.
    if (m_viewport && watched == m_viewport) {
        if (event->type() == QEvent::MouseMove)
            hoverAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        else if (event->type() == QEvent::Leave && m_placement.otherColumnForgets)
            m_row = -1;
    }
    return QObject::eventFilter(watched, event);
}

void GridHoverPanel::reset()
{
    m_panel->hide();
    m_row = -1;
}

void GridHoverPanel::hoverAt(const QPoint &viewportPos)
{
    const QModelIndex index = m_grid->indexAt(viewportPos);
    const int row = index.isValid() ? index.row() : -1;
    if (row == m_row)
        return;
    if (row < 0 || index.column() != m_grid->recordModel()->columnOfField(m_placement.field)) {
        if (m_placement.otherColumnForgets)
            m_row = row;
        m_panel->hide();
        return;
    }
    m_row = row;
    const int lines = m_fill(row);
    QWidget *area = m_panel->parentWidget();
    const QRect cell = m_grid->visualRect(index);
    // mapTo needs the panel's parent to be an ancestor of the viewport. With rowsBelow 1, a cell
    // 20 high and mapped to (100, 200) puts the panel at (130, 217).
    const QPoint topLeft =
        m_grid->viewport()->mapTo(area, cell.topLeft() + QPoint(0, m_placement.rowsBelow * cell.height())) + QPoint(30, -3);
    // Four lines ask for 148; with the top at 300 and bottomLimit 400 only 100 remain, and a top
    // below the limit gives 0.
    const int height = std::max(0, std::min(15 * lines + 88, m_placement.bottomLimit - topLeft.y()));
    m_panel->setGeometry(topLeft.x(), topLeft.y(), std::max(560, area->width() / 2), height);
    m_panel->show();
    m_panel->raise();
}
