#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>

// The template import from a workbook sheet: the titles of its first used row, one column
// mapped to the template text, every row checked before any is written.
namespace SmsTemplateImport {

// The one field a sheet column is mapped to, and its longest text in characters.
QString contentTitle(); // "短信内容"
constexpr int maxLength = 200;

// A sheet as the import sees it: the titles, then the rows that hold text with their sheet
// numbers. The rows between them without text count as empty rows, so counts and row numbers
// are the sheet's, but they are never laid out: a stray far cell costs nothing.
struct Sheet {
    QStringList titles;
    QList<QStringList> rows; // the rows that hold text, each as wide as titles
    QList<int> rowNumbers;   // the sheet's number of each row
    int firstRowNumber = 2;  // the row under the titles
    int lastRowNumber = 1;   // the last row that holds text

    bool hasData() const { return !titles.isEmpty() && !rows.isEmpty(); }
    // Every row from under the titles to the last used one, the empty ones included.
    int rowCount() const { return std::max(0, lastRowNumber - firstRowNumber + 1); }
};
// From what WorkbookReader read: the rows and their sheet numbers. An untitled column is
// called "F" and its number, as Excel's own data drivers call it.
Sheet fromCells(const QList<QStringList> &cells, const QList<int> &rowNumbers);

// The column titled "短信内容", else -1.
int defaultColumn(const Sheet &sheet);

struct Checked {
    QStringList texts; // the kept cells, trimmed, top to bottom
    int emptyRows = 0;
    QString faults;    // one line per row whose text is too long; empty when none
};
Checked check(const Sheet &sheet, int column);

} // namespace SmsTemplateImport
