#pragma once

#include "core/GridColumn.h"
#include "core/Sql.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

class CustomerFilter;
class RecordTableModel;

// The birthday data of many customers edited in one grid, and their birthday reminders made
// at once. The solar and lunar birthdays follow each other, and an identity number gives the
// birthday; the grid's model holds the edits until the save writes rows and reminders in one
// transaction.
class BatchBirthdays : public QObject
{
    Q_OBJECT
public:
    enum class NoticeKind { Warning, Information };

    explicit BatchBirthdays(QSqlDatabase db, QObject *parent = nullptr);
    ~BatchBirthdays() override;

    // The grid's columns, editable ones first.
    static QList<GridColumn> gridColumns();
    static const QStringList &reminderKinds(); // "不提醒", "公历提醒", "农历提醒"

    RecordTableModel *model() const { return m_model; }

    // The customers of filter (as the customer list shows them) that have no birthday reminder
    // yet. Birthdays are derived from identity numbers and lunar birthdays from solar ones, and
    // what that changed is written at once.
    SqlResult loadCustomers(const CustomerFilter &filter);

    // The column edits, as the user makes them in the grid (the model's edits run these).
    // True when the identity number changed the solar birthday.
    bool birthFromId(int row, bool interactive);
    void setLunarFromSolar(int row);
    void lunarToBirth(int row);

    // Every row with a birthday gets the kind; the number of rows.
    int setAllKinds(const QString &kind);
    // The answer to "请输入提前提醒的天数(0-18)": empty changes nothing, a whole number from 0 to
    // 18 goes into every row with a birthday, anything else gives the refusal.
    enum class AdvanceAnswer { Nothing, Applied, Refused };
    AdvanceAnswer setAllAdvance(const QString &answer);

    // The rows and their reminders in one transaction (the schedule store joins it). On
    // failure nothing is written and the edits stay.
    SqlResult save();

    bool hasPendingRows() const { return !m_dirty.isEmpty(); }

signals:
    void notice(BatchBirthdays::NoticeKind kind, const QString &text);

private:
    void edited(int row, const QString &field);
    void put(int row, const QString &field, const QVariant &value);
    QVariant cell(int row, const QString &field) const;
    QString text(int row, const QString &field) const;
    QDate birth(int row) const;
    void tell(NoticeKind kind, const QString &text);
    SqlResult writeRows(const QList<int> &rows);

    QSqlDatabase m_db;
    RecordTableModel *m_model;
    QSet<int> m_dirty; // CustomIds whose row differs from the table
    QHash<QString, int> m_positions; // field -> place in the model's rows
    bool m_applying = false;
};
