#pragma once

#include "core/Sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// Deleting customers from the list windows. A customer with sales stays; the others go with
// their reminders, each customer in its own transaction, so a refusal or a failure leaves the
// customers before it deleted. Their history, call records and messages stay.
namespace CustomerDeletion {

struct Outcome
{
    QList<int> deleted;
    QStringList refusals; // hasSalesText of each customer kept, in the order given
    QString error;        // the failure that stopped the deletion; empty when none
};

Outcome remove(QSqlDatabase db, const QList<int> &customIds);

QString hasSalesText(const QString &name);

// The scheduler's reminders of one customer: birthday and membership end by the customer's
// id, next contacts and special reminders by the ids of the customer's history records.
SqlResult removeReminders(QSqlDatabase db, int customId);

} // namespace CustomerDeletion
