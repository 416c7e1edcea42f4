#pragma once

#include "core/Sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The carrier column (S_CustomInfo.MobileType) filled from the mobile numbers.
namespace CustomerCarrier {

struct Row
{
    int customId = 0;
    QString mobile;
    QString carrier; // as stored
};

// The carrier a row should show: numbers of six characters or fewer keep what they have.
QString carrierFor(const QString &mobile, const QString &current);

// Writes the carrier of every row whose carrier changes, in one transaction; the rows written
// come back in `changed` with their new carrier.
SqlResult fill(QSqlDatabase db, const QList<Row> &rows, QList<Row> *changed = nullptr);

} // namespace CustomerCarrier
