#pragma once

#include "core/Sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class CityTable;
namespace CsvReader { struct Table; }

// Buyers of an online shop as customers: the order file's import and the duplicate test the
// order-page capture shares with it.
namespace ShopBuyers {

// "江苏省 南京市 玄武区 中山路8号(210000)": four parts split at blanks and a bracketed postcode;
// anything else leaves every part empty. `full` is the street alone when it already names the
// province, the city (without 市) and the district, else the four parts joined.
struct Address {
    QString province, city, district, street, postCode, full;
};
Address splitAddress(const QString &text);

// The CustomId of the first customer with that mobile, or (without a mobile) with that name
// and a telephone holding the local part of this one (after its first "-"). An empty local
// part is no telephone. NotFound when none matches or neither test applies.
Fetched<int> findShopCustomer(QSqlDatabase db, const QString &name, const QString &mobile, const QString &tel);

// The titles the import reads, in the order they are looked for; the first one the file lacks
// as the message to show, empty when it has them all.
QString missingTitleText(const CsvReader::Table &table);

// An order row as the import reads it: cells trimmed, the payment account as the e-mail only
// when it is an address, single quotes removed from the telephone numbers.
struct Buyer {
    QString orderNo, wangwang, email, receiver, mobile, tel;
    Address address;
};
Buyer buyerAt(const CsvReader::Table &table, int row);
// The buyer as a new customer of the category: every part that is not empty, and the area code
// of a city the table lists.
SqlValues newCustomerValues(const Buyer &buyer, int classId, const CityTable &cities);

struct Outcome {
    int listed = 0;
    int imported = 0;
    int repeated = 0;
    int emailsFilled = 0;
    int wangwangFilled = 0;
    int failed = 0;
    QStringList errors;   // each failed write as the message to show, in row order
    QString failureList;  // "以下记录导出失败：" and a line a failed row
};

// Every row (those the user still lists) in order: a known buyer is counted and, with
// fillRepeats, gets an empty e-mail and 旺旺 name filled; a new one is written at once, so the
// buyer of several orders is imported once. A failed write is reported and the next row goes on.
Outcome importRows(QSqlDatabase db, const CsvReader::Table &table, const QList<int> &rows, int classId,
                   bool fillRepeats, const CityTable &cities);

QString resultMessage(const Outcome &outcome);

} // namespace ShopBuyers
