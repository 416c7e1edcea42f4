#pragma once

#include "GridColumn.h"

#include <QList>
#include <QString>

class ProgressSink;
class RecordTableModel;

// Writes the rows of a grid, in the order the grid shows them, to a workbook, a text file or a
// web page.
namespace GridExporter {

enum class Kind { Workbook, Text, Html, Csv };

struct Result
{
    bool ok = false;
    bool cancelled = false;
    QString error;
    QString path; // the file written, with the extension it was given
};

// The extension each kind's file gets: "xlsx", "txt", "htm", "csv".
QString extensionOf(Kind kind);
// Adds the kind's extension when the file name itself has none; a point in a folder name
// does not count.
QString withExtension(const QString &path, Kind kind);

// The save dialog's filter of the three kinds, workbook first, and the kind a chosen filter names.
QString fileFilter();
// The filter of the given kinds, in that order.
QString fileFilter(const QList<Kind> &kinds);
Kind kindOfFilter(const QString &filter);
// The kind a save dialog's answer asks for: a file name typed with the extension of one of the
// offered kinds is written as that kind, whichever filter was selected; else the filter decides.
Kind kindOfChoice(const QString &path, const QString &filter, const QList<Kind> &offered);

// Workbook cells keep their type: text columns are always strings (long digit strings such as
// mobile and identity numbers would otherwise lose digits), numbers numbers, dates dates. The
// text file is UTF-8, titles first, tab-separated, CR LF; the web page escapes every cell.
// The comma-separated file is UTF-8 with a byte-order mark (so spreadsheet programs read the
// Chinese right), titles first, CR LF, a cell with a comma, quote or line break quoted.
// `sheetName` names the workbook's sheet (empty: "Sheet1").
// The rows as one HTML page (UTF-8, every cell escaped), as the web-page export writes it;
// printing lays it out with QTextDocument.
QString htmlPage(const RecordTableModel &model, const QList<GridColumn> &columns, const QString &title);

Result write(const RecordTableModel &model, const QList<GridColumn> &columns, Kind kind, const QString &path,
             const QString &sheetName = {}, ProgressSink *progress = nullptr);

} // namespace GridExporter
