/*
 * Builds a Word document that holds one paragraph per picture and no text, by composing its XML
 * parts as strings and zipping them with libzip. Pictures are queued first with addPicture();
 * write() then asks parts() for the complete list of names and bytes and packs it. A picture's
 * position in the queue yields the number that ties its drawing, its relationship and its media
 * file together. Both parts() and write() are const, so the queue survives a write and a later one
 * includes the same pictures again.
 */
#include "DocxWriter.h"

#include "ZipLibrary.h"

#include <QDir>
#include <QFile>

namespace {

constexpr qint64 emuPerPixel = 9525;        // at 96 dpi
constexpr qint64 pageWidthEmu = 5486400;    // 6 inches: A4 or Letter within ordinary margins

// The png default covers every media file, so adding pictures needs no change here; a picture in
// another format would need its own entry.
QByteArray contentTypes()
{
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "</Types>");
}

QByteArray packageRelations()
{
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>");
}

QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

// One paragraph with the picture in line with the text. A picture wider than the page width is
// shrunk to it with its proportions kept; a narrower one is not enlarged. At 9525 a pixel the
// limit is 576 pixels: 1152 x 800 starts as 10972800 x 7620000 and ends as 5486400 x 3810000.
QByteArray inlinePicture(int id, const QSize &pixels)
{
    qint64 cx = pixels.width() * emuPerPixel;
    qint64 cy = pixels.height() * emuPerPixel;
    if (cx > pageWidthEmu) {
        // The height goes first, as it needs the unscaled cx. The branch is entered only for a cx
        // above the page width, so the division is never by zero.
        cy = cy * pageWidthEmu / cx;
        cx = pageWidthEmu;
    }
    const QByteArray n = number(id);
    const QByteArray extent = "cx=\"" + number(cx) + "\" cy=\"" + number(cy) + "\"";
    return "<w:p><w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
           "<wp:extent " + extent + "/><wp:docPr id=\"" + n + "\" name=\"Picture " + n + "\"/>"
           "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
           "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"" + n + "\" name=\"image" + n + ".png\"/><pic:cNvPicPr/></pic:nvPicPr>"
           "<pic:blipFill><a:blip r:embed=\"rIdImage" + n + "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
           "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext " + extent + "/></a:xfrm>"
           "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
           "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
}

} // namespace

// The bytes are not decoded here: pixels sets the size shown on the page, and the data goes into
// the archive unchanged.
void DocxWriter::addPicture(const QByteArray &png, const QSize &pixels)
{
    m_pictures.append({png, pixels});
}

QList<QPair<QString, QByteArray>> DocxWriter::parts() const
{
    QByteArray body;
    QByteArray relations = QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
    QList<QPair<QString, QByteArray>> media;
    for (int i = 0; i < m_pictures.size(); ++i) {
        // Counts from 1, so the first picture gets rIdImage1 and image1.png. inlinePicture()
        // builds the same rIdImage name from this id, and the two must match or Word cannot find
        // the picture.
        const int id = i + 1;
        body += inlinePicture(id, m_pictures.at(i).pixels);
        // Target is relative to the word folder, where document.xml lies, hence media/ here and
        // word/media/ in the archive name below.
        relations += "<Relationship Id=\"rIdImage" + number(id)
                     + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                       "Target=\"media/image" + number(id) + ".png\"/>";
        media.append({QStringLiteral("word/media/image%1.png").arg(id), m_pictures.at(i).png});
    }
    relations += "</Relationships>";
    const QByteArray document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>"
        + body + "<w:sectPr/></w:body></w:document>";
    // With no pictures these four parts still make up the package, with an empty body and an empty
    // relationship list.
    QList<QPair<QString, QByteArray>> out{{QStringLiteral("[Content_Types].xml"), contentTypes()},
                                          {QStringLiteral("_rels/.rels"), packageRelations()},
                                          {QStringLiteral("word/document.xml"), document},
                                          {QStringLiteral("word/_rels/document.xml.rels"), relations}};
    return out + media;
}

bool DocxWriter::write(const QString &path, QString *error) const
{
    const ZipLibrary &zip = ZipLibrary::get();
    // Stores the reason if the caller asked for one and returns false, so each failing step can
    // end in a single return.
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!zip.loaded)
        return fail(zip.loadError);
    // The sources point into these bytes until the archive is closed.
    const QList<QPair<QString, QByteArray>> contents = parts();
    QFile::remove(path);
    // A failed open returns no archive to ask for the reason, only this code, which is turned into
    // text through a temporary zip_error_t.
    int code = 0;
    zip_t *archive = zip.open(QFile::encodeName(QDir::toNativeSeparators(path)).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        zip_error_t zipError;
        zip.error_init_with_code(&zipError, code);
        const QString reason = QString::fromLocal8Bit(zip.error_strerror(&zipError));
        zip.error_fini(&zipError);
        return fail(reason);
    }
    for (const auto &[name, bytes] : contents) {
        // The last argument, 0, leaves the bytes owned by contents: libzip does not free them.
        zip_source_t *source = zip.source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!source || zip.file_add(archive, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            // A successful file_add hands the source to the archive; after a failed one it still
            // belongs to the caller and must be freed here.
            if (source)
                zip.source_free(source);
            // The text is copied before discard, which frees the archive and the message with it.
            const QString reason = QString::fromLocal8Bit(zip.strerror(archive));
            zip.discard(archive);
            return fail(reason);
        }
    }
    // libzip reads the sources and writes the file only now, so a full disk shows up here. A
    // failed close leaves the archive allocated, so it still has to be discarded.
    if (zip.close(archive) != 0) {
        const QString reason = QString::fromLocal8Bit(zip.strerror(archive));
        zip.discard(archive);
        QFile::remove(path);
        return fail(reason);
    }
    return true;
}
