/*
 * Picks the customers for a group SMS and moves them in and out of Temp_Ready_sms. candidates()
 * and stagedStatement() only return SQL for the caller to run, while stage(), unstage() and
 * clear() write to the database. Numbers in Temp_Ready_sms are left out of the candidates, so a
 * candidate list read before one of these writes is out of date after it.
 */
#include "messaging/GroupSmsStaging.h"

#include "common/Money.h"

namespace GroupSmsStaging {

namespace {

// "?,?,?" for an IN list, the values bound in args.
template<typename T>
QString placeholders(const QList<T> &values, QVariantList *args)
{
    // Values are appended to args in the order of their marks, so the text has to go into the
    // statement before any mark whose value is bound later. Both callers test for an empty list
    // first, as it would give an IN list without values.
    QStringList marks;
    for (const T &value : values) {
        marks << QStringLiteral("?");
        *args << value;
    }
    return marks.join(QLatin1Char(','));
}

} // namespace

QDateTime sentSince(const QDateTime &now, int hours)
{
    // A send counts by whole minutes between its minute and this one, as the old minute
    // difference did: within h hours means at or after this minute less h * 60 minutes.
    const QDateTime minute(now.date(), QTime(now.time().hour(), now.time().minute()));
    // At 10:30:45 with 24 hours this is 10:30:00 the day before. The widening to qint64 comes
    // before the multiplication, so a large hour count does not overflow int.
    return minute.addSecs(-qint64(hours) * 3600);
}

Statement candidates(const CandidateFilter &filter)
{
    Statement statement;
    // The inner join drops customers whose category row is gone, and the length test drops null
    // numbers as well as empty ones.
    statement.sql = QStringLiteral("SELECT S_ClassType.nodeName AS NodeName, S_CustomInfo.* FROM S_CustomInfo "
                                   "JOIN S_ClassType ON S_CustomInfo.NodeId = S_ClassType.ClassId "
                                   "WHERE length(S_CustomInfo.mobileNo) > 0");
    if (!filter.categoryIds.isEmpty())
        statement.sql += QStringLiteral(" AND S_CustomInfo.NodeId IN (%1)").arg(placeholders(filter.categoryIds, &statement.args));
    if (filter.carrier == QStringLiteral("联通") || filter.carrier == QStringLiteral("移动")) {
        statement.sql += QStringLiteral(" AND S_CustomInfo.MobileType = ?");
        statement.args << filter.carrier;
    }
    // One null among the selected numbers would keep NOT IN from ever being true and empty the
    // whole list, hence the IS NOT NULL in each part.
    statement.sql += QStringLiteral(" AND S_CustomInfo.mobileNo NOT IN ("
                                    "SELECT MobileNo FROM Temp_Ready_sms WHERE MobileNo IS NOT NULL "
                                    "UNION SELECT MobileNo FROM Ready_sms WHERE MobileNo IS NOT NULL "
                                    "UNION SELECT MobileNo FROM S_smsLog WHERE MobileNo IS NOT NULL AND CurTime >= ?) "
                                    "ORDER BY S_CustomInfo.CustomId");
    // The time belongs to the statement's last mark and so is bound last.
    statement.args << DbValue::dateTime(sentSince(filter.now, filter.hours));
    return statement;
}

QString stagedStatement()
{
    return QStringLiteral("SELECT * FROM Temp_Ready_sms ORDER BY TempReadySmsID");
}

SqlResult stage(QSqlDatabase db, const QList<Customer> &customers)
{
    QList<SqlValues> rows;
    // Points are stored as text with two decimals, 12.5 as "12.50".
    for (const Customer &customer : customers)
        rows.append({{QStringLiteral("NodeName"), customer.nodeName},
                     {QStringLiteral("MobileNo"), customer.mobileNo},
                     {QStringLiteral("CustomName"), customer.customName},
                     {QStringLiteral("MobileType"), customer.mobileType},
                     {QStringLiteral("CustomPosition"), customer.position},
                     {QStringLiteral("CustomSex"), customer.sex},
                     {QStringLiteral("StrDef1"), customer.nickname},
                     {QStringLiteral("StrDef2"), QString::number(roundMoney(customer.points), 'f', 2)}});
    return Sql::insertAll(db, QStringLiteral("Temp_Ready_sms"), rows);
}

SqlResult unstage(QSqlDatabase db, const QList<qint64> &ids)
{
    // Nothing to delete counts as success and leaves the database untouched.
    if (ids.isEmpty())
        return SqlResult::success();
    QVariantList args;
    const QString marks = placeholders(ids, &args);
    return Sql::exec(db, QStringLiteral("DELETE FROM Temp_Ready_sms WHERE TempReadySmsID IN (%1)").arg(marks), args);
}

SqlResult clear(QSqlDatabase db)
{
    return Sql::exec(db, QStringLiteral("DELETE FROM Temp_Ready_sms"));
}

} // namespace GroupSmsStaging
