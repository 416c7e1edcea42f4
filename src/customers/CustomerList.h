#pragma once

#include "core/GridColumn.h"
#include "core/Sql.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// What the customer list reads and writes besides its rows.
namespace CustomerList {

// The columns of the customer grid in their order, with the fixed titles (the user-defined
// columns MyField1…9 are retitled from S_MyField).
QList<GridColumn> columns();

// N, the days without contact after which a customer is marked: S_ComSetup.userDefField1 when it
// holds an integer, else 0.
Fetched<int> readMaxDays(QSqlDatabase db);
SqlResult writeMaxDays(QSqlDatabase db, const QString &text);

// The days box of the customer lists committed: a whole number is stored as typed and marks
// from then on; any other text stores nothing and leaves no days in force.
struct MaxDaysEntry {
    std::optional<int> days;
    SqlResult stored; // tried only with days
};
MaxDaysEntry enterMaxDays(QSqlDatabase db, const QString &text);

// Customers whose last contact lies more than `days` days before today.
Fetched<int> notContactedCount(QSqlDatabase db, int days, const QDate &today);
QString notContactedText(int count); // "天没联系的客户(" + count + ")"

// The customers whose mobile number occurs more than once, over the whole table.
Fetched<QList<int>> repeatIds(QSqlDatabase db);
QString repeatText(int count); // "红色标识为手机号码重复的客户(" + count + ")"

// Field name (as stored in S_MyField) -> the title the user gave it.
Fetched<QHash<QString, QString>> myFieldTitles(QSqlDatabase db);

// Moves customers to another category; their further categories stay as they are.
SqlResult moveTo(QSqlDatabase db, const QList<int> &customIds, int classId);

} // namespace CustomerList
