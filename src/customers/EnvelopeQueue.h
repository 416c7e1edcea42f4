#pragma once

#include "core/GridColumn.h"
#include "core/Sql.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantHash>

// The customers queued for envelopes in S_PrintCoverTemp, and what an envelope prints of each.
namespace EnvelopeQueue {

// The queue's rows: the category name, every customer column and the queue's own id.
QString listStatement();
QList<GridColumn> gridColumns();

// No usable address: the envelope would go nowhere.
bool lacksAddress(const QVariantHash &row);

SqlResult remove(QSqlDatabase db, int printCoverTempId);
// Removes every queued row without an address; the number removed in rowsAffected.
SqlResult removeWithoutAddress(QSqlDatabase db);
SqlResult clear(QSqlDatabase db);

// The salutation choices of the window, in order.
enum class Salutation { None, Position, MissOrMister };
const QStringList &salutationTexts(); // "无称呼", "职位", "小姐或先生"
QString getPrefix(Salutation salutation, const QString &sex, const QString &position);

// The print form's values of one queued row: yzbm, sjdz, sjgs, sjr, ch, sjrsj, sjrdh.
QHash<QString, QString> envelopeValues(const QVariantHash &row, Salutation salutation);

} // namespace EnvelopeQueue
