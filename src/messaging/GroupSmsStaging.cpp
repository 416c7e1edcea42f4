#include "messaging/GroupSmsStaging.h"

#include "common/Money.h"

namespace GroupSmsStaging {

QDateTime sentSince(const QDateTime &now, int hours)
{
    // A send counts by whole minutes between its minute and this one, as the old minute
    // difference did: within h hours means at or after this minute less h * 60 minutes.
    const QDateTime minute(now.date(), QTime(now.time().hour(), now.time().minute()));
    return minute.addSecs(-qint64(hours) * 3600);
}

Statement candidates(const CandidateFilter &filter)
{
    Statement statement;
    statement.sql = QStringLiteral("SELECT S_ClassType.nodeName AS NodeName, S_CustomInfo.* FROM S_CustomInfo "
                                   "JOIN S_ClassType ON S_CustomInfo.NodeId = S_ClassType.ClassId "
                                   "WHERE length(S_CustomInfo.mobileNo) > 0");
    if (!filter.categoryIds.isEmpty()) {
        QStringList marks;
        for (int id : filter.categoryIds) {
            marks << QStringLiteral("?");
            statement.args << id;
        }
        statement.sql += QStringLiteral(" AND S_CustomInfo.NodeId IN (%1)").arg(marks.join(QLatin1Char(',')));
    }
    if (filter.carrier == QStringLiteral("联通") || filter.carrier == QStringLiteral("移动")) {
        statement.sql += QStringLiteral(" AND S_CustomInfo.MobileType = ?");
        statement.args << filter.carrier;
    }
    statement.sql += QStringLiteral(" AND S_CustomInfo.mobileNo NOT IN ("
                                    "SELECT MobileNo FROM Temp_Ready_sms WHERE MobileNo IS NOT NULL "
                                    "UNION SELECT MobileNo FROM Ready_sms WHERE MobileNo IS NOT NULL "
                                    "UNION SELECT MobileNo FROM S_smsLog WHERE MobileNo IS NOT NULL AND CurTime >= ?) "
                                    "ORDER BY S_CustomInfo.CustomId");
    statement.args << DbValue::dateTime(sentSince(filter.now, filter.hours));
    return statement;
}

QString stagedStatement()
{
    return QStringLiteral("SELECT * FROM Temp_Ready_sms ORDER BY TempReadySmsID");
}

SqlResult stage(QSqlDatabase db, const QList<Customer> &customers)
{
    SqlTransaction transaction(db);
    SqlResult written;
    if (!transaction.isActive()) {
        written.error = transaction.error();
        return written;
    }
    for (const Customer &customer : customers) {
        written = Sql::insert(db, QStringLiteral("Temp_Ready_sms"),
                              {{QStringLiteral("NodeName"), customer.nodeName},
                               {QStringLiteral("MobileNo"), customer.mobileNo},
                               {QStringLiteral("CustomName"), customer.customName},
                               {QStringLiteral("MobileType"), customer.mobileType},
                               {QStringLiteral("CustomPosition"), customer.position},
                               {QStringLiteral("CustomSex"), customer.sex},
                               {QStringLiteral("StrDef1"), customer.nickname},
                               {QStringLiteral("StrDef2"), QString::number(roundMoney(customer.points), 'f', 2)}});
        if (!written)
            return written;
    }
    if (!transaction.commit()) {
        written.ok = false;
        written.error = transaction.error();
    }
    return written;
}

SqlResult unstage(QSqlDatabase db, const QList<qint64> &ids)
{
    SqlTransaction transaction(db);
    SqlResult written;
    if (!transaction.isActive()) {
        written.error = transaction.error();
        return written;
    }
    for (qint64 id : ids) {
        written = Sql::exec(db, QStringLiteral("DELETE FROM Temp_Ready_sms WHERE TempReadySmsID = ?"), {id});
        if (!written)
            return written;
    }
    if (!transaction.commit()) {
        written.ok = false;
        written.error = transaction.error();
    }
    return written;
}

SqlResult clear(QSqlDatabase db)
{
    return Sql::exec(db, QStringLiteral("DELETE FROM Temp_Ready_sms"));
}

} // namespace GroupSmsStaging
