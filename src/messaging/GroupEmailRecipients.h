#pragma once

#include "core/Sql.h"
#include "messaging/MailQueue.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantHash>

// The group composer's recipient list: the customers whose ids the opener or the customer
// picker put into S_GroupEmailTemp, with their category (a customer whose category is gone
// does not show).
namespace GroupEmailRecipients {

QString listStatement();

SqlResult remove(QSqlDatabase db, const QVariant &groupEmailTempId);
// Rows whose customer's address holds no "@".
SqlResult removeInvalid(QSqlDatabase db);
SqlResult clear(QSqlDatabase db);

bool isUsableAddress(const QString &contactEmail);

struct Choice {
    int subjectSalutation = 0;
    int bodySalutation = 0;
    bool subjectCompany = false;
    bool bodyCompany = false;
};

// One queue recipient from a row of the list statement.
GroupRecipient recipientOf(const QVariantHash &row, const Choice &choice);

} // namespace GroupEmailRecipients
