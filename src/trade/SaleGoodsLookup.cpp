/*
 * Wraps the statement a goods filter builds as a subquery, to count its rows or take one, and
 * passes the filter's bound arguments along unchanged.
 */
#include "SaleGoodsLookup.h"

namespace SaleGoodsLookup {

Fetched<int> count(QSqlDatabase db, const GoodsFilter &filter)
{
    const auto n = Sql::value(db, QStringLiteral("SELECT count(*) FROM (%1)").arg(filter.listStatement()), filter.args());
    // A failed count stays distinct from a count of 0, so the caller can tell a database error
    // from no match.
    if (n.isFailed())
        return Fetched<int>::failed(n.error());
    return Fetched<int>::found(n.value().toInt());
}

Fetched<QSqlRecord> first(QSqlDatabase db, const GoodsFilter &filter)
{
    return Sql::record(db, QStringLiteral("SELECT * FROM (%1) LIMIT 1").arg(filter.listStatement()), filter.args());
}

Fetched<QSqlRecord> byId(QSqlDatabase db, int goodsLibId)
{
    return Sql::record(db, QStringLiteral("SELECT * FROM S_GoodsLib WHERE GoodsLibId = ?"), {goodsLibId});
}

bool hasDoubleByteChar(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return true;
    }
    return false;
}

} // namespace SaleGoodsLookup
