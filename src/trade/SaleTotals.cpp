/*
 * Recomputes the money columns of one sale's header in S_SaleMaster from the rows that belong to
 * it: its lines, its receipts or its fees. Each function adds the amounts as Decimal, rounds the
 * sum once and writes with a single UPDATE. No transaction is opened here, so reads and write form
 * one unit only inside the caller's.
 */
#include "SaleTotals.h"

#include "common/Decimal.h"
#include "common/Money.h"
#include "trade/SaleNumbers.h"

#include <QSqlRecord>

namespace SaleTotals {

SqlResult recomputeSavedTotals(QSqlDatabase db, const QString &saleNo, const QDate &today)
{
    const auto header = Sql::record(db, QStringLiteral("SELECT RECIEVEMONEY, SendDate FROM S_SaleMaster WHERE SaleNo = ?"),
                                    {saleNo});
    // A missing sale is an error here, unlike in applyReceipts(), where it counts as success with
    // nothing changed.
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
    // With lines of 33.335 and 66.665 the total is 100.00. If 60 was received, the rest is 40 and
    // SendDate is cleared; if 100 was received, the rest is 0 and a SendDate already stored is
    // kept.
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

namespace {

// The rounded sum of one column over the rows of a sale.
Fetched<Decimal> saleSum(QSqlDatabase db, const QString &sql, const QString &saleNo)
{
    const auto rows = Sql::select(db, sql, {saleNo});
    if (rows.isFailed())
        return Fetched<Decimal>::failed(rows.error());
    Decimal sum;
    for (const QSqlRecord &row : rows.value())
        sum = sum + SaleNumbers::stored(row.value(0));
    // A sum that overflowed is reported as a failure, so no caller writes it into a header.
    if (!sum.isValid())
        return Fetched<Decimal>::failed(QStringLiteral("sum out of range for sale %1").arg(saleNo));
    return Fetched<Decimal>::found(roundMoney(sum));
}

} // namespace

ReceiptsApplied applyReceipts(QSqlDatabase db, const QString &saleNo, const QDate &today)
{
    ReceiptsApplied applied;
    const auto header = Sql::record(db, QStringLiteral("SELECT SaleMoney, RECIEVEMONEY FROM S_SaleMaster WHERE SaleNo = ?"),
                                    {saleNo});
    if (header.isFailed()) {
        applied.result.error = header.error();
        return applied;
    }
    if (header.isNotFound()) {
        applied.result.ok = true;
        return applied;
    }
    const auto received = saleSum(db, QStringLiteral("SELECT RECIEVEMONEY FROM S_RECIEVELIST WHERE SaleNo = ?"), saleNo);
    if (!received) {
        applied.result.error = received.error();
        return applied;
    }
    const Decimal due = roundMoney(SaleNumbers::stored(header.value().value(0)));
    const Decimal before = roundMoney(SaleNumbers::stored(header.value().value(1)));
    // Receipts that already match leave the row alone, so a sale settled earlier keeps its
    // SendDate instead of moving to today.
    if ((received.value() - before).isZero()) {
        applied.result.ok = true;
        return applied;
    }
    // Only a rest of exactly 0 settles the sale: 100 due with receipts of 40 and 60 sets SendDate
    // to today, while 120 received leaves -20 and an empty SendDate.
    const Decimal rest = roundMoney(due - received.value());
    applied.result = Sql::exec(db,
                               QStringLiteral("UPDATE S_SaleMaster SET RECIEVEMONEY = ?, NOTRECIEVEMONEY = ?, SendDate = ? "
                                              "WHERE SaleNo = ?"),
                               {received.value().toDouble(), rest.toDouble(),
                                rest.isZero() ? DbValue::date(today) : QVariant(), saleNo});
    applied.changed = applied.result.ok;
    applied.settled = applied.changed && rest.isZero();
    return applied;
}

SqlResult applyFees(QSqlDatabase db, const QString &saleNo)
{
    // Without fee rows the sum stays at its starting 0, so removing the last fee also clears the
    // stored figure.
    const auto fees = saleSum(db, QStringLiteral("SELECT PayoutMoney FROM S_PayoutList WHERE SaleNo = ?"), saleNo);
    if (!fees)
        return SqlResult::failure(fees.error());
    return Sql::exec(db, QStringLiteral("UPDATE S_SaleMaster SET mrefDef2 = ? WHERE SaleNo = ?"), {fees.value().toDouble(), saleNo});
}

} // namespace SaleTotals
