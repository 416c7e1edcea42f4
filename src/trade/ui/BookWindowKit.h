#pragma once

#include "common/DateRanges.h"
#include "trade/ExpenseBook.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>
#include <initializer_list>

class DateRangeButtons;
class GridFooter;
class GridView;
class OptionalDateEdit;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;
class RecordTableModel;

// What the windows of the expense and receipt books share.
namespace BookWindowKit {

inline QString saveFailedText() { return QStringLiteral("无法保存。\n\r\n\r保存出错。"); }
inline QString deleteFailedText(const QString &error) { return QStringLiteral("无法删除。\n\r\n\r") + error; }
inline QString deleteQuestion() { return QStringLiteral("确定要删除所选记录吗？"); }

// Enter in these fields moves on to the next one, as Tab does.
void enterMovesOn(std::initializer_list<QWidget *> fields);

// Rows the test picks drawn with red text, selected or not.
class RedRowDelegate : public QStyledItemDelegate
{
public:
    RedRowDelegate(QObject *parent, std::function<bool(int row)> isRed);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    std::function<bool(int row)> m_isRed;
};

// Cells drawn in the text colour the window picks for their row, selected or not (an invalid
// colour keeps the grid's own); a row may also pick its own selection background.
class RowColourDelegate : public QStyledItemDelegate
{
public:
    using TextColour = std::function<QColor(int row, bool selected)>;
    using SelectionColour = std::function<QColor(int row)>;
    RowColourDelegate(QObject *parent, TextColour text, SelectionColour selection = {});

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    TextColour m_text;
    SelectionColour m_selection;
};

// The grid of a book's list with its footer and, where shown, its count label "记录数：".
class ListPane : public QObject
{
public:
    ListPane(QWidget *window, GridView *grid, GridFooter *footer, QLabel *count = nullptr);

    // Reads the rows in the statement's order; the first row is current when none was.
    void open(const ExpenseBook::Statement &statement);
    void reopen() { open(m_statement); }
    int currentKey() const; // 0 without a row
    void selectKey(int key);
    // "确定要删除所选记录吗？", then remove on the current row's key; the row leaves the grid
    // when it went. A failure shows "无法删除。" and the error. True when the row was removed.
    bool removeCurrent(const std::function<SqlResult(int key)> &remove);
    // After an editor saved: the rows read again, on the row of key when given, the grid focused.
    void afterSave(int key = 0);
    // The editor on a new row (key 0) or the row of key; the rows read again after a save.
    // True when it saved.
    template<typename Editor>
    bool editRow(const QString &caption, int key, const std::function<void(Editor &)> &prepare = {});
    // The footer's sums and "记录数：" again, after rows left the grid.
    void showCount();

private:

    QWidget *m_window;
    GridView *m_grid;
    GridFooter *m_footer;
    QLabel *m_count;
    ExpenseBook::Statement m_statement;
};

// A book's editor (startNew, EditState, result Saved) opened modally under its caption on a new
// row or on the row of key; prepare runs first. True when it saved.
template<typename Editor>
bool editInDialog(QWidget *window, const QString &caption, int key, const std::function<void(Editor &)> &prepare = {})
{
    Editor editor(window);
    editor.setWindowTitle(caption);
    if (prepare)
        prepare(editor);
    if (key == 0)
        editor.startNew();
    else if (!editor.EditState(QString::number(key)))
        return false;
    return editor.exec() == Editor::Saved;
}

template<typename Editor>
bool ListPane::editRow(const QString &caption, int key, const std::function<void(Editor &)> &prepare)
{
    if (!editInDialog<Editor>(m_window, caption, key, prepare))
        return false;
    afterSave(key);
    return true;
}

// 本周, 上周, 本月 and 上月.
void addWeekAndMonthButtons(DateRangeButtons *buttons);

// A window's date boxes DE_Begin and DE_End with its period buttons (none yet: the window adds
// them), a click on one running query; row holds the label, the boxes with 至 between them and
// the buttons.
struct DateFilter {
    OptionalDateEdit *begin;
    OptionalDateEdit *end;
    DateRangeButtons *periods;
    QHBoxLayout *row;
};
DateFilter dateFilter(QWidget *window, const QString &label, const std::function<void()> &query);

// A statistic's date row: the date boxes, these period buttons and 统计(&S) (btnStat), each
// running query.
struct PeriodButton {
    DateRanges::Period period;
    const char *objectName;
    QString caption; // empty: the period's usual one
};
struct StatisticFilter : DateFilter {
    QPushButton *run;
};
StatisticFilter statisticFilter(QWidget *window, std::initializer_list<PeriodButton> buttons, const std::function<void()> &query);

// 导出文件: the shown columns of every row as a workbook or a text file.
void exportGrid(QWidget *parent, const GridView *grid);

} // namespace BookWindowKit
