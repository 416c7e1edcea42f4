#pragma once

#include "core/Sql.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// The customer types of S_CustomType and the counts of customers by type, trade, city or
// province. Customers keep their type as text, so changing or deleting a type leaves them alone.
namespace CustomerTypes {

struct Type
{
    int typeId = 0; // 0 for a type not yet stored
    QString name;
    double fee = 0;
    QString remark;
};

Fetched<QList<Type>> list(QSqlDatabase db);
Fetched<Type> find(QSqlDatabase db, int typeId);
// Stores every type in one transaction: new ones are inserted (their ids written back), the
// others updated.
SqlResult save(QSqlDatabase db, QList<Type> &types);
SqlResult remove(QSqlDatabase db, const QList<int> &typeIds);

enum class Grouping { CustomType, Trade, City, Province };

struct Count
{
    QString name;
    int number = 0;
};

QString titleOf(Grouping grouping); // the name column's title
// Largest groups first, equal ones in the database's order. Only non-null values are counted,
// so customers without a value form an empty-named group of 0. An invalid day leaves that
// end of the registration range open; both days are included.
Fetched<QList<Count>> count(QSqlDatabase db, Grouping grouping, const QDate &from, const QDate &to);

} // namespace CustomerTypes
