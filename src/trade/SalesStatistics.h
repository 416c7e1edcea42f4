#pragma once

#include "common/Decimal.h"
#include "common/ReportTemplate.h"
#include "core/Sql.h"
#include "trade/SaleBook.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// The statistics of the trade book over a date range: the profit summary, expenses by item and
// by month, sales by month and sales per goods item. Every figure is summed by the database
// and read back as a Decimal; nothing here is written except the purchase-price correction.
namespace SalesStatistics {

// An invalid date sets no bound; a bound takes its whole day.
struct Period {
    QDate begin;
    QDate end;
};

// Rows for a grid's model, values in the order of fields.
struct Table {
    QStringList fields;
    QList<QVariantList> rows;
};

// The sale date as the statistics of sale lines test a range with: "S_SaleMaster.SaleDate" to
// read the range's sales through the date index, "+S_SaleMaster.SaleDate" to pass once over the
// whole book, whichever is faster for how the range's sales lie in the table.
Fetched<QString> saleDateForLines(QSqlDatabase db, const QDate &begin, const QDate &end);

// ---- Profit summary

struct Profit {
    Decimal sales;    // the sale lines' money
    Decimal cost;     // unit cost times quantity of the lines sold; a line without a cost adds 0
    Decimal income;   // other income
    Decimal expenses; // every expense, fees of sales included
    Decimal received; // receipts, by their own dates
    Decimal stock;    // present stock at its last purchase price, whatever the dates

    // Each rounded to cents from the unrounded figures.
    Decimal grossProfit() const; // sales - cost
    Decimal profit() const;      // sales - cost + income - expenses
    Decimal remain() const;      // received + income - expenses
    // The profit in percent of sales with "%", "0" without sales, "—" past any figure.
    QString rateText() const;
};

// paidSalesOnly: only sales whose payment is complete (their SendDate set) count for sales and
// cost; receipts count all the same.
Fetched<Profit> profit(QSqlDatabase db, const Period &period, bool paidSalesOnly);

// ---- Expenses by item

struct ItemTotal {
    QString item;
    int count = 0;
    Decimal money;
};

// One row per item name, the largest sum first; every expense counts, paid or not.
Fetched<QList<ItemTotal>> expensesByItem(QSqlDatabase db, const Period &period);
Table toTable(const QList<ItemTotal> &items); // payoutname, totalMoney, countPay

// ---- Months

// Every calendar month from the begin's to the end's as "yyyy-MM", ascending; none when a date
// is missing or the end lies before the begin.
QStringList months(const QDate &begin, const QDate &end);
// The first and the last day of a "yyyy-MM" month; invalid dates for other text.
Period monthDays(const QString &month);
// What a chart writes under each month's bar: "12月" when the months are of one year, else
// "2025-12".
QStringList monthLabels(const QStringList &months);

struct MonthTotal {
    QString month;
    std::optional<Decimal> money; // none for a month without data
    int count = 0;
    Decimal moneyOrZero() const { return money.value_or(Decimal()); }
};

// The goods of the monthly sales; each text, trimmed, must match exactly when not empty.
struct GoodsFilter {
    QString name;
    QString number;
    QString size;
};

inline QString noSuchGoodsText() { return QStringLiteral("该商品不存在。"); }

// One row per month of the range, months without data included. item: contained in the
// expense item's name when not empty.
Fetched<QList<MonthTotal>> monthlyExpenses(QSqlDatabase db, const QDate &begin, const QDate &end, const QString &item);
Fetched<QList<MonthTotal>> monthlySales(QSqlDatabase db, const QDate &begin, const QDate &end, const GoodsFilter &goods);
// Every goods item by number, for a chart per goods.
Fetched<QList<GoodsFilter>> goodsByNumber(QSqlDatabase db);
// How many goods items the filter matches (all goods for an empty filter).
Fetched<int> matchingGoods(QSqlDatabase db, const GoodsFilter &goods);
Table toTable(const QList<MonthTotal> &months); // TempMonthId, totoalMoney, totoalMoney1, totalCount
// The sum of the months as the grid's footer shows it.
Decimal total(const QList<MonthTotal> &months);

// ---- Goods sales

struct GoodsTotal {
    int goodsLibId = 0;
    QString goodsNo;
    QString goodsName;
    QString size; // StrDef1
    QString unit;
    QVariant price; // the registered retail price as stored
    Decimal quantity;
    std::optional<Decimal> money;
    // Line money less unit cost times quantity over the lines that have a cost; none when no
    // line of the goods has one.
    std::optional<Decimal> grossProfit;
};

// Goods without a purchase price take their last one. True when any changed.
Fetched<bool> fillMissingBuyPrices(QSqlDatabase db);
// One row per goods item sold in the range, the largest quantity first.
Fetched<QList<GoodsTotal>> goodsTotals(QSqlDatabase db, const Period &period);
// GoodsLibId, GoodsNo, GoodsName, StrDef1, GoodsUnit, GoodsPrice, saleNum, SaleSumMoney, BenMoney
Table toTable(const QList<GoodsTotal> &goods);

// The best items by gross profit, money and quantity, as "name(size)"; empty without rows.
struct Champions {
    QString byProfit;
    QString byMoney;
    QString byQuantity;
};
Champions champions(const QList<GoodsTotal> &goods);

// The summary report: one master row per goods name (in the order first met), its goods rows
// under it; VarTitle names the two date texts.
inline QString goodsSummaryFile() { return QStringLiteral("Report/GoodsSaleSum.html"); }
ReportTemplate::Data goodsSummary(const QList<GoodsTotal> &goods, const QString &beginText, const QString &endText);

// ---- Areas

// The customers' area as their records hold it now: a province (or a city) never set counts as
// empty, so both levels agree on who is in the empty row.
struct AreaTotal {
    QString area;
    int customers = 0; // customers with a sale in the range
    int sales = 0;
    Decimal money;
};

// One row per province, the largest money first; every sale counts, paid or not.
Fetched<QList<AreaTotal>> provinceTotals(QSqlDatabase db, const Period &period);
// The cities of the customers of that province, the largest money first.
Fetched<QList<AreaTotal>> cityTotals(QSqlDatabase db, const Period &period, const QString &province);
// areaField (province, city), CustomCount, saleCount, thesaleMoney
Table toTable(const QList<AreaTotal> &areas, const QString &areaField);

// ---- Customers

using Statement = SaleBook::Statement;

// One row per customer with a sale in the range whose category still exists, the largest money
// first: nodeName, CustomId, CustomCompany, CustomName, NowPoint, MobileNo, ContactTel,
// totalCount, SaleSumMoney, SaleProfit (the profit stored with each sale), sumRecieve and
// sumNotRecieve, the sums as summed. Read straight into a grid's model: a book has many customers.
Statement customerTotalsStatement(const Period &period);
// An outstanding sum that rounds to a cent or more either way.
bool owes(const QVariant &outstanding);


// One customer's goods: one row per goods number, name, size of the line, unit and price.
struct CustomerGoods {
    QString goodsNo;
    QString goodsName;
    QString size; // the line's StrDef1
    QString unit;
    QVariant price;
    Decimal quantity;
    Decimal money;
};
// Reached through the customer's sales and their lines only, so it stays a few index lookups
// however big the book is.
Statement customerGoodsStatement(int customId, const Period &period);
Fetched<QList<CustomerGoods>> customerGoods(QSqlDatabase db, int customId, const Period &period);
// goodsNo, GoodsName, StrDef1, GoodsUnit, saleSlavePrice, mySumAmount, mySumMoney
Table toTable(const QList<CustomerGoods> &goods);

// The customer's first and last sale day; invalid dates without sales.
Fetched<Period> salePeriod(QSqlDatabase db, int customId);
// "销售日期：" + from + "至" + to: a missing bound of the range is the customer's first or last
// sale (asked only then); dates as yyyy-MM-dd.
Fetched<QString> hoverPeriodText(QSqlDatabase db, int customId, const Period &range);

// The printed goods summary: the goods rows as detail, CompanyAddress ("地址：…" or empty),
// WHOSALE, WHOBUY and WHENSALE (begin + "至" + end as typed).
inline QString customerSummaryFile() { return QStringLiteral("Report/CustomSaleSum.html"); }
ReportTemplate::Data customerSummary(const QList<CustomerGoods> &goods, const QString &companyName,
                                     const QString &companyAddressLine, const QString &buyer, const QString &beginText,
                                     const QString &endText);

// The customer's sale lines, the latest sale first: SaleSlaveID, SaleNo, SaleDate, CustomShow,
// GoodsName, StrDef1 (the goods' size), SaleSlaveAmount, SaleSlavePrice, SaleSlaveMoney, HowSend,
// HowPay, SendDate. Lines of goods no longer in the catalogue are left out.
Statement customerLinesStatement(int customId, const Period &period);

// The customer's line money per sale day, rounded to whole yuan, ascending by day.
struct DayTotal {
    QDate day;
    Decimal money;
};
Fetched<QList<DayTotal>> dailyTotals(QSqlDatabase db, int customId, const Period &period);
inline QString chartMaximumErrorText() { return QStringLiteral("max data error!"); }

} // namespace SalesStatistics
