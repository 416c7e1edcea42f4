#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QTableView;
class QWidget;

// Columns that fill their grid: each keeps at least its own width, and what the grid has
// beyond their sum is shared out in proportion to them, so the columns grow with the window
// and never shrink below what they must show. A column of width 0 stays hidden.
class GridColumnFit : public QObject
{
public:
    GridColumnFit(QTableView *grid, const QList<int> &widths);

    // The columns' own widths added up: the grid's width where nothing is stretched.
    int totalWidth() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();

    QPointer<QTableView> m_grid;
    // Held apart: the viewport outlives the grid's own destructor, and its events then reach
    // the filter from an object that is no table view any more.
    QPointer<QWidget> m_viewport;
    QList<int> m_widths;
};
