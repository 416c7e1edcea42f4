#pragma once

#include "core/Sql.h"
#include "messaging/MailQueue.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantHash>

// The group composer's recipient list: the customers whose ids the opener or the customer
// picker put into S_GroupEmailTemp, with their category (a customer whose category is gone
// does not show).
namespace GroupEmailRecipients {

QString listStatement();

SqlResult remove(QSqlDatabase db, const QVariant &groupEmailTempId);
// Rows whose customer's address is not sendable.
SqlResult removeInvalid(QSqlDatabase db);
SqlResult clear(QSqlDatabase db);

// The address an SMTP server takes for a customer's e-mail field: a mailbox in ASCII, or the
// address inside a display-name form "名字 <a@b.cn>"; empty when there is none.
QString sendableAddress(const QString &contactEmail);
bool isUsableAddress(const QString &contactEmail);

// The customers of the list statement's rows whose address cannot be sent to, one line each
// ("name：address"); empty when every address is usable.
QStringList skippedCustomers(const QList<QVariantHash> &rows);
QString skippedText(const QStringList &customers);

struct Choice {
    int subjectSalutation = 0;
    int bodySalutation = 0;
    bool subjectCompany = false;
    bool bodyCompany = false;
};

// One queue recipient from a row of the list statement.
GroupRecipient recipientOf(const QVariantHash &row, const Choice &choice);

} // namespace GroupEmailRecipients
