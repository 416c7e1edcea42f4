#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class GridView;

// Shows a panel beside a grid row while the mouse is over one column of that row: filled once per
// row, hidden over other columns and past the rows, never moving the grid's current row. The
// panel's parent is the area it is placed in; its bottom stays at or above bottomLimit there.
class GridHoverPanel : public QObject
{
    Q_OBJECT
public:
    struct Placement {
        QString field;       // the column the mouse must be over
        int bottomLimit = 0; // in the panel's parent
        int rowsBelow = 0;   // the panel starts at the cell this many rows below the hovered one
        // Another column forgets the filled row (true) or keeps it, so the panel comes back only
        // for another row (false).
        bool otherColumnForgets = true;
    };
    // fill: loads the panel for a row of the grid's model; the number of lines it shows.
    GridHoverPanel(GridView *grid, QWidget *panel, const Placement &placement, std::function<int(int row)> fill);
    ~GridHoverPanel() override;

    // What the panel does for the mouse over that grid cell (viewport position).
    void hoverAt(const QPoint &viewportPos);
    // After the grid's rows changed: hidden, no row remembered.
    void reset();
    int filledRow() const { return m_row; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    GridView *m_grid;
    QWidget *m_panel;
    Placement m_placement;
    // The grid's viewport outlives this filter's use of the grid: it is destroyed as the grid's
    // child, after the grid has stopped being a grid.
    QPointer<QWidget> m_viewport;
    std::function<int(int row)> m_fill;
    int m_row = -1;
};
