/*
 * Looks up libxlsxwriter's functions at run time and hands every caller the same table of
 * pointers. The first get() runs load(); its outcome is kept for the life of the process, a failed
 * one included, so callers check loaded first.
 */
#include "XlsxLibrary.h"

#include "common/LazyLibrary.h"

namespace {

XlsxLibrary load()
{
    XlsxLibrary xlsx;
    LazyLibrary library(QStringLiteral("xlsxwriter"), 4);
    library.resolve(xlsx.workbook_new_opt, "workbook_new_opt");
    library.resolve(xlsx.workbook_add_worksheet, "workbook_add_worksheet");
    library.resolve(xlsx.workbook_add_format, "workbook_add_format");
    library.resolve(xlsx.workbook_close, "workbook_close");
    library.resolve(xlsx.worksheet_write_string, "worksheet_write_string");
    library.resolve(xlsx.worksheet_write_number, "worksheet_write_number");
    library.resolve(xlsx.worksheet_write_datetime, "worksheet_write_datetime");
    library.resolve(xlsx.worksheet_write_boolean, "worksheet_write_boolean");
    library.resolve(xlsx.worksheet_set_column, "worksheet_set_column");
    library.resolve(xlsx.format_set_num_format, "format_set_num_format");
    library.resolve(xlsx.format_set_bold, "format_set_bold");
    library.resolve(xlsx.lxw_strerror, "lxw_strerror");
    // Asked after the last resolve(), so that the answer covers every function above. The pointers
    // outlive the local library object.
    xlsx.loaded = library.isComplete();
    xlsx.loadError = library.error();
    return xlsx;
}

} // namespace

const XlsxLibrary &XlsxLibrary::get()
{
    static const XlsxLibrary xlsx = load();
    return xlsx;
}
