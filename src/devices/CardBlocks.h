#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// The data blocks of a membership card, each 16 bytes written and read as 32 hex digits.
// Money is handled in whole cents throughout, so what is written is exactly what reads back.
namespace CardBlocks {

// The card key A of every sector, and the sectors and blocks the program uses.
inline constexpr const char *cardKey = "A1B2C3D4E5F6";
inline constexpr int datesSector = 11, datesBlock = 45;
inline constexpr int balanceSector = 8, balanceBlock = 32;
inline constexpr int backupSector = 9, backupBlock = 36;
inline constexpr int stampSector = 8, stampBlock = 33;

// The balance block: whole yuan as 8 hex digits (two's complement when negative), the cents of
// the amount's absolute value as 2 decimal digits, the count as 8 hex digits, 14 zeros.
struct Balance {
    qint64 cents = 0;
    qint64 count = 0;
};

// The block for a balance, or nothing with *error: the yuan and the count must fit a signed
// 32-bit field, and a balance strictly between -1 and 0 has no yuan to carry its sign.
std::optional<QString> formatBalance(const Balance &balance, QString *error = nullptr);

// A balance block read back; *error is "无效的金额" or "无效的次数" when a part is unreadable.
std::optional<Balance> readBalance(const QString &block, QString *error = nullptr);
// The money of a balance block as the card shows it: yuan, a point and the two cent digits.
QString moneyText(const QString &block);

// Cents as the shortest decimal text: "12.29", "2", "-1.5", "0".
QString centsText(qint64 cents);
// A REAL column's money rounded to cents.
qint64 centsOf(double money);
double moneyOf(qint64 cents);

// The stamp block for a moment: "yymmddhhnnss" and 20 zeros.
QString stampOf(const QDateTime &moment);
// The expiry of a dates block (characters 7 to 12): nullopt for "FFFFFF", a card that never
// expires; an invalid date when the digits are no date.
std::optional<QDate> expiryOf(const QString &datesBlock);

// The dates block: the recharge day "yymmdd", the expiry "yymmdd" or "FFFFFF" for a card that
// never expires (an invalid expiry), twenty zeros.
QString formatDates(const QDate &saveDay, const QDate &expiry);
// The recharge day and the expiry of a dates block as the windows show them: the short date,
// "无效的日期" for digits that are no date, "永不过期" for an expiry of "FFFFFF".
QString saveDayText(const QString &datesBlock);
QString expiryText(const QString &datesBlock);

// Money typed into a field, in cents rounded half away from zero; an empty field is 0 and
// unreadable text nothing. Read from the text, never through a double.
std::optional<qint64> typedCents(const QString &text);
// A typed count, truncated towards zero; empty is 0.
std::optional<qint64> typedCount(const QString &text);
// The stored card password: standard Base64 of the password's GBK bytes; empty for none.
QString passwordText(const QString &password);

// Cents as a money field shows them: "12.50", "-5.50".
QString fieldText(qint64 cents);

} // namespace CardBlocks
