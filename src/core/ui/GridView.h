#pragma once

#include "core/GridColumn.h"

#include <QTableView>
#include <QVariant>

class RecordTableModel;

// The program's grid: whole rows selected, several with Ctrl and Shift; a click on a title
// sorts by that column (again: the other way round); read-only unless told otherwise. When
// its model reloads, the grid goes back to the row of the same key.
class GridView : public QTableView
{
    Q_OBJECT
public:
    explicit GridView(QWidget *parent = nullptr);

    void setRecordModel(RecordTableModel *model);
    RecordTableModel *recordModel() const { return m_model; }

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    int currentRecordRow() const; // -1 when none
    // The selected rows in the order they were selected.
    QList<int> selectedRecordRows() const;
    // What a command on "the selected records" acts on: the selection, else the current row;
    // empty when there is neither.
    QList<int> rowsToActOn() const;
    void selectRecordRow(int row);

    void sortByTitle(int column);

    // The model's columns the grid shows, in the order it shows them (for export and printing).
    QList<GridColumn> shownColumns() const;

private:
    void rememberCurrent();
    void returnToCurrent();

    RecordTableModel *m_model = nullptr;
    bool m_readOnly = true;
    QVariant m_currentKey;
    int m_currentColumn = 0;
};
