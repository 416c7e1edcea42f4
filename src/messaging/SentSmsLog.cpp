/*
 * Builds the search over the sent-message log and changes its rows, either deleting them or
 * turning failed messages back into outbox entries. The search and the plain deletion are handed
 * to SmsListQuery. resendFailed() works row by row inside one transaction: it reads the failed
 * message, inserts it into Ready_sms and deletes it from the log. Other parts of the program hear
 * of the new outbox rows only after the commit.
 */
#include "messaging/SentSmsLog.h"

#include "common/Clock.h"
#include "core/DataEvents.h"
#include "messaging/SmsListQuery.h"

#include <QSqlError>
#include <QSqlQuery>

SentSmsLog::Statement SentSmsLog::query(const Filters &filters)
{
    SmsListQuery query(QStringLiteral("S_smsLog"));
    query.equals(QStringLiteral("MobileNo"), filters.number);
    // Only the two exact texts become a condition; any other value, an empty one included, leaves
    // sent and failed messages both in the list.
    if (filters.isOk == sentText() || filters.isOk == failedText())
        query.equals(QStringLiteral("isOk"), filters.isOk);
    query.from(QStringLiteral("CurTime"), filters.from)
        .until(QStringLiteral("CurTime"), filters.to)
        .contains(QStringLiteral("CustomName"), filters.name)
        .equals(QStringLiteral("nodeName"), filters.nodeName)
        .contains(QStringLiteral("SmsInfo"), filters.text);
    return {query.sql(QStringLiteral("CurTime"), QStringLiteral("SmsLogID")), query.args()};
}

SentSmsLog::SentSmsLog(QSqlDatabase db)
    : m_db(std::move(db))
{
}

SqlResult SentSmsLog::remove(const QList<qint64> &ids)
{
    return SmsListQuery::deleteKeys(m_db, QStringLiteral("S_smsLog"), QStringLiteral("SmsLogID"), ids);
}

SentSmsLog::Moved SentSmsLog::resendFailed(const QList<qint64> &ids)
{
    Moved moved;
    SqlTransaction transaction(m_db);
    if (!transaction.isActive()) {
        moved.error = transaction.error();
        return moved;
    }
    // Taken once, so all messages of one call carry the same time: that of the resend, not that of
    // the first attempt.
    const QVariant now = DbValue::dateTime(Clock::now());
    for (const qint64 id : ids) {
        // The isOk test sits in the read itself, so a sent message or an unknown id is simply not
        // found and passed over. The same goes for an id listed twice, since its row is already
        // deleted on the second pass.
        const Fetched<QSqlRecord> row = Sql::record(
            m_db, QStringLiteral("SELECT SmsInfo, MobileNo, CustomName, nodeName, MobileType FROM S_smsLog "
                                 "WHERE SmsLogID = ? AND isOk = ?"),
            {id, failedText()});
        if (row.isFailed()) {
            moved.error = row.error();
            break;
        }
        if (row.isNotFound())
            continue;
        const QSqlRecord &r = row.value();
        // Priority and sender are the table's defaults, as for a message nobody chose them for.
        SqlResult step = Sql::insert(m_db, QStringLiteral("Ready_sms"),
                                     {{QStringLiteral("SmsInfo"), r.value(0)},
                                      {QStringLiteral("MobileNo"), r.value(1)},
                                      {QStringLiteral("CustomName"), r.value(2)},
                                      {QStringLiteral("NodeName"), r.value(3)},
                                      {QStringLiteral("MobileType"), r.value(4)},
                                      {QStringLiteral("cur_time"), now}});
        // The log row goes only after its copy is in the outbox. r.value(0) to r.value(4) above
        // follow the column order of the SELECT, so the two must change together.
        if (step)
            step = Sql::exec(m_db, QStringLiteral("DELETE FROM S_smsLog WHERE SmsLogID = ?"), {id});
        if (!step) {
            moved.error = step.error;
            break;
        }
        ++moved.count;
    }
    if (moved.error.isEmpty() && !transaction.commit())
        moved.error = transaction.error();
    // The loop may have counted rows before the step that failed. As nothing was committed, the
    // count goes back to 0.
    if (!moved.error.isEmpty()) {
        moved.count = 0;
        return moved;
    }
    if (moved.count > 0)
        emit DataEvents::instance()->outboxChanged();
    return moved;
}
