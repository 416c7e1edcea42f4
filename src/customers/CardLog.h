#pragma once

#include "core/Sql.h"

#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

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
    // The same from a save's columns, keys in lower case.
    static CardSnapshot ofValues(const QHash<QString, QVariant> &lowerCaseValues);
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

// One editor's card snapshot and its hand-edit log. The customer save writes the log row inside
// its own transaction, so the record and its log row are both written or neither.
class CardChangeLog
{
public:
    void takeSnapshot(const CustomerEditorSave &record) { m_snapshot = CardSnapshot::of(record); }
    const CardSnapshot &snapshot() const { return m_snapshot; }

    // One LogFlag 1 row with the pairs of `now` that differ from `before` (the snapshot for a
    // new customer, the row as the save found it for a stored one); rowsAffected 0 when nothing
    // differed. Runs inside the caller's transaction.
    static SqlResult writeChange(QSqlDatabase db, int customId, const CardSnapshot &before, const CardSnapshot &now);
    // The save committed: the snapshot is the card as saved.
    void follow(const CardSnapshot &now) { m_snapshot = now; }

private:
    CardSnapshot m_snapshot;
};
