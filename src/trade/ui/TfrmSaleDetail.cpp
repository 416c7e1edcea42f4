/*
 * Fills a hover sheet with the lines of one sale, with amount, money and points summed at the
 * foot. showSale gets the statement for the sale number from SaleBook and loads it through the
 * base class, which was given the columns at construction.
 */
#include "TfrmSaleDetail.h"

#include "core/RecordTableModel.h"
#include "core/ui/GridView.h"
#include "trade/SaleBook.h"

#include <algorithm>

namespace {

QList<GridColumn> lineColumns()
{
    // Shortens the four money columns below. The caller adds withSum() where a total makes sense,
    // so the discount goes without one.
    const auto money = [](const char *field, const QString &title) {
        return GridColumn::money(QString::fromLatin1(field), title);
    };
    return {GridColumn::integer(QStringLiteral("RecNo"), QStringLiteral("序号")),
            GridColumn::text(QStringLiteral("GoodsNo"), QStringLiteral("货号")),
            GridColumn::text(QStringLiteral("GoodsName"), QStringLiteral("产品名称")),
            GridColumn::text(QStringLiteral("StrDef1"), QStringLiteral("规格型号")),
            GridColumn::text(QStringLiteral("GoodsUnit"), QStringLiteral("单位")),
            money("SaleSlaveAmount", QStringLiteral("销售数量")).withSum(),
            GridColumn::price(QStringLiteral("SaleSlavePrice"), QStringLiteral("单价")),
            money("SaleSlaveDisCount", QStringLiteral("折扣")),
            money("SaleSlaveMoney", QStringLiteral("销售金额")).withSum(),
            money("SaleSlavePoint", QStringLiteral("积分")).withSum(),
            GridColumn::text(QStringLiteral("SaleSlaveRemark"), QStringLiteral("备注"))};
}

} // namespace

TfrmSaleDetail::TfrmSaleDetail(QWidget *parent)
    : HoverSheet(parent, lineColumns(), QStringLiteral("总计"), QStringLiteral("StrDef1"))
{
    setObjectName(QStringLiteral("frmSaleDetail1"));
    // Each row is identified by the id of its sale line. That id is not a shown column, so the
    // statement has to deliver it as well.
    model()->setKeyField(QStringLiteral("SaleSlaveID"));
    grid()->setObjectName(QStringLiteral("DBGE_detail"));
}

int TfrmSaleDetail::showSale(const QString &saleNo)
{
    const SaleBook::Statement lines = SaleBook::linesStatement(saleNo);
    QString error;
    const int rows = load(lines.sql, lines.args, &error);
    // Only a negative count is a failure. A sale without lines gives 0 and shows an empty sheet
    // without a message.
    if (rows < 0)
        showFailure(QStringLiteral("销售明细无法读取：") + error);
    // The mark for failure becomes 0 here: -1 gives 0, while 5 stays 5, so a caller can use the
    // result as a count.
    return std::max(rows, 0);
}
