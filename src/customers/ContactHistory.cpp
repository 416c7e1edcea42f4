/*
 * Stores three kinds of customer note in one table, told apart by recNo, and keeps the schedule in
 * step with them. The load functions turn a row into an editor's struct, and several columns
 * change meaning with the kind of note. The save functions and remove hand their work to
 * inTransaction as a lambda, which reports failure through Saved. Inside it, store writes the row
 * first, because its key, written as text, identifies the matching event to ScheduleStore.
 * reminderPlan works out that event for a special reminder, and reminderKindOf finds its kind
 * again at deletion.
 */
#include "ContactHistory.h"

#include "ScheduleDates.h"
#include "ScheduleStore.h"
#include "common/Clock.h"
#include "core/DataEvents.h"

#include <QSqlRecord>

namespace ContactHistory {

namespace {

const QString table = QStringLiteral("S_CustomHistory");
// These two words take the place of a number in recNo. listStatement spells them out again in its
// SQL, so both places have to change together.
const QString notice = QStringLiteral("notice");
const QString remark = QStringLiteral("remark");
// The repetition texts are stored in whoDo and compared as whole strings by reminderPlan and
// reminderKindOf. Changing one would stop rows already stored from matching.
const QString once = QStringLiteral("只提醒一次");
const QString yearlySolar = QStringLiteral("每年公历提醒");
const QString yearlyLunar = QStringLiteral("每年农历提醒");

// ok keeps its default of false, which makes inTransaction return before the commit.
Saved failed(const QString &error)
{
    Saved out;
    out.error = error;
    return out;
}

// The customer's name and company, as the reminders name the customer.
struct Customer {
    QString name;
    QString company;
};
// A missing customer is kept apart from a failed query: the save functions abort on a failure but
// go on with blank names when the customer is not found.
Fetched<Customer> customerOf(QSqlDatabase db, int customId)
{
    const Fetched<QSqlRecord> row = Sql::record(
        db, QStringLiteral("SELECT CustomName, CustomCompany FROM S_CustomInfo WHERE CustomId = ?"), {customId});
    if (row.isFailed())
        return Fetched<Customer>::failed(row.error());
    if (!row)
        return Fetched<Customer>::notFound();
    return Fetched<Customer>::found({row.value().value(0).toString(), row.value().value(1).toString()});
}

Fetched<QSqlRecord> historyRow(QSqlDatabase db, int historyId)
{
    return Sql::record(db, QStringLiteral("SELECT * FROM S_CustomHistory WHERE CHistoryID = ?"), {historyId});
}

// Inserts the row or updates it by its key; the key of the row written comes back.
SqlResult store(QSqlDatabase db, int historyId, const SqlValues &values, int *storedId)
{
    // Keys start above zero, so 0 in a struct's historyId means a new row.
    if (historyId > 0) {
        *storedId = historyId;
        SqlResult written = Sql::update(db, table, values, QStringLiteral("CHistoryID = ?"), {historyId});
        // An UPDATE that matches no row is still a success in SQL. It is turned into a failure
        // here so that no event is scheduled for a record that has been deleted in the meantime.
        if (written && written.rowsAffected == 0) {
            written.ok = false;
            written.error = QStringLiteral("记录已被删除。");
        }
        return written;
    }
    // The new key is handed back at once because the callers need it for the schedule event in the
    // same transaction.
    const SqlResult written = Sql::insert(db, table, values);
    if (written)
        *storedId = written.lastInsertId.toInt();
    return written;
}

// Runs body between the start and the commit of a transaction. Body signals failure by returning a
// Saved whose ok is false; the function then returns without committing, so body must set ok
// itself once all its steps have succeeded.
template<typename Body>
Saved inTransaction(QSqlDatabase db, Body body)
{
    SqlTransaction transaction(db);
    if (!transaction.isActive())
        return failed(transaction.error());
    Saved saved = body();
    if (!saved)
        return saved;
    if (!transaction.commit())
        return failed(transaction.error());
    // Sent after the commit, so listeners that reload find the new rows. A failed or uncommitted
    // change sends nothing.
    emit DataEvents::instance()->contactsChanged();
    return saved;
}

} // namespace

QString listStatement(Kind kind)
{
    switch (kind) {
    case Kind::Notice:
        return QStringLiteral("SELECT * FROM S_CustomHistory WHERE recNo = 'notice' AND customId = ? ORDER BY CHistoryID");
    case Kind::Memo:
        return QStringLiteral("SELECT * FROM S_CustomHistory WHERE recNo = 'remark' AND customId = ? ORDER BY recTime DESC");
    case Kind::Contact:
        // Contact uses the return after the switch, which also gives the function a result on
        // every path.
        break;
    }
    // A comparison with NULL is not true in SQL, so a row whose recNo is NULL is not listed here.
    return QStringLiteral("SELECT * FROM S_CustomHistory WHERE recNo <> 'notice' AND recNo <> 'remark' AND customId = ? "
                          "ORDER BY recTime DESC");
}

Fetched<QString> customerName(QSqlDatabase db, int customId)
{
    const Fetched<QVariant> name = Sql::value(db, QStringLiteral("SELECT CustomName FROM S_CustomInfo WHERE CustomId = ?"),
                                              {customId});
    // Both outcomes test false, so they are separated here: a failure carries its error text,
    // while not found means there is no such customer.
    if (!name)
        return name.isFailed() ? Fetched<QString>::failed(name.error()) : Fetched<QString>::notFound();
    return Fetched<QString>::found(name.value().toString());
}

QDateTime parseDateTime(const QString &text)
{
    // Slashes become dashes first, so one set of formats covers both spellings. "2024/3/5 9:05"
    // turns into "2024-3-5 9:05", misses the format with seconds, matches the one without and
    // gives 09:05:00.
    const QString t = text.trimmed().replace(QLatin1Char('/'), QLatin1Char('-'));
    for (const char *format : {"yyyy-M-d H:mm:ss", "yyyy-M-d H:mm"}) {
        const QDateTime moment = QDateTime::fromString(t, QLatin1String(format));
        if (moment.isValid())
            return moment;
    }
    const QDate day = QDate::fromString(t, QStringLiteral("yyyy-M-d"));
    return day.isValid() ? QDateTime(day, QTime(0, 0)) : QDateTime();
}

QString dateTimeText(const QDateTime &moment)
{
    return moment.isValid() ? moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

Fetched<QString> nextRecordNumber(QSqlDatabase db)
{
    // The GLOB drops any text containing a non-digit, and the length test drops "notice" and
    // "remark" as well as numbers of other lengths. The CAST makes max compare numbers instead of
    // text.
    const Fetched<QVariant> max = Sql::value(db,
                                             QStringLiteral("SELECT max(CAST(recNo AS INTEGER)) FROM S_CustomHistory "
                                                            "WHERE length(recNo) = 7 AND recNo NOT GLOB '*[^0-9]*'"));
    if (max.isFailed())
        return Fetched<QString>::failed(max.error());
    // With no matching row, max gives NULL, which counts as 0 here, so the first number is
    // "0000001". A largest number of "0000041" gives "0000042".
    const qint64 last = max.isFound() ? max.value().toLongLong() : 0;
    return Fetched<QString>::found(QStringLiteral("%1").arg(last + 1, 7, 10, QLatin1Char('0')));
}

const QList<QuickButton> &quickButtons()
{
    // Months are multiples of 30 days. intervalOf looks for a matching button below 366 days, so a
    // longer button added here would not be ticked unless that limit moves too.
    static const QList<QuickButton> buttons{{u"3天", 3},   {u"7天", 7},   {u"15天", 15}, {u"1月", 30},
                                            {u"2月", 60},  {u"3月", 90},  {u"6月", 180}, {u"1年", 365}};
    return buttons;
}

QDateTime quickNextDate(const QDate &recTime, int days, const QDate &today)
{
    // Adding 30 days to 2024-01-31 gives 2024-03-01, since February had 29 days that year.
    const QDate base = recTime.isValid() ? recTime : today;
    return QDateTime(base.addDays(days), QTime(0, 0));
}

// Measures whole days from midnight of the record date to the next contact. From 2024-03-01 to
// 2024-03-08 15:30 is 660600 seconds, which divided by 86400 gives 7, so the seven-day button is
// ticked and the bar stands at 7 of 365.
Interval intervalOf(const QDate &recTime, const QDateTime &next)
{
    Interval out;
    // With either date missing the defaults stand: no button ticked and the bar at 0 of 30. A next
    // contact before the record date, tested below, gives the same result.
    if (!recTime.isValid() || !next.isValid())
        return out;
    const QDateTime from(recTime, QTime(0, 0));
    const int days = int(qAbs(from.secsTo(next)) / 86400);
    if (from > next)
        return out;
    if (days < 366) {
        for (const QuickButton &button : quickButtons())
            if (button.days == days)
                out.tickedDays = days;
        out.barMaximum = 365;
    } else {
        // Beyond a year the bar's range grows with the interval, so its position stays within
        // range: 400 days shows as 400 of 400.
        out.barMaximum = days;
    }
    out.barPosition = days;
    return out;
}

Fetched<FollowUp> loadFollowUp(QSqlDatabase db, int historyId)
{
    const Fetched<QSqlRecord> row = historyRow(db, historyId);
    if (!row)
        return row.isFailed() ? Fetched<FollowUp>::failed(row.error()) : Fetched<FollowUp>::notFound();
    const QSqlRecord &r = row.value();
    FollowUp f;
    f.historyId = historyId;
    // A NULL customer becomes -1, the value saveFollowUp refuses, so such a record cannot be saved
    // again until a customer is chosen.
    f.customId = r.value(QStringLiteral("customId")).isNull() ? -1 : r.value(QStringLiteral("customId")).toInt();
    f.recNo = r.value(QStringLiteral("recNo")).toString();
    f.recTime = DbValue::toDate(r.value(QStringLiteral("recTime")));
    f.whoDo = r.value(QStringLiteral("whoDo")).toString();
    f.subject = r.value(QStringLiteral("recSubject")).toString();
    f.howDo = r.value(QStringLiteral("howDo")).toString();
    f.content = r.value(QStringLiteral("recContent")).toString();
    f.isDone = DbValue::toBool(r.value(QStringLiteral("isDone")));
    f.nextTime = DbValue::toDateTime(r.value(QStringLiteral("nextTime")));
    f.nextContent = r.value(QStringLiteral("NextContent")).toString();
    return Fetched<FollowUp>::found(f);
}

// Reads the reminder's meaning of the shared columns. It has to mirror the column list in
// saveReminder, or a reminder would change when opened and saved again.
Fetched<SpecialReminder> loadReminder(QSqlDatabase db, int historyId)
{
    const Fetched<QSqlRecord> row = historyRow(db, historyId);
    if (!row)
        return row.isFailed() ? Fetched<SpecialReminder>::failed(row.error()) : Fetched<SpecialReminder>::notFound();
    const QSqlRecord &r = row.value();
    SpecialReminder s;
    s.historyId = historyId;
    s.customId = r.value(QStringLiteral("customId")).toInt();
    s.recTime = DbValue::toDate(r.value(QStringLiteral("recTime")));
    s.subject = r.value(QStringLiteral("recSubject")).toString();
    s.content = r.value(QStringLiteral("recContent")).toString();
    s.date = DbValue::toDate(r.value(QStringLiteral("nextTime")));
    // The column holds text. Anything that is not a whole number, including an empty value, reads
    // as 0 days.
    s.daysAhead = r.value(QStringLiteral("howDo")).toString().trimmed().toInt();
    s.repetition = r.value(QStringLiteral("whoDo")).toString();
    return Fetched<SpecialReminder>::found(s);
}

Fetched<Memo> loadMemo(QSqlDatabase db, int historyId)
{
    const Fetched<QSqlRecord> row = historyRow(db, historyId);
    if (!row)
        return row.isFailed() ? Fetched<Memo>::failed(row.error()) : Fetched<Memo>::notFound();
    const QSqlRecord &r = row.value();
    Memo m;
    m.historyId = historyId;
    m.customId = r.value(QStringLiteral("customId")).toInt();
    m.recTime = DbValue::toDate(r.value(QStringLiteral("recTime")));
    m.subject = r.value(QStringLiteral("recSubject")).toString();
    m.content = r.value(QStringLiteral("recContent")).toString();
    // Memos have no next contact, so the column that holds its text in a contact record carries
    // the file here.
    m.file = r.value(QStringLiteral("NextContent")).toString();
    return Fetched<Memo>::found(m);
}

// Writes the record, the customer's dates and the schedule event in that order. The event needs
// the key that store returns, and a failure at any step returns before the commit.
Saved saveFollowUp(QSqlDatabase db, const FollowUp &record, bool nextChanged, const QDate &today)
{
    if (record.customId == -1)
        return failed(QStringLiteral("没有选择客户。"));
    return inTransaction(db, [&]() -> Saved {
        Saved saved;
        saved.recNo = record.recNo;
        const bool isNew = record.historyId <= 0;
        // An existing record keeps the number it came with; the check for a taken number would
        // otherwise find the record's own row.
        if (isNew) {
            // Another installation on a shared file may have stored this number since it was shown.
            const Fetched<QVariant> taken = Sql::value(
                db, QStringLiteral("SELECT CHistoryID FROM S_CustomHistory WHERE recNo = ?"), {record.recNo});
            if (taken.isFailed())
                return failed(taken.error());
            // A number that is already stored or blank is replaced by a freshly drawn one. The
            // caller learns the number actually written from saved.recNo.
            if (taken.isFound() || saved.recNo.isEmpty()) {
                const Fetched<QString> number = nextRecordNumber(db);
                if (!number)
                    return failed(number.error());
                saved.recNo = number.value();
            }
        }
        // An update writes all of these columns too, so the caller must pass a completely filled
        // record; a field left at its default replaces the stored value.
        const SqlValues values{{QStringLiteral("customId"), record.customId},
                               {QStringLiteral("recNo"), saved.recNo},
                               {QStringLiteral("recTime"), DbValue::date(record.recTime)},
                               {QStringLiteral("recSubject"), record.subject},
                               {QStringLiteral("recContent"), record.content},
                               {QStringLiteral("howDo"), record.howDo},
                               {QStringLiteral("whoDo"), record.whoDo},
                               {QStringLiteral("nextTime"), DbValue::dateTime(record.nextTime)},
                               {QStringLiteral("NextContent"), record.nextContent},
                               {QStringLiteral("isDone"), DbValue::boolean(record.isDone)}};
        const SqlResult written = store(db, record.historyId, values, &saved.historyId);
        if (!written)
            return failed(written.error);
        // Editing an old record leaves the customer's dates alone, so a correction to an earlier
        // contact does not move LastTraceDate back.
        if (isNew) {
            const QVariant day = DbValue::date(record.recTime.isValid() ? record.recTime : today);
            const SqlResult stamped = Sql::exec(
                db, QStringLiteral("UPDATE S_CustomInfo SET LastTraceDate = ?, alarmDate = ? WHERE CustomId = ?"),
                {day, day, record.customId});
            if (!stamped)
                return failed(stamped.error);
        }
        // Without a change to the next contact the existing schedule event is left untouched.
        if (nextChanged) {
            const Fetched<Customer> customer = customerOf(db, record.customId);
            if (customer.isFailed())
                return failed(customer.error());
            // A customer that was not found gives empty names, so the event's description begins
            // at the colon and the save goes on.
            const Customer who = customer.valueOr({});
            const bool hasNext = record.nextTime.isValid();
            // A cleared next contact has no moment to pass on, so 1900-01-01 fills the start and
            // end while hasNext tells the scheduler that there is no event to keep.
            const QDateTime start = hasNext ? record.nextTime : QDateTime(QDate(1900, 1, 1), QTime(0, 0));
            const QDateTime end = hasNext ? record.nextTime.addSecs(30 * 60) : start;
            // Kind "1" and the history key identify the event. remove passes the same pair to
            // clear it, so the two calls must agree.
            const SqlResult event = ScheduleStore(db).DoMyEvent(
                QStringLiteral("1"), QString::number(saved.historyId), who.company + who.name + QStringLiteral("：提醒您联系"),
                record.nextContent, QString(), start, end, hasNext, 0);
            if (!event)
                return failed(event.error);
        }
        saved.ok = true;
        return saved;
    });
}

// Returns nothing when the date is invalid, the repetition is not one of the three known texts or
// the lunar date cannot be converted. saveReminder treats that as a failed save.
std::optional<ReminderPlan> reminderPlan(const SpecialReminder &record, const QString &customerName, const QDate &today)
{
    if (!record.date.isValid())
        return std::nullopt;
    const QString heading = customerName + QStringLiteral("：") + record.subject;
    ReminderPlan plan;
    // A single reminder runs from 00:00 to 00:30 on its own date, even a past one. alarmDays stays
    // 0 on this path; daysAhead is used for the yearly kinds.
    if (record.repetition == once) {
        plan.kind = QStringLiteral("4");
        plan.description = heading;
        plan.start = QDateTime(record.date, QTime(0, 0));
        plan.end = plan.start.addSecs(30 * 60);
        return plan;
    }
    QDate day;
    if (record.repetition == yearlySolar) {
        day = nextSolarBirthday(record.date, today);
    } else if (record.repetition == yearlyLunar) {
        const LunarDateText lunar = toLunarDate(record.date);
        // A lunar year of 0 is taken to mean that the date has no lunar counterpart.
        if (lunar.year == 0)
            return std::nullopt;
        // The lunar date travels with the plan as unpadded text, such as "1990-5-3". The same text
        // is the input for finding its next solar date, counted from today.
        plan.userText = QStringLiteral("%1-%2-%3").arg(lunar.year).arg(lunar.month).arg(lunar.day);
        const std::optional<QDate> next = lunarToNextSolar(plan.userText, 0, today);
        if (!next)
            return std::nullopt;
        day = *next;
    } else {
        return std::nullopt;
    }
    plan.kind = QStringLiteral("5");
    // The repetition is added in brackets, so subject B for customer A reads "A：B[每年农历提醒]".
    plan.description = heading + QLatin1Char('[') + record.repetition + QLatin1Char(']');
    plan.start = QDateTime(day, QTime(0, 1));
    plan.end = QDateTime(day, QTime(0, 30));
    plan.alarmDays = record.daysAhead;
    return plan;
}

// Stores the reminder's row and registers its event. The row goes first to obtain the key, so a
// date that cannot be planned shows up after the write and is undone by leaving the transaction
// uncommitted.
Saved saveReminder(QSqlDatabase db, const SpecialReminder &record, const QDate &today)
{
    if (record.customId == -1)
        return failed(QStringLiteral("没有选择客户。"));
    return inTransaction(db, [&]() -> Saved {
        Saved saved;
        // recNo holds the marker instead of a number, howDo the days ahead as text and whoDo the
        // repetition. An empty record date is stored as today.
        const SqlValues values{{QStringLiteral("customId"), record.customId},
                               {QStringLiteral("recNo"), notice},
                               {QStringLiteral("recTime"), DbValue::date(record.recTime.isValid() ? record.recTime : today)},
                               {QStringLiteral("recSubject"), record.subject},
                               {QStringLiteral("recContent"), record.content},
                               {QStringLiteral("howDo"), QString::number(record.daysAhead)},
                               {QStringLiteral("whoDo"), record.repetition},
                               {QStringLiteral("nextTime"), DbValue::date(record.date)},
                               {QStringLiteral("isDone"), DbValue::boolean(true)}};
        const SqlResult written = store(db, record.historyId, values, &saved.historyId);
        if (!written)
            return failed(written.error);
        const Fetched<Customer> customer = customerOf(db, record.customId);
        if (customer.isFailed())
            return failed(customer.error());
        // The description is built from the customer's name without the company, unlike the one in
        // saveFollowUp.
        const std::optional<ReminderPlan> plan = reminderPlan(record, customer.valueOr({}).name, today);
        if (!plan)
            return failed(QStringLiteral("提醒日期无法排入日程。"));
        // The true stands where saveFollowUp passes hasNext: a special reminder that could be
        // planned has an event to keep.
        const SqlResult event = ScheduleStore(db).DoMyEvent(plan->kind, QString::number(saved.historyId), plan->description,
                                                            record.content, plan->userText, plan->start, plan->end, true,
                                                            plan->alarmDays);
        if (!event)
            return failed(event.error);
        saved.ok = true;
        return saved;
    });
}

// A memo has no schedule event, so the row is the whole save. reminderKindOf returns an empty kind
// for it, which makes remove skip the schedule.
Saved saveMemo(QSqlDatabase db, const Memo &record)
{
    return inTransaction(db, [&]() -> Saved {
        Saved saved;
        const SqlValues values{{QStringLiteral("customId"), record.customId},
                               {QStringLiteral("recNo"), remark},
                               {QStringLiteral("recTime"), DbValue::date(record.recTime)},
                               {QStringLiteral("recSubject"), record.subject},
                               {QStringLiteral("recContent"), record.content},
                               {QStringLiteral("NextContent"), record.file},
                               {QStringLiteral("isDone"), DbValue::boolean(true)}};
        const SqlResult written = store(db, record.historyId, values, &saved.historyId);
        if (!written)
            return failed(written.error);
        saved.ok = true;
        return saved;
    });
}

QString reminderKindOf(const QString &recNo, const QString &whoDo)
{
    if (recNo == remark)
        return {};
    // Any repetition other than the single one counts as yearly. The kinds must match those set by
    // reminderPlan, or remove would ask the scheduler for the wrong event.
    if (recNo == notice)
        return whoDo == once ? QStringLiteral("4") : QStringLiteral("5");
    return QStringLiteral("1");
}

// Clears each row's event and then deletes the row. The row is read first because its recNo and
// whoDo decide the kind of event. An empty list succeeds and still announces a change.
SqlResult remove(QSqlDatabase db, const QList<int> &historyIds)
{
    const Saved done = inTransaction(db, [&]() -> Saved {
        ScheduleStore schedule(db);
        for (int id : historyIds) {
            const Fetched<QSqlRecord> row = historyRow(db, id);
            if (row.isFailed())
                return failed(row.error());
            // A row that is already gone is skipped, so a repeated key or a deletion made
            // elsewhere does not fail the whole batch.
            if (!row)
                continue;
            const QString kind = reminderKindOf(row.value().value(QStringLiteral("recNo")).toString(),
                                                row.value().value(QStringLiteral("whoDo")).toString());
            if (!kind.isEmpty()) {
                // Clearing needs no real time span, so the current moment serves as both start and
                // end; the false in the call marks the event as not wanted.
                const QDateTime now = Clock::now();
                const SqlResult cleared = schedule.DoMyEvent(kind, QString::number(id), QStringLiteral("清除"),
                                                             QStringLiteral("清除"), QString(), now, now, false, 0);
                if (!cleared)
                    return failed(cleared.error);
            }
            const SqlResult deleted = Sql::exec(db, QStringLiteral("DELETE FROM S_CustomHistory WHERE CHistoryID = ?"), {id});
            if (!deleted)
                return failed(deleted.error);
        }
        Saved ok;
        ok.ok = true;
        return ok;
    });
    // The outcome is reduced to success and error text; rowsAffected is not filled in, so callers
    // cannot take a count of deleted rows from it.
    SqlResult out;
    out.ok = done.ok;
    out.error = done.error;
    return out;
}

} // namespace ContactHistory
