/*
 * Turns the database's refusal to sum a range of amounts into a message that tells the user which
 * record to look at. explain lets other errors through unchanged, tries the goods' stock first and
 * then hands over to whereStored, which searches the sources named in the scope one after another.
 * The first row that cannot be summed decides the message and ends the search. When no row is
 * found, a general hint takes its place.
 */
#include "UnsummableAmount.h"

#include "QueryConditions.h"
#include "core/SqlSums.h"
#include "core/UnsummableText.h"

#include <QSqlRecord>

namespace UnsummableAmount {

namespace {

using UnsummableText::quoted;

// The first row the query finds, or an empty record.
QSqlRecord firstRow(QSqlDatabase db, const QString &sql, const QVariantList &args)
{
    // The limit is appended to the finished text, so sql must not bring one of its own and has to
    // end in its conditions or its order.
    const auto row = Sql::record(db, sql + QStringLiteral(" LIMIT 1"), args);
    // A query that fails looks the same as one that finds nothing. The search then goes on, and
    // the user still gets a message about the sum instead of one about this lookup.
    return row.isFound() ? row.value() : QSqlRecord();
}

QString salesWhere(const Scope &scope, const QString &notSummable, QVariantList *args)
{
    // Each test that holds a placeholder is added together with its argument, in the same order,
    // because the arguments are bound by position.
    QueryConditions conditions;
    conditions.dayRange(QStringLiteral("S_SaleMaster.SaleDate"), scope.begin, scope.end);
    // A customId of 0 stands for all customers and adds no test.
    if (scope.customId != 0) {
        conditions.tests << QStringLiteral("S_SaleMaster.CustomID = ?");
        conditions.args << scope.customId;
    }
    // The brackets make NOT cover the whole chain: without them, NOT a AND b would negate the
    // first test only. The caller's args are replaced, not extended, so one list serves both
    // queries.
    conditions.add(QStringLiteral("NOT (") + notSummable + QLatin1Char(')'));
    *args = conditions.args;
    return conditions.where();
}

// Where in the book the amount lies, in the words of the message; empty when no single row holds it.
QString whereStored(QSqlDatabase db, const Scope &scope)
{
    QVariantList args;
    // Lines are searched before sale headers because they can name the goods as well as the sale.
    if (scope.sources & Source::SaleLines) {
        // Money and quantity are tested alone, then money, unit cost and quantity in one call, so
        // a line is also found when only the combination cannot be summed.
        const QString where = salesWhere(scope,
                                         QStringLiteral("exact_summable(S_SaleSlave.SaleSlaveMoney) AND exact_summable(S_SaleSlave.SaleSlaveAmount) "
                                                        "AND exact_summable(S_SaleSlave.SaleSlaveMoney, S_SaleSlave.srefDef1, S_SaleSlave.SaleSlaveAmount)"),
                                         &args);
        // The left join keeps lines whose goods were removed. The sale itself is joined firmly,
        // since the date and customer tests read its columns. The earliest sale is named first.
        const QSqlRecord row = firstRow(db,
                                        QStringLiteral("SELECT S_SaleMaster.SaleNo, S_GoodsLib.GoodsName FROM S_SaleSlave "
                                                       "JOIN S_SaleMaster ON S_SaleMaster.SaleNo = S_SaleSlave.SaleNo "
                                                       "LEFT JOIN S_GoodsLib ON S_GoodsLib.GoodsLibId = S_SaleSlave.GoodsLibId")
                                            + where + QStringLiteral(" ORDER BY S_SaleMaster.SaleDate"),
                                        args);
        if (!row.isEmpty())
            return QStringLiteral("销售单") + row.value(0).toString() + QStringLiteral("的商品") + quoted(row.value(1));
    }
    if (scope.sources & Source::Sales) {
        // Covers the money columns of the header itself; one that fails is enough to name the
        // sale.
        const QString where = salesWhere(scope,
                                         QStringLiteral("exact_summable(SaleMoney) AND exact_summable(mrefDef1) "
                                                        "AND exact_summable(RECIEVEMONEY) AND exact_summable(NOTRECIEVEMONEY)"),
                                         &args);
        const QSqlRecord row = firstRow(db, QStringLiteral("SELECT SaleNo FROM S_SaleMaster") + where + QStringLiteral(" ORDER BY SaleDate"), args);
        if (!row.isEmpty())
            return QStringLiteral("销售单") + row.value(0).toString();
    }
    if (scope.sources & Source::ServiceSales) {
        // Built separately because salesWhere tests columns of S_SaleMaster. Only the date range
        // narrows this query, not scope.customId.
        QueryConditions conditions;
        conditions.dayRange(QStringLiteral("S_CustomSale.SaleDate"), scope.begin, scope.end);
        conditions.add(QStringLiteral("NOT (exact_summable(S_CustomSale.SaleMoney) AND exact_summable(S_CustomSale.InfactMoney))"));
        // The sums run over every record, whether its customer is still there or not.
        const QSqlRecord row = firstRow(db,
                                        QStringLiteral("SELECT S_CustomSale.SaleDate, S_CustomInfo.CustomName FROM S_CustomSale "
                                                       "LEFT JOIN S_CustomInfo ON S_CustomInfo.CustomId = S_CustomSale.CustomId")
                                            + conditions.where() + QStringLiteral(" ORDER BY S_CustomSale.SaleDate"),
                                        conditions.args);
        if (!row.isEmpty())
            return row.value(0).toString().left(10) + QStringLiteral("客户") + quoted(row.value(1))
                + QStringLiteral("的服务销售记录的销售金额和实际金额");
    }
    // Entries of their own dates: the day and what the entry is.
    struct Entries {
        Source source;
        // Must select the date first and the number or name second, and end without a WHERE, since
        // the conditions are appended to it.
        const char *sql;
        const char *date;
        // The column whose amount is tested, not a text for the message.
        const char *what;
    };
    // The order of the rows is the order of the search, so a receipt is reported before an income,
    // and an income before an expense.
    static const Entries entries[] = {
        {Source::Receipts, "SELECT RECIEVEDATE, SaleNo FROM S_RECIEVELIST", "RECIEVEDATE", "RECIEVEMONEY"},
        {Source::Income, "SELECT IncomeDate, IncomeName FROM S_IncomeList", "IncomeDate", "IncomeMoney"},
        {Source::Expenses, "SELECT PayoutDate, PayoutName FROM S_PayoutList", "PayoutDate", "PayoutMoney"},
    };
    for (const Entries &entry : entries) {
        if (!(scope.sources & entry.source))
            continue;
        QueryConditions conditions;
        conditions.dayRange(QLatin1String(entry.date), scope.begin, scope.end);
        conditions.add(QStringLiteral("NOT exact_summable(%1)").arg(QLatin1String(entry.what)));
        // No order is given, so within a source the row named is whichever the database finds
        // first.
        const QSqlRecord row = firstRow(db, QLatin1String(entry.sql) + conditions.where(), conditions.args);
        if (row.isEmpty())
            continue;
        // Ten characters keep the day and drop a time: "2025-12-31 14:05:00" becomes "2025-12-31".
        const QString day = row.value(0).toString().left(10);
        switch (entry.source) {
        case Source::Receipts:
            return day + QStringLiteral("销售单") + row.value(1).toString() + QStringLiteral("的收款");
        case Source::Income:
            return day + QStringLiteral("的其它收入") + quoted(row.value(1));
        // Stands for Expenses, the one source left in the table. A new entry there needs its own
        // case, or it would be called an expense.
        default:
            return day + QStringLiteral("的支出") + quoted(row.value(1));
        }
    }
    // Also reached when each row passes on its own and only their total goes out of range.
    return {};
}

} // namespace

QString explain(QSqlDatabase db, const Scope &scope, const QString &error)
{
    // Only the range error has a record to look for; a lost connection or a bad statement keeps
    // its own text.
    if (!Sql::isExactSumRangeError(error))
        return error;
    const QString head = UnsummableText::head(scope.begin, scope.end);
    if (scope.sources & Source::GoodsStock) {
        // The stock has no date, so no range is applied. Quantity and last price are tested
        // together, as both enter the stock's value.
        const QSqlRecord goods = firstRow(db, QStringLiteral("SELECT GoodsName, GoodsNo FROM S_GoodsLib "
                                                             "WHERE NOT exact_summable(GoodsStock, LastPrice)"),
                                          {});
        if (!goods.isEmpty())
            return head + QStringLiteral("请检查商品") + quoted(goods.value(0)) + QStringLiteral("（货号") + goods.value(1).toString()
                + QStringLiteral("）的库存数量和进货单价。");
    }
    // An empty place from whereStored leaves the last text, which asks the user to check the
    // records of the whole period.
    return UnsummableText::explained(scope.begin, scope.end, whereStored(db, scope),
                                     QStringLiteral("请检查这段日期内的销售和收支记录。"));
}

} // namespace UnsummableAmount
