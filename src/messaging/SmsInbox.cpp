/*
 * Searches the received messages and changes them through single statements on the connection
 * given to the constructor. SmsListQuery supplies the list statement and the all-or-none deletion,
 * while marking as read and the customer lookup run their own SQL.
 */
#include "messaging/SmsInbox.h"

#include "messaging/SmsListQuery.h"

SmsInbox::Statement SmsInbox::query(const Filters &filters)
{
    SmsListQuery query(QStringLiteral("Receive_sms"));
    query.from(QStringLiteral("sms_time"), filters.from)
        .until(QStringLiteral("sms_time"), filters.to)
        .contains(QStringLiteral("CustomName"), filters.name)
        .equals(QStringLiteral("nodeName"), filters.nodeName)
        .equals(QStringLiteral("MobileNo"), filters.number)
        .contains(QStringLiteral("CustomCompany"), filters.company)
        .contains(QStringLiteral("sms_content"), filters.text);
    return {query.sql(QStringLiteral("sms_time"), QStringLiteral("sms_id")), query.args()};
}

SmsInbox::SmsInbox(QSqlDatabase db)
    : m_db(std::move(db))
{
}

// The isRead = 0 test makes a repeated call harmless: a message already marked matches no row and
// is not written again.
SqlResult SmsInbox::markRead(qint64 smsId)
{
    return Sql::exec(m_db, QStringLiteral("UPDATE Receive_sms SET isRead = 1 WHERE sms_id = ? AND isRead = 0"), {smsId});
}

SqlResult SmsInbox::remove(const QList<qint64> &ids)
{
    return SmsListQuery::deleteKeys(m_db, QStringLiteral("Receive_sms"), QStringLiteral("sms_id"), ids);
}

// Keeps three outcomes apart: a failed query, no customer, and a list that then holds at least one
// id. Several customers may share a number, so each of their ids is returned. The number is
// compared as given, without trimming.
Fetched<QList<int>> SmsInbox::customersWithNumber(const QString &number) const
{
    const Fetched<QList<QSqlRecord>> rows = Sql::select(
        m_db, QStringLiteral("SELECT CustomId FROM S_CustomInfo WHERE mobileNo = ? ORDER BY CustomId"), {number});
    if (rows.isFailed())
        return Fetched<QList<int>>::failed(rows.error());
    QList<int> ids;
    for (const QSqlRecord &row : rows.value())
        ids << row.value(0).toInt();
    return ids.isEmpty() ? Fetched<QList<int>>::notFound() : Fetched<QList<int>>::found(ids);
}
