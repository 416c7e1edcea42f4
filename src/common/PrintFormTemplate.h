#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <Qt>

#include <optional>

// One positioned box of a print form: a field filled per page, or a fixed text. Measures in
// millimetres from the page's top left corner, the font size in points.
struct PrintFormBox
{
    QString field; // empty for a fixed text
    QString text;  // the fixed text
    double x = 0;
    double y = 0;
    double width = 40;
    double height = 10;
    QString font = QStringLiteral("宋体");
    double size = 12;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // Above 0: each character centred in its own cell this wide, for the postcode squares.
    double pitch = 0;

    bool operator==(const PrintFormBox &other) const = default;
};

// A print form of positioned boxes on a page of a given size, kept as an XML file the owner
// edits inside the program. Envelopes and waybills print from one.
class PrintFormTemplate
{
public:
    double pageWidth = 220; // mm
    double pageHeight = 110;
    QList<PrintFormBox> boxes;

    // The envelope form beside the program.
    static QString envelopePath();
    // The envelope's fields: postcode, address, company, name, salutation, mobile, telephone.
    static const QStringList &envelopeFields();

    // Nothing, with the reason, when the file is missing or not a form.
    static std::optional<PrintFormTemplate> load(const QString &path, QString *error = nullptr);
    static std::optional<PrintFormTemplate> fromBytes(const QByteArray &bytes, QString *error = nullptr);
    // Written as UTF-8 whatever the file declared before, and read back before it counts as
    // saved: false, with the reason, when what was written does not read back alike.
    bool save(const QString &path, QString *error = nullptr) const;
    QByteArray toBytes() const;

    // What a box shows for one page's values.
    static QString textOf(const PrintFormBox &box, const QHash<QString, QString> &values);

    static QString alignmentName(Qt::Alignment alignment); // "left", "center", "right"
    static Qt::Alignment alignmentOf(const QString &name);

    bool operator==(const PrintFormTemplate &other) const = default;
};
