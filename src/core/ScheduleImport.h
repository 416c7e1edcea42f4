#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <optional>

// Copies the events of the older schedule, a Paradox table Events.db in the folder Data of the
// program folder, into Events. The table is read by the helper tavoli_pxread in a process of its
// own, so a damaged file that crashes or hangs the Paradox library costs only the import.
namespace ScheduleImport {

inline constexpr const char *readerName = "tavoli_pxread";

struct Outcome {
    bool ok = true;      // false: the file could not be read or the rows not written
    QString error;
    int imported = 0;
};

// Rows in the order of columns(), ready to bind.
using EventRows = QList<QVariantList>;

const QStringList &columns();

// The Paradox table in folder, matched without regard to case; empty when there is none.
QString findEventsFile(const QString &folder);

// Runs the reader on paradoxFile (and its memo file, when there is one) within the time limit.
Outcome readEvents(const QString &paradoxFile, EventRows *rows);
// Appends rows to Events in the caller's transaction. A RecordID taken meanwhile by a newer
// event gets the next free one.
Outcome insertEvents(QSqlDatabase db, const EventRows &rows);

// The Paradox calendar counts days from 1 January of year 1 (day 1) and times in milliseconds
// from its start. Values that are no day of years 1 to 9999 give nothing.
std::optional<QDate> dateFromParadox(qint64 days);
std::optional<QDateTime> dateTimeFromParadox(double milliseconds);

int readTimeLimitMs();
void setReadTimeLimitMs(int ms);

} // namespace ScheduleImport
