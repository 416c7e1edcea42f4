/*
 * Locates the two pick list files and keeps their items sorted as values are added.
 */
#include "GoodsPickLists.h"

#include "common/AppPaths.h"
#include "common/PickList.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace GoodsPickLists {

QString unitFile()
{
    return PickList::resolve(AppPaths::file(QStringLiteral("GoodsUnit.ini")));
}

QString placeFile()
{
    return PickList::resolve(AppPaths::file(QStringLiteral("GoodsWhere.ini")));
}

QStringList sorted(QStringList items)
{
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Items equal but for case keep their given order.
    std::stable_sort(items.begin(), items.end(),
                     [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return items;
}

bool remember(const QString &path, QStringList &items, const QString &text, QString *error)
{
    // The comparison is exact, so "KG" joins a list that has "kg".
    if (text.trimmed().isEmpty() || items.contains(text))
        return true;
    // Works on a copy, so items matches the file's old content if the write fails.
    QStringList grown = items;
    grown.append(text);
    grown = sorted(grown);
    if (!PickList::save(path, grown, error))
        return false;
    items = grown;
    return true;
}

} // namespace GoodsPickLists
