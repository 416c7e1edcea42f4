#pragma once

#include <QSqlDatabase>
#include <QString>

// Copies the events of the older schedule, a Paradox table Events.db in the folder Data of the
// program folder, into Events. All rows or none.
namespace ScheduleImport {

struct Outcome {
    bool ok = true;      // false: the file could not be read or the rows not written
    QString error;
    int imported = 0;
};

// The Paradox table in folder, matched without regard to case; empty when there is none.
QString findEventsFile(const QString &folder);

Outcome importParadoxEvents(QSqlDatabase db, const QString &paradoxFile);

} // namespace ScheduleImport
