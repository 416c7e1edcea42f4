#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the customer grids keep in the program folder besides their layout: the titles of
// hidden columns (temp.ini, one a line) and the default sort (defaultsort.ini).
namespace CustomerGridSettings {

QString hiddenColumnsFile();
QStringList hiddenTitles();
bool writeHiddenTitles(const QStringList &titles, QString *error = nullptr);

QString noSortTitle(); // "无"

struct SortLevel
{
    QString title;      // as chosen; empty when none was stored
    QString field;      // empty for "无"
    bool descending = false;
};

SortLevel sortLevel(int level); // 1 or 2
// The refusal of two levels on one column; none otherwise.
std::optional<QString> sortProblem(const QString &title1, const QString &title2);
// Writes both levels and reloads the data module's sort cache.
bool writeSort(const SortLevel &first, const SortLevel &second);

} // namespace CustomerGridSettings
