#pragma once

#include <QDate>
#include <QFlags>
#include <QSqlDatabase>
#include <QString>

// A statistic whose sums failed on a stored amount no sum can hold (a damaged or hand-edited
// book: 1e300, infinity, text in a money column) says so in words, with the dates it covered and
// the sale, goods or entry holding the amount when one can be found.
namespace UnsummableAmount {

// The stored amounts a statistic sums.
enum class Source {
    SaleLines = 0x1,  // quantity, money and unit cost of the sale lines, by sale date
    Sales = 0x2,      // money, profit, received and outstanding of the sales, by sale date
    Receipts = 0x4,   // by receipt date
    Income = 0x8,
    Expenses = 0x10,
    GoodsStock = 0x20, // stock times last purchase price, whatever the dates
    ServiceSales = 0x40 // money and actual money of the service-sale records, by their date
};
Q_DECLARE_FLAGS(Sources, Source)

struct Scope {
    QDate begin; // an invalid date sets no bound
    QDate end;
    Sources sources;
    int customId = 0; // only this customer's sales when not 0
};

// The error as the user reads it: for a sum that failed on an amount out of range, a Chinese
// text naming the dates and, when found, where the amount is stored; any other error as given.
QString explain(QSqlDatabase db, const Scope &scope, const QString &error);

} // namespace UnsummableAmount

Q_DECLARE_OPERATORS_FOR_FLAGS(UnsummableAmount::Sources)
