#pragma once

#include <QStyledItemDelegate>

// 序号: two spaces and the row's position as the grid shows it, whatever the sort, drawn at the
// cell's top left.
class RowNumberDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = QStringLiteral("  ") + QString::number(index.row() + 1);
        option->displayAlignment = Qt::AlignLeft | Qt::AlignTop;
    }
};
