#pragma once

#include "core/ProgressSink.h"
#include "core/Sql.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>

// The statements of the waiting and sent mail lists and the removal of several waiting mails.
// showAttach is 0 for a mail with attachments and 1 without.
namespace MailLists {

struct Statement {
    QString sql;
    QVariantList args;
};

Statement waiting();
// Newest first.
Statement sent();
// One customer's sent mails, in the order the database gives them.
Statement sentOfCustomer(const QVariant &customId);
// The sent mails of whole days first to last, for the dashboard's counters.
Statement sentBetween(const QDate &first, const QDate &last);

// The body as composed, empty when the mail has none.
Fetched<QString> documentSource(QSqlDatabase db, int serialNo);

// Each mail in a transaction of its own, in the order given; a failure is handed to failed
// and the next mail goes on. Stops once progress is cancelled after a mail. Returns how many
// mails were handled.
int removeQueued(QSqlDatabase db, const QList<int> &emailWaitIds, ProgressSink &progress,
                 const std::function<void(const QString &error)> &failed);

} // namespace MailLists
