/*
 * Writes purchases and keeps three things in step: the order's lines, its BuyMoney total, and the
 * goods' stock with their last price and cost. save stores a whole draft under a newly drawn
 * number, while saveAddedLine, saveChangedLine and deleteSavedLine alter one line of a stored
 * order and move stock and total by the difference. Each of these four works in one transaction,
 * rolls back when a step fails and emits salesChanged after the commit. moveStock and
 * addToBuyMoney open no transaction and count on the caller's. The text helpers translate between
 * the boxes of a line and a SavedLine, in which an unset field of a changed line means unchanged.
 */
#include "PurchaseSaver.h"

#include "common/CrashPoint.h"
#include "common/Money.h"
#include "common/TypedNumber.h"
#include "core/DataEvents.h"
#include "core/Database.h"
#include "core/RecordNumbers.h"
#include "trade/GoodsRules.h"
#include "trade/SaleEffects.h"
#include "trade/SaleNumbers.h"

#include <QSqlRecord>

#include <utility>

namespace PurchaseSaver {

namespace {

const QString moneyLabel = QStringLiteral("入库金额");

using SaleNumbers::stored;

// The first of a line's amount, price and cost past the goods' limits, with its refusal.
std::optional<std::pair<PurchaseDraft::Figure, QString>> firstBeyondLimits(const std::optional<Decimal> &amount,
                                                                           const std::optional<Decimal> &price,
                                                                           const std::optional<Decimal> &cost)
{
    using Figure = PurchaseDraft::Figure;
    // The order of the pairs decides which figure is reported when several are past the limits:
    // quantity, then price, then cost.
    for (const auto &[figure, value] : {std::pair{Figure::Amount, amount}, std::pair{Figure::Price, price},
                                        std::pair{Figure::Cost, cost}}) {
        const QString refused = GoodsRules::beyondLimits(PurchaseDraft::label(figure), value);
        if (!refused.isEmpty())
            return std::pair{figure, refused};
    }
    return std::nullopt;
}

Refusal::Field fieldOf(PurchaseDraft::Figure figure)
{
    using Field = Refusal::Field;
    // Cost is what remains after the two tests, so a figure added to the enum would be reported as
    // Cost until it gets a case of its own.
    return figure == PurchaseDraft::Figure::Amount ? Field::Amount : figure == PurchaseDraft::Figure::Price ? Field::Price : Field::Cost;
}

// A missing figure is written as null and so stays distinct from an entered 0.
QVariant valueOf(const std::optional<Decimal> &value)
{
    return value ? QVariant(value->toDouble()) : QVariant();
}

// The line's cost: a proposed one worked out again by its rule from the goods' stock and cost as
// stored now, under the write lock, after the lines before it moved them; a typed one as typed.
Fetched<std::optional<Decimal>> costNow(QSqlDatabase db, const PurchaseLine &line)
{
    using Result = Fetched<std::optional<Decimal>>;
    if (!line.costRule)
        return Result::found(line.cost);
    const auto goods = Sql::record(db, QStringLiteral("SELECT GoodsStock, BuyNowPrice FROM S_GoodsLib WHERE GoodsLibId = ?"),
                                   {line.goodsLibId});
    if (goods.isFailed())
        return Result::failed(goods.error());
    // A missing goods is not refused here. The line's own cost goes back, and the caller meets the
    // missing row when it moves the stock.
    if (goods.isNotFound())
        return Result::found(line.cost);
    QString refused;
    // Two lines of the same goods build on each other. From 5 in stock at 3.00, a line of 10 at
    // 6.00 gives 5.00; the next line of 15 at 7.00 then reads 15 in stock at 5.00 and gives (105 +
    // 75) / 30 = 6.00.
    const auto proposed = PurchaseDraft::proposedCostFromStored(*line.costRule, line.amount.value_or(Decimal()),
                                                                line.price.value_or(Decimal()), goods.value().value(0),
                                                                goods.value().value(1), &refused);
    if (!refused.isEmpty())
        return Result::failed(PurchaseDraft::goodsFigureText(line, PurchaseDraft::Figure::Cost, refused));
    // When the rule yields nothing, the cost the line had at entry is kept.
    return Result::found(proposed ? proposed : line.cost);
}

} // namespace

SqlResult moveStock(QSqlDatabase db, int goodsLibId, const Decimal &delta, const SqlValues &alsoSet, bool goneIsFine)
{
    const SqlResult moved = SaleEffects::moveStock(db, goodsLibId, delta, alsoSet);
    // No affected row means the goods are gone. That is an error unless the caller sets
    // goneIsFine, as the delete of a whole order does so that a vanished goods cannot block it.
    if (moved && moved.rowsAffected == 0 && !goneIsFine)
        return SqlResult::failure(QStringLiteral("商品 %1 不存在。").arg(goodsLibId));
    return moved;
}

// Returns the first problem found, with its row and field so that the caller can point at the
// cell; row -1 stands for a problem of the order as a whole. Unlike checkLimits it also demands
// that supplier, goods and figures are filled in.
std::optional<Refusal> check(const PurchaseDraft &draft)
{
    using Field = Refusal::Field;
    if (draft.providerId <= 0)
        return Refusal{-1, Field::Provider, QStringLiteral("请选择供应商！")};
    if (draft.lines.isEmpty())
        return Refusal{-1, Field::GoodsNo, QStringLiteral("请添加入库商品！")};
    for (int row = 0; row < draft.lines.size(); ++row) {
        const PurchaseLine &line = draft.lines[row];
        if (!line.hasGoods())
            return Refusal{row, Field::GoodsNo, QStringLiteral("请选择入库商品！")};
        // Before the missing figures: a stored one that is no number leaves its cell empty.
        if (const auto stored = PurchaseDraft::storedRefusal(line))
            return Refusal{row, fieldOf(stored->first), stored->second};
        if (!line.price)
            return Refusal{row, Field::Price, QStringLiteral("请填写采购单价！")};
        if (!line.cost)
            return Refusal{row, Field::Cost, QStringLiteral("不填写成本单价，销售利润统计将不准确，请填写！")};
        if (!line.amount)
            return Refusal{row, Field::Amount, QStringLiteral("请填写入库数量！")};
    }
    // Comes last, so a line with an empty cell is reported before a figure past the limits, even
    // when that figure is in an earlier row.
    return checkLimits(draft);
}

std::optional<Refusal> checkLimits(const PurchaseDraft &draft)
{
    for (int row = 0; row < draft.lines.size(); ++row) {
        const PurchaseLine &line = draft.lines[row];
        if (const auto beyond = firstBeyondLimits(line.amount, line.price, line.cost))
            return Refusal{row, fieldOf(beyond->first), beyond->second};
        // Tested here as well as in check, because save calls only this function and must not
        // store a line with a refused price or cost.
        if (const auto stored = PurchaseDraft::storedRefusal(line))
            return Refusal{row, fieldOf(stored->first), stored->second};
    }
    return std::nullopt;
}

Saved save(QSqlDatabase db, const PurchaseDraft &draft, const QDate &day)
{
    Saved saved;
    // Checked before the transaction opens, so a refusal neither takes a lock nor draws a number.
    if (const auto refusal = checkLimits(draft)) {
        saved.error = refusal->message;
        return saved;
    }
    SqlTransaction tx(db);
    if (!tx.isActive()) {
        saved.error = tx.error();
        return saved;
    }
    // For failures while the transaction is open: it undoes the lines and stock moves written so
    // far and returns saved with ok still unset.
    auto fail = [&](const QString &error) {
        tx.rollback();
        saved.error = error;
        return saved;
    };
    // Lines and header both use this number and not the draft's buyNo, which is just the proposal
    // shown during entry.
    const RecordNumbers::Drawn number = RecordNumbers::nextOrderNumber(db, RecordNumbers::Book::Purchases, day);
    if (!number)
        return fail(number.error);

    Decimal sum;
    // The lines are written before the header because the header needs their sum. Their money is
    // worked out again from quantity and price, not taken from line.money.
    for (const PurchaseLine &line : draft.lines) {
        const Decimal amount = line.amount.value_or(Decimal());
        const Decimal money = PurchaseDraft::lineMoney(amount, line.price.value_or(Decimal()));
        if (!money.isValid())
            return fail(QStringLiteral("入库金额太大，无法计算，请检查入库数量和单价！"));
        const SqlResult inserted = Sql::exec(db,
                                             QStringLiteral("INSERT INTO S_BuySlave (BuyNo, GoodsLibId, BuySlaveAmount, BuySlavePrice, "
                                                            "BuySlaveRemark, BuySlaveMoney) VALUES (?, ?, ?, ?, ?, ?)"),
                                             {number.number, line.goodsLibId, amount.toDouble(), valueOf(line.price), line.remark,
                                              money.toDouble()});
        if (!inserted)
            return fail(inserted.error);
        // Has to run before the stock is moved. With 5 in stock and 10 bought, reading afterwards
        // would find 15 and count the new goods twice in the average.
        const auto cost = costNow(db, line);
        if (!cost)
            return fail(cost.error());
        // Last price and cost go along with the stock move, so that a later line of the same goods
        // averages from the updated figures.
        const SqlResult moved = moveStock(db, line.goodsLibId, amount,
                                          {{QStringLiteral("LastPrice"), valueOf(line.price)},
                                           {QStringLiteral("BuyNowPrice"), valueOf(cost.value())}});
        if (!moved)
            return fail(moved.error);
        sum = sum + money;
    }
    const Decimal buyMoney = roundMoney(sum);
    const SqlResult header = Sql::insert(db, QStringLiteral("S_BuyMaster"),
                                         {{QStringLiteral("BuyNo"), number.number},
                                          {QStringLiteral("BuyDate"), DbValue::date(draft.buyDate)},
                                          {QStringLiteral("BuyMoney"), buyMoney.toDouble()},
                                          {QStringLiteral("GProviderID"), draft.providerId},
                                          {QStringLiteral("BuySubject"), draft.subject},
                                          {QStringLiteral("BuyRemark"), draft.remark},
                                          {QStringLiteral("StrDef1"), draft.priceFormat},
                                          {QStringLiteral("StrDef2"), draft.storedPayDate()}});
    if (!header)
        return fail(header.error);
    CrashPoint::hit(QStringLiteral("purchase.beforeCommit"));
    if (!tx.commit()) {
        saved.error = tx.error();
        return saved;
    }
    // Set only once the commit has succeeded. The caller takes number and total from here, since
    // the draft is const and still holds the proposal.
    saved.ok = true;
    saved.buyNo = number.number;
    saved.buyMoney = buyMoney;
    // Stock and costs are what the goods and sale windows show.
    emit DataEvents::instance()->salesChanged();
    return saved;
}

QString failureText(const QString &error)
{
    return QStringLiteral("无法保存。\n\r\n\r") + Database::errorText(error);
}

// Adds a signed amount to the order's stored total. It reads first and writes afterwards, so it
// belongs inside the caller's transaction, or a change made between the two would be lost.
SqlResult addToBuyMoney(QSqlDatabase db, const QString &buyNo, const QString &format, const Decimal &amount)
{
    const auto header = Sql::record(db, QStringLiteral("SELECT BuyMoney, StrDef1 FROM S_BuyMaster WHERE BuyNo = ?"), {buyNo});
    if (!header)
        return SqlResult::failure(header.isFailed() ? header.error() : QStringLiteral("入库单 %1 不存在。").arg(buyNo));
    // A total of 120.00 and an amount of -20.50 give 99.50.
    const Decimal money = roundMoney(stored(header.value().value(0), 2) + amount);
    QString kept = header.value().value(1).toString();
    // The longer format text wins, so a stored 0.00 gives way to 0.000 but not the other way
    // round. Callers without a format of their own can pass the short one and change nothing.
    if (kept.size() < format.size())
        kept = format;
    return Sql::exec(db, QStringLiteral("UPDATE S_BuyMaster SET BuyMoney = ?, StrDef1 = ? WHERE BuyNo = ?"),
                     {money.toDouble(), kept, buyNo});
}

// Removes one line of a stored order. Everything read from the line is checked before the first
// write, then total, stock and the line itself follow in one transaction.
SqlResult deleteSavedLine(QSqlDatabase db, int buySlaveId)
{
    SqlTransaction tx(db);
    if (!tx.isActive())
        return SqlResult::failure(tx.error());
    auto fail = [&](const QString &error) {
        tx.rollback();
        return SqlResult::failure(error);
    };
    // The left join finds the line even when its goods row is gone; the goods' columns serve the
    // refusal texts.
    const auto line = Sql::record(db, QStringLiteral("SELECT b.BuyNo, b.GoodsLibId, b.BuySlaveAmount, b.BuySlaveMoney, g.GoodsName, g.StrDef1 "
                                                     "FROM S_BuySlave b LEFT JOIN S_GoodsLib g ON g.GoodsLibId = b.GoodsLibId "
                                                     "WHERE b.BuySlaveID = ?"),
                                  {buySlaveId});
    if (!line)
        return fail(line.isFailed() ? line.error() : QStringLiteral("该记录已经不存在。"));
    const QSqlRecord &r = line.value();
    const auto quantity = SaleEffects::lineFigure(r.value(2), PurchaseDraft::label(PurchaseDraft::Figure::Amount), r.value(4), r.value(5));
    if (!quantity)
        return fail(quantity.error());
    // The order's total drops by the line's money as stored: one that is no number is never read as 0.
    if (const QString refused = GoodsRules::readStored(r.value(3)).refused; !refused.isEmpty())
        return fail(GoodsRules::goodsRefusal(r.value(4), r.value(5), moneyLabel + refused));
    const SqlResult total = addToBuyMoney(db, r.value(0).toString(), QStringLiteral("0.00"), -stored(r.value(3), 2));
    if (!total)
        return fail(total.error);
    // Takes out the quantity the line brought in. No price or cost is passed along, so deleting a
    // line does not bring back the figures the goods had before the purchase.
    const SqlResult stock = moveStock(db, r.value(1).toInt(), -quantity.value());
    if (!stock)
        return fail(stock.error);
    const SqlResult removed = Sql::exec(db, QStringLiteral("DELETE FROM S_BuySlave WHERE BuySlaveID = ?"), {buySlaveId});
    if (!removed)
        return fail(removed.error);
    if (!tx.commit())
        return SqlResult::failure(tx.error());
    emit DataEvents::instance()->salesChanged();
    return SqlResult::success(1);
}

namespace {

LineSaved lineFailed(SqlTransaction &tx, const QString &error)
{
    tx.rollback();
    LineSaved saved;
    saved.error = error;
    return saved;
}

// The goods' stock, last price and cost as given, the order's total and format, then the
// commit; the line is written.
LineSaved finishLine(QSqlDatabase db, SqlTransaction &tx, const SavedLine &line, const Decimal &amountDelta,
                     const Decimal &moneyDelta, int lineId)
{
    // Collects only the figures that are set. An unset price or cost is left out entirely, so the
    // goods keep theirs and are not overwritten with null.
    SqlValues prices;
    if (line.price)
        prices.append({QStringLiteral("LastPrice"), line.price->toDouble()});
    // Kept to four decimals, the same precision parseCost gives a typed cost.
    if (line.cost)
        prices.append({QStringLiteral("BuyNowPrice"), line.cost->rounded(4).toDouble()});
    // Called even when the quantity did not change: with a delta of 0 the stock stays put, but a
    // new price or cost still has to reach the goods.
    const SqlResult moved = moveStock(db, line.goodsLibId, amountDelta, prices);
    if (!moved)
        return lineFailed(tx, moved.error);
    const SqlResult total = addToBuyMoney(db, line.buyNo, line.priceFormat, moneyDelta);
    if (!total)
        return lineFailed(tx, total.error);
    CrashPoint::hit(QString::fromLatin1(lineCrashPoint));
    if (!tx.commit()) {
        LineSaved saved;
        saved.error = tx.error();
        return saved;
    }
    emit DataEvents::instance()->salesChanged();
    LineSaved saved;
    saved.ok = true;
    saved.lineId = lineId;
    return saved;
}

const QString tooLargeText = QStringLiteral("入库金额太大，无法计算，请检查入库数量和单价！");

// For refusals that come before a transaction is opened, so there is nothing to roll back;
// lineFailed is its counterpart for the time after.
LineSaved lineRefused(const QString &message)
{
    LineSaved saved;
    saved.error = message;
    return saved;
}

} // namespace

std::optional<TextProblem> checkLimits(const SavedLine &line)
{
    const auto beyond = firstBeyondLimits(line.amount, line.price, line.cost);
    if (!beyond)
        return std::nullopt;
    // The figure is carried over by its number, so TextProblem::Field must list Amount, Price and
    // Cost in the same order as PurchaseDraft::Figure. checkLineTexts makes the same conversion
    // the other way.
    return TextProblem{TextProblem::Field(int(beyond->first)), beyond->second};
}

LineSaved saveAddedLine(QSqlDatabase db, const SavedLine &line)
{
    if (const auto problem = checkLimits(line))
        return lineRefused(problem->message);
    SqlTransaction tx(db);
    if (!tx.isActive())
        return lineFailed(tx, tx.error());
    SavedLine added = line;
    // On an added line a missing quantity or price is stored as 0, whereas on a changed line it
    // means unchanged. The cost stays unset if it was not given, and finishLine then leaves the
    // goods' cost alone.
    added.amount = line.amount.value_or(Decimal());
    added.price = line.price.value_or(Decimal());
    const Decimal money = PurchaseDraft::lineMoney(*added.amount, *added.price);
    if (!money.isValid())
        return lineFailed(tx, tooLargeText);
    const SqlResult inserted = Sql::insert(db, QStringLiteral("S_BuySlave"),
                                           {{QStringLiteral("BuyNo"), line.buyNo},
                                            {QStringLiteral("GoodsLibId"), line.goodsLibId},
                                            {QStringLiteral("BuySlaveAmount"), added.amount->toDouble()},
                                            {QStringLiteral("BuySlavePrice"), added.price->toDouble()},
                                            {QStringLiteral("BuySlaveRemark"), line.remark.value_or(QString())},
                                            {QStringLiteral("BuySlaveMoney"), money.toDouble()},
                                            {QStringLiteral("StrDef1"), line.size}});
    if (!inserted)
        return lineFailed(tx, inserted.error);
    // The order held nothing of this line before, so its full quantity and money are the
    // differences to apply. The id from the insert is handed back as lineId.
    return finishLine(db, tx, added, *added.amount, money, inserted.lastInsertId.toInt());
}

// Changes only the fields that are set in line. The old row is read first, and stock and total
// then move by the difference between old and new.
LineSaved saveChangedLine(QSqlDatabase db, int buySlaveId, const SavedLine &line)
{
    if (const auto problem = checkLimits(line))
        return lineRefused(problem->message);
    SqlTransaction tx(db);
    if (!tx.isActive())
        return lineFailed(tx, tx.error());
    // Read inside the transaction, so that the differences are taken from what is stored now and
    // not from what was on screen when editing began.
    const auto was = Sql::record(db, QStringLiteral("SELECT b.BuyNo, b.GoodsLibId, b.BuySlaveAmount, b.BuySlavePrice, b.BuySlaveMoney, "
                                                    "g.GoodsName, g.StrDef1 FROM S_BuySlave b "
                                                    "LEFT JOIN S_GoodsLib g ON g.GoodsLibId = b.GoodsLibId WHERE b.BuySlaveID = ?"),
                                 {buySlaveId});
    if (!was)
        return lineFailed(tx, was.isFailed() ? was.error() : QStringLiteral("该记录已经不存在。"));
    const QSqlRecord &r = was.value();
    // What the change reads of the line as stored: one that is no number is never read as 0.
    const std::pair<int, QString> read[] = {{2, PurchaseDraft::label(PurchaseDraft::Figure::Amount)},
                                            {3, PurchaseDraft::label(PurchaseDraft::Figure::Price)},
                                            {4, moneyLabel}};
    for (const auto &[column, label] : read) {
        // The stored price is needed only if the quantity is new and the price is not. The stored
        // quantity and money are needed when either is new, for the product or the difference. A
        // change of just the remark or the cost therefore goes through even if the stored figures
        // are no numbers.
        const bool used = column == 3 ? line.amount && !line.price : line.amount || line.price;
        if (const QString refused = GoodsRules::readStored(r.value(column)).refused; used && !refused.isEmpty())
            return lineFailed(tx, GoodsRules::goodsRefusal(r.value(5), r.value(6), label + refused));
    }
    const Decimal oldAmount = stored(r.value(2));
    const Decimal oldMoney = stored(r.value(4), 2);
    SqlValues columns;
    // Starts at the old money, so that a change of neither quantity nor price gives a difference
    // of 0 for the order's total.
    Decimal money = oldMoney;
    // A line stored as 10 at 2.50 has 25.00. With the quantity changed to 12 the money becomes
    // 30.00, and finishLine gets +2 for the stock and +5.00 for the total.
    if (line.amount || line.price) {
        // The money follows a new amount or price, from the other as stored.
        money = PurchaseDraft::lineMoney(line.amount.value_or(oldAmount),
                                         line.price.value_or(stored(r.value(3), SaleNumbers::pricePlaces)));
        if (!money.isValid())
            return lineFailed(tx, tooLargeText);
        columns.append({QStringLiteral("BuySlaveMoney"), money.toDouble()});
    }
    if (line.amount)
        columns.append({QStringLiteral("BuySlaveAmount"), line.amount->toDouble()});
    if (line.price)
        columns.append({QStringLiteral("BuySlavePrice"), line.price->toDouble()});
    if (line.remark)
        columns.append({QStringLiteral("BuySlaveRemark"), *line.remark});
    // The columns are empty when just the cost was changed, since the cost belongs to the goods
    // and not to the line. The update is skipped then, but finishLine still runs.
    if (!columns.isEmpty()) {
        const SqlResult written = Sql::update(db, QStringLiteral("S_BuySlave"), columns, QStringLiteral("BuySlaveID = ?"), {buySlaveId});
        if (!written)
            return lineFailed(tx, written.error);
    }
    // Order number and goods are taken from the stored row, so stock and total move where the line
    // really belongs, whatever the caller put into these two fields.
    SavedLine changed = line;
    changed.buyNo = r.value(0).toString();
    changed.goodsLibId = r.value(1).toInt();
    return finishLine(db, tx, changed, line.amount ? *line.amount - oldAmount : Decimal(), money - oldMoney, buySlaveId);
}

// Checks the boxes in the order quantity, price, cost and returns the first problem. It is needed
// ahead of lineFromTexts, where unreadable text would silently become an unset field.
std::optional<TextProblem> checkLineTexts(const LineTexts &texts)
{
    using Field = TextProblem::Field;
    const std::pair<Field, const QString *> boxes[] = {{Field::Amount, &texts.amount}, {Field::Price, &texts.price},
                                                       {Field::Cost, &texts.cost}};
    for (const auto &[field, text] : boxes) {
        const auto figure = PurchaseDraft::Figure(int(field));
        if (const QString refused = PurchaseDraft::typedBeyondLimits(figure, *text); !refused.isEmpty())
            return TextProblem{field, refused};
        // A blank box passes: leaving a figure out is allowed here, and only text that cannot be
        // read as a number is refused.
        if (!text->trimmed().isEmpty() && !TypedNumber::parse(*text))
            return TextProblem{field, PurchaseDraft::label(figure) + QStringLiteral("不是数字，请检查！")};
    }
    return std::nullopt;
}

// A figure that cannot be read is shown raw, so the user sees what is stored. As long as the box
// is left alone, lineFromTexts finds both texts equal and does not pass it on for a changed line.
QString storedBoxText(const QVariant &stored, int places)
{
    if (!GoodsRules::readStored(stored).refused.isEmpty())
        return stored.toString();
    return SaleNumbers::storedPriceText(stored, places);
}

// The parameter is not called stored, as it is in storedBoxText, because that name would hide the
// function called in the last line.
QString storedAmountText(const QVariant &value)
{
    if (!GoodsRules::readStored(value).refused.isEmpty())
        return value.toString();
    return stored(value).shortestText();
}

// Compares the texts the boxes opened with to those they hold now. When adding, quantity, price
// and remark are taken in any case; the cost counts only if its text differs.
SavedLine lineFromTexts(const LineTexts &shown, const LineTexts &now, bool adding)
{
    SavedLine line;
    // Texts are compared, not numbers, so 2.5 retyped as 2.50 counts as a change and is written
    // again with the same value.
    const auto given = [adding](const QString &before, const QString &after) { return adding || before != after; };
    // An emptied box parses to none. On a changed line that leaves the stored quantity as it is;
    // on an added line it is stored as 0.
    if (given(shown.amount, now.amount))
        line.amount = PurchaseDraft::parseAmount(now.amount);
    if (given(shown.price, now.price))
        line.price = PurchaseDraft::parsePrice(now.price);
    // A cost proposed from the goods is theirs already; one emptied says nothing.
    if (shown.cost != now.cost)
        line.cost = PurchaseDraft::parseCost(now.cost);
    // Unlike the figures, an emptied remark is still set, as empty text, and so clears the stored
    // one.
    if (given(shown.remark, now.remark))
        line.remark = now.remark;
    return line;
}

Fetched<QSqlRecord> loadLine(QSqlDatabase db, int buySlaveId)
{
    // The inner join makes a line whose goods row is gone come back as not found, the same as a
    // deleted line.
    return Sql::record(db, QStringLiteral("SELECT S_BuySlave.*, S_GoodsLib.GoodsNo, S_GoodsLib.GoodsName, S_GoodsLib.GoodsUnit, "
                                          "S_GoodsLib.StrDef1 AS GoodsSize, S_GoodsLib.IntDef1, S_GoodsLib.BuyNowPrice "
                                          "FROM S_BuySlave, S_GoodsLib WHERE S_BuySlave.GoodsLibId = S_GoodsLib.GoodsLibId "
                                          "AND S_BuySlave.BuySlaveID = ?"),
                       {buySlaveId});
}

// The ids come in the order in which loadSaved lists the lines. An unknown order number gives a
// found but empty list, just as an order without lines does.
Fetched<QList<int>> lineIds(QSqlDatabase db, const QString &buyNo)
{
    const auto rows = Sql::select(db, QStringLiteral("SELECT BuySlaveID FROM S_BuySlave WHERE BuyNo = ? ORDER BY BuySlaveID"), {buyNo});
    if (rows.isFailed())
        return Fetched<QList<int>>::failed(rows.error());
    QList<int> ids;
    for (const QSqlRecord &row : rows.value())
        ids << row.value(0).toInt();
    return Fetched<QList<int>>::found(ids);
}

} // namespace PurchaseSaver
