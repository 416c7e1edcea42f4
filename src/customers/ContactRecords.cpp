/*
 * Lists a customer's contact records and finds the customer behind a history row.
 */
#include "ContactRecords.h"

namespace ContactRecords {

QString listStatement()
{
    // recNo sorts as text, which follows the numbers while they are zero-padded to one length.
    return QStringLiteral("SELECT * FROM S_CustomHistory WHERE recNo <> 'notice' AND recNo <> 'remark' AND CustomId = ? "
                          "ORDER BY recNo DESC");
}

Fetched<int> customerOf(QSqlDatabase db, const QString &historyId)
{
    // The join needs an existing customer, so a history row whose customer is gone gives not
    // found.
    const Fetched<QVariant> id = Sql::value(db,
                                            QStringLiteral("SELECT S_CustomInfo.CustomId FROM S_CustomInfo, S_CustomHistory "
                                                           "WHERE S_CustomInfo.CustomId = S_CustomHistory.customId "
                                                           "AND S_CustomHistory.CHistoryID = ?"),
                                            {historyId.toInt()});
    if (id.isFailed())
        return Fetched<int>::failed(id.error());
    if (id.isNotFound())
        return Fetched<int>::notFound();
    return Fetched<int>::found(id.value().toInt());
}

} // namespace ContactRecords
