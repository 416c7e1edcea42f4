#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The template import from a workbook sheet: the titles of its first used row, one column
// mapped to the template text, every row checked before any is written.
namespace SmsTemplateImport {

// The one field a sheet column is mapped to, and its longest text in characters.
QString contentTitle(); // "短信内容"
constexpr int maxLength = 200;

// A sheet as the import sees it: the titles, then every row down to the last used one, the
// rows without any text included as empty rows, so counts and row numbers are the sheet's.
struct Sheet {
    QStringList titles;
    QList<QStringList> rows; // each as wide as titles
    int firstRowNumber = 2;  // the sheet's number of rows[0]

    bool hasData() const { return !titles.isEmpty() && !rows.isEmpty(); }
    int rowNumber(int row) const { return firstRowNumber + row; }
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
