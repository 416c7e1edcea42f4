#include "PurchaseBill.h"

#include <QSqlRecord>

namespace PurchaseBill {

Fetched<ReportTemplate::Data> load(QSqlDatabase db, const QString &buyNo, const SaleBill::CompanyTexts &company)
{
    const auto master = Sql::select(db,
                                    QStringLiteral("SELECT * FROM S_BuyMaster, S_GoodsProvider "
                                                   "WHERE S_BuyMaster.GProviderID = S_GoodsProvider.GProviderID "
                                                   "AND S_BuyMaster.BuyNo = ?"),
                                    {buyNo});
    if (master.isFailed())
        return Fetched<ReportTemplate::Data>::failed(master.error());
    if (master.value().isEmpty())
        return Fetched<ReportTemplate::Data>::notFound();
    const auto lines = Sql::select(db,
                                   QStringLiteral("SELECT * FROM S_BuySlave, S_GoodsLib "
                                                  "WHERE S_BuySlave.GoodsLibId = S_GoodsLib.GoodsLibId "
                                                  "AND S_BuySlave.BuyNo = ? ORDER BY S_BuySlave.BuySlaveID"),
                                   {buyNo});
    if (lines.isFailed())
        return Fetched<ReportTemplate::Data>::failed(lines.error());
    return Fetched<ReportTemplate::Data>::found(SaleBill::billData(master.value(), lines.value(), company,
                                                                   QStringLiteral("buymoney")));
}

} // namespace PurchaseBill
