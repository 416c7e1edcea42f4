/*
 * Decodes XML bytes to text, filters text for XML, and reads and writes small two-level settings
 * documents. Decoding goes by a byte order mark first, then the declared encoding, then the
 * caller's fallback, and reports whether bytes failed to decode. readSettings picks its decoder by
 * the same two tests, cuts the declaration off the decoded text and walks the rest with a pull
 * reader. writeSettings builds the body as a string, passing each value through writeTextElement,
 * and encodes the whole only at the end.
 */
#include "XmlText.h"

#include "common/Gbk.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Moves to the next node that is not blank text: a comment or text before the node makes the
// first child something else, as in a document tree.
QXmlStreamReader::TokenType nextNode(QXmlStreamReader &xml)
{
    // The loop ends on broken or exhausted input too: Invalid and EndDocument are not among the
    // skipped tokens.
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

// Runs before the encoding is known, so the bytes are taken as Latin-1, which gives one character
// per byte and cannot fail. Empty when there is no "?>" or no encoding attribute in front of it.
QByteArray declaredEncoding(const QByteArray &bytes)
{
    static const QRegularExpression declaration(
        QStringLiteral("^\\s*<\\?xml\\s[^>]*?\\bencoding\\s*=\\s*[\"']([A-Za-z][A-Za-z0-9._-]*)[\"']"));
    // The whole declaration, however long its blanks and other attributes make it.
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0)
        return {};
    const QRegularExpressionMatch match = declaration.match(QString::fromLatin1(bytes.left(end + 2)));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

} // namespace

namespace XmlText {

QString decodeDocument(const QByteArray &bytes, const char *undeclared)
{
    return decodeChecked(bytes, undeclared).text;
}

Decoded decodeChecked(const QByteArray &bytes, const char *undeclared)
{
    Decoded out;
    const auto read = [&](QStringDecoder &decoder) {
        out.text = decoder.decode(bytes);
        out.invalid = decoder.hasError();
        out.encoding = decoder.name();
    };
    // Given the expected first character, Qt also recognises UTF-16 and UTF-32 without a mark, by
    // how the zero bytes lie around the "<".
    if (const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes, u'<')) {
        QStringDecoder decoder(*marked);
        read(decoder);
        return out;
    }
    QByteArray name = declaredEncoding(bytes);
    // GB2312 files are GBK in practice; ICU's GB2312 would lose the characters only GBK has.
    if (name.compare("GB2312", Qt::CaseInsensitive) == 0 || name.compare("GBK", Qt::CaseInsensitive) == 0
        || name.compare("CP936", Qt::CaseInsensitive) == 0)
        name = "GBK";
    QStringDecoder decoder(name.isEmpty() ? undeclared : name.constData());
    // A declared name that Qt has no decoder for is treated like no declaration.
    if (!decoder.isValid())
        decoder = QStringDecoder(undeclared);
    read(decoder);
    return out;
}

QString allowedOnly(const QString &text)
{
    const auto allowed = [&text](qsizetype i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x20)
            return u == u'\t' || u == u'\n' || u == u'\r';
        if (u == 0xFFFE || u == 0xFFFF)
            return false;
        // A pair is judged half by half against its neighbours in the original text, not in the
        // filtered one, so both halves stay or both go.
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
    // "a\r\nb" splits into "a" and "\nb", and the reference goes between them, so n parts give n −
    // 1 references.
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
    // A declared file is read as it declares; only a hand-made one without a declaration is
    // taken as UTF-8 where it can be, as our other settings files are.
    const bool declared = QStringConverter::encodingForData(bytes, u'<') || !declaredEncoding(bytes).isEmpty();
    QString text = declared ? decodeDocument(bytes) : Gbk::decodeUtf8OrGbk(bytes);
    // The text is decoded by now, so the encoding its declaration names no longer describes it.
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
    // Stops at the end of node, so later siblings of node are not read. A repeated name keeps its
    // last value, and a parse error ends the loop with the settings gathered so far.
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
    // The bytes are GBK under the name GB2312; decodeChecked maps that name back to GBK, so
    // characters outside GB2312 survive the round trip.
    return Gbk::encode(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n") + body.trimmed()
                       + QStringLiteral("\r\n"));
}

} // namespace XmlText
