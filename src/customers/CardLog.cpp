/*
 * Compares two states of a customer's membership card and records the differences as a row in
 * S_MoneyLog. Snapshots from the editor's record and from a hash of values pass through the same
 * conversion, so they can be compared field by field. changedPairs() turns the differences into
 * old and new columns, which writeChange() inserts. Cancelling a card has its own path, which
 * empties the card field and logs the event in one transaction.
 */
#include "CardLog.h"

#include "CustomerEditorSave.h"
#include "common/Clock.h"
#include "common/Money.h"

namespace CardTypes {

// The position in this list is the type's code, used by marks() and written to the log. Reordering
// the texts would change the meaning of rows already logged, so a new type belongs at the end.
const QStringList &texts()
{
    static const QStringList list{QStringLiteral("不使用会员卡功能"), QStringLiteral("会员卡仅用于身份识别"),
                                  QStringLiteral("刷卡自动扣金额和次数"), QStringLiteral("销售时手动扣卡金额和次数"),
                                  QStringLiteral("销售时手动扣金额和次数(无卡)")};
    return list;
}

int code(const QString &type)
{
    // Empty or unknown text counts as code 0, the same as the first entry.
    const int at = int(texts().indexOf(type));
    return at < 0 ? 0 : at;
}

Marks marks(const QString &type)
{
    switch (code(type)) {
    case 1: return {false, false, true};
    case 2: return {true, false, true};
    case 3: return {false, false, true};
    case 4: return {false, true, false};
    default: return {};
    }
}

} // namespace CardTypes

namespace {

// The parameter is a lookup from column name to QVariant, which lets both sources share one
// conversion. Empty or non-numeric amounts become 0, and "100" and "100.00" give the same money,
// so a difference in spelling is not logged as a change.
template<typename Value>
CardSnapshot snapshotOf(Value value)
{
    CardSnapshot s;
    s.cardType = value(QStringLiteral("AlarmContent")).toString();
    s.money = roundMoney(value(QStringLiteral("RemainMoney")).toString().trimmed().toDouble());
    s.points = roundMoney(value(QStringLiteral("NowPoint")).toString().trimmed().toDouble());
    s.count = value(QStringLiteral("RemainCount")).toString().trimmed().toInt();
    s.endDate = value(QStringLiteral("endDate")).toDate();
    return s;
}

} // namespace

CardSnapshot CardSnapshot::of(const CustomerEditorSave &record)
{
    return snapshotOf([&](const QString &column) { return record.value(column); });
}

CardSnapshot CardSnapshot::ofValues(const QHash<QString, QVariant> &lowerCaseValues)
{
    // The hash has to be keyed in lower case: RemainMoney is looked up as "remainmoney". A key in
    // mixed case would be missed and read as 0.
    return snapshotOf([&](const QString &column) { return lowerCaseValues.value(column.toLower()); });
}

namespace CardLog {

SqlValues changedPairs(const CardSnapshot &before, const CardSnapshot &after)
{
    SqlValues pairs;
    // Amounts can be compared exactly because both sides went through roundMoney(). If only the
    // money goes from 100 to 80, the result is OldMoney 100 and NewMoney 80 and nothing else.
    if (before.money != after.money)
        pairs << qMakePair(QStringLiteral("OldMoney"), QVariant(before.money))
              << qMakePair(QStringLiteral("NewMoney"), QVariant(after.money));
    if (before.points != after.points)
        pairs << qMakePair(QStringLiteral("OldPoint"), QVariant(before.points))
              << qMakePair(QStringLiteral("NewPoint"), QVariant(after.points));
    if (before.count != after.count)
        pairs << qMakePair(QStringLiteral("OldCounter"), QVariant(before.count))
              << qMakePair(QStringLiteral("NewCounter"), QVariant(after.count));
    const int oldType = CardTypes::code(before.cardType);
    const int newType = CardTypes::code(after.cardType);
    // An empty type and "不使用会员卡功能" are the same card: no row says 0 to 0.
    if (oldType != newType)
        pairs << qMakePair(QStringLiteral("OldCardType"), QVariant(oldType))
              << qMakePair(QStringLiteral("newCardType"), QVariant(newType));
    if (before.endDate != after.endDate)
        pairs << qMakePair(QStringLiteral("OldEndDate"), DbValue::date(before.endDate))
              << qMakePair(QStringLiteral("newEndDate"), DbValue::date(after.endDate));
    return pairs;
}

// The error pointer may be null; the result alone then tells of the failure.
bool cancelCard(QSqlDatabase db, int customId, QString *error)
{
    const auto failed = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    SqlTransaction transaction(db);
    if (!transaction.isActive())
        return failed(transaction.error());
    // Emptying the field and logging it share the transaction, so a card is not cancelled without
    // its log row, nor logged without being cancelled.
    const SqlResult emptied = Sql::update(db, QStringLiteral("S_CustomInfo"), {{QStringLiteral("MyField12"), QStringLiteral("")}},
                                          QStringLiteral("CustomId = ?"), {customId});
    if (!emptied)
        return failed(emptied.error);
    const SqlResult logged = Sql::insert(db, QStringLiteral("S_MoneyLog"),
                                         {{QStringLiteral("LogFlag"), cancelled},
                                          {QStringLiteral("LogTime"), DbValue::dateTime(Clock::now())},
                                          {QStringLiteral("CustomID"), customId}});
    if (!logged)
        return failed(logged.error);
    if (!transaction.commit())
        return failed(transaction.error());
    return true;
}

// Empty text means the action may go ahead. Unsaved changes are reported first, and a negative id
// marks a customer not stored yet; 0 passes.
QString refusal(bool unsavedChanges, int customId)
{
    if (unsavedChanges)
        return QStringLiteral("请先保存！");
    if (customId < 0)
        return QStringLiteral("请保存后再操作。");
    return {};
}

} // namespace CardLog

// Opens no transaction of its own, so a caller who needs the card change and its log row to stand
// or fall together has to hold one around both.
SqlResult CardChangeLog::writeChange(QSqlDatabase db, int customId, const CardSnapshot &before, const CardSnapshot &now)
{
    const SqlValues pairs = CardLog::changedPairs(before, now);
    // Without a difference no row is written, and that counts as success.
    if (pairs.isEmpty())
        return SqlResult::success();
    SqlValues row{{QStringLiteral("LogFlag"), CardLog::handEdit},
                  {QStringLiteral("LogTime"), DbValue::dateTime(Clock::now())},
                  {QStringLiteral("CustomID"), customId}};
    row << pairs;
    return Sql::insert(db, QStringLiteral("S_MoneyLog"), row);
}
