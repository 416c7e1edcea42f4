#pragma once

#include "common/Decimal.h"
#include "core/Sql.h"
#include "trade/GoodsRules.h"
#include "trade/RetailConfig.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

#include <optional>

// One line of a sale being entered.
struct SaleLine {
    int goodsLibId = 0; // 0: no goods yet
    QString goodsNo;
    QString goodsBar;
    QString goodsName;
    QString goodsUnit;
    QString size;   // 规格型号, the goods' StrDef1
    QString remark; // SaleSlaveRemark
    Decimal goodsPoint; // points of one piece
    QString pointRefused; // why the goods' stored points of one piece could not be taken: the line is refused
    std::optional<Decimal> amount;
    std::optional<Decimal> price;
    QString priceRefused; // why the goods' stored price could not be taken: refused until one is typed
    std::optional<Decimal> discount; // none: no discount
    Decimal money;
    Decimal points;
    std::optional<Decimal> cost; // srefDef1, the unit cost when the line was filled
    QString costRefused;         // why the goods' stored cost could not be taken: the line is refused
    QString lastPrice;           // 上次单价, shown only

    bool hasGoods() const { return goodsLibId > 0; }
};

// The customer of a sale, as the editor reads it.
struct SaleCustomer {
    int customId = 0;
    QString show; // company + name
    int priceMode = 0;  // MyInt1: 0 retail, 1 wholesale
    QString cardType;   // AlarmContent
    QString nowPoint;   // NowPoint as stored
    QString name;
    QString sex;
    QString position;
    QString mobile;
    int classId = 0;
    QString className;
    QString remainMoney;
    QString remainCount;
    QString cardPass; // Base64; empty: a deduction asks no password

    static Fetched<SaleCustomer> load(QSqlDatabase db, int customId);
};

// What a saved sale has had deducted from its member's stored value.
struct SaleDeducted {
    Decimal saleMoney;
    Decimal decMoney;
    qint64 decCounter = 0;

    static Fetched<SaleDeducted> load(QSqlDatabase db, const QString &saleNo);
    // What is left to deduct: roundMoney(SaleMoney - DecMoney).
    Decimal remaining() const;
};

// A new sale while it is entered: the header, the lines and every rule that changes them. No
// widgets: the sale editor shows it and hands it edits; the saver stores it.
class SaleDraft
{
public:
    enum class Edit {
        Applied,
        Unchanged,        // the text did not parse; nothing changed
        DiscountRange,    // "折扣必须是0和1之间的小数！": nothing changed
        MoneyDiscountRange, // the discount the typed money implies is out of range; the money stays
        TooLarge,         // the line's money or points would not fit: nothing changed
        BeyondLimits,     // a figure past the goods' limits: nothing changed; refusal() names it
    };

    // The figures a cashier types into a line, named as the grid titles them.
    enum class Figure { Amount, Price, Discount, Money, Points, Cost };
    static QString label(Figure figure);
    // What the last edit refused as BeyondLimits: "单价数字太大了，整数部分最多9位！".
    QString refusal() const { return m_refusal; }

    // Header.
    QString saleNo;
    QDate saleDate;
    int customId = 0; // 0: none chosen
    QString howSend;
    QString howPay;
    QString salesperson; // StrDef2
    QDate invoiceDate;
    QString contractNo;
    QString remark;
    QDate sendDate; // 完成收款日期; invalid: not yet paid
    int priceMode = 0; // mintDef2: 0 零售, 1 批发
    QString cardType;  // StrDef3
    Decimal fees;      // mrefDef2

    RetailConfig config;
    QString priceFormat = QStringLiteral("0.00");

    QList<SaleLine> lines;

    static QString defaultPayFileName() { return QStringLiteral("DefaultPay.ini"); }
    static QString smsTemplateFileName() { return QStringLiteral("smstemplate.txt"); }

    // A new sale dated today: paid today unless unpaidByDefault (DefaultPay.ini is present),
    // one empty line, the proposed number, the customer's price mode and card type.
    static SaleDraft start(const RetailConfig &config, const QDate &today, bool unpaidByDefault,
                           const std::optional<SaleCustomer> &customer, const QString &proposedNumber);

    // Quantities as "0", "0.000" or "0.00" after AmountDec.
    // A stored sale with its lines in the order they were written, for showing it.
    static Fetched<SaleDraft> loadSaved(QSqlDatabase db, const QString &saleNo, const RetailConfig &config);
    // The header fields a saved sale may change (修改): date, delivery, payment, salesperson,
    // remark, invoice date, contract number and price mode.
    SqlResult saveHeaderChange(QSqlDatabase db) const;

    static QString amountFormat(int amountDec);
    QString amountFormat() const { return amountFormat(config.amountDec); }
    static int decimalsOf(const QString &format);

    // The customer chosen in the picker: card type and price mode follow; lines keep their prices.
    void setCustomer(const SaleCustomer &customer);
    // 零售 (0) or 批发 (1): the presets of delivery and payment follow when configured.
    void applyPriceMode(int mode);

    // The texts read as money: four decimals.
    static std::optional<Decimal> parseCurrency(const QString &text);
    // A unit price or cost: as many decimals as a goods' price may have.
    static std::optional<Decimal> parsePrice(const QString &text);
    // roundMoney(roundMoney(discount) * price * amount), the product first taken to four decimals.
    // Empty or unreadable amount or price count 0, discount 1. Invalid when it does not fit.
    static Decimal calcLineMoney(const QString &amount, const QString &price, const QString &discount);

    Edit setAmount(int row, const QString &text);
    Edit setPrice(int row, const QString &text);
    Edit setDiscount(int row, const QString &text);
    Edit setMoney(int row, const QString &text);
    // Typed points, kept to cents; unreadable text changes nothing.
    Edit setPoints(int row, const QString &text);
    void setRemark(int row, const QString &text);
    // A repeated scan: one more piece on the line.
    Edit addOne(int row);

    int appendLine();
    void removeLine(int row);
    // The first line holding that goods, or -1.
    int lineOfGoods(int goodsLibId) const;

    // The goods row (S_GoodsLib) copied into the line at the price of the current mode, one piece;
    // a stored price or cost that is no number is noted as refused, not taken.
    void fillLine(int row, const QSqlRecord &goods, const QString &lastPrice);
    // The goods' price of the current mode as stored, or why it cannot be taken.
    GoodsRules::StoredFigure priceOf(const QSqlRecord &goods) const;
    // Widens the price format to the goods' price decimals; never narrows it.
    void widenPriceFormat(const QVariant &intDef1) { priceFormat = widenPriceFormat(priceFormat, intDef1); }
    // The wider of format and the format of a goods' price decimals (IntDef1; none: format).
    static QString widenPriceFormat(const QString &format, const QVariant &intDef1);

    // Footer sums.
    Decimal moneySum() const;
    Decimal amountSum() const;
    Decimal pointsSum() const;
    // SaleMoney: the money sum as two decimals.
    Decimal total() const { return moneySum().rounded(2); }
    Decimal received() const { return sendDate.isValid() ? total() : Decimal(); }
    Decimal notReceived() const { return sendDate.isValid() ? Decimal() : total(); }

    // Every line's money scaled to the new total, four decimals kept; false without goods money.
    bool applyBatchTotal(const Decimal &newTotal);

    // "绿茶2盒(赠品)，红茶1盒"
    QString goodsDetailText() const;

    static QString makeSalutation(const QString &name, const QString &sex, int nameType, const QString &position);
    // The template with [称呼], [目前积分], [积分], [金额] and [产品明细] filled.
    QString thankYouText(const QString &templ, const SaleCustomer &customer) const;
    // smstemplate.txt with its lines joined; empty when missing.
    static QString loadSmsTemplate(const QString &path);

    // The unit price the customer actually paid for the goods on the sale with the highest
    // number, as its shortest text; empty when never sold to them.
    static Fetched<QString> lastPrice(QSqlDatabase db, int customId, int goodsLibId);

    static QString moneyText(const Decimal &value) { return value.toText(2); }
    // Shown when a line's money would not fit.
    static QString tooLargeText() { return QStringLiteral("销售金额太大，无法计算，请检查销售数量和单价！"); }

private:
    static std::optional<Decimal> parseTo(const QString &text, int places);
    Edit commit(int row, const SaleLine &changed);
    // True, with the refusal kept, when the typed text is past the goods' limits.
    bool beyondLimits(Figure figure, const QString &text);

    QString m_refusal;
};
