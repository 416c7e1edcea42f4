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

// One customer inside a transaction the caller holds, for saves that write other rows with
// the deletion: a customer with sales stays and its refusal is added to the outcome.
enum class Step { Deleted, Refused, Failed };
Step removeWithin(QSqlDatabase db, int customId, Outcome &outcome);

QString hasSalesText(const QString &name);
// Sales keep their customer.
Fetched<bool> hasSales(QSqlDatabase db, int customId);

// The scheduler's reminders of one customer: birthday and membership end by the customer's
// id, next contacts and special reminders by the ids of the customer's history records.
SqlResult removeReminders(QSqlDatabase db, int customId);

} // namespace CustomerDeletion
