/*
 * Turns the cell texts of a worksheet into template texts that can be stored. fromCells builds the
 * Sheet, defaultColumn proposes the column to map, and check sorts that column's cells into kept
 * texts, empty rows and faults. Nothing here touches the database.
 */
#include "SmsTemplateImport.h"

#include "customers/CustomerImport.h"

#include <algorithm>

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
    sheet.lastRowNumber = titleRow;
    for (int i = 1; i < cells.size(); ++i) {
        // Keeps the row numbers strictly rising, since rowCount works from them. With titles in
        // row 3 and text in rows 5 and 9, firstRowNumber is 4, lastRowNumber 9 and rowCount 6.
        const int number = std::max(rowNumbers.value(i, titleRow + i), sheet.lastRowNumber + 1);
        QStringList row = cells.at(i).mid(0, sheet.titles.size());
        while (row.size() < sheet.titles.size())
            row << QString();
        sheet.rows << row;
        sheet.rowNumbers << number;
        sheet.lastRowNumber = number;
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
    // The rows the reader left out hold no text: empty without being looked at.
    int withText = 0;
    for (int row = 0; row < sheet.rows.size(); ++row) {
        const QString text = sheet.rows.at(row).value(column).trimmed();
        if (text.isEmpty())
            continue;
        ++withText;
        if (text.size() > maxLength) {
            checked.faults += QStringLiteral("第") + QString::number(sheet.rowNumbers.at(row)) + QStringLiteral("行：")
                              + CustomerImport::tooLongLine(title, text) + QStringLiteral("\r\n");
            continue;
        }
        checked.texts << text;
    }
    // Six rows of which two hold text give four empty ones; a text that is too long still counts
    // as text. Column -1 yields only empty strings, so all rows count as empty.
    checked.emptyRows = sheet.rowCount() - withText;
    return checked;
}

} // namespace SmsTemplateImport
