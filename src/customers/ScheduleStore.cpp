/*
 * Reads and writes the Events table and draws new ids from the counter table RecordIDS. Event
 * changes go through write(), which joins a transaction already open on the connection or opens
 * its own, and signals scheduleChanged when the steps succeed. Inside it, reminders and saved
 * events reach the database through run(), which keeps prepared statements for this store. The
 * reading side picks rows in SQL first, and eventsBetween then leaves the repeat rules to
 * occursOn.
 */
#include "ScheduleStore.h"

#include "ScheduleDates.h"
#include "common/Clock.h"
#include "core/DataEvents.h"
#include "core/Database.h"

#include <QSqlDriver>
#include <QSqlRecord>

#include <algorithm>

#include <sqlite3.h>

namespace {

// fromRecord reads these columns by position, so a column added or moved here needs the same
// change there.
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

} // namespace

ScheduleStore::ScheduleStore(QSqlDatabase db)
    : m_db(db)
{
}

ScheduleStore::ScheduleStore()
    : ScheduleStore(Database::connection())
{
}

// May run again on the same database, as at every start and switch: existing indexes are kept and
// the counter row is seeded just when the table is empty. Failed index statements are ignored, so
// the result speaks for the counter alone. Success signals scheduleChanged even if nothing was
// inserted.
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
            return SqlResult::failure(any.error());
        if (any.value().toInt() > 0)
            return SqlResult::success();
        // The seed starts at the highest ids in use. If the last event has RecordID 812, the row
        // holds 812 and the first draw gives 813.
        return Sql::exec(m_db,
                         QStringLiteral("INSERT INTO RecordIDS (ResourceID, EventID) VALUES ("
                                        "(SELECT coalesce(max(ResourceID), 0) FROM Resources), "
                                        "(SELECT coalesce(max(RecordID), 0) FROM Events))"));
    });
}

int ScheduleStore::resourceId()
{
    // Zero means not looked up yet. The lowest matching id is kept for the life of the store, and
    // 1 stands in when the query yields no value.
    if (m_resourceId == 0) {
        const Fetched<QVariant> id = Sql::value(
            m_db, QStringLiteral("SELECT ResourceID FROM Resources WHERE Description = ? ORDER BY ResourceID"),
            {QStringLiteral("Admin")});
        m_resourceId = id ? id.value().toInt() : 1;
    }
    return m_resourceId;
}

// Raises the counter and then reads it back in a second statement. Both belong in one transaction,
// as the callers here have through write(); otherwise another connection could draw in between and
// both would read the same number. With the counter at 40 and the highest RecordID at 57, the draw
// gives 58.
std::optional<int> ScheduleStore::getNextID(const QString &table, QString *error)
{
    // Any table name other than Resources, in whatever case, draws from the event counter.
    const bool resources = table.toUpper() == QLatin1String("RESOURCES");
    // Rows written around the counter (an import, an older program) must not be handed out
    // again. The counter row is named by its key: an update that might touch several rows
    // would make SQLite keep a statement journal for every draw.
    // No RETURNING: its result table costs a large allocation on every draw.
    static const QString nextEvent = QStringLiteral(
        "UPDATE RecordIDS SET EventID = max(coalesce(EventID, 0), (SELECT coalesce(max(RecordID), 0) FROM Events)) + 1 "
        "WHERE RecordIDSID = ?");
    static const QString nextResource = QStringLiteral(
        "UPDATE RecordIDS SET ResourceID = max(coalesce(ResourceID, 0), "
        "(SELECT coalesce(max(ResourceID), 0) FROM Resources)) + 1 WHERE RecordIDSID = ?");
    static const QString readEvent = QStringLiteral("SELECT EventID FROM RecordIDS WHERE RecordIDSID = ?");
    static const QString readResource = QStringLiteral("SELECT ResourceID FROM RecordIDS WHERE RecordIDSID = ?");
    // The key of the counter row is looked up once per store and reused for later draws.
    if (m_counterRow == 0) {
        const Fetched<QVariant> row = Sql::value(m_db, QStringLiteral("SELECT min(RecordIDSID) FROM RecordIDS"));
        if (row.isFailed()) {
            if (error)
                *error = row.error();
            return std::nullopt;
        }
        // min() over an empty table still returns one row, holding NULL, so this case means no
        // counter row rather than a failed query. The new row starts at 0, and the update lifts it
        // above the ids in use.
        if (row.value().isNull()) {
            const SqlResult added = Sql::exec(m_db, QStringLiteral("INSERT INTO RecordIDS (ResourceID, EventID) VALUES (0, 0)"));
            if (!added) {
                if (error)
                    *error = added.error;
                return std::nullopt;
            }
            m_counterRow = added.lastInsertId.toInt();
        } else {
            m_counterRow = row.value().toInt();
        }
    }
    QVariant id;
    SqlResult step = run(resources ? nextResource : nextEvent, {m_counterRow});
    if (step)
        step = run(resources ? readResource : readEvent, {m_counterRow}, &id);
    // An update that matches no row still succeeds, so a vanished counter row shows up as a null
    // id. The table name then serves as the error text, and forgetting the key makes the next draw
    // look it up again.
    if (!step || id.isNull()) {
        if (error)
            *error = step.ok ? QStringLiteral("RecordIDS") : step.error;
        m_counterRow = 0;
        return std::nullopt;
    }
    return id.toInt();
}

// Prepared once per store, straight through SQLite: binding through QSqlQuery costs more
// than the writing itself in a batch of reminders.
struct ScheduleStore::Statements {
    // Null when the driver is not SQLite; run() then goes through Qt.
    sqlite3 *handle = nullptr;
    // Keyed by the full SQL text, so statements with fixed text and placeholders are reused, while
    // values built into the text would add an entry for each new value.
    QHash<QString, sqlite3_stmt *> prepared;
    // An unfinalized statement keeps its SQLite connection from closing fully, so the cache has to
    // go before the connection does.
    ~Statements()
    {
        for (sqlite3_stmt *statement : std::as_const(prepared))
            sqlite3_finalize(statement);
    }
};

// Runs one statement with args bound in order and, if firstValue is given, hands back the first
// column of the first row. The statement is prepared on first use and taken from the cache
// afterwards. A statement that fails to prepare is not cached, so the next call tries again.
SqlResult ScheduleStore::run(const QString &sql, const QVariantList &args, QVariant *firstValue)
{
    SqlResult result;
    if (!m_statements) {
        m_statements = std::make_shared<Statements>();
        const QVariant handle = m_db.driver() ? m_db.driver()->handle() : QVariant();
        // The handle variant holds the sqlite3 pointer itself, so its data is a pointer to that
        // pointer. The type name is compared first because the cast would misread another driver's
        // handle.
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            m_statements->handle = *static_cast<sqlite3 *const *>(handle.constData());
    }
    sqlite3 *handle = m_statements->handle;
    if (!handle) {
        // Not SQLite underneath: one statement at a time through Qt.
        if (!firstValue)
            return Sql::exec(m_db, sql, args);
        const Fetched<QVariant> value = Sql::value(m_db, sql, args);
        result.ok = !value.isFailed();
        result.error = value.error();
        *firstValue = value.value();
        return result;
    }
    sqlite3_stmt *statement = m_statements->prepared.value(sql);
    if (!statement) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK) {
            result.error = Database::errorText(QString::fromUtf8(sqlite3_errmsg(handle)));
            return result;
        }
        m_statements->prepared.insert(sql, statement);
    }
    // SQLite numbers its parameters from 1, while the list counts from 0.
    for (int i = 0; i < int(args.size()); ++i) {
        const QVariant &value = args.at(i);
        // A null value of any type is sent to the first case, so it is bound as NULL and not as 0
        // or an empty text.
        switch (value.isNull() ? QMetaType::UnknownType : value.typeId()) {
        case QMetaType::UnknownType: sqlite3_bind_null(statement, i + 1); break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Bool: sqlite3_bind_int64(statement, i + 1, value.toLongLong()); break;
        case QMetaType::Double: sqlite3_bind_double(statement, i + 1, value.toDouble()); break;
        default: {
            // A null text is stored as NULL, as Qt's driver binds it.
            const QString text = value.toString();
            // The length is given in bytes, two for each UTF-16 unit. SQLITE_TRANSIENT makes
            // SQLite copy the text, which is needed because the string is destroyed at the end of
            // this block, before the statement is stepped.
            if (text.isNull())
                sqlite3_bind_null(statement, i + 1);
            else
                sqlite3_bind_text16(statement, i + 1, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
        }
        }
    }
    // A single step completes a plain INSERT, UPDATE or DELETE and fetches the first row of a
    // SELECT; further rows are not read.
    const int step = sqlite3_step(statement);
    if (step == SQLITE_ROW || step == SQLITE_DONE) {
        result.ok = true;
        // SQLite reports the rows of the latest INSERT, UPDATE or DELETE, so after a SELECT this
        // number still belongs to an earlier write.
        result.rowsAffected = sqlite3_changes(handle);
        // The value is read as an integer, which suits the id queries. No row and a NULL column
        // both come back as a null variant, the case getNextID tests for.
        if (firstValue) {
            if (step != SQLITE_ROW || sqlite3_column_type(statement, 0) == SQLITE_NULL)
                *firstValue = QVariant();
            else
                *firstValue = sqlite3_column_int64(statement, 0);
        }
    } else {
        // Read before the statement is reset, while the message still belongs to the failed step.
        result.error = Database::errorText(QString::fromUtf8(sqlite3_errmsg(handle)));
    }
    // No statement stays open: it would hold a read lock.
    sqlite3_reset(statement);
    // A reset keeps the bound values. Clearing them means a later call with fewer arguments finds
    // NULL in the rest, not values from this call.
    sqlite3_clear_bindings(statement);
    return result;
}

// Runs body as one unit and returns its result. Methods of the store may therefore be called one
// by one or together inside a larger save, and the signal follows success in both cases.
SqlResult ScheduleStore::write(const std::function<SqlResult()> &body)
{
    // Inside a caller's transaction (an editor's save, a batch) the steps are part of it: a
    // failure fails the caller's save, whose rollback takes the steps back with the rest.
    // A savepoint per call would copy every page it touches once more.
    if (SqlTransaction::isOpen(m_db)) {
        // The signal is sent here before the caller commits, once for each successful call, so a
        // batch sends many.
        SqlResult result = body();
        if (result)
            emit DataEvents::instance()->scheduleChanged();
        return result;
    }
    SqlTransaction transaction(m_db);
    if (!transaction.isActive())
        return SqlResult::failure(transaction.error());
    SqlResult result = body();
    // Leaves without a commit, so none of the steps of a failed body is kept by this path.
    if (!result)
        return result;
    if (!transaction.commit())
        return SqlResult::failure(transaction.error());
    // Sent after the commit, so that listeners who read again find the stored rows.
    emit DataEvents::instance()->scheduleChanged();
    return result;
}

// Replaces the reminder of a record: the old one is deleted first, then a new one is inserted if
// doAdd is set. Calling it again with the same kind and key therefore leaves one reminder, not
// two. With doAdd false, or with times that are invalid or out of order, the old reminder is gone
// and the call still reports success. Delete, id draw and insert share one write().
SqlResult ScheduleStore::DoMyEvent(const QString &kind, const QString &key, const QString &description,
                                   const QString &notes, const QString &userText, const QDateTime &start,
                                   const QDateTime &end, bool doAdd, int alarmDays)
{
    return write([&]() -> SqlResult {
        // Special reminders once and yearly share their key; birthdays and membership ends share
        // theirs with each other, and none of them with the special reminders.
        const bool special = kind == QLatin1String("4") || kind == QLatin1String("5");
        static const QString removeSpecial = QStringLiteral("DELETE FROM Events WHERE UserField1 = ? AND UserField0 IN ('4', '5')");
        static const QString removeKind = QStringLiteral("DELETE FROM Events WHERE UserField0 = ? AND UserField1 = ?");
        // The special kinds 4 and 5 replace each other, so changing a reminder from once to yearly
        // leaves no row of the old kind behind.
        const SqlResult removed = special ? run(removeSpecial, {key}) : run(removeKind, {kind, key});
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
        // Zero days means the default of 15 minutes before the start; 3 gives an advance of 3 with
        // the type Days.
        e.alarmAdvance = alarmDays != 0 ? alarmDays : 15;
        e.alarmAdvanceType = alarmDays != 0 ? ScheduleEvent::Days : ScheduleEvent::Minutes;
        e.kind = kind;
        e.key = key;
        const bool yearly = kind == QLatin1String("2") || kind == QLatin1String("5");
        e.repeatCode = yearly ? 6 : 0;
        if (yearly) {
            // Worked out once per store and reused by a batch: in 2025 the repeats end on 30
            // December 2055.
            if (!m_rangeEnd.isValid())
                m_rangeEnd = QDate(Clock::today().year() + 30, 12, 30);
            e.repeatRangeEnd = m_rangeEnd;
        }
        // Kinds other than 1 are all-day. Kind 1 is so just when its start is at 00:00, since
        // midnight stands for no time given.
        e.allDay = kind != QLatin1String("1") || (start.time().hour() == 0 && start.time().minute() == 0);
        e.start = start;
        e.end = end;
        QString error;
        const std::optional<int> id = getNextID(QStringLiteral("Events"), &error);
        if (!id)
            return SqlResult::failure(error);
        e.recordId = *id;
        QVariantList values = rowValues(e);
        // An all-day event covers its days whole. Written as text: making local times again
        // would ask the system for its time zone on every reminder of a batch.
        if (e.allDay) {
            // Positions 0 and 1 are StartTime and EndTime in rowValues, so that order must not
            // change without this. An end on 5 March at 00:30 is stored as 5 March 23:59:59.
            values[0] = DbValue::dayStart(start.date());
            values[1] = end.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
        }
        return run(insertStatement(), values);
    });
}

// The order has to match the placeholders of both the INSERT and the UPDATE. RecordID comes last
// because the UPDATE uses it in its WHERE clause.
QVariantList ScheduleStore::rowValues(const ScheduleEvent &e)
{
    return {DbValue::dateTime(e.start),       DbValue::dateTime(e.end),        e.resourceId,
            e.description,                    e.notes,                         e.category,
            DbValue::boolean(e.allDay),       DbValue::boolean(e.alarmSet),    e.alarmAdvance,
            e.alarmAdvanceType,               DbValue::dateTime(e.snoozeTime), e.repeatCode,
            DbValue::date(e.repeatRangeEnd),  e.customInterval,                e.kind,
            e.key,                            e.userText,                      e.recordId};
}

const QString &ScheduleStore::insertStatement()
{
    // Fixed statements: the reminders of a batch are written thousands at a time.
    static const QString sql = QStringLiteral(
        "INSERT INTO Events (StartTime, EndTime, ResourceID, Description, Notes, Category, AllDayEvent, AlarmSet, "
        "AlarmAdvance, AlarmAdvanceType, SnoozeTime, RepeatCode, RepeatRangeEnd, CustomInterval, UserField0, UserField1, "
        "UserField4, RecordID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    return sql;
}

// Both statements take the same list of values, so one call serves new and existing rows. An
// update whose RecordID no longer exists counts as success; rowsAffected is then 0 when SQLite
// runs it directly.
SqlResult ScheduleStore::store(const ScheduleEvent &e, bool insert)
{
    static const QString updateSql = QStringLiteral(
        "UPDATE Events SET StartTime = ?, EndTime = ?, ResourceID = ?, Description = ?, Notes = ?, Category = ?, "
        "AllDayEvent = ?, AlarmSet = ?, AlarmAdvance = ?, AlarmAdvanceType = ?, SnoozeTime = ?, RepeatCode = ?, "
        "RepeatRangeEnd = ?, CustomInterval = ?, UserField0 = ?, UserField1 = ?, UserField4 = ? WHERE RecordID = ?");
    return run(insert ? insertStatement() : updateSql, rowValues(e));
}

// Keeps a failed query apart from a missing row, a difference ToDeleteEvent depends on.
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

// Finds the events of the store's own resource that touch any day from first to last, both
// included. The query is a coarse filter: it keeps repeating events whose first occurrence ended
// long ago, as long as their range reaches first. It also lets through an event that ended at
// midnight on first, which occursOn then drops.
QList<ScheduleEvent> ScheduleStore::eventsBetween(const QDate &first, const QDate &last, QString *error)
{
    const QString from = DbValue::dayStart(first);
    // The day after last is an open bound, so events that start late on the last day are still
    // included.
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
        // Each event is added once, at the first day it touches, and the order of the query is
        // kept. Days before its start are skipped because occursOn would refuse them.
        for (QDate day = std::max(first, e.start.date()); day <= last; day = day.addDays(1)) {
            if (occursOn(e, day)) {
                out << e;
                break;
            }
        }
    }
    return out;
}

// The first bound, now plus the longest advance, narrows the rows by StartTime; too small a value
// would hide events whose own advance is longer. One-off events drop out 31 days after their end,
// while repeating ones stay. A snoozed event waits until its snooze time. For those still ahead,
// the advance is turned into minutes: 2 with type Days is 2880, so the event is due once it starts
// within 2880 minutes from now.
QList<int> ScheduleStore::dueIds(const QDateTime &now, qint64 longestAdvanceMinutes, QString *error)
{
    // Everything is decided in the statement: a tick over thousands of events reads only the
    // ids of the due ones. An event that has started is due whatever its advance; only the
    // few ahead of now have their alarm time worked out.
    const QList<QSqlRecord> rows = Sql::rows(
        m_db,
        QStringLiteral("SELECT RecordID FROM Events WHERE StartTime <= ? AND AlarmSet = 1 "
                       "AND (RepeatCode > 0 OR EndTime >= ?) AND (SnoozeTime IS NULL OR SnoozeTime <= ?) "
                       "AND (StartTime <= ? OR StartTime <= datetime(?, '+' || (AlarmAdvance * CASE AlarmAdvanceType "
                       "WHEN 2 THEN 1440 WHEN 1 THEN 60 ELSE 1 END) || ' minutes')) "
                       "ORDER BY StartTime, RecordID"),
        {DbValue::dateTime(now.addSecs(longestAdvanceMinutes * 60)), DbValue::dateTime(now.addDays(-31)),
         DbValue::dateTime(now), DbValue::dateTime(now), DbValue::dateTime(now)},
        error);
    QList<int> out;
    out.reserve(rows.size());
    for (const QSqlRecord &row : rows)
        out << row.value(0).toInt();
    return out;
}

// Gives the look-ahead for dueIds in minutes: an advance of 3 days beside one of 90 minutes yields
// 4320. With no alarm set, max() is NULL and the result is 0, and a negative advance is raised to
// 0 as well.
qint64 ScheduleStore::longestAdvanceMinutes()
{
    const Fetched<QVariant> longest = Sql::value(
        m_db, QStringLiteral("SELECT max(CASE AlarmAdvanceType WHEN 2 THEN AlarmAdvance * 1440 "
                             "WHEN 1 THEN AlarmAdvance * 60 ELSE AlarmAdvance END) FROM Events WHERE AlarmSet = 1"));
    return std::max<qint64>(0, longest.valueOr(0).toLongLong());
}

// Stores the event and fills in the caller's copy. A recordId of 0 means a new event, which draws
// an id and is inserted; any other value updates that row.
SqlResult ScheduleStore::saveEvent(ScheduleEvent &e)
{
    return write([&]() -> SqlResult {
        // An event without a resource goes to the store's own, because eventsBetween would not
        // find it under another.
        if (e.resourceId == 0)
            e.resourceId = resourceId();
        if (e.recordId != 0)
            return store(e, false);
        QString error;
        const std::optional<int> id = getNextID(QStringLiteral("Events"), &error);
        if (!id)
            return SqlResult::failure(error);
        e.recordId = *id;
        const SqlResult inserted = store(e, true);
        // Back to 0, so that saving the same object again inserts it instead of updating a row
        // that was never written.
        if (!inserted)
            e.recordId = 0;
        return inserted;
    });
}

SqlResult ScheduleStore::deleteEvent(int recordId)
{
    return write([&] { return Sql::exec(m_db, QStringLiteral("DELETE FROM Events WHERE RecordID = ?"), {recordId}); });
}

// Has to run while the customer's S_CustomHistory rows still exist, because the subquery finds the
// keys of follow-ups and special reminders through them.
SqlResult ScheduleStore::removeCustomerReminders(int customId)
{
    // Birthdays and membership ends are keyed by the customer; follow-ups and special
    // reminders by the customer's history rows, whose ids share the key column as text.
    return write([&] {
        // The customer's id is bound twice: as text for the key column, and as a number for the
        // customId column of the history table.
        return Sql::exec(m_db,
                         QStringLiteral("DELETE FROM Events WHERE (UserField0 IN ('2', '3') AND UserField1 = ?) "
                                        "OR (UserField0 IN ('1', '4', '5') AND UserField1 IN "
                                        "(SELECT CAST(CHistoryID AS TEXT) FROM S_CustomHistory WHERE customId = ?))"),
                         {QString::number(customId), customId});
    });
}

// Sets just the snooze time. dueIds passes over the event until that moment, while its start,
// advance and repeat rule stay unchanged.
SqlResult ScheduleStore::calcSnooze(int recordId, const QDateTime &until)
{
    return write([&] {
        return Sql::update(m_db, QStringLiteral("Events"), {{QStringLiteral("SnoozeTime"), DbValue::dateTime(until)}},
                           QStringLiteral("RecordID = ?"), {recordId});
    });
}

// Keeps the row, whatever the name suggests: a repeating event moves on to its next occurrence
// with the alarm set, and any other has its alarm switched off. Start and end are overwritten, so
// the occurrence just dealt with is no longer stored.
SqlResult ScheduleStore::ToDeleteEvent(int recordId)
{
    return write([&]() -> SqlResult {
        const Fetched<ScheduleEvent> found = event(recordId);
        if (found.isFailed())
            return SqlResult::failure(found.error());
        // An event that is already gone needs nothing more, so this counts as success.
        if (!found)
            return SqlResult::success();
        ScheduleEvent e = found.value();
        // Off unless a next occurrence is found below, which covers one-off events and lunar dates
        // that cannot be placed.
        e.alarmSet = false;
        if (const std::optional<Occurrence> next = nextOccurrence(e)) {
            // The last day of the range is included. A weekly event on 3 March with a range end of
            // 10 March moves to the 10th; the next call finds the 17th, leaves the dates alone and
            // stores the alarm as off.
            if (!e.repeatRangeEnd.isValid() || next->start.date() <= e.repeatRangeEnd) {
                e.start = next->start;
                e.end = next->end;
                e.alarmSet = true;
            }
        }
        return store(e, false);
    });
}
