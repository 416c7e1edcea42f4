/*
 * Builds the queries behind the service sales lists, reads and writes single records, and sets
 * customer points from totals. The statement functions touch no database: they return SQL text
 * with its bound values, and the two must grow in the same order. Editing goes from load, which
 * turns columns into text, to save, which parses that text back and compares it with the loaded
 * copy to find what changed. The writing functions run inside inWriteTransaction and announce
 * themselves through DataEvents after it has succeeded.
 */
#include "ServiceSales.h"

#include "common/Decimal.h"
#include "common/Money.h"
#include "common/PickList.h"
#include "core/DataEvents.h"
#include "core/SqlSums.h"
#include "core/WriteTransaction.h"

#include <QSqlRecord>

#include <functional>

namespace ServiceSales {

namespace {

// The customer columns the record lists show beside a record; the record's own columns come
// first, so a name both tables use (CustomId, userDefField1, …) reads the record's.
const QString recordColumns = QStringLiteral(
    "SELECT S_CustomSale.*, S_CustomInfo.CustomName, S_CustomInfo.CustomCompany, S_CustomInfo.mobileNo, "
    "S_CustomInfo.MobileType, S_CustomInfo.ContactTel, S_CustomInfo.CustomNo "
    "FROM S_CustomInfo, S_CustomSale WHERE S_CustomInfo.CustomId = S_CustomSale.CustomId");
const QString newestFirst = QStringLiteral(" ORDER BY S_CustomSale.SaleDate DESC");

// The whole-day bounds of a date range on SaleDate.
void addDateBounds(Statement &out, const QDate &from, const QDate &to, const QString &firstJoin)
{
    // The first bound is introduced by firstJoin and a second one by AND, so the helper fits a
    // query with or without a WHERE of its own. The upper bound is the start of the following day:
    // a range from 1 to 31 March becomes >= 1 March and < 1 April, which keeps a sale stored with
    // a time of day on the 31st.
    QString join = firstJoin;
    if (from.isValid()) {
        out.sql += join + QStringLiteral("S_CustomSale.SaleDate >= ?");
        out.args << DbValue::dayStart(from);
        join = QStringLiteral(" AND ");
    }
    if (to.isValid()) {
        out.sql += join + QStringLiteral("S_CustomSale.SaleDate < ?");
        out.args << DbValue::dayStart(to.addDays(1));
    }
}

const QString accessCode = QStringLiteral("vorlenquid");

// Empty is no value; otherwise a number, or nothing when the text is none.
std::optional<QVariant> typedNumber(const QString &typed, bool money)
{
    // Two kinds of "nothing" leave here: blank text gives an optional holding a null QVariant,
    // which is a valid value to store, while unreadable text gives an empty optional, which makes
    // save refuse the record.
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return QVariant();
    const std::optional<Decimal> value = Decimal::parse(text);
    if (!value)
        return std::nullopt;
    return QVariant(money ? roundMoney(*value).toDouble() : value->toDouble());
}

// In a text column the typed text passes through unchanged, spaces included, and cannot fail. In a
// number column it must be a whole number: "5" is stored as 5, blank as null, and "12.5" yields
// nothing because toLongLong rejects it.
std::optional<QVariant> typedDiscount(const QString &typed, bool isNumber)
{
    if (!isNumber)
        return QVariant(typed);
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return QVariant();
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok ? std::optional<QVariant>(QVariant(value)) : std::nullopt;
}

QString numberText(const QVariant &stored)
{
    if (stored.isNull())
        return {};
    bool ok = false;
    // Fifteen significant digits hide binary rounding noise yet keep large amounts in full: a
    // stored 0.30000000000000004 reads 0.3, and 1234567 stays 1234567 where the default six digits
    // would give 1.23457e+06. A value that is no number is shown as its stored text.
    const double value = stored.toDouble(&ok);
    return ok ? QString::number(value, 'g', 15) : stored.toString();
}

} // namespace

Statement customers(std::optional<int> classId)
{
    return HistorySearch::customers(classId);
}

Statement records(std::optional<int> customId)
{
    // The base query already ends in a WHERE condition, so a further condition must start with AND
    // and the ordering must come last. Its inner join also means that a sale whose customer row is
    // gone does not appear in the list, although load can still read it by id.
    Statement out{recordColumns, {}};
    if (customId) {
        out.sql += QStringLiteral(" AND S_CustomSale.CustomId = ?");
        out.args << *customId;
    }
    out.sql += newestFirst;
    return out;
}

Fetched<int> categoryNamed(QSqlDatabase db, const QString &name)
{
    // Ordering by ClassId before LIMIT 1 makes the result stable when several categories share the
    // name: the lowest id wins. Failure and absence stay separate results, so a caller can tell a
    // database error from an unknown category.
    const Fetched<QVariant> id = Sql::value(
        db, QStringLiteral("SELECT ClassId FROM S_ClassType WHERE nodeName = ? ORDER BY ClassId LIMIT 1"), {name});
    if (id.isFailed())
        return Fetched<int>::failed(id.error());
    if (id.isNotFound())
        return Fetched<int>::notFound();
    return Fetched<int>::found(id.value().toInt());
}

Statement search(const Search &search, int classId)
{
    Statement out{recordColumns, {}};
    // The text of search.category decides whether the condition is added, but classId is what gets
    // bound. The caller therefore has to resolve the name with categoryNamed first; with the
    // default of 0 the query would look for NodeId 0.
    if (!search.category.trimmed().isEmpty()) {
        out.sql += QStringLiteral(" AND S_CustomInfo.NodeId = ?");
        out.args << classId;
    }
    const auto contains = [&out](const QString &column, const QString &typed) {
        const QString text = typed.trimmed();
        if (text.isEmpty())
            return;
        // The column is spliced into the SQL, so it must be a fixed name from this code, while the
        // typed text is bound as a value. The ESCAPE clause declares the backslash as the
        // character that makes a following % or _ literal in the pattern.
        out.sql += QStringLiteral(" AND ") + column + QStringLiteral(" LIKE ? ESCAPE '\\'");
        out.args << Sql::containsPattern(text);
    };
    contains(QStringLiteral("S_CustomInfo.CustomName"), search.name);
    contains(QStringLiteral("S_CustomInfo.CustomCompany"), search.company);
    if (!search.productNote.trimmed().isEmpty()) {
        out.sql += QStringLiteral(" AND S_CustomSale.userDefField2 = ?");
        out.args << search.productNote.trimmed();
    }
    addDateBounds(out, search.from, search.to, QStringLiteral(" AND "));
    out.sql += newestFirst;
    return out;
}

// The date bounds belong inside the subquery, before GROUP BY, so that they choose the sales being
// summed. A customer without a sale in the range has no group and so no row. The grouped id is
// renamed totalCustomId to keep it apart from the CustomId that b.* brings along.
Statement customerTotals(const QDate &from, const QDate &to)
{
    Statement out{QStringLiteral("SELECT a.*, b.* FROM (SELECT CustomId AS totalCustomId, count(*) AS totalCount, ")
                      + Sql::exactSum(QStringLiteral("SaleMoney")) + QStringLiteral(" AS totalMoney, ")
                      + Sql::exactSum(QStringLiteral("InfactMoney")) + QStringLiteral(" AS totalInfact FROM S_CustomSale"),
                  {}};
    addDateBounds(out, from, to, QStringLiteral(" WHERE "));
    out.sql += QStringLiteral(" GROUP BY CustomId) AS a, S_CustomInfo AS b WHERE a.totalCustomId = b.CustomId "
                              "ORDER BY a.totalMoney DESC");
    return out;
}

Fetched<QList<std::pair<int, QString>>> customerNames(QSqlDatabase db)
{
    using Names = QList<std::pair<int, QString>>;
    const auto rows = Sql::select(db, QStringLiteral("SELECT CustomId, CustomName FROM S_CustomInfo ORDER BY CustomId"));
    if (rows.isFailed())
        return Fetched<Names>::failed(rows.error());
    Names names;
    for (const QSqlRecord &row : rows.value())
        names.append({row.value(0).toInt(), row.value(1).toString()});
    return Fetched<Names>::found(names);
}

Fetched<Record> load(QSqlDatabase db, int customSaleId)
{
    // The numbers become text through numberText, and save later compares that same text with the
    // edited record. Changing how a field is formatted here would make an untouched field look
    // edited if the two copies were formatted differently. A null CustomId becomes -1, the value
    // of a Record without a customer.
    const auto row = Sql::record(db, QStringLiteral("SELECT * FROM S_CustomSale WHERE CustomSaleID = ?"), {customSaleId});
    if (row.isFailed())
        return Fetched<Record>::failed(row.error());
    if (row.isNotFound())
        return Fetched<Record>::notFound();
    const QSqlRecord &r = row.value();
    Record record;
    record.customSaleId = customSaleId;
    record.customId = r.value(QStringLiteral("CustomId")).isNull() ? -1 : r.value(QStringLiteral("CustomId")).toInt();
    record.saleDate = DbValue::toDate(r.value(QStringLiteral("SaleDate")));
    record.salePrice = numberText(r.value(QStringLiteral("SalePrice")));
    record.saleAmount = numberText(r.value(QStringLiteral("SaleAmount")));
    record.saleMoney = numberText(r.value(QStringLiteral("SaleMoney")));
    record.infactMoney = numberText(r.value(QStringLiteral("InfactMoney")));
    record.discount = r.value(QStringLiteral("DisCountMoney")).toString();
    record.product = r.value(QStringLiteral("userDefField1")).toString();
    record.productNote = r.value(QStringLiteral("userDefField2")).toString();
    record.remark = r.value(QStringLiteral("Remark")).toString();
    return Fetched<Record>::found(record);
}

SqlResult save(QSqlDatabase db, Record &record, std::optional<int> stampCustomId, const QDate &today,
               bool discountIsNumber, const Record *stored)
{
    // Parsing comes before the transaction, so one unreadable field rejects the whole record with
    // nothing written. The dereferences in the column list below depend on this check.
    const auto price = typedNumber(record.salePrice, true);
    const auto amount = typedNumber(record.saleAmount, false);
    const auto money = typedNumber(record.saleMoney, true);
    const auto infact = typedNumber(record.infactMoney, true);
    const auto discount = typedDiscount(record.discount, discountIsNumber);
    if (!price || !amount || !money || !infact || !discount)
        return SqlResult::failure(QStringLiteral("not a number"));
    // A stored record gets only the columns its editor changed: another station's change to
    // the others stays.
    const bool update = record.customSaleId != 0 && stored;
    SqlValues values;
    // An insert, or an update without a stored copy, takes each column; otherwise only changed
    // ones are collected. The comparison is on text: a price loaded as "12.5" and retyped as
    // "12.50" counts as changed and writes the same number again. Testing !stored first in each
    // call keeps the null pointer from being dereferenced.
    const auto column = [&](const char *name, bool changed, const QVariant &value) {
        if (!update || changed)
            values.append({QString::fromLatin1(name), value});
    };
    column("CustomId", !stored || stored->customId != record.customId, record.customId);
    column("SaleDate", !stored || stored->saleDate != record.saleDate, DbValue::date(record.saleDate));
    column("SalePrice", !stored || stored->salePrice != record.salePrice, *price);
    column("SaleAmount", !stored || stored->saleAmount != record.saleAmount, *amount);
    column("SaleMoney", !stored || stored->saleMoney != record.saleMoney, *money);
    column("InfactMoney", !stored || stored->infactMoney != record.infactMoney, *infact);
    column("DisCountMoney", !stored || stored->discount != record.discount, *discount);
    column("userDefField1", !stored || stored->product != record.product, record.product);
    column("userDefField2", !stored || stored->productNote != record.productNote, record.productNote);
    column("Remark", !stored || stored->remark != record.remark, record.remark);
    const SqlResult done = inWriteTransaction(db, [&] {
        // An update with no changed column skips the SQL and counts as success, so the customer
        // can still be stamped below.
        SqlResult written = record.customSaleId == 0 ? Sql::insert(db, QStringLiteral("S_CustomSale"), values)
            : values.isEmpty()                        ? SqlResult::success()
                                                      : Sql::update(db, QStringLiteral("S_CustomSale"), values,
                                                                    QStringLiteral("CustomSaleID = ?"), {record.customSaleId});
        if (!written || !stampCustomId)
            return written;
        const QDate day = record.saleDate.isValid() ? record.saleDate : today;
        const SqlResult stamped = Sql::exec(db, QStringLiteral("UPDATE S_CustomInfo SET alarmDate = ? WHERE CustomId = ?"),
                                            {DbValue::date(day), *stampCustomId});
        // The result of the sale's own write is handed back, not the stamp's, because it carries
        // the lastInsertId needed after the transaction. A failed stamp is returned instead, so
        // that the sale is not kept without it.
        return stamped ? written : stamped;
    });
    if (!done)
        return done;
    // The id is set only after the transaction has succeeded. After a failed insert the record
    // keeps id 0, and another attempt inserts again instead of updating a row that does not exist.
    if (record.customSaleId == 0)
        record.customSaleId = done.lastInsertId.toInt();
    emit DataEvents::instance()->salesChanged();
    return done;
}

SqlResult remove(QSqlDatabase db, const QList<int> &customSaleIds)
{
    const SqlResult done = inWriteTransaction(db, [&] {
        SqlResult removed = SqlResult::success();
        // The loop stops at the first failure and returns it, which makes the transaction undo the
        // deletions before it. An empty list succeeds without deleting and still emits
        // salesChanged.
        for (int id : customSaleIds) {
            removed = Sql::exec(db, QStringLiteral("DELETE FROM S_CustomSale WHERE CustomSaleID = ?"), {id});
            if (!removed)
                break;
        }
        return removed;
    });
    if (done)
        emit DataEvents::instance()->salesChanged();
    return done;
}

QStringList loadProducts(const QString &path)
{
    // Sorting happens on the loaded copy; the file itself is not rewritten until addProduct saves.
    QStringList products = PickList::load(PickList::resolve(path));
    products.sort();
    return products;
}

bool addProduct(const QString &path, const QString &name, QStringList &products)
{
    const QString product = name.trimmed();
    // The comparison is exact and case-sensitive, so "Wash" and "wash" can both be listed. The
    // caller's list is changed in place and written out whole, so it should hold the complete
    // contents of the file, as loadProducts returns them.
    if (product.isEmpty() || products.contains(product))
        return false;
    products.append(product);
    products.sort();
    PickList::save(PickList::resolve(path), products);
    return true;
}

// The code is compared before the transaction opens, so a mismatch writes nothing and emits
// nothing. The points are overwritten, not added to, so repeating the move with the same rows
// gives the same result.
PointsMove movePoints(QSqlDatabase db, const QString &typedCode, const QList<PointsRow> &rows)
{
    if (typedCode != accessCode)
        return {PointsOutcome::WrongCode, {}};
    const SqlResult done = inWriteTransaction(db, [&] {
        SqlResult moved = SqlResult::success();
        for (const PointsRow &row : rows) {
            // A null total counts as 0, and the rounded amount goes into both columns: a received
            // total of 250 sets NowPoint and TotalPoint to 250, whatever they held before.
            const double points = roundMoney(row.totalInfact.isNull() ? 0.0 : row.totalInfact.toDouble());
            moved = Sql::exec(db, QStringLiteral("UPDATE S_CustomInfo SET NowPoint = ?, TotalPoint = ? WHERE CustomId = ?"),
                              {points, points, row.customId});
            if (!moved)
                break;
        }
        return moved;
    });
    if (!done)
        return {PointsOutcome::Failed, done.error};
    emit DataEvents::instance()->customersChanged();
    return {PointsOutcome::Done, {}};
}

} // namespace ServiceSales
