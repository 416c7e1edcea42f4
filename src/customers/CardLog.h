#pragma once

#include "core/Sql.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class CustomerEditorSave;

// The membership card of a customer: its types, the stored-value log rows the customer editor
// writes into S_MoneyLog (hand edits and cancellation), and the card snapshot they compare with.
namespace CardTypes {

// The five types in the order of the card-type list.
const QStringList &texts();
// 0 to 4, the code the log stores; an empty or unknown text is 0, as "不使用会员卡功能".
int code(const QString &type);

// Which values a type uses: the grey/white marks of the card page and the recharge button.
struct Marks {
    bool deductionWhite = false; // what one swipe deducts
    bool balanceWhite = false;   // a balance kept without a card
    bool rechargeEnabled = false;
};
Marks marks(const QString &type);

} // namespace CardTypes

// The card values of a record as last read or written; money and points rounded to cents.
struct CardSnapshot
{
    QString cardType;
    double money = 0;
    double points = 0;
    int count = 0;
    QDate endDate; // invalid: no end date

    static CardSnapshot of(const CustomerEditorSave &record);
    bool operator==(const CardSnapshot &other) const = default;
};

namespace CardLog {

// LogFlag of the rows written here.
inline constexpr int handEdit = 1;
inline constexpr int cancelled = -1;

// The columns of the LogFlag 1 row for what changed between two snapshots, without LogTime and
// CustomID; empty when nothing changed.
SqlValues changedPairs(const CardSnapshot &before, const CardSnapshot &after);

// Cancels the card: the serial MyField12 emptied and its LogFlag -1 row, both or neither;
// false with *error when neither was written.
bool cancelCard(QSqlDatabase db, int customId, QString *error = nullptr);

// Why a window that needs the saved card may not open yet: "请先保存！" over unsaved changes,
// "请保存后再操作。" for a customer never saved; empty when it may.
QString refusal(bool unsavedChanges, int customId);

} // namespace CardLog

// One editor's card snapshot and its hand-edit log.
class CardChangeLog
{
public:
    void takeSnapshot(const CustomerEditorSave &record) { m_snapshot = CardSnapshot::of(record); }
    const CardSnapshot &snapshot() const { return m_snapshot; }

    // After a successful save: one LogFlag 1 row with the pairs that differ from the snapshot.
    // The snapshot follows the record only once that row is written (or nothing differed), so a
    // change whose row failed is logged by the next save. *wrote tells whether a row was added;
    // false with *error when the row could not be written.
    bool logChange(QSqlDatabase db, const CustomerEditorSave &record, bool *wrote = nullptr, QString *error = nullptr);

private:
    CardSnapshot m_snapshot;
};
