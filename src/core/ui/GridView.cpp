/*
 * A table view that works in whole records and reads them from a RecordTableModel. Row numbers do
 * not survive a model reset, so the view takes the current row's key just before the reset and
 * looks that key up again afterwards. A click on a header title starts a sort, which the model
 * carries out; the header only shows the outcome.
 */
#include "GridView.h"

#include "core/RecordTableModel.h"

#include <QHeaderView>

GridView::GridView(QWidget *parent)
    : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(false);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSortIndicatorShown(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &GridView::sortByTitle);
}

void GridView::setRecordModel(RecordTableModel *model)
{
    // Without this, a former model that is still alive would go on calling the two slots below,
    // and setting the same model twice would run them twice per reset.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    setModel(model);
    if (!model)
        return;
    // These connections have to follow setModel(): Qt calls slots in the order they were
    // connected, so the view's own reset, which drops the current index, runs before
    // returnToCurrent() sets a new one.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &GridView::rememberCurrent);
    connect(model, &QAbstractItemModel::modelReset, this, &GridView::returnToCurrent);
}

void GridView::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                   | QAbstractItemView::AnyKeyPressed);
}

int GridView::currentRecordRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

QList<int> GridView::selectedRecordRows() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    const QModelIndexList selected = selectionModel()->selectedRows();
    for (const QModelIndex &index : selected)
        rows.append(index.row());
    return rows;
}

QList<int> GridView::rowsToActOn() const
{
    QList<int> rows = selectedRecordRows();
    if (rows.isEmpty() && currentRecordRow() >= 0)
        rows << currentRecordRow();
    return rows;
}

void GridView::selectRecordRow(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    // The remembered column may be gone after a reload: column 7 in a model that now has 5 columns
    // becomes 4.
    const QModelIndex index = model()->index(row, qBound(0, m_currentColumn, model()->columnCount() - 1));
    setCurrentIndex(index);
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void GridView::sortByTitle(int column)
{
    if (!m_model)
        return;
    Qt::SortOrder order = Qt::AscendingOrder;
    // Asks the model, not the header, for the present order; a third click on the same title
    // therefore sorts upwards again.
    if (m_model->sortColumn() == column && m_model->sortOrder() == Qt::AscendingOrder)
        order = Qt::DescendingOrder;
    m_model->sort(column, order);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(column, order);
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void GridView::rememberCurrent()
{
    const int row = currentRecordRow();
    m_currentKey = row >= 0 ? m_model->keyOf(row) : QVariant();
    // With no current cell column() is -1, which becomes 0 here.
    m_currentColumn = qMax(0, currentIndex().column());
}

void GridView::returnToCurrent()
{
    const int row = m_currentKey.isNull() ? -1 : m_model->rowOfKey(m_currentKey);
    if (row >= 0)
        selectRecordRow(row);
    m_currentKey.clear();
}

QList<GridColumn> GridView::shownColumns() const
{
    QList<GridColumn> columns;
    if (!m_model)
        return columns;
    const QHeaderView *header = horizontalHeader();
    // With columns A, B, C, where C was dragged to the front and B is hidden, visual places 0, 1,
    // 2 are logical columns 2, 0, 1, and the result is C, A.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            columns << m_model->column(logical);
    }
    return columns;
}
