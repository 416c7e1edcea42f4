#pragma once

#include <QHash>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <optional>

// An HTML report of Report/ filled with a bill's data:
//   {{Name}}                 a variable, or a field of the enclosing row; HTML-escaped
//   {{Name|0.00}}            a number with that many decimals ("0", "0.000", "#,##0.00"), or a
//                            date or time in a pattern such as yyyy-MM-dd
//   {{#Master}}…{{/Master}}  repeated for each master row ({{#Detail}} likewise)
// A Detail block may sit inside a Master block; with a detail key it then repeats only the
// detail rows whose key field equals the master row's. Any other section inside a section, and
// a section left open, make the template unusable: problem() says where.
// Names are matched without regard to case, as the database's columns are. A name found nowhere
// is left empty. The page size comes from <meta name="page-size" content="240x140"> (mm).
class ReportTemplate
{
public:
    using Row = QVariantHash;

    struct Data {
        QHash<QString, QString> variables;
        QList<Row> master;
        QList<Row> detail;
        QString detailKey; // empty: every detail row under each master row
    };

    static constexpr double defaultWidth = 240;
    static constexpr double defaultHeight = 140;

    // Nothing, with the reason, when the file cannot be read or its sections are not as above
    // (the reason names the file and the line).
    static std::optional<ReportTemplate> load(const QString &path, QString *error = nullptr);
    static ReportTemplate fromText(const QString &html);

    QString source() const { return m_source; }
    QSizeF pageSizeMm() const { return m_pageSize; }
    // Empty for a usable template, else the line and what is wrong there.
    QString problem() const { return m_problem; }

    // Nothing for a template with a problem; the time is linear in the rows a detail key parts.
    QString render(const Data &data) const;

    struct Node
    {
        enum class Kind { Text, Field, Section };
        Kind kind = Kind::Text;
        QString text;   // the text, the field's name or the section's name
        QString format; // of a field
        QList<Node> children;
    };

    // One value as {{Name|format}} shows it, before escaping.
    static QString formatValue(const QVariant &value, const QString &format);

private:
    QString m_source;
    QList<Node> m_nodes;
    QString m_problem;
    QSizeF m_pageSize{defaultWidth, defaultHeight};
};
