#include "XmlText.h"

#include "common/Gbk.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Moves to the next node that is not blank text: a comment or text before the node makes the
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

} // namespace

namespace XmlText {

QString allowedOnly(const QString &text)
{
    const auto allowed = [&text](qsizetype i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x20)
            return u == u'\t' || u == u'\n' || u == u'\r';
        if (u == 0xFFFE || u == 0xFFFF)
            return false;
        if (QChar::isHighSurrogate(u))
            return i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (QChar::isLowSurrogate(u))
            return i > 0 && text.at(i - 1).isHighSurrogate();
        return true;
    };
    qsizetype i = 0;
    while (i < text.size() && allowed(i))
        ++i;
    if (i == text.size())
        return text;
    QString out = text.left(i);
    for (; i < text.size(); ++i) {
        if (allowed(i))
            out += text.at(i);
    }
    return out;
}

void writeTextElement(QXmlStreamWriter &xml, const QString &name, const QString &text)
{
    xml.writeStartElement(name);
    const QStringList parts = allowedOnly(text).split(u'\r');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            xml.writeEntityReference(QStringLiteral("#13"));
        xml.writeCharacters(parts.at(i));
    }
    xml.writeEndElement();
}

QHash<QString, QString> readSettings(const QByteArray &bytes, const QString &root, const QString &node)
{
    QString text = Gbk::decodeUtf8OrGbk(bytes);
    const qsizetype declarationEnd = text.startsWith(QLatin1String("<?xml")) ? text.indexOf(QLatin1String("?>")) : -1;
    if (declarationEnd >= 0)
        text = text.mid(declarationEnd + 2);

    QHash<QString, QString> settings;
    QXmlStreamReader xml(text);
    QXmlStreamReader::TokenType token;
    do
        token = nextNode(xml);
    while (token == QXmlStreamReader::Comment);
    if (token != QXmlStreamReader::StartElement || xml.name() != root)
        return settings;
    if (nextNode(xml) != QXmlStreamReader::StartElement || xml.name() != node)
        return settings;
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        settings.insert(name, xml.readElementText(QXmlStreamReader::IncludeChildElements));
    }
    return settings;
}

QByteArray writeSettings(const QString &root, const QString &node, const Settings &settings)
{
    QString body;
    QXmlStreamWriter xml(&body);
    xml.setAutoFormatting(true);
    xml.writeStartElement(root);
    xml.writeStartElement(node);
    for (const auto &[name, value] : settings)
        writeTextElement(xml, name, value);
    xml.writeEndElement();
    xml.writeEndElement();
    return Gbk::encode(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n") + body.trimmed()
                       + QStringLiteral("\r\n"));
}

} // namespace XmlText
