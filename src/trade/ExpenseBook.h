#pragma once

#include "common/Decimal.h"
#include "core/Sql.h"
#include "trade/SaleBook.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

// The shop's money outside the sale lines: expense items (S_PayoutType), expenses (S_PayoutList,
// a row with a SaleNo is a fee of that sale), other income (S_IncomeList) and the receipts of
// each sale (S_RECIEVELIST). A fee or receipt write brings its sale's header along in the same
// transaction, so the header never disagrees with them.
namespace ExpenseBook {

using Statement = SaleBook::Statement;

// An amount as typed: empty is none, else rounded to cents; nothing for text that is no number.
struct Amount {
    bool valid = true;
    std::optional<Decimal> value; // none: left empty
};
Amount parseAmount(const QString &text);

// ---- Expense items

struct PayoutItem {
    int payoutTypeId = 0; // 0: not stored yet
    QString payoutNo;
    QString payoutName;
    std::optional<Decimal> payoutMoney; // 默认金额
    QString memo;
};

// Sorted by number as text ("10" before "9"), then by id.
QString itemsStatement();
Fetched<QStringList> itemNames(QSqlDatabase db);
Fetched<PayoutItem> loadItem(QSqlDatabase db, int payoutTypeId);
SqlResult saveItem(QSqlDatabase db, PayoutItem &item);
// Expenses keep the name they were booked under.
SqlResult removeItem(QSqlDatabase db, int payoutTypeId);
// A name typed in the expense editor becomes an item unless one of that name (in any letter
// case) exists; check and insert in one transaction. True when it was added.
Fetched<bool> addMissingItem(QSqlDatabase db, const QString &name);

// ---- Expenses and fees

inline QString paidText() { return QStringLiteral("已支付"); }
inline QString unpaidText() { return QStringLiteral("未支付"); }

struct Expense {
    int payoutListId = 0; // 0: not stored yet
    QDate payoutDate;
    QString payoutName;
    std::optional<Decimal> payoutMoney;
    QString memo;
    QString saleNo;  // empty for an ordinary expense
    QVariant state;  // userDefField1: null (paid), "已支付" or "未支付"
};

struct ExpenseFilter {
    QDate begin; // invalid: no bound
    QDate end;
    QString item; // contained in the item name
    QString memo; // contained in the memo
    bool unpaidOnly = false;
};

// Every expense with payIsDone ("未支付" or "已支付"), its sale's customer (CustomName,
// CustomCompany, CustomID) and joinedSaleNo, the sale number only while that sale exists.
// Newest first.
Statement expensesStatement(const ExpenseFilter &filter);
// The fee rows of one sale with payIsDone, newest first.
Statement feesStatement(const QString &saleNo);

Fetched<Expense> loadExpense(QSqlDatabase db, int payoutListId);
// Adds (giving it its id) or writes the editor's columns of a stored row; a fee's sale gets its
// fee total in the same transaction.
SqlResult saveExpense(QSqlDatabase db, Expense &expense);
SqlResult removeExpense(QSqlDatabase db, int payoutListId);

struct FeeSummary {
    int count = 0;
    Decimal sum; // rounded to cents
};
Fetched<FeeSummary> saleFees(QSqlDatabase db, const QString &saleNo);
// "费用(n笔m元)"
QString feesCaption(const FeeSummary &fees);

// ---- Other income

struct Income {
    int incomeListId = 0;
    QDate incomeDate;
    QString incomeName;
    std::optional<Decimal> incomeMoney;
    QString memo;
};

struct IncomeFilter {
    QDate begin;
    QDate end;
    QString item;
};

Statement incomeStatement(const IncomeFilter &filter); // newest first
Fetched<Income> loadIncome(QSqlDatabase db, int incomeListId);
SqlResult saveIncome(QSqlDatabase db, Income &income);
SqlResult removeIncome(QSqlDatabase db, int incomeListId);

// ---- Receipts of a sale

struct Receipt {
    int recieveListId = 0;
    QString saleNo;
    QDate recieveDate;
    std::optional<Decimal> money; // stored as entered: empty, zero or negative alike
    QString memo;
};

Statement receiptsStatement(const QString &saleNo); // newest first
Fetched<Receipt> loadReceipt(QSqlDatabase db, int recieveListId);
// Each write takes the sale header along (received, open, paid date) in its transaction.
struct ReceiptWrite {
    SqlResult result;
    bool settled = false; // the write left nothing open and dated the sale paid today
};
ReceiptWrite saveReceipt(QSqlDatabase db, Receipt &receipt, const QDate &today);
ReceiptWrite removeReceipt(QSqlDatabase db, int recieveListId, const QDate &today);

// The payment figures of a sale's header, to cents.
struct SalePayment {
    Decimal saleMoney;
    Decimal received;
    Decimal open;
    QDate sendDate; // invalid: not fully paid
};
Fetched<SalePayment> salePayment(QSqlDatabase db, const QString &saleNo);

// What is still open: due less the received sum, each rounded to cents.
Decimal openAmount(const Decimal &due, const Decimal &received);

} // namespace ExpenseBook
