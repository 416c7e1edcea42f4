#include "PhoneBookPacket.h"

#include "Gbk.h"
#include "PhoneText.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>

namespace PhoneBookPacket {

namespace {

QString rowLine(const Row &row)
{
    const QStringList &names = fieldNames();
    QString line = QStringLiteral("\t<ROW RowState=\"4\"");
    for (int i = 0; i < FieldCount; ++i) {
        line += QLatin1Char(' ') + names.at(i) + QStringLiteral("=\"");
        line += XmlEscape(i < row.size() ? row.at(i) : QString()) + QLatin1Char('"');
    }
    return line + QStringLiteral("/>");
}

QByteArray encodeLines(const QList<Row> &rows)
{
    QStringList lines{QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\"?>"),
                      QStringLiteral("<DATAPACKET Version=\"2.0\">"),
                      QStringLiteral("<METADATA>"),
                      QStringLiteral("\t<FIELDS>")};
    for (const QString &name : fieldNames())
        lines << QStringLiteral("\t\t<FIELD attrname=\"%1\" fieldtype=\"string\" WIDTH=\"255\"/>").arg(name);
    lines << QStringLiteral("\t</FIELDS>") << QStringLiteral("\t<PARAMS/>") << QStringLiteral("</METADATA>")
          << QStringLiteral("<ROWDATA>");
    for (const Row &row : rows)
        lines << rowLine(row);
    lines << QStringLiteral("</ROWDATA>") << QStringLiteral("</DATAPACKET>");
    return Gbk::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// The writer leaves line breaks and tabs in values as they are; an XML reader would turn them
// into blanks inside an attribute, so they become character references before parsing. Values
// hold no raw quote or angle bracket, which keeps this scan simple. It reads the bytes as they
// are: in GBK as in UTF-8 a byte below 0x40 is always a character of its own.
QByteArray protectAttributeWhitespace(QByteArrayView text)
{
    QByteArray out;
    qsizetype copied = 0; // text before this is in out already
    bool inTag = false;
    char quote = 0;
    for (qsizetype i = 0, size = text.size(); i < size; ++i) {
        const char c = text[i];
        if (!inTag) {
            inTag = c == '<';
        } else if (quote) {
            if (c == quote) {
                quote = 0;
            } else if (c == '\r' || c == '\n' || c == '\t') {
                if (out.isEmpty())
                    out.reserve(text.size() + 64);
                out.append(text.sliced(copied, i - copied));
                out += "&#" + QByteArray::number(int(c)) + ';';
                copied = i + 1;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            inTag = false;
        }
    }
    if (copied == 0)
        return text.toByteArray();
    out.append(text.sliced(copied));
    return out;
}

// The packet as the XML reader is to read it: in the encoding it is in, whatever its
// declaration says. A reader takes an undeclared encoding for UTF-8; the phone's packet is GBK,
// a file with a UTF-8 mark is UTF-8. Read from its bytes, the text is decoded once.
QByteArray declared(const QByteArray &bytes)
{
    const bool utf8 = bytes.startsWith("\xEF\xBB\xBF");
    QByteArrayView body = QByteArrayView(bytes).sliced(utf8 ? 3 : 0);
    if (body.startsWith("<?xml")) {
        const qsizetype end = body.indexOf("?>");
        body = end < 0 ? QByteArrayView() : body.sliced(end + 2);
    }
    return (utf8 ? QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")
                 : QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>"))
        + protectAttributeWhitespace(body);
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

bool saveBytes(const QString &path, const QByteArray &content, QString *error)
{
    QSaveFile file(path);
    // commit renames even after a failed flush, so a short write is cancelled first.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush();
    if (!written)
        file.cancelWriting();
    if (!written || !file.commit()) {
        setError(error, file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("write failed"));
        return false;
    }
    return true;
}

} // namespace

const QStringList &fieldNames()
{
    static const QStringList names{
        QStringLiteral("birthday"), QStringLiteral("companyname"), QStringLiteral("position"),
        QStringLiteral("nickname"), QStringLiteral("customname"),  QStringLiteral("nomaltel"),
        QStringLiteral("hometel"),  QStringLiteral("worktel"),     QStringLiteral("mobileno"),
        QStringLiteral("customfax"), QStringLiteral("street"),     QStringLiteral("city"),
        QStringLiteral("state"),    QStringLiteral("email"),       QStringLiteral("web"),
        QStringLiteral("notes")};
    return names;
}

Row rowFromNamed(const NamedRow &named)
{
    Row row;
    row.reserve(FieldCount);
    for (const QString &name : fieldNames())
        row << named.value(name);
    return row;
}

NamedRow namedFromRow(const Row &row)
{
    NamedRow named;
    for (int i = 0; i < FieldCount; ++i)
        named.insert(fieldNames().at(i), i < row.size() ? row.at(i) : QString());
    return named;
}

QByteArray encode(const QList<Row> &rows)
{
    return encodeLines(rows);
}

QByteArray encode(const QList<NamedRow> &rows)
{
    QList<Row> plain;
    plain.reserve(rows.size());
    for (const NamedRow &named : rows)
        plain << rowFromNamed(named);
    return encodeLines(plain);
}

std::optional<QList<Row>> decode(const QByteArray &bytes, QString *error)
{
    QXmlStreamReader xml(declared(bytes));
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("DATAPACKET")) {
        setError(error, xml.hasError() ? xml.errorString() : QStringLiteral("不是通讯录数据包。"));
        return std::nullopt;
    }
    QList<Row> rows;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("ROWDATA")) {
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("ROW")) {
                const QXmlStreamAttributes attributes = xml.attributes();
                Row row;
                row.reserve(FieldCount);
                for (const QString &name : fieldNames())
                    row << attributes.value(name).toString();
                rows << row;
            }
            xml.skipCurrentElement();
        }
    }
    if (xml.hasError()) {
        setError(error, QStringLiteral("%1 (%2:%3)").arg(xml.errorString()).arg(xml.lineNumber()).arg(xml.columnNumber()));
        return std::nullopt;
    }
    return rows;
}

bool save(const QString &path, const QList<Row> &rows, QString *error)
{
    return saveBytes(path, encode(rows), error);
}

bool save(const QString &path, const QList<NamedRow> &rows, QString *error)
{
    return saveBytes(path, encode(rows), error);
}

std::optional<QList<Row>> load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, file.errorString());
        return std::nullopt;
    }
    return decode(file.readAll(), error);
}

} // namespace PhoneBookPacket
