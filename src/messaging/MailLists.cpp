/*
 * Builds the SQL of the waiting and sent lists for the caller to run, and does the reading and
 * removing that go with them. The statements share two selects, so each list has the same extra
 * columns, and differ in filter and order; values travel separately in args for binding.
 * removeQueued leaves the deleting to MailQueue, one call a mail.
 */
#include "messaging/MailLists.h"

#include "messaging/MailQueue.h"

namespace MailLists {

namespace {

// Only the customer's names: the mail's own customId must not be shadowed by a missing customer.
const QString customerColumns = QStringLiteral("c.CustomName, c.CustomCompany");

// The left join keeps mails without a customer, with null names. A null isAttach falls to ELSE and
// shows as 1, without attachments.
QString waitingSelect()
{
    return QStringLiteral("SELECT w.*, CASE WHEN w.isAttach THEN 0 ELSE 1 END AS showAttach, ") + customerColumns
        + QStringLiteral(" FROM S_EmailWait w LEFT JOIN S_CustomInfo c ON w.CustomId = c.CustomId");
}

QString sentSelect()
{
    return QStringLiteral("SELECT r.*, CASE WHEN r.isAttach THEN 0 ELSE 1 END AS showAttach, ") + customerColumns
        + QStringLiteral(" FROM S_EmailResult r LEFT JOIN S_CustomInfo c ON r.customId = c.CustomId");
}

} // namespace

Statement waiting()
{
    return {waitingSelect() + QStringLiteral(" ORDER BY w.EmailWaitID"), {}};
}

Statement sent()
{
    return {sentSelect() + QStringLiteral(" ORDER BY r.SendDate DESC, r.EmailResultID DESC"), {}};
}

Statement sentOfCustomer(const QVariant &customId)
{
    return {sentSelect() + QStringLiteral(" WHERE r.customId = ?"), {customId}};
}

Statement sentBetween(const QDate &first, const QDate &last)
{
    // The end is open: for March 1 to March 3 it is the start of March 4, so a mail sent late on
    // the 3rd still counts.
    return {sentSelect() + QStringLiteral(" WHERE r.SendDate >= ? AND r.SendDate < ? ORDER BY r.SendDate DESC"),
            {DbValue::dayStart(first), DbValue::dayStart(last.addDays(1))}};
}

Fetched<QString> documentSource(QSqlDatabase db, int serialNo)
{
    const auto source = Sql::value(db, QStringLiteral("SELECT DocSource FROM S_EmailBody WHERE serialNo = ?"), {serialNo});
    if (source.isFailed())
        return Fetched<QString>::failed(source.error());
    // A missing body row is no failure; only a database error is.
    return Fetched<QString>::found(source.value().toString());
}

int removeQueued(QSqlDatabase db, const QList<int> &emailWaitIds, ProgressSink &progress,
                 const std::function<void(const QString &error)> &failed)
{
    MailQueue queue(db);
    progress.start(int(emailWaitIds.size()));
    int handled = 0;
    for (const int id : emailWaitIds) {
        QString error;
        if (queue.removeQueued(id, &error) == MailQueue::Removal::Failed && failed)
            failed(error);
        // Failed mails count as handled too: of five ids, a cancel during the second returns 2,
        // whatever became of the two.
        progress.stepTo(++handled);
        if (progress.isCanceled())
            break;
    }
    return handled;
}

} // namespace MailLists
