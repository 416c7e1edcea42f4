#include "SavedSaleLines.h"

#include "SaleTotals.h"
#include "common/CrashPoint.h"
#include "common/Money.h"
#include "core/DataEvents.h"

#include <QSqlRecord>

namespace SavedSaleLines {

namespace {

Result failed(const QString &error)
{
    Result r;
    r.error = error;
    return r;
}

SqlResult error(const QString &text)
{
    SqlResult r;
    r.error = text;
    return r;
}

// Stock and sold quantity of the goods moved by a quantity sold (negative: given back).
SqlResult moveGoods(QSqlDatabase db, const QVariant &goodsId, double sold)
{
    return Sql::exec(db, QStringLiteral("UPDATE S_GoodsLib SET SaleAmount = coalesce(SaleAmount, 0) + ?, "
                                        "GoodsStock = coalesce(GoodsStock, 0) - ? WHERE GoodsLibId = ?"),
                     {sold, sold, goodsId});
}

// The last steps every line change shares: totals from the stored lines, then the commit.
Result finish(QSqlDatabase db, SqlTransaction &tx, const QString &saleNo, const QDate &today, Result done)
{
    const SqlResult totals = SaleTotals::recomputeSavedTotals(db, saleNo, today);
    if (!totals)
        return failed(totals.error);
    CrashPoint::hit(QString::fromLatin1(crashPoint));
    if (!tx.commit())
        return failed(tx.error());
    emit DataEvents::instance()->salesChanged();
    if (done.points != 0)
        emit DataEvents::instance()->customersChanged();
    done.ok = true;
    return done;
}

QVariant discountValue(const QVariant &discount)
{
    return discount.isNull() ? QVariant() : QVariant(discount.toDouble());
}

double positive(double points)
{
    return points > 0 ? points : 0;
}

} // namespace

namespace {

double numberOr(const QString &text, double fallback, bool *parsed = nullptr)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (parsed)
        *parsed = ok;
    return ok ? value : fallback;
}

} // namespace

double lineMoney(const QString &quantity, const QString &price, const QString &discount)
{
    return roundMoney(numberOr(price, 0) * numberOr(quantity, 0) * numberOr(discount, 1));
}

double typedDiscount(const QString &discount)
{
    if (discount.trimmed().isEmpty())
        return 1;
    return numberOr(discount, -1);
}

DiscountFromMoney discountForMoney(const QString &quantity, const QString &price, const QString &money)
{
    bool q = false, p = false, m = false;
    const double amount = numberOr(quantity, 0, &q);
    const double unit = numberOr(price, 0, &p);
    const double total = numberOr(money, 0, &m);
    DiscountFromMoney out;
    if (!q || !p || !m || amount * unit == 0)
        return out;
    const double ratio = total / (amount * unit);
    if (!discountInRange(ratio))
        out.kind = DiscountFromMoney::Kind::OutOfRange;
    else if (ratio == 1)
        out.kind = DiscountFromMoney::Kind::Clear;
    else {
        out.kind = DiscountFromMoney::Kind::Set;
        out.discount = roundMoney(ratio);
    }
    return out;
}

Fetched<QSqlRecord> loadLine(QSqlDatabase db, int lineId)
{
    return Sql::record(db, QStringLiteral("SELECT S_SaleSlave.*, S_GoodsLib.GoodsNo, S_GoodsLib.GoodsName, S_GoodsLib.GoodsUnit, "
                                          "S_GoodsLib.GoodsPoint, S_GoodsLib.IntDef1 FROM S_SaleSlave, S_GoodsLib "
                                          "WHERE S_SaleSlave.GoodsLibId = S_GoodsLib.GoodsLibId AND S_SaleSlave.SaleSlaveID = ?"),
                       {lineId});
}

namespace {

Fetched<QList<int>> ids(QSqlDatabase db, const QString &sql, const QString &key)
{
    const auto rows = Sql::select(db, sql, {key});
    if (rows.isFailed())
        return Fetched<QList<int>>::failed(rows.error());
    QList<int> ids;
    for (const QSqlRecord &row : rows.value())
        ids << row.value(0).toInt();
    return Fetched<QList<int>>::found(ids);
}

} // namespace

Fetched<QList<int>> lineIds(QSqlDatabase db, const QString &saleNo)
{
    return ids(db, QStringLiteral("SELECT SaleSlaveID FROM S_SaleSlave WHERE SaleNo = ? ORDER BY SaleSlaveID"), saleNo);
}

Fetched<QList<int>> goodsWithNumber(QSqlDatabase db, const QString &goodsNo)
{
    return ids(db, QStringLiteral("SELECT GoodsLibId FROM S_GoodsLib WHERE GoodsNo = ? ORDER BY GoodsLibId"), goodsNo);
}

QString priceFormatFor(const QVariant &decimals)
{
    bool ok = false;
    const int places = decimals.toInt(&ok);
    if (decimals.isNull() || !ok || places <= 2)
        return QStringLiteral("0.00");
    return QStringLiteral("0.") + QString(std::min(places, 10), QLatin1Char('0'));
}

SqlResult adjustSavedTotals(QSqlDatabase db, const QString &saleNo, const QString &priceFormat, double profitDelta,
                            double moneyDelta, double pointsDelta)
{
    const auto header = Sql::record(db, QStringLiteral("SELECT SaleMoney, mrefDef1, StrDef1, CustomID FROM S_SaleMaster "
                                                       "WHERE SaleNo = ?"), {saleNo});
    if (!header)
        return error(header.isFailed() ? header.error() : QStringLiteral("no sale %1").arg(saleNo));
    const QSqlRecord &h = header.value();
    QString format = h.value(2).toString();
    if (format.size() < priceFormat.size())
        format = priceFormat;
    SqlResult written = Sql::exec(db, QStringLiteral("UPDATE S_SaleMaster SET SaleMoney = ?, mrefDef1 = ?, StrDef1 = ? "
                                                     "WHERE SaleNo = ?"),
                                  {roundMoney(h.value(0).toDouble() + moneyDelta), roundMoney(h.value(1).toDouble() + profitDelta),
                                   format, saleNo});
    if (!written || pointsDelta == 0)
        return written;
    // The customer as stored now, inside this transaction: a change made elsewhere stays.
    const auto customer = Sql::record(db, QStringLiteral("SELECT NowPoint, totalPoint FROM S_CustomInfo WHERE CustomId = ?"),
                                      {h.value(3)});
    if (customer.isFailed())
        return error(customer.error());
    if (customer.isNotFound())
        return written;
    return Sql::exec(db, QStringLiteral("UPDATE S_CustomInfo SET NowPoint = ?, totalPoint = ? WHERE CustomId = ?"),
                     {roundMoney(customer.value().value(0).toDouble() + pointsDelta),
                      roundMoney(customer.value().value(1).toDouble() + pointsDelta), h.value(3)});
}

Result saveAddedLine(QSqlDatabase db, const Line &line, const QDate &today)
{
    SqlTransaction tx(db);
    if (!tx.isActive())
        return failed(tx.error());
    const SqlResult added = Sql::insert(db, QStringLiteral("S_SaleSlave"),
                                        {{QStringLiteral("SaleNo"), line.saleNo},
                                         {QStringLiteral("GoodsLibId"), line.goodsId},
                                         {QStringLiteral("SaleSlaveAmount"), line.quantity},
                                         {QStringLiteral("SaleSlavePrice"), line.price},
                                         {QStringLiteral("SaleSlavePoint"), line.points},
                                         {QStringLiteral("SaleSlaveMoney"), line.money},
                                         {QStringLiteral("SaleSlaveRemark"), line.remark},
                                         {QStringLiteral("StrDef1"), line.size},
                                         {QStringLiteral("srefDef1"), line.unitCost},
                                         {QStringLiteral("SaleSlaveDisCount"), discountValue(line.discount)}});
    if (!added)
        return failed(added.error);
    const SqlResult moved = moveGoods(db, line.goodsId, line.quantity);
    if (!moved)
        return failed(moved.error);
    Result done;
    done.lineId = added.lastInsertId.toInt();
    // A return's negative points are no points taken away.
    done.points = positive(line.points);
    const SqlResult adjusted = adjustSavedTotals(db, line.saleNo, line.priceFormat,
                                                 line.money - line.quantity * line.unitCost, line.money, done.points);
    if (!adjusted)
        return failed(adjusted.error);
    return finish(db, tx, line.saleNo, today, done);
}

Result saveChangedLine(QSqlDatabase db, int lineId, const Line &line, const QDate &today)
{
    SqlTransaction tx(db);
    if (!tx.isActive())
        return failed(tx.error());
    const auto stored = Sql::record(db, QStringLiteral("SELECT SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlaveMoney, "
                                                       "SaleSlavePoint, srefDef1 FROM S_SaleSlave WHERE SaleSlaveID = ?"),
                                    {lineId});
    if (!stored)
        return failed(stored.isFailed() ? stored.error() : QStringLiteral("no line %1").arg(lineId));
    const QSqlRecord &old = stored.value();
    const QString saleNo = old.value(0).toString();
    const QVariant goodsId = old.value(1);
    const double oldQuantity = old.value(2).toDouble();
    const double oldMoney = old.value(3).toDouble();
    const double oldPoints = old.value(4).toDouble();
    const double cost = old.value(5).toDouble();

    const SqlResult rewritten = Sql::update(db, QStringLiteral("S_SaleSlave"),
                                            {{QStringLiteral("SaleSlaveAmount"), line.quantity},
                                             {QStringLiteral("SaleSlavePrice"), line.price},
                                             {QStringLiteral("SaleSlavePoint"), line.points},
                                             {QStringLiteral("SaleSlaveMoney"), line.money},
                                             {QStringLiteral("SaleSlaveRemark"), line.remark},
                                             {QStringLiteral("StrDef1"), line.size},
                                             {QStringLiteral("SaleSlaveDisCount"), discountValue(line.discount)}},
                                            QStringLiteral("SaleSlaveID = ?"), {lineId});
    if (!rewritten)
        return failed(rewritten.error);
    if (line.quantity != oldQuantity) {
        const SqlResult moved = moveGoods(db, goodsId, line.quantity - oldQuantity);
        if (!moved)
            return failed(moved.error);
    }
    Result done;
    done.lineId = lineId;
    done.points = positive(line.points) - positive(oldPoints);
    const double newProfit = line.money - line.quantity * cost;
    const double oldProfit = oldMoney - oldQuantity * cost;
    const SqlResult adjusted = adjustSavedTotals(db, saleNo, line.priceFormat, newProfit - oldProfit, line.money - oldMoney,
                                                 done.points);
    if (!adjusted)
        return failed(adjusted.error);
    return finish(db, tx, saleNo, today, done);
}

Result deleteLine(QSqlDatabase db, int lineId, const QDate &today)
{
    SqlTransaction tx(db);
    if (!tx.isActive())
        return failed(tx.error());
    const auto stored = Sql::record(db, QStringLiteral("SELECT SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlaveMoney, "
                                                       "SaleSlavePoint, srefDef1 FROM S_SaleSlave WHERE SaleSlaveID = ?"),
                                    {lineId});
    if (!stored)
        return failed(stored.isFailed() ? stored.error() : QStringLiteral("no line %1").arg(lineId));
    const QSqlRecord &line = stored.value();
    const QString saleNo = line.value(0).toString();
    const double quantity = roundMoney(line.value(2).toDouble());
    const double money = line.value(3).toDouble();
    const double profit = roundMoney(money - roundMoney(quantity * line.value(5).toDouble()));
    Result done;
    done.lineId = lineId;
    done.points = -line.value(4).toDouble();
    SqlResult step = adjustSavedTotals(db, saleNo, QStringLiteral("0.00"), -profit, -money, done.points);
    if (step)
        step = moveGoods(db, line.value(1), -quantity);
    if (step)
        step = Sql::exec(db, QStringLiteral("DELETE FROM S_SaleSlave WHERE SaleSlaveID = ?"), {lineId});
    if (!step)
        return failed(step.error);
    return finish(db, tx, saleNo, today, done);
}

} // namespace SavedSaleLines
