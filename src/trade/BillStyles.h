#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The eight bill styles of the sale editor (BillStyle.ini beside the program): a name shown in
// the style box and the report of Report/ it prints. Styles 1 to 6 have fixed reports, 7 and 8
// a chosen one. Report names keep the old ".rmf" spelling; each means the .html of that name.
class BillStyles
{
public:
    struct Style {
        QString name;
        QString file; // empty for none
        bool operator==(const Style &) const = default;
    };
    static constexpr int count = 8;
    static constexpr int firstFree = 6; // index of style 7

    QList<Style> styles; // always count entries
    bool fromFile = false;
    QStringList storedNames; // the file's non-empty names as written, before the receipt's default

    static QString fileName() { return QStringLiteral("BillStyle.ini"); }
    static QString filePath();
    static QString defaultTemplate() { return QStringLiteral("SaleBill.rmf"); }
    static const QStringList &fixedFiles();

    static BillStyles defaults();
    static BillStyles load();
    static BillStyles load(const QString &path);
    // Text = name, Bill = file (or "无" for none), for all eight.
    bool save(const QString &path, QString *error = nullptr) const;

    // The style box's items: the six default names, or the file's non-empty names in order.
    QStringList names() const;
    // The report of the first style with that name; SaleBill.rmf when none has one.
    QString templateOf(const QString &name) const;
    // The lists "默认零售报表" / "默认批发报表" of the sales settings.
    QStringList settingsNames() const;

    // The style settings' check, in order: a name for styles 1 to 6, a name for 7 and 8 when a
    // file (or "无") is chosen, no name twice. The index to focus and the warning.
    struct Problem {
        int index;
        QString text;
    };
    static std::optional<Problem> check(const QList<Style> &styles);

    // "无" and the reports of the folder a free style may print (Report/*.html but the
    // purchase bill and the statistics summaries), sorted.
    static QStringList freeTemplates(const QString &reportFolder);

    // Report/<name>.html beside the program; empty for a name that is not a plain file name.
    static QString reportPath(const QString &templateName);
    static QString reportFolder();

    // RPStyle.ini [RPStyleSetp] DefaultStyle: the style index last chosen in the editor.
    static int lastChoice();
    static void rememberChoice(int index);
};
