#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// Reads Excel workbooks: .xls through the reader program tavoli_xlsread (freexl) in a process of
// its own, so a damaged file that crashes or hangs freexl costs only the reading; .xlsx through
// libzip, loaded on first use. A sheet comes back as the rows that hold any text, from its first
// used column to its last: numbers as the shortest decimal without exponent, dates as "yyyy-M-d"
// (" H:mm:ss" when a time is set), missing cells as empty texts, every row as wide as the widest.
// Cells beyond Excel's limits (1048576 rows, column XFD) and sheets past the one bound on cells,
// text and time are refused. error() texts name the file, and the sheet when one was read.
class WorkbookReader
{
public:
    explicit WorkbookReader(const QString &file);
    ~WorkbookReader();
    WorkbookReader(const WorkbookReader &) = delete;
    WorkbookReader &operator=(const WorkbookReader &) = delete;

    // False when the file is no workbook this reader understands; error() says why.
    bool isOpen() const { return m_open; }
    QString error() const { return m_error; }
    // In workbook order.
    QStringList sheetNames() const { return m_sheetNames; }
    // False (with error()) for an unknown name or an unreadable sheet. rowNumbers, when given,
    // gets the sheet's own number (from 1) of each row, since rows without text are left out.
    bool readSheet(const QString &name, QList<QStringList> *rows, QList<int> *rowNumbers = nullptr);

    static bool isXlsx(const QString &file);

    // The one bound on what any reader of sheets takes in, so whatever a sheet's far cells or
    // shared texts are, a sheet within it fits in memory and one beyond it is refused early:
    // rows that hold text times the width from the first to the last used column;
    static constexpr qint64 maxCells = qint64(1) << 22;
    // the text of its cells, counted cell by cell (a shared text as often as cells show it);
    static constexpr qint64 maxTextLength = qint64(1) << 25;
    // and the time an opening or a sheet may take (a damaged .xls may loop for ever).
    static int readTimeLimitMs();
    static void setReadTimeLimitMs(int ms);

    static constexpr const char *xlsReaderName = "tavoli_xlsread";

    // A cell as a fault text quotes it: its first quoteLength characters, then "…", so a list
    // of faults stays a list however long the cells are.
    static constexpr int quoteLength = 50;
    static QString quote(const QString &cell);

    // Cell text helpers, shared by both formats.
    static QString numberText(double value);
    // A serial day number (days since 1899-12-30, or since 1904-01-01 in a 1904 book).
    static QString serialDateText(double serial, bool date1904);
    // Whether an .xlsx number format (built-in id, or custom code) shows a date or time.
    static bool isDateFormat(int numFmtId, const QString &formatCode);

    struct Backend;

private:
    bool m_open = false;
    QString m_file;
    QString m_error;
    QStringList m_sheetNames;
    std::unique_ptr<Backend> m_backend;
};
