#include "devices/ExchangeFile.h"

#include "common/XmlText.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace ExchangeFile {

namespace {

std::optional<Element> parse(const QString &text, QString &error)
{
    QXmlStreamReader reader(text);
    QList<Element> stack;
    std::optional<Element> top;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            stack.append({reader.name().toString(), {}, {}});
            break;
        case QXmlStreamReader::Characters:
            if (!stack.isEmpty())
                stack.last().text += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            Element done = stack.takeLast();
            if (stack.isEmpty())
                top = std::move(done);
            else
                stack.last().children.append(std::move(done));
            break;
        }
        default:
            break;
        }
    }
    if (reader.hasError()) {
        error = reader.errorString();
        return std::nullopt;
    }
    if (!top)
        top = Element();
    return top;
}

// The top element's children one by one: what lies between two records, or a record, that
// is not well-formed alone and cannot be mended costs itself only.
std::optional<Element> parseByRecords(const QString &text, QStringList &setAside)
{
    static const QRegularExpression opening(QStringLiteral("^\\s*(?:<!--.*?-->\\s*)*<([A-Za-z_][A-Za-z0-9._-]*)\\s*>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    // A record ends at its own end tag, never inside the next record of its name.
    static const QRegularExpression record(
        QStringLiteral("<([A-Za-z_][A-Za-z0-9._-]*)\\s*>((?:(?!<\\1[\\s/>]).)*?)</\\1\\s*>"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch root = opening.match(text);
    if (!root.hasMatch())
        return std::nullopt;
    Element top{root.captured(1), {}, {}};
    const qsizetype begin = root.capturedEnd();
    qsizetype end = text.lastIndexOf(QStringLiteral("</") + top.name);
    if (end < begin)
        end = text.size(); // cut short: the records that came whole still count
    const QString body = text.sliced(begin, end - begin);

    int position = 0;
    // shown: how the part is named when it is set aside (a record by what it holds).
    const auto take = [&](const QString &part, const QString &shown, bool isRecord) {
        if (!isRecord && part.trimmed().isEmpty())
            return;
        if (isRecord)
            ++position;
        QString error;
        const std::optional<QString> mended = XmlText::mendContent(part);
        const std::optional<Element> read = mended ? parse(QStringLiteral("<r>") + *mended + QStringLiteral("</r>"), error)
                                                   : std::nullopt;
        if (read)
            top.children.append(read->children);
        else
            setAside << recordLabel(isRecord ? position : position + 1, shown);
    };
    qsizetype at = 0;
    QRegularExpressionMatchIterator records = record.globalMatch(body);
    while (records.hasNext()) {
        const QRegularExpressionMatch match = records.next();
        const QString between = body.sliced(at, match.capturedStart() - at);
        take(between, between, false);
        take(match.captured(), match.captured(2), true);
        at = match.capturedEnd();
    }
    take(body.sliced(at), body.sliced(at), false);
    return top;
}

} // namespace

std::optional<Element> load(const QString &path, QString &error, QStringList *setAside)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return std::nullopt;
    }
    QString text = XmlText::decodeDocument(file.readAll());
    static const QRegularExpression declaration(QStringLiteral("^\\s*<\\?xml[^>]*\\?>"));
    text.remove(declaration);
    std::optional<Element> whole = parse(text, error);
    if (whole)
        return whole;
    // Only a document with records to keep is read in parts; else the reader's error stands.
    QStringList aside;
    std::optional<Element> byRecords = parseByRecords(text, aside);
    if (!byRecords || byRecords->children.isEmpty())
        return std::nullopt;
    error.clear();
    if (setAside)
        *setAside << aside;
    return byRecords;
}

QString childText(const Element &element, QLatin1String name)
{
    for (const Element &child : element.children) {
        if (child.name == name)
            return child.text;
    }
    return {};
}

std::optional<Element> records(const QString &path, QLatin1String top, QString &problem, QStringList *setAside)
{
    QString error;
    std::optional<Element> document = load(path, error, setAside);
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
