/*
 * Builds the SELECT for the goods list from separate conditions, each added together with the
 * values for its placeholders. The static functions start from an empty filter and add to it
 * through add; listStatement then joins the conditions, and the caller binds args() in the order
 * they were added. A filter without conditions lists all goods.
 */
#include "GoodsFilter.h"

#include "core/Sql.h"

namespace {

QString columnName(GoodsFilter::Column column)
{
    switch (column) {
    case GoodsFilter::Column::GoodsNo: return QStringLiteral("GoodsNo");
    case GoodsFilter::Column::GoodsName: return QStringLiteral("GoodsName");
    case GoodsFilter::Column::GoodsBar: return QStringLiteral("GoodsBar");
    case GoodsFilter::Column::GoodsPinyin: return QStringLiteral("GOODSPY");
    case GoodsFilter::Column::GoodsSize: return QStringLiteral("StrDef1");
    case GoodsFilter::Column::GoodsLibId: return QStringLiteral("GoodsLibId");
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new column is left out.
    return QStringLiteral("GoodsLibId");
}

} // namespace

QString containsPattern(const QString &text)
{
    return Sql::containsPattern(text);
}

GoodsFilter &GoodsFilter::add(const QString &condition, const QVariantList &args)
{
    // The condition needs as many question marks as args has values, otherwise every later value
    // binds to the wrong place.
    m_conditions << condition;
    m_args << args;
    return *this;
}

GoodsFilter &GoodsFilter::addContains(const QString &column, const QString &text)
{
    // The column becomes statement text, so it must come from a constant in the code; only the
    // text is bound.
    return add(column + QStringLiteral(" LIKE ? ESCAPE '\\'"), {containsPattern(text)});
}

GoodsFilter GoodsFilter::all()
{
    return {};
}

GoodsFilter GoodsFilter::category(int goodsTypeId)
{
    GoodsFilter filter;
    if (goodsTypeId != -1)
        filter.add(QStringLiteral("GoodsTypeId = ?"), {goodsTypeId});
    return filter;
}

GoodsFilter GoodsFilter::search(const GoodsSearch &boxes)
{
    GoodsFilter filter;
    const auto contains = [&filter](const QString &column, const QString &typed) {
        const QString text = typed.trimmed();
        if (!text.isEmpty())
            filter.addContains(column, text);
    };
    contains(QStringLiteral("GoodsName"), boxes.name);
    contains(QStringLiteral("GoodsNo"), boxes.goodsNo);
    contains(QStringLiteral("GOODSPY"), boxes.pinyin);
    contains(QStringLiteral("StrDef1"), boxes.size);
    if (const QString bar = boxes.barcode.trimmed(); !bar.isEmpty())
        filter.add(QStringLiteral("GoodsBar = ?"), {bar});
    // An empty stock counts as none: it is low wherever a warning level is set.
    if (boxes.lowStock)
        filter.add(QStringLiteral("(GoodsStock <= riskyStock OR GoodsStock IS NULL) AND riskyStock > 0"));
    if (boxes.inStock)
        filter.add(QStringLiteral("GoodsStock > 0"));
    return filter;
}

GoodsFilter GoodsFilter::withoutCost()
{
    GoodsFilter filter;
    filter.add(QStringLiteral("(BuyNowPrice = 0 OR BuyNowPrice IS NULL)"));
    return filter;
}

// Unlike search, takes the value as given: it is not trimmed, and an empty one still adds a
// condition.
GoodsFilter GoodsFilter::matching(Column column, const QString &value, Match match)
{
    GoodsFilter filter;
    if (match == Match::Exact)
        filter.add(columnName(column) + QStringLiteral(" = ?"), {value});
    else
        filter.addContains(columnName(column), value);
    return filter;
}

QString GoodsFilter::listStatement() const
{
    // stockMoney is null when either the price or the stock is null.
    QString sql = QStringLiteral("SELECT *, (LastPrice * GoodsStock) AS stockMoney FROM S_GoodsLib");
    if (!m_conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + m_conditions.join(QStringLiteral(" AND "));
    return sql;
}
