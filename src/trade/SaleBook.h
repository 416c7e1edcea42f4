#pragma once

#include "core/Sql.h"

#include <QDate>
#include <QString>
#include <QVariantList>

// The sales list: which sales it shows, and the two changes it makes to a listed sale
// (marking it paid, deleting it with everything that hangs on it).
namespace SaleBook {

// The list's filter boxes as typed; empty boxes and invalid dates set no condition.
struct ListFilter {
    QDate begin;
    QDate end;
    QString remark;       // 销售单备注
    QString howSend;      // 送货方式
    QString phone;        // 手机或电话
    QString howPay;       // 付款方式
    QString salesperson;  // 归属业务员
    QString customerName; // 客户名称: name or company
    QString customId;     // the one customer of showCustomSales; empty for all
    bool unpaidOnly = false;
};

enum class Order { ByDate, ByCustomer };

// The main window lists every sale up to this many, else this year's.
inline constexpr int allSalesLimit = 10000;
Fetched<int> countSales(QSqlDatabase db);

struct Statement {
    QString sql;
    QVariantList args;
};

// Every sale with its customer, CustomShow (company and name) and grossProfit (profit after fees).
Statement listStatement(const ListFilter &filter, Order order = Order::ByDate);
// The sales with a line that had no unit cost; no filter, no grossProfit.
Statement withoutCostStatement();

// The lines of one sale with their goods, in entry order; RecNo numbers them from 1.
Statement linesStatement(const QString &saleNo);

// A customer's sales for the customer editor's button: how many, and their money to the yuan.
struct CustomerSales {
    int count = 0;
    qint64 money = 0;
};
Fetched<CustomerSales> customerSales(QSqlDatabase db, int customId);
QString customerSalesCaption(const CustomerSales &sales); // "销售记录(n笔m元)"
QString customerSalesHint(const CustomerSales &sales);    // "销售记录一共n笔，总计m元"

// The question of 设为已收款 for the amount still owed (rounded to cents).
QString markPaidQuestion(double owed);

struct Outcome {
    enum class Result { Done, NotFound, Failed };
    Result result = Result::Failed;
    QString error;
    double points = 0; // delete: the points of the deleted lines
    bool ok() const { return result == Result::Done; }
};

// 设为已收款: the owed amount (as listed) received today, the sale paid on that day, one receipt
// row; all or nothing. NotFound (nothing written) when the sale is gone or already paid.
Outcome markPaid(QSqlDatabase db, const QString &saleNo, double owed, const QDate &today);

// Deletes the sale, its fees, receipts and lines, gives its goods back to stock and takes its
// points from the customer, in one transaction. Points move relative to the stored values, so a
// change made meanwhile elsewhere stays. They move back as the save moved them: NowPoint always,
// TotalPoint for a positive sum or a sale with a return line.
Outcome deleteSale(QSqlDatabase db, const QString &saleNo);

// The message after a delete.
QString deletedText(double points);

// The crash point just before a delete commits.
inline constexpr const char *deleteCrashPoint = "sale.delete.beforeCommit";

} // namespace SaleBook
