#pragma once

#include "core/Sql.h"
#include "customers/CustomerFilter.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

class CategoryTreeModel;

// What the customer search window reads and writes besides its list.
namespace CustomerSearch {

// Per category: the customers filed in it or in its descendants (each stored loop walked once).
// Customers that only name a category among their further ones are not counted.
Fetched<QHash<int, int>> categoryTotals(QSqlDatabase db, const CategoryTreeModel &tree);
// Per category: exactly the customers a click on it lists, further categories included.
Fetched<QHash<int, int>> fullCounts(QSqlDatabase db, const CategoryTreeModel &tree);

// One selected customer for the group SMS composer.
struct SmsRecipient
{
    QString mobileNo;
    QString name;
    QString mobileType;
    QString position;
    QString sex;
    QString nickname; // MyField10
};
struct Staged
{
    int added = 0;
    int skipped = 0; // without a mobile number
    QString error;   // nothing staged when set
};
// Recipients without a mobile number: left out and counted, or staged all the same (the
// composer drops them itself and says how many).
enum class WithoutMobile { Skip, Keep };
// Empties Temp_Ready_sms and stages the recipients, each with the category name of a customer
// with that number, in one transaction.
Staged stageGroupSms(QSqlDatabase db, const QList<SmsRecipient> &recipients,
                     WithoutMobile withoutMobile = WithoutMobile::Skip);
// The recipients for these customers, in this order; ids without a customer are left out.
Fetched<QList<SmsRecipient>> smsRecipientsOf(QSqlDatabase db, const QList<int> &customIds);
// The statistics' group SMS: these customers staged as they are, those without a mobile too,
// without nicknames.
Staged stageCustomersAsTheyAre(QSqlDatabase db, const QList<int> &customIds);

// Queues customers for group mail; those without an e-mail address are counted, not queued.
// A customer queued twice is written twice.
struct Queued
{
    int added = 0;
    int empty = 0;
    QString error; // nothing queued when set
};
Queued queueGroupEmail(QSqlDatabase db, const QList<std::pair<int, QString>> &idAndEmail);
QString queuedText(const Queued &queued); // "添加了n条记录。" or with the empty ones
// The envelope queue: every customer, without a test of the address.
SqlResult queuePrintCover(QSqlDatabase db, const QList<int> &customIds);

// The mobile numbers as a text file: the non-empty ones as stored, one a line, CR LF, GBK.
QByteArray mobileListFile(const QStringList &mobiles);

// The sales and contact records of one customer as the export writes them into its memo.
Fetched<QString> customerHistoryText(QSqlDatabase db, int customId);

// A call taken from the list while a caller's number was on the line.
SqlResult logIncomingCall(QSqlDatabase db, int customId, const QString &number, const QString &kind);

} // namespace CustomerSearch
