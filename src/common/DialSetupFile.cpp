#include "common/DialSetupFile.h"

#include "common/Gbk.h"
#include "common/XmlText.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const QString rootName = QStringLiteral("拨号设置");
const QString nodeName = QStringLiteral("MyNode");
const QString localAreaCodeName = QStringLiteral("本地区号");
const QString defaultMobileName = QStringLiteral("默认拨号手机");
const QString landlineOutsideName = QStringLiteral("座机拨打外线先拨");
const QString landlineLongName = QStringLiteral("座机拨打长途电话先拨");
const QString mobileLongName = QStringLiteral("手机拨打长途电话先拨");
const QString cdmaName = QStringLiteral("是否CDMA手机");
const QString fwtName = QStringLiteral("是否电信无线座机");
const QString fwtGsmName = QStringLiteral("是否GSM无线座机");
const QString yes = QStringLiteral("是");
const QString no = QStringLiteral("否");

// Moves to the next node that is not blank text: a comment or text before MyNode makes the
// first child something else, as in a document tree.
QXmlStreamReader::TokenType nextNode(QXmlStreamReader &xml)
{
    for (;;) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::Characters && xml.isWhitespace())
            continue;
        if (token == QXmlStreamReader::StartDocument || token == QXmlStreamReader::DTD
            || token == QXmlStreamReader::ProcessingInstruction)
            continue;
        return token;
    }
}

DialSetup parse(const QByteArray &bytes)
{
    // The declaration says GB2312; the text is read as such unless it is valid UTF-8.
    QString text = Gbk::decodeUtf8OrGbk(bytes);
    const qsizetype declarationEnd = text.startsWith(QLatin1String("<?xml")) ? text.indexOf(QLatin1String("?>")) : -1;
    if (declarationEnd >= 0)
        text = text.mid(declarationEnd + 2);

    DialSetup setup;
    QXmlStreamReader xml(text);
    // The root is looked up among the top-level nodes: comments before it do not matter.
    QXmlStreamReader::TokenType token;
    do
        token = nextNode(xml);
    while (token == QXmlStreamReader::Comment);
    if (token != QXmlStreamReader::StartElement || xml.name() != rootName)
        return setup;
    if (nextNode(xml) != QXmlStreamReader::StartElement || xml.name() != nodeName)
        return setup;
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        const QString value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        if (name == localAreaCodeName)
            setup.localAreaCode = value;
        else if (name == defaultMobileName)
            setup.defaultMobile = value;
        else if (name == landlineOutsideName)
            setup.landlineOutside = value;
        else if (name == landlineLongName)
            setup.landlineLong = value;
        else if (name == mobileLongName)
            setup.mobileLong = value;
        else if (name == cdmaName)
            setup.cdma = value == yes;
        else if (name == fwtName)
            setup.fwt = value == yes;
        else if (name == fwtGsmName)
            setup.fwtGsm = value == yes;
    }
    return setup;
}

QByteArray format(const DialSetup &setup)
{
    QString body;
    QXmlStreamWriter xml(&body);
    xml.setAutoFormatting(true);
    xml.writeStartElement(rootName);
    xml.writeStartElement(nodeName);
    XmlText::writeTextElement(xml, localAreaCodeName, setup.localAreaCode);
    XmlText::writeTextElement(xml, defaultMobileName, setup.defaultMobile);
    XmlText::writeTextElement(xml, landlineOutsideName, setup.landlineOutside);
    XmlText::writeTextElement(xml, landlineLongName, setup.landlineLong);
    XmlText::writeTextElement(xml, mobileLongName, setup.mobileLong);
    XmlText::writeTextElement(xml, cdmaName, setup.cdma ? yes : no);
    XmlText::writeTextElement(xml, fwtName, setup.fwt ? yes : no);
    XmlText::writeTextElement(xml, fwtGsmName, setup.fwtGsm ? yes : no);
    xml.writeEndElement();
    xml.writeEndElement();
    return Gbk::encode(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n") + body.trimmed()
                       + QStringLiteral("\r\n"));
}

} // namespace

namespace DialSetupFile {

DialSetup read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return DialSetup();
    return parse(file.readAll());
}

bool write(const QString &path, const DialSetup &setup, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.write(format(setup));
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace DialSetupFile
