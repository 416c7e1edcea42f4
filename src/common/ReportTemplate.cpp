/*
 * Fills HTML templates with report data in two stages. The text is first parsed into a tree of
 * text, field and section nodes, together with a problem text if the sections are badly nested.
 * Rendering then walks the tree, repeats each section's children once per row and passes down the
 * list of enclosing rows, innermost last. Each field is looked up in those rows and then in the
 * variables, formatted, and only then escaped for HTML.
 */
#include "ReportTemplate.h"

#include "Decimal.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace {

using Rows = QList<const ReportTemplate::Row *>;

// Keys are compared one by one because a hash lookup would regard case. A name found nowhere gives
// an invalid QVariant, which formatValue() turns into empty text and the key handling reads as "no
// key".
QVariant lookup(const QString &name, const Rows &rows, const QHash<QString, QString> &variables)
{
    // The innermost row first: a detail line's field hides the master's of the same name.
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        for (auto it = (*row)->cbegin(); it != (*row)->cend(); ++it) {
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.value();
        }
    }
    for (auto it = variables.cbegin(); it != variables.cend(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return {};
}

QString escaped(const QString &text)
{
    // Escaping comes first, otherwise the inserted <br> would be escaped as well. CR LF is
    // replaced before the single LF so that no CR is left behind.
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return html;
}

QString groupThousands(const QString &plain)
{
    // The sign is set aside so that it is not counted as a digit: -123456 would otherwise become
    // -,123,456.
    const bool negative = plain.startsWith(QLatin1Char('-'));
    QString digits = negative ? plain.mid(1) : plain;
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    qsizetype end = point < 0 ? digits.size() : point;
    // Goes from the decimal point to the left, so a comma put in does not move the places still to
    // come: 1234567.5 gets one at 4, then one at 1, and becomes 1,234,567.5.
    for (qsizetype at = end - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return negative ? QLatin1Char('-') + digits : digits;
}

using Node = ReportTemplate::Node;

bool isSection(const QString &name, const char *which)
{
    return name.compare(QLatin1String(which), Qt::CaseInsensitive) == 0;
}

int lineAt(const QString &source, qsizetype at)
{
    return int(QStringView(source).left(at).count(u'\n')) + 1;
}

// The tags of a template as a tree; a problem with its line when the sections do not nest as
// the renderer allows.
QList<Node> parse(const QString &source, QString &problem)
{
    // A section whose closing tag has not been met yet, with the offset of its opening tag for the
    // error message.
    struct Open
    {
        Node node;
        qsizetype at;
    };
    QList<Open> stack;
    QList<Node> top;
    // New nodes go into the innermost open section, or to the top level when none is open.
    const auto into = [&]() -> QList<Node> & { return stack.isEmpty() ? top : stack.last().node.children; };
    const auto addText = [&](QStringView text) {
        if (text.isEmpty())
            return;
        QList<Node> &nodes = into();
        // Text on both sides of an ignored closing tag is joined into one node.
        if (!nodes.isEmpty() && nodes.last().kind == Node::Kind::Text)
            nodes.last().text += text;
        else
            nodes << Node{Node::Kind::Text, text.toString(), {}, {}};
    };
    qsizetype at = 0;
    const qsizetype size = source.size();
    while (at < size) {
        const qsizetype open = source.indexOf(QLatin1String("{{"), at);
        const qsizetype close = open < 0 ? -1 : source.indexOf(QLatin1String("}}"), open + 2);
        // Without a complete tag the rest of the source, a lone {{ included, is plain text.
        if (close < 0) {
            addText(QStringView(source).mid(at));
            break;
        }
        addText(QStringView(source).mid(at, open - at));
        const QString tag = source.mid(open + 2, close - open - 2).trimmed();
        at = close + 2;
        if (tag.startsWith(QLatin1Char('#'))) {
            const QString name = tag.mid(1).trimmed();
            // Only a Detail block inside a Master block: any other nesting repeats a block once
            // per row of every block around it.
            if (!stack.isEmpty()) {
                const QString outer = stack.last().node.text;
                const bool detailInMaster = isSection(name, "Detail") && isSection(outer, "Master") && stack.size() == 1;
                if (!detailInMaster) {
                    problem = QStringLiteral("第 %1 行：{{#%2}} 不能放在 {{#%3}} 里。").arg(lineAt(source, open)).arg(name, outer);
                    return {};
                }
            }
            stack << Open{Node{Node::Kind::Section, name, {}, {}}, open};
            continue;
        }
        if (tag.startsWith(QLatin1Char('/'))) {
            const QString name = tag.mid(1).trimmed();
            if (!stack.isEmpty() && stack.last().node.text.compare(name, Qt::CaseInsensitive) == 0) {
                // Taken off the stack before into() is called, so that the finished section lands
                // in its parent and not in itself.
                Node done = stack.takeLast().node;
                into() << done;
            } else if (!stack.isEmpty()) {
                problem = QStringLiteral("第 %1 行：{{/%2}} 之前缺少 {{/%3}}。")
                              .arg(lineAt(source, open))
                              .arg(name, stack.last().node.text);
                return {};
            }
            continue; // a closing tag of no open section says nothing
        }
        // Only the first bar separates: "Total | 0.00" gives the name Total and the format 0.00,
        // and a further bar would belong to the format.
        const qsizetype bar = tag.indexOf(QLatin1Char('|'));
        into() << Node{Node::Kind::Field, (bar < 0 ? tag : tag.left(bar)).trimmed(),
                       bar < 0 ? QString() : tag.mid(bar + 1).trimmed(), {}};
    }
    if (!stack.isEmpty()) {
        const Open &last = stack.last();
        problem = QStringLiteral("第 %1 行：{{#%2}} 没有对应的 {{/%2}}。").arg(lineAt(source, last.at)).arg(last.node.text);
        return {};
    }
    return top;
}

// Keeps a reference to the data and pointers to its rows, so the data must outlive it and its row
// lists must not change meanwhile.
class Renderer
{
public:
    explicit Renderer(const ReportTemplate::Data &data) : m_data(data)
    {
        // A keyed Detail block inside a Master row takes its rows from here, not from a pass
        // over every detail row for every master row.
        if (!m_data.detailKey.isEmpty()) {
            for (const ReportTemplate::Row &row : m_data.detail) {
                // Keys are compared as text, so a number 7 in one table meets "7" in the other. A
                // detail row without the key field enters no list and does not appear in a keyed
                // block.
                const QVariant key = lookup(m_data.detailKey, {&row}, {});
                if (key.isValid())
                    m_detailByKey[key.toString()] << &row;
            }
        }
    }

    void run(const QList<Node> &nodes, const Rows &rows, QString &out)
    {
        for (const Node &node : nodes) {
            switch (node.kind) {
            case Node::Kind::Text:
                out += node.text;
                break;
            case Node::Kind::Field:
                out += escaped(ReportTemplate::formatValue(lookup(node.text, rows, m_data.variables), node.format));
                break;
            case Node::Kind::Section:
                section(node, rows, out);
                break;
            }
        }
    }

private:
    void section(const Node &node, const Rows &rows, QString &out)
    {
        if (isSection(node.text, "Master")) {
            // Each pass gets its own copy of the row list with one row added, so neighbouring
            // passes do not see each other's rows.
            for (const ReportTemplate::Row &row : m_data.master)
                run(node.children, Rows(rows) << &row, out);
            return;
        }
        // A section of any other name puts out nothing, its contents included.
        if (!isSection(node.text, "Detail"))
            return;
        if (!m_data.detailKey.isEmpty() && !rows.isEmpty()) {
            // Inside a master row: the detail rows of its key.
            const QVariant key = lookup(m_data.detailKey, {rows.last()}, {});
            for (const ReportTemplate::Row *row : m_detailByKey.value(key.isValid() ? key.toString() : QString()))
                run(node.children, Rows(rows) << row, out);
            return;
        }
        // Reached without a detail key, or by a Detail block outside any Master block: all detail
        // rows are shown.
        for (const ReportTemplate::Row &row : m_data.detail)
            run(node.children, Rows(rows) << &row, out);
    }

    const ReportTemplate::Data &m_data;
    QHash<QString, QList<const ReportTemplate::Row *>> m_detailByKey;
};

} // namespace

std::optional<ReportTemplate> ReportTemplate::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    ReportTemplate report = fromText(QString::fromUtf8(file.readAll()));
    if (!report.m_problem.isEmpty()) {
        if (error)
            *error = QStringLiteral("报表模板 %1 %2").arg(QFileInfo(path).fileName(), report.m_problem);
        return std::nullopt;
    }
    return report;
}

ReportTemplate ReportTemplate::fromText(const QString &html)
{
    ReportTemplate report;
    report.m_source = html;
    report.m_nodes = parse(html, report.m_problem);
    // The name must come before the content, both in double quotes. If the tag is missing or a
    // side does not read as a number above 0, as with 1.2.3, the default page size stays.
    static const QRegularExpression meta(
        QStringLiteral(R"(<meta\s+name\s*=\s*"page-size"\s+content\s*=\s*"\s*([0-9.]+)\s*[xX× ]\s*([0-9.]+)\s*")"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = meta.match(html);
    if (match.hasMatch()) {
        const double width = match.captured(1).toDouble();
        const double height = match.captured(2).toDouble();
        if (width > 0 && height > 0)
            report.m_pageSize = QSizeF(width, height);
    }
    return report;
}

QString ReportTemplate::render(const Data &data) const
{
    QString out;
    if (m_problem.isEmpty())
        Renderer(data).run(m_nodes, {}, out);
    return out;
}

QString ReportTemplate::formatValue(const QVariant &value, const QString &format)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (format.isEmpty()) {
        if (value.typeId() == QMetaType::Double)
            return Decimal::fromReal(value.toDouble(), 6).shortestText();
        return value.toString();
    }
    // "0" digits always shown, "#" digits only when not zero: 0.## shows 2, 2.5 and 2.25.
    static const QRegularExpression number(QRegularExpression::anchoredPattern(QStringLiteral("(#,##)?0(?:\\.(0*)(#*))?")));
    const QRegularExpressionMatch numeric = number.match(format);
    if (numeric.hasMatch()) {
        const int fixed = int(numeric.capturedLength(2));
        const int places = fixed + int(numeric.capturedLength(3));
        const auto amount = Decimal::fromStored(value, places);
        if (!amount || !amount->isValid())
            return value.toString();
        QString text = amount->toText(places);
        // At most as many zeros are removed as there are optional places: under #,##0.0# the text
        // 1234.50 loses one and ends as 1,234.5. The count also protects the zeros before the
        // point, so 100.00 under 0.## becomes 100.
        for (int optional = places - fixed; optional > 0 && text.endsWith(QLatin1Char('0')); --optional)
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        return numeric.capturedLength(1) > 0 ? groupThousands(text) : text;
    }
    // The variant's own conversion is tried first, then two fixed text patterns, the date alone
    // counting as midnight. A value that is no date is shown as it is.
    QDateTime when = value.toDateTime();
    if (!when.isValid()) {
        const QString text = value.toString().trimmed();
        when = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!when.isValid())
            when = QDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    }
    return when.isValid() ? when.toString(format) : value.toString();
}
