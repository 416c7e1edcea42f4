#pragma once

#include "trade/SaleBook.h"

#include <QDate>
#include <QString>
#include <QVariant>

// The sale line query: one row per sale line with its sale, goods and customer. A line whose
// sale's customer is gone is never listed. Rows are newest first and carry only what the list
// shows and acts on: SaleSlaveID (the key), SaleNo, SaleDate, SendDate, HowSend, HowPay,
// SaleRemark, CustomID, CustomShow (company then name), companyAddress, GoodsLibId, GoodsNo,
// GoodsName, StrDef1 (the goods' size), SaleSlaveAmount, SaleSlavePrice, SaleSlaveMoney,
// srefDef1 (the unit cost) and SaleSlaveRemark.
namespace SaleLineQuery {

using Statement = SaleBook::Statement;

// The query's boxes as typed: invalid dates set no bound, each text (trimmed) is contained in
// its column when not empty, "%" and "_" taken as themselves.
struct Filter {
    QDate begin;
    QDate end;
    QString saleRemark;    // 销售单备注
    QString goodsName;     // 产品名称
    QString lineRemark;    // 明细备注
    QString goodsNo;       // 货号
    QString customerName;  // 客户姓名
    QString company;       // 单位名称
    QString phone;         // 客户电话
    QString mobile;        // 客户手机
};

Statement linesStatement(const Filter &filter);
// Every line of one goods item between the dates; companyAddress stays empty in these rows.
Statement goodsLinesStatement(int goodsLibId, const QDate &begin, const QDate &end);
// Every line sold without a unit cost, whatever the dates.
Statement withoutCostStatement();

// How a listed line is marked: a line without a unit cost (rounded to cents; empty counts 0)
// is WithoutCost even when its sale is unpaid; a sale without a payment date is Unpaid.
enum class Mark { Plain, Unpaid, WithoutCost };
Mark markOf(const QVariant &sendDate, const QVariant &unitCost);

inline QString withoutCostNote()
{
    return QStringLiteral("绿色标识为销售时没有登记成本价的商品，将导致利润统计不准确。右键可修改。");
}

} // namespace SaleLineQuery
