#include "devices/ExchangeFile.h"

#include "common/PhoneText.h"
#include "common/XmlText.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

namespace ExchangeFile {

namespace {

const QString nameChars = QStringLiteral("[A-Za-z_][A-Za-z0-9._-]*");

// A start, end or empty-element tag at position at, with its name and where it ends.
struct Tag
{
    enum Kind { Start, End, Empty } kind = Start;
    QString name;
    qsizetype end = 0;
};

std::optional<Tag> tagAt(const QString &text, qsizetype at)
{
    static const QRegularExpression tag(QStringLiteral("\\G<(/?)(") + nameChars + QStringLiteral(")(?:\\s[^<>]*?)?\\s*(/?)>"));
    const QRegularExpressionMatch match = tag.match(text, at);
    if (!match.hasMatch() || (match.capturedLength(1) > 0 && match.capturedLength(3) > 0))
        return std::nullopt;
    Tag out;
    out.kind = match.capturedLength(1) > 0 ? Tag::End : match.capturedLength(3) > 0 ? Tag::Empty : Tag::Start;
    out.name = match.captured(2);
    out.end = match.capturedEnd();
    return out;
}

// Past blanks, comments, processing instructions and a document type between elements.
qsizetype skipBetween(const QString &text, qsizetype at, qsizetype end)
{
    static const QRegularExpression between(QStringLiteral("\\G(?:\\s+|<!--.*?-->|<\\?.*?\\?>|<!DOCTYPE[^>]*>)*"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = between.match(QStringView(text).first(end), at);
    return match.hasMatch() ? match.capturedEnd() : at;
}

// A field's text as it was typed: the references a writer that escapes would have written are
// read back; everything else, markup included, is the text.
QString fieldText(QStringView raw)
{
    static const QRegularExpression reference(QStringLiteral("&(?:(amp|lt|gt|quot|apos)|#([0-9]{1,7})|#x([0-9A-Fa-f]{1,6}));"));
    QString lines = raw.toString();
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString out;
    qsizetype at = 0;
    for (const QRegularExpressionMatch &match : reference.globalMatch(lines)) {
        out += QStringView(lines).sliced(at, match.capturedStart() - at);
        at = match.capturedEnd();
        if (match.capturedLength(1) > 0) {
            static const QHash<QString, QChar> named{{QStringLiteral("amp"), u'&'}, {QStringLiteral("lt"), u'<'},
                                                     {QStringLiteral("gt"), u'>'}, {QStringLiteral("quot"), u'"'},
                                                     {QStringLiteral("apos"), u'\''}};
            out += named.value(match.captured(1));
            continue;
        }
        bool ok = false;
        const uint code = match.capturedLength(2) > 0 ? match.captured(2).toUInt(&ok) : match.captured(3).toUInt(&ok, 16);
        if (ok && code <= 0x10FFFF) {
            const char32_t character = code;
            out += QString::fromUcs4(&character, 1);
        }
    }
    out += QStringView(lines).sliced(at);
    return XmlText::allowedOnly(out);
}

// Whether a field's text holds a tag of one of the record's fields: then the record's own
// markup and the text cannot be told apart.
bool holdsFieldTag(const QString &raw, const QSet<QString> &fields)
{
    static const QRegularExpression anyTag(QStringLiteral("</?(") + nameChars + QStringLiteral(")[\\s/>]"));
    for (const QRegularExpressionMatch &match : anyTag.globalMatch(raw)) {
        if (fields.contains(match.captured(1)))
            return true;
    }
    return false;
}

// The end of the top element's content: its last end tag when only comments and blanks
// follow it, else the end of a file that was cut short. An end tag typed into a record's text
// is not the end.
qsizetype topEnd(const QString &text, const QString &top, qsizetype from)
{
    const QRegularExpression closing(QStringLiteral("</") + QRegularExpression::escape(top)
                                         + QStringLiteral("\\s*>(?:\\s|<!--.*?-->)*$"),
                                     QRegularExpression::DotMatchesEverythingOption);
    const qsizetype at = text.lastIndexOf(QStringLiteral("</") + top);
    if (at >= from && closing.match(text, at).capturedStart() == at)
        return at;
    return text.size();
}

// The records of the top element's content [from, end), in order; each read alone.
QList<Element> readRecords(const QString &text, qsizetype from, qsizetype end, QStringList &setAside)
{
    QList<Element> records;
    int position = 0;
    qsizetype at = from;
    while ((at = skipBetween(text, at, end)) < end) {
        const std::optional<Tag> tag = tagAt(text, at);
        if (!tag || tag->kind == Tag::End || tag->end > end) {
            // Something that is no record: it goes up to the next start tag.
            static const QRegularExpression nextStart(QStringLiteral("<[A-Za-z_]"));
            qsizetype next = text.indexOf(nextStart, at + 1);
            if (next < 0 || next > end)
                next = end;
            setAside << recordLabel(position + 1, text.sliced(at, next - at));
            at = next;
            continue;
        }
        ++position;
        if (tag->kind == Tag::Empty) {
            records.append({tag->name, {}, {}});
            at = tag->end;
            continue;
        }
        // A record ends at its last end tag before the next record of its name.
        const QRegularExpression nextRecord(QStringLiteral("<") + QRegularExpression::escape(tag->name) + QStringLiteral("[\\s/>]"));
        qsizetype limit = text.indexOf(nextRecord, tag->end);
        if (limit < 0 || limit > end)
            limit = end;
        const QString closing = QStringLiteral("</") + tag->name;
        std::optional<Tag> closeTag;
        qsizetype close = limit;
        while ((close = text.lastIndexOf(closing, close - 1)) >= tag->end) {
            closeTag = tagAt(text, close);
            if (closeTag && closeTag->kind == Tag::End && closeTag->name == tag->name && closeTag->end <= limit)
                break;
            closeTag.reset();
        }
        const QString content = text.sliced(tag->end, (closeTag ? close : limit) - tag->end);
        const std::optional<Element> record = closeTag ? readRecord(content, tag->name) : std::nullopt;
        if (record)
            records.append(*record);
        else
            setAside << recordLabel(position, content);
        at = closeTag ? closeTag->end : limit;
    }
    return records;
}

QString fileNotice(const QString &path, const QByteArray &encoding)
{
    const QString name = QFileInfo(path).fileName();
    const QString code = QString::fromLatin1(encoding);
    return QStringLiteral("文件%1声明的编码是%2，但其中有不是%2编码的字节，读不出的字已换成“?”，请核对这些记录。").arg(name, code);
}

} // namespace

std::optional<Element> readRecord(const QString &content, const QString &name)
{
    Element record{name, {}, {}};
    QStringList raws;
    qsizetype at = 0;
    while ((at = skipBetween(content, at, content.size())) < content.size()) {
        const std::optional<Tag> tag = content.at(at) == u'<' ? tagAt(content, at) : std::nullopt;
        if (!tag) {
            // Text beside the fields belongs to the record itself.
            qsizetype next = content.indexOf(QLatin1Char('<'), at + 1);
            if (next < 0)
                next = content.size();
            record.text += fieldText(QStringView(content).sliced(at, next - at));
            at = next;
            continue;
        }
        if (tag->kind == Tag::End)
            return std::nullopt;
        if (tag->kind == Tag::Empty) {
            record.children.append({tag->name, {}, {}});
            raws << QString();
            at = tag->end;
            continue;
        }
        // Inside a field only its own end tag is markup.
        const QRegularExpression closing(QStringLiteral("</") + QRegularExpression::escape(tag->name) + QStringLiteral("\\s*>"));
        const QRegularExpressionMatch end = closing.match(content, tag->end);
        if (!end.hasMatch())
            return std::nullopt;
        const QString raw = content.sliced(tag->end, end.capturedStart() - tag->end);
        record.children.append({tag->name, fieldText(raw), {}});
        raws << raw;
        at = end.capturedEnd();
    }
    QSet<QString> fields;
    for (qsizetype i = 0; i < record.children.size(); ++i) {
        const QString &field = record.children.at(i).name;
        if (fields.contains(field) && record.children.at(i - 1).name != field)
            return std::nullopt;
        fields.insert(field);
    }
    for (const QString &raw : std::as_const(raws)) {
        if (holdsFieldTag(raw, fields))
            return std::nullopt;
    }
    return record;
}

QString writeFields(const Element &record)
{
    QString out;
    for (const Element &field : record.children)
        out += QLatin1Char('<') + field.name + QLatin1Char('>') + XmlEscape(field.text).replace(QLatin1Char('\r'), QLatin1String("&#13;"))
               + QStringLiteral("</") + field.name + QLatin1Char('>');
    return out;
}

std::optional<Element> load(const QString &path, QString &error, Notes *notes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return std::nullopt;
    }
    XmlText::Decoded decoded = XmlText::decodeChecked(file.readAll());
    QString &text = decoded.text;
    static const QRegularExpression declaration(QStringLiteral("^\\s*<\\?xml[^>]*\\?>"));
    text.remove(declaration);
    const qsizetype start = skipBetween(text, 0, text.size());
    const std::optional<Tag> top = start < text.size() ? tagAt(text, start) : std::nullopt;
    QStringList setAside;
    std::optional<Element> document;
    if (top && top->kind == Tag::Empty) {
        document = Element{top->name, {}, {}};
    } else if (top && top->kind == Tag::Start) {
        document = Element{top->name, {}, readRecords(text, top->end, topEnd(text, top->name, top->end), setAside)};
    }
    if (!document || document->children.isEmpty()) {
        // Only a document with records to keep is read in parts; else the reader's error stands.
        QXmlStreamReader reader(text);
        while (!reader.atEnd())
            reader.readNext();
        if (reader.hasError() || !document) {
            error = reader.hasError() ? reader.errorString() : QStringLiteral("没有数据！");
            return std::nullopt;
        }
    }
    if (notes) {
        if (!setAside.isEmpty()) {
            notes->setAside << setAside;
            notes->notices << setAsideText(setAside);
        }
        if (decoded.invalid)
            notes->notices << fileNotice(path, decoded.encoding);
    }
    if (decoded.invalid) {
        for (Element &record : document->children) {
            for (Element &field : record.children)
                field.text.replace(QChar::ReplacementCharacter, QLatin1Char('?'));
        }
    }
    return document;
}

QString childText(const Element &element, QLatin1String name)
{
    for (const Element &child : element.children) {
        if (child.name == name)
            return child.text;
    }
    return {};
}

std::optional<Element> records(const QString &path, QLatin1String top, QString &problem, Notes *notes)
{
    QString error;
    std::optional<Element> document = load(path, error, notes);
    if (!document) {
        problem = error;
        return std::nullopt;
    }
    if (document->name != top) {
        problem = QStringLiteral("数据格式有误！");
        return std::nullopt;
    }
    if (document->children.isEmpty()) {
        problem = QStringLiteral("没有数据！");
        return std::nullopt;
    }
    return document;
}

QString recordLabel(int position, const QString &record)
{
    constexpr qsizetype shown = 60;
    const QString text = XmlText::allowedOnly(record).simplified();
    return QStringLiteral("第%1条：").arg(position) + text.left(shown) + (text.size() > shown ? QStringLiteral("……") : QString());
}

QString setAsideText(const QStringList &labels)
{
    return QStringLiteral("以下记录格式有误，没有读入：\r\n") + labels.join(QStringLiteral("\r\n"));
}

} // namespace ExchangeFile
