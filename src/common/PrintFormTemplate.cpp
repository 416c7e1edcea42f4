/*
 * Reads print forms from XML and writes them back, with a check that nothing changes on the way.
 * Loading hands the file's bytes to one parser, which starts from the default measures and refuses
 * the whole form if one measure is bad. Saving builds the bytes, parses them again, writes the
 * file and loads it once more. Two forms count as alike when they produce the same bytes, so
 * reader and writer must be changed together.
 */
#include "PrintFormTemplate.h"

#include "AppPaths.h"
#include "XmlText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace {

// A missing attribute gives the fallback and is no error. Bad text or a negative value clears *ok,
// which is not set back to true here, so one flag can gather the result of many calls and be
// tested once at the end.
double number(const QXmlStreamAttributes &attributes, const QString &name, double fallback, bool *ok)
{
    if (!attributes.hasAttribute(name))
        return fallback;
    bool read = false;
    const double value = attributes.value(name).toDouble(&read);
    // toDouble takes "nan" and "inf"; a box or a page measures a finite length.
    if (!read || !std::isfinite(value) || value < 0)
        *ok = false;
    return read ? value : fallback;
}

// Ten significant digits: a third is written as 0.3333333333, and that text reads back and is
// written the same again, which the comparison in save() needs.
QString decimal(double value)
{
    return QString::number(value, 'g', 10);
}

} // namespace

QString PrintFormTemplate::envelopePath()
{
    return AppPaths::file(QStringLiteral("信封/信封模板.xml"));
}

const QStringList &PrintFormTemplate::envelopeFields()
{
    static const QStringList fields{QStringLiteral("yzbm"), QStringLiteral("sjdz"),  QStringLiteral("sjgs"),
                                    QStringLiteral("sjr"),  QStringLiteral("ch"),    QStringLiteral("sjrsj"),
                                    QStringLiteral("sjrdh")};
    return fields;
}

std::optional<PrintFormTemplate> PrintFormTemplate::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return fromBytes(file.readAll(), error);
}

std::optional<PrintFormTemplate> PrintFormTemplate::fromBytes(const QByteArray &bytes, QString *error)
{
    const auto fail = [error](const QString &why) -> std::optional<PrintFormTemplate> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("printform"))
        return fail(QStringLiteral("not a print form"));
    PrintFormTemplate form;
    bool ok = true;
    form.pageWidth = number(xml.attributes(), QStringLiteral("width"), form.pageWidth, &ok);
    form.pageHeight = number(xml.attributes(), QStringLiteral("height"), form.pageHeight, &ok);
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("box")) {
            // Unknown elements are passed over with everything inside them, so they are gone when
            // the form is next written.
            xml.skipCurrentElement();
            continue;
        }
        const QXmlStreamAttributes a = xml.attributes();
        PrintFormBox box;
        box.field = a.value(QStringLiteral("field")).toString();
        box.text = a.value(QStringLiteral("text")).toString();
        box.x = number(a, QStringLiteral("x"), box.x, &ok);
        box.y = number(a, QStringLiteral("y"), box.y, &ok);
        box.width = number(a, QStringLiteral("width"), box.width, &ok);
        box.height = number(a, QStringLiteral("height"), box.height, &ok);
        if (a.hasAttribute(QStringLiteral("font")))
            box.font = a.value(QStringLiteral("font")).toString();
        box.size = number(a, QStringLiteral("size"), box.size, &ok);
        if (a.hasAttribute(QStringLiteral("align")))
            box.alignment = alignmentOf(a.value(QStringLiteral("align")).toString());
        box.pitch = number(a, QStringLiteral("pitch"), box.pitch, &ok);
        form.boxes << box;
        // Moves to the end of this box. Without it the next readNextStartElement() would meet the
        // box's own end tag, return false and end the loop after the first box.
        xml.skipCurrentElement();
    }
    // The loop stops in the same way at the end of the form and at broken XML; only hasError()
    // tells them apart.
    if (xml.hasError())
        return fail(xml.errorString());
    // Zero passes number() and is accepted for a box, but a page needs a real extent on both
    // sides.
    if (!ok || form.pageWidth <= 0 || form.pageHeight <= 0)
        return fail(QStringLiteral("a measure is not a number of millimetres"));
    return form;
}

QByteArray PrintFormTemplate::toBytes() const
{
    // Always UTF-8, whatever the file read declared; only characters XML allows.
    const auto text = [](const QString &value) { return XmlText::allowedOnly(value); };
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("printform"));
    xml.writeAttribute(QStringLiteral("width"), decimal(pageWidth));
    xml.writeAttribute(QStringLiteral("height"), decimal(pageHeight));
    for (const PrintFormBox &box : boxes) {
        xml.writeEmptyElement(QStringLiteral("box"));
        // The field wins: a box with both a field and a text loses the text here. As save()
        // compares bytes and not boxes, that does not count as a difference.
        if (box.field.isEmpty())
            xml.writeAttribute(QStringLiteral("text"), text(box.text));
        else
            xml.writeAttribute(QStringLiteral("field"), text(box.field));
        xml.writeAttribute(QStringLiteral("x"), decimal(box.x));
        xml.writeAttribute(QStringLiteral("y"), decimal(box.y));
        xml.writeAttribute(QStringLiteral("width"), decimal(box.width));
        xml.writeAttribute(QStringLiteral("height"), decimal(box.height));
        xml.writeAttribute(QStringLiteral("font"), text(box.font));
        xml.writeAttribute(QStringLiteral("size"), decimal(box.size));
        xml.writeAttribute(QStringLiteral("align"), alignmentName(box.alignment));
        // Left out at 0, which is also what the reader assumes when the attribute is missing.
        if (box.pitch > 0)
            xml.writeAttribute(QStringLiteral("pitch"), decimal(box.pitch));
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

bool PrintFormTemplate::save(const QString &path, QString *error) const
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QByteArray bytes = toBytes();
    // What is written must read back as the same form before it may replace the file.
    const auto same = [&bytes](const std::optional<PrintFormTemplate> &read) { return read && read->toBytes() == bytes; };
    const QString unlike = QStringLiteral("写入的内容读回后与原样不符：") + QDir::toNativeSeparators(path);
    // Checked in memory first, so a form that cannot survive the trip, such as one with a negative
    // measure, is refused before the disk is touched.
    if (!same(fromBytes(bytes)))
        return fail(unlike);
    // The result is not looked at: if the folder could not be made, opening the file below fails
    // and gives the reason.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return fail(file.errorString());
    QString readError;
    // By now the new file is in place. An empty readError means the file was read as a form but
    // differs from what was written.
    if (!same(load(path, &readError)))
        return fail(readError.isEmpty() ? unlike : readError);
    return true;
}

// Field names are matched with regard to case here; a field without a value shows as empty text.
QString PrintFormTemplate::textOf(const PrintFormBox &box, const QHash<QString, QString> &values)
{
    return box.field.isEmpty() ? box.text : values.value(box.field);
}

// Looks at the horizontal part only; whatever is neither centred nor right counts as left.
QString PrintFormTemplate::alignmentName(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (alignment & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

// The vertical centring is not stored in the file, so it is added again for each name. An unknown
// name falls back to left.
Qt::Alignment PrintFormTemplate::alignmentOf(const QString &name)
{
    if (name == QLatin1String("center"))
        return Qt::AlignHCenter | Qt::AlignVCenter;
    if (name == QLatin1String("right"))
        return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}
