/*
 * Keeps the table of bill styles, each a name and a template file, and finds the report page a
 * template stands for. load() reads the table from an ini file or falls back to defaults(), and
 * save() writes it back without checking it, which is the work of check(). names() and
 * templateOf() serve the choice of a style by name. The last choice is kept apart from the table,
 * in an ini file of its own.
 */
#include "BillStyles.h"

#include "FileNames.h"

#include "common/AppPaths.h"
#include "common/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Stands for "no template" in the ini file and in the list of freeTemplates(). In memory that is
// an empty file name; load() and save() convert between the two.
const QString none = QStringLiteral("无");
const QString choiceFile = QStringLiteral("RPStyle.ini");

QString section(int index)
{
    // Sections count from one: index 0 is "Style1".
    return QStringLiteral("Style") + QString::number(index + 1);
}

} // namespace

QString BillStyles::filePath()
{
    return AppPaths::file(fileName());
}

// The order matters: defaults() pairs these with its names by position, and load() takes the one
// at index 5 for the sixth style.
const QStringList &BillStyles::fixedFiles()
{
    static const QStringList files{QStringLiteral("SaleBill.rmf"),  QStringLiteral("SaleBill2.rmf"),
                                   QStringLiteral("SaleBill3.rmf"), QStringLiteral("SaleBill4.rmf"),
                                   QStringLiteral("SmallBill.rmf"), QStringLiteral("SmallBill2.rmf")};
    return files;
}

BillStyles BillStyles::defaults()
{
    BillStyles table;
    const QStringList names{QStringLiteral("样式1"), QStringLiteral("样式2"), QStringLiteral("样式3"),
                            QStringLiteral("样式4"), QStringLiteral("小票1"), QStringLiteral("小票2")};
    // Slots from firstFree on start empty. Both lists are indexed below firstFree, so raising it
    // needs an entry more in each.
    for (int i = 0; i < count; ++i)
        table.styles << (i < firstFree ? Style{names.at(i), fixedFiles().at(i)} : Style{});
    return table;
}

BillStyles BillStyles::load()
{
    return load(filePath());
}

BillStyles BillStyles::load(const QString &path)
{
    // fromFile is not set on this path, and settingsNames() goes by that.
    if (!QFile::exists(path))
        return defaults();
    const IniFile ini = IniFile::load(path);
    BillStyles table;
    table.fromFile = true;
    for (int i = 0; i < count; ++i) {
        const QString file = ini.value(section(i), QStringLiteral("Bill"));
        table.styles << Style{ini.value(section(i), QStringLiteral("Text")), file == none ? QString() : file};
        // Gathered before the sixth style is filled in below, so storedNames holds just what the
        // file itself names.
        if (!table.styles.constLast().name.isEmpty())
            table.storedNames << table.styles.constLast().name;
    }
    // The second receipt was added later: files from before it name five styles.
    Style &sixth = table.styles[5];
    if (sixth.name.isEmpty())
        sixth.name = QStringLiteral("小票2");
    // This also replaces a stored "无", which was turned into an empty name above.
    if (sixth.file.isEmpty())
        sixth.file = fixedFiles().at(5);
    return table;
}

bool BillStyles::save(const QString &path, QString *error) const
{
    // The styles are set into what the file already holds rather than into an empty one.
    IniFile ini = IniFile::load(path);
    for (int i = 0; i < count; ++i) {
        // Every slot is written, even when the list is shorter, so the entry of a style that was
        // dropped does not stay behind.
        const Style style = i < styles.size() ? styles.at(i) : Style{};
        ini.setValue(section(i), QStringLiteral("Text"), style.name);
        ini.setValue(section(i), QStringLiteral("Bill"), style.file.isEmpty() ? none : style.file);
    }
    return ini.save(path, error);
}

QStringList BillStyles::names() const
{
    QStringList names;
    for (const Style &style : styles) {
        // Unnamed slots are left out, so a place in this list is not a slot number: with the
        // seventh slot empty, the eighth comes at index 6.
        if (!style.name.isEmpty())
            names << style.name;
    }
    return names;
}

// The first style of that name counts. A name not found and a style without a template both get
// defaultTemplate().
QString BillStyles::templateOf(const QString &name) const
{
    for (const Style &style : styles) {
        if (style.name == name)
            return style.file.isEmpty() ? defaultTemplate() : style.file;
    }
    return defaultTemplate();
}

QStringList BillStyles::settingsNames() const
{
    // Without a file there are five names with a single "小票", unlike the six of defaults(). With
    // one, the names are those it stores, without a sixth that load() added.
    if (!fromFile)
        return {QStringLiteral("样式1"), QStringLiteral("样式2"), QStringLiteral("样式3"), QStringLiteral("样式4"),
                QStringLiteral("小票")};
    return storedNames;
}

// Gives the first problem found, with the index of the slot to correct, or nothing when the list
// can be kept.
std::optional<BillStyles::Problem> BillStyles::check(const QList<Style> &styles)
{
    for (int i = 0; i < styles.size(); ++i) {
        // A slot below firstFree needs a name in any case, a free one only once it has a template.
        const bool needsName = i < firstFree || !styles.at(i).file.isEmpty();
        if (needsName && styles.at(i).name.isEmpty())
            return Problem{i, QStringLiteral("请填写样式名称！")};
    }
    for (int later = 1; later < styles.size(); ++later) {
        if (styles.at(later).name.isEmpty())
            continue;
        for (int earlier = 0; earlier < later; ++earlier) {
            // The later of two equal names is reported. Case counts here, and unnamed slots are
            // not compared.
            if (styles.at(earlier).name == styles.at(later).name)
                return Problem{later, QStringLiteral("样式名称重复！")};
        }
    }
    return std::nullopt;
}

QStringList BillStyles::freeTemplates(const QString &reportFolder)
{
    // Pages in the report folder that are not offered as bill templates, matched without their
    // ending and in any case.
    static const QStringList others{QStringLiteral("BuyBill"), QStringLiteral("CustomSaleSum"),
                                    QStringLiteral("GoodsSaleSum")};
    QStringList files;
    for (const QFileInfo &file : QDir(reportFolder).entryInfoList({QStringLiteral("*.html")}, QDir::Files)) {
        if (!others.contains(file.completeBaseName(), Qt::CaseInsensitive))
            files << file.fileName();
    }
    std::sort(files.begin(), files.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // Put in after the sorting, so that it stays at the top.
    files.prepend(none);
    return files;
}

QString BillStyles::reportFolder()
{
    return AppPaths::file(QStringLiteral("Report"));
}

QString BillStyles::reportPath(const QString &templateName)
{
    const QString name = templateName.trimmed();
    // The name becomes part of a path in the report folder, so it has to pass as a plain file name
    // first.
    if (!isPlainFileName(name))
        return {};
    // Only these two endings are cut: "SaleBill.rmf" and "SaleBill.html" both lead to
    // "SaleBill.html", while "Bill.v2" becomes "Bill.v2.html".
    const QString base = name.endsWith(QLatin1String(".rmf"), Qt::CaseInsensitive)
                                  || name.endsWith(QLatin1String(".html"), Qt::CaseInsensitive)
                              ? name.left(name.lastIndexOf(QLatin1Char('.')))
                              : name;
    // A name that is nothing but an ending, such as ".rmf", has no page.
    if (base.isEmpty())
        return {};
    return reportFolder() + QLatin1Char('/') + base + QStringLiteral(".html");
}

int BillStyles::lastChoice()
{
    // rememberChoice() writes under the same section and key, spelt exactly like this; changing
    // one place alone would lose the stored choice.
    return IniFile::load(AppPaths::file(choiceFile)).intValue(QStringLiteral("RPStyleSetp"), QStringLiteral("DefaultStyle"), 0);
}

void BillStyles::rememberChoice(int index)
{
    const QString path = AppPaths::file(choiceFile);
    IniFile ini = IniFile::load(path);
    ini.setInt(QStringLiteral("RPStyleSetp"), QStringLiteral("DefaultStyle"), index);
    ini.save(path);
}
