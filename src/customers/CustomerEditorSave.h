#pragma once

#include "core/Sql.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

// The one customer record the editor works on, and its save: the row of S_CustomInfo with
// the received SMS and call records that belong to its numbers, and its birthday and
// membership-end reminders, all written in one transaction.
//
// Like the editor's data-aware record it is in one of three states: browsing (written, nothing
// pending), editing an existing row or inserting a new one. Loading a customer puts it into
// editing at once, so the first save runs even for an unchanged record.
//
// Other stations, sales, SMS and the editor's own follow-up tab write the row while it is open.
// A save of a stored customer therefore writes only the columns that differ from what was
// loaded, and when one of them was changed by someone else meanwhile it asks whose change stays.
class CardChangeLog;

class CustomerEditorSave
{
public:
    enum class State { Browse, Edit, Insert };

    explicit CustomerEditorSave(QSqlDatabase db);
    CustomerEditorSave(); // this thread's connection

    // The columns the editor shows and writes, spelt as the table declares them.
    static const QStringList &columns();
    static bool isDateColumn(const QString &column);

    // Loads the customer into editing state. NotFound when no row has that id.
    Fetched<bool> load(int customId);
    // A new row in inserting state, with the presets written into it.
    void startNew(const QHash<QString, QVariant> &presets = {});

    State state() const { return m_state; }
    bool isPending() const { return m_state != State::Browse; }
    bool isAddMode() const { return m_customId < 0; }
    int customId() const { return m_customId; }
    QString customName() const { return m_customName; }

    // Dates as QDate, everything else as text; a null QVariant for an empty column.
    QVariant value(const QString &column) const;
    QString text(const QString &column) const { return value(column).toString(); }
    QDate date(const QString &column) const { return value(column).toDate(); }
    // Writes a column, putting a browsed record back into editing state.
    void setValue(const QString &column, const QVariant &value);
    // Puts the record into editing state without changing a column.
    void edit();
    // Whether a column differs from what was loaded or last saved.
    bool hasRealChanges() const;

    // What the next save does besides writing the row. An opener may set the number flags
    // before the record is even loaded; each is cleared by the save step that uses it.
    bool mobileChanged = false;
    bool telChanged = false;
    bool birthdayChanged = false;
    bool endDateChanged = false;

    // A column the user changed that someone else changed too since it was loaded.
    struct Conflict {
        QString column; // spelt as columns() spells it
        QVariant loaded;
        QVariant mine;
        QVariant theirs;
    };
    // Answers for the user which change of such columns stays. The save asks outside its
    // transaction, so no other station waits on the answer.
    class ConflictQuestion
    {
    public:
        enum class Answer { KeepMine, TakeTheirs };
        virtual ~ConflictQuestion() = default;
        virtual Answer askConflict(const QList<Conflict> &conflicts) = 0;
    };

    struct Outcome {
        bool ok = false;
        bool wrote = false; // false: nothing was pending
        bool cardLogged = false; // a hand-edit row went into the card log
        QString error;
    };
    // Writes the pending record (an empty name or company as empty text, an empty area code and
    // postcode as one blank, a missing last contact as the registration date or today), renames
    // the received SMS of a changed mobile number, renews the reminders whose flags are set and
    // gives unassigned call records of its numbers to the customer. All or nothing: on failure
    // the state, the id and the flags stay as they were. categoryText is the category's name as
    // the received SMS show it. With cardLog, the hand-edit row of the card values goes into the
    // same transaction: a log that cannot be written fails the save.
    //
    // A stored customer gets only the columns changed since loading; columns changed by someone
    // else both here and there go to question, and without one the save fails. Afterwards the
    // record holds the row as it now stands, others' changes included.
    Outcome save(const QString &categoryText, CardChangeLog *cardLog = nullptr, ConflictQuestion *question = nullptr);

    // One DoMyEvent call.
    struct Reminder {
        QString kind;
        QString key;
        QString description;
        QString notes;
        QString userText;
        QDateTime start;
        QDateTime end;
        bool doAdd = false;
        int alarmDays = 0;
    };
    // alarmKind "公历提醒" or "农历提醒" with a birthday adds the next one on or after today;
    // anything else only removes the customer's birthday reminder.
    static Reminder birthdayReminder(int customId, const QString &name, const QDate &birthday,
                                     const QString &alarmKind, const QString &advanceDays, const QDate &today);
    // An end date adds its reminder; none removes it.
    static Reminder membershipReminder(int customId, const QString &name, const QDate &endDate);

    // One address, or several separated by semicolons.
    static bool emailLooksValid(const QString &email);
    // Adds a position or department that is not yet an item to its list and writes the list
    // file; false when there was nothing to add or the file could not be written.
    static bool addToPickList(const QString &path, const QString &entry, QStringList &items);

    // The customer types in table order, for the drop-down and the first as a new customer's.
    static QStringList customTypes(QSqlDatabase db);
    // The lower page the editors open on next time.
    static SqlResult storeFaceNum(QSqlDatabase db, int page);
    // The saved value of a column, as loaded or last written.
    QVariant savedValue(const QString &column) const;

private:
    SqlResult apply(const Reminder &reminder);

    QSqlDatabase m_db;
    State m_state = State::Browse;
    int m_customId = -1;
    QString m_customName;
    QHash<QString, QVariant> m_values; // keys in lower case
    QHash<QString, QVariant> m_saved;  // as loaded or last written
};
