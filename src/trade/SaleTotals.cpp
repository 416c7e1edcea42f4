#include "SaleTotals.h"

#include "common/Decimal.h"
#include "trade/SaleNumbers.h"

#include <QSqlRecord>

namespace SaleTotals {

SqlResult recomputeSavedTotals(QSqlDatabase db, const QString &saleNo, const QDate &today)
{
    const auto header = Sql::record(db, QStringLiteral("SELECT RECIEVEMONEY, SendDate FROM S_SaleMaster WHERE SaleNo = ?"),
                                    {saleNo});
    if (!header) {
        SqlResult failed;
        failed.error = header.isFailed() ? header.error() : QStringLiteral("no sale %1").arg(saleNo);
        return failed;
    }
    const auto lines = Sql::select(db, QStringLiteral("SELECT SaleSlaveMoney FROM S_SaleSlave WHERE SaleNo = ?"), {saleNo});
    if (lines.isFailed()) {
        SqlResult failed;
        failed.error = lines.error();
        return failed;
    }
    Decimal sum;
    for (const QSqlRecord &line : lines.value())
        sum = sum + SaleNumbers::stored(line.value(0));
    const Decimal total = sum.isValid() ? sum.rounded(2) : Decimal();
    const Decimal received = SaleNumbers::stored(header.value().value(0)).rounded(2);
    const Decimal rest = (total - received).rounded(2);

    QVariant sendDate = header.value().value(1);
    if (!rest.isZero())
        sendDate = QVariant();
    else if (sendDate.isNull() || sendDate.toString().isEmpty())
        sendDate = DbValue::date(today);

    return Sql::exec(db,
                     QStringLiteral("UPDATE S_SaleMaster SET SaleMoney = ?, RECIEVEMONEY = ?, NOTRECIEVEMONEY = ?, "
                                    "SendDate = ? WHERE SaleNo = ?"),
                     {total.toDouble(), received.toDouble(), rest.toDouble(), sendDate, saleNo});
}

} // namespace SaleTotals
