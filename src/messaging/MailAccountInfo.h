#pragma once

#include "core/Sql.h"

#include <QSqlDatabase>
#include <QString>

// What the openers of the composers read of the mail accounts.
namespace MailAccountInfo {

// Whether any account exists; a failed read counts as none.
bool hasAccount(QSqlDatabase db);
// "<BR><BR><BR>" + the signature of the first account row with its line breaks as "<br>",
// when that account signs its mails; else empty.
QString newMailSignature(QSqlDatabase db);
// The first account row's address.
Fetched<QString> firstAccountAddress(QSqlDatabase db);

} // namespace MailAccountInfo
