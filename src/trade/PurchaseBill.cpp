/*
 * Gathers the data for a printed purchase bill in two reads: first the order joined to its
 * supplier, then its lines joined to their goods. Both results go to SaleBill::billData together
 * with the company texts and the name of the field that holds the order's money. A failed query
 * ends the load with its error, and a missing master row ends it before the lines are read.
 */
#include "PurchaseBill.h"

#include <QSqlRecord>

namespace PurchaseBill {

Fetched<ReportTemplate::Data> load(QSqlDatabase db, const QString &buyNo, const SaleBill::CompanyTexts &company)
{
    const auto master = Sql::select(db,
                                    QStringLiteral("SELECT S_BuyMaster.*, S_GoodsProvider.GProviderNo, "
                                                   "S_GoodsProvider.GProviderName, S_GoodsProvider.GProviderAdd, "
                                                   "S_GoodsProvider.GProviderLink, S_GoodsProvider.GTel, "
                                                   "S_GoodsProvider.GMobileNo, S_GoodsProvider.GFax, S_GoodsProvider.GEmail "
                                                   "FROM S_BuyMaster, S_GoodsProvider "
                                                   "WHERE S_BuyMaster.GProviderID = S_GoodsProvider.GProviderID "
                                                   "AND S_BuyMaster.BuyNo = ?"),
                                    {buyNo});
    if (master.isFailed())
        return Fetched<ReportTemplate::Data>::failed(master.error());
    // The master row alone decides this. An order that has no lines still counts as found and
    // gives a bill without detail rows.
    if (master.value().isEmpty())
        return Fetched<ReportTemplate::Data>::notFound();
    // The inner join leaves out a line whose goods row is gone, while the master row keeps its
    // stored total, so the printed lines can add up to less than BuyMoney.
    const auto lines = Sql::select(db,
                                   // Named columns: the line and its goods share names (StrDef1, the goods'
                                   // 规格型号, is empty on lines the editor saved), and a bill prints the
                                   // goods' own unless the line kept one.
                                   QStringLiteral("SELECT S_BuySlave.BuySlaveID, S_BuySlave.BuyNo, S_BuySlave.GoodsLibId, "
                                                  "S_BuySlave.BuySlavePrice, S_BuySlave.BuySlaveAmount, S_BuySlave.BuySlaveMoney, "
                                                  "S_BuySlave.BuySlaveRemark, "
                                                  "coalesce(nullif(S_BuySlave.StrDef1, ''), S_GoodsLib.StrDef1) AS StrDef1, "
                                                  "S_GoodsLib.GoodsNo, S_GoodsLib.GoodsName, S_GoodsLib.GoodsBar, S_GoodsLib.GoodsUnit "
                                                  "FROM S_BuySlave, S_GoodsLib "
                                                  "WHERE S_BuySlave.GoodsLibId = S_GoodsLib.GoodsLibId "
                                                  "AND S_BuySlave.BuyNo = ? ORDER BY S_BuySlave.BuySlaveID"),
                                   {buyNo});
    if (lines.isFailed())
        return Fetched<ReportTemplate::Data>::failed(lines.error());
    return Fetched<ReportTemplate::Data>::found(SaleBill::billData(master.value(), lines.value(), company,
                                                                   QStringLiteral("buymoney")));
}

} // namespace PurchaseBill
