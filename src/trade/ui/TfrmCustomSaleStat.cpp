/*
 * Fills a hover sheet with the goods one customer bought, with amount and money summed at the
 * foot. The constructor gives the base class the columns, and showLines loads a statement into
 * them or puts an explanation in their place.
 */
#include "TfrmCustomSaleStat.h"

#include "RowNumberDelegate.h"
#include "core/Database.h"
#include "core/ui/GridView.h"

namespace {

QList<GridColumn> goodsColumns()
{
    return {GridColumn::rowNumbers(QStringLiteral("序号")),
            GridColumn::text(QStringLiteral("goodsNo"), QStringLiteral("货号")),
            GridColumn::text(QStringLiteral("GoodsName"), QStringLiteral("产品名称")),
            GridColumn::text(QStringLiteral("StrDef1"), QStringLiteral("规格型号")),
            GridColumn::text(QStringLiteral("GoodsUnit"), QStringLiteral("单位")),
            GridColumn::money(QStringLiteral("mySumAmount"), QStringLiteral("销售数量")).withSum(),
            GridColumn::price(QStringLiteral("saleSlavePrice"), QStringLiteral("销售单价")),
            GridColumn::money(QStringLiteral("mySumMoney"), QStringLiteral("销售金额")).withSum()};
}

} // namespace

TfrmCustomSaleStat::TfrmCustomSaleStat(QWidget *parent)
    : HoverSheet(parent, goodsColumns(), QStringLiteral("合计"), QStringLiteral("StrDef1"))
{
    setObjectName(QStringLiteral("frmCustomSaleStat1"));
    grid()->setObjectName(QStringLiteral("DBGE_goods"));
    // Column 0 is the row number column that goodsColumns() lists first. The delegate is bound to
    // that position, so it has to move along if the columns are reordered.
    grid()->setItemDelegateForColumn(0, new RowNumberDelegate(this));
    grid()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

int TfrmCustomSaleStat::showLines(const SalesStatistics::Statement &goods, const UnsummableAmount::Scope &scope)
{
    QString error;
    const int rows = load(goods.sql, goods.args, &error);
    // A negative count marks a failed load, while 0 is a good answer: the customer bought nothing
    // in that period.
    if (rows >= 0)
        return rows;
    showFailure(QStringLiteral("该客户的销售数据无法读取：")
                + UnsummableAmount::explain(Database::connection(), scope, error));
    return 0;
}
