#include "GoodsCatalogue.h"

#include "common/Money.h"
#include "common/Pinyin.h"

#include <cmath>

namespace GoodsCatalogue {

DeleteOutcome deleteGoods(QSqlDatabase db, int goodsLibId, QString *error)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return DeleteOutcome::Failed;
    };
    SqlTransaction transaction(db);
    if (!transaction.isActive())
        return fail(transaction.error());
    const auto used = [&](const QString &table) {
        return Sql::value(db, QStringLiteral("SELECT 1 FROM %1 WHERE GoodsLibId = ? LIMIT 1").arg(table), {goodsLibId});
    };
    const Fetched<QVariant> sold = used(QStringLiteral("S_SaleSlave"));
    if (sold.isFailed())
        return fail(sold.error());
    if (sold.isFound())
        return DeleteOutcome::HasSales;
    const Fetched<QVariant> bought = used(QStringLiteral("S_BuySlave"));
    if (bought.isFailed())
        return fail(bought.error());
    if (bought.isFound())
        return DeleteOutcome::HasPurchases;
    const SqlResult done = Sql::exec(db, QStringLiteral("DELETE FROM S_GoodsLib WHERE GoodsLibId = ?"), {goodsLibId});
    if (!done)
        return fail(done.error);
    if (!transaction.commit())
        return fail(transaction.error());
    return done.rowsAffected > 0 ? DeleteOutcome::Deleted : DeleteOutcome::Missing;
}

QString refusalText(const QString &goodsName, DeleteOutcome outcome)
{
    switch (outcome) {
    case DeleteOutcome::HasSales: return goodsName + QStringLiteral(" 已经有销售记录，不能删除！");
    case DeleteOutcome::HasPurchases: return goodsName + QStringLiteral(" 已经有入库记录，不能删除！");
    default: return {};
    }
}

Fetched<int> countWithoutCost(QSqlDatabase db)
{
    const Fetched<QVariant> n = Sql::value(db, QStringLiteral("SELECT count(GoodsLibId) FROM S_GoodsLib "
                                                              "WHERE BuyNowPrice = 0 OR BuyNowPrice IS NULL"));
    if (n.isFailed())
        return Fetched<int>::failed(n.error());
    return Fetched<int>::found(n.value().toInt());
}

Fetched<int> fillMissingPinyin(QSqlDatabase db)
{
    SqlTransaction transaction(db);
    if (!transaction.isActive())
        return Fetched<int>::failed(transaction.error());
    const auto goods = Sql::select(db, QStringLiteral("SELECT GoodsLibId, GoodsName FROM S_GoodsLib "
                                                      "WHERE GOODSPY IS NULL OR GOODSPY = ''"));
    if (goods.isFailed())
        return Fetched<int>::failed(goods.error());
    for (const QSqlRecord &row : goods.value()) {
        const SqlResult done = Sql::exec(db, QStringLiteral("UPDATE S_GoodsLib SET GOODSPY = ? WHERE GoodsLibId = ?"),
                                         {getPinyinInitials(row.value(1).toString()), row.value(0)});
        if (!done)
            return Fetched<int>::failed(done.error);
    }
    if (!transaction.commit())
        return Fetched<int>::failed(transaction.error());
    return Fetched<int>::found(int(goods.value().size()));
}

RowMark rowMark(const QVariant &goodsStock, const QVariant &riskyStock, const QVariant &buyNowPrice)
{
    if (roundMoney(buyNowPrice.toDouble()) == 0.0)
        return RowMark::NoCost;
    const double risky = std::round(riskyStock.toDouble());
    if (risky > 0 && risky >= std::round(goodsStock.toDouble()))
        return RowMark::LowStock;
    return RowMark::None;
}

QString pinyinLookupStatement()
{
    return QStringLiteral("SELECT GOODSPY, GoodsName, StrDef1 FROM S_GoodsLib ORDER BY GOODSPY");
}

SqlResult fillMissingStock(QSqlDatabase db)
{
    return Sql::exec(db, QStringLiteral("UPDATE S_GoodsLib SET GoodsStock = 0 WHERE GoodsStock IS NULL"));
}

} // namespace GoodsCatalogue
