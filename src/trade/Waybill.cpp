/*
 * Moves waybill data between files, the customer table and lists of texts. A sender is eight texts
 * matched by position to XML element names, an order loadShipper and saveShipper share; receiverOf
 * returns eight more in the order of the second half of fieldNames. Nothing is kept between calls:
 * paths come from AppPaths, and the last form goes through an INI file each time.
 */
#include "Waybill.h"

#include "FileNames.h"

#include "common/AppPaths.h"
#include "common/Gbk.h"
#include "common/IniFile.h"
#include "common/XmlText.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace Waybill {

namespace {

const QString rootName = QStringLiteral("发件人信息");
const QString nodeName = QStringLiteral("MyNode");
const QString formSuffix = QStringLiteral(".xml");

// The index of a name here is its index in the sender list and matches the first eight of
// fieldNames. Reordering would put texts under the wrong fields without any error.
const QStringList &senderElements()
{
    static const QStringList names{QStringLiteral("发件人姓名"), QStringLiteral("始发地"),   QStringLiteral("发件省份"),
                                   QStringLiteral("发件城市"),   QStringLiteral("发件地址"), QStringLiteral("发件单位"),
                                   QStringLiteral("发件人电话"), QStringLiteral("发件人手机")};
    return names;
}

QString decodeXml(const QByteArray &bytes)
{
    static const QRegularExpression declared(QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']\\s*(gb2312|gbk|gb18030)"),
                                             QRegularExpression::CaseInsensitiveOption);
    // Latin-1 maps each byte to one character, so the ASCII declaration can be searched before the
    // encoding is known. A declared GB2312 goes to Gbk::decode; UTF-8, or no declaration, goes to
    // decodeUtf8OrGbk.
    const QString head = QString::fromLatin1(bytes.left(200));
    return declared.match(head).hasMatch() ? Gbk::decode(bytes) : Gbk::decodeUtf8OrGbk(bytes);
}

} // namespace

const QStringList &fieldNames()
{
    static const QStringList names{QStringLiteral("fjrxm"), QStringLiteral("sfd"),     QStringLiteral("fjsf"),
                                   QStringLiteral("fjcs"),  QStringLiteral("fjrdz"),   QStringLiteral("fjrdwmc"),
                                   QStringLiteral("fjrdh"), QStringLiteral("fjrsj"),   QStringLiteral("sjrxm"),
                                   QStringLiteral("mdd"),   QStringLiteral("sjsf"),    QStringLiteral("sjcs"),
                                   QStringLiteral("sjrdz"), QStringLiteral("sjrdwmc"), QStringLiteral("sjrdh"),
                                   QStringLiteral("sjrsj")};
    return names;
}

std::optional<QStringList> loadShipper(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Decoded here: a reader given text ignores the declared encoding, which Qt may not know.
    QXmlStreamReader xml(decodeXml(file.readAll()));
    if (!xml.readNextStartElement() || xml.name() != rootName)
        return std::nullopt;
    if (!xml.readNextStartElement() || xml.name() != nodeName)
        return std::nullopt;
    QStringList sender(senderFields);
    while (xml.readNextStartElement()) {
        const qsizetype at = senderElements().indexOf(xml.name().toString());
        // Read for unknown elements too, since this moves the reader past the end tag; otherwise
        // the loop would step into the element's children. Of repeated elements the last one
        // counts.
        const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        if (at >= 0)
            sender[at] = text;
    }
    // A file cut off inside MyNode still gives the texts read so far; another XML error met by
    // here rejects it.
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return std::nullopt;
    return sender;
}

bool saveShipper(const QString &path, const QStringList &sender, QString *error)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(rootName);
    xml.writeStartElement(nodeName);
    // value(i) is empty past the end of a short list, so eight elements are written in any case.
    for (int i = 0; i < senderFields; ++i)
        xml.writeTextElement(senderElements().at(i), XmlText::allowedOnly(sender.value(i)));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    // QSaveFile replaces the old file only on commit, so a failed step leaves the previous sender
    // in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString shipperPath()
{
    return AppPaths::file(QStringLiteral("Shipper.xml"));
}

QString formFolder()
{
    return AppPaths::file(QStringLiteral("快递单"));
}

QStringList forms()
{
    QStringList names = QDir(formFolder()).entryList({QStringLiteral("*") + formSuffix}, QDir::Files);
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

QString formPath(const QString &name)
{
    // A refused name gives an empty path; whether an accepted one exists is not checked here.
    if (!isPlainFileName(name))
        return {};
    return formFolder() + QLatin1Char('/') + name;
}

QString lastForm()
{
    return IniFile::load(AppPaths::file(QStringLiteral("ExpressD.ini"))).value(QStringLiteral("Section1"), QStringLiteral("Express"));
}

void rememberForm(const QString &name)
{
    const QString path = AppPaths::file(QStringLiteral("ExpressD.ini"));
    IniFile ini = IniFile::load(path);
    ini.setValue(QStringLiteral("Section1"), QStringLiteral("Express"), name);
    ini.save(path);
}

Fetched<QStringList> receiverOf(QSqlDatabase db, const QString &customId)
{
    // The column order is the field order, so customCity is selected twice: index 1 is the
    // destination, index 3 the city.
    const auto row = Sql::record(db,
                                 QStringLiteral("SELECT customName, customCity, customProvince, customCity, CompanyAddress, "
                                                "CustomCompany, ContactTel, mobileNo FROM S_CustomInfo WHERE CustomId = ?"),
                                 {customId.trimmed()});
    if (row.isFailed())
        return Fetched<QStringList>::failed(row.error());
    // An unknown customer is a found result with eight empty texts; only a query error gives a
    // failed one.
    QStringList receiver(8);
    if (row.isFound()) {
        for (int i = 0; i < receiver.size(); ++i)
            receiver[i] = row.value().value(i).toString();
    }
    return Fetched<QStringList>::found(receiver);
}

bool telephoneTooLong(const QString &telephone)
{
    // In GBK a Chinese character takes two bytes: fifteen make 30 and fit, sixteen make 32 and do
    // not.
    return Gbk::byteLength(telephone) >= 31;
}

} // namespace Waybill
