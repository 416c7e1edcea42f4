#pragma once

#include "core/Sql.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// The phone book of a SIM card or a phone (AT+CPBS, AT+CPBR, AT+CPBW) and its copy in
// S_MobilePB.
namespace PhoneBook {

struct Entry
{
    int position = 0;
    QString number;
    QString name;
};

// "移动", "联通", "电信" or "未知" by the three digits after "+86" (or "86" before a 1).
QString carrierOfPbNumber(const QString &number);
// The carrier a phone-book entry copied into the customer records gets.
QString carrierForCustomer(const QString &number);

// The used count of a +CPBS: "SM",used,total reply.
std::optional<int> usedCount(const QByteArray &reply);
// First and last index of a +CPBR: (first-last),nlength,tlength reply.
std::optional<QPair<int, int>> indexRange(const QByteArray &reply);

// One +CPBR: position,"number",type,"name" entry; a quoted name keeps its commas. Under the
// UCS2 character set a number in UCS2 hex is decoded, and the name from UCS2 hex unless
// utf8First; else the name as UTF-8, then UCS2 hex, then raw with "*" ("!" when UCS2 alone failed).
std::optional<Entry> parseEntry(const QByteArray &reply, bool ucs2, bool utf8First);

// AT+CPBW for a write (number and name quoted, type 145 for an international number, the
// name as UCS2 hex under that character set) or, with an empty number and name, a delete of
// the position. nullopt for a number with anything but digits, "+", "*" and "#", or a name
// holding a control character (CR, LF, ...), or a quote outside UCS2.
std::optional<QByteArray> writeCommand(int position, const QString &number, const QString &name, bool ucs2);
QByteArray deleteCommand(int position);

// Empties S_MobilePB and fills it with the entries in one transaction; on a failure the old
// rows stay.
SqlResult replaceRows(QSqlDatabase db, const QList<Entry> &entries, const QString &equipment);

// The list window's rows.
SqlResult updateRow(QSqlDatabase db, qint64 rowId, const QString &number, const QString &name);
SqlResult removeRow(QSqlDatabase db, qint64 rowId);

struct SaveAllResult
{
    bool ok = false;
    QString error;
    int saved = 0;
    int repeats = 0;
};

// Every S_MobilePB row into S_CustomInfo under the category, in one transaction; numbers a
// customer already has are counted as repeats and skipped, rows with neither a number nor a
// name passed over.
SaveAllResult saveAllToCustomers(QSqlDatabase db, int nodeId, const QDate &today);

// The first of the values whose upper-cased text holds the trimmed, upper-cased needle; -1
// when none does or the needle is empty.
int findFirst(const QStringList &values, const QString &needle);

} // namespace PhoneBook
