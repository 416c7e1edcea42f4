/*
 * Builds the SQL of the purchase list and of its line query, and deletes whole orders. whereOf
 * turns the filter into conditions and bound values that listStatement and linesStatement both
 * append, so the two agree on the orders they cover. deletePurchase works in one transaction: it
 * removes the order row, takes the quantity of each line out of stock, removes the lines and
 * announces the change once the commit is through.
 */
#include "PurchaseBook.h"

#include "GoodsFilter.h"
#include "common/CrashPoint.h"
#include "core/DataEvents.h"
#include "trade/PurchaseDraft.h"
#include "trade/PurchaseSaver.h"
#include "trade/SaleEffects.h"

#include <QSqlRecord>

namespace PurchaseBook {

namespace {

const QString byDate = QStringLiteral(" ORDER BY S_BuyMaster.BuyDate DESC, S_BuyMaster.BuyNo DESC");

// The conditions on the order and its supplier, each a bound value.
QString whereOf(const ListFilter &filter, QVariantList &args)
{
    // The placeholders are positional, so a condition and its value have to be added together and
    // in the same order. The fragments start with AND because the queries they are appended to
    // already have a WHERE.
    QString where;
    if (filter.begin.isValid()) {
        where += QStringLiteral(" AND S_BuyMaster.BuyDate >= ?");
        args << DbValue::dayStart(filter.begin);
    }
    if (filter.end.isValid()) {
        // The whole end day, whatever time of day an order carries.
        where += QStringLiteral(" AND S_BuyMaster.BuyDate < ?");
        // With the end on the 5th the bound is the start of the 6th, compared with a strict
        // less-than, so an order stamped 18:30 on the 5th still matches.
        args << DbValue::dayStart(filter.end.addDays(1));
    }
    if (filter.providerId > 0) {
        where += QStringLiteral(" AND S_BuyMaster.GProviderID = ?");
        args << filter.providerId;
    }
    // The column name goes into the SQL as plain text and must stay a literal from the calls
    // below; what the user typed is passed as a bound value.
    const auto contains = [&](const QString &text, const QString &column) {
        const QString typed = text.trimmed();
        if (typed.isEmpty())
            return;
        where += QStringLiteral(" AND ") + column + QStringLiteral(" LIKE ? ESCAPE '\\'");
        args << containsPattern(typed);
    };
    contains(filter.providerName, QStringLiteral("S_GoodsProvider.GProviderName"));
    contains(filter.remark, QStringLiteral("S_BuyMaster.BuyRemark"));
    // Null and empty text both mean no payment date, and coalesce lets one comparison catch the
    // two.
    if (filter.unpaidOnly)
        where += QStringLiteral(" AND coalesce(S_BuyMaster.StrDef2, '') = ''");
    return where;
}

// Ends inside the WHERE clause so that callers can append further AND conditions before
// linesOrder.
const QString linesHead = QStringLiteral(
    "SELECT S_BuySlave.*, S_BuyMaster.BuyDate, S_BuyMaster.BuySubject, S_GoodsProvider.GProviderID, "
    "S_GoodsProvider.GProviderName, S_GoodsLib.GoodsNo, S_GoodsLib.GoodsName, S_GoodsLib.GoodsUnit, "
    "S_GoodsLib.StrDef1 AS GoodsSize "
    "FROM S_BuyMaster, S_GoodsProvider, S_BuySlave, S_GoodsLib "
    "WHERE S_BuyMaster.GProviderID = S_GoodsProvider.GProviderID AND S_BuyMaster.BuyNo = S_BuySlave.BuyNo "
    "AND S_BuySlave.GoodsLibId = S_GoodsLib.GoodsLibId");
const QString linesOrder = QStringLiteral(" ORDER BY S_BuyMaster.BuyDate DESC, S_BuySlave.BuySlaveID");

Outcome failed(const QString &error)
{
    return {Outcome::Result::Failed, error};
}

} // namespace

Statement listStatement(const ListFilter &filter)
{
    QVariantList args;
    const QString where = whereOf(filter, args);
    return {QStringLiteral("SELECT S_BuyMaster.*, S_GoodsProvider.GProviderName FROM S_BuyMaster, S_GoodsProvider "
                           "WHERE S_BuyMaster.GProviderID = S_GoodsProvider.GProviderID")
                + where + byDate,
            args};
}

Statement linesStatement(const ListFilter &filter)
{
    QVariantList args;
    const QString where = whereOf(filter, args);
    return {linesHead + where + linesOrder, args};
}

Statement goodsLinesStatement(int goodsLibId)
{
    return {linesHead + QStringLiteral(" AND S_GoodsLib.GoodsLibId = ?") + linesOrder, {goodsLibId}};
}

bool isUnpaid(const QVariant &payDate)
{
    return payDate.isNull() || payDate.toString().trimmed().isEmpty();
}

Outcome deletePurchase(QSqlDatabase db, const QString &buyNo)
{
    SqlTransaction tx(db);
    if (!tx.isActive())
        return failed(tx.error());
    // Asked inside the transaction, so that an order already gone is reported as NotFound and not
    // as a delete that happened to touch nothing.
    const auto order = Sql::value(db, QStringLiteral("SELECT BuyNo FROM S_BuyMaster WHERE BuyNo = ?"), {buyNo});
    if (order.isFailed())
        return failed(order.error());
    if (order.isNotFound())
        return {Outcome::Result::NotFound, {}};
    // The left join keeps lines whose goods row is gone. Name and StrDef1 are read just for the
    // refusal text of a quantity that cannot be used.
    const auto lines = Sql::select(db, QStringLiteral("SELECT b.GoodsLibId, b.BuySlaveAmount, g.GoodsName, g.StrDef1 FROM S_BuySlave b "
                                                      "LEFT JOIN S_GoodsLib g ON g.GoodsLibId = b.GoodsLibId "
                                                      "WHERE b.BuyNo = ? ORDER BY b.BuySlaveID"), {buyNo});
    if (lines.isFailed())
        return failed(lines.error());
    // done carries the first failure: the loop stops on it, the delete of the lines is skipped,
    // and its error is returned below.
    SqlResult done = Sql::exec(db, QStringLiteral("DELETE FROM S_BuyMaster WHERE BuyNo = ?"), {buyNo});
    for (const QSqlRecord &line : lines.value()) {
        if (!done)
            break;
        const auto quantity = SaleEffects::lineFigure(line.value(1), PurchaseDraft::label(PurchaseDraft::Figure::Amount),
                                                      line.value(2), line.value(3));
        if (!quantity)
            return failed(quantity.error());
        // Exactly what the line brought in leaves again, also from goods sold meanwhile.
        done = PurchaseSaver::moveStock(db, line.value(0).toInt(), -quantity.value(), {}, true);
    }
    if (done)
        done = Sql::exec(db, QStringLiteral("DELETE FROM S_BuySlave WHERE BuyNo = ?"), {buyNo});
    if (!done)
        return failed(done.error);
    CrashPoint::hit(QString::fromLatin1(deleteCrashPoint));
    if (!tx.commit())
        return failed(tx.error());
    // Sent after the commit, so that listeners who read again find the order gone and the stock
    // moved.
    emit DataEvents::instance()->salesChanged();
    return {Outcome::Result::Done, {}};
}

} // namespace PurchaseBook
