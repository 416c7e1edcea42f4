#pragma once

#include "common/Decimal.h"
#include "core/Sql.h"
#include "trade/SaleEffects.h"

#include <QDate>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// Adding, changing and deleting one line of a saved sale. Each change is one transaction that
// moves the goods' stock and sold quantity, the sale's total, profit and price format, the
// customer's points, and recomputes the sale's payment state from its stored lines, so all of it
// is written or none.
namespace SavedSaleLines {

// A line as the line window holds it.
struct Line {
    QString saleNo;
    int goodsId = 0;
    Decimal quantity;
    Decimal price;
    std::optional<Decimal> discount; // none: no discount
    Decimal money;
    Decimal points;   // stored as typed
    QString remark;
    QString size;     // the goods' size (规格)
    std::optional<Decimal> unitCost; // S_SaleSlave.srefDef1; none: stored empty, as the sale editor stores it
    QString costRefused; // why the goods' stored cost could not be taken (GoodsRules::readStored)
    QString priceRefused; // why the goods' stored price could not be taken, while no price was typed
    QString priceFormat = QStringLiteral("0.00");
};

// The line window's figures, named as it labels them, each held to the goods' limits.
// The unit cost comes from the goods and has no box of its own.
enum class Box { Amount, Price, Discount, Money, Points, Cost };
struct LimitRefusal {
    Box box;
    QString message; // "销售价数字太大了，整数部分最多9位！"
};
QString label(Box box);
// The boxes' texts as typed, in the order amount, price, discount, money, points.
std::optional<LimitRefusal> checkLimits(const QStringList &typed);
// The line as it goes to be stored, its refused price or cost included ("成本单价不是数字，请检查！"):
// the saves refuse it with the message too.
std::optional<LimitRefusal> checkLimits(const Line &line);

struct Result {
    bool ok = false;
    QString error;
    int lineId = 0; // the new line's SaleSlaveID after an add
    Decimal points; // what the customer's NowPoint moved by
    explicit operator bool() const { return ok; }
};

// The sale's header and customer moved by the given deltas inside the caller's transaction:
// SaleMoney and profit (mrefDef1) rounded to cents, a longer price format widens StrDef1, and the
// points delta moves NowPoint and TotalPoint of the sale's customer as stored now.
SqlResult adjustSavedTotals(QSqlDatabase db, const QString &saleNo, const QString &priceFormat, const Decimal &profitDelta,
                            const Decimal &moneyDelta, const SaleEffects::Points &pointsDelta);

// Each change gives back exactly what the line's save took (its stored quantity, money and
// profit) and takes the new line's, so stock, sold quantity and totals return to the last digit
// when a line is changed back or deleted. The customer moves by what the sale's lines book after
// the change less what they booked before (SaleEffects::Points), the rule the sale's save and
// its delete follow, so no sequence of changes makes or loses a point.
Result saveAddedLine(QSqlDatabase db, const Line &line, const QDate &today);
// Quantity, price, discount, money, points and texts of the stored line; its goods stay.
Result saveChangedLine(QSqlDatabase db, int lineId, const Line &line, const QDate &today);
Result deleteLine(QSqlDatabase db, int lineId, const QDate &today);

// A stored line with its goods (GoodsNo, GoodsName, GoodsUnit, GoodsPoint, IntDef1).
Fetched<QSqlRecord> loadLine(QSqlDatabase db, int lineId);
// The SaleSlaveIDs of a sale's lines in the order they are shown.
Fetched<QList<int>> lineIds(QSqlDatabase db, const QString &saleNo);
// The goods whose number is exactly that, by id.
Fetched<QList<int>> goodsWithNumber(QSqlDatabase db, const QString &goodsNo);

// "0.00", or "0." and `decimals` zeros for goods priced finer.
QString priceFormatFor(const QVariant &decimals);

// The line window's arithmetic on the texts of its boxes, in exact decimals. Money is price ×
// quantity × discount rounded once at the end (2 × 10.00 × 0.875 is 17.50); a quantity or price
// that does not parse counts 0, an empty or unreadable discount 1. Invalid when it does not fit.
Decimal lineMoney(const QString &quantity, const QString &price, const QString &discount);
// A typed discount: empty counts 1, unreadable -1; valid only from 0 to 1.
Decimal typedDiscount(const QString &discount);
inline bool discountInRange(const Decimal &discount) { return discount >= Decimal() && discount <= Decimal::fromInt(1); }

// What a typed money does to the discount.
struct DiscountFromMoney {
    enum class Kind { Keep, OutOfRange, Clear, Set };
    Kind kind = Kind::Keep;
    Decimal discount = Decimal::fromInt(1);
};
DiscountFromMoney discountForMoney(const QString &quantity, const QString &price, const QString &money);

inline constexpr const char *crashPoint = "sale.line.beforeCommit";

} // namespace SavedSaleLines
