#pragma once

#include "core/Sql.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// The notes kept on a customer in S_CustomHistory: contact records (a seven-digit recNo),
// special reminders (recNo "notice") and memos (recNo "remark"). Every save and deletion
// writes its rows, the customer's dates and the reminders in one transaction, so a failure
// never leaves a record without its reminder or the other way round.
namespace ContactHistory {

enum class Kind { Contact, Notice, Memo };

// The rows of one kind of one customer. One value to bind: the CustomId.
QString listStatement(Kind kind);

// The customer's name, as the editors show it.
Fetched<QString> customerName(QSqlDatabase db, int customId);

// A next-contact box's text: "yyyy-M-d H:mm:ss", without seconds, or a date alone (midnight).
// Invalid for anything else.
QDateTime parseDateTime(const QString &text);
QString dateTimeText(const QDateTime &moment); // "yyyy-MM-dd HH:mm:ss"; empty for invalid

// The next contact record number, "%07d": the largest stored seven-digit number plus one.
// Numbers of other lengths (older numbering) are neither counted nor touched.
Fetched<QString> nextRecordNumber(QSqlDatabase db);

// The quick next-contact buttons: their captions and day counts.
struct QuickButton {
    const char16_t *caption;
    int days;
};
const QList<QuickButton> &quickButtons();
// The base date (today when empty) plus days, at midnight: whole days, not calendar months.
QDateTime quickNextDate(const QDate &recTime, int days, const QDate &today);

// The quick buttons and the interval bar for a next contact.
struct Interval {
    int tickedDays = -1; // the quick button whose day count this is; -1 none
    int barMaximum = 30;
    int barPosition = 0;
};
Interval intervalOf(const QDate &recTime, const QDateTime &next);

struct FollowUp {
    int historyId = 0; // 0 for a record not stored yet
    int customId = -1;
    QString recNo;
    QDate recTime;
    QString whoDo;
    QString subject;
    QString howDo;
    QString content;
    bool isDone = true;
    QDateTime nextTime;
    QString nextContent;
};

struct SpecialReminder {
    int historyId = 0;
    int customId = -1;
    QDate recTime;
    QString subject;
    QString content;
    QDate date;             // nextTime
    int daysAhead = 0;      // howDo
    QString repetition;     // whoDo: "每年公历提醒", "每年农历提醒" or "只提醒一次"
};

struct Memo {
    int historyId = 0;
    int customId = -1;
    QDate recTime;
    QString subject;
    QString content;
    QString file; // NextContent
};

Fetched<FollowUp> loadFollowUp(QSqlDatabase db, int historyId);
Fetched<SpecialReminder> loadReminder(QSqlDatabase db, int historyId);
Fetched<Memo> loadMemo(QSqlDatabase db, int historyId);

struct Saved {
    bool ok = false;
    QString error;
    int historyId = 0;
    QString recNo;
    explicit operator bool() const { return ok; }
};

// A contact record: stored (a new one keeps its number unless another writer took it
// meanwhile, then draws again), a new one stamps the customer's LastTraceDate and alarmDate,
// and a changed next contact replaces the record's reminder (kind "1"), or removes it when
// the next contact was cleared. A customer of -1 is refused before anything is written.
Saved saveFollowUp(QSqlDatabase db, const FollowUp &record, bool nextChanged, const QDate &today);

// What a special reminder registers with the scheduler.
struct ReminderPlan {
    QString kind;
    QString description;
    QString userText;
    QDateTime start;
    QDateTime end;
    int alarmDays = 0;
};
std::optional<ReminderPlan> reminderPlan(const SpecialReminder &record, const QString &customerName,
                                         const QDate &today);
Saved saveReminder(QSqlDatabase db, const SpecialReminder &record, const QDate &today);

Saved saveMemo(QSqlDatabase db, const Memo &record);

// The reminder kind a history row keeps in the schedule: "1" for a contact record, "4" or "5"
// for a special reminder once or yearly, empty for a memo.
QString reminderKindOf(const QString &recNo, const QString &whoDo);

// Deletes the rows with their reminders, all or none.
SqlResult remove(QSqlDatabase db, const QList<int> &historyIds);

} // namespace ContactHistory
