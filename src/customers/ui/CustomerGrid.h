#pragma once

#include <QList>
#include <QStyledItemDelegate>

#include <optional>

class CustomerListModel;
class GridView;
class RecordTableModel;
class QLineEdit;
class QWidget;

// What the customer windows with the customer grid (the list, the search window) share.
namespace CustomerGrid {

// The grid's columns with the user's titles of the user-defined fields; errors are shown.
void setColumns(QWidget *parent, CustomerListModel *model);
// The default sort of the customer lists; a field the grid does not show sorts nothing.
void applyDefaultSort(CustomerListModel *model);
// A list with rows always stands on one: the first until the user moves; -1 for an empty list.
int currentRow(const GridView *grid, const RecordTableModel *model);
// The selected customers; with none selected, the current row is selected and taken.
QList<int> chosenCustomIds(GridView *grid, const RecordTableModel *model);
// Logical column numbers in the order the user sees them.
QList<int> visualColumns(const GridView *grid, bool withHidden);
// "导出": file, overwrite question, quick or slow workbook, text or HTML. The columns are the
// grid's, the rows the model's (a window with two views of one list exports one grid's columns
// whichever view holds the rows). With `withHistory` the slow export may put each customer's
// sales and contact records before its memo, and shows the further categories by name.
void exportRows(QWidget *parent, const GridView *grid, const RecordTableModel *model, bool withHistory = false);

// "显示/隐藏列(&H)": the column dialog over the grid's titles; on OK the titles in temp.ini are
// hidden and the others shown.
void chooseHiddenColumns(QWidget *parent, GridView *grid);
void applyHiddenColumns(GridView *grid);

// The days field committed: stored and applied to the marks, or "请填写数值。" with no marks and
// the field focused again. The days in force; none when the text was refused.
std::optional<int> commitMaxDays(QWidget *window, QLineEdit *field, CustomerListModel *model);

// Marks on selected rows: a repeated number stays red there; an overdue one turns the window
// colour, which the highlighted text already is.
class MarkDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

} // namespace CustomerGrid
