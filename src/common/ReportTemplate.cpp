#include "ReportTemplate.h"

#include "Decimal.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

namespace {

using Rows = QList<const ReportTemplate::Row *>;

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
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return html;
}

QString groupThousands(const QString &plain)
{
    const bool negative = plain.startsWith(QLatin1Char('-'));
    QString digits = negative ? plain.mid(1) : plain;
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    qsizetype end = point < 0 ? digits.size() : point;
    for (qsizetype at = end - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return negative ? QLatin1Char('-') + digits : digits;
}

class Renderer
{
public:
    Renderer(const QString &source, const ReportTemplate::Data &data) : m_source(source), m_data(data) {}

    QString run() { return block(0, m_source.size(), {}); }

private:
    const QList<ReportTemplate::Row> *rowsOf(const QString &section) const
    {
        if (section.compare(QLatin1String("Master"), Qt::CaseInsensitive) == 0)
            return &m_data.master;
        if (section.compare(QLatin1String("Detail"), Qt::CaseInsensitive) == 0)
            return &m_data.detail;
        return nullptr;
    }

    // The key value a Detail block inside a Master row keeps to; invalid for no such filter.
    QVariant masterKey(const QString &section, const Rows &rows) const
    {
        if (m_data.detailKey.isEmpty() || section.compare(QLatin1String("Detail"), Qt::CaseInsensitive) != 0)
            return {};
        for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
            const ReportTemplate::Row *first = m_data.master.constData();
            if (*row >= first && *row < first + m_data.master.size()) {
                const QVariant key = lookup(m_data.detailKey, {*row}, {});
                return key.isValid() ? key : QVariant(QString());
            }
        }
        return {};
    }

    QString block(qsizetype from, qsizetype to, const Rows &rows)
    {
        QString out;
        qsizetype at = from;
        while (at < to) {
            const qsizetype open = m_source.indexOf(QLatin1String("{{"), at);
            if (open < 0 || open >= to) {
                out += QStringView(m_source).mid(at, to - at);
                break;
            }
            out += QStringView(m_source).mid(at, open - at);
            const qsizetype close = m_source.indexOf(QLatin1String("}}"), open + 2);
            if (close < 0 || close + 2 > to) {
                out += QStringView(m_source).mid(open, to - open);
                break;
            }
            const QString tag = m_source.mid(open + 2, close - open - 2).trimmed();
            at = close + 2;
            if (tag.startsWith(QLatin1Char('#'))) {
                const QString section = tag.mid(1).trimmed();
                const QString endTag = QLatin1String("{{/") + section + QLatin1String("}}");
                qsizetype end = m_source.indexOf(endTag, at, Qt::CaseInsensitive);
                if (end < 0 || end > to)
                    end = to; // an unclosed section runs to the end of its block
                if (const auto *sectionRows = rowsOf(section)) {
                    const QVariant key = masterKey(section, rows);
                    for (const ReportTemplate::Row &row : *sectionRows) {
                        if (key.isValid() && lookup(m_data.detailKey, {&row}, {}) != key)
                            continue;
                        out += block(at, end, Rows(rows) << &row);
                    }
                }
                at = qMin(to, end + endTag.size());
                continue;
            }
            if (tag.startsWith(QLatin1Char('/')))
                continue;
            const qsizetype bar = tag.indexOf(QLatin1Char('|'));
            const QString name = (bar < 0 ? tag : tag.left(bar)).trimmed();
            const QString format = bar < 0 ? QString() : tag.mid(bar + 1).trimmed();
            out += escaped(ReportTemplate::formatValue(lookup(name, rows, m_data.variables), format));
        }
        return out;
    }

    const QString &m_source;
    const ReportTemplate::Data &m_data;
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
    return fromText(QString::fromUtf8(file.readAll()));
}

ReportTemplate ReportTemplate::fromText(const QString &html)
{
    ReportTemplate report;
    report.m_source = html;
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
    return Renderer(m_source, data).run();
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
    static const QRegularExpression number(QStringLiteral("^(#,##)?0(?:\\.(0*)(#*))?$"));
    const QRegularExpressionMatch numeric = number.match(format);
    if (numeric.hasMatch()) {
        const int fixed = int(numeric.capturedLength(2));
        const int places = fixed + int(numeric.capturedLength(3));
        const auto amount = Decimal::fromStored(value, places);
        if (!amount || !amount->isValid())
            return value.toString();
        QString text = amount->toText(places);
        for (int optional = places - fixed; optional > 0 && text.endsWith(QLatin1Char('0')); --optional)
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        return numeric.capturedLength(1) > 0 ? groupThousands(text) : text;
    }
    QDateTime when = value.toDateTime();
    if (!when.isValid()) {
        const QString text = value.toString().trimmed();
        when = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!when.isValid())
            when = QDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    }
    return when.isValid() ? when.toString(format) : value.toString();
}
