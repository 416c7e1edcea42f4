/*
 * Stores a list of class ids as text and reads it back; encode() and contains() both build on
 * item(), so they agree on an entry's form.
 */
#include "BelongList.h"

#include <QRegularExpression>

namespace BelongList {

QString item(int classId)
{
    return QLatin1Char('"') + QString::number(classId) + QStringLiteral("\",");
}

QString encode(const QList<int> &classIds)
{
    QString out;
    for (int id : classIds)
        out += item(id);
    return out;
}

QList<int> decode(const QString &list)
{
    static const QRegularExpression items(QStringLiteral("\"(\\d+)\","));
    QList<int> out;
    auto it = items.globalMatch(list);
    // Digits too large for an int come out as 0.
    while (it.hasNext())
        out.append(it.next().captured(1).toInt());
    return out;
}

bool contains(const QString &list, int classId)
{
    return list.contains(item(classId));
}

} // namespace BelongList
