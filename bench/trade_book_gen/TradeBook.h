/*
 * Fills an open database with generated rows inside one transaction. Goods are inserted first and
 * their prices kept in memory, then the customers, then the sales, whose lines take those prices
 * and whose customer ids are drawn from the range just inserted. A sale writes its lines before
 * its header, because the header needs the money summed over them, and a receipt or fee row
 * follows where one is due. The inserts go through run(), and the first one that fails ends the
 * fill before the commit.
 */
#pragma once

// A trade book of realistic size for the sales and statistics benchmarks: goods, customers,
// sales of several lines over three years, their receipts and some fees. Deterministic: the
// same sizes always give the same book.

#include "core/Database.h"
#include "core/Sql.h"

#include <QDate>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <cstdio>

namespace TradeBook {

// Raised whenever fill() writes another book for the same size: a book kept from an earlier run
// is used again only while this and its size are the same.
constexpr int generatorVersion = 1;

// With any sales to write, goods and customers must be at least 1, since lines and headers draw
// ids from 1 up to them. years must be at least 1 as well, because fill() divides by the number of
// days.
struct Size {
    int sales = 100000;
    int linesPerSale = 10;
    int goods = 10000;
    int customers = 20000;
    QDate lastDay = QDate(2025, 12, 31);
    int years = 3;
    // Sale dates drawn at random over the years instead of following the order of entry, as a
    // book of imported or back-dated sales has them; the sale numbers keep the order of entry.
    bool shuffledDates = false;
};

// Prints the driver's error text itself, so a caller only has to pass the false on.
inline bool run(QSqlQuery &query)
{
    if (query.exec())
        return true;
    std::fprintf(stderr, "%s\n", qPrintable(query.lastError().text()));
    return false;
}

inline bool fill(QSqlDatabase db, const Size &size)
{
    // Apart from the shuffled dates, the draws share this one fixed sequence: adding, dropping or
    // reordering a draw changes the values after it and calls for a higher generatorVersion.
    QRandomGenerator random(20251212);
    QRandomGenerator dateRandom(20251213); // its own, so both books have the same goods, customers and lines
    const QStringList kinds = QStringLiteral("茶 酒 糖 米 面 油 盐 醋 纸 笔 杯 碗 盘 壶 灯 伞 鞋 帽 衣 袜").split(u' ');
    const QStringList surnames = QStringLiteral("王 李 张 刘 陈 杨 黄 赵 吴 周 徐 孙 马 朱 胡").split(u' ');
    SqlTransaction transaction(db);

    QSqlQuery goods(db);
    goods.prepare(QStringLiteral("INSERT INTO S_GoodsLib (GoodsLibId, GoodsTypeId, GoodsNo, GoodsName, GoodsBar, GoodsUnit, "
                                 "GoodsPrice, RealDef1, GoodsStock, BuyNowPrice, LastPrice, SaleAmount, GoodsPoint, StrDef1, GOODSPY) "
                                 "VALUES (?, 1, ?, ?, ?, '个', ?, ?, ?, ?, ?, 0, 1, ?, ?)"));
    // The price of goods g sits at index g - 1; the sale lines read it from here instead of
    // querying the table.
    QList<double> prices;
    for (int g = 1; g <= size.goods; ++g) {
        const double price = 1 + random.bounded(50000) / 100.0;
        prices << price;
        // Values bind by position, so their order must follow the question marks of the statement.
        // After an exec() the binding starts again at the first one, which lets one prepared
        // statement serve all the rows.
        goods.addBindValue(g);
        goods.addBindValue(QStringLiteral("G%1").arg(g, 6, 10, QLatin1Char('0')));
        goods.addBindValue(kinds.at(g % kinds.size()) + QString::number(g));
        goods.addBindValue(QStringLiteral("690%1").arg(qint64(1000000000) + g));
        goods.addBindValue(price);
        goods.addBindValue(price * 0.9);
        // Every 50th goods has a NULL stock, and no random number is drawn for it.
        goods.addBindValue(g % 50 == 0 ? QVariant() : QVariant(double(random.bounded(500))));
        goods.addBindValue(g % 17 == 0 ? QVariant() : QVariant(price * 0.6));
        goods.addBindValue(price * 0.6);
        goods.addBindValue(QStringLiteral("%1g").arg(50 * (1 + g % 20)));
        goods.addBindValue(QStringLiteral("PY%1").arg(g % 5000));
        if (!run(goods))
            return false;
    }

    QSqlQuery customers(db);
    customers.prepare(QStringLiteral("INSERT INTO S_CustomInfo (CustomId, NodeId, CustomName, CustomSex, mobileNo, NowPoint, totalPoint, "
                                     "MyInt1, CustomProvince, CustomCity) VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QStringList provinces = QStringLiteral("广东 浙江 江苏 山东 河南 四川 湖北 湖南 河北 福建 安徽 辽宁 陕西 江西 广西 云南").split(u' ');
    for (int c = 1; c <= size.customers; ++c) {
        customers.addBindValue(c);
        customers.addBindValue(surnames.at(c % surnames.size()) + QStringLiteral("客户%1").arg(c));
        customers.addBindValue(c % 2 ? QStringLiteral("男") : QStringLiteral("女"));
        customers.addBindValue(QStringLiteral("139%1").arg(c, 8, 10, QLatin1Char('0')));
        customers.addBindValue(double(random.bounded(1000)));
        customers.addBindValue(double(random.bounded(5000)));
        customers.addBindValue(c % 10 == 0 ? 1 : 0);
        // A few customers without a province, set or never set.
        const QString province = provinces.at(c % provinces.size());
        // Customer 97 gets a typed null and customer 89 a null QString; the city bound next still
        // carries the province name for both.
        customers.addBindValue(c % 97 == 0 ? QVariant(QMetaType(QMetaType::QString)) : QVariant(c % 89 == 0 ? QString() : province));
        customers.addBindValue(province + QStringLiteral("市%1").arg(c % 12));
        if (!run(customers))
            return false;
    }

    QSqlQuery header(db);
    header.prepare(QStringLiteral("INSERT INTO S_SaleMaster (SaleNo, SaleDate, SaleMoney, CustomID, HowPay, HowSend, SendDate, StrDef1, "
                                  "mrefDef1, mintDef1, mrefDef2, mintDef2, RECIEVEMONEY, NOTRECIEVEMONEY) "
                                  "VALUES (?, ?, ?, ?, '现金', '自提', ?, '0.00', ?, -1, ?, 0, ?, ?)"));
    QSqlQuery line(db);
    line.prepare(QStringLiteral("INSERT INTO S_SaleSlave (SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlavePrice, SaleSlavePoint, "
                                "SaleSlaveMoney, StrDef1, srefDef1) VALUES (?, ?, ?, ?, ?, ?, '', ?)"));
    QSqlQuery receipt(db);
    receipt.prepare(QStringLiteral("INSERT INTO S_RECIEVELIST (SaleNo, RECIEVEDATE, RECIEVEMONEY) VALUES (?, ?, ?)"));
    QSqlQuery fee(db);
    fee.prepare(QStringLiteral("INSERT INTO S_PayoutList (PayoutDate, PayoutName, PayoutMoney, SaleNo) VALUES (?, '运费', ?, ?)"));

    const QDate firstDay = size.lastDay.addYears(-size.years).addDays(1);
    const int days = int(firstDay.daysTo(size.lastDay)) + 1;
    // Rounded up so that the sales fit into the period. By default it runs from 2023-01-01 to
    // 2025-12-31, 1096 days, and (100000 + 1095) / 1096 gives 92 sales a day; the last one then
    // falls on day 1087, shortly before the end.
    const int perDay = (size.sales + days - 1) / days;
    int serial = 0;
    QDate day = firstDay;
    for (int s = 0; s < size.sales; ++s) {
        if (serial == perDay) {
            serial = 0;
            day = day.addDays(1);
        }
        ++serial;
        // The serial restarts with each day, so the day must be part of the number to keep it
        // unique: the third sale of 2023-01-01 is 202301010003.
        const QString saleNo = day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("%1").arg(serial, 4, 10, QLatin1Char('0'));
        // A shuffled date can be any day from firstDay to lastDay and need not match the day in
        // the sale number.
        const QVariant date = DbValue::date(size.shuffledDates ? firstDay.addDays(dateRandom.bounded(days)) : day);
        double money = 0;
        double cost = 0;
        for (int l = 0; l < size.linesPerSale; ++l) {
            const int g = 1 + int(random.bounded(size.goods));
            const int amount = 1 + int(random.bounded(5));
            const double price = prices.at(g - 1);
            line.addBindValue(saleNo);
            line.addBindValue(g);
            line.addBindValue(amount);
            line.addBindValue(price);
            line.addBindValue(double(amount));
            line.addBindValue(price * amount);
            line.addBindValue(price * 0.6);
            if (!run(line))
                return false;
            money += price * amount;
            // Uses the same 0.6 of the price as the line's srefDef1, so the two stay consistent: 3
            // pieces at 10.00 give money 30 and cost 18, and the header's mrefDef1 becomes 12.
            cost += price * 0.6 * amount;
        }
        // One sale in five is unpaid, starting with the first: its SendDate is NULL, the whole sum
        // goes to NOTRECIEVEMONEY and no receipt is written.
        const bool paid = s % 5 != 0;
        // Multiples of 20 are also multiples of 5, so the sales with a fee are all unpaid ones.
        const double fees = s % 20 == 0 ? 10.0 : 0.0;
        header.addBindValue(saleNo);
        header.addBindValue(date);
        header.addBindValue(money);
        header.addBindValue(1 + int(random.bounded(size.customers)));
        header.addBindValue(paid ? date : QVariant());
        header.addBindValue(money - cost);
        header.addBindValue(fees);
        header.addBindValue(paid ? money : 0.0);
        header.addBindValue(paid ? 0.0 : money);
        if (!run(header))
            return false;
        if (paid) {
            receipt.addBindValue(saleNo);
            receipt.addBindValue(date);
            receipt.addBindValue(money);
            if (!run(receipt))
                return false;
        }
        if (fees > 0) {
            fee.addBindValue(date);
            fee.addBindValue(fees);
            fee.addBindValue(saleNo);
            if (!run(fee))
                return false;
        }
    }
    return transaction.commit();
}

} // namespace TradeBook
