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

SqlResult succeeded()
{
    SqlResult result;
    result.ok = true;
    return result;
}

} // namespace

SqlResult fillGoodsCostFromPurchasePrice(QSqlDatabase db)
{
    return Sql::exec(db, QStringLiteral("UPDATE S_GoodsLib SET BuyNowPrice = LastPrice "
                                        "WHERE (BuyNowPrice IS NULL OR BuyNowPrice = 0) "
                                        "AND LastPrice <> 0 AND LastPrice IS NOT NULL"));
}

SqlResult fillSaleLineCosts(QSqlDatabase db)
{
    return Sql::exec(db, QStringLiteral("UPDATE S_SaleSlave SET srefDef1 = "
                                        "(SELECT g.BuyNowPrice FROM S_GoodsLib g "
                                        "WHERE g.GoodsLibId = S_SaleSlave.GoodsLibId AND g.BuyNowPrice <> 0)"));
}

SqlResult storeSaleProfits(QSqlDatabase db)
{
    QString error;
    const QList<QSqlRecord> profits = Sql::rows(
        db,
        QStringLiteral("SELECT SaleNo, sum(SaleSlaveMoney - SaleSlaveAmount * srefDef1) FROM S_SaleSlave "
                       "WHERE srefDef1 <> 0 GROUP BY SaleNo "
                       "HAVING sum(SaleSlaveMoney - SaleSlaveAmount * srefDef1) IS NOT NULL"),
        {}, &error);
    if (!error.isEmpty())
        return failed(error);
    for (const QSqlRecord &row : profits) {
        const SqlResult done = Sql::exec(db, QStringLiteral("UPDATE S_SaleMaster SET mintDef1 = -1, mrefDef1 = ? WHERE SaleNo = ?"),
                                         {roundMoney(row.value(1).toDouble()), row.value(0)});
        if (!done)
            return done;
    }
    return succeeded();
}

SqlResult storeSaleFees(QSqlDatabase db)
{
    QString error;
    const QList<QSqlRecord> fees = Sql::rows(
        db,
        QStringLiteral("SELECT SaleNo, sum(coalesce(PayoutMoney, 0)) FROM S_PayoutList "
                       "WHERE length(SaleNo) > 0 GROUP BY SaleNo"),
        {}, &error);
    if (!error.isEmpty())
        return failed(error);
    for (const QSqlRecord &row : fees) {
        const SqlResult done = Sql::exec(db, QStringLiteral("UPDATE S_SaleMaster SET mrefDef2 = ? WHERE SaleNo = ?"),
                                         {roundMoney(row.value(1).toDouble()), row.value(0)});
        if (!done)
            return done;
    }
    return succeeded();
}

SqlResult fillGoodsPinyin(QSqlDatabase db)
{
    QString error;
    const QList<QSqlRecord> goods = Sql::rows(db, QStringLiteral("SELECT GoodsLibId, GoodsName FROM S_GoodsLib"), {}, &error);
    if (!error.isEmpty())
        return failed(error);
    for (const QSqlRecord &row : goods) {
        const SqlResult done = Sql::exec(db, QStringLiteral("UPDATE S_GoodsLib SET GOODSPY = ? WHERE GoodsLibId = ?"),
                                         {getPinyinInitials(row.value(1).toString()), row.value(0)});
        if (!done)
            return done;
    }
    return succeeded();
}

SqlResult makeReceiptsFromSales(QSqlDatabase db)
{
    QString error;
    const QList<QSqlRecord> sales = Sql::rows(db, QStringLiteral("SELECT SaleMasterID, SaleNo, SaleMoney, SendDate FROM S_SaleMaster "
                                                                 "ORDER BY SaleMasterID"),
                                              {}, &error);
    if (!error.isEmpty())
        return failed(error);
    for (const QSqlRecord &sale : sales) {
        const double amount = roundMoney(sale.value(2).toDouble());
        const QVariant sendDate = sale.value(3);
        const bool paid = !sendDate.isNull() && !sendDate.toString().trimmed().isEmpty();
        SqlResult done = Sql::exec(db, QStringLiteral("UPDATE S_SaleMaster SET RECIEVEMONEY = ?, NOTRECIEVEMONEY = ? "
                                                      "WHERE SaleMasterID = ?"),
                                   {paid ? amount : 0.0, paid ? 0.0 : amount, sale.value(0)});
        if (done && paid)
            done = Sql::exec(db, QStringLiteral("INSERT INTO S_RECIEVELIST (SaleNo, RECIEVEMONEY, RECIEVEDATE) VALUES (?, ?, ?)"),
                             {sale.value(1), amount, sendDate});
        if (!done)
            return done;
    }
    return succeeded();
}

} // namespace TradeMigrations
