/*
 * Gathers what is known of a customer's dealings: message, call and sales counts, the lines of
 * past sales, and links that open chats or web pages. The database functions bind their values to
 * placeholders and hand errors back to the caller. The link functions return an empty QUrl when a
 * needed part is missing, which callers can test before opening anything.
 */
#include "CustomerActivity.h"

#include <QSqlRecord>

#include <cmath>

namespace CustomerActivity {

namespace {

const QString saleLinesBase = QStringLiteral(
    "SELECT S_SaleMaster.*, S_SaleSlave.*, S_GoodsLib.*, S_CustomInfo.CustomId "
    "FROM S_SaleMaster, S_CustomInfo, S_SaleSlave, S_GoodsLib "
    "WHERE S_SaleMaster.CustomID = S_CustomInfo.CustomID AND S_SaleMaster.SaleNo = S_SaleSlave.SaleNo "
    "AND S_SaleSlave.GoodsLibId = S_GoodsLib.GoodsLibId AND S_CustomInfo.CustomId = ?");

QString aggregateText(const QVariant &value)
{
    // A sum over no rows is NULL and shows as "0". Otherwise up to 15 significant digits are kept
    // without trailing zeros, so 1234.50 becomes "1234.5".
    if (value.isNull())
        return QStringLiteral("0");
    return QString::number(value.toDouble(), 'g', 15);
}

} // namespace

Fetched<Counts> countsOf(QSqlDatabase db, int customId, const QString &mobileNo, bool withOldSales, bool roundOldTotal)
{
    Counts counts;
    // Returns the error text, empty on success, so the calls below can be chained with || and stop
    // at the first failure.
    const auto count = [&](const QString &sql, const QVariant &arg, int *into) {
        const Fetched<QVariant> n = Sql::value(db, sql, {arg});
        if (n.isFailed())
            return n.error();
        *into = n.value().toInt();
        return QString();
    };
    QString error;
    const QString mobile = mobileNo.trimmed();
    // Without a mobile number the two message counts keep their defaults, and rows with a blank
    // number are not counted.
    if (!mobile.isEmpty()) {
        if (!(error = count(QStringLiteral("SELECT count(*) FROM S_smsLog WHERE MobileNo = ?"), mobile, &counts.smsSent)).isEmpty()
            || !(error = count(QStringLiteral("SELECT count(*) FROM Receive_sms WHERE MobileNo = ?"), mobile,
                               &counts.smsReceived))
                    .isEmpty())
            return Fetched<Counts>::failed(error);
    }
    if (!(error = count(QStringLiteral("SELECT count(*) FROM S_EmailResult WHERE customId = ? AND isOk = '成功'"), customId,
                            &counts.emails))
             .isEmpty()
        || !(error = count(QStringLiteral("SELECT count(*) FROM S_TelRecord WHERE CustomId = ?"), customId, &counts.calls))
                .isEmpty())
        return Fetched<Counts>::failed(error);

    if (withOldSales) {
        // One of two fixed expressions goes into the SQL text; the customer is still bound as a
        // value.
        const QString sum = roundOldTotal ? QStringLiteral("round(sum(SaleMoney))") : QStringLiteral("sum(SaleMoney)");
        const Fetched<QSqlRecord> old = Sql::record(
            db, QStringLiteral("SELECT count(*), %1 FROM S_CustomSale WHERE CustomId = ?").arg(sum), {customId});
        if (old.isFailed())
            return Fetched<Counts>::failed(old.error());
        counts.oldSaleCount = aggregateText(old.value().value(0));
        counts.oldSaleTotal = aggregateText(old.value().value(1));
    }
    return Fetched<Counts>::found(counts);
}

Statement saleLines(int customId, const QString &goodsName, const QString &goodsNo)
{
    // Placeholders are filled by position, so each condition must be added together with its
    // argument and in the same order, with ORDER BY last.
    Statement out{saleLinesBase, {customId}};
    if (!goodsName.isEmpty()) {
        out.sql += QStringLiteral(" AND S_GoodsLib.GoodsName LIKE ? ESCAPE '\\'");
        out.args << Sql::containsPattern(goodsName);
    }
    if (!goodsNo.isEmpty()) {
        out.sql += QStringLiteral(" AND S_GoodsLib.GoodsNo LIKE ? ESCAPE '\\'");
        out.args << Sql::containsPattern(goodsNo);
    }
    out.sql += QStringLiteral(" ORDER BY S_SaleMaster.SaleDate DESC");
    return out;
}

QStringList boughtGoodsNames(QSqlDatabase db, int customId, QString *error)
{
    QStringList names;
    const QString sql = QStringLiteral(
        "SELECT DISTINCT S_GoodsLib.GoodsName FROM S_SaleMaster, S_CustomInfo, S_SaleSlave, S_GoodsLib "
        "WHERE S_SaleMaster.CustomID = S_CustomInfo.CustomID AND S_SaleMaster.SaleNo = S_SaleSlave.SaleNo "
        "AND S_SaleSlave.GoodsLibId = S_GoodsLib.GoodsLibId AND S_CustomInfo.CustomId = ? ORDER BY S_GoodsLib.GoodsName");
    // The joins match those of saleLinesBase, so the names offered are those found in the
    // customer's sale lines.
    for (const QSqlRecord &row : Sql::rows(db, sql, {customId}, error))
        names << row.value(0).toString();
    return names;
}

SqlResult queueMailRecipient(QSqlDatabase db, int customId)
{
    SqlTransaction transaction(db);
    // The table is emptied first so that this customer is the sole recipient. If the insert fails,
    // the deletion is not committed either.
    SqlResult result = Sql::exec(db, QStringLiteral("DELETE FROM S_GroupEmailTemp"));
    if (result)
        result = Sql::exec(db, QStringLiteral("INSERT INTO S_GroupEmailTemp (customId) VALUES (?)"), {customId});
    if (result && !transaction.commit()) {
        result.ok = false;
        result.error = transaction.error();
    }
    return result;
}

QUrl fieldLink(const QString &text)
{
    // The prefix is compared without regard to case. Other text, including an https address, gives
    // an empty link.
    if (text.left(7).toLower() != QLatin1String("http://"))
        return {};
    return QUrl(text, QUrl::TolerantMode);
}

QUrl qqLink(const QString &number, const QString &prefix)
{
    const QString n = number.trimmed();
    if (n.isEmpty() || prefix.trimmed().isEmpty())
        return {};
    return QUrl(prefix.trimmed() + QStringLiteral("?uin=") + n + QStringLiteral("&Site=客户关系管理系统&Menu=yes"),
                QUrl::TolerantMode);
}

QUrl shopChatLink(const QString &account, const QString &pageAddress)
{
    const QString a = account.trimmed();
    if (a.isEmpty() || pageAddress.trimmed().isEmpty())
        return {};
    // The page name is appended directly, so pageAddress has to end with a slash.
    QUrl url(pageAddress.trimmed() + QStringLiteral("msg.aw"), QUrl::TolerantMode);
    // The account may hold "&" or "#": it goes in as one query value.
    url.setQuery(QStringLiteral("v=2&uid=") + QString::fromLatin1(QUrl::toPercentEncoding(a))
                 + QStringLiteral("&site=cntaobao&s=1"));
    return url;
}

QUrl msnLink(const QString &address)
{
    const QString a = address.trimmed();
    if (a.isEmpty())
        return {};
    return QUrl(QStringLiteral("msnim:chat?contact=") + a, QUrl::TolerantMode);
}

QUrl webLink(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // Text without a scheme, such as a bare host name, is completed by Qt to an http address.
    return QUrl::fromUserInput(t);
}

QSize photoSize(const QSize &picture)
{
    // Small pictures are not enlarged, and a height of zero returns here before the division. A
    // 640 by 480 picture becomes 136 by 102.
    if (picture.height() < 102)
        return picture;
    return {int(std::lround(double(picture.width()) * 102.0 / picture.height())), 102};
}

} // namespace CustomerActivity
