#include "ScheduleStore.h"

#include "ScheduleDates.h"
#include "common/Clock.h"
#include "core/DataEvents.h"
#include "core/Database.h"

#include <QSqlRecord>

#include <algorithm>

namespace {

const QString eventColumns = QStringLiteral(
    "RecordID, ResourceID, StartTime, EndTime, Description, Notes, Category, AllDayEvent, AlarmSet, AlarmAdvance, "
    "AlarmAdvanceType, SnoozeTime, RepeatCode, RepeatRangeEnd, CustomInterval, UserField0, UserField1, UserField4");

ScheduleEvent fromRecord(const QSqlRecord &row)
{
    ScheduleEvent e;
    e.recordId = row.value(0).toInt();
    e.resourceId = row.value(1).toInt();
    e.start = DbValue::toDateTime(row.value(2));
    e.end = DbValue::toDateTime(row.value(3));
    e.description = row.value(4).toString();
    e.notes = row.value(5).toString();
    e.category = row.value(6).toInt();
    e.allDay = DbValue::toBool(row.value(7));
    e.alarmSet = DbValue::toBool(row.value(8));
    e.alarmAdvance = row.value(9).toInt();
    e.alarmAdvanceType = row.value(10).toInt();
    e.snoozeTime = DbValue::toDateTime(row.value(11));
    e.repeatCode = row.value(12).toInt();
    e.repeatRangeEnd = DbValue::toDate(row.value(13));
    e.customInterval = row.value(14).toInt();
    e.kind = row.value(15).toString();
    e.key = row.value(16).toString();
    e.userText = row.value(17).toString();
    return e;
}

QList<ScheduleEvent> fromRecords(const QList<QSqlRecord> &rows)
{
    QList<ScheduleEvent> out;
    out.reserve(rows.size());
    for (const QSqlRecord &row : rows)
        out << fromRecord(row);
    return out;
}

SqlResult failure(const QString &error)
{
    SqlResult result;
    result.error = error;
    return result;
}

SqlResult success()
{
    SqlResult result;
    result.ok = true;
    return result;
}

} // namespace

ScheduleStore::ScheduleStore(QSqlDatabase db)
    : m_db(db)
{
}

ScheduleStore::ScheduleStore()
    : ScheduleStore(Database::connection())
{
}

SqlResult ScheduleStore::connectStore()
{
    // Reminders are found by kind and key, alarms and views by start.
    for (const char *index : {"CREATE INDEX IF NOT EXISTS IX_Events_UserField0 ON Events (UserField0)",
                              "CREATE INDEX IF NOT EXISTS IX_Events_UserField1 ON Events (UserField1)",
                              "CREATE INDEX IF NOT EXISTS IX_Events_StartTime ON Events (StartTime)"}) {
        // A read-only database keeps working without them.
        Sql::exec(m_db, QString::fromLatin1(index));
    }
    return write([this] {
        const Fetched<QVariant> any = Sql::value(m_db, QStringLiteral("SELECT count(*) FROM RecordIDS"));
        if (any.isFailed())
            return failure(any.error());
        if (any.value().toInt() > 0)
            return success();
        return Sql::exec(m_db,
                         QStringLiteral("INSERT INTO RecordIDS (ResourceID, EventID) VALUES ("
                                        "(SELECT coalesce(max(ResourceID), 0) FROM Resources), "
                                        "(SELECT coalesce(max(RecordID), 0) FROM Events))"));
    });
}

int ScheduleStore::resourceId()
{
    if (m_resourceId == 0) {
        const Fetched<QVariant> id = Sql::value(
            m_db, QStringLiteral("SELECT ResourceID FROM Resources WHERE Description = ? ORDER BY ResourceID"),
            {QStringLiteral("Admin")});
        m_resourceId = id ? id.value().toInt() : 1;
    }
    return m_resourceId;
}

std::optional<int> ScheduleStore::getNextID(const QString &table, QString *error)
{
    const bool resources = table.toUpper() == QLatin1String("RESOURCES");
    const QString counter = resources ? QStringLiteral("ResourceID") : QStringLiteral("EventID");
    // Rows written around the counter (an import, an older program) must not be handed out again.
    const QString used = resources ? QStringLiteral("(SELECT coalesce(max(ResourceID), 0) FROM Resources)")
                                   : QStringLiteral("(SELECT coalesce(max(RecordID), 0) FROM Events)");
    SqlResult step = Sql::exec(m_db, QStringLiteral("UPDATE RecordIDS SET %1 = max(coalesce(%1, 0), %2) + 1").arg(counter, used));
    if (step && step.rowsAffected == 0) {
        step = Sql::exec(m_db, QStringLiteral("INSERT INTO RecordIDS (%1) VALUES (%2 + 1)").arg(counter, used));
    }
    if (!step) {
        if (error)
            *error = step.error;
        return std::nullopt;
    }
    const Fetched<QVariant> id = Sql::value(m_db, QStringLiteral("SELECT %1 FROM RecordIDS").arg(counter));
    if (!id) {
        if (error)
            *error = id.error();
        return std::nullopt;
    }
    return id.value().toInt();
}

SqlResult ScheduleStore::write(const std::function<SqlResult()> &body)
{
    SqlTransaction transaction(m_db, SqlTransaction::Kind::Join);
    if (!transaction.isActive())
        return failure(transaction.error());
    SqlResult result = body();
    if (!result)
        return result;
    if (!transaction.commit())
        return failure(transaction.error());
    emit DataEvents::instance()->scheduleChanged();
    return result;
}

SqlResult ScheduleStore::DoMyEvent(const QString &kind, const QString &key, const QString &description,
                                   const QString &notes, const QString &userText, const QDateTime &start,
                                   const QDateTime &end, bool doAdd, int alarmDays)
{
    return write([&]() -> SqlResult {
        // Special reminders once and yearly share their key; birthdays and membership ends share
        // theirs with each other, and none of them with the special reminders.
        const bool special = kind == QLatin1String("4") || kind == QLatin1String("5");
        const SqlResult removed = special
            ? Sql::exec(m_db, QStringLiteral("DELETE FROM Events WHERE UserField1 = ? AND UserField0 IN ('4', '5')"), {key})
            : Sql::exec(m_db, QStringLiteral("DELETE FROM Events WHERE UserField0 = ? AND UserField1 = ?"), {kind, key});
        if (!removed || !doAdd)
            return removed;
        // An event has to end after it starts.
        if (!start.isValid() || !end.isValid() || end <= start)
            return removed;

        ScheduleEvent e;
        e.resourceId = resourceId();
        e.description = description;
        e.notes = notes;
        e.userText = userText;
        e.alarmSet = true;
        e.alarmAdvance = alarmDays != 0 ? alarmDays : 15;
        e.alarmAdvanceType = alarmDays != 0 ? ScheduleEvent::Days : ScheduleEvent::Minutes;
        e.kind = kind;
        e.key = key;
        const bool yearly = kind == QLatin1String("2") || kind == QLatin1String("5");
        e.repeatCode = yearly ? 6 : 0;
        if (yearly)
            e.repeatRangeEnd = QDate(Clock::today().year() + 30, 12, 30);
        e.allDay = kind != QLatin1String("1") || (start.time().hour() == 0 && start.time().minute() == 0);
        e.start = e.allDay ? QDateTime(start.date(), QTime(0, 0)) : start;
        e.end = e.allDay ? QDateTime(end.date(), QTime(23, 59, 59)) : end;
        QString error;
        const std::optional<int> id = getNextID(QStringLiteral("Events"), &error);
        if (!id)
            return failure(error);
        e.recordId = *id;
        return store(e, true);
    });
}

SqlResult ScheduleStore::store(const ScheduleEvent &e, bool insert)
{
    // Fixed statements: the reminders of a batch are written thousands at a time.
    static const QString insertSql = QStringLiteral(
        "INSERT INTO Events (StartTime, EndTime, ResourceID, Description, Notes, Category, AllDayEvent, AlarmSet, "
        "AlarmAdvance, AlarmAdvanceType, SnoozeTime, RepeatCode, RepeatRangeEnd, CustomInterval, UserField0, UserField1, "
        "UserField4, RecordID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    static const QString updateSql = QStringLiteral(
        "UPDATE Events SET StartTime = ?, EndTime = ?, ResourceID = ?, Description = ?, Notes = ?, Category = ?, "
        "AllDayEvent = ?, AlarmSet = ?, AlarmAdvance = ?, AlarmAdvanceType = ?, SnoozeTime = ?, RepeatCode = ?, "
        "RepeatRangeEnd = ?, CustomInterval = ?, UserField0 = ?, UserField1 = ?, UserField4 = ? WHERE RecordID = ?");
    const QVariantList values{DbValue::dateTime(e.start),  DbValue::dateTime(e.end),   e.resourceId,
                              e.description,               e.notes,                    e.category,
                              DbValue::boolean(e.allDay),  DbValue::boolean(e.alarmSet), e.alarmAdvance,
                              e.alarmAdvanceType,          DbValue::dateTime(e.snoozeTime), e.repeatCode,
                              DbValue::date(e.repeatRangeEnd), e.customInterval,       e.kind,
                              e.key,                       e.userText,                 e.recordId};
    return Sql::exec(m_db, insert ? insertSql : updateSql, values);
}

Fetched<ScheduleEvent> ScheduleStore::event(int recordId)
{
    const Fetched<QSqlRecord> row =
        Sql::record(m_db, QStringLiteral("SELECT %1 FROM Events WHERE RecordID = ?").arg(eventColumns), {recordId});
    if (row.isFailed())
        return Fetched<ScheduleEvent>::failed(row.error());
    if (row.isNotFound())
        return Fetched<ScheduleEvent>::notFound();
    return Fetched<ScheduleEvent>::found(fromRecord(row.value()));
}

QList<ScheduleEvent> ScheduleStore::eventsBetween(const QDate &first, const QDate &last, QString *error)
{
    const QString from = DbValue::dayStart(first);
    const QString until = DbValue::dayStart(last.addDays(1));
    const QList<QSqlRecord> rows = Sql::rows(
        m_db,
        QStringLiteral("SELECT %1 FROM Events WHERE ResourceID = ? AND StartTime < ? AND "
                       "(EndTime >= ? OR (RepeatCode > 0 AND (RepeatRangeEnd IS NULL OR RepeatRangeEnd >= ?))) "
                       "ORDER BY AllDayEvent DESC, StartTime, RecordID")
            .arg(eventColumns),
        {resourceId(), until, from, from}, error);
    QList<ScheduleEvent> out;
    for (const ScheduleEvent &e : fromRecords(rows)) {
        for (QDate day = std::max(first, e.start.date()); day <= last; day = day.addDays(1)) {
            if (occursOn(e, day)) {
                out << e;
                break;
            }
        }
    }
    return out;
}

QList<ScheduleEvent> ScheduleStore::dueEvents(const QDateTime &now, qint64 longestAdvanceMinutes, QString *error)
{
    const QList<QSqlRecord> rows = Sql::rows(
        m_db,
        QStringLiteral("SELECT %1 FROM Events WHERE StartTime <= ? AND AlarmSet = 1 "
                       "AND (RepeatCode > 0 OR EndTime >= ?) AND (SnoozeTime IS NULL OR SnoozeTime <= ?) "
                       "ORDER BY StartTime, RecordID")
            .arg(eventColumns),
        {DbValue::dateTime(now.addSecs(longestAdvanceMinutes * 60)), DbValue::dateTime(now.addDays(-31)),
         DbValue::dateTime(now)},
        error);
    QList<ScheduleEvent> out;
    for (const ScheduleEvent &e : fromRecords(rows)) {
        if (e.alarmTime() <= now)
            out << e;
    }
    return out;
}

qint64 ScheduleStore::longestAdvanceMinutes()
{
    const Fetched<QVariant> longest = Sql::value(
        m_db, QStringLiteral("SELECT max(CASE AlarmAdvanceType WHEN 2 THEN AlarmAdvance * 1440 "
                             "WHEN 1 THEN AlarmAdvance * 60 ELSE AlarmAdvance END) FROM Events WHERE AlarmSet = 1"));
    return std::max<qint64>(0, longest.valueOr(0).toLongLong());
}

SqlResult ScheduleStore::saveEvent(ScheduleEvent &e)
{
    return write([&]() -> SqlResult {
        if (e.resourceId == 0)
            e.resourceId = resourceId();
        if (e.recordId != 0)
            return store(e, false);
        QString error;
        const std::optional<int> id = getNextID(QStringLiteral("Events"), &error);
        if (!id)
            return failure(error);
        e.recordId = *id;
        const SqlResult inserted = store(e, true);
        if (!inserted)
            e.recordId = 0;
        return inserted;
    });
}

SqlResult ScheduleStore::deleteEvent(int recordId)
{
    return write([&] { return Sql::exec(m_db, QStringLiteral("DELETE FROM Events WHERE RecordID = ?"), {recordId}); });
}

SqlResult ScheduleStore::calcSnooze(int recordId, const QDateTime &until)
{
    return write([&] {
        return Sql::update(m_db, QStringLiteral("Events"), {{QStringLiteral("SnoozeTime"), DbValue::dateTime(until)}},
                           QStringLiteral("RecordID = ?"), {recordId});
    });
}

SqlResult ScheduleStore::ToDeleteEvent(int recordId)
{
    return write([&]() -> SqlResult {
        const Fetched<ScheduleEvent> found = event(recordId);
        if (found.isFailed())
            return failure(found.error());
        if (!found)
            return success();
        ScheduleEvent e = found.value();
        e.alarmSet = false;
        if (const std::optional<Occurrence> next = nextOccurrence(e)) {
            if (!e.repeatRangeEnd.isValid() || next->start.date() <= e.repeatRangeEnd) {
                e.start = next->start;
                e.end = next->end;
                e.alarmSet = true;
            }
        }
        return store(e, false);
    });
}
