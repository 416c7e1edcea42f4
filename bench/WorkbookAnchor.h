#pragma once

// The yardsticks of the workbook imports: the same sheet unzipped and tokenised with no cell
// handling.

#include "core/ZipLibrary.h"

#include <QFile>
#include <QXmlStreamReader>

namespace WorkbookAnchor {

// Unzips the first sheet and the shared strings and walks their XML tokens, nothing more.
inline qint64 tokenise(const QString &path)
{
    const ZipLibrary &zip = ZipLibrary::get();
    if (!zip.loaded)
        return -1;
    int code = 0;
    zip_t *archive = zip.open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive)
        return -1;
    qint64 tokens = 0;
    const zip_int64_t count = zip.get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const QByteArray name = zip.get_name(archive, zip_uint64_t(i), 0);
        if (name != "xl/worksheets/sheet1.xml" && name != "xl/sharedStrings.xml")
            continue;
        zip_stat_t stat;
        zip.stat_init(&stat);
        zip.stat_index(archive, zip_uint64_t(i), 0, &stat);
        zip_file_t *file = zip.fopen_index(archive, zip_uint64_t(i), 0);
        QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
        zip.fread(file, data.data(), stat.size);
        zip.fclose(file);
        QXmlStreamReader xml(data);
        while (!xml.atEnd()) {
            xml.readNext();
            ++tokens;
        }
    }
    zip.discard(archive);
    return tokens;
}

} // namespace WorkbookAnchor
