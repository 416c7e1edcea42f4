#include "devices/ExchangeFile.h"

#include "common/PhoneBookPacket.h"
#include "common/PhoneText.h"
#include "common/XmlText.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>

namespace ExchangeFile {

namespace {

bool isNameStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_';
}

bool isNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return isNameStart(c) || (u >= u'0' && u <= u'9') || u == u'.' || u == u'-';
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// A start, end or empty-element tag, with its name and where it ends.
struct Tag
{
    enum Kind { Start, End, Empty } kind = Start;
    QStringView name;
    qsizetype end = 0;
};

// The tag that begins at at, if any: a name, attributes up to '>' in a start tag, blanks only
// in an end tag. It looks no further than the next '<' or '>', so a reader that moves on to
// the next '<' after a miss reads each character a bounded number of times.
std::optional<Tag> tagAt(QStringView text, qsizetype at)
{
    const qsizetype size = text.size();
    qsizetype i = at + 1;
    const bool closing = i < size && text[i] == u'/';
    if (closing)
        ++i;
    if (i >= size || !isNameStart(text[i]))
        return std::nullopt;
    const qsizetype nameStart = i;
    while (i < size && isNameChar(text[i]))
        ++i;
    const QStringView name = text.sliced(nameStart, i - nameStart);
    if (i < size && !isBlank(text[i]) && text[i] != u'/' && text[i] != u'>')
        return std::nullopt;
    qsizetype lastSign = -1;
    while (i < size && text[i] != u'>' && text[i] != u'<') {
        if (!isBlank(text[i]))
            lastSign = i;
        ++i;
    }
    if (i >= size || text[i] != u'>')
        return std::nullopt;
    const bool empty = lastSign >= 0 && text[lastSign] == u'/';
    if (closing && lastSign >= 0)
        return std::nullopt;
    return Tag{closing ? Tag::End : empty ? Tag::Empty : Tag::Start, name, i + 1};
}

// The first occurrence of a fixed text from a position on; a search that found nothing is not
// repeated further on, so an unclosed comment costs one scan, not one per comment.
class Finder
{
public:
    Finder(QStringView text, QStringView needle) : m_text(text), m_needle(needle) {}
    qsizetype from(qsizetype at)
    {
        // The last search found nothing in [m_searched, m_hit) or, with no hit, to the end.
        if (m_searched >= 0 && at >= m_searched && (m_hit < 0 || at <= m_hit))
            return m_hit;
        m_searched = at;
        m_hit = m_text.indexOf(m_needle, at);
        return m_hit;
    }

private:
    QStringView m_text;
    QStringView m_needle;
    qsizetype m_searched = -1;
    qsizetype m_hit = -1;
};

// How a record's text begins, as a label shows it.
QString shown(const QString &record)
{
    constexpr qsizetype shownLength = 60;
    const QString text = XmlText::allowedOnly(record).simplified();
    return text.left(shownLength) + (text.size() > shownLength ? QStringLiteral("……") : QString());
}

bool isXmlChar(char32_t code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) || (code >= 0xE000 && code <= 0xFFFD)
           || (code >= 0x10000 && code <= 0x10FFFF);
}

// What referenceAt has looked at past its '&' on this thread.
thread_local quint64 lookedAhead = 0;

// The character a reference at at stands for and the reference's length; only what a writer
// that escapes would write counts ("&#0;" typed into a name stays as typed).
std::optional<std::pair<char32_t, qsizetype>> referenceAt(QStringView text, qsizetype at)
{
    // No reference reaches further past its '&' ("&#1114111;" is nine): looking no further keeps
    // a run of '&' without ';' linear.
    constexpr qsizetype longest = 10;
    const QStringView ahead = text.sliced(at + 1, qMin(longest, text.size() - at - 1));
    const qsizetype found = ahead.indexOf(u';');
    lookedAhead += quint64(found < 0 ? ahead.size() : found + 1);
    if (found < 0)
        return std::nullopt;
    const qsizetype end = at + 1 + found;
    const QStringView body = text.sliced(at + 1, end - at - 1);
    static const std::pair<QLatin1String, char32_t> named[] = {{QLatin1String("amp"), U'&'}, {QLatin1String("lt"), U'<'},
                                                               {QLatin1String("gt"), U'>'},  {QLatin1String("quot"), U'"'},
                                                               {QLatin1String("apos"), U'\''}};
    for (const auto &[name, character] : named) {
        if (body == name)
            return std::pair{character, end - at + 1};
    }
    if (body.size() < 2 || body[0] != u'#')
        return std::nullopt;
    const bool hex = body[1] == u'x';
    const QStringView digits = body.sliced(hex ? 2 : 1);
    if (digits.isEmpty() || digits.size() > (hex ? 6 : 7))
        return std::nullopt;
    for (const QChar c : digits) {
        if (!(c.isDigit() && c.unicode() < 0x80) && !(hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))))
            return std::nullopt;
    }
    const char32_t code = digits.toUInt(nullptr, hex ? 16 : 10);
    if (!isXmlChar(code))
        return std::nullopt;
    return std::pair{code, end - at + 1};
}

// A field's text as it was typed: the references a writer that escapes would have written are
// read back; everything else, markup included, is the text.
QString fieldText(QStringView raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size();) {
        const QChar c = raw[i];
        if (c == u'\r') {
            out += u'\n';
            i += i + 1 < raw.size() && raw[i + 1] == u'\n' ? 2 : 1;
        } else if (const auto reference = c == u'&' ? referenceAt(raw, i) : std::nullopt) {
            out += QString::fromUcs4(&reference->first, 1);
            i += reference->second;
        } else {
            out += c;
            ++i;
        }
    }
    return XmlText::allowedOnly(out);
}

// Whether a field's text closes a tag it did not open: then the field ended early at its own
// end tag typed into a text, and took in markup of the record.
bool closesOutside(QStringView raw, const Format &format)
{
    QHash<QStringView, int> open;
    for (qsizetype at = raw.indexOf(u'<'); at >= 0;) {
        const std::optional<Tag> tag = tagAt(raw, at);
        if (tag && tag->kind == Tag::Start) {
            ++open[tag->name];
        } else if (tag && tag->kind == Tag::End && tag->name != format.record && tag->name != format.top) {
            int &opened = open[tag->name];
            if (opened == 0)
                return true;
            --opened;
        }
        at = raw.indexOf(u'<', tag ? tag->end : at + 1);
    }
    return false;
}

// One pass over a document or a record line. Every end tag is listed first, by name, so that a
// field's end is found without searching the rest of the text again for each field.
class Reader
{
public:
    Reader(QStringView text, const Format &format)
        : m_text(text), m_format(format), m_commentEnd(text, u"-->"), m_instructionEnd(text, u"?>"), m_declarationEnd(text, u">")
    {
        for (qsizetype at = text.indexOf(QLatin1String("</")); at >= 0; at = text.indexOf(QLatin1String("</"), at + 1)) {
            if (const std::optional<Tag> tag = tagAt(text, at); tag && tag->kind == Tag::End)
                m_ends[tag->name].append({at, tag->end});
        }
        const QString recordStart = QLatin1Char('<') + format.record;
        for (qsizetype at = text.indexOf(recordStart); at >= 0; at = text.indexOf(recordStart, at + 1)) {
            if (const std::optional<Tag> tag = tagAt(text, at); tag && tag->kind != Tag::End && tag->name == format.record)
                m_recordStarts.append(at);
        }
        // The document ends at its last end tag, unless records follow it: then the file was cut
        // short and that tag is stray markup between records.
        m_documentEnd = lastEndTag(QString(format.top));
        if (!m_recordStarts.isEmpty() && m_recordStarts.constLast() > m_documentEnd)
            m_documentEnd = -1;
    }

    // Past blanks, comments, processing instructions and a document type between elements.
    qsizetype skipBetween(qsizetype at)
    {
        const qsizetype size = m_text.size();
        while (at < size) {
            if (isBlank(m_text[at])) {
                ++at;
                continue;
            }
            const QStringView rest = m_text.sliced(at);
            qsizetype end = -1;
            if (rest.startsWith(QLatin1String("<!--")))
                end = after(m_commentEnd.from(at + 4), 3);
            else if (rest.startsWith(QLatin1String("<?")))
                end = after(m_instructionEnd.from(at + 2), 2);
            else if (rest.startsWith(QLatin1String("<!DOCTYPE")))
                end = after(m_declarationEnd.from(at), 1);
            if (end < 0)
                return at;
            at = end;
        }
        return at;
    }

    // The first end tag of name from at on: where it begins and ends.
    std::optional<std::pair<qsizetype, qsizetype>> endTag(QStringView name, qsizetype at) const
    {
        const auto ends = m_ends.constFind(name);
        if (ends == m_ends.cend())
            return std::nullopt;
        const auto first = std::lower_bound(ends->cbegin(), ends->cend(), at, [](const auto &end, qsizetype from) { return end.first < from; });
        if (first == ends->cend())
            return std::nullopt;
        return *first;
    }

    qsizetype lastEndTag(QStringView name) const
    {
        const auto ends = m_ends.constFind(name);
        return ends == m_ends.cend() ? -1 : ends->constLast().first;
    }

    enum class Health {
        Sound,
        // Well-formed, but a text may have closed its own field: the record is set aside.
        Ambiguous,
        // Markup no writer of the format writes: the record is set aside, and where it really
        // ended is not known.
        Broken,
    };
    struct Body
    {
        QList<Element> fields;
        Health health = Health::Sound;
        qsizetype contentEnd = 0; // where its content ends: its end tag, or where it stopped
        qsizetype end = 0;        // where the next thing begins
    };

    // A record's content from at: fields up to the record's end tag. alone: the content is all
    // there is (an app line), so the end of the text ends it.
    Body readBody(qsizetype at, bool alone)
    {
        Body body;
        const qsizetype size = m_text.size();
        const auto broken = [&body] { body.health = Health::Broken; };
        const qsizetype topEnd = alone ? -1 : m_documentEnd;
        while (true) {
            at = skipBetween(at);
            if (at >= size) {
                if (!alone)
                    broken();
                body.contentEnd = body.end = size;
                break;
            }
            const std::optional<Tag> tag = m_text[at] == u'<' ? tagAt(m_text, at) : std::nullopt;
            if (!tag) {
                // Text beside the fields.
                broken();
                at = nextTag(at + 1);
                continue;
            }
            if (!alone && (tag->name == m_format.record ? tag->kind != Tag::End : at == topEnd)) {
                // The next record, or the document's end: this one was never closed.
                broken();
                body.contentEnd = body.end = at;
                break;
            }
            if (tag->kind == Tag::End) {
                if (!alone && tag->name == m_format.record) {
                    body.contentEnd = at;
                    body.end = tag->end;
                    break;
                }
                broken();
                at = tag->end;
                continue;
            }
            if (alone && tag->name == m_format.record) {
                broken();
                at = tag->end;
                continue;
            }
            if (tag->kind == Tag::Empty) {
                body.fields.append({nameOf(tag->name), {}, {}});
                at = tag->end;
                continue;
            }
            if (m_format.escaped && !alone) {
                // A text holds no '<': the field ends at the next tag, or it was left open.
                const qsizetype next = nextTag(tag->end);
                const std::optional<Tag> close = next < size ? tagAt(m_text, next) : std::nullopt;
                if (!close || close->kind != Tag::End || close->name != tag->name) {
                    broken();
                    at = next;
                    continue;
                }
                body.fields.append({nameOf(tag->name), fieldText(m_text.sliced(tag->end, next - tag->end)), {}});
                at = close->end;
                continue;
            }
            // Inside a field only its own end tag is markup.
            const auto close = endTag(tag->name, tag->end);
            if (!close) {
                broken();
                at = tag->end;
                continue;
            }
            const QStringView raw = m_text.sliced(tag->end, close->first - tag->end);
            body.fields.append({nameOf(tag->name), fieldText(raw), {}});
            if (closesOutside(raw, m_format) && body.health == Health::Sound)
                body.health = Health::Ambiguous;
            at = close->second;
        }
        if (body.health == Health::Sound && comesAgain(body.fields))
            body.health = Health::Ambiguous;
        return body;
    }

    // The records of the top element's content from at; empty: how many empty records it passed over.
    QList<Element> readRecords(qsizetype at, QStringList &setAside, int &empty)
    {
        QList<Element> records;
        const qsizetype size = m_text.size();
        const qsizetype topEnd = m_documentEnd;
        int position = 0;
        bool afterBroken = false;
        qsizetype strayFrom = -1;
        const auto endStray = [&](qsizetype to) {
            if (strayFrom < 0)
                return;
            setAside << strayLabel(position, m_text.sliced(strayFrom, to - strayFrom).toString());
            strayFrom = -1;
            afterBroken = !m_format.escaped;
        };
        while ((at = skipBetween(at)) < size) {
            const std::optional<Tag> tag = m_text[at] == u'<' ? tagAt(m_text, at) : std::nullopt;
            if (tag && tag->kind == Tag::End && at == topEnd) {
                endStray(at);
                return records;
            }
            if (tag && tag->kind != Tag::End && tag->name != m_format.record) {
                // Another element the writer put among the records is skipped, unless records
                // lie inside it.
                const auto close = tag->kind == Tag::Empty ? std::pair{at, tag->end} : endTag(tag->name, tag->end);
                if (close && !holdsRecordTag(tag->end, close->first)) {
                    at = close->second;
                    continue;
                }
            }
            if (!tag || tag->name != m_format.record || tag->kind == Tag::End) {
                if (strayFrom < 0)
                    strayFrom = at;
                at = tag ? tag->end : nextTag(at + 1);
                continue;
            }
            endStray(at);
            Body body;
            if (tag->kind == Tag::Empty)
                body.contentEnd = body.end = tag->end;
            else
                body = readBody(tag->end, false);
            if (body.health == Health::Sound && holdsNothing(body.fields)) {
                // An empty record holds no contact and no message: it is passed over as if it
                // were not there, so it neither counts nor clears a doubt.
                ++empty;
                at = body.end;
                continue;
            }
            ++position;
            const QStringView content = m_text.sliced(tag->end, body.contentEnd - tag->end);
            if (body.health != Health::Sound) {
                // A record cut off at its start tag holds nothing to name.
                if (!content.trimmed().isEmpty())
                    setAside << recordLabel(position, content.toString());
            } else if (afterBroken) {
                setAside << doubtfulLabel(position, content.toString());
            } else {
                records.append({m_format.record, {}, body.fields});
            }
            afterBroken = !m_format.escaped && body.health == Health::Broken;
            at = body.end;
        }
        endStray(size);
        return records;
    }

private:
    // One string a name, shared by every field of that name.
    QString nameOf(QStringView name)
    {
        auto known = m_names.find(name);
        if (known == m_names.end())
            known = m_names.insert(name, name.toString());
        return *known;
    }

    bool holdsRecordTag(qsizetype from, qsizetype to) const
    {
        const auto start = std::lower_bound(m_recordStarts.cbegin(), m_recordStarts.cend(), from);
        const auto end = endTag(QString(m_format.record), from);
        return (start != m_recordStarts.cend() && *start < to) || (end && end->first < to);
    }

    static qsizetype after(qsizetype found, qsizetype length) { return found < 0 ? -1 : found + length; }

    qsizetype nextTag(qsizetype from) const
    {
        const qsizetype next = m_text.indexOf(u'<', from);
        return next < 0 ? m_text.size() : next;
    }

    bool holdsNothing(const QList<Element> &fields) const
    {
        return std::none_of(fields.cbegin(), fields.cend(), [this](const Element &field) {
            return (m_format.known.isEmpty() || m_format.known.contains(field.name)) && !field.text.trimmed().isEmpty();
        });
    }

    bool comesAgain(const QList<Element> &fields) const
    {
        QHash<QString, int> seen;
        for (const Element &field : fields) {
            const auto single = [&field](QLatin1String name) { return field.name == name; };
            if (++seen[field.name] > 1 && (!m_format.repeats || std::any_of(m_format.single.cbegin(), m_format.single.cend(), single)))
                return true;
        }
        return false;
    }

    static QString strayLabel(int position, const QString &text)
    {
        const QString place = position == 0 ? QStringLiteral("第1条之前：") : QStringLiteral("第%1条之后：").arg(position);
        return place + shown(text);
    }

    static QString doubtfulLabel(int position, const QString &record)
    {
        return QStringLiteral("第%1条（跟在有误的内容之后，可能是其中的文字）：").arg(position)
               + shown(record);
    }

    QStringView m_text;
    const Format &m_format;
    QHash<QStringView, QList<std::pair<qsizetype, qsizetype>>> m_ends;
    QList<qsizetype> m_recordStarts;
    qsizetype m_documentEnd = -1; // the top element's end tag, -1 when the file has none
    QHash<QStringView, QString> m_names;
    Finder m_commentEnd;
    Finder m_instructionEnd;
    Finder m_declarationEnd;
};

QString fileNotice(const QString &path, const QByteArray &encoding)
{
    const QString name = QFileInfo(path).fileName();
    const QString code = QString::fromLatin1(encoding);
    return QStringLiteral("文件%1声明的编码是%2，但其中有不是%2编码的字节，读不出的字已换成“?”，请核对这些记录。").arg(name, code);
}

} // namespace

const Format &phoneBook()
{
    // The bridge writes customname once, always; everything else once per entry of the phone.
    static const Format format{QLatin1String("downloadpb"), QLatin1String("pbrec"), true, {QLatin1String("customname")}, false,
                               PhoneBookPacket::fieldNames()};
    return format;
}

const Format &messages()
{
    // Written by the program itself: the bridge's texts in Base64, the apps' lines escaped.
    static const Format format{QLatin1String("downloadsms"), QLatin1String("smsrec"), false, {}, true, {}};
    return format;
}

const Format &agentMessages()
{
    static const Format format{QLatin1String("SMSResult"), QLatin1String("SMSRec"), false, {}, false, {}};
    return format;
}

quint64 referenceLookAhead()
{
    return lookedAhead;
}

std::optional<Element> readRecord(const QString &content, const Format &format)
{
    Reader reader(content, format);
    const Reader::Body body = reader.readBody(0, true);
    if (body.health != Reader::Health::Sound)
        return std::nullopt;
    return Element{format.record, {}, body.fields};
}

QString writeFields(const Element &record)
{
    QString out;
    for (const Element &field : record.children)
        out += QLatin1Char('<') + field.name + QLatin1Char('>') + XmlEscape(field.text).replace(QLatin1Char('\r'), QLatin1String("&#13;"))
               + QStringLiteral("</") + field.name + QLatin1Char('>');
    return out;
}

std::optional<Element> load(const QString &path, const Format &format, QString &error, Notes *notes)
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
    Reader reader(text, format);
    const qsizetype start = reader.skipBetween(0);
    const std::optional<Tag> top = start < text.size() && text.at(start) == u'<' ? tagAt(text, start) : std::nullopt;
    if (!top || top->kind == Tag::End) {
        // Not a document of records at all: the reader's own error says what it is.
        QXmlStreamReader xml(text);
        while (!xml.atEnd())
            xml.readNext();
        error = xml.hasError() ? xml.errorString() : QStringLiteral("没有数据！");
        return std::nullopt;
    }
    Element document{top->name.toString(), {}, {}};
    QStringList setAside;
    int empty = 0;
    if (top->kind == Tag::Start && top->name == format.top)
        document.children = reader.readRecords(top->end, setAside, empty);
    if (document.children.isEmpty() && setAside.isEmpty()) {
        // Nothing to keep and nothing to name: a document the reader cannot read says so.
        QXmlStreamReader xml(text);
        while (!xml.atEnd())
            xml.readNext();
        if (xml.hasError()) {
            error = xml.errorString();
            return std::nullopt;
        }
    }
    if (notes) {
        notes->emptyRecords += empty;
        if (!setAside.isEmpty()) {
            notes->setAside << setAside;
            notes->notices << setAsideText(setAside);
        }
        if (decoded.invalid)
            notes->notices << fileNotice(path, decoded.encoding);
    }
    if (decoded.invalid) {
        for (Element &record : document.children) {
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

std::optional<Element> records(const QString &path, const Format &format, QString &problem, Notes *notes)
{
    QString error;
    Notes own;
    Notes &read = notes ? *notes : own;
    const int emptyBefore = read.emptyRecords;
    std::optional<Element> document = load(path, format, error, &read);
    if (!document) {
        problem = error;
        return std::nullopt;
    }
    if (document->name != format.top) {
        problem = QStringLiteral("数据格式有误！");
        return std::nullopt;
    }
    if (document->children.isEmpty() && read.emptyRecords == emptyBefore) {
        problem = QStringLiteral("没有数据！");
        return std::nullopt;
    }
    return document;
}

QString recordLabel(int position, const QString &record)
{
    return QStringLiteral("第%1条：").arg(position) + shown(record);
}

QString setAsideText(const QStringList &labels)
{
    return QStringLiteral("以下记录格式有误，没有读入：\r\n") + labels.join(QStringLiteral("\r\n"));
}

} // namespace ExchangeFile
