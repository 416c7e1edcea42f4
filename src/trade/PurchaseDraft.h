#pragma once

#include "common/Decimal.h"
#include "core/Sql.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

#include <optional>
#include <utility>

// How the unit cost of a purchase line is proposed when its quantity or price is entered.
enum class CostRule {
    WeightedAverage = 1, // 加权平均
    PurchasePrice = 2,   // 进货单价
    PreviousCost = 3,    // 上次成本单价
    Manual = 4,          // 手工输入
};

// One line of a purchase being entered.
struct PurchaseLine {
    int goodsLibId = 0; // 0: no goods yet
    QString goodsNo;
    QString goodsBar;
    QString goodsName;
    QString goodsUnit;
    QString size; // 规格型号, the goods' StrDef1
    QString remark;
    std::optional<Decimal> amount;
    std::optional<Decimal> price;
    std::optional<Decimal> cost; // becomes the goods' BuyNowPrice
    // The rule that proposed cost; none when it was typed. A proposed cost is worked out again
    // at saving from the goods as stored then: the stock seen when the line was entered may
    // have changed on another station since.
    std::optional<CostRule> costRule;
    Decimal money;
    // The goods' stock and unit cost when it was put on the line, to cents; none when not above 0.
    std::optional<Decimal> stockAtFill; // StrDef2
    std::optional<Decimal> costAtFill;  // StrDef3
    // Why the goods' stored last price or unit cost could not be read (GoodsRules::readStored),
    // after the field's name; empty when it could. Neither is taken as 0: the price stops the line
    // until one is typed, the cost while a rule that reads it proposes the line's cost.
    QString priceRefused;
    QString costRefused;

    bool hasGoods() const { return goodsLibId > 0; }
};

// A purchase while it is entered, or a saved one shown: the header, the lines and the rules that
// change them. No widgets and no storing: the purchase editor shows it, PurchaseSaver stores it.
class PurchaseDraft
{
public:
    // Header.
    QString buyNo;
    QDate buyDate;
    int providerId = 0; // 0: none chosen
    QString subject;    // BuySubject
    QString remark;     // BuyRemark
    QString payDate;    // StrDef2 as shown, "yyyy-MM-dd"; empty: not paid
    QString priceFormat = QStringLiteral("0.00");
    Decimal buyMoney;   // a saved order's stored total

    CostRule rule = CostRule::WeightedAverage;
    QList<PurchaseLine> lines;

    // A new order dated and paid today with one empty line. The number is drawn at saving;
    // until then it shows the proposal.
    static PurchaseDraft start(const QDate &today, CostRule rule, const QString &proposedNumber);
    // A saved order with its lines in the order they were written, costs as the goods have them now.
    static Fetched<PurchaseDraft> loadSaved(QSqlDatabase db, const QString &buyNo);

    // costconfig.ini [COST] DefaultStyle; anything outside 1 to 4 reads as 加权平均.
    static QString costConfigFileName() { return QStringLiteral("costconfig.ini"); }
    static CostRule ruleOf(int number);
    static CostRule loadCostRule(const QString &path);
    static bool saveCostRule(const QString &path, CostRule rule);

    // The cost a line gets from the rule; none: it keeps the one it has.
    static std::optional<Decimal> proposedCost(CostRule rule, const Decimal &amount, const Decimal &price,
                                               const Decimal &stock, const Decimal &oldCost);
    // Whether the rule reads the goods' old cost for these figures.
    static bool readsOldCost(CostRule rule, const Decimal &amount, const Decimal &price, const Decimal &stock);
    // The same from the goods' stock and cost as stored (to cents, counted only above 0). A stored
    // cost that is no number, where the rule reads it, proposes none and says why in *refused.
    static std::optional<Decimal> proposedCostFromStored(CostRule rule, const Decimal &amount, const Decimal &price,
                                                         const QVariant &stock, const QVariant &oldCost,
                                                         QString *refused = nullptr);
    // roundMoney(amount × price).
    static Decimal lineMoney(const Decimal &amount, const Decimal &price);

    // The texts of the number columns: unreadable text counts as empty.
    static std::optional<Decimal> parseAmount(const QString &text);
    static std::optional<Decimal> parsePrice(const QString &text);
    // Costs are kept to four decimals.
    static std::optional<Decimal> parseCost(const QString &text);

    // The figures typed into a line, named as the grid titles them.
    enum class Figure { Amount, Price, Cost };
    static QString label(Figure figure);
    // A typed text (full-width digits read as ASCII) past the goods' limits: its refusal, else empty.
    static QString typedBeyondLimits(Figure figure, const QString &text);
    // A goods' stored figure that cannot go into the line: its refusal by the goods' name, such as
    // "绿茶 大 的成本单价不是数字，请检查！" (priceRefused, costRefused where the line's rule reads it).
    static std::optional<std::pair<Figure, QString>> storedRefusal(const PurchaseLine &line);
    static QString goodsFigureText(const PurchaseLine &line, Figure figure, const QString &refused);

    // The goods row copied into the line at its last purchase price, its stock and cost noted; a
    // stored price or cost that is no number is noted as refused, not taken.
    void fillLine(int row, const QSqlRecord &goods);
    // A new quantity or price: the money follows and the rule in force proposes the cost. A text
    // past the goods' limits changes nothing and gives back its refusal; else empty.
    QString setAmount(int row, const QString &text);
    QString setPrice(int row, const QString &text);
    QString setCost(int row, const QString &text);
    void setRemark(int row, const QString &text);

    int appendLine();
    void removeLine(int row);

    // The sum of the line money to cents: BuyMoney.
    Decimal total() const;
    Decimal amountSum() const;

    // The payment date as stored: null when empty, a day as a date, other text as typed.
    QVariant storedPayDate() const;
    static QString shownPayDate(const QVariant &stored);
    // "已付款" / "未付款" after the payment date's text.
    static QString payLabel(const QString &payDateText);
    // The header fields a saved order may change (修改): date, supplier, subject, remark and payment date.
    SqlResult saveHeaderChange(QSqlDatabase db) const;

private:
    void applyCostRule(PurchaseLine &line);
};
