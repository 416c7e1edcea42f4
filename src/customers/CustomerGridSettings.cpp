/*
 * Reads and writes two small files whose paths come from AppPaths. The hidden titles go through
 * PickList, the sort through QSettings with one section per level. Both write functions return
 * false on failure and emit settingsChanged only after the file is written. sortProblem is a
 * separate test that writeSort does not run itself, so a caller has to ask it first.
 */
#include "customers/CustomerGridSettings.h"

#include "common/AppPaths.h"
#include "common/PickList.h"
#include "core/DataEvents.h"
#include "core/TDM_ADOConn.h"

#include <QSettings>

namespace CustomerGridSettings {

namespace {

QString sortFile()
{
    return AppPaths::file(QStringLiteral("defaultsort.ini"));
}

QString section(int level)
{
    return QStringLiteral("SORT%1/").arg(level);
}

} // namespace

QString hiddenColumnsFile()
{
    return AppPaths::file(QStringLiteral("temp.ini"));
}

QStringList hiddenTitles()
{
    return PickList::load(hiddenColumnsFile());
}

bool writeHiddenTitles(const QStringList &titles, QString *error)
{
    if (!PickList::save(hiddenColumnsFile(), titles, error))
        return false;
    emit DataEvents::instance()->settingsChanged();
    return true;
}

QString noSortTitle()
{
    return QStringLiteral("无");
}

SortLevel sortLevel(int level)
{
    QSettings ini(sortFile(), QSettings::IniFormat);
    return {ini.value(section(level) + QStringLiteral("FIELDHZ")).toString(),
            ini.value(section(level) + QStringLiteral("FIELDNAME")).toString(),
            ini.value(section(level) + QStringLiteral("SORTTYPE"), 0).toInt() != 0};
}

std::optional<QString> sortProblem(const QString &title1, const QString &title2)
{
    // Both levels may be empty or both "无"; only a real column chosen twice is refused.
    if (title1 == title2 && !title1.isEmpty() && title1 != noSortTitle())
        return QStringLiteral("两个默认排序列不能相同！");
    return std::nullopt;
}

bool writeSort(const SortLevel &first, const SortLevel &second)
{
    {
        QSettings ini(sortFile(), QSettings::IniFormat);
        int level = 1;
        for (const SortLevel &sort : {first, second}) {
            ini.setValue(section(level) + QStringLiteral("FIELDHZ"), sort.title);
            ini.setValue(section(level) + QStringLiteral("FIELDNAME"), sort.title == noSortTitle() ? QString() : sort.field);
            ini.setValue(section(level) + QStringLiteral("SORTTYPE"), sort.descending ? 1 : 0);
            ++level;
        }
        // Writes now, so that status() can report a failed write.
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return false;
    }
    // The block above has closed the ini file, so the sort is reloaded from finished contents
    // before listeners hear of the change.
    DM_ADOConn().loadDefaultSort();
    emit DataEvents::instance()->settingsChanged();
    return true;
}

} // namespace CustomerGridSettings
