/*
 * Builds the queries behind the sales list and carries out the changes made from it. The statement
 * builders only return SQL with its arguments and leave running it to the caller. markPaid and
 * deleteSale each work inside one SqlTransaction: they read the stored state first, return early
 * without a commit when a step fails, and announce the change through DataEvents only once the
 * commit has succeeded. The remaining functions count sales and word the messages.
 */
#include "SaleBook.h"

#include "GoodsFilter.h"
#include "common/CrashPoint.h"
#include "common/Decimal.h"
#include "common/Money.h"
#include "core/DataEvents.h"
#include "trade/SaleEffects.h"
#include "trade/SaleNumbers.h"
#include "trade/SavedSaleLines.h"

#include <QSqlRecord>

#include <cmath>

namespace SaleBook {

namespace {

// Ends inside the column list, so listStatement can append grossProfit before the FROM part. The
// coalesce calls matter because joining text with NULL gives NULL, which would blank the whole
// name.
const QString listHead = QStringLiteral(
    "SELECT S_SaleMaster.*, S_CustomInfo.CustomNo, S_CustomInfo.NowPoint, S_CustomInfo.MobileNo, "
    "S_CustomInfo.ContactTel, S_CustomInfo.totalPoint, "
    "coalesce(S_CustomInfo.CustomCompany, '') || coalesce(S_CustomInfo.CustomName, '') AS CustomShow");
// Already carries the WHERE with the join condition, so each further condition has to start with
// AND.
const QString listFrom = QStringLiteral(" FROM S_SaleMaster, S_CustomInfo WHERE S_SaleMaster.CustomID = S_CustomInfo.CustomId");
// SaleNo settles the order of sales that share a SaleDate.
const QString byDate = QStringLiteral(" ORDER BY S_SaleMaster.SaleDate DESC, S_SaleMaster.SaleNo DESC");

// The escape clause lets a pattern hold a literal % or _ when a backslash stands before it.
QString like(const QString &column)
{
    return column + QStringLiteral(" LIKE ? ESCAPE '\\'");
}

// A numeric id is bound as a number, anything else as the text it came as: " 12 " becomes 12.
QVariant customerKey(const QString &customId)
{
    bool ok = false;
    const qlonglong id = customId.trimmed().toLongLong(&ok);
    return ok ? QVariant(id) : QVariant(customId);
}

Outcome failed(const QString &error)
{
    return {Outcome::Result::Failed, error};
}

} // namespace

Fetched<int> countSales(QSqlDatabase db)
{
    const auto counted = Sql::value(db, QStringLiteral("SELECT count(*) FROM S_SaleMaster"));
    if (counted.isFailed())
        return Fetched<int>::failed(counted.error());
    return Fetched<int>::found(counted.value().toInt());
}

// The conditions and args grow side by side, because the placeholders are filled by position. A
// begin date and a phone give three arguments: the start of the day, then the pattern once for
// MobileNo and once for ContactTel.
Statement listStatement(const ListFilter &filter, Order order)
{
    QString where;
    QVariantList args;
    // Blank text adds no condition. The brackets keep the OR between columns from loosening the
    // join and the other conditions.
    const auto contains = [&](const QString &text, const QStringList &columns) {
        const QString typed = text.trimmed();
        if (typed.isEmpty())
            return;
        QStringList tests;
        for (const QString &column : columns) {
            tests << like(column);
            args << containsPattern(typed);
        }
        where += QStringLiteral(" AND (") + tests.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    };
    if (filter.begin.isValid()) {
        where += QStringLiteral(" AND S_SaleMaster.SaleDate >= ?");
        args << DbValue::dayStart(filter.begin);
    }
    if (filter.end.isValid()) {
        // The whole end day, whatever time of day a sale carries.
        where += QStringLiteral(" AND S_SaleMaster.SaleDate < ?");
        // An end of 31 March binds the start of 1 April, and the strict comparison leaves 1 April
        // itself out.
        args << DbValue::dayStart(filter.end.addDays(1));
    }
    contains(filter.remark, {QStringLiteral("S_SaleMaster.SaleRemark")});
    contains(filter.howSend, {QStringLiteral("S_SaleMaster.HowSend")});
    contains(filter.phone, {QStringLiteral("S_CustomInfo.MobileNo"), QStringLiteral("S_CustomInfo.ContactTel")});
    contains(filter.howPay, {QStringLiteral("S_SaleMaster.HowPay")});
    contains(filter.salesperson, {QStringLiteral("S_SaleMaster.StrDef2")});
    contains(filter.customerName, {QStringLiteral("S_CustomInfo.CustomName"), QStringLiteral("S_CustomInfo.CustomCompany")});
    if (!filter.customId.trimmed().isEmpty()) {
        where += QStringLiteral(" AND S_SaleMaster.CustomID = ?");
        args << customerKey(filter.customId);
    }
    // SendDate is the mark of payment: markPaid fills it, and NULL means still unpaid.
    if (filter.unpaidOnly)
        where += QStringLiteral(" AND S_SaleMaster.SendDate IS NULL");

    // Missing fees count as 0: 100 with fees of 15 gives 85, and 100 with NULL gives 100.
    const QString profit = QStringLiteral(", (S_SaleMaster.mrefDef1 - coalesce(S_SaleMaster.mrefDef2, 0)) AS grossProfit");
    const QString orderBy = order == Order::ByCustomer
                                ? QStringLiteral(" ORDER BY S_CustomInfo.CustomNo, CustomShow, S_SaleMaster.SaleDate DESC")
                                : byDate;
    return {listHead + profit + listFrom + where + orderBy, args};
}

// The brackets are needed: without them the OR would let rows past the join condition.
Statement withoutCostStatement()
{
    return {listHead + listFrom + QStringLiteral(" AND (S_SaleMaster.mintDef1 = 0 OR S_SaleMaster.mintDef1 IS NULL)") + byDate, {}};
}

// The window and the result use the same order, so RecNo rises with the rows as they are returned.
Statement linesStatement(const QString &saleNo)
{
    return {QStringLiteral("SELECT row_number() OVER (ORDER BY S_SaleSlave.SaleSlaveID) AS RecNo, S_SaleSlave.*, "
                           "S_GoodsLib.GoodsNo, S_GoodsLib.GoodsName, S_GoodsLib.GoodsUnit, S_GoodsLib.GoodsBar "
                           "FROM S_SaleSlave, S_GoodsLib WHERE S_SaleSlave.GoodsLibId = S_GoodsLib.GoodsLibId "
                           "AND S_SaleSlave.SaleNo = ? ORDER BY S_SaleSlave.SaleSlaveID"),
            {saleNo}};
}

// An aggregate without GROUP BY returns one row even for a customer without sales, and the
// coalesce turns its NULL sum into 0. llround rounds halves away from zero, so 1234.5 becomes
// 1235.
Fetched<CustomerSales> customerSales(QSqlDatabase db, int customId)
{
    const auto row = Sql::record(db, QStringLiteral("SELECT count(*), coalesce(sum(SaleMoney), 0) FROM S_SaleMaster "
                                                    "WHERE CustomID = ?"), {customId});
    if (row.isFailed())
        return Fetched<CustomerSales>::failed(row.error());
    CustomerSales sales;
    sales.count = row.value().value(0).toInt();
    sales.money = std::llround(row.value().value(1).toDouble());
    return Fetched<CustomerSales>::found(sales);
}

QString customerSalesCaption(const CustomerSales &sales)
{
    return QStringLiteral("销售记录(%1笔%2元)").arg(sales.count).arg(sales.money);
}

QString customerSalesHint(const CustomerSales &sales)
{
    return QStringLiteral("销售记录一共%1笔，总计%2元").arg(sales.count).arg(sales.money);
}

// Rounds the amount the same way as markPaid, so the question shows the figure that will be
// booked.
QString markPaidQuestion(double owed)
{
    return QStringLiteral("确定要将该销售单设置为已收款吗？\r\n\r\n收款：") + SaleNumbers::stored(owed, SaleNumbers::moneyPlaces).shortestText();
}

Outcome markPaid(QSqlDatabase db, const QString &saleNo, double owed, const QDate &today)
{
    const Decimal amount = SaleNumbers::stored(owed, SaleNumbers::moneyPlaces);
    SqlTransaction tx(db);
    if (!tx.isActive())
        return failed(tx.error());
    // Only a sale still unpaid: a second click from a stale list must not receive twice.
    const auto sale = Sql::record(db, QStringLiteral("SELECT RECIEVEMONEY, NOTRECIEVEMONEY FROM S_SaleMaster "
                                                     "WHERE SaleNo = ? AND SendDate IS NULL"), {saleNo});
    if (sale.isFailed())
        return failed(sale.error());
    if (sale.isNotFound())
        return {Outcome::Result::NotFound, {}};
    // The amount is applied to the totals just read inside the transaction, not to those of the
    // list. With 20 received and 80 open, an owed amount of 80 gives 100 and 0.
    const Decimal received = roundMoney(SaleNumbers::stored(sale.value().value(0)) + amount);
    const Decimal rest = roundMoney(SaleNumbers::stored(sale.value().value(1)) - amount);
    const SqlResult paid = Sql::exec(db, QStringLiteral("UPDATE S_SaleMaster SET SendDate = ?, RECIEVEMONEY = ?, NOTRECIEVEMONEY = ? "
                                                        "WHERE SaleNo = ?"),
                                     {DbValue::date(today), received.toDouble(), rest.toDouble(), saleNo});
    if (!paid)
        return failed(paid.error);
    // The receipt records this payment alone, not the new received total.
    const SqlResult receipt = Sql::insert(db, QStringLiteral("S_RECIEVELIST"),
                                          {{QStringLiteral("SaleNo"), saleNo},
                                           {QStringLiteral("RECIEVEDATE"), DbValue::date(today)},
                                           {QStringLiteral("RECIEVEMONEY"), amount.toDouble()}});
    if (!receipt)
        return failed(receipt.error);
    if (!tx.commit())
        return failed(tx.error());
    emit DataEvents::instance()->salesChanged();
    return {Outcome::Result::Done, {}};
}

// The order of the steps matters. The customer and the lines are read before anything is deleted,
// and the S_SaleSlave rows go last, after the stock and the points booked from them have been
// worked out.
Outcome deleteSale(QSqlDatabase db, const QString &saleNo)
{
    SqlTransaction tx(db);
    if (!tx.isActive())
        return failed(tx.error());
    const auto sale = Sql::record(db, QStringLiteral("SELECT CustomID FROM S_SaleMaster WHERE SaleNo = ?"), {saleNo});
    if (sale.isFailed())
        return failed(sale.error());
    if (sale.isNotFound())
        return {Outcome::Result::NotFound, {}};
    const QVariant customId = sale.value().value(0);
    // The left join keeps a line whose goods row is gone, so its quantity is still checked. The
    // columns are read by position below.
    const auto lines = Sql::select(db, QStringLiteral("SELECT s.GoodsLibId, s.SaleSlaveAmount, g.GoodsName, g.StrDef1 FROM S_SaleSlave s "
                                                      "LEFT JOIN S_GoodsLib g ON g.GoodsLibId = s.GoodsLibId "
                                                      "WHERE s.SaleNo = ? ORDER BY s.SaleSlaveID"), {saleNo});
    if (lines.isFailed())
        return failed(lines.error());

    // Returns an empty text on success. The steps below run only while error is empty, so the
    // first failure is the one reported.
    const auto run = [&](const QString &sql, const QVariantList &args) {
        const SqlResult done = Sql::exec(db, sql, args);
        return done ? QString() : done.error;
    };
    QString error = run(QStringLiteral("DELETE FROM S_SaleMaster WHERE SaleNo = ?"), {saleNo});
    if (error.isEmpty())
        error = run(QStringLiteral("DELETE FROM S_PayoutList WHERE SaleNo = ?"), {saleNo});
    if (error.isEmpty())
        error = run(QStringLiteral("DELETE FROM S_RECIEVELIST WHERE SaleNo = ?"), {saleNo});
    // Exactly what the sale's lines book on the customer, taken back.
    const auto booked = SaleEffects::bookedBySale(db, saleNo);
    if (booked.isFailed())
        return failed(booked.error());
    const SaleEffects::Points points = booked.value();
    if (error.isEmpty()) {
        // Exactly the quantity each line took, back to stock.
        SaleEffects::GoodsMoves moves(db);
        for (const QSqlRecord &line : lines.value()) {
            const auto quantity = SaleEffects::lineFigure(line.value(1), SavedSaleLines::label(SavedSaleLines::Box::Amount),
                                                          line.value(2), line.value(3));
            if (!quantity) {
                error = quantity.error();
                break;
            }
            // The sign is turned round: a line that sold 3 adds -3, a return line of -2 adds 2.
            moves.add(line.value(0), -quantity.value());
        }
        // Stock moves only after every line's quantity has been read, so an unreadable one stops
        // the delete before any goods are touched.
        if (error.isEmpty()) {
            const SqlResult moved = moves.apply();
            error = moved ? QString() : moved.error;
        }
    }
    if (error.isEmpty()) {
        const SqlResult moved = SaleEffects::movePoints(db, customId, -points);
        error = moved ? QString() : moved.error;
    }
    if (error.isEmpty())
        error = run(QStringLiteral("DELETE FROM S_SaleSlave WHERE SaleNo = ?"), {saleNo});
    if (!error.isEmpty())
        return failed(error);
    // Sits after the last write and before the commit, the point where a stop would leave all the
    // work uncommitted.
    CrashPoint::hit(QString::fromLatin1(deleteCrashPoint));
    if (!tx.commit())
        return failed(tx.error());
    emit DataEvents::instance()->salesChanged();
    // The customer's points may have moved, so customer views are told as well as sales views.
    emit DataEvents::instance()->customersChanged();
    Outcome done{Outcome::Result::Done, {}};
    done.points = points.now.toDouble();
    return done;
}

// Negative points, as from a sale of returned goods, count as a change too.
QString deletedText(double points)
{
    return points != 0 ? QStringLiteral("删除完成，库存改变，积分改变。") : QStringLiteral("删除完成，库存改变。");
}

} // namespace SaleBook
