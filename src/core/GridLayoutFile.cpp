/*
 * Stores a grid's column order, widths and visibility in an INI section and applies them to a grid
 * again. write() turns each column into three numbers, read() parses those back into a sorted
 * list, and merge() fits such a list onto the columns a grid really has.
 */
#include "GridLayoutFile.h"

#include <QFileInfo>
#include <QHash>
#include <QSettings>

#include <algorithm>

namespace {

// "position width visible"
QString encode(int position, const GridColumnState &column)
{
    return QStringLiteral("%1 %2 %3").arg(position).arg(column.width).arg(column.hidden ? 0 : 1);
}

} // namespace

namespace GridLayoutFile {

GridLayout read(const QString &path, const QString &section)
{
    if (!QFileInfo::exists(path))
        return {};
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(section);
    struct Entry {
        int position;
        GridColumnState column;
    };
    QList<Entry> entries;
    for (const QString &key : ini.childKeys()) {
        const QStringList parts = ini.value(key).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A value that is not exactly three whole numbers is skipped, so one damaged entry does
        // not spoil the rest. "2 80 1" reads as position 2, width 80, shown; a last number of 0
        // means hidden.
        if (parts.size() != 3)
            continue;
        bool positionOk = false, widthOk = false, visibleOk = false;
        Entry entry{parts.at(0).toInt(&positionOk), {key, parts.at(1).toInt(&widthOk), parts.at(2).toInt(&visibleOk) == 0}};
        if (positionOk && widthOk && visibleOk)
            entries.append(entry);
    }
    // childKeys() does not follow the shown order, so the stored position restores it. Grids
    // sharing a section can store the same position twice; such ties keep their key order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.position < b.position; });
    GridLayout out;
    for (const Entry &entry : std::as_const(entries))
        out.append(entry.column);
    return out;
}

bool write(const QString &path, const QString &section, const GridLayout &layout, QString *error)
{
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(section);
    // Keep the spelling a field already has in the file, so one field never has two keys.
    QHash<QString, QString> existing;
    for (const QString &key : ini.childKeys())
        existing.insert(key.toLower(), key);
    for (int i = 0; i < layout.size(); ++i) {
        const QString key = existing.value(layout.at(i).field.toLower(), layout.at(i).field);
        ini.setValue(key, encode(i, layout.at(i)));
    }
    ini.endGroup();
    // sync() forces the write now, so that status() can reveal a file that cannot be written.
    ini.sync();
    if (ini.status() != QSettings::NoError) {
        if (error)
            *error = ini.status() == QSettings::AccessError ? QStringLiteral("无法写入文件：%1").arg(path)
                                                            : QStringLiteral("文件格式错误：%1").arg(path);
        return false;
    }
    return true;
}

GridLayout merge(const GridLayout &current, const GridLayout &saved)
{
    QHash<QString, int> savedIndex;
    for (int i = 0; i < saved.size(); ++i)
        savedIndex.insert(saved.at(i).field.toLower(), i);

    // The places of the saved fields the grid has, and those fields in saved order.
    QList<int> places;
    QList<int> savedOrder; // indexes into saved
    for (int i = 0; i < current.size(); ++i) {
        const int at = savedIndex.value(current.at(i).field.toLower(), -1);
        if (at >= 0) {
            places.append(i);
            savedOrder.append(at);
        }
    }
    // Sorting the saved indexes while places stays in grid order is what moves the fields. Grid A
    // B C D with saved D X A gives places 0 3 and savedOrder 2 0, sorted to 0 2, and so the result
    // D B C A.
    std::sort(savedOrder.begin(), savedOrder.end());

    QHash<QString, int> currentIndex;
    for (int i = 0; i < current.size(); ++i)
        currentIndex.insert(current.at(i).field.toLower(), i);

    GridLayout out = current;
    for (int k = 0; k < places.size(); ++k) {
        const GridColumnState &stored = saved.at(savedOrder.at(k));
        // Starting from the grid's own column keeps its spelling of the field, and its width when
        // the saved one is 0 or less.
        GridColumnState column = current.at(currentIndex.value(stored.field.toLower()));
        if (stored.width > 0)
            column.width = stored.width;
        column.hidden = stored.hidden;
        out[places.at(k)] = column;
    }
    return out;
}

} // namespace GridLayoutFile
