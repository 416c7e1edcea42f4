#pragma once

#include "core/Sql.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

// The suppliers purchases come from (S_GoodsProvider): their list, one supplier's fields, and
// the rule that a supplier with purchases stays.
namespace ProviderBook {

// The columns the supplier editor writes, in the order of its pages.
const QStringList &editedColumns();
// The memo takes at most this many characters.
inline constexpr int remarkLimit = 16000;

// Every supplier sorted by number, all columns.
QString listStatement();
// The purchase editor's choices: id and number followed by name, sorted by that text.
Fetched<QList<QPair<int, QString>>> choices(QSqlDatabase db);
// Every supplier's name, sorted: the purchase list's supplier box.
Fetched<QStringList> names(QSqlDatabase db);

Fetched<QSqlRecord> load(QSqlDatabase db, int providerId);
// A new supplier (providerId 0) or a change of one; no field is required. The id written.
Fetched<int> save(QSqlDatabase db, int providerId, const SqlValues &values);

enum class Removal { Deleted, HasPurchases, Failed };
// Deleted only when no purchase refers to it; the check and the delete in one transaction.
Removal remove(QSqlDatabase db, int providerId, QString *error = nullptr);

} // namespace ProviderBook
