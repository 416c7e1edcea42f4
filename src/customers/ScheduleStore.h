#pragma once

#include "ScheduleEvent.h"
#include "core/Sql.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The schedule's rows in Events, with their ids drawn from RecordIDS. Every writer of Events
// goes through here: the customer windows replace a record's reminder with DoMyEvent, the
// reminder list clears and snoozes, the schedule window edits.
//
// Each write runs in one write transaction (a savepoint inside the caller's when one is open),
// so two installations on a shared file never draw the same id, and announces itself with
// DataEvents::scheduleChanged.
class ScheduleStore
{
public:
    explicit ScheduleStore(QSqlDatabase db);
    ScheduleStore(); // this thread's connection

    // First use of the store on a database: the RecordIDS row and the look-up indexes.
    SqlResult connectStore();

    // The id of the resource "Admin", the only owner of events.
    int resourceId();

    // The next id for table ("Resources" or any other name for events), drawn in the caller's
    // write transaction. Never one already used in Events.
    std::optional<int> getNextID(const QString &table, QString *error = nullptr);

    // Replaces the reminder of one record: removes its old event, then, when doAdd, adds the
    // new one. kind is the reminder kind "1" .. "5", key the record's id as text. Kinds "4" and
    // "5" share their key, so either replaces the other. alarmDays 0 means 15 minutes ahead.
    SqlResult DoMyEvent(const QString &kind, const QString &key, const QString &description, const QString &notes,
                        const QString &userText, const QDateTime &start, const QDateTime &end, bool doAdd,
                        int alarmDays);

    Fetched<ScheduleEvent> event(int recordId);
    // Every event that shows on a day from first to last, repeating ones included.
    QList<ScheduleEvent> eventsBetween(const QDate &first, const QDate &last, QString *error = nullptr);
    // The ids of the events whose alarm is set and due at now and whose snooze has passed,
    // earliest start first; not the non-repeating ones that ended more than 31 days ago.
    // longestAdvanceMinutes bounds the search: no alarm comes earlier than that before its start.
    QList<int> dueIds(const QDateTime &now, qint64 longestAdvanceMinutes, QString *error = nullptr);
    // The longest alarm advance of any event with its alarm set, in minutes.
    qint64 longestAdvanceMinutes();

    // Stores the event: a new one (recordId 0) gets the next id, written back into it.
    SqlResult saveEvent(ScheduleEvent &event);
    SqlResult deleteEvent(int recordId);
    // Every reminder of a customer: its birthday and membership end, and those of its contact
    // records and special reminders, which would otherwise fire for nobody.
    SqlResult removeCustomerReminders(int customId);

    // The alarm stays quiet until the moment.
    SqlResult calcSnooze(int recordId, const QDateTime &until);
    // Clears one reminder: the alarm goes off, and a repeating event moves to its next
    // occurrence with its alarm set again, as long as that falls within its repeat range.
    SqlResult ToDeleteEvent(int recordId);

private:
    SqlResult write(const std::function<SqlResult()> &body);
    SqlResult store(const ScheduleEvent &event, bool insert);
    // The values of an event in the order of the insert and update statements.
    static QVariantList rowValues(const ScheduleEvent &event);
    static const QString &insertStatement();
    // Runs a fixed statement, prepared once for the life of this store: a batch of reminders
    // written through one store prepares nothing after its first.
    SqlResult run(const QString &sql, const QVariantList &args, QVariant *firstValue = nullptr);

    struct Statements;

    QSqlDatabase m_db;
    std::shared_ptr<Statements> m_statements;
    int m_resourceId = 0;
    int m_counterRow = 0; // the key of the RecordIDS row
    QDate m_rangeEnd;     // of yearly reminders: 30 December, thirty years on
};
