#pragma once

#include <QList>
#include <QString>

// The further directories a customer belongs to (S_CustomInfo.MyDbField3): every ClassId in
// decimal digits between double quotes, followed by a comma, one after the other ("3","12",).
// The quotes keep 3 from matching inside 13 when a list is searched for one item.
namespace BelongList {

QString item(int classId);
QString encode(const QList<int> &classIds);
// The ids in stored order; anything that is not a whole item is passed over.
QList<int> decode(const QString &list);
bool contains(const QString &list, int classId);

} // namespace BelongList
