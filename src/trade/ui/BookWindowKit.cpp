/*
 * Supplies the shared parts of list and statistic windows: Enter acting as Tab, delegates that
 * colour rows, a pane that runs a list's statement, and the date row that starts a query. ListPane
 * keeps the last statement, so that after a save it can read the rows again and return to a row by
 * its key. Deleting takes the row out of the shown model instead. Both paths end in showCount,
 * which keeps footer and count in step with the rows.
 */
#include "BookWindowKit.h"

#include "common/DateRanges.h"
#include "core/Database.h"
#include "core/GridExporter.h"
#include "core/RecordTableModel.h"
#include "core/ui/DateRangeButtons.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridFooter.h"
#include "core/ui/Prompt.h"
#include "core/ui/GridExportFlow.h"
#include "core/ui/GridView.h"
#include "core/ui/OptionalDateEdit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace BookWindowKit {

namespace {

class EnterToTab : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // The numeric pad's Enter carries KeypadModifier, so that one is allowed; Enter with
        // Shift, Ctrl or Alt goes through unchanged.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() & ~Qt::KeypadModifier)
            return false;
        // The Tab passes this same filter again and is let through, as it is not Enter. Returning
        // true then stops the Enter, which could otherwise press a dialog's default button.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(watched, &tab);
        return true;
    }
};

} // namespace

void enterMovesOn(std::initializer_list<QWidget *> fields)
{
    for (QWidget *field : fields) {
        // Owned by the field, so the filter lives exactly as long as the widget it watches.
        auto *filter = new EnterToTab(field);
        field->installEventFilter(filter);
        // An editable combo box holds a line edit of its own; keys delivered to that child need
        // the filter as well.
        if (auto *combo = qobject_cast<QComboBox *>(field); combo && combo->lineEdit())
            combo->lineEdit()->installEventFilter(filter);
    }
}

RedRowDelegate::RedRowDelegate(QObject *parent, std::function<bool(int row)> isRed)
    : QStyledItemDelegate(parent), m_isRed(std::move(isRed))
{
}

void RedRowDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The base call comes first because it fills the palette from the model and could overwrite
    // the colours set below.
    QStyledItemDelegate::initStyleOption(option, index);
    if (!m_isRed(index.row()))
        return;
    option->palette.setColor(QPalette::Text, Qt::red);
    option->palette.setColor(QPalette::HighlightedText, Qt::red);
}

RowColourDelegate::RowColourDelegate(QObject *parent, TextColour text, SelectionColour selection)
    : QStyledItemDelegate(parent), m_text(std::move(text)), m_selection(std::move(selection))
{
}

void RowColourDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const bool selected = option->state & QStyle::State_Selected;
    if (const QColor colour = m_text(index.row(), selected); colour.isValid()) {
        option->palette.setColor(QPalette::Text, colour);
        // Selected cells take their text from HighlightedText, the others from Text, so both roles
        // are set.
        option->palette.setColor(QPalette::HighlightedText, colour);
    }
    // The selection function is optional, and calling an empty std::function would throw.
    if (selected && m_selection) {
        if (const QColor background = m_selection(index.row()); background.isValid())
            option->palette.setColor(QPalette::Highlight, background);
    }
}

ListPane::ListPane(QWidget *window, GridView *grid, GridFooter *footer, QLabel *count)
    : QObject(window), m_window(window), m_grid(grid), m_footer(footer), m_count(count)
{
}

void ListPane::open(const ExpenseBook::Statement &statement)
{
    // Kept before loading, so reopen repeats this statement even when the load fails.
    m_statement = statement;
    RecordTableModel *model = m_grid->recordModel();
    model->clearSort();
    const auto loaded = model->load(Database::connection(), statement.sql, statement.args);
    if (!loaded)
        Prompt::error(m_window, loaded.error);
    // A row that is still current after the load is left alone.
    if (model->rowCount() > 0 && m_grid->currentRecordRow() < 0)
        m_grid->selectRecordRow(0);
    showCount();
}

int ListPane::currentKey() const
{
    const int row = m_grid->currentRecordRow();
    // Key 0 stands for no row: removeCurrent stops on it, while editRow given 0 starts a new
    // entry.
    return row < 0 ? 0 : m_grid->recordModel()->keyOf(row).toInt();
}

void ListPane::selectKey(int key)
{
    const int row = m_grid->recordModel()->rowOfKey(key);
    if (row >= 0)
        m_grid->selectRecordRow(row);
}

bool ListPane::removeCurrent(const std::function<SqlResult(int key)> &remove)
{
    const int key = currentKey();
    if (key == 0 || Prompt::ask(m_window, deleteQuestion()) != Prompt::Yes)
        return false;
    // The stored row goes first; the grid's row is dropped only after that succeeded, so a failure
    // leaves the list as it was.
    const SqlResult removed = remove(key);
    if (!removed) {
        Prompt::error(m_window, deleteFailedText(removed.error));
        return false;
    }
    // Taking out the one row avoids open(), which would clear the sort and read everything again.
    m_grid->recordModel()->removeShownRow(m_grid->currentRecordRow());
    showCount();
    m_grid->setFocus();
    return true;
}

void ListPane::afterSave(int key)
{
    // The rows must be fresh before the key is looked up. With key 0, as after a new entry, no row
    // is sought; a key no longer listed leaves the current row alone.
    reopen();
    if (key != 0)
        selectKey(key);
    m_grid->setFocus();
}

void ListPane::showCount()
{
    m_footer->refresh();
    if (m_count)
        m_count->setText(QStringLiteral("记录数：") + QString::number(m_grid->recordModel()->rowCount()));
}

void addWeekAndMonthButtons(DateRangeButtons *buttons)
{
    using P = DateRanges::Period;
    buttons->add(P::ThisWeek, "SB_Week");
    buttons->add(P::LastWeek, "SB_PreWeek");
    buttons->add(P::ThisMonth, "SB_Month");
    buttons->add(P::LastMonth, "SB_PreMonth");
}

DateFilter dateFilter(QWidget *window, const QString &label, const std::function<void()> &query)
{
    DateFilter filter;
    filter.begin = new OptionalDateEdit(window);
    filter.begin->setObjectName(QStringLiteral("DE_Begin"));
    filter.end = new OptionalDateEdit(window);
    filter.end->setObjectName(QStringLiteral("DE_End"));
    filter.periods = new DateRangeButtons(filter.begin, filter.end, window);
    // The lambda holds its own copy of query, as the caller's may be gone by the first click; the
    // window as context ends the connection with it.
    QObject::connect(filter.periods, &DateRangeButtons::applied, window, [query] { query(); });
    // The layout has no parent yet: the calling window has to add it to its own layout.
    filter.row = new QHBoxLayout;
    filter.row->addWidget(new QLabel(label, window));
    filter.row->addWidget(filter.begin);
    filter.row->addWidget(new QLabel(QStringLiteral("至"), window));
    filter.row->addWidget(filter.end);
    filter.row->addWidget(filter.periods);
    return filter;
}

StatisticFilter statisticFilter(QWidget *window, std::initializer_list<PeriodButton> buttons, const std::function<void()> &query)
{
    StatisticFilter filter{dateFilter(window, QStringLiteral("销售日期"), query), nullptr};
    for (const PeriodButton &button : buttons)
        filter.periods->add(button.period, button.objectName, button.caption);
    filter.run = FormKit::button(window, "btnStat", QStringLiteral("统计(&S)"));
    QObject::connect(filter.run, &QPushButton::clicked, window, [query] { query(); });
    // dateFilter ends its row without a stretch, so this button can follow the period buttons
    // directly and the stretch comes last.
    filter.row->addWidget(filter.run);
    filter.row->addStretch();
    return filter;
}

void exportGrid(QWidget *parent, const GridView *grid)
{
    using Kind = GridExporter::Kind;
    GridExportFlow::run(parent, *grid->recordModel(), grid->shownColumns(), {Kind::Workbook, Kind::Text});
}

} // namespace BookWindowKit
