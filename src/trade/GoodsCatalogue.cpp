/*
 * Runs the database steps on S_GoodsLib that go beyond editing one goods, and turns values or
 * outcomes into what a list or a warning shows. deleteGoods yields an outcome that refusalText
 * words for the user, while the count and fill functions work over the whole table and hand a
 * database failure back in their result. Nothing is kept between calls, and rowMark reads only the
 * values it is given.
 */
#include "GoodsCatalogue.h"

#include "common/Money.h"
#include "common/Pinyin.h"
#include "core/GuardedDelete.h"

#include <cmath>

namespace GoodsCatalogue {

DeleteOutcome deleteGoods(QSqlDatabase db, int goodsLibId, QString *error)
{
    // The order of the two look-ups carries meaning: reference is the position of the one that
    // found a line, so 0 stands for sales and 1 for purchases. Swapping them means swapping the
    // outcomes below too.
    const GuardedDelete::Outcome outcome =
        GuardedDelete::run(db,
                           {QStringLiteral("SELECT 1 FROM S_SaleSlave WHERE GoodsLibId = ? LIMIT 1"),
                            QStringLiteral("SELECT 1 FROM S_BuySlave WHERE GoodsLibId = ? LIMIT 1")},
                           QStringLiteral("DELETE FROM S_GoodsLib WHERE GoodsLibId = ?"), goodsLibId);
    switch (outcome.kind) {
    case GuardedDelete::Outcome::Deleted: return DeleteOutcome::Deleted;
    case GuardedDelete::Outcome::Missing: return DeleteOutcome::Missing;
    case GuardedDelete::Outcome::Referenced:
        return outcome.reference == 0 ? DeleteOutcome::HasSales : DeleteOutcome::HasPurchases;
    case GuardedDelete::Outcome::Failed: break;
    }
    // Only a failure gets here, so error stays untouched when the goods is missing or the delete
    // is refused.
    if (error)
        *error = outcome.error;
    return DeleteOutcome::Failed;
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
        // Column 0 is the id and column 1 the name, as selected above. A failed update returns
        // before the commit, so the goods already filled in this run are rolled back with it.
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
    // Stock 2.4 with a level of 1.6 gives 2 >= 2 and is marked; a level of 0.4 rounds to 0 and
    // marks nothing.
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
