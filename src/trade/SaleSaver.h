#pragma once

#include "common/Decimal.h"
#include "core/Sql.h"
#include "trade/SaleDraft.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

// Stores a new sale: lines, stock and sold quantities, profit, the customer's points and dates,
// the header and the first receipt, all in one write transaction on the given connection.
namespace SaleSaver {

// A line that stops the save, and the cell the cursor goes to.
struct LineRefusal {
    enum class Cell { GoodsNo, Price, Amount, Discount, Money, Points, Cost };
    int row = -1;
    Cell cell = Cell::GoodsNo;
    QString message;
};

// "请添加销售商品！" without lines, else the first line without goods, price or quantity, or with
// a figure past the goods' limits (checkLimits).
std::optional<LineRefusal> checkLines(const SaleDraft &draft);
// The first figure of a line past the goods' limits, named by its column, or a goods' stored price
// or cost that is no number ("<name> <size> 的成本单价不是数字，请检查！"): save() refuses it too.
std::optional<LineRefusal> checkLimits(const SaleDraft &draft);
// One warning per line whose unit cost rounds to 0 ("<name> <size> 的成本单价没有填写，…"),
// none when ProfitChk is set; a refused cost is no missing one.
QStringList costWarnings(const SaleDraft &draft);
// The warning of one goods whose unit cost is none or rounds to 0, else empty.
QString costWarning(const QString &goodsName, const QString &size, const std::optional<Decimal> &cost);

// A value typed into a pick list that is not in it is added, and the whole list written.
// Returns the list as it is now; an unwritable file leaves the items grown all the same.
QStringList growPickList(const QString &path, const QStringList &items, const QString &typed);

struct Saved {
    bool ok = false;
    QString saleNo;
    Decimal saleMoney;
    QString error; // the database's message when not ok
    explicit operator bool() const { return ok; }
};

// The number is drawn for the Clock's today inside the transaction, whatever SaleDate says. The customer's
// points are read and written inside it too, so a change made meanwhile on another connection
// is added to, not overwritten. Emits nothing: the caller reports the change.
Saved save(QSqlDatabase db, const SaleDraft &draft);
// What the editor says when a save failed; the sale stays in it either way.
QString failureText(const QString &error);

// The checks after a save, on what the database now holds, against the total the sale was
// saved with.
struct TotalsCheck {
    bool recomputed = false; // the stored total's whole part differed from the lines' sum
    bool mismatch = false;   // "销售金额计算出错，请核对！": the stored lines no longer make the saved total
    Decimal due;             // the lines' sum to cents, 应收 of the change calculator
    QString error;
};
TotalsCheck checkStoredTotals(QSqlDatabase db, const QString &saleNo, const Decimal &savedTotal, const QDate &today);

} // namespace SaleSaver
