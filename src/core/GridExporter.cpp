/*
 * Turns the rows of a RecordTableModel into one of four file formats. write() announces the row
 * count to the progress sink, hands over to the writer of the chosen kind and reports the last
 * step on success. The text, CSV and HTML writers share a pattern: titles first, then one row at a
 * time through formatValue(), into a QSaveFile that replaces the target only on commit. The
 * workbook writer instead passes typed values to libxlsxwriter and builds a neighbouring file that
 * it renames itself. The remaining public functions translate between kinds, extensions and dialog
 * filters, or build the HTML page in memory.
 */
#include "GridExporter.h"

#include "ProgressSink.h"
#include "RecordTableModel.h"
#include "Sql.h"
#include "XlsxLibrary.h"
#include "common/Decimal.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace GridExporter {

namespace {

Result failed(const QString &error)
{
    Result result;
    result.error = error;
    return result;
}

Result cancelled()
{
    Result result;
    result.cancelled = true;
    return result;
}

// Cancellation is polled on every row, but the sink's position moves only on rows 0, 100, 200 and
// so on. Without a sink the answer is false, so the export runs to its end.
bool stepAndCheck(ProgressSink *progress, int row)
{
    if (!progress)
        return false;
    if (row % 100 == 0)
        progress->stepTo(row);
    return progress->isCanceled();
}

// One line per row: a tab or line break inside a cell would start a new cell or row.
QString flat(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    // CR LF goes first so that the pair becomes one space; replacing the single characters first
    // would leave two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

Result writeText(const RecordTableModel &model, const QList<GridColumn> &columns, const QString &path,
                 ProgressSink *progress)
{
    // QSaveFile collects the output in a temporary file. An early return destroys it uncommitted,
    // so a cancelled or failed export leaves an existing target as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    QStringList titles;
    for (const GridColumn &column : columns)
        titles << flat(column.title);
    file.write(titles.join(QLatin1Char('\t')).toUtf8() + "\r\n");
    for (int row = 0; row < model.rowCount(); ++row) {
        if (stepAndCheck(progress, row))
            return cancelled();
        QStringList cells;
        for (const GridColumn &column : columns)
            cells << flat(RecordTableModel::formatValue(model.valueOf(row, column), column));
        file.write(cells.join(QLatin1Char('\t')).toUtf8() + "\r\n");
    }
    // commit() also returns false when an earlier write() failed, which is why the write calls
    // above go unchecked.
    if (!file.commit())
        return failed(file.errorString());
    return {true, false, {}, path};
}

// A cell without a comma, quote or line break goes out as it is. Otherwise it is wrapped in quotes
// and its own quotes are doubled, so 5" pipe becomes "5"" pipe". Unlike in the tab-separated text,
// line breaks inside a cell survive.
QByteArray csvCell(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text.toUtf8();
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return '"' + quoted.toUtf8() + '"';
}

Result writeCsv(const RecordTableModel &model, const QList<GridColumn> &columns, const QString &path,
                ProgressSink *progress)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    const auto line = [&](const QStringList &cells) {
        QByteArrayList out;
        for (const QString &cell : cells)
            out << csvCell(cell);
        file.write(out.join(',') + "\r\n");
    };
    // The byte-order mark counts only as the very first bytes, so it has to go out before the
    // titles.
    file.write("\xEF\xBB\xBF");
    QStringList titles;
    for (const GridColumn &column : columns)
        titles << column.title;
    line(titles);
    for (int row = 0; row < model.rowCount(); ++row) {
        if (stepAndCheck(progress, row))
            return cancelled();
        QStringList cells;
        for (const GridColumn &column : columns)
            cells << RecordTableModel::formatValue(model.valueOf(row, column), column);
        line(cells);
    }
    if (!file.commit())
        return failed(file.errorString());
    return {true, false, {}, path};
}

// Escaping comes before line feeds become break tags; the other way round the tags' own brackets
// would be escaped and show as text.
QString htmlCell(const QString &text)
{
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return escaped;
}

// Shared, like pageRow(), by writeHtml() and htmlPage(), so the file and the in-memory page match.
// The charset declared here holds because writeHtml() encodes with toUtf8().
QString pageHead(const QList<GridColumn> &columns, const QString &title)
{
    QString head = QStringLiteral("<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>") + htmlCell(title)
                   + QStringLiteral("</title></head><body>\r\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\r\n<tr>");
    for (const GridColumn &column : columns)
        head += QStringLiteral("<th>") + htmlCell(column.title) + QStringLiteral("</th>");
    return head + QStringLiteral("</tr>\r\n");
}

QString pageRow(const RecordTableModel &model, const QList<GridColumn> &columns, int row)
{
    QString line = QStringLiteral("<tr>");
    for (const GridColumn &column : columns) {
        // Only the numeric formats are aligned right; the column's own alignment setting is not
        // consulted here.
        const QString align = column.isNumeric() ? QStringLiteral(" align=\"right\"") : QString();
        line += QStringLiteral("<td") + align + QLatin1Char('>')
                + htmlCell(RecordTableModel::formatValue(model.valueOf(row, column), column)) + QStringLiteral("</td>");
    }
    return line + QStringLiteral("</tr>\r\n");
}

const QString pageTail = QStringLiteral("</table>\r\n</body></html>\r\n");

Result writeHtml(const RecordTableModel &model, const QList<GridColumn> &columns, const QString &path,
                 const QString &title, ProgressSink *progress)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    file.write(pageHead(columns, title).toUtf8());
    for (int row = 0; row < model.rowCount(); ++row) {
        if (stepAndCheck(progress, row))
            return cancelled();
        file.write(pageRow(model, columns, row).toUtf8());
    }
    file.write(pageTail.toUtf8());
    if (!file.commit())
        return failed(file.errorString());
    return {true, false, {}, path};
}

// Excel's sheet names: at most 31 characters, none of []:*?/\ .
QByteArray sheetNameOf(QString name)
{
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    for (QChar &c : name) {
        if (forbidden.contains(c))
            c = QLatin1Char('_');
    }
    // left() counts UTF-16 units. The replacement above swaps one character for one, so 2024/05
    // becomes 2024_05 and the length stays the same.
    name = name.left(31);
    return (name.isEmpty() ? QStringLiteral("Sheet1") : name).toUtf8();
}

Result writeWorkbook(const RecordTableModel &model, const QList<GridColumn> &columns, const QString &path,
                     const QString &sheetName, ProgressSink *progress)
{
    // The library's functions are called through this object, so nothing below may run before
    // loaded has been checked.
    const XlsxLibrary &xlsx = XlsxLibrary::get();
    if (!xlsx.loaded)
        return failed(xlsx.loadError);
    // The workbook is written next to the target and moved over it only when whole.
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go out as written, so 50,000 customers stay small
    lxw_workbook *workbook = xlsx.workbook_new_opt(QFile::encodeName(partial).constData(), &options);
    if (!workbook)
        return failed(QStringLiteral("无法创建文件：") + path);
    lxw_worksheet *sheet = xlsx.workbook_add_worksheet(workbook, sheetNameOf(sheetName).constData());
    lxw_format *bold = xlsx.workbook_add_format(workbook);
    xlsx.format_set_bold(bold);
    lxw_format *dateFormat = xlsx.workbook_add_format(workbook);
    xlsx.format_set_num_format(dateFormat, "yyyy-mm-dd");
    lxw_format *dateTimeFormat = xlsx.workbook_add_format(workbook);
    xlsx.format_set_num_format(dateTimeFormat, "yyyy-mm-dd hh:mm:ss");
    // Applied to Money cells alone. Integer, Number and Price go out without a cell format, so the
    // spreadsheet program shows them in its general format.
    lxw_format *moneyFormat = xlsx.workbook_add_format(workbook);
    xlsx.format_set_num_format(moneyFormat, "0.00");

    // In constant-memory mode libxlsxwriter flushes a row once a later one is begun, so cells must
    // be written from top to bottom: the titles as row 0, then the data rows in ascending order.
    for (int c = 0; c < columns.size(); ++c)
        xlsx.worksheet_write_string(sheet, 0, lxw_col_t(c), columns.at(c).title.toUtf8().constData(), bold);

    bool stopped = false;
    for (int row = 0; row < model.rowCount() && !stopped; ++row) {
        if (stepAndCheck(progress, row)) {
            stopped = true;
            break;
        }
        // Data starts below the titles: model row 0 lands in sheet row 1.
        const lxw_row_t at = lxw_row_t(row + 1);
        for (int c = 0; c < columns.size(); ++c) {
            const GridColumn &column = columns.at(c);
            const QVariant value = model.valueOf(row, column);
            // A null leaves the cell blank in every format, so a null in a Check column does not
            // turn into FALSE.
            if (value.isNull())
                continue;
            const lxw_col_t col = lxw_col_t(c);
            switch (column.format) {
            case GridFormat::Integer:
            case GridFormat::Money:
            case GridFormat::Number:
            case GridFormat::Price: {
                bool isNumber = false;
                const double number = value.toDouble(&isNumber);
                // An exact total a double cannot hold goes over as the figure the grid shows.
                const auto exact = value.typeId() == QMetaType::QString ? Decimal::parse(value.toString())
                                                                         : std::nullopt;
                // The text 0.10 becomes the double 0.1, which gives 0.10 again at two decimals, so
                // it is stored as a number. The text 12345678901234567.89 becomes
                // 12345678901234568 as a double and no longer matches, so it is stored as text.
                // Values that are not strings, or that Decimal::parse() rejects, skip this
                // comparison. Text that is no number is kept as text, and empty text leaves the
                // cell blank.
                if (isNumber && exact && Decimal::fromReal(number, exact->scale()) != *exact)
                    xlsx.worksheet_write_string(
                        sheet, at, col, RecordTableModel::formatValue(value, column).toUtf8().constData(), nullptr);
                else if (isNumber)
                    xlsx.worksheet_write_number(sheet, at, col, number,
                                                column.format == GridFormat::Money ? moneyFormat : nullptr);
                else if (!value.toString().isEmpty())
                    xlsx.worksheet_write_string(sheet, at, col, value.toString().toUtf8().constData(), nullptr);
                break;
            }
            case GridFormat::Date:
            case GridFormat::DateTime: {
                const QDateTime moment = DbValue::toDateTime(value);
                // Text that does not read as a date is kept as plain text instead of being
                // dropped; empty text leaves the cell blank.
                if (!moment.isValid()) {
                    if (!value.toString().isEmpty())
                        xlsx.worksheet_write_string(sheet, at, col, value.toString().toUtf8().constData(), nullptr);
                    break;
                }
                // A Date column drops any time of day. A DateTime column does so only at exactly
                // midnight: 00:00:00 gives the date alone, 08:30:00 keeps its time and takes the
                // longer format.
                const bool dateOnly = column.format == GridFormat::Date || moment.time() == QTime(0, 0);
                lxw_datetime when{moment.date().year(), moment.date().month(), moment.date().day(),
                                  dateOnly ? 0 : moment.time().hour(), dateOnly ? 0 : moment.time().minute(),
                                  dateOnly ? 0 : double(moment.time().second())};
                xlsx.worksheet_write_datetime(sheet, at, col, &when, dateOnly ? dateFormat : dateTimeFormat);
                break;
            }
            case GridFormat::Check:
                xlsx.worksheet_write_boolean(sheet, at, col, DbValue::toBool(value) ? 1 : 0, nullptr);
                break;
            case GridFormat::Text: {
                const QString text = value.toString();
                if (!text.isEmpty())
                    xlsx.worksheet_write_string(sheet, at, col, text.toUtf8().constData(), nullptr);
                break;
            }
            }
        }
    }
    // Closing comes before the cancel check because workbook_close() also frees the workbook with
    // its sheets and formats; skipping it on cancel would leak them. It writes the partial file
    // even then, hence the removal below.
    const lxw_error closed = xlsx.workbook_close(workbook);
    if (stopped) {
        QFile::remove(partial);
        return cancelled();
    }
    if (closed != LXW_NO_ERROR) {
        QFile::remove(partial);
        return failed(QString::fromUtf8(xlsx.lxw_strerror(closed)) + QStringLiteral("：") + path);
    }
    // QFile::rename() does not overwrite, so the old file has to go first. The result of remove()
    // can be ignored: a missing file is fine, and one that cannot be removed makes the rename
    // fail, which is reported.
    QFile::remove(path);
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        return failed(QStringLiteral("无法写入文件：") + path);
    }
    return {true, false, {}, path};
}

} // namespace

// Runs without progress or cancelling and holds the whole page in memory, where writeHtml() sends
// out one row at a time.
QString htmlPage(const RecordTableModel &model, const QList<GridColumn> &columns, const QString &title)
{
    QString page = pageHead(columns, title);
    for (int row = 0; row < model.rowCount(); ++row)
        page += pageRow(model, columns, row);
    return page + pageTail;
}

QString extensionOf(Kind kind)
{
    switch (kind) {
    case Kind::Workbook:
        return QStringLiteral("xlsx");
    case Kind::Text:
        return QStringLiteral("txt");
    case Kind::Html:
        return QStringLiteral("htm");
    case Kind::Csv:
        return QStringLiteral("csv");
    }
    // Reached only if kind holds a value outside the enum; the extension is then empty.
    return {};
}

QString withExtension(const QString &path, Kind kind)
{
    // Any suffix counts, not just the known ones: report.v2 stays as it is, while report becomes
    // report.xlsx for a workbook.
    if (!QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + extensionOf(kind);
}

QString fileFilter()
{
    // Csv is left out here; a caller that offers it passes its own list.
    return fileFilter({Kind::Workbook, Kind::Html, Kind::Text});
}

QString fileFilter(const QList<Kind> &kinds)
{
    QStringList parts;
    for (Kind kind : kinds) {
        switch (kind) {
        case Kind::Workbook: parts << QStringLiteral("Excel文件(*.xlsx)"); break;
        case Kind::Html: parts << QStringLiteral("HTML网页(*.htm *.html)"); break;
        case Kind::Text: parts << QStringLiteral("文本文件(*.txt)"); break;
        case Kind::Csv: parts << QStringLiteral("CSV文件(*.csv)"); break;
        }
    }
    // Two semicolons are the separator that Qt's file dialogs expect between filters.
    return parts.join(QStringLiteral(";;"));
}

// Looks for the patterns that fileFilter() puts in. It expects a single entry, since a joined
// filter would give the first kind tested that matches. An empty or unrecognised filter gives
// Workbook.
Kind kindOfFilter(const QString &filter)
{
    if (filter.contains(QLatin1String("*.htm")))
        return Kind::Html;
    if (filter.contains(QLatin1String("*.txt")))
        return Kind::Text;
    if (filter.contains(QLatin1String("*.csv")))
        return Kind::Csv;
    return Kind::Workbook;
}

Kind kindOfChoice(const QString &path, const QString &filter, const QList<Kind> &offered)
{
    // Lower-casing makes list.CSV match. Chosen under the Excel filter it gives Csv when that kind
    // is offered; when it is not, the filter decides and the answer is Workbook.
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (Kind kind : offered) {
        if (suffix == extensionOf(kind) || (kind == Kind::Html && suffix == QLatin1String("html")))
            return kind;
    }
    return kindOfFilter(filter);
}

// sheetName doubles as the page title for Html and has no effect on Text and Csv.
Result write(const RecordTableModel &model, const QList<GridColumn> &columns, Kind kind, const QString &path,
             const QString &sheetName, ProgressSink *progress)
{
    if (progress)
        progress->start(model.rowCount());
    Result result;
    switch (kind) {
    case Kind::Workbook:
        result = writeWorkbook(model, columns, path, sheetName, progress);
        break;
    case Kind::Text:
        result = writeText(model, columns, path, progress);
        break;
    case Kind::Html:
        result = writeHtml(model, columns, path, sheetName, progress);
        break;
    case Kind::Csv:
        result = writeCsv(model, columns, path, progress);
        break;
    }
    // The row loops report multiples of 100, so 250 rows would stop at 200 without this last step.
    // A cancelled or failed export does not get it.
    if (result.ok && progress)
        progress->stepTo(model.rowCount());
    return result;
}

} // namespace GridExporter
