#pragma once

#include "core/Sql.h"
#include "trade/SaleBook.h"

#include <QDate>
#include <QString>

// The purchase list: which orders it shows, which purchase lines the line query shows, and the
// delete of a listed order with its stock.
namespace PurchaseBook {

using Statement = SaleBook::Statement;

// The list's filter boxes as typed; empty boxes and invalid dates set no condition. The line
// query gets the same value, so its lines are exactly those of the listed orders.
struct ListFilter {
    QDate begin;
    QDate end;
    int providerId = 0;   // the one supplier of showProviderBuys; 0 for all
    QString providerName; // 供应商: the name contains it
    QString remark;       // 备注: BuyRemark contains it
    bool unpaidOnly = false; // no payment date
};

// Orders with their supplier (GProviderName), newest first; an order whose supplier is gone is
// not listed.
Statement listStatement(const ListFilter &filter);
// The purchase lines of the orders the filter lists, with order date, supplier and goods
// (GoodsSize is the goods' 规格型号), newest first.
Statement linesStatement(const ListFilter &filter);
// Every purchase line of one goods.
Statement goodsLinesStatement(int goodsLibId);

// An order without a payment date is unpaid.
bool isUnpaid(const QVariant &payDate);

struct Outcome {
    enum class Result { Done, NotFound, Failed };
    Result result = Result::Failed;
    QString error;
    bool ok() const { return result == Result::Done; }
};

// The order, the stock of each of its lines (also below zero) and its lines, in one
// transaction. The goods' last price and cost stay as they are.
Outcome deletePurchase(QSqlDatabase db, const QString &buyNo);

inline constexpr const char *deleteCrashPoint = "purchase.delete.beforeCommit";

} // namespace PurchaseBook
