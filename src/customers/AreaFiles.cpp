/*
 * Loads the city table and loads and saves the default area, both XML files of a root, its
 * children and their text fields. readDocument decodes the bytes and flattens the tree into
 * Element records; the loaders then check the root's name and pick fields by name. Saving builds
 * the whole document in memory, encodes it as GBK, replaces the file and only then announces the
 * change. The variants without a path use the program's own files through AppPaths.
 */
#include "customers/AreaFiles.h"

#include "common/AppPaths.h"
#include "common/Gbk.h"
#include "common/XmlText.h"
#include "core/DataEvents.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// The default-area file is declared GB2312; older city tables may be too. Qt's XML reader only
// knows the UTF encodings, so the declaration is honoured here.
QString decodeDocument(const QByteArray &bytes)
{
    static const QRegularExpression declared(QStringLiteral(R"(^\s*<\?xml[^>]*encoding\s*=\s*["']([^"']+)["'])"),
                                             QRegularExpression::CaseInsensitiveOption);
    // Latin-1 turns each byte into one character, so the ASCII declaration can be searched before
    // the encoding is known. A declared "GB2312" is lowercased to gb2312 and leads to Gbk::decode.
    const QString head = QString::fromLatin1(bytes.left(200));
    const QString encoding = declared.match(head).captured(1).toLower();
    if (encoding == QLatin1String("gb2312") || encoding == QLatin1String("gbk") || encoding == QLatin1String("gb18030"))
        return Gbk::decode(bytes);
    // Any other declaration, or none at all, ends here, and the bytes themselves decide between
    // UTF-8 and GBK.
    return Gbk::decodeUtf8OrGbk(bytes);
}

// The document element's children as (name, child texts) pairs, in file order.
struct Element
{
    QString name;
    QList<QPair<QString, QString>> fields;
    QString field(const QString &name) const
    {
        // The first field of that name wins. A missing field gives an empty string, just as an
        // empty one does.
        for (const auto &[key, value] : fields) {
            if (key == name)
                return value;
        }
        return {};
    }
};

// Appends to children, so the caller passes an empty list; rootName and children must not be null,
// while error may be. A false return means the file could not be opened or is not well-formed XML.
bool readDocument(const QString &path, QString *rootName, QList<Element> *children, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    QXmlStreamReader xml(decodeDocument(file.readAll()));
    // The depth counts open elements: 1 is the root, 2 a record, 3 a field. For
    // <a><b><c>x</c></b></a> it rises to 3 at c, drops to 2 once the text is read, and the end
    // tags of b and a bring it to 1 and 0.
    int depth = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1) {
                *rootName = xml.name().toString();
            } else if (depth == 2) {
                children->append({xml.name().toString(), {}});
            } else if (depth == 3) {
                const QString name = xml.name().toString();
                // Markup nested in a field adds its text to the value instead of raising an error.
                // Nothing deeper than level 3 therefore reaches this loop.
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth; // readElementText consumed the end element
                children->last().fields.append({name, text});
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (xml.hasError()) {
        if (error)
            *error = QStringLiteral("%1: %2 (%3:%4)")
                         .arg(QDir::toNativeSeparators(path), xml.errorString())
                         .arg(xml.lineNumber())
                         .arg(xml.columnNumber());
        // Records read before the error are dropped, so a broken file is not taken for a shorter
        // one.
        children->clear();
        return false;
    }
    return true;
}

} // namespace

CityTable CityTable::load(const QString &path, QString *error)
{
    CityTable table;
    QString root;
    QList<Element> children;
    // A document with another root gives an empty table and leaves error untouched, as only
    // readDocument fills it.
    if (!readDocument(path, &root, &children, error) || root != QStringLiteral("全国地级市"))
        return table;
    for (const Element &child : std::as_const(children)) {
        if (child.name != QLatin1String("Area"))
            continue;
        // The values go in by position, so their order has to follow the members of CityRow.
        table.m_rows.append({child.field(QStringLiteral("城市")), child.field(QStringLiteral("区号")),
                             child.field(QStringLiteral("省份")), child.field(QStringLiteral("邮编"))});
    }
    return table;
}

CityTable CityTable::loadShipped(QString *error)
{
    return load(AppPaths::file(QStringLiteral("city.xml")), error);
}

std::optional<CityRow> CityTable::byCity(const QString &city) const
{
    for (const CityRow &row : m_rows) {
        if (row.city == city)
            return row;
    }
    return std::nullopt;
}

std::optional<CityRow> CityTable::byAreaCode(const QString &areaCode) const
{
    // Where several cities share an area code, the first in file order is returned.
    for (const CityRow &row : m_rows) {
        if (row.areaCode == areaCode)
            return row;
    }
    return std::nullopt;
}

std::optional<DefaultArea> loadDefaultArea(const QString &path, QString *error)
{
    // A file that does not exist is no error: nothing is returned and error stays as it was,
    // unlike a file that cannot be read.
    if (!QFile::exists(path))
        return std::nullopt;
    QString root;
    QList<Element> children;
    // The test for an empty list has to come before first(), which needs at least one element.
    if (!readDocument(path, &root, &children, error) || root != QStringLiteral("默认地区设置") || children.isEmpty()
        || children.first().name != QLatin1String("MyNode"))
        return std::nullopt;
    const Element &node = children.first();
    return DefaultArea{node.field(QStringLiteral("城市")), node.field(QStringLiteral("省份")),
                       node.field(QStringLiteral("区号")), node.field(QStringLiteral("邮编")),
                       node.field(QStringLiteral("地址")), node.field(QStringLiteral("县区"))};
}

std::optional<DefaultArea> loadDefaultArea(QString *error)
{
    return loadDefaultArea(AppPaths::file(QStringLiteral("DefaultArea.xml")), error);
}

bool saveDefaultArea(const QString &path, const DefaultArea &area, QString *error)
{
    QString text;
    // Written to a string first, so that the encoding can be checked before the file is touched.
    // The XML declaration is not written here but put in front by hand below, naming GB2312.
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.writeStartElement(QStringLiteral("默认地区设置"));
    xml.writeStartElement(QStringLiteral("MyNode"));
    // loadDefaultArea looks the fields up by these same names, so a name changed here has to
    // change there too.
    const std::pair<const char16_t *, const QString *> fields[] = {
        {u"城市", &area.city},     {u"省份", &area.province}, {u"区号", &area.areaCode},
        {u"邮编", &area.postCode}, {u"地址", &area.address},  {u"县区", &area.region}};
    for (const auto &[name, value] : fields)
        XmlText::writeTextElement(xml, QString::fromUtf16(name), *value);
    xml.writeEndElement();
    xml.writeEndElement();

    bool exact = true;
    const QByteArray bytes = Gbk::encodeExact(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n") + text, &exact);
    if (!exact) {
        // A character without a GBK form would come back as "?": the old file stays.
        if (error)
            *error = QStringLiteral("%1: 含有无法保存的字符。").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // open, a short write or a failed commit leaves the old settings in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    // Sent after the commit, so a listener that loads the file again gets the new values.
    emit DataEvents::instance()->settingsChanged();
    return true;
}

bool saveDefaultArea(const DefaultArea &area, QString *error)
{
    return saveDefaultArea(AppPaths::file(QStringLiteral("DefaultArea.xml")), area, error);
}
