#include "customers/ui/CustomerGrid.h"

#include "common/Clock.h"
#include "core/Database.h"
#include "core/GridExporter.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/GridExportFlow.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "core/ui/TfrmShowProgress.h"
#include "core/ui/WaitCursor.h"
#include "customers/CustomerFilter.h"
#include "customers/CustomerList.h"
#include "customers/CustomerSearch.h"
#include "customers/ui/CustomerListModel.h"
#include "customers/ui/TFExpExcelType.h"
#include "customers/ui/TFShowHideCol.h"
#include "customers/CustomerGridSettings.h"

#include <QFile>
#include <QHeaderView>
#include <QLineEdit>

namespace CustomerGrid {

void setColumns(QWidget *parent, CustomerListModel *model)
{
    QList<GridColumn> columns = CustomerList::columns();
    const auto titles = CustomerList::myFieldTitles(Database::connection());
    if (titles.isFailed())
        Prompt::error(parent, titles.error());
    for (GridColumn &column : columns) {
        for (auto it = titles.value().cbegin(); it != titles.value().cend(); ++it) {
            if (column.field.compare(it.key(), Qt::CaseInsensitive) == 0)
                column.title = it.value();
        }
    }
    model->setColumns(columns);
}

void applyDefaultSort(CustomerListModel *model)
{
    const TDM_ADOConn &dm = DM_ADOConn();
    QList<std::pair<QString, bool>> keys; // field, descending
    if (!dm.getSortField1().isEmpty())
        keys.append({dm.getSortField1(), dm.getSortType1() == 1});
    if (!dm.getSortField2().isEmpty())
        keys.append({dm.getSortField2(), dm.getSortType2() == 1});
    QList<std::pair<int, Qt::SortOrder>> columns;
    for (const auto &[field, descending] : keys) {
        const int column = model->columnOfField(field);
        if (column < 0)
            return;
        columns.append({column, descending ? Qt::DescendingOrder : Qt::AscendingOrder});
    }
    // Stable sorts, the last key first, give the order of both keys.
    for (auto it = columns.crbegin(); it != columns.crend(); ++it)
        model->sort(it->first, it->second);
}

int currentRow(const GridView *grid, const RecordTableModel *model)
{
    const int row = grid->currentRecordRow();
    return row < 0 && model->rowCount() > 0 ? 0 : row;
}

QList<int> chosenCustomIds(GridView *grid, const RecordTableModel *model)
{
    QList<int> rows = grid->selectedRecordRows();
    if (rows.isEmpty() && currentRow(grid, model) >= 0) {
        rows = {currentRow(grid, model)};
        grid->selectRecordRow(rows.first());
    }
    QList<int> ids;
    ids.reserve(rows.size());
    for (int row : std::as_const(rows))
        ids << model->value(row, QStringLiteral("CustomId")).toInt();
    return ids;
}

QList<int> visualColumns(const GridView *grid, bool withHidden)
{
    const QHeaderView *header = grid->horizontalHeader();
    QList<int> columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (withHidden || !header->isSectionHidden(logical))
            columns << logical;
    }
    return columns;
}

namespace {

// The slow export's cells: further categories by name, and the history before the memo.
Fetched<RecordTableModel *> historyCopy(const RecordTableModel *model, const QList<GridColumn> &columns, bool memo,
                                        QObject *parent)
{
    QStringList fields{QStringLiteral("CustomId")};
    for (const GridColumn &column : columns)
        fields << column.field;
    const int belongs = model->columnOfField(QStringLiteral("MyDbField3"));
    QList<QVariantList> rows;
    rows.reserve(model->rowCount());
    for (int row = 0; row < model->rowCount(); ++row) {
        const int customId = model->value(row, QStringLiteral("CustomId")).toInt();
        QVariantList cells{customId};
        for (const GridColumn &column : columns) {
            QVariant cell = model->value(row, column.field);
            if (column.field.compare(QLatin1String("MyDbField3"), Qt::CaseInsensitive) == 0 && belongs >= 0
                && !cell.toString().isEmpty())
                cell = model->data(model->index(row, belongs));
            if (memo && column.title == QStringLiteral("备注")) {
                const Fetched<QString> history = CustomerSearch::customerHistoryText(Database::connection(), customId);
                if (history.isFailed())
                    return Fetched<RecordTableModel *>::failed(history.error());
                QString text = history.value();
                if (!text.isEmpty())
                    text += QStringLiteral("\r\n");
                text += cell.toString();
                cell = text.trimmed().isEmpty() ? QString() : text;
            }
            cells << cell;
        }
        rows << cells;
    }
    auto *copy = new RecordTableModel(parent);
    copy->setColumns(columns);
    copy->setRows(fields, rows);
    return Fetched<RecordTableModel *>::found(copy);
}

} // namespace

void exportRows(QWidget *parent, const GridView *grid, const RecordTableModel *model, bool withHistory)
{
    GridExporter::Kind kind = GridExporter::Kind::Workbook;
    const QString path = GridExportFlow::choosePath(
        parent, {GridExporter::Kind::Workbook, GridExporter::Kind::Html, GridExporter::Kind::Text}, &kind);
    if (path.isEmpty())
        return;
    if (QFile::exists(path)
        && Prompt::ask(parent, QStringLiteral("该文件已经存在，覆盖吗？"), QStringLiteral("警告")) != Prompt::Yes)
        return;

    bool all = false;
    bool memo = false;
    if (kind == GridExporter::Kind::Workbook) {
        TFExpExcelType type(parent);
        type.setMemoEnabled(withHistory);
        if (type.exec() != QDialog::Accepted)
            return;
        all = !type.isQuick();
        memo = type.memoChecked();
    }
    QList<GridColumn> columns;
    for (int column : visualColumns(grid, all))
        columns << grid->recordModel()->column(column);

    GridExporter::Result written;
    if (all) {
        // The slow export writes every column, hidden ones too, with titles as the grid shows them.
        TfrmShowProgress progress(parent);
        progress.setPrompt(QStringLiteral("正在导出Excel，请稍候......"));
        progress.show();
        if (withHistory) {
            const Fetched<RecordTableModel *> copy = historyCopy(model, columns, memo, &progress);
            if (copy.isFailed()) {
                Prompt::error(parent, copy.error());
                return;
            }
            written = GridExporter::write(*copy.value(), columns, kind, path, QStringLiteral("客户资料"), &progress);
        } else {
            written = GridExporter::write(*model, columns, kind, path, QStringLiteral("客户资料"), &progress);
        }
    } else {
        WaitCursor wait;
        written = GridExporter::write(*model, columns, kind, path);
    }
    if (written.cancelled)
        return;
    if (!written.ok) {
        Prompt::error(parent, written.error);
        return;
    }
    if (kind != GridExporter::Kind::Workbook) {
        Prompt::info(parent, QStringLiteral("导出完成"));
        return;
    }
    GridExportFlow::openWorkbook(parent, written.path);
}

void chooseHiddenColumns(QWidget *parent, GridView *grid)
{
    QStringList titles;
    QStringList hidden;
    const QHeaderView *header = grid->horizontalHeader();
    for (int logical : visualColumns(grid, true)) {
        const QString title = grid->model()->headerData(logical, Qt::Horizontal).toString();
        titles << title;
        if (header->isSectionHidden(logical))
            hidden << title;
    }
    TFShowHideCol dialog(parent);
    dialog.setTitles(titles, hidden);
    if (dialog.exec() == QDialog::Accepted)
        applyHiddenColumns(grid);
}

void applyHiddenColumns(GridView *grid)
{
    const QStringList hidden = CustomerGridSettings::hiddenTitles();
    QHeaderView *header = grid->horizontalHeader();
    for (int logical = 0; logical < header->count(); ++logical)
        header->setSectionHidden(logical, hidden.contains(grid->model()->headerData(logical, Qt::Horizontal).toString()));
}

std::optional<int> commitMaxDays(QWidget *window, QLineEdit *field, CustomerListModel *model)
{
    const CustomerList::MaxDaysEntry entry = CustomerList::enterMaxDays(Database::connection(), field->text());
    if (!entry.days) {
        model->setMaxDays(0, Clock::today());
        Prompt::warn(window, QStringLiteral("请填写数值。"));
        field->setFocus();
        return std::nullopt;
    }
    if (!entry.stored)
        Prompt::error(window, entry.stored.error);
    model->setMaxDays(*entry.days, Clock::today());
    return entry.days;
}

void MarkDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const auto *model = qobject_cast<const CustomerListModel *>(index.model());
    if (model && (option->state & QStyle::State_Selected) && model->markOf(index.row()) == CustomerMarks::Mark::Repeated)
        option->palette.setColor(QPalette::HighlightedText, CustomerListModel::repeatedColour());
}

} // namespace CustomerGrid
