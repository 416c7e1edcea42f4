/*
 * Answers three small questions about s_EmailSetup with one query each. Signature and address come
 * from the row with the lowest EMailSetupId, whichever account is marked as default.
 */
#include "messaging/MailAccountInfo.h"

#include <QRegularExpression>

namespace MailAccountInfo {

bool hasAccount(QSqlDatabase db)
{
    return Sql::value(db, QStringLiteral("SELECT count(*) FROM s_EmailSetup")).valueOr(0).toInt() > 0;
}

QString newMailSignature(QSqlDatabase db)
{
    const auto row = Sql::record(db, QStringLiteral("SELECT isSign, SignText FROM s_EmailSetup ORDER BY EMailSetupId LIMIT 1"));
    if (!row || !row.value().value(0).toBool())
        return {};
    // "\r\n" stands first in the pattern; otherwise one such line break would become two <br>.
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    QString sign = row.value().value(1).toString();
    sign.replace(lineBreak, QStringLiteral("<br>"));
    return QStringLiteral("<BR><BR><BR>") + sign;
}

Fetched<QString> firstAccountAddress(QSqlDatabase db)
{
    const auto row = Sql::value(db, QStringLiteral("SELECT EmailAddress FROM s_EmailSetup ORDER BY EMailSetupId LIMIT 1"));
    // A failed read and an empty table stay apart, so the caller can tell them from each other.
    if (row.isFailed())
        return Fetched<QString>::failed(row.error());
    if (row.isNotFound())
        return Fetched<QString>::notFound();
    return Fetched<QString>::found(row.value().toString());
}

} // namespace MailAccountInfo
