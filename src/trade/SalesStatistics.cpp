/*
 * Computes the sales statistics: profit, expenses, months, goods, areas and the purchases of one
 * customer. SQLite adds the amounts through the exact sum expressions, and sumOf() reads the
 * results back as Decimal. Statistics that go through the lines of the whole book first ask
 * saleDateForLines() whether the date index pays off. A failed sum passes through failedSums(),
 * which puts the error into words. Results become a Table through the toTable() overloads, and
 * reportRows() turns such a table into report rows, matching names and values by position.
 */
#include "SalesStatistics.h"

#include "common/DateRanges.h"
#include "QueryConditions.h"
#include "UnsummableAmount.h"
#include "core/SqlSums.h"

#include <QHash>
#include <QSqlRecord>

#include <algorithm>
#include <cstdlib>

namespace SalesStatistics {

namespace {

// Sums carry every decimal of a unit cost times a quantity; they are rounded once, where shown.
constexpr int sumPlaces = 12;
// A sum too large to hold twelve decimals has none that reach a cent.
constexpr int largeSumPlaces = 6;

// An empty sum (no rows) and a sum that is no number both count 0.
Decimal sumOf(const QVariant &value)
{
    // The finer scale is tried first. The coarser one only serves a sum that cannot be read at
    // twelve places and would otherwise count 0.
    auto read = Decimal::fromStored(value, sumPlaces);
    if (!read)
        read = Decimal::fromStored(value, largeSumPlaces);
    return read ? *read : Decimal();
}

std::optional<Decimal> optionalSum(const QVariant &value)
{
    // Keeps "no amount" apart from an amount of 0: NULL stays empty here, where sumOf() would make
    // it 0.
    if (value.isNull())
        return std::nullopt;
    return sumOf(value);
}

QVariant stored(const std::optional<Decimal> &value)
{
    // Rounding to cents happens here, as the value goes into a table. An absent sum becomes an
    // empty cell and not 0.
    return value ? QVariant(value->rounded(2).toDouble()) : QVariant();
}

Fetched<Decimal> sumQuery(QSqlDatabase db, const QString &sql, const QueryConditions &conditions)
{
    // The conditions are appended to sql, so sql must end with its FROM clause. It must hold no
    // placeholder of its own, because only the arguments of the conditions are bound.
    const auto value = Sql::value(db, sql + conditions.where(), conditions.args);
    if (value.isFailed())
        return Fetched<Decimal>::failed(value.error());
    return Fetched<Decimal>::found(sumOf(value.value()));
}

// A failed read of sums, in words when a stored amount could not be summed.
template<typename T>
Fetched<T> failedSums(QSqlDatabase db, const UnsummableAmount::Scope &scope, const QString &error)
{
    // The scope travels with the error, so a caller must name in it the period and the kinds of
    // amount its failed statement read.
    return Fetched<T>::failed(UnsummableAmount::explain(db, scope, error));
}

QList<ReportTemplate::Row> reportRows(const Table &table)
{
    // Fields and values are paired by position, so each toTable() has to fill its rows in the
    // order of its field list. A row with fewer values than fields would make values.at(i) go out
    // of range.
    QList<ReportTemplate::Row> rows;
    for (const QVariantList &values : table.rows) {
        ReportTemplate::Row row;
        for (int i = 0; i < table.fields.size(); ++i)
            row.insert(table.fields.at(i), values.at(i));
        rows << row;
    }
    return rows;
}

QString sized(const GoodsTotal &goods)
{
    // A goods "Cup" of size "L" is shown as "Cup(L)", and without a size as "Cup".
    return goods.size.isEmpty() ? goods.goodsName : goods.goodsName + QLatin1Char('(') + goods.size + QLatin1Char(')');
}

// Months without a row come back as none; the scaffold is made here, not in a shared table, so
// two stations on one file never see each other's months.
QList<MonthTotal> onMonths(const QDate &begin, const QDate &end, const QList<QSqlRecord> &rows)
{
    // Rows are stored under their yyyy-MM text, then the calendar months are walked in order and
    // looked up. From 2024-01-15 to 2024-03-02 with rows for January and March only, February
    // comes out without money and with a count of 0. The queries must therefore cut their month to
    // the same text that months() writes, or the row is not found.
    QHash<QString, MonthTotal> found;
    for (const QSqlRecord &row : rows) {
        MonthTotal total;
        total.month = row.value(0).toString();
        total.money = optionalSum(row.value(1));
        total.count = row.value(2).toInt();
        found.insert(total.month, total);
    }
    QList<MonthTotal> out;
    for (const QString &month : months(begin, end))
        out << found.value(month, MonthTotal{month, std::nullopt, 0});
    return out;
}

Fetched<QList<MonthTotal>> monthly(QSqlDatabase db, UnsummableAmount::Source source, const QString &sql,
                                   const QueryConditions &conditions, const QDate &begin, const QDate &end)
{
    // Without both dates there are no months to lay out, so the answer is an empty list and not an
    // error.
    if (!begin.isValid() || !end.isValid())
        return Fetched<QList<MonthTotal>>::found({});
    // sql has to select month, sum and count in this order, since onMonths() reads them by
    // position.
    const auto rows = Sql::select(db, sql, conditions.args);
    if (rows.isFailed())
        return failedSums<QList<MonthTotal>>(db, {begin, end, source}, rows.error());
    return Fetched<QList<MonthTotal>>::found(onMonths(begin, end, rows.value()));
}

// How often the next sale in date order lies on another page of the table than the one before,
// over the whole range: probes at days spread evenly over it, each reading a short run of sales
// in date order. A book entered in date order has almost no jump anywhere; one of imported or
// back-dated sales jumps at almost every sale, and a book that became so later (an import after
// years of sales entered by hand) only in the part it got then, which the range's first sales
// alone would not show.
Fetched<double> jumpRateOfRange(QSqlDatabase db, const QDate &begin, const QDate &end)
{
    // The limits keep the cost independent of the size of the book: 16 probes of at most 17 rows
    // fetch no more than 272. rowsPerPage is the rowid distance up to which two sales count as
    // neighbours, so going from rowid 100 to 116 is no jump and from 100 to 117 is one.
    constexpr int probes = 16;
    constexpr int run = 16;
    constexpr qint64 rowsPerPage = 16;
    // Finds the first or last stored sale date to stand in for a missing bound. The sort direction
    // cannot be a bound value and is pasted into the text, so pass ASC or DESC and nothing else.
    const auto endDay = [&](const char *order) -> Fetched<QDate> {
        const auto day = Sql::value(db, QStringLiteral("SELECT SaleDate FROM S_SaleMaster WHERE SaleDate IS NOT NULL "
                                                       "ORDER BY SaleDate %1 LIMIT 1").arg(QLatin1String(order)));
        if (day.isFailed())
            return Fetched<QDate>::failed(day.error());
        return Fetched<QDate>::found(DbValue::toDate(day.value()));
    };
    QDate first = begin;
    QDate last = end;
    // The pairs hold pointers, so the loop fills first and last themselves and not copies of them.
    // A bound the caller gave is left as it is.
    for (auto [day, order] : {std::pair{&first, "ASC"}, std::pair{&last, "DESC"}}) {
        if (day->isValid())
            continue;
        const auto found = endDay(order);
        if (found.isFailed())
            return Fetched<double>::failed(found.error());
        *day = found.value();
    }
    // An empty or reversed range has no steps to judge. It counts as free of jumps, which favours
    // the index.
    if (!first.isValid() || !last.isValid() || last < first)
        return Fetched<double>::found(0.0);
    const qint64 days = first.daysTo(last) + 1;
    int steps = 0;
    int jumps = 0;
    QDate probed;
    for (int i = 0; i < probes; ++i) {
        // Multiplying before dividing spreads the probes evenly: 32 days give the offsets 0, 2, 4
        // up to 30. With 5 days, i = 0 to 3 all give offset 0, and skipping the repeats leaves
        // five probes, so no day is weighted twice.
        const QDate day = first.addDays(days * i / probes);
        if (day == probed)
            continue; // a range of fewer days than probes
        probed = day;
        QueryConditions from;
        from.dayRange(QStringLiteral("SaleDate"), day, end);
        // One row more than run is read because 17 rows make 16 steps. The rowid as second sort
        // key keeps sales entered one after another on the same date from looking like jumps.
        const auto rows = Sql::select(db, QStringLiteral("SELECT rowid FROM S_SaleMaster") + from.where()
                                              + QStringLiteral(" ORDER BY SaleDate, rowid LIMIT %1").arg(run + 1),
                                      from.args);
        if (rows.isFailed())
            return Fetched<double>::failed(rows.error());
        const QList<QSqlRecord> &found = rows.value();
        // The distance is taken without its sign, so going back in the table counts like going
        // forward. The comparison adds 1 for a jump and 0 otherwise.
        for (qsizetype j = 1; j < found.size(); ++j) {
            ++steps;
            jumps += std::abs(found.at(j).value(0).toLongLong() - found.at(j - 1).value(0).toLongLong()) > rowsPerPage;
        }
    }
    // When no probe found two sales, the rate is 0 and no division by zero takes place.
    return Fetched<double>::found(steps > 0 ? double(jumps) / double(steps) : 0.0);
}

} // namespace

// The sale date as the statistics of sale lines test it: through the date index, or with a
// unary + that leaves the index aside so the lines are read in the order of the file. The index
// reads only the range's sales, but each sale's lines where the sale was entered: when the dates
// follow the order of entry that is one pass through part of the book, when they do not
// (imported or back-dated sales) it is a jump to another page for almost every sale, and a
// range holding more than a few of the book's sales is read faster by one pass over all of it.
Fetched<QString> saleDateForLines(QSqlDatabase db, const QDate &begin, const QDate &end)
{
    // The result is a column expression that callers paste into dayRange(). Both forms select the
    // same sales and differ only in how SQLite reaches them, so a wrong estimate costs time but
    // does not change a sum.
    const QString indexed = QStringLiteral("S_SaleMaster.SaleDate");
    if (!begin.isValid() && !end.isValid())
        return Fetched<QString>::found(indexed); // nothing to test: the whole book anyway
    QueryConditions range;
    range.dayRange(QStringLiteral("SaleDate"), begin, end);
    // max(rowid) stands for the size of the whole book because SQLite finds it at the end of the
    // table without counting. After deletions it can be larger than the number of sales, so it is
    // an estimate.
    const auto book = Sql::record(db, QStringLiteral("SELECT count(*), (SELECT max(rowid) FROM S_SaleMaster) FROM S_SaleMaster")
                                          + range.where(),
                                  range.args);
    if (book.isFailed())
        return Fetched<QString>::failed(book.error());
    const double inRange = book.value().value(0).toDouble();
    const double all = book.value().value(1).toDouble();
    // With no sale in the range the index has nothing to walk, and the probes are spared.
    if (inRange <= 0 || all <= 0)
        return Fetched<QString>::found(indexed);
    const auto jumpRate = jumpRateOfRange(db, begin, end);
    if (jumpRate.isFailed())
        return Fetched<QString>::failed(jumpRate.error());
    // Measured on books of a million lines: the pass costs about 5 units a sale of the whole
    // book; the walk about 4 a sale of the range when the next sale in date order is on the same
    // page, and 15 when it is on another. So in date order the walk wins at any range, and where
    // every sale jumps the pass wins past a third of the book.
    const double walk = inRange * (4.0 + 11.0 * jumpRate.value());
    const double pass = all * 5.0;
    // Take a book of 900 sales with 400 in the range, so pass is 4500. With a jump rate of 0, walk
    // is 400 * 4 = 1600 and the index is used; with a rate of 1 it is 400 * 15 = 6000 and the
    // column gets its "+".
    return Fetched<QString>::found(walk > pass ? QStringLiteral("+S_SaleMaster.SaleDate") : indexed);
}

namespace {

QueryConditions goodsConditions(const GoodsFilter &goods)
{
    // Shared by monthlySales() and matchingGoods(), so the sums and the count of matching goods
    // rest on the same tests. They name S_GoodsLib, which the statement must have in its FROM
    // clause.
    QueryConditions conditions;
    conditions.equals(QStringLiteral("S_GoodsLib.GoodsNo"), goods.number);
    conditions.equals(QStringLiteral("S_GoodsLib.GoodsName"), goods.name);
    conditions.equals(QStringLiteral("S_GoodsLib.StrDef1"), goods.size);
    return conditions;
}

} // namespace

// ---- Profit summary

Decimal Profit::grossProfit() const
{
    // The operands still carry the decimals of unit cost times quantity, so only the difference is
    // rounded. Rounding sales and cost on their own first could shift the result by a cent.
    return (sales - cost).rounded(2);
}

Decimal Profit::profit() const
{
    return (sales - cost + income - expenses).rounded(2);
}

Decimal Profit::remain() const
{
    // Counts the money that came in and leaves out both sales and cost of goods: 80 received, 5
    // income and 15 expenses leave 70.
    return (received + income - expenses).rounded(2);
}

QString Profit::rateText() const
{
    // Sales of 0 or less give the text 0 without a percent sign, which also keeps the division
    // below from having a zero divisor.
    if (sales.signum() <= 0)
        return QStringLiteral("0");
    // Rounded as a fraction to four places, then in percent: the same figure, and no product of
    // a large sum. Divided by a hundredth, which only moves the point: a product keeps to 64 bits,
    // and a cost many times the sales makes a rate past them.
    static const Decimal hundredth = *Decimal::parse(QStringLiteral("0.01"));
    // With sales of 300, a cost of 200 and nothing else, the fraction is 0.3333 and the text
    // 33.33%. A rate that does not fit a Decimal is shown as a dash.
    const Decimal rate = (sales - cost + income - expenses).divided(sales, 4).divided(hundredth, 2);
    return rate.isValid() ? rate.shortestText() + QLatin1Char('%') : QStringLiteral("—");
}

Fetched<Profit> profit(QSqlDatabase db, const Period &period, bool paidSalesOnly)
{
    Profit result;
    using UnsummableAmount::Source;
    // One scope serves all five sums below, so a failure in any of them is explained against every
    // kind of amount the summary reads.
    const UnsummableAmount::Scope scope{period.begin, period.end,
                                        Source::SaleLines | Source::Receipts | Source::Income | Source::Expenses | Source::GoodsStock};
    QueryConditions receipts;
    receipts.dayRange(QStringLiteral("RECIEVEDATE"), period.begin, period.end);
    QueryConditions sales;
    // The statement lists its tables with commas, so these two tests are its joins. Without them
    // every line would be paired with every sale and every goods, and the sums would multiply.
    sales.add(QStringLiteral("S_SaleSlave.SaleNo = S_SaleMaster.SaleNo"));
    sales.add(QStringLiteral("S_SaleSlave.GoodsLibId = S_GoodsLib.GoodsLibId"));
    const auto saleDate = saleDateForLines(db, period.begin, period.end);
    if (saleDate.isFailed())
        return Fetched<Profit>::failed(saleDate.error());
    sales.dayRange(saleDate.value(), period.begin, period.end);
    // The switch narrows only the sale lines, and with them sales and cost. Received money,
    // income, expenses and stock are the same either way.
    if (paidSalesOnly)
        sales.add(QStringLiteral("S_SaleMaster.SendDate IS NOT NULL"));
    QueryConditions income;
    income.dayRange(QStringLiteral("IncomeDate"), period.begin, period.end);
    QueryConditions expenses;
    expenses.dayRange(QStringLiteral("PayoutDate"), period.begin, period.end);

    const auto received = sumQuery(db, QStringLiteral("SELECT ") + Sql::exactSum(QStringLiteral("RECIEVEMONEY")) + QStringLiteral(" FROM S_RECIEVELIST"), receipts);
    if (received.isFailed())
        return failedSums<Profit>(db, scope, received.error());
    result.received = received.value();

    // Cost and sales come from one statement, so both cover exactly the same lines and their
    // difference is meaningful.
    const auto lines = Sql::record(db, QStringLiteral("SELECT ") + Sql::exactSumOfProducts(QStringLiteral("S_SaleSlave.srefDef1"), QStringLiteral("S_SaleSlave.SaleSlaveAmount"))
                                       + QStringLiteral(", ") + Sql::exactSum(QStringLiteral("S_SaleSlave.SaleSlaveMoney"))
                                       + QStringLiteral(" FROM S_SaleSlave, S_SaleMaster, S_GoodsLib")
                                           + sales.where(),
                                   sales.args);
    if (lines.isFailed())
        return failedSums<Profit>(db, scope, lines.error());
    result.cost = sumOf(lines.value().value(0));
    result.sales = sumOf(lines.value().value(1));

    const auto in = sumQuery(db, QStringLiteral("SELECT ") + Sql::exactSum(QStringLiteral("IncomeMoney")) + QStringLiteral(" FROM S_IncomeList"), income);
    if (in.isFailed())
        return failedSums<Profit>(db, scope, in.error());
    result.income = in.value();
    const auto out = sumQuery(db, QStringLiteral("SELECT ") + Sql::exactSum(QStringLiteral("PayoutMoney")) + QStringLiteral(" FROM S_PayoutList"), expenses);
    if (out.isFailed())
        return failedSums<Profit>(db, scope, out.error());
    result.expenses = out.value();
    // The stock value has no period: it is the goods' present stock times LastPrice, whatever
    // dates were asked for. Hence the empty conditions.
    const auto stock = sumQuery(db, QStringLiteral("SELECT ") + Sql::exactSumOfProducts(QStringLiteral("GoodsStock"), QStringLiteral("LastPrice")) + QStringLiteral(" FROM S_GoodsLib"), {});
    if (stock.isFailed())
        return failedSums<Profit>(db, scope, stock.error());
    result.stock = stock.value();
    return Fetched<Profit>::found(result);
}

// ---- Expenses by item

Fetched<QList<ItemTotal>> expensesByItem(QSqlDatabase db, const Period &period)
{
    QueryConditions conditions;
    conditions.dayRange(QStringLiteral("PayoutDate"), period.begin, period.end);
    const auto rows = Sql::select(db, QStringLiteral("SELECT PayoutName, count(*), ") + Sql::exactSum(QStringLiteral("PayoutMoney")) + QStringLiteral(" FROM S_PayoutList")
                                          + conditions.where() + QStringLiteral(" GROUP BY PayoutName"),
                                  conditions.args);
    if (rows.isFailed())
        return failedSums<QList<ItemTotal>>(db, {period.begin, period.end, UnsummableAmount::Source::Expenses}, rows.error());
    QList<ItemTotal> items;
    for (const QSqlRecord &row : rows.value())
        items << ItemTotal{row.value(0).toString(), row.value(1).toInt(), sumOf(row.value(2))};
    // The largest amount comes first. Sorting here compares the exact Decimal values, and the
    // stable sort leaves items of equal money in the order the query gave them.
    std::stable_sort(items.begin(), items.end(), [](const ItemTotal &a, const ItemTotal &b) { return a.money > b.money; });
    return Fetched<QList<ItemTotal>>::found(items);
}

Table toTable(const QList<ItemTotal> &items)
{
    // In the table the money stands before the count, the reverse of ItemTotal, so the values
    // below must follow this field list and not the struct.
    Table table{{QStringLiteral("payoutname"), QStringLiteral("totalMoney"), QStringLiteral("countPay")}, {}};
    for (const ItemTotal &item : items)
        table.rows << QVariantList{item.item, item.money.rounded(2).toDouble(), item.count};
    return table;
}

// ---- Months

QStringList months(const QDate &begin, const QDate &end)
{
    QStringList out;
    if (!begin.isValid() || !end.isValid())
        return out;
    // Both ends are moved to the first of their month, so the day plays no part: 2024-01-31 to
    // 2024-03-01 gives three months. Stepping from the first also means addMonths() never has to
    // shorten a day. If begin lies in a later month than end, the list is empty.
    const QDate last(end.year(), end.month(), 1);
    for (QDate month(begin.year(), begin.month(), 1); month <= last; month = month.addMonths(1))
        out << month.toString(QStringLiteral("yyyy-MM"));
    return out;
}

Period monthDays(const QString &month)
{
    // Adding the first day lets QDate reject a malformed month, which yields a period without
    // dates. The last day is found as the day before the next month's first, so 2024-02 ends on
    // the 29th without a table of month lengths.
    const QDate first = QDate::fromString(month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    if (!first.isValid())
        return {};
    return {first, first.addMonths(1).addDays(-1)};
}

QStringList monthLabels(const QStringList &months)
{
    bool oneYear = true;
    // The year may be dropped only if every text is a real month and all share one year: 2024-03
    // then becomes 3月. With 2023-12 and 2024-01 the full texts stay, or the year change would be
    // lost. An empty list never enters the loop, so first() is not called on it.
    for (const QString &month : months)
        oneYear = oneYear && month.left(4) == months.first().left(4) && monthDays(month).begin.isValid();
    if (!oneYear)
        return months;
    QStringList labels;
    for (const QString &month : months)
        labels << QString::number(monthDays(month).begin.month()) + QStringLiteral("月");
    return labels;
}

Fetched<QList<MonthTotal>> monthlyExpenses(QSqlDatabase db, const QDate &begin, const QDate &end, const QString &item)
{
    QueryConditions conditions;
    conditions.dayRange(QStringLiteral("PayoutDate"), begin, end);
    conditions.contains(QStringLiteral("PayoutName"), item);
    // Grouping works on the first seven characters of the stored date, the same yyyy-MM text that
    // onMonths() looks up.
    return monthly(db, UnsummableAmount::Source::Expenses,
                   QStringLiteral("SELECT substr(PayoutDate, 1, 7) AS month, ") + Sql::exactSum(QStringLiteral("PayoutMoney")) + QStringLiteral(", count(*) FROM S_PayoutList")
                       + conditions.where() + QStringLiteral(" GROUP BY month"),
                   conditions, begin, end);
}

Fetched<QList<MonthTotal>> monthlySales(QSqlDatabase db, const QDate &begin, const QDate &end, const GoodsFilter &goods)
{
    // Tested before saleDateForLines(), which would otherwise read the book for a result that
    // monthly() returns empty anyway.
    if (!begin.isValid() || !end.isValid())
        return Fetched<QList<MonthTotal>>::found({});
    const auto saleDate = saleDateForLines(db, begin, end);
    if (saleDate.isFailed())
        return Fetched<QList<MonthTotal>>::failed(saleDate.error());
    QueryConditions conditions;
    conditions.dayRange(saleDate.value(), begin, end);
    const QueryConditions ofGoods = goodsConditions(goods);
    // Tests and arguments are appended in step, dates first and goods after, so each placeholder
    // still meets its own value.
    conditions.tests << ofGoods.tests;
    conditions.args << ofGoods.args;
    return monthly(db, UnsummableAmount::Source::SaleLines,
                   QStringLiteral("SELECT substr(S_SaleMaster.SaleDate, 1, 7) AS month, ")
                       + Sql::exactSum(QStringLiteral("S_SaleSlave.SaleSlaveMoney"))
                       + QStringLiteral(", count(*) FROM S_SaleSlave JOIN S_SaleMaster ON S_SaleSlave.SaleNo = S_SaleMaster.SaleNo "
                                  "JOIN S_GoodsLib ON S_SaleSlave.GoodsLibId = S_GoodsLib.GoodsLibId")
                       + conditions.where() + QStringLiteral(" GROUP BY month"),
                   conditions, begin, end);
}

Fetched<QList<GoodsFilter>> goodsByNumber(QSqlDatabase db)
{
    const auto rows = Sql::select(db, QStringLiteral("SELECT GoodsName, GoodsNo, StrDef1 FROM S_GoodsLib ORDER BY GoodsNo, GoodsLibId"));
    if (rows.isFailed())
        return Fetched<QList<GoodsFilter>>::failed(rows.error());
    QList<GoodsFilter> goods;
    // GoodsFilter is filled by position as name, number, size. The SELECT above has the same order
    // and must change together with it.
    for (const QSqlRecord &row : rows.value())
        goods << GoodsFilter{row.value(0).toString(), row.value(1).toString(), row.value(2).toString()};
    return Fetched<QList<GoodsFilter>>::found(goods);
}

Fetched<int> matchingGoods(QSqlDatabase db, const GoodsFilter &goods)
{
    const QueryConditions conditions = goodsConditions(goods);
    // Uses the same tests as the monthly sales, so a caller can learn beforehand how many goods
    // the figures will mix: more than 1 means they are not those of a single goods.
    const auto count = Sql::value(db, QStringLiteral("SELECT count(GoodsLibId) FROM S_GoodsLib") + conditions.where(),
                                  conditions.args);
    if (count.isFailed())
        return Fetched<int>::failed(count.error());
    return Fetched<int>::found(count.value().toInt());
}

Table toTable(const QList<MonthTotal> &months)
{
    // The money appears twice: the first column stays empty for a month without a sum, while the
    // second holds 0 there.
    Table table{{QStringLiteral("TempMonthId"), QStringLiteral("totoalMoney"), QStringLiteral("totoalMoney1"),
                 QStringLiteral("totalCount")},
                {}};
    for (const MonthTotal &month : months)
        table.rows << QVariantList{month.month, stored(month.money), month.moneyOrZero().rounded(2).toDouble(), month.count};
    return table;
}

Decimal total(const QList<MonthTotal> &months)
{
    Decimal sum;
    // Each month is rounded before it is added, so the total agrees with the monthly figures in
    // the table. Two months of 0.004 give 0.00, where rounding only at the end would give 0.01.
    for (const MonthTotal &month : months)
        sum = sum + month.moneyOrZero().rounded(2);
    return sum;
}

// ---- Goods sales

Fetched<bool> fillMissingBuyPrices(QSqlDatabase db)
{
    // Asked first, so a statistic takes no write lock on a shared file when nothing is missing.
    const auto missing = Sql::value(db, QStringLiteral("SELECT EXISTS (SELECT 1 FROM S_GoodsLib WHERE BuyNowPrice IS NULL)"));
    if (missing.isFailed())
        return Fetched<bool>::failed(missing.error());
    if (!missing.value().toBool())
        return Fetched<bool>::found(false);
    // The UPDATE repeats the test for NULL, so a price another station stored since the question
    // above is kept.
    const SqlResult done = Sql::exec(db, QStringLiteral("UPDATE S_GoodsLib SET BuyNowPrice = LastPrice WHERE BuyNowPrice IS NULL"));
    if (!done)
        return Fetched<bool>::failed(done.error);
    return Fetched<bool>::found(done.rowsAffected > 0);
}

Fetched<QList<GoodsTotal>> goodsTotals(QSqlDatabase db, const Period &period)
{
    const auto saleDate = saleDateForLines(db, period.begin, period.end);
    if (saleDate.isFailed())
        return Fetched<QList<GoodsTotal>>::failed(saleDate.error());
    QueryConditions conditions;
    conditions.dayRange(saleDate.value(), period.begin, period.end);
    // Summed per goods id first, then joined to the goods: the goods' texts stay out of the grouping.
    // "+" groups in a temporary tree over one pass of the lines; walking the goods index instead
    // reads the lines in random order, many times slower over a whole book.
    const auto rows = Sql::select(
        db,
        QStringLiteral("SELECT S_GoodsLib.GoodsLibId, GoodsNo, GoodsName, S_GoodsLib.StrDef1, GoodsUnit, GoodsPrice, "
                       "t.saleNum, t.SaleSumMoney, t.BenMoney FROM (SELECT S_SaleSlave.GoodsLibId AS id, "
                       "")
            + Sql::exactSum(QStringLiteral("SaleSlaveAmount")) + QStringLiteral(" AS saleNum, ")
            + Sql::exactSum(QStringLiteral("SaleSlaveMoney")) + QStringLiteral(" AS SaleSumMoney, ")
            + Sql::exactSumLessProducts(QStringLiteral("SaleSlaveMoney"), QStringLiteral("srefDef1"), QStringLiteral("SaleSlaveAmount"))
            + QStringLiteral(" AS BenMoney FROM S_SaleSlave JOIN S_SaleMaster ON S_SaleMaster.SaleNo = S_SaleSlave.SaleNo")
            + conditions.where()
            + QStringLiteral(" GROUP BY +S_SaleSlave.GoodsLibId) AS t JOIN S_GoodsLib ON S_GoodsLib.GoodsLibId = t.id "
                             "ORDER BY S_GoodsLib.GoodsLibId"),
        conditions.args);
    if (rows.isFailed())
        return failedSums<QList<GoodsTotal>>(db, {period.begin, period.end, UnsummableAmount::Source::SaleLines}, rows.error());
    QList<GoodsTotal> goods;
    for (const QSqlRecord &row : rows.value()) {
        GoodsTotal total;
        total.goodsLibId = row.value(0).toInt();
        total.goodsNo = row.value(1).toString();
        total.goodsName = row.value(2).toString();
        total.size = row.value(3).toString();
        total.unit = row.value(4).toString();
        total.price = row.value(5);
        total.quantity = sumOf(row.value(6));
        // Money and gross profit stay empty when their sum is NULL, while the quantity counts 0.
        // champions() ranks by this difference and toTable() shows it as an empty cell.
        total.money = optionalSum(row.value(7));
        total.grossProfit = optionalSum(row.value(8));
        goods << total;
    }
    // The rows arrive in the order of goods ids, and the stable sort keeps that order among goods
    // sold in equal quantity.
    std::stable_sort(goods.begin(), goods.end(),
                     [](const GoodsTotal &a, const GoodsTotal &b) { return a.quantity > b.quantity; });
    return Fetched<QList<GoodsTotal>>::found(goods);
}

Table toTable(const QList<GoodsTotal> &goods)
{
    Table table{{QStringLiteral("GoodsLibId"), QStringLiteral("GoodsNo"), QStringLiteral("GoodsName"), QStringLiteral("StrDef1"),
                 QStringLiteral("GoodsUnit"), QStringLiteral("GoodsPrice"), QStringLiteral("saleNum"),
                 QStringLiteral("SaleSumMoney"), QStringLiteral("BenMoney")},
                {}};
    // The quantity is passed on without rounding because it is not money, while the two sums are
    // rounded to cents by stored().
    for (const GoodsTotal &row : goods)
        table.rows << QVariantList{row.goodsLibId, row.goodsNo, row.goodsName, row.size, row.unit, row.price,
                                   row.quantity.toDouble(), stored(row.money), stored(row.grossProfit)};
    return table;
}

Champions champions(const QList<GoodsTotal> &goods)
{
    if (goods.isEmpty())
        return {};
    // A sum that is empty ranks below every number, as a descending sort puts it last.
    const auto best = [&](auto figure) {
        // Starts with the first row and replaces it only by a strictly greater figure, so a tie
        // goes to the goods nearer the front. With the profits none, 5, 8, 8 the third row wins.
        // If no row has the figure, the first one is named.
        const GoodsTotal *top = &goods.first();
        for (const GoodsTotal &row : goods) {
            const std::optional<Decimal> value = figure(row);
            const std::optional<Decimal> held = figure(*top);
            if (value && (!held || *value > *held))
                top = &row;
        }
        return sized(*top);
    };
    Champions out;
    out.byProfit = best([](const GoodsTotal &row) { return row.grossProfit; });
    out.byMoney = best([](const GoodsTotal &row) { return row.money; });
    // The quantity is a plain Decimal and is wrapped so that best() can test and compare it like
    // the two optional sums.
    out.byQuantity = best([](const GoodsTotal &row) { return std::optional<Decimal>(row.quantity); });
    return out;
}

ReportTemplate::Data goodsSummary(const QList<GoodsTotal> &goods, const QString &beginText, const QString &endText)
{
    ReportTemplate::Data data;
    const QString period = DateRanges::periodText(beginText, endText);
    data.variables.insert(QStringLiteral("VarTitle"), period.isEmpty() ? QStringLiteral("商品销售汇总")
                                                                       : QStringLiteral("商品销售汇总(日期：") + period + QLatin1Char(')'));
    data.detailKey = QStringLiteral("GoodsName");
    QStringList names;
    for (const ReportTemplate::Row &row : reportRows(toTable(goods))) {
        // GoodsName links master and detail. Two sizes of one goods share a single master row and
        // appear as two detail rows, and master rows follow the order in which the names first
        // occur in goods.
        const QString name = row.value(QStringLiteral("GoodsName")).toString();
        if (!names.contains(name)) {
            names << name;
            data.master << ReportTemplate::Row{{QStringLiteral("GoodsName"), name}};
        }
        data.detail << row;
    }
    return data;
}

// ---- Areas

namespace {

QList<AreaTotal> areasByMoney(const QList<QSqlRecord> &rows)
{
    QList<AreaTotal> areas;
    // Reads area, customers, sales and money by position, the order in which areaTotals() selects
    // them.
    for (const QSqlRecord &row : rows)
        areas << AreaTotal{row.value(0).toString(), row.value(1).toInt(), row.value(2).toInt(), sumOf(row.value(3))};
    std::stable_sort(areas.begin(), areas.end(), [](const AreaTotal &a, const AreaTotal &b) { return a.money > b.money; });
    return areas;
}

// Each customer's sales summed first, then the customers' area looked up once per customer.
QString perCustomerSales(const QueryConditions &conditions, const QString &sums)
{
    // sums is pasted directly behind saleCount, so it must begin with a comma. The outer statement
    // refers to the result as t, with the customer in t.id. The "+" before CustomID keeps the
    // grouping off the customer index.
    return QStringLiteral("(SELECT CustomID AS id, count(*) AS saleCount") + sums
        + QStringLiteral(" FROM S_SaleMaster") + conditions.where() + QStringLiteral(" GROUP BY +CustomID) AS t");
}

Fetched<QList<AreaTotal>> areaTotals(QSqlDatabase db, const Period &period, const QString &areaColumn,
                                     const std::optional<QString> &province)
{
    QueryConditions sales;
    sales.dayRange(QStringLiteral("SaleDate"), period.begin, period.end);
    QVariantList args = sales.args;
    // areaColumn becomes part of the SQL text, so it has to be a column name fixed in the code and
    // not typed input. NOCASE merges areas that differ only in the case of ASCII letters, and
    // customers without an area form one group under an empty name. As t holds one row per
    // customer, count(*) counts customers and sum(t.saleCount) their sales.
    QString sql = QStringLiteral("SELECT coalesce(c.%1, '') COLLATE NOCASE AS area, count(*), sum(t.saleCount), %2 FROM ")
                      .arg(areaColumn, Sql::exactSum(QStringLiteral("t.money")))
        + perCustomerSales(sales, QStringLiteral(", ") + Sql::exactSum(QStringLiteral("SaleMoney")) + QStringLiteral(" AS money"))
        + QStringLiteral(" JOIN S_CustomInfo AS c ON c.CustomId = t.id");
    // This test stands behind the date bounds in the text, so its value is appended last. An empty
    // province is a value like any other and selects the customers without one, while nullopt sets
    // no test at all.
    if (province) {
        sql += QStringLiteral(" WHERE coalesce(c.CustomProvince, '') COLLATE NOCASE = ?");
        args << *province;
    }
    const auto rows = Sql::select(db, sql + QStringLiteral(" GROUP BY area"), args);
    if (rows.isFailed())
        return failedSums<QList<AreaTotal>>(db, {period.begin, period.end, UnsummableAmount::Source::Sales}, rows.error());
    return Fetched<QList<AreaTotal>>::found(areasByMoney(rows.value()));
}

// The date bounds of one customer's sales: unary + keeps the planner on the customer index
// instead of walking a whole range of sale dates.
QueryConditions ofCustomer(int customId, const Period &period)
{
    QueryConditions conditions;
    conditions.tests << QStringLiteral("S_SaleMaster.CustomID = ?");
    conditions.args << customId;
    conditions.dayRange(QStringLiteral("+S_SaleMaster.SaleDate"), period.begin, period.end);
    return conditions;
}

// A customer's sale lines with their goods; lines of a customer or goods no longer there drop out.
QString customerLinesJoin()
{
    return QStringLiteral(" FROM S_SaleMaster JOIN S_CustomInfo ON S_CustomInfo.CustomId = S_SaleMaster.CustomID "
                          "JOIN S_SaleSlave ON S_SaleSlave.SaleNo = S_SaleMaster.SaleNo "
                          "JOIN S_GoodsLib ON S_GoodsLib.GoodsLibId = S_SaleSlave.GoodsLibId");
}

QString dayText(const QVariant &stored)
{
    // Cuts off a time stored behind the date, leaving yyyy-MM-dd. NULL gives an empty text, which
    // salePeriod() then reads as an invalid date.
    return stored.isNull() ? QString() : stored.toString().left(10);
}

} // namespace

Fetched<QList<AreaTotal>> provinceTotals(QSqlDatabase db, const Period &period)
{
    return areaTotals(db, period, QStringLiteral("CustomProvince"), std::nullopt);
}

Fetched<QList<AreaTotal>> cityTotals(QSqlDatabase db, const Period &period, const QString &province)
{
    return areaTotals(db, period, QStringLiteral("CustomCity"), province);
}

Table toTable(const QList<AreaTotal> &areas, const QString &areaField)
{
    // The caller names the first column, so one function serves both the province and the city
    // table.
    Table table{{areaField, QStringLiteral("CustomCount"), QStringLiteral("saleCount"), QStringLiteral("thesaleMoney")}, {}};
    for (const AreaTotal &area : areas)
        table.rows << QVariantList{area.area, area.customers, area.sales, area.money.rounded(2).toDouble()};
    return table;
}

// ---- Customers

Statement customerTotalsStatement(const Period &period)
{
    QueryConditions sales;
    sales.dayRange(QStringLiteral("SaleDate"), period.begin, period.end);
    // The inner joins leave out customers without a sale in the period and those whose NodeId
    // matches no class. Each customer is summed before the joins, so a customer's sums do not
    // depend on the joined tables.
    return {QStringLiteral("SELECT S_ClassType.NodeName AS nodeName, c.CustomId, c.CustomCompany, c.CustomName, c.NowPoint, "
                           "c.MobileNo, c.ContactTel, t.saleCount AS totalCount, t.money AS SaleSumMoney, t.profit AS SaleProfit, "
                           "t.received AS sumRecieve, t.outstanding AS sumNotRecieve FROM ")
                + perCustomerSales(sales, QStringLiteral(", %1 AS money, %2 AS profit, %3 AS received, %4 AS outstanding")
                                                  .arg(Sql::exactSum(QStringLiteral("SaleMoney")),
                                                       Sql::exactSum(QStringLiteral("mrefDef1")),
                                                       Sql::exactSum(QStringLiteral("RECIEVEMONEY")),
                                                       Sql::exactSum(QStringLiteral("NOTRECIEVEMONEY"))))
                + QStringLiteral(" JOIN S_CustomInfo AS c ON c.CustomId = t.id JOIN S_ClassType ON S_ClassType.ClassId = c.NodeId "
                                 "ORDER BY t.money DESC, c.CustomId"),
            sales.args};
}

bool owes(const QVariant &outstanding)
{
    // Rounded to cents before the test, so a leftover of 0.004 is no debt. A NULL sum counts 0 and
    // owes nothing either.
    return !sumOf(outstanding).rounded(2).isZero();
}

Statement customerGoodsStatement(int customId, const Period &period)
{
    const QueryConditions conditions = ofCustomer(customId, period);
    // The price of the line is part of the grouping, so one goods sold at 10 and at 12 gives two
    // rows, each with its own quantity and money. The size is the one stored on the line, not the
    // one in the goods table.
    return {QStringLiteral("SELECT GoodsNo, GoodsName, S_SaleSlave.StrDef1, GoodsUnit, SaleSlavePrice, "
                           "")
                + Sql::exactSum(QStringLiteral("SaleSlaveAmount")) + QStringLiteral(" AS mySumAmount, ")
                + Sql::exactSum(QStringLiteral("SaleSlaveMoney")) + QStringLiteral(" AS mySumMoney")
                + customerLinesJoin()
                + conditions.where()
                + QStringLiteral(" GROUP BY GoodsNo, GoodsName, S_SaleSlave.StrDef1, GoodsUnit, SaleSlavePrice"),
            conditions.args};
}

Fetched<QList<CustomerGoods>> customerGoods(QSqlDatabase db, int customId, const Period &period)
{
    const Statement statement = customerGoodsStatement(customId, period);
    // Runs the statement customerGoodsStatement() gives out, so a list made from that text shows
    // the same groups. The columns are read by position below, so a change to its SELECT must be
    // repeated here.
    const auto rows = Sql::select(db, statement.sql, statement.args);
    if (rows.isFailed())
        return failedSums<QList<CustomerGoods>>(db, {period.begin, period.end, UnsummableAmount::Source::SaleLines, customId},
                                                rows.error());
    QList<CustomerGoods> goods;
    for (const QSqlRecord &row : rows.value())
        goods << CustomerGoods{row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                               row.value(3).toString(), row.value(4), sumOf(row.value(5)), sumOf(row.value(6))};
    return Fetched<QList<CustomerGoods>>::found(goods);
}

Table toTable(const QList<CustomerGoods> &goods)
{
    Table table{{QStringLiteral("goodsNo"), QStringLiteral("GoodsName"), QStringLiteral("StrDef1"), QStringLiteral("GoodsUnit"),
                 QStringLiteral("saleSlavePrice"), QStringLiteral("mySumAmount"), QStringLiteral("mySumMoney")},
                {}};
    for (const CustomerGoods &g : goods)
        table.rows << QVariantList{g.goodsNo, g.goodsName, g.size, g.unit, g.price, g.quantity.toDouble(),
                                   g.money.rounded(2).toDouble()};
    return table;
}

Fetched<Period> salePeriod(QSqlDatabase db, int customId)
{
    // Over no sales, min and max still give one row, holding NULLs. A customer who never bought
    // thus gets a period of two invalid dates and not an error.
    const auto row = Sql::record(db, QStringLiteral("SELECT min(SaleDate), max(SaleDate) FROM S_SaleMaster WHERE CustomID = ?"),
                                 {customId});
    if (row.isFailed())
        return Fetched<Period>::failed(row.error());
    const auto day = [](const QVariant &stored) { return QDate::fromString(dayText(stored), Qt::ISODate); };
    return Fetched<Period>::found({day(row.value().value(0)), day(row.value().value(1))});
}

Fetched<QString> hoverPeriodText(QSqlDatabase db, int customId, const Period &range)
{
    Period shown = range;
    // The customer's sales are read only when a bound is missing, and only that bound is replaced.
    // With a begin of 2024-05-01 and no end, the text runs from that day to the customer's last
    // sale.
    if (!range.begin.isValid() || !range.end.isValid()) {
        const auto sold = salePeriod(db, customId);
        if (sold.isFailed())
            return Fetched<QString>::failed(sold.error());
        if (!shown.begin.isValid())
            shown.begin = sold.value().begin;
        if (!shown.end.isValid())
            shown.end = sold.value().end;
    }
    return Fetched<QString>::found(QStringLiteral("销售日期：") + shown.begin.toString(Qt::ISODate) + QStringLiteral("至")
                                   + shown.end.toString(Qt::ISODate));
}

ReportTemplate::Data customerSummary(const QList<CustomerGoods> &goods, const QString &companyName,
                                     const QString &companyAddressLine, const QString &buyer, const QString &beginText,
                                     const QString &endText)
{
    ReportTemplate::Data data;
    data.variables.insert(QStringLiteral("CompanyAddress"), companyAddressLine);
    data.variables.insert(QStringLiteral("WHOSALE"), companyName);
    data.variables.insert(QStringLiteral("WHOBUY"), buyer);
    data.variables.insert(QStringLiteral("WHENSALE"), DateRanges::periodText(beginText, endText));
    // The report gets detail rows but no master rows, and their field names are those toTable()
    // gives, so a template must use the same names.
    data.detail = reportRows(toTable(goods));
    return data;
}

Statement customerLinesStatement(int customId, const Period &period)
{
    const QueryConditions conditions = ofCustomer(customId, period);
    // The size comes from the goods table here, where customerGoodsStatement() takes the one
    // stored on the line. The two can differ once a goods has been changed after the sale.
    return {QStringLiteral("SELECT S_SaleSlave.SaleSlaveID, S_SaleMaster.SaleNo, S_SaleMaster.SaleDate, "
                           "(coalesce(S_CustomInfo.CustomCompany, '') || coalesce(S_CustomInfo.CustomName, '')) AS CustomShow, "
                           "S_GoodsLib.GoodsName, S_GoodsLib.StrDef1, S_SaleSlave.SaleSlaveAmount, S_SaleSlave.SaleSlavePrice, "
                           "S_SaleSlave.SaleSlaveMoney, S_SaleMaster.HowSend, S_SaleMaster.HowPay, S_SaleMaster.SendDate")
                + customerLinesJoin()
                + conditions.where() + QStringLiteral(" ORDER BY S_SaleMaster.SaleDate DESC"),
            conditions.args};
}

Fetched<QList<DayTotal>> dailyTotals(QSqlDatabase db, int customId, const Period &period)
{
    const QueryConditions conditions = ofCustomer(customId, period);
    // Joins only sales and lines, so a line whose goods no longer exist still counts toward its
    // day, although customerGoods() leaves it out.
    const auto rows = Sql::select(db,
                                  QStringLiteral("SELECT substr(S_SaleMaster.SaleDate, 1, 10) AS day, ")
                                      + Sql::exactSum(QStringLiteral("SaleSlaveMoney"))
                                      + QStringLiteral(" FROM S_SaleMaster JOIN S_SaleSlave ON S_SaleSlave.SaleNo = S_SaleMaster.SaleNo")
                                      + conditions.where() + QStringLiteral(" GROUP BY day ORDER BY day"),
                                  conditions.args);
    if (rows.isFailed())
        return failedSums<QList<DayTotal>>(db, {period.begin, period.end, UnsummableAmount::Source::SaleLines, customId},
                                           rows.error());
    QList<DayTotal> days;
    // Each day is rounded to a whole amount, 120.40 to 120, so these figures should not be added
    // up to an exact total. Days without a sale have no entry.
    for (const QSqlRecord &row : rows.value())
        days << DayTotal{QDate::fromString(row.value(0).toString(), Qt::ISODate), sumOf(row.value(1)).rounded(0)};
    return Fetched<QList<DayTotal>>::found(days);
}

} // namespace SalesStatistics
