#pragma once

#include <QObject>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>
#include <initializer_list>

class GridView;
class OptionalDateEdit;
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

// A list print's title: the two dates (empty for an empty box), "至", then what the list is.
QString periodTitle(const OptionalDateEdit *begin, const OptionalDateEdit *end, const QString &what);
// 导出文件: the shown columns of every row as a workbook or a text file.
void exportGrid(QWidget *parent, const GridView *grid);

} // namespace BookWindowKit
