#include "SmsTemplateImport.h"

namespace SmsTemplateImport {

QString contentTitle()
{
    return QStringLiteral("短信内容");
}

Sheet fromCells(const QList<QStringList> &cells, const QList<int> &rowNumbers)
{
    Sheet sheet;
    if (cells.isEmpty())
        return sheet;
    const QStringList first = cells.first();
    for (int column = 0; column < first.size(); ++column) {
        const QString title = first.at(column).trimmed();
        sheet.titles << (title.isEmpty() ? QStringLiteral("F") + QString::number(column + 1) : title);
    }
    const int titleRow = rowNumbers.value(0, 1);
    sheet.firstRowNumber = titleRow + 1;
    for (int i = 1; i < cells.size(); ++i) {
        const int number = rowNumbers.value(i, titleRow + i);
        // The rows the reader left out hold no text.
        while (sheet.rowNumber(int(sheet.rows.size())) < number)
            sheet.rows << QStringList(sheet.titles.size());
        QStringList row = cells.at(i).mid(0, sheet.titles.size());
        while (row.size() < sheet.titles.size())
            row << QString();
        sheet.rows << row;
    }
    return sheet;
}

int defaultColumn(const Sheet &sheet)
{
    return int(sheet.titles.indexOf(contentTitle()));
}

Checked check(const Sheet &sheet, int column)
{
    Checked checked;
    const QString title = sheet.titles.value(column);
    for (int row = 0; row < sheet.rows.size(); ++row) {
        const QString text = sheet.rows.at(row).value(column).trimmed();
        if (text.isEmpty()) {
            ++checked.emptyRows;
            continue;
        }
        if (text.size() > maxLength) {
            checked.faults += QStringLiteral("第") + QString::number(sheet.rowNumber(row)) + QStringLiteral("行：") + title
                              + QStringLiteral("超过长度：") + text + QStringLiteral("\r\n");
            continue;
        }
        checked.texts << text;
    }
    return checked;
}

} // namespace SmsTemplateImport
