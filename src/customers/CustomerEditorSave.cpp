/*
 * Keeps the fields of one customer record while it is edited and writes them back, merging them
 * with what others have stored meanwhile. load() or startNew() fills the values, setValue()
 * changes them, and save() compares three versions: the values last known, the user's, and the row
 * now in the database. Reminders, received messages, call records and the card log follow in the
 * same transaction as the row. The object takes over the new values only after the commit, so a
 * failed save keeps the user's input.
 */
#include "CustomerEditorSave.h"

#include "CardLog.h"
#include "ScheduleDates.h"
#include "ScheduleStore.h"
#include "common/Clock.h"
#include "common/PickList.h"
#include "core/DataEvents.h"
#include "core/Database.h"
#include "core/MainWindowTexts.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlRecord>

#include <optional>

namespace {

// The value maps are keyed by column names in lower case, so callers may spell a column in any
// case.
QString lower(const QString &column)
{
    return column.toLower();
}

// What two values of a column compare as: an empty text and a missing value are the same.
QString comparable(const QVariant &value)
{
    if (value.isNull())
        return {};
    // An invalid date gives an empty text here and so equals a missing value.
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(Qt::ISODate);
    return value.toString();
}

bool same(const QVariant &a, const QVariant &b)
{
    return comparable(a) == comparable(b);
}

// The form in which a column is written: date columns go through DbValue::date, others become
// text, so the number 3 is bound as "3".
QVariant stored(const QString &column, const QVariant &value)
{
    if (CustomerEditorSave::isDateColumn(column))
        return DbValue::date(value.toDate());
    if (value.isNull())
        return {};
    // An empty text stays text, not NULL.
    const QString text = value.toString();
    return text.isNull() ? QStringLiteral("") : text;
}

// A row as the record holds it: keys in lower case, dates as QDate, the rest as text, no key
// for a NULL.
QHash<QString, QVariant> rowValues(const QSqlRecord &record)
{
    QHash<QString, QVariant> values;
    for (int i = 0; i < record.count(); ++i) {
        const QString column = lower(record.fieldName(i));
        const QVariant v = record.value(i);
        if (v.isNull())
            continue;
        // With NULLs left out, a missing key means NULL and an empty text means a stored empty
        // text; fillEmpty() depends on that difference.
        values.insert(column, CustomerEditorSave::isDateColumn(column) ? QVariant(DbValue::toDate(v)) : QVariant(v.toString()));
    }
    return values;
}

// Keeps the rule that the maps hold no null values: clearing a column means removing its key.
void put(QHash<QString, QVariant> &values, const QString &key, const QVariant &value)
{
    if (value.isNull())
        values.remove(key);
    else
        values.insert(key, value);
}

// What the save makes of empty columns: an empty name or company is text, an empty area code
// or postcode one blank, a missing last contact the registration date or today.
void fillEmpty(QHash<QString, QVariant> &values)
{
    for (const char *column : {"customname", "customcompany"}) {
        if (!values.contains(QLatin1String(column)))
            values.insert(QLatin1String(column), QStringLiteral(""));
    }
    // Unlike the loop above, which fills only missing keys, this one also replaces an empty text.
    for (const char *column : {"userdeffield3", "postcode"}) {
        if (values.value(QLatin1String(column)).toString().isEmpty())
            values.insert(QLatin1String(column), QStringLiteral(" "));
    }
    if (!values.value(QStringLiteral("alarmdate")).toDate().isValid()) {
        const QDate registered = values.value(QStringLiteral("curdate")).toDate();
        values.insert(QStringLiteral("alarmdate"), registered.isValid() ? registered : Clock::today());
    }
}

} // namespace

CustomerEditorSave::CustomerEditorSave(QSqlDatabase db)
    : m_db(std::move(db))
{
}

CustomerEditorSave::CustomerEditorSave()
    : CustomerEditorSave(Database::connection())
{
}

// The columns a save may write, for both the insert and the update, and the order in which
// conflicts are listed. A column that is not named here is never written, even when the record
// holds a value for it. The list is built once, on the first call.
const QStringList &CustomerEditorSave::columns()
{
    static const QStringList list = [] {
        QStringList out{
            QStringLiteral("NodeId"),        QStringLiteral("customType"),     QStringLiteral("CustomName"),
            QStringLiteral("CustomSex"),     QStringLiteral("CustomAge"),      QStringLiteral("MyField10"),
            QStringLiteral("CustomPart"),    QStringLiteral("CustomPosition"), QStringLiteral("CustomCity"),
            QStringLiteral("CustomProvince"), QStringLiteral("userDefField3"), QStringLiteral("CUSTOMREGION"),
            QStringLiteral("postCode"),      QStringLiteral("ContactTel"),     QStringLiteral("mobileNo"),
            QStringLiteral("MobileType"),    QStringLiteral("CustomCompany"),  QStringLiteral("CompanyAddress"),
            QStringLiteral("customweb"),     QStringLiteral("userDefField1"),  QStringLiteral("MyField11"),
            QStringLiteral("MyDbField3"),    QStringLiteral("StrDef3"),        QStringLiteral("contactFax"),
            QStringLiteral("PersonId"),      QStringLiteral("ContactEmail"),   QStringLiteral("userDefField2"),
            QStringLiteral("StrDef1"),       QStringLiteral("CustomBirth"),    QStringLiteral("userDefField5"),
            QStringLiteral("userDefField4"), QStringLiteral("CustomWork"),     QStringLiteral("CUSTOMNATION"),
            QStringLiteral("curDate"),       QStringLiteral("alarmDate"),      QStringLiteral("customMemo"),
            QStringLiteral("StrDef2"),       QStringLiteral("beginDate"),      QStringLiteral("endDate"),
            QStringLiteral("CustomNo"),
            // The card page; the card serial MyField12 is written only by the card reader and
            // the cancellation, never by a save.
            QStringLiteral("AlarmContent"),  QStringLiteral("fee"),            QStringLiteral("RemainMoney"),
            QStringLiteral("RemainCount"),   QStringLiteral("realDef1"),       QStringLiteral("intDef"),
            QStringLiteral("NowPoint"),      QStringLiteral("totalPoint"),     QStringLiteral("MyInt1"),
            QStringLiteral("cardPass"),
        };
        for (int n = 1; n <= 9; ++n)
            out << QStringLiteral("MyField") + QString::number(n);
        return out;
    }();
    return list;
}

// Also names dates that columns() does not contain, such as "lastsaledate": load() reads the whole
// row, and rowValues() needs to know which of its columns become QDate.
bool CustomerEditorSave::isDateColumn(const QString &column)
{
    static const QSet<QString> dates{
        QStringLiteral("custombirth"), QStringLiteral("curdate"),      QStringLiteral("alarmdate"),
        QStringLiteral("begindate"),   QStringLiteral("enddate"),      QStringLiteral("lastsaledate"),
        QStringLiteral("lastsmsdate"), QStringLiteral("lastemaildate"), QStringLiteral("lasttracedate"),
    };
    return dates.contains(lower(column));
}

// A failed read or a missing customer returns before any member changes, so the record loaded
// before stays in place.
Fetched<bool> CustomerEditorSave::load(int customId)
{
    const Fetched<QSqlRecord> row =
        Sql::record(m_db, QStringLiteral("SELECT * FROM S_CustomInfo WHERE CustomId = ?"), {customId});
    if (row.isFailed())
        return Fetched<bool>::failed(row.error());
    if (row.isNotFound())
        return Fetched<bool>::notFound(false);
    m_values = rowValues(row.value());
    m_saved = m_values;
    m_customId = customId;
    // The name as stored, kept so that save() can tell whether the customer was renamed.
    m_customName = text(QStringLiteral("CustomName"));
    m_state = State::Edit;
    birthdayChanged = false;
    endDateChanged = false;
    return Fetched<bool>::found(true);
}

void CustomerEditorSave::startNew(const QHash<QString, QVariant> &presets)
{
    m_values.clear();
    for (auto it = presets.cbegin(); it != presets.cend(); ++it) {
        if (!it.value().isNull())
            m_values.insert(lower(it.key()), it.value());
    }
    // The presets count as already known, so hasRealChanges() does not take them for input of the
    // user. They are still written, because an insert takes every filled column.
    m_saved = m_values;
    // No row exists yet; save() puts the new id here after its commit.
    m_customId = -1;
    m_customName.clear();
    m_state = State::Insert;
    birthdayChanged = false;
    endDateChanged = false;
}

QVariant CustomerEditorSave::value(const QString &column) const
{
    return m_values.value(lower(column));
}

void CustomerEditorSave::setValue(const QString &column, const QVariant &value)
{
    edit();
    // Null, an empty text and an invalid date all clear the column, which keeps empty entries out
    // of the map.
    const bool empty = value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty())
                       || (value.typeId() == QMetaType::QDate && !value.toDate().isValid());
    if (empty)
        m_values.remove(lower(column));
    else
        m_values.insert(lower(column), value);
}

// A record that save() left in Browse becomes editable again with the next change. Insert stays
// Insert, so a new customer is not mistaken for a stored one.
void CustomerEditorSave::edit()
{
    if (m_state == State::Browse)
        m_state = State::Edit;
}

bool CustomerEditorSave::hasRealChanges() const
{
    if (!isPending())
        return false;
    // Keys from both maps are needed: a cleared field is found only in m_saved, a newly filled one
    // only in m_values. A field changed and then set back compares equal and does not count.
    QSet<QString> keys;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        keys.insert(it.key());
    for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it)
        keys.insert(it.key());
    for (const QString &key : std::as_const(keys)) {
        if (comparable(m_values.value(key)) != comparable(m_saved.value(key)))
            return true;
    }
    return false;
}

// Runs on the same connection as save(), and so inside the transaction that save() holds.
SqlResult CustomerEditorSave::apply(const Reminder &r)
{
    return ScheduleStore(m_db).DoMyEvent(r.kind, r.key, r.description, r.notes, r.userText, r.start, r.end, r.doAdd,
                                         r.alarmDays);
}

// Settles the row first, by insert or by merged update, then the data that depends on it, then
// commits. Every error returns before the commit and before any member changes, so the user can
// save again.
CustomerEditorSave::Outcome CustomerEditorSave::save(const QString &categoryText, CardChangeLog *cardLog,
                                                     ConflictQuestion *question)
{
    Outcome outcome;
    // Nothing to save is a success, but `wrote` keeps its default, so a caller can tell it from a
    // real write.
    if (!isPending()) {
        outcome.ok = true;
        return outcome;
    }
    const auto fail = [&](const QString &error) {
        outcome.error = error;
        return outcome;
    };

    // A conflict answered moves what the user's value counts as changed from to the other's
    // value, and with "take theirs" the user's value too; the record itself changes only once
    // the save is committed.
    QHash<QString, QVariant> base = m_saved;
    QHash<QString, QVariant> mine = m_values;
    // Optional, because a conflict has to end the transaction in the middle of the loop and the
    // next round opens a fresh one.
    std::optional<SqlTransaction> transaction;
    QHash<QString, QVariant> values; // the row as it stands once written
    CardSnapshot cardBefore;
    int id = -1;
    // Left by a break once the row is written; only an answered conflict starts another round.
    for (;;) {
        transaction.emplace(m_db);
        if (!transaction->isActive())
            return fail(transaction->error());
        if (isAddMode()) {
            values = mine;
            fillEmpty(values);
            SqlValues row;
            for (const QString &column : columns()) {
                // A new row leaves the columns nobody filled to their defaults.
                if (const QVariant v = values.value(lower(column)); !v.isNull())
                    row.append({column, stored(column, v)});
            }
            const SqlResult inserted = Sql::insert(m_db, QStringLiteral("S_CustomInfo"), row);
            if (!inserted)
                return fail(inserted.error);
            id = inserted.lastInsertId.toInt();
            // A new customer has no earlier row, so the state before the change comes from the
            // card log's own snapshot.
            if (cardLog)
                cardBefore = cardLog->snapshot();
            break;
        }

        // Read inside the transaction that also writes, so that the merge starts from the row as
        // it stands now and not as it was when loaded.
        const Fetched<QSqlRecord> current = Sql::record(
            m_db, QStringLiteral("SELECT * FROM S_CustomInfo WHERE CustomId = ?"), {m_customId});
        if (current.isFailed())
            return fail(current.error());
        if (current.isNotFound())
            return fail(QStringLiteral("该客户已被删除。"));
        const QHash<QString, QVariant> theirs = rowValues(current.value());
        // Starting from the database row preserves what others changed in columns the user did not
        // touch.
        values = theirs;
        QList<Conflict> conflicts;
        for (const QString &column : columns()) {
            const QString key = lower(column);
            if (same(mine.value(key), base.value(key)))
                continue; // not touched here: whatever stands stays
            // With "A" loaded and "B" typed: a row still holding "A" gets "B"; a row already
            // holding "B" is no conflict, as both agree; a row holding "C" is a conflict and goes
            // to the user.
            const bool changedThere = !same(theirs.value(key), base.value(key));
            if (changedThere && !same(theirs.value(key), mine.value(key)))
                conflicts.append({column, base.value(key), mine.value(key), theirs.value(key)});
            else
                put(values, key, mine.value(key));
        }
        if (!conflicts.isEmpty()) {
            // Ends the transaction before asking, so that it is not held open for as long as the
            // user thinks.
            transaction.reset();
            if (!question)
                return fail(QStringLiteral("该客户资料已被其他用户修改。"));
            const ConflictQuestion::Answer answer = question->askConflict(conflicts);
            for (const Conflict &conflict : std::as_const(conflicts)) {
                const QString key = lower(conflict.column);
                // Taking their value as the new base settles this conflict: in the next round the
                // column no longer counts as changed there, and the user's value is written. With
                // "take theirs" the user's value equals the base too, so the column counts as
                // untouched. If the row has changed once more, the question comes again.
                put(base, key, conflict.theirs);
                if (answer == ConflictQuestion::Answer::TakeTheirs)
                    put(mine, key, conflict.theirs);
            }
            continue; // read the row again: it may have moved while the user answered
        }
        // Runs after the merge, so columns the user never touched are filled as well.
        fillEmpty(values);
        SqlValues row;
        for (const QString &column : columns()) {
            const QString key = lower(column);
            // Compares the stored forms and not with same(), which treats NULL and an empty text
            // as equal. A NULL name that fillEmpty() turned into an empty text would otherwise not
            // be written.
            if (stored(column, values.value(key)) != stored(column, theirs.value(key)))
                row.append({column, stored(column, values.value(key))});
        }
        // An UPDATE without columns is skipped, but the steps below still run.
        if (!row.isEmpty()) {
            const SqlResult updated =
                Sql::update(m_db, QStringLiteral("S_CustomInfo"), row, QStringLiteral("CustomId = ?"), {m_customId});
            if (!updated)
                return fail(updated.error);
        }
        id = m_customId;
        // The state before the change is the row just read, not the one loaded earlier, so the log
        // compares with what this save really replaces.
        cardBefore = CardSnapshot::ofValues(theirs);
        break;
    }

    const QString name = values.value(QStringLiteral("customname")).toString();
    const QString mobile = values.value(QStringLiteral("mobileno")).toString();
    const QString telephone = values.value(QStringLiteral("contacttel")).toString();

    // Needs both a changed number and one that is not blank; otherwise neither the messages nor
    // the calls are matched by mobile number.
    const bool relinkMobile = mobileChanged && !mobile.trimmed().isEmpty();
    if (relinkMobile) {
        const SqlResult renamed = Sql::exec(
            m_db,
            QStringLiteral("UPDATE Receive_sms SET nodeName = ?, CustomName = ?, CustomCompany = ?, MobileType = ? "
                           "WHERE MobileNo = ?"),
            {categoryText, name, values.value(QStringLiteral("customcompany")).toString(),
             values.value(QStringLiteral("mobiletype")).toString(), mobile.trimmed()});
        if (!renamed)
            return fail(renamed.error);
    }
    // The reminders carry the name in their text, so a rename rewrites them.
    const bool renamed = m_customId >= 0 && name != m_customName;
    if (birthdayChanged || renamed) {
        // Uses `id`, because m_customId is still -1 for a new customer at this point.
        const Reminder birthday = birthdayReminder(id, name, values.value(QStringLiteral("custombirth")).toDate(),
                                                   values.value(QStringLiteral("userdeffield5")).toString(),
                                                   values.value(QStringLiteral("userdeffield4")).toString(), Clock::today());
        if (const SqlResult done = apply(birthday); !done)
            return fail(done.error);
    }
    // An emptied end date also comes through here; membershipReminder() then returns a reminder
    // without a real date.
    if (endDateChanged || renamed) {
        const Reminder end = membershipReminder(id, name, values.value(QStringLiteral("enddate")).toDate());
        if (const SqlResult done = apply(end); !done)
            return fail(done.error);
    }
    // Only calls that belong to nobody yet, CustomId -1, are assigned; calls of other customers
    // stay with them.
    if (relinkMobile) {
        const SqlResult linked = Sql::exec(
            m_db, QStringLiteral("UPDATE S_TelRecord SET CustomId = ? WHERE CustomId = -1 AND userDefField5 = ?"),
            {id, mobile});
        if (!linked)
            return fail(linked.error);
    }
    // The search runs from the call's number into the customer's text: "12345 / 67890" picks up
    // calls from "12345" and from "67890". The length test in the query is needed because instr
    // finds an empty text everywhere, which would assign every call without a number.
    const bool relinkTelephone = telChanged && !telephone.isEmpty();
    if (relinkTelephone) {
        // Every unassigned call whose number occurs anywhere in the customer's telephone text.
        const SqlResult linked = Sql::exec(m_db,
                                           QStringLiteral("UPDATE S_TelRecord SET CustomId = ? WHERE CustomId = -1 "
                                                          "AND length(userDefField4) > 0 AND instr(?, userDefField4) > 0"),
                                           {id, telephone});
        if (!linked)
            return fail(linked.error);
    }
    const CardSnapshot card = CardSnapshot::ofValues(values);
    bool cardLogged = false;
    if (cardLog) {
        // Written before the commit, so a log entry that cannot be stored cancels the whole save.
        const SqlResult logged = CardChangeLog::writeChange(m_db, id, cardBefore, card);
        if (!logged)
            return fail(QStringLiteral("添加日志出错！") + QLatin1Char('\n') + logged.error);
        cardLogged = logged.rowsAffected > 0;
    }
    if (!transaction->commit())
        return fail(transaction->error());

    // Waits for the commit, so that a failed save leaves the log object at its earlier state.
    if (cardLog)
        cardLog->follow(card);
    // Takes over the merged row, which includes changes made by others and the fillers of
    // fillEmpty(). Both maps become equal, so nothing counts as changed any more.
    m_values = values;
    m_saved = values;
    m_customId = id;
    m_customName = name;
    m_state = State::Browse;
    birthdayChanged = false;
    endDateChanged = false;
    // A flag is cleared only when its step has run. A number changed to blank leaves it set, and a
    // later save with a number still does the matching.
    if (relinkMobile)
        mobileChanged = false;
    if (relinkTelephone)
        telChanged = false;
    // Comes last, so that a receiver reading this object already finds the new values and the
    // Browse state.
    emit DataEvents::instance()->customersChanged();
    outcome.ok = true;
    outcome.wrote = true;
    outcome.cardLogged = cardLogged;
    return outcome;
}

// Builds the reminder without touching the database. The result either announces the next birthday
// or, with doAdd false, stands for having none; the text that names the calendar decides which
// calculation is used.
CustomerEditorSave::Reminder CustomerEditorSave::birthdayReminder(int customId, const QString &name,
                                                                  const QDate &birthday, const QString &alarmKind,
                                                                  const QString &advanceDays, const QDate &today)
{
    Reminder r;
    r.kind = QStringLiteral("2");
    r.key = QString::number(customId);
    const bool solar = alarmKind == QStringLiteral("公历提醒");
    const bool lunar = alarmKind == QStringLiteral("农历提醒");
    // Every local QDateTime made asks the system for its time zone: a batch of thousands of
    // reminders makes each moment once.
    static const QDateTime never(QDate(1900, 1, 1), QTime(0, 0));
    // Sets every field that the steps below may have filled already, except the kind, the key and
    // userText, so it can be called at any point.
    const auto removal = [&] {
        r.description = name + QStringLiteral("：生日提醒");
        r.notes = QStringLiteral("生日快乐！");
        r.start = never;
        r.end = never;
        r.doAdd = false;
        r.alarmDays = 0;
        return r;
    };
    if (!birthday.isValid() || (!solar && !lunar))
        return removal();

    // A text that is not a whole number gives 0 days.
    r.alarmDays = advanceDays.trimmed().toInt();
    r.notes = QStringLiteral("生日快乐！");
    r.doAdd = true;
    QDate day;
    if (solar) {
        day = nextSolarBirthday(birthday, today);
        r.description = name + QStringLiteral(":生日快乐[公历") + MainWindowTexts::shortDate(birthday) + QStringLiteral("]");
    } else {
        // Year 0 marks a birthday without a lunar date, for which no reminder can be worked out.
        const LunarDateText lunarDate = toLunarDate(birthday);
        if (lunarDate.year == 0)
            return removal();
        // The lunar date goes along as year-month-day, and the next solar date is worked out from
        // this same text.
        r.userText = QStringLiteral("%1-%2-%3").arg(lunarDate.year).arg(lunarDate.month).arg(lunarDate.day);
        const std::optional<QDate> next = lunarToNextSolar(r.userText, 0, today);
        if (!next)
            return removal();
        day = *next;
        r.description = name + QStringLiteral("：生日快乐[农历") + lunarDate.text + QStringLiteral("]");
    }
    // Start and end, 00:01 and 00:30, depend on the day alone, so customers with the same next
    // birthday share one entry. Being thread_local, the cache needs no lock; it is emptied once it
    // holds more than 2000 days.
    thread_local QHash<QDate, std::pair<QDateTime, QDateTime>> moments;
    if (moments.size() > 2000)
        moments.clear();
    auto made = moments.constFind(day);
    if (made == moments.constEnd())
        made = moments.insert(day, {QDateTime(day, QTime(0, 1)), QDateTime(day, QTime(0, 30))});
    r.start = made->first;
    r.end = made->second;
    return r;
}

// Without a valid end date the moments fall back to 1900 and doAdd keeps its default; with one,
// the reminder runs from 07:00 to 07:30 on that day.
CustomerEditorSave::Reminder CustomerEditorSave::membershipReminder(int customId, const QString &name,
                                                                    const QDate &endDate)
{
    Reminder r;
    r.kind = QStringLiteral("3");
    r.key = QString::number(customId);
    r.description = name + QStringLiteral(":服务到期提醒");
    if (endDate.isValid()) {
        r.start = QDateTime(endDate, QTime(7, 0));
        r.end = QDateTime(endDate, QTime(7, 30));
        r.doAdd = true;
    } else {
        r.start = r.end = QDateTime(QDate(1900, 1, 1), QTime(0, 0));
    }
    return r;
}

// Accepts one address or several separated by semicolons. Each needs a dot somewhere after the @,
// blanks may follow an address but not precede the first, and a list that ends in a semicolon
// fails, as does an empty text.
bool CustomerEditorSave::emailLooksValid(const QString &email)
{
    // \w and \s are ASCII here, as the address check always was.
    static const QRegularExpression pattern(QStringLiteral(
        "^([\\w-]+(\\.[\\w-]+)*@[\\w-]+(\\.[\\w-]+)+\\s*;\\s*)+[\\w-]+(\\.[\\w-]+)*@[\\w-]+(\\.[\\w-]+)+\\s*$"
        "|^[\\w-]+(\\.[\\w-]+)*@[\\w-]+(\\.[\\w-]+)+\\s*$"));
    return pattern.match(email).hasMatch();
}

// False covers an empty entry, one already in the list, and a failed write. The entry joins
// `items` before the write, because the whole list is what gets saved.
bool CustomerEditorSave::addToPickList(const QString &path, const QString &entry, QStringList &items)
{
    const QString trimmed = entry.trimmed();
    if (trimmed.isEmpty() || items.contains(trimmed))
        return false;
    items.append(trimmed);
    return PickList::save(PickList::resolve(path), items);
}

QStringList CustomerEditorSave::customTypes(QSqlDatabase db)
{
    QStringList out;
    for (const QSqlRecord &row : Sql::rows(db, QStringLiteral("SELECT CustomType FROM S_CustomType ORDER BY TypeId")))
        out << row.value(0).toString();
    return out;
}

// Has no WHERE, so the page number is set in every row of S_ComSetup.
SqlResult CustomerEditorSave::storeFaceNum(QSqlDatabase db, int page)
{
    return Sql::exec(db, QStringLiteral("UPDATE S_ComSetup SET faceNum = ?"), {page});
}

// The value as last loaded or saved, which stays the same while setValue() changes the current
// one.
QVariant CustomerEditorSave::savedValue(const QString &column) const
{
    return m_saved.value(lower(column));
}
