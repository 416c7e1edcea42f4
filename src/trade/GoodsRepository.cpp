/*
 * Reads and writes goods rows in S_GoodsLib and carries a goods' cost into the sale lines that
 * hold it. An editor's row starts in load or newGoods; save then compares it with the row as
 * loaded to decide which columns to write. For costs, salesWithLines finds the sale numbers,
 * applyCostToSale rewrites one sale's lines and header in its own transaction, and
 * applyCostToSales repeats that over the sales lacking a cost. Nothing is remembered between
 * calls: the caller passes the database in, and failures come back as values.
 */
#include "GoodsRepository.h"

#include "core/DataEvents.h"

#include <QSqlField>
#include <QSqlRecord>

namespace GoodsRepository {

namespace {

// Decimals a stored REAL is read back to: sale money keeps four after a batch discount,
// quantities three, unit costs up to six.
constexpr int moneyPlaces = 4;
constexpr int quantityPlaces = 3;
constexpr int pricePlaces = 6;

// In save, a null in one of these becomes 0.0 before the comparison, so a null that was loaded
// counts as changed and is stored as 0.
const QStringList zeroWhenEmpty = {QStringLiteral("GoodsStock"), QStringLiteral("GoodsPoint"),
                                   QStringLiteral("riskyStock"), QStringLiteral("SaleAmount")};

// Keys take the spelling the query returns. Map lookups are case-sensitive, so the names in
// editorColumns must match that spelling exactly.
GoodsRow rowOf(const QSqlRecord &record)
{
    GoodsRow row;
    for (int i = 0; i < record.count(); ++i)
        row.insert(record.fieldName(i), record.value(i));
    return row;
}

// Compares as text, so a number 5 and the text "5" are equal. Null equals only null: emptying a
// field that held text counts as a change.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a.toString() == b.toString();
}

SaleCostUpdate failure(const QString &saleNo, const QString &message)
{
    return {saleNo, false, message};
}

} // namespace

// The list leaves out GoodsLibId, so save never writes the id as a column.
const QStringList &editorColumns()
{
    static const QStringList columns = {
        QStringLiteral("GoodsTypeId"), QStringLiteral("GoodsNo"),     QStringLiteral("GoodsName"),
        QStringLiteral("GOODSPY"),     QStringLiteral("StrDef1"),     QStringLiteral("GoodsBar"),
        QStringLiteral("GoodsUnit"),   QStringLiteral("GoodsPrice"),  QStringLiteral("RealDef1"),
        QStringLiteral("LastPrice"),   QStringLiteral("BuyNowPrice"), QStringLiteral("IntDef1"),
        QStringLiteral("GoodsStock"),  QStringLiteral("SaleAmount"),  QStringLiteral("GoodsPoint"),
        QStringLiteral("riskyStock"),  QStringLiteral("BeginUpDate"), QStringLiteral("StrDef3"),
        QStringLiteral("StrDef2"),     QStringLiteral("GoodsRemark"), QStringLiteral("GoodsPic"),
    };
    return columns;
}

Fetched<GoodsRow> load(QSqlDatabase db, int goodsLibId)
{
    // All columns are read, not just the editor's: the row must carry GoodsLibId, or save would
    // add it as a new goods.
    const auto record = Sql::record(db, QStringLiteral("SELECT * FROM S_GoodsLib WHERE GoodsLibId = ?"), {goodsLibId});
    if (record.isFailed())
        return Fetched<GoodsRow>::failed(record.error());
    if (record.isNotFound())
        return Fetched<GoodsRow>::notFound();
    return Fetched<GoodsRow>::found(rowOf(record.value()));
}

GoodsRow newGoods(int goodsTypeId, const QDate &today)
{
    GoodsRow row;
    // Each editor column gets an entry, null if nothing better is known, because save skips
    // columns the row doesn't contain. GoodsLibId stays absent, which makes save insert the row.
    for (const QString &column : editorColumns())
        row.insert(column, QVariant());
    row[QStringLiteral("GoodsTypeId")] = goodsTypeId;
    row[QStringLiteral("GoodsStock")] = 0.0;
    row[QStringLiteral("GoodsPoint")] = 0.0;
    row[QStringLiteral("riskyStock")] = 1.0;
    row[QStringLiteral("SaleAmount")] = 0.0;
    row[QStringLiteral("LastPrice")] = 0.0;
    row[QStringLiteral("BuyNowPrice")] = 0.0;
    // GoodsRules::priceDecimals reads this as two decimals.
    row[QStringLiteral("IntDef1")] = 2;
    row[QStringLiteral("BeginUpDate")] = DbValue::date(today);
    return row;
}

SqlResult save(QSqlDatabase db, GoodsRow &row, const GoodsRow &loaded)
{
    // Work on a copy, so a failed write leaves the caller's row as it was, without zeros filled in
    // and without an id.
    GoodsRow toWrite = row;
    for (const QString &column : zeroWhenEmpty) {
        // value() gives null for an absent column too, so a row meant for an update must contain
        // these four, or they are set to 0.
        if (toWrite.value(column).isNull())
            toWrite[column] = 0.0;
    }
    const QVariant id = row.value(QStringLiteral("GoodsLibId"));
    SqlValues values;
    for (const QString &column : editorColumns()) {
        if (!toWrite.contains(column))
            continue;
        // A new row writes all the columns it has. For a stored one, say stock was loaded as 5 and
        // a sale has since made it 3: if the editor still holds 5, the column is left out and the
        // 3 survives. With the default empty loaded, all columns are written.
        if (id.isNull() || !loaded.contains(column) || !sameValue(toWrite.value(column), loaded.value(column)))
            values.append({column, toWrite.value(column)});
    }
    SqlResult done;
    if (id.isNull()) {
        done = Sql::insert(db, QStringLiteral("S_GoodsLib"), values);
        if (done)
            toWrite[QStringLiteral("GoodsLibId")] = done.lastInsertId;
    } else if (values.isEmpty()) {
        // Nothing changed, so there is no column to set; this counts as a successful save.
        done.ok = true;
    } else {
        done = Sql::update(db, QStringLiteral("S_GoodsLib"), values, QStringLiteral("GoodsLibId = ?"), {id});
    }
    if (done)
        row = toWrite;
    return done;
}

Fetched<bool> numberExists(QSqlDatabase db, const QString &goodsNo)
{
    const auto found = Sql::value(db, QStringLiteral("SELECT 1 FROM S_GoodsLib WHERE GoodsNo = ? LIMIT 1"), {goodsNo});
    if (found.isFailed())
        return Fetched<bool>::failed(found.error());
    // A number that isn't found is a normal answer, false; only a failed query is reported as a
    // failure.
    return Fetched<bool>::found(found.isFound());
}

Fetched<QList<QSqlRecord>> goodsTypes(QSqlDatabase db)
{
    return Sql::select(db, QStringLiteral("SELECT GoodsTypeId, TypeName FROM S_GoodsType ORDER BY GoodsTypeId"));
}

namespace {

// The numbers of the sales with lines of the goods that match condition, in sale order.
Fetched<QStringList> salesWithLines(QSqlDatabase db, const QString &condition, const QVariantList &args)
{
    // condition becomes part of the SQL text, so it must be fixed text with a ? for each value,
    // and args must follow the order of those marks. DISTINCT lists a sale once even when several
    // of its lines match.
    const auto rows = Sql::select(db,
                                  QStringLiteral("SELECT DISTINCT m.SaleMasterID, m.SaleNo FROM S_SaleMaster m "
                                                 "JOIN S_SaleSlave s ON m.SaleNo = s.SaleNo WHERE ")
                                      + condition + QStringLiteral(" ORDER BY m.SaleMasterID"),
                                  args);
    if (rows.isFailed())
        return Fetched<QStringList>::failed(rows.error());
    QStringList out;
    for (const QSqlRecord &row : rows.value())
        out << row.value(1).toString();
    return Fetched<QStringList>::found(out);
}

} // namespace

Fetched<QStringList> salesWithoutCost(QSqlDatabase db, int goodsLibId)
{
    // The parentheses are needed because AND binds tighter than OR; without them, lines of other
    // goods with cost 0 would match too.
    return salesWithLines(db, QStringLiteral("(s.srefDef1 = 0 OR s.srefDef1 IS NULL) AND s.GoodsLibId = ?"), {goodsLibId});
}

Fetched<QStringList> salesOfGoods(QSqlDatabase db, int goodsLibId, const QDate &from, const QDate &to)
{
    QString condition = QStringLiteral("s.GoodsLibId = ?");
    QVariantList args{goodsLibId};
    if (from.isValid()) {
        condition += QStringLiteral(" AND m.SaleDate >= ?");
        args << DbValue::dayStart(from);
    }
    if (to.isValid()) {
        condition += QStringLiteral(" AND m.SaleDate < ?");
        // The upper bound is the start of the next day, exclusive: with to on the 31st, a sale
        // late that evening still counts.
        args << DbValue::dayStart(to.addDays(1));
    }
    return salesWithLines(db, condition, args);
}

SaleCostUpdate applyCostToSale(QSqlDatabase db, const QString &saleNo, int goodsLibId, const Decimal &cost,
                               CostScope scope)
{
    const QString linesText = QStringLiteral("更新销售明细：");
    const QString headerText = QStringLiteral("更新销售单出错：");
    // Opened before the first write; each failure below returns before commit, so lines and header
    // are only stored together.
    SqlTransaction transaction(db);
    if (!transaction.isActive())
        return failure(saleNo, linesText + transaction.error());

    QString sql = QStringLiteral("UPDATE S_SaleSlave SET srefDef1 = ? WHERE SaleNo = ? AND GoodsLibId = ?");
    if (scope == CostScope::LinesWithoutCost)
        sql += QStringLiteral(" AND (srefDef1 = 0 OR srefDef1 IS NULL)");
    const SqlResult lines = Sql::exec(db, sql, {cost.toDouble(), saleNo, goodsLibId});
    if (!lines)
        return failure(saleNo, linesText + lines.error);

    // Read after the update and in the same transaction, so the new cost is included. All lines of
    // the sale are read, not only this goods', because the profit belongs to the whole sale.
    const auto saleLines = Sql::select(db, QStringLiteral("SELECT SaleSlaveMoney, SaleSlaveAmount, srefDef1 "
                                                          "FROM S_SaleSlave WHERE SaleNo = ?"),
                                       {saleNo});
    if (saleLines.isFailed())
        return failure(saleNo, headerText + saleLines.error());
    // A line without any cost stays out of the profit; one whose cost is 0 counts its money.
    Decimal profit;
    bool everyLineCosted = true;
    for (const QSqlRecord &line : saleLines.value()) {
        const QVariant lineCost = line.value(2);
        // Null and 0 both clear the flag, but only null skips the line below.
        if (lineCost.isNull() || lineCost.toDouble() == 0)
            everyLineCosted = false;
        if (lineCost.isNull())
            continue;
        const Decimal money = Decimal::fromReal(line.value(0).toDouble(), moneyPlaces);
        const Decimal amount = Decimal::fromReal(line.value(1).toDouble(), quantityPlaces);
        // Money 30 for 3 pieces at cost 8 adds 30 - 24 = 6; a further line with money 10 and cost
        // 0 adds its full 10, giving 16.
        profit = profit + money - amount * Decimal::fromReal(lineCost.toDouble(), pricePlaces);
    }
    // A sum that left Decimal's range must not reach the header; returning here also drops the
    // line update.
    if (!profit.isValid())
        return failure(saleNo, headerText + QStringLiteral("profit out of range"));

    // Rounding to cents happens once, on the total, so fractions from single lines aren't lost on
    // the way.
    const SqlResult header = Sql::exec(db, QStringLiteral("UPDATE S_SaleMaster SET mrefDef1 = ?, mintDef1 = ? WHERE SaleNo = ?"),
                                       {profit.rounded(2).toDouble(), everyLineCosted ? -1 : 0, saleNo});
    if (!header)
        return failure(saleNo, headerText + header.error);
    if (!transaction.commit())
        return failure(saleNo, headerText + transaction.error());
    return {saleNo, true, {}};
}

QList<SaleCostUpdate> applyCostToSales(QSqlDatabase db, int goodsLibId, const Decimal &cost, QString *error)
{
    QList<SaleCostUpdate> out;
    // This empty result leaves error untouched, just as when no sale needs the cost.
    if (!cost.isValid() || cost.isZero())
        return out;
    const Decimal cents = cost.rounded(2);
    const auto sales = salesWithoutCost(db, goodsLibId);
    if (sales.isFailed()) {
        if (error)
            *error = sales.error();
        return out;
    }
    bool anySale = false;
    for (const QString &saleNo : sales.value()) {
        // Uses the default scope, so lines that already have a cost keep it. Each call commits by
        // itself, and a later failure doesn't undo earlier sales.
        out << applyCostToSale(db, saleNo, goodsLibId, cents);
        anySale = anySale || out.last().ok;
    }
    // Listeners are told once after the loop, and only if at least one sale was really changed.
    if (anySale)
        emit DataEvents::instance()->salesChanged();
    return out;
}

} // namespace GoodsRepository
