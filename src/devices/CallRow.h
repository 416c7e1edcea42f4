#pragma once

#include "core/Sql.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

// One S_TelRecord row that a dialling or recording window works on, by its TelRecordID: never the
// whole call log. Every change that the call log shows is announced.
namespace CallRow {

// A row with the customer alone, which the call takes later; lastInsertId is its id.
SqlResult addForCustomer(QSqlDatabase db, int customId);
// The number dialled and the kind ("座机去电", "手机去电"), at now.
SqlResult markDialled(QSqlDatabase db, int id, const QString &number, const QString &kind);
// The recording's file as it starts; the call's time becomes the start.
SqlResult startRecording(QSqlDatabase db, int id, const QString &fileName, const QDateTime &start);
SqlResult finishRecording(QSqlDatabase db, int id, const QString &fileName, const QString &recordTime);
// The row forgets its recording; the file stays.
SqlResult forgetRecording(QSqlDatabase db, int id);
SqlResult saveSummary(QSqlDatabase db, int id, const QString &summary);
// A row that no dial and no recording used is clutter in the call log: gone.
SqlResult removeIfUnused(QSqlDatabase db, int id);

} // namespace CallRow
