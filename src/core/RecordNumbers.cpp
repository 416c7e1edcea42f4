#include "RecordNumbers.h"

#include "Sql.h"

namespace RecordNumbers {

namespace {

constexpr int serialDigits = 4;
constexpr int lastSerial = 9999;

} // namespace

Drawn nextOrderNumber(QSqlDatabase db, Book book, const QDate &day)
{
    Drawn drawn;
    if (!day.isValid()) {
        drawn.error = QStringLiteral("invalid day");
        return drawn;
    }
    const QString prefix = day.toString(QStringLiteral("yyyyMMdd"));
    // Lines count too: a line whose header was lost must not join a new sale.
    // A range on the number columns, so the indexes find the day's numbers without reading the
    // others; within one length and prefix, text order is serial order.
    const QString sql = book == Book::Sales
        ? QStringLiteral("SELECT max(CAST(substr(n, 9) AS INTEGER)) FROM "
                         "(SELECT max(SaleNo) AS n FROM S_SaleMaster WHERE SaleNo BETWEEN ? AND ? AND length(SaleNo) = 12 "
                         "AND substr(SaleNo, 9) GLOB '[0-9][0-9][0-9][0-9]' "
                         "UNION ALL SELECT max(SaleNo) FROM S_SaleSlave WHERE SaleNo BETWEEN ? AND ? AND length(SaleNo) = 12 "
                         "AND substr(SaleNo, 9) GLOB '[0-9][0-9][0-9][0-9]')")
        : QStringLiteral("SELECT max(CAST(substr(n, 9) AS INTEGER)) FROM "
                         "(SELECT BuyNo AS n FROM S_BuyMaster UNION ALL SELECT BuyNo FROM S_BuySlave) "
                         "WHERE length(n) = 12 AND substr(n, 1, 8) = ? AND substr(n, 9) GLOB '[0-9][0-9][0-9][0-9]'");
    const auto largest = book == Book::Sales
        ? Sql::value(db, sql, {prefix + QStringLiteral("0000"), prefix + QStringLiteral("9999"),
                               prefix + QStringLiteral("0000"), prefix + QStringLiteral("9999")})
        : Sql::value(db, sql, {prefix});
    if (largest.isFailed()) {
        drawn.error = largest.error();
        return drawn;
    }
    const int next = largest.value().isNull() ? 1 : largest.value().toInt() + 1;
    // A fifth digit would make a number the rule no longer counts, and the next draw would repeat it.
    if (next > lastSerial) {
        drawn.error = QStringLiteral("%1 的单号已经用完。").arg(prefix);
        return drawn;
    }
    drawn.ok = true;
    drawn.number = prefix + QStringLiteral("%1").arg(next, serialDigits, 10, QLatin1Char('0'));
    return drawn;
}

Serial nextMailSerial(QSqlDatabase db)
{
    Serial serial;
    // Bodies, attachments and pictures count too, so rows left behind are never joined to a
    // new mailing.
    const auto largest = Sql::value(db, QStringLiteral("SELECT max(m) FROM (SELECT max(SerialNo) AS m FROM S_EmailWait "
                                                       "UNION ALL SELECT max(serialNo) FROM S_EmailResult "
                                                       "UNION ALL SELECT max(serialNo) FROM S_EmailBody "
                                                       "UNION ALL SELECT max(SerialNo) FROM S_EmailAttach "
                                                       "UNION ALL SELECT max(SerialNo) FROM S_EmailImage)"));
    if (largest.isFailed()) {
        serial.error = largest.error();
        return serial;
    }
    serial.ok = true;
    serial.value = largest.value().isNull() ? 1 : largest.value().toInt() + 1;
    return serial;
}

} // namespace RecordNumbers
