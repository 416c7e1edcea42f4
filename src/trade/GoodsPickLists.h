#pragma once

#include <QString>
#include <QStringList>

// The goods editor's pick lists beside the program: units (GoodsUnit.ini) and display places
// (GoodsWhere.ini). A value typed into a goods that is not in its list joins it.
namespace GoodsPickLists {

QString unitFile();
QString placeFile();

// Items in the order of a sorted list: Chinese by pinyin, letters without regard to case.
QStringList sorted(QStringList items);

// When text is not blank and not yet one of items, adds it as typed (in sorted place) and
// writes the whole list to path. False when the write failed (error then says why).
bool remember(const QString &path, QStringList &items, const QString &text, QString *error = nullptr);

} // namespace GoodsPickLists
