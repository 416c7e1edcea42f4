/*
 * Costs, profits, fees, pinyin codes and receipts of the trade book are worked out from columns
 * already stored. The cost steps build on each other: goods costs feed the sale lines, and the
 * line costs feed the profits, so they belong in that order. Where a value needs rounding or
 * conversion in C++, the rows are read first and then updated one by one. The first failure is
 * returned at once, and the updates made before it are left for the caller to roll back.
 */
#include "TradeMigrations.h"

#include "common/Money.h"
#include "common/Pinyin.h"

#include <QSqlRecord>

namespace TradeMigrations {

namespace {

SqlResult failed(const QString &error)
{
    SqlResult result;
    result.error = error;
    return result;
}

} // namespace

// Only a null or zero cost is filled: a cost of 0 with a last price of 12.5 becomes 12.5, while a
// cost of 11 stays. Running it again therefore does not overwrite costs already set.
SqlResult fillGoodsCostFromPurchasePrice(QSqlDatabase db)
{
    return Sql::exec(db, QStringLiteral("UPDATE S_GoodsLib SET BuyNowPrice = LastPrice "
                                        "WHERE (BuyNowPrice IS NULL OR BuyNowPrice = 0) "
                                        "AND LastPrice <> 0 AND LastPrice IS NOT NULL"));
}

// There is no WHERE on the update itself, so costs already on the lines are replaced too. A line
// whose goods are gone or have a zero cost gets null, which keeps it out of the profit sum.
SqlResult fillSaleLineCosts(QSqlDatabase db)
{
    return Sql::exec(db, QStringLiteral("UPDATE S_SaleSlave SET srefDef1 = "
                                        "(SELECT g.BuyNowPrice FROM S_GoodsLib g "
                                        "WHERE g.GoodsLibId = S_SaleSlave.GoodsLibId AND g.BuyNowPrice <> 0)"));
}

SqlResult storeSaleProfits(QSqlDatabase db)
{
    const auto profits = Sql::select(
        db,
        QStringLiteral("SELECT SaleNo, sum(SaleSlaveMoney - SaleSlaveAmount * srefDef1) FROM S_SaleSlave "
                       "WHERE srefDef1 <> 0 GROUP BY SaleNo "
                       "HAVING sum(SaleSlaveMoney - SaleSlaveAmount * srefDef1) IS NOT NULL"));
    if (profits.isFailed())
        return failed(profits.error());
    for (const QSqlRecord &row : profits.value()) {
        const SqlResult done = Sql::exec(db, QStringLiteral("UPDATE S_SaleMaster SET mintDef1 = -1, mrefDef1 = ? WHERE SaleNo = ?"),
                                         {roundMoney(row.value(1).toDouble()), row.value(0)});
        if (!done)
            return done;
    }
    return SqlResult::success();
}

SqlResult storeSaleFees(QSqlDatabase db)
{
    // Expenses with a null or empty SaleNo belong to no sale and are skipped. A null amount counts
    // as 0, and a sale that no expense names keeps its mrefDef2.
    const auto fees = Sql::select(
        db,
        QStringLiteral("SELECT SaleNo, sum(coalesce(PayoutMoney, 0)) FROM S_PayoutList "
                       "WHERE length(SaleNo) > 0 GROUP BY SaleNo"));
    if (fees.isFailed())
        return failed(fees.error());
    for (const QSqlRecord &row : fees.value()) {
        const SqlResult done = Sql::exec(db, QStringLiteral("UPDATE S_SaleMaster SET mrefDef2 = ? WHERE SaleNo = ?"),
                                         {roundMoney(row.value(1).toDouble()), row.value(0)});
        if (!done)
            return done;
    }
    return SqlResult::success();
}

SqlResult fillGoodsPinyin(QSqlDatabase db)
{
    const auto goods = Sql::select(db, QStringLiteral("SELECT GoodsLibId, GoodsName FROM S_GoodsLib"));
    if (goods.isFailed())
        return failed(goods.error());
    for (const QSqlRecord &row : goods.value()) {
        // Each code is replaced, including one already there, and the row is found by its id
        // because names may repeat.
        const SqlResult done = Sql::exec(db, QStringLiteral("UPDATE S_GoodsLib SET GOODSPY = ? WHERE GoodsLibId = ?"),
                                         {getPinyinInitials(row.value(1).toString()), row.value(0)});
        if (!done)
            return done;
    }
    return SqlResult::success();
}

// Receipts are inserted without looking for existing ones, so each run adds its own set.
SqlResult makeReceiptsFromSales(QSqlDatabase db)
{
    const auto sales = Sql::select(db, QStringLiteral("SELECT SaleMasterID, SaleNo, SaleMoney, SendDate FROM S_SaleMaster "
                                                      "ORDER BY SaleMasterID"));
    if (sales.isFailed())
        return failed(sales.error());
    for (const QSqlRecord &sale : sales.value()) {
        const double amount = roundMoney(sale.value(2).toDouble());
        const QVariant sendDate = sale.value(3);
        // The completion date alone decides. A sale of 250 with a date gets 250 received, 0 open
        // and a receipt; with a null or blank date it gets 0 received, 250 open and no receipt.
        const bool paid = !sendDate.isNull() && !sendDate.toString().trimmed().isEmpty();
        SqlResult done = Sql::exec(db, QStringLiteral("UPDATE S_SaleMaster SET RECIEVEMONEY = ?, NOTRECIEVEMONEY = ? "
                                                      "WHERE SaleMasterID = ?"),
                                   {paid ? amount : 0.0, paid ? 0.0 : amount, sale.value(0)});
        // The receipt takes the same rounded amount as the sale, so the two agree to the cent, and
        // it is written only once the sale's own update has succeeded.
        if (done && paid)
            done = Sql::exec(db, QStringLiteral("INSERT INTO S_RECIEVELIST (SaleNo, RECIEVEMONEY, RECIEVEDATE) VALUES (?, ?, ?)"),
                             {sale.value(1), amount, sendDate});
        if (!done)
            return done;
    }
    return SqlResult::success();
}

} // namespace TradeMigrations
