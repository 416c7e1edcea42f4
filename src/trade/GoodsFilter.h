#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

// The boxes of the goods search, as typed.
struct GoodsSearch {
    QString name;    // 产品名称, contained
    QString goodsNo; // 货号, contained
    QString pinyin;  // 拼音简称, contained
    QString size;    // 规格型号, contained
    QString barcode; // 条码, exact
    bool lowStock = false; // at or below the warning level, where one is set
    bool inStock = false;  // stock above 0
};

// Which goods the catalogue lists, as conditions with bound values. Other windows hand the
// picker a filter, never statement text.
class GoodsFilter
{
public:
    // The columns a filter may compare.
    enum class Column { GoodsNo, GoodsName, GoodsBar, GoodsPinyin, GoodsSize, GoodsLibId };
    enum class Match { Exact, Contains };

    static GoodsFilter all();
    static GoodsFilter category(int goodsTypeId); // -1: all
    static GoodsFilter search(const GoodsSearch &boxes); // trimmed boxes; empty ones set nothing
    static GoodsFilter withoutCost();                     // cost 0 or empty
    static GoodsFilter matching(Column column, const QString &value, Match match);

    // "select *, stock value as stockMoney" with the conditions.
    QString listStatement() const;
    QVariantList args() const { return m_args; }
    bool isEmpty() const { return m_conditions.isEmpty(); }

    bool operator==(const GoodsFilter &other) const = default;

private:
    GoodsFilter &add(const QString &condition, const QVariantList &args = {});
    GoodsFilter &addContains(const QString &column, const QString &text);

    QStringList m_conditions;
    QVariantList m_args;
};

// A LIKE pattern that finds the text anywhere, "%", "_" and "\" taken as themselves
// (with ESCAPE '\').
QString containsPattern(const QString &text);
