#pragma once

#include <QList>
#include <QString>

#include <utility>

// The rules of the duplicate finder. Each lists every customer of a repeated value, the
// originals too. Texts compare without regard to case, like the rest of the customer table.
namespace DuplicateRules {

enum class Rule { Mobile, NameAndTelephone, Name, Telephone, Email };

QString caption(Rule rule);
// The statement over S_CustomInfo; it takes no values.
QString statement(Rule rule);
// The list's sort after the statement ran: fields, ascending.
QStringList sortFields(Rule rule);
// The mobile, name-and-telephone and e-mail rules run under the hourglass.
bool isSlow(Rule rule);

} // namespace DuplicateRules
