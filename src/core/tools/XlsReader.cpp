// tavoli_xlsread <book.xls> [<sheet index>]
//
// Writes an Excel 97 workbook to stdout as JSON lines, for the program to read. It runs as a
// process of its own because freexl can crash or loop on a damaged file, and the program must
// outlive that.
//
// Output: {"sheets":[name,...]}; with a sheet index, then one line per row holding any cell:
// [row, [column, kind, value], ...] (zero-based); then {"end":rows}. Kinds: "n" number, "t" text,
// "d" date "yyyy-MM-dd", "dt" date and time "yyyy-MM-dd HH:mm:ss", "tm" time "HH:mm:ss".
// Exit status 0 only after the end line; otherwise the last line on stderr says why. A sheet
// past the reader's bound on cells or text is counted first and not written: its end line
// {"end":0,"cells":n,"text":n} says so, and the program refuses it without holding any of it.

#include "core/WorkbookReader.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QString>

#include <freexl.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Excel's own sheet limits; freexl takes the dimensions from the file as they stand.
constexpr unsigned int maxRows = 1048576;
constexpr unsigned int maxColumns = 16384;

void writeLine(const QJsonDocument &document)
{
    const QByteArray line = document.toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
}

int fail(const char *text)
{
    std::fprintf(stderr, "%s\n", text);
    return 1;
}

QJsonArray cellOf(unsigned short column, const FreeXL_CellValue &value)
{
    const auto cell = [column](const char *kind, const QJsonValue &v) {
        return QJsonArray{int(column), QString::fromLatin1(kind), v};
    };
    switch (value.type) {
    case FREEXL_CELL_INT:
        return cell("n", value.value.int_value);
    case FREEXL_CELL_DOUBLE:
        // JSON has no NaN or infinity, and no sheet shows one as a value.
        if (!std::isfinite(value.value.double_value))
            return {};
        return cell("n", value.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return cell("t", QString::fromUtf8(value.value.text_value));
    case FREEXL_CELL_DATE:
        return cell("d", QString::fromLatin1(value.value.text_value));
    case FREEXL_CELL_DATETIME:
        return cell("dt", QString::fromLatin1(value.value.text_value));
    case FREEXL_CELL_TIME:
        return cell("tm", QString::fromLatin1(value.value.text_value));
    default:
        return {};
    }
}

} // namespace

#ifdef __SANITIZE_ADDRESS__
// freexl reads past its buffers on some damaged files: that must end this helper as the crash it
// is, which the program reports as a damaged file, not as an exit with the sanitizer's text.
extern "C" const char *__asan_default_options()
{
    return "abort_on_error=1";
}
#endif

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::fputs("usage: tavoli_xlsread <book.xls> [<sheet index>]\n", stderr);
        return 2;
    }
    // A damaged size field can make freexl ask for any amount of memory: let it fail here. A
    // crash on a damaged file leaves no core file beside the user's files.
#ifndef __SANITIZE_ADDRESS__
    // AddressSanitizer reserves terabytes of address space for its shadow: under a cap every
    // mapping it makes fails.
    const rlim_t memoryLimit = rlim_t(2) << 30;
    const rlimit memory{memoryLimit, memoryLimit};
    setrlimit(RLIMIT_AS, &memory);
#endif
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    // freexl asks for a close even after a failed open: the book is closed on every way out.
    const void *book = nullptr;
    const auto closeBook = qScopeGuard([&book] {
        if (book)
            freexl_close(book);
    });
    const int opened = freexl_open(argv[1], &book);
    if (opened != FREEXL_OK) {
        std::fprintf(stderr, "freexl error %d\n", opened);
        return 1;
    }
    unsigned int sheetCount = 0;
    if (freexl_get_info(book, FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK)
        return fail("no sheet count");
    QJsonArray names;
    for (unsigned int i = 0; i < sheetCount && i <= 0xffff; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(book, static_cast<unsigned short>(i), &name) != FREEXL_OK || !name)
            return fail("unreadable sheet name");
        names.append(QString::fromUtf8(name));
    }
    writeLine(QJsonDocument(QJsonObject{{QStringLiteral("sheets"), names}}));

    int written = 0;
    if (argc == 3) {
        char *end = nullptr;
        const long index = std::strtol(argv[2], &end, 10);
        if (*end || index < 0 || index >= long(names.size()))
            return fail("no such sheet");
        unsigned int rowCount = 0;
        unsigned short columnCount = 0;
        if (freexl_select_active_worksheet(book, static_cast<unsigned short>(index)) != FREEXL_OK
            || freexl_worksheet_dimensions(book, &rowCount, &columnCount) != FREEXL_OK)
            return fail("unreadable sheet");
        if (rowCount > maxRows || columnCount > maxColumns)
            return fail("sheet beyond Excel's limits");
        const auto rowCells = [&](unsigned int row) {
            QJsonArray line{int(row)};
            for (unsigned short column = 0; column < columnCount; ++column) {
                FreeXL_CellValue value;
                if (freexl_get_cell_value(book, row, column, &value) != FREEXL_OK)
                    continue;
                const QJsonArray cell = cellOf(column, value);
                if (!cell.isEmpty())
                    line.append(cell);
            }
            return line;
        };
        // Counted as the program counts them: cells that show a text, and the text of text cells.
        qint64 cells = 0;
        qint64 text = 0;
        for (unsigned int row = 0; row < rowCount; ++row) {
            const QJsonArray line = rowCells(row);
            for (qsizetype c = 1; c < line.size(); ++c) {
                const QJsonArray cell = line.at(c).toArray();
                const QJsonValue shown = cell.at(2);
                if (!shown.isString() || !shown.toString().isEmpty())
                    ++cells;
                if (cell.at(1).toString() == u"t")
                    text += shown.toString().size();
            }
            if (cells > WorkbookReader::maxCells || text > WorkbookReader::maxTextLength) {
                writeLine(QJsonDocument(QJsonObject{{QStringLiteral("end"), 0}, {QStringLiteral("cells"), cells},
                                                    {QStringLiteral("text"), text}}));
                return std::fflush(stdout) == 0 ? 0 : 1;
            }
        }
        for (unsigned int row = 0; row < rowCount; ++row) {
            const QJsonArray line = rowCells(row);
            if (line.size() > 1) {
                writeLine(QJsonDocument(line));
                ++written;
            }
        }
    }
    writeLine(QJsonDocument(QJsonObject{{QStringLiteral("end"), written}}));
    return std::fflush(stdout) == 0 ? 0 : 1;
}
