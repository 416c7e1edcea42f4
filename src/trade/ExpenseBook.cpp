/*
 * Turns expense items, expenses and fees, other income and receipts into structs and back into
 * table rows. The statement builders only return SQL with its bound values for a caller to run,
 * while the loaders share loadRow and the saves and removals share writeRow and removeRow. Those
 * two run the row change and an optional follow-up inside one write transaction, and for fees and
 * receipts the follow-up is the SaleTotals call that refreshes the sale's header. The salesChanged
 * signal is emitted after that transaction has succeeded, so listeners read finished figures.
 */
#include "ExpenseBook.h"

#include "QueryConditions.h"

#include "common/Money.h"
#include "core/DataEvents.h"
#include "core/WriteTransaction.h"
#include "trade/SaleNumbers.h"
#include "trade/SaleTotals.h"

#include <QSqlRecord>

#include <functional>

namespace ExpenseBook {

namespace {

using Conditions = QueryConditions;

// Exactly the text 未支付 counts as unpaid. NULL or other text fails the comparison and falls to
// ELSE, so a row without a state shows as paid. The column is qualified, so the query must have
// S_PayoutList in its FROM under that name.
const QString payIsDone = QStringLiteral(
    "CASE WHEN S_PayoutList.userDefField1 = '未支付' THEN '未支付' ELSE '已支付' END AS payIsDone");

// Blank text is stored as NULL rather than as an empty string; text() reads both back as empty.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// No amount becomes NULL, which stays distinct from a stored 0. Rounding happens while the value
// is still a Decimal, before the conversion to double.
QVariant moneyOrNull(const std::optional<Decimal> &money)
{
    return money ? QVariant(roundMoney(*money).toDouble()) : QVariant();
}

// The counterpart of moneyOrNull: NULL comes back as no amount and 0 as an amount of zero, so
// loading and saving a row does not turn one into the other.
std::optional<Decimal> storedMoney(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return Decimal::fromStored(value, SaleNumbers::moneyPlaces);
}

QString text(const QSqlRecord &row, const char *field)
{
    return row.value(QString::fromLatin1(field)).toString();
}

// Keeps a failed query and a missing row apart, so a caller can tell a database error from a
// record that is gone. The read function runs just for a found row and needs no check of its own.
template<typename T>
Fetched<T> loadRow(QSqlDatabase db, const QString &sql, int id, const std::function<T(const QSqlRecord &)> &read)
{
    const auto row = Sql::record(db, sql, {id});
    if (row.isFailed())
        return Fetched<T>::failed(row.error());
    if (row.isNotFound())
        return Fetched<T>::notFound();
    return Fetched<T>::found(read(row.value()));
}

// The first step, then the follow-up (a sale header) when there is one.
SqlResult thenFollow(const SqlResult &first, const std::function<SqlResult()> &then)
{
    // An empty std::function tests false, which is how a table without a follow-up passes through.
    // A failed first step skips the follow-up and is returned with its own error.
    if (!first || !then)
        return first;
    const SqlResult followed = then();
    // On success the first result is returned, not the follow-up's, because writeRow takes
    // lastInsertId from it.
    return followed ? first : followed;
}

// A row added or written with its follow-up step in one transaction.
SqlResult writeRow(QSqlDatabase db, const QString &table, const QString &keyColumn, int &id, const SqlValues &values,
                   const SqlValues &insertOnly = {}, const std::function<SqlResult()> &then = {})
{
    const SqlResult done = inWriteTransaction(db, [&] {
        // An id of 0 selects the insert. The insertOnly columns take part in that branch alone, so
        // an update leaves them as stored; this is what ties a fee or receipt to the sale it was
        // added for.
        const SqlResult written = id == 0 ? Sql::insert(db, table, values + insertOnly)
                                          : Sql::update(db, table, values, keyColumn + QStringLiteral(" = ?"), {id});
        return thenFollow(written, then);
    });
    // The caller's id is set once the whole transaction has succeeded. After a failed insert it is
    // still 0, so saving again inserts instead of updating a row that does not exist.
    if (done && id == 0)
        id = done.lastInsertId.toInt();
    return done;
}

// Table and column names cannot be bound as parameters, so they are spliced into the SQL and must
// come from literals in the code, as they do in each caller here. The id is bound.
SqlResult removeRow(QSqlDatabase db, const QString &table, const QString &keyColumn, int id,
                    const std::function<SqlResult()> &then = {})
{
    return inWriteTransaction(db, [&] {
        return thenFollow(Sql::exec(db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, keyColumn), {id}), then);
    });
}


// A NULL SaleNo reads as an empty string, which the callers take as an ordinary expense with no
// header to refresh.
Fetched<QString> saleOfExpense(QSqlDatabase db, int payoutListId)
{
    const auto sale = Sql::value(db, QStringLiteral("SELECT SaleNo FROM S_PayoutList WHERE PayoutListID = ?"), {payoutListId});
    if (sale.isFailed())
        return Fetched<QString>::failed(sale.error());
    return Fetched<QString>::found(sale.value().toString());
}

// Gives removeReceipt the sale whose header it must refresh. It has to run before the delete,
// since the row is the one place this link is read from.
Fetched<QString> saleOfReceipt(QSqlDatabase db, int recieveListId)
{
    const auto sale = Sql::value(db, QStringLiteral("SELECT SaleNo FROM S_RECIEVELIST WHERE RECIEVELISTID = ?"), {recieveListId});
    if (sale.isFailed())
        return Fetched<QString>::failed(sale.error());
    return Fetched<QString>::found(sale.value().toString());
}

} // namespace

// Has three outcomes: blank input is valid without a value, unreadable input is invalid, and a
// number is valid and rounded. So "  " gives {true, none}, "abc" gives {false, none} and "12.341"
// gives 12.34. Callers must test valid first, because a missing value alone does not tell the
// first two apart.
Amount parseAmount(const QString &typed)
{
    if (typed.trimmed().isEmpty())
        return {};
    const auto parsed = Decimal::parse(typed);
    if (!parsed || !parsed->isValid())
        return {false, std::nullopt};
    return {true, roundMoney(*parsed)};
}

// ---- Expense items

QString itemsStatement()
{
    // The cast forces text order whatever type the stored numbers have, and the id settles the
    // order of items that share a number.
    return QStringLiteral("SELECT * FROM S_PayoutType ORDER BY CAST(PayoutNo AS TEXT), PayoutTypeId");
}

// Reuses itemsStatement, so the names come in the same order as the item list. Duplicate and empty
// names are kept.
Fetched<QStringList> itemNames(QSqlDatabase db)
{
    const auto rows = Sql::select(db, itemsStatement());
    if (rows.isFailed())
        return Fetched<QStringList>::failed(rows.error());
    QStringList names;
    for (const QSqlRecord &row : rows.value())
        names << text(row, "PayoutName");
    return Fetched<QStringList>::found(names);
}

Fetched<PayoutItem> loadItem(QSqlDatabase db, int payoutTypeId)
{
    return loadRow<PayoutItem>(db, QStringLiteral("SELECT * FROM S_PayoutType WHERE PayoutTypeId = ?"), payoutTypeId,
                               [](const QSqlRecord &row) {
                                   // The values are matched to the members of PayoutItem by
                                   // position, so reordering that struct means reordering this
                                   // list. The same holds for the other loaders below.
                                   return PayoutItem{row.value(QStringLiteral("PayoutTypeId")).toInt(), text(row, "PayoutNo"),
                                                     text(row, "PayoutName"), storedMoney(row.value(QStringLiteral("PayoutMoney"))),
                                                     text(row, "PayoutTypeMemo")};
                               });
}

// The item's id goes in by reference and is filled in after a successful insert. An empty name is
// passed on as it is, whereas an empty number or memo becomes NULL.
SqlResult saveItem(QSqlDatabase db, PayoutItem &item)
{
    return writeRow(db, QStringLiteral("S_PayoutType"), QStringLiteral("PayoutTypeId"), item.payoutTypeId,
                    {{QStringLiteral("PayoutNo"), textOrNull(item.payoutNo)},
                     {QStringLiteral("PayoutName"), item.payoutName},
                     {QStringLiteral("PayoutMoney"), moneyOrNull(item.payoutMoney)},
                     {QStringLiteral("PayoutTypeMemo"), textOrNull(item.memo)}});
}

SqlResult removeItem(QSqlDatabase db, int payoutTypeId)
{
    return removeRow(db, QStringLiteral("S_PayoutType"), QStringLiteral("PayoutTypeId"), payoutTypeId);
}

// Blank input and an already known name both return found(false), so false means nothing was added
// and is not an error.
Fetched<bool> addMissingItem(QSqlDatabase db, const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return Fetched<bool>::found(false);
    SqlTransaction tx(db);
    if (!tx.isActive())
        return Fetched<bool>::failed(tx.error());
    // Both sides are lowered by the database, so one rule for letter case applies to both. Only
    // the typed name is trimmed; a stored name with spaces around it does not match.
    const auto known = Sql::value(db, QStringLiteral("SELECT 1 FROM S_PayoutType WHERE lower(PayoutName) = lower(?) LIMIT 1"),
                                  {trimmed});
    if (known.isFailed())
        return Fetched<bool>::failed(known.error());
    if (known.isFound())
        return Fetched<bool>::found(false);
    // Sets the name alone, leaving number, default amount and memo to be filled in later in the
    // item editor.
    const SqlResult added = Sql::insert(db, QStringLiteral("S_PayoutType"), {{QStringLiteral("PayoutName"), trimmed}});
    if (!added)
        return Fetched<bool>::failed(added.error);
    if (!tx.commit())
        return Fetched<bool>::failed(tx.error());
    return Fetched<bool>::found(true);
}

// ---- Expenses and fees

Statement expensesStatement(const ExpenseFilter &filter)
{
    // Placeholders and bound values are collected together in one object, so where() and args must
    // both come from it and after the last condition is added.
    Conditions conditions;
    conditions.dayRange(QStringLiteral("S_PayoutList.PayoutDate"), filter.begin, filter.end);
    conditions.contains(QStringLiteral("S_PayoutList.PayoutName"), filter.item);
    conditions.contains(QStringLiteral("S_PayoutList.PayoutListMemo"), filter.memo);
    if (filter.unpaidOnly)
        conditions.tests << QStringLiteral("S_PayoutList.userDefField1 = '未支付'");
    // The LEFT JOIN keeps expenses that belong to no sale. The inner query needs both the sale and
    // its customer row, so joinedSaleNo and the customer columns are NULL when either is absent.
    // The alias joinedSaleNo keeps the joined number apart from S_PayoutList.SaleNo, which the
    // star also selects.
    return {QStringLiteral("SELECT ") + payIsDone
                + QStringLiteral(", S_PayoutList.*, a.SaleNo AS joinedSaleNo, a.CustomID, a.CustomName, a.CustomCompany "
                                 "FROM S_PayoutList LEFT JOIN (SELECT S_SaleMaster.SaleNo, S_SaleMaster.CustomID, "
                                 "S_CustomInfo.CustomName, S_CustomInfo.CustomCompany FROM S_SaleMaster, S_CustomInfo "
                                 "WHERE S_SaleMaster.CustomID = S_CustomInfo.CustomId) AS a ON S_PayoutList.SaleNo = a.SaleNo")
                + conditions.where()
                + QStringLiteral(" ORDER BY S_PayoutList.PayoutDate DESC, S_PayoutList.PayoutListID DESC"),
            conditions.args};
}

Statement feesStatement(const QString &saleNo)
{
    return {QStringLiteral("SELECT ") + payIsDone
                + QStringLiteral(", S_PayoutList.* FROM S_PayoutList WHERE SaleNo = ? "
                                 "ORDER BY PayoutDate DESC, PayoutListID DESC"),
            {saleNo}};
}

Fetched<Expense> loadExpense(QSqlDatabase db, int payoutListId)
{
    return loadRow<Expense>(db, QStringLiteral("SELECT * FROM S_PayoutList WHERE PayoutListID = ?"), payoutListId,
                            [](const QSqlRecord &row) {
                                // The state is carried as the raw QVariant, so a NULL state
                                // survives loading and saving instead of turning into an empty
                                // string.
                                return Expense{row.value(QStringLiteral("PayoutListID")).toInt(),
                                               DbValue::toDate(row.value(QStringLiteral("PayoutDate"))),
                                               text(row, "PayoutName"),
                                               storedMoney(row.value(QStringLiteral("PayoutMoney"))),
                                               text(row, "PayoutListMemo"),
                                               text(row, "SaleNo"),
                                               row.value(QStringLiteral("userDefField1"))};
                            });
}

// Saves the row and refreshes the fee total of its sale as one unit. For a stored row the sale
// comes from the database, not from the struct, so a changed expense.saleNo has no effect on an
// update.
SqlResult saveExpense(QSqlDatabase db, Expense &expense)
{
    const int id = expense.payoutListId;
    QString saleNo = expense.saleNo;
    // Runs inside writeRow's transaction after the row is written, so the lookup and the fee total
    // work on the new state. It also replaces the outer saleNo, which the signal test below relies
    // on.
    const auto feeTotal = [&]() -> SqlResult {
        if (id != 0) {
            // The row keeps the sale it was booked for, whoever edits it.
            const auto stored = saleOfExpense(db, id);
            if (stored.isFailed())
                return SqlResult::failure(stored.error());
            saleNo = stored.value();
        }
        return saleNo.isEmpty() ? SqlResult::success() : SaleTotals::applyFees(db, saleNo);
    };
    const SqlResult done = writeRow(db, QStringLiteral("S_PayoutList"), QStringLiteral("PayoutListID"), expense.payoutListId,
                                    {{QStringLiteral("PayoutDate"), DbValue::date(expense.payoutDate)},
                                     {QStringLiteral("PayoutName"), expense.payoutName},
                                     {QStringLiteral("PayoutMoney"), moneyOrNull(expense.payoutMoney)},
                                     {QStringLiteral("PayoutListMemo"), textOrNull(expense.memo)},
                                     {QStringLiteral("userDefField1"), expense.state}},
                                    {{QStringLiteral("SaleNo"), textOrNull(expense.saleNo)}}, feeTotal);
    // An ordinary expense touches no sale, so it raises no signal.
    if (done && !saleNo.isEmpty())
        emit DataEvents::instance()->salesChanged();
    return done;
}

SqlResult removeExpense(QSqlDatabase db, int payoutListId)
{
    // Captured by reference in the lambda and filled from the stored row before removeRow calls
    // it. Once the DELETE has run, the row could no longer name its sale.
    QString saleNo;
    const auto feeTotal = [&]() -> SqlResult {
        return saleNo.isEmpty() ? SqlResult::success() : SaleTotals::applyFees(db, saleNo);
    };
    // A row never changes its sale, so reading it before the delete's transaction is safe.
    const auto stored = saleOfExpense(db, payoutListId);
    if (stored.isFailed())
        return SqlResult::failure(stored.error());
    saleNo = stored.value();
    const SqlResult done = removeRow(db, QStringLiteral("S_PayoutList"), QStringLiteral("PayoutListID"), payoutListId, feeTotal);
    if (done && !saleNo.isEmpty())
        emit DataEvents::instance()->salesChanged();
    return done;
}

// Counts each fee row of the sale and rounds the sum once at the end, so cent rounding does not
// add up from row to row. A sale without fees gives a count of 0, not notFound.
Fetched<FeeSummary> saleFees(QSqlDatabase db, const QString &saleNo)
{
    const auto rows = Sql::select(db, QStringLiteral("SELECT PayoutMoney FROM S_PayoutList WHERE SaleNo = ?"), {saleNo});
    if (rows.isFailed())
        return Fetched<FeeSummary>::failed(rows.error());
    FeeSummary fees;
    for (const QSqlRecord &row : rows.value()) {
        ++fees.count;
        fees.sum = fees.sum + SaleNumbers::stored(row.value(0));
    }
    fees.sum = roundMoney(fees.sum);
    return Fetched<FeeSummary>::found(fees);
}

// An invalid sum is shown as 0, so a count of 0 with an invalid sum reads 费用(0笔0元).
QString feesCaption(const FeeSummary &fees)
{
    return QStringLiteral("费用(%1笔%2元)").arg(fees.count).arg(fees.sum.isValid() ? fees.sum.shortestText() : QStringLiteral("0"));
}

// ---- Other income

Statement incomeStatement(const IncomeFilter &filter)
{
    Conditions conditions;
    conditions.dayRange(QStringLiteral("IncomeDate"), filter.begin, filter.end);
    conditions.contains(QStringLiteral("IncomeName"), filter.item);
    return {QStringLiteral("SELECT * FROM S_IncomeList") + conditions.where()
                + QStringLiteral(" ORDER BY IncomeDate DESC, IncomeListId DESC"),
            conditions.args};
}

Fetched<Income> loadIncome(QSqlDatabase db, int incomeListId)
{
    return loadRow<Income>(db, QStringLiteral("SELECT * FROM S_IncomeList WHERE IncomeListId = ?"), incomeListId,
                           [](const QSqlRecord &row) {
                               return Income{row.value(QStringLiteral("IncomeListId")).toInt(),
                                             DbValue::toDate(row.value(QStringLiteral("IncomeDate"))), text(row, "IncomeName"),
                                             storedMoney(row.value(QStringLiteral("IncomeMoney"))), text(row, "IncomeListMemo")};
                           });
}

// Other income belongs to no sale, so it has no follow-up step and raises no signal.
SqlResult saveIncome(QSqlDatabase db, Income &income)
{
    return writeRow(db, QStringLiteral("S_IncomeList"), QStringLiteral("IncomeListId"), income.incomeListId,
                    {{QStringLiteral("IncomeDate"), DbValue::date(income.incomeDate)},
                     {QStringLiteral("IncomeName"), income.incomeName},
                     {QStringLiteral("IncomeMoney"), moneyOrNull(income.incomeMoney)},
                     {QStringLiteral("IncomeListMemo"), textOrNull(income.memo)}});
}

SqlResult removeIncome(QSqlDatabase db, int incomeListId)
{
    return removeRow(db, QStringLiteral("S_IncomeList"), QStringLiteral("IncomeListId"), incomeListId);
}

// ---- Receipts

Statement receiptsStatement(const QString &saleNo)
{
    // The id decides between receipts of the same day, putting the one with the higher id first.
    return {QStringLiteral("SELECT * FROM S_RECIEVELIST WHERE SaleNo = ? ORDER BY RECIEVEDATE DESC, RECIEVELISTID DESC"), {saleNo}};
}

Fetched<Receipt> loadReceipt(QSqlDatabase db, int recieveListId)
{
    return loadRow<Receipt>(db, QStringLiteral("SELECT * FROM S_RECIEVELIST WHERE RECIEVELISTID = ?"), recieveListId,
                            [](const QSqlRecord &row) {
                                return Receipt{row.value(QStringLiteral("RECIEVELISTID")).toInt(), text(row, "SaleNo"),
                                               DbValue::toDate(row.value(QStringLiteral("RECIEVEDATE"))),
                                               storedMoney(row.value(QStringLiteral("RECIEVEMONEY"))), text(row, "RECIEVEMEMO")};
                            });
}

// For a stored receipt, receipt.saleNo must be the sale the row was added for, as loadReceipt
// delivers it. The header is refreshed from this field, while the row's own SaleNo is written on
// insert alone.
ReceiptWrite saveReceipt(QSqlDatabase db, Receipt &receipt, const QDate &today)
{
    ReceiptWrite write;
    const auto header = [&]() {
        const SaleTotals::ReceiptsApplied applied = SaleTotals::applyReceipts(db, receipt.saleNo, today);
        write.settled = applied.settled;
        return applied.result;
    };
    write.result = writeRow(db, QStringLiteral("S_RECIEVELIST"), QStringLiteral("RECIEVELISTID"), receipt.recieveListId,
                            {{QStringLiteral("RECIEVEDATE"), DbValue::date(receipt.recieveDate)},
                             {QStringLiteral("RECIEVEMONEY"), moneyOrNull(receipt.money)},
                             {QStringLiteral("RECIEVEMEMO"), textOrNull(receipt.memo)}},
                            {{QStringLiteral("SaleNo"), receipt.saleNo}}, header);
    // The follow-up sets settled before the transaction has ended, so a later failure must clear
    // it again, or the caller would report a payment that was not stored.
    if (!write.result)
        write.settled = false;
    else
        emit DataEvents::instance()->salesChanged();
    return write;
}

ReceiptWrite removeReceipt(QSqlDatabase db, int recieveListId, const QDate &today)
{
    ReceiptWrite write;
    // The sale is looked up before the delete. If that fails, nothing is deleted and settled keeps
    // its default of false.
    const auto stored = saleOfReceipt(db, recieveListId);
    if (stored.isFailed()) {
        write.result = SqlResult::failure(stored.error());
        return write;
    }
    const QString saleNo = stored.value();
    const auto header = [&]() {
        const SaleTotals::ReceiptsApplied applied = SaleTotals::applyReceipts(db, saleNo, today);
        write.settled = applied.settled;
        return applied.result;
    };
    write.result = removeRow(db, QStringLiteral("S_RECIEVELIST"), QStringLiteral("RECIEVELISTID"), recieveListId, header);
    if (!write.result)
        write.settled = false;
    else
        emit DataEvents::instance()->salesChanged();
    return write;
}

Fetched<SalePayment> salePayment(QSqlDatabase db, const QString &saleNo)
{
    const auto row = Sql::record(db, QStringLiteral("SELECT SaleMoney, RECIEVEMONEY, NOTRECIEVEMONEY, SendDate FROM S_SaleMaster "
                                                    "WHERE SaleNo = ?"), {saleNo});
    // A result that tests false is either an error or a missing sale, and the two are passed on
    // separately.
    if (!row)
        return row.isFailed() ? Fetched<SalePayment>::failed(row.error()) : Fetched<SalePayment>::notFound();
    // Columns are read by position, so the indexes 0 to 3 must follow the order of the SELECT list
    // above.
    const auto money = [&](int column) { return roundMoney(SaleNumbers::stored(row.value().value(column))); };
    return Fetched<SalePayment>::found({money(0), money(1), money(2), DbValue::toDate(row.value().value(3))});
}

// Rounding both sides first makes the result match the cent figures a user sees. Due 10.004 and
// received 2.996 give 10.00 - 3.00 = 7.00, whereas rounding the raw difference 7.008 would give
// 7.01. The result is negative when more was received than due.
Decimal openAmount(const Decimal &due, const Decimal &received)
{
    return roundMoney(roundMoney(due) - roundMoney(received));
}

} // namespace ExpenseBook
