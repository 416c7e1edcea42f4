#include "ZipLibrary.h"

#include <QLibrary>

namespace {

ZipLibrary load()
{
    ZipLibrary zip;
    QLibrary library(QStringLiteral("zip"), 4);
    if (!library.load()) {
        zip.loadError = library.errorString();
        return zip;
    }
    bool complete = true;
    const auto resolve = [&](auto &function, const char *name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
        if (!function) {
            complete = false;
            zip.loadError = QStringLiteral("libzip: ") + QLatin1String(name);
        }
    };
    resolve(zip.close, "zip_close");
    resolve(zip.discard, "zip_discard");
    resolve(zip.error_fini, "zip_error_fini");
    resolve(zip.error_init_with_code, "zip_error_init_with_code");
    resolve(zip.error_strerror, "zip_error_strerror");
    resolve(zip.fclose, "zip_fclose");
    resolve(zip.file_add, "zip_file_add");
    resolve(zip.file_set_mtime, "zip_file_set_mtime");
    resolve(zip.file_strerror, "zip_file_strerror");
    resolve(zip.fopen_index, "zip_fopen_index");
    resolve(zip.fread, "zip_fread");
    resolve(zip.get_name, "zip_get_name");
    resolve(zip.get_num_entries, "zip_get_num_entries");
    resolve(zip.open, "zip_open");
    resolve(zip.set_file_compression, "zip_set_file_compression");
    resolve(zip.source_file, "zip_source_file");
    resolve(zip.source_free, "zip_source_free");
    resolve(zip.stat_index, "zip_stat_index");
    resolve(zip.stat_init, "zip_stat_init");
    resolve(zip.strerror, "zip_strerror");
    zip.loaded = complete;
    return zip;
}

} // namespace

const ZipLibrary &ZipLibrary::get()
{
    static const ZipLibrary zip = load();
    return zip;
}
