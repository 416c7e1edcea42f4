#pragma once

#include "common/Decimal.h"
#include "core/Sql.h"
#include "trade/PurchaseDraft.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

#include <optional>

// Stores a new purchase and changes a saved one: each in one write transaction on the given
// connection, announced as a change of the trade data after its commit.
namespace PurchaseSaver {

// What stops a save, and the field or cell the cursor goes to.
struct Refusal {
    enum class Field { Provider, GoodsNo, Price, Cost, Amount };
    int row = -1; // -1: not a line
    Field field = Field::Provider;
    QString message;
};

// The checks in the order the editor makes them; a 0 is accepted in the number columns.
std::optional<Refusal> check(const PurchaseDraft &draft);
// The first amount, price or cost of a line past the goods' limits, or a goods' stored price or
// cost that is no number going into it (PurchaseDraft::storedRefusal): save() refuses it too, and
// a cost the save reads again from the goods the same way.
std::optional<Refusal> checkLimits(const PurchaseDraft &draft);

struct Saved {
    bool ok = false;
    QString buyNo;
    Decimal buyMoney;
    QString error; // the database's message when not ok
    explicit operator bool() const { return ok; }
};

// The number is drawn for the day inside the transaction; the lines, each goods' stock, last
// purchase price and cost (a later line of the same goods wins), then the header.
Saved save(QSqlDatabase db, const PurchaseDraft &draft, const QDate &day);
// "无法保存。\n\r\n\r" and the error.
QString failureText(const QString &error);

// A saved line out of its order: the order total and the goods' stock go down by the line;
// the goods' price and cost stay.
SqlResult deleteSavedLine(QSqlDatabase db, int buySlaveId);

// Money added to a saved order's total (negative to take it off), its price format widened to
// format when that is longer. Joins a transaction already open on db.
SqlResult addToBuyMoney(QSqlDatabase db, const QString &buyNo, const QString &format, const Decimal &amount);

// The goods' stock moved by delta, read and written as exact decimals under the write lock; an
// empty stock counts 0, so imported goods without one end at what came in, and one that is no
// number fails naming the goods (SaleEffects::moveStock). alsoSet is written with it. A goods no
// longer stored fails, or is left alone when goneIsFine.
SqlResult moveStock(QSqlDatabase db, int goodsLibId, const Decimal &delta, const SqlValues &alsoSet = {},
                    bool goneIsFine = false);

// One line added to a saved order or one of its lines changed, as the line dialog holds it. A
// new line takes amount and price (none counts 0); a change writes only what is given and
// leaves the rest of the line and of the goods as stored.
struct SavedLine {
    QString buyNo;
    int goodsLibId = 0;
    std::optional<Decimal> amount;
    std::optional<Decimal> price;  // also the goods' LastPrice
    std::optional<Decimal> cost;   // the goods' BuyNowPrice, to four decimals; none: the goods keep theirs
    std::optional<QString> remark;
    QString size; // the goods' 规格型号, kept on a new line as StrDef1
    QString priceFormat = QStringLiteral("0.00");
};

// The line dialog's boxes as text.
struct LineTexts {
    QString amount, price, cost, remark;
};
// A box whose text is no number (full-width digits are numbers), named in the message.
struct TextProblem {
    enum class Field { Amount, Price, Cost };
    Field field = Field::Amount;
    QString message; // "入库数量不是数字，请检查！"
};
// A box past the goods' limits says so by name ("进货单价数字太大了，整数部分最多9位！") first.
std::optional<TextProblem> checkLineTexts(const LineTexts &texts);
// A stored price or cost (the goods' or the line's own) as a box of the dialog shows it (SaleNumbers::storedPriceText), or,
// when it is no number, the stored text itself: checkLineTexts then refuses it by the box's name
// instead of the line taking 0.
QString storedBoxText(const QVariant &stored, int places);
// A stored quantity as the amount box shows it, or as stored when it is no number.
QString storedAmountText(const QVariant &stored);
// The given figures of a line within the goods' limits: the line saves refuse it otherwise.
std::optional<TextProblem> checkLimits(const SavedLine &line);
// What the dialog stores from its boxes as they were filled (shown) and as they are now: a new
// line its amount, price and remark, and its cost only when typed over the goods' own; a changed
// line only the boxes whose text changed. An emptied cost is no cost: the goods keep theirs.
SavedLine lineFromTexts(const LineTexts &shown, const LineTexts &now, bool adding);

struct LineSaved {
    bool ok = false;
    QString error;
    int lineId = 0; // the line's BuySlaveID
    explicit operator bool() const { return ok; }
};

// Each in one transaction: the line with money roundMoney(price × amount), the goods' last
// price, cost and stock, and the order's total and price format. A change moves stock and
// total by the difference to the line as stored, so changing a line back restores everything;
// a line whose amount and price stay keeps its stored money.
LineSaved saveAddedLine(QSqlDatabase db, const SavedLine &line);
// What is given of amount, price, cost and remark; the line's order and goods stay.
LineSaved saveChangedLine(QSqlDatabase db, int buySlaveId, const SavedLine &line);
// A stored line with its goods (GoodsNo, GoodsName, GoodsUnit, GoodsSize, IntDef1, BuyNowPrice).
Fetched<QSqlRecord> loadLine(QSqlDatabase db, int buySlaveId);

inline constexpr const char *lineCrashPoint = "purchase.line.beforeCommit";

// The saved lines' ids in order, as the editor shows them.
Fetched<QList<int>> lineIds(QSqlDatabase db, const QString &buyNo);

} // namespace PurchaseSaver
