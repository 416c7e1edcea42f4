/*
 * Binds the libzip functions the program uses to a table of pointers, shared by all callers. get()
 * builds it through load() on the first call and returns the same object afterwards. A failed load
 * is not tried again: loaded stays false and loadError keeps the reason.
 */
#include "ZipLibrary.h"

#include "common/LazyLibrary.h"

namespace {

ZipLibrary load()
{
    ZipLibrary zip;
    LazyLibrary library(QStringLiteral("zip"), 4);
    // Members drop the zip_ prefix, but the text must be the full exported name. A new function
    // needs its member in the header and a line here.
    library.resolve(zip.close, "zip_close");
    library.resolve(zip.discard, "zip_discard");
    library.resolve(zip.error_fini, "zip_error_fini");
    library.resolve(zip.error_init_with_code, "zip_error_init_with_code");
    library.resolve(zip.error_strerror, "zip_error_strerror");
    library.resolve(zip.fclose, "zip_fclose");
    library.resolve(zip.file_add, "zip_file_add");
    library.resolve(zip.file_set_mtime, "zip_file_set_mtime");
    library.resolve(zip.file_strerror, "zip_file_strerror");
    library.resolve(zip.fopen_index, "zip_fopen_index");
    library.resolve(zip.fread, "zip_fread");
    library.resolve(zip.get_name, "zip_get_name");
    library.resolve(zip.get_num_entries, "zip_get_num_entries");
    library.resolve(zip.open, "zip_open");
    library.resolve(zip.set_file_compression, "zip_set_file_compression");
    library.resolve(zip.source_buffer, "zip_source_buffer");
    library.resolve(zip.source_file, "zip_source_file");
    library.resolve(zip.source_free, "zip_source_free");
    library.resolve(zip.stat_index, "zip_stat_index");
    library.resolve(zip.stat_init, "zip_stat_init");
    library.resolve(zip.strerror, "zip_strerror");
    zip.loaded = library.isComplete();
    zip.loadError = library.error();
    return zip;
}

} // namespace

const ZipLibrary &ZipLibrary::get()
{
    // Concurrent first calls wait for one load().
    static const ZipLibrary zip = load();
    return zip;
}
