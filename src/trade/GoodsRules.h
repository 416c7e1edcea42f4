#pragma once

#include "GoodsRepository.h"
#include "common/Decimal.h"
#include "core/FieldProblem.h"

#include <QString>
#include <QVariant>

#include <optional>

// The rules of a goods record that the goods editor applies. Problems name the editor's
// controls by object name.
namespace GoodsRules {

// A price or quantity column read exactly (prices up to six decimals); none when empty.
std::optional<Decimal> priceOf(const QVariant &stored);

// Cost empty or 0: profit statistics will miss it.
bool costMissing(const GoodsRow &row);

// Decimals of the goods' prices from IntDef1: 3 to 6 as stored, anything else 2.
int priceDecimals(const QVariant &intDef1);
// Decimals of stock quantities from retailconfig.ini's AmountDec: 3 gives 3, anything else 2.
int amountDecimals(int amountDec);
// The display format of that many decimals: "0.00", "0.000", …
QString numberFormat(int decimals);

// Stock × purchase price to cents; an empty or unreadable value counts 0.
Decimal stockValue(const QString &stock, const QString &purchasePrice);

// Prices and quantities keep at most nine whole digits, either sign: beyond anything a shop
// sells, and a book of them stays far inside what the statistics' exact sums can add.
constexpr int maxWholeDigits = 9;
bool withinLimits(const Decimal &value);
// "数字太大了，整数部分最多9位": why a figure is refused, after the field's name.
QString tooBigReason();
// The reason as a message: "数字太大了，整数部分最多9位！".
QString tooBigText();

// A figure as these rules read a typed or imported text: the C locale's number, an exponent
// included, so "1e10" is ten digits too many rather than no number.
struct Figure {
    enum class Kind { Empty, NotNumber, TooBig, Within };
    Kind kind = Kind::Empty;
    Decimal value; // for Within, to six decimals
};
Figure readFigure(const QString &text);
// "不是数字，请检查！": why a figure that is no number is refused, after the field's name.
QString notNumberText();

// A stored price or quantity on its way into another row (a goods' cost into a sale line): its
// value to six decimals, none when the column is empty, else why it cannot go on. Text, an
// infinity or a NaN in the column (a damaged or hand-edited book) is no number: refused, never
// read as 0. A value past the limits is still read; the limits refuse it where they apply.
struct StoredFigure {
    std::optional<Decimal> value;
    QString refused; // after the field's name: notNumberText(), or tooBigText() past any Decimal
};
StoredFigure readStored(const QVariant &stored);
// The goods editor's label of a price or quantity column ("GoodsPoint": "每件送积分"); empty for
// another column.
QString fieldLabel(const QString &column);
// A goods as a refusal of one of its figures names it, before " 的" and the field: its name and
// size ("绿茶 大").
QString goodsName(const QVariant &name, const QVariant &size);
// A refusal of one of a goods' figures, the field's label and reason after its name:
// "绿茶 大 的目前库存不是数字，请检查！".
QString goodsRefusal(const QVariant &name, const QVariant &size, const QString &refused);
// The one limit of the prices, quantities, discounts and points typed into the sale and purchase
// windows and handed to their savers: label + tooBigText() when beyond it, else empty.
QString beyondLimits(const QString &label, const QString &typed);
QString beyondLimits(const QString &label, const std::optional<Decimal> &value);

struct Problem {
    FieldProblem problem;
    // A question rather than a refusal: the missing cost, answered Yes (back to the field) or
    // No (go on with missingCostAccepted).
    bool isQuestion = false;
};

// The checks of a save, in order: name, unit, retail price (0 is a price), prices and
// quantities within the limits, the missing cost, a cost above the retail price (an equal one
// is accepted).
std::optional<Problem> check(const GoodsRow &row, bool missingCostAccepted);

} // namespace GoodsRules
