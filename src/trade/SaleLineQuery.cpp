/*
 * Builds the SQL text and bound arguments of three lists of sale lines and runs nothing itself.
 * Each public builder collects its tests in a QueryConditions and hands them to statement(), which
 * puts the shared columns and joins before them and the shared order after. The tests are text and
 * their values a separate list, so both must be added in the same order. markOf() judges the
 * values of a row once it has been read.
 */
#include "SaleLineQuery.h"

#include "QueryConditions.h"
#include "common/Money.h"

namespace SaleLineQuery {

namespace {

// The list's columns only: the three tables hold many more, and a book of a million lines reads
// several times slower with all of them.
QString head(const QString &address)
{
    // The inner joins drop a line whose sale, customer or goods row is gone. The coalesce calls
    // keep CustomShow from becoming NULL when only one of the two names is stored.
    return QStringLiteral("SELECT S_SaleSlave.SaleSlaveID, S_SaleMaster.SaleNo, S_SaleMaster.SaleDate, S_SaleMaster.SendDate, "
                          "S_SaleMaster.HowSend, S_SaleMaster.HowPay, S_SaleMaster.SaleRemark, S_CustomInfo.CustomID, "
                          "coalesce(S_CustomInfo.CustomCompany, '') || coalesce(S_CustomInfo.CustomName, '') AS CustomShow, ")
        + address
        + QStringLiteral(" AS companyAddress, S_GoodsLib.GoodsLibId, S_GoodsLib.GoodsNo, S_GoodsLib.GoodsName, "
                         "S_GoodsLib.StrDef1, S_SaleSlave.SaleSlaveAmount, S_SaleSlave.SaleSlavePrice, "
                         "S_SaleSlave.SaleSlaveMoney, S_SaleSlave.srefDef1, S_SaleSlave.SaleSlaveRemark "
                         "FROM S_SaleMaster JOIN S_CustomInfo ON S_SaleMaster.CustomID = S_CustomInfo.CustomID "
                         "JOIN S_SaleSlave ON S_SaleMaster.SaleNo = S_SaleSlave.SaleNo "
                         "JOIN S_GoodsLib ON S_SaleSlave.GoodsLibId = S_GoodsLib.GoodsLibId");
}

// SaleSlaveID settles lines of the same SaleDate, so they keep one fixed order.
const QString newestFirst = QStringLiteral(" ORDER BY S_SaleMaster.SaleDate DESC, S_SaleSlave.SaleSlaveID");

Statement statement(const QString &address, const QueryConditions &conditions)
{
    return {head(address) + conditions.where() + newestFirst, conditions.args};
}

} // namespace

Statement linesStatement(const Filter &filter)
{
    QueryConditions conditions;
    conditions.dayRange(QStringLiteral("S_SaleMaster.SaleDate"), filter.begin, filter.end);
    conditions.contains(QStringLiteral("S_SaleMaster.SaleRemark"), filter.saleRemark);
    conditions.contains(QStringLiteral("S_GoodsLib.GoodsName"), filter.goodsName);
    conditions.contains(QStringLiteral("S_SaleSlave.SaleSlaveRemark"), filter.lineRemark);
    conditions.contains(QStringLiteral("S_GoodsLib.GoodsNo"), filter.goodsNo);
    conditions.contains(QStringLiteral("S_CustomInfo.CustomName"), filter.customerName);
    conditions.contains(QStringLiteral("S_CustomInfo.CustomCompany"), filter.company);
    conditions.contains(QStringLiteral("S_CustomInfo.ContactTel"), filter.phone);
    conditions.contains(QStringLiteral("S_CustomInfo.mobileNo"), filter.mobile);
    return statement(QStringLiteral("S_CustomInfo.companyAddress"), conditions);
}

Statement goodsLinesStatement(int goodsLibId, const QDate &begin, const QDate &end)
{
    QueryConditions conditions;
    conditions.add(QStringLiteral("S_SaleSlave.GoodsLibId = ?"));
    conditions.args << goodsLibId;
    conditions.dayRange(QStringLiteral("S_SaleMaster.SaleDate"), begin, end);
    // A literal NULL fills the address column, so these rows have the same columns at the same
    // positions as the other lists.
    return statement(QStringLiteral("NULL"), conditions);
}

Statement withoutCostStatement()
{
    QueryConditions conditions;
    conditions.add(QStringLiteral("(S_SaleSlave.srefDef1 = 0 OR S_SaleSlave.srefDef1 IS NULL)"));
    return statement(QStringLiteral("S_CustomInfo.companyAddress"), conditions);
}

Mark markOf(const QVariant &sendDate, const QVariant &unitCost)
{
    // A NULL cost converts to 0.0 and is marked like a cost of 0.004. This test comes first, so it
    // wins over a missing payment date.
    if (roundMoney(unitCost.toDouble()) == 0)
        return Mark::WithoutCost;
    if (sendDate.isNull() || sendDate.toString().trimmed().isEmpty())
        return Mark::Unpaid;
    return Mark::Plain;
}

} // namespace SaleLineQuery
