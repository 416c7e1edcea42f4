/*
 * Fills a test database with plain INSERT statements, so a test can put the tables in a chosen
 * state before it runs the code it checks. The rows are independent of each other: a sale's money
 * is not summed from its lines, and fees and receipts do not update the sale they name, so the
 * caller passes figures that agree. The inserts report failure through their return value, as
 * false or as id 0. A usual test writes its rows, takes snapshot(), perhaps arms failOn(), runs
 * the change and then compares a second snapshot or reads single values.
 */
#pragma once

#include "common/Decimal.h"
#include "core/Sql.h"

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

// QCOMPARE shows a Decimal as its text.
inline char *toString(const Decimal &value)
{
    // QtTest frees the returned text with delete[], so it must be a qstrdup copy. The temporary
    // QByteArray lives until the end of the full expression, long enough for the copy to be made.
    return qstrdup(value.isValid() ? value.shortestText().toUtf8().constData() : "<invalid>");
}

// Sales rows written straight into a test database: customers, goods, sales, lines, fees and
// receipts, and a snapshot of everything a sale change may touch.
class SaleRows
{
public:
    // QSqlDatabase is a handle that shares its connection, so the rows land on the caller's
    // connection and inside any transaction open there.
    explicit SaleRows(QSqlDatabase db) : m_db(db) {}

    bool customer(int id, const QString &name, double nowPoint, double totalPoint, const QString &company = {},
                  const QString &customNo = {}, const QString &mobile = {}, const QString &tel = {})
    {
        // NodeId is fixed at 0. The two point values come last in the column list although they
        // precede the optional texts in the parameters, so keep the argument list in column order
        // when adding a field.
        return exec(QStringLiteral("INSERT INTO S_CustomInfo (CustomId, NodeId, CustomName, CustomCompany, CustomNo, mobileNo, "
                                   "ContactTel, NowPoint, totalPoint) VALUES (?, 0, ?, ?, ?, ?, ?, ?, ?)"),
                    {id, name, company, customNo, mobile, tel, nowPoint, totalPoint});
    }

    bool goods(int id, const QString &no, double stock, double sold, double price = 10, double cost = 6, double point = 1,
               const QVariant &priceDecimals = QVariant())
    {
        // The name and the second price are derived: goods "A1" at price 10 is named "商品A1" and
        // gets 8 in RealDef1. Stock and sold amount are stored as given, and line() does not
        // adjust them. Without priceDecimals, IntDef1 gets a null value.
        return exec(QStringLiteral("INSERT INTO S_GoodsLib (GoodsLibId, GoodsTypeId, GoodsNo, GoodsName, GoodsUnit, GoodsPrice, "
                                   "RealDef1, GoodsStock, SaleAmount, BuyNowPrice, GoodsPoint, IntDef1, StrDef1, StrDef2) "
                                   "VALUES (?, 1, ?, ?, '个', ?, ?, ?, ?, ?, ?, ?, '大号', '')"),
                    {id, no, QStringLiteral("商品") + no, price, price * 0.8, stock, sold, cost, point, priceDecimals});
    }

    struct Sale {
        // Not explicit, so sale() also takes a bare QString number and writes a sale with the
        // defaults below. A string literal would need two conversions and does not compile there.
        Sale(const QString &no) : saleNo(no) {}
        // A sale with its date, customer and money, and the texts the list filters on.
        static Sale of(const QString &no, const QString &date, int customId, double money, double received,
                       const QVariant &sendDate = {}, const QString &remark = {}, const QString &howSend = {},
                       const QString &howPay = {}, const QString &salesperson = {})
        {
            // allCosted, profit, fees and priceFormat keep their defaults; a test that needs
            // others sets them on the returned object.
            Sale s(no);
            s.date = date;
            s.customId = customId;
            s.money = money;
            s.received = received;
            s.sendDate = sendDate;
            s.remark = remark;
            s.howSend = howSend;
            s.howPay = howPay;
            s.salesperson = salesperson;
            return s;
        }
        QString saleNo;
        QString date = QStringLiteral("2026-12-09 00:00:00");
        int customId = 1;
        double money = 0;
        double received = 0;
        QVariant sendDate; // paid on; null: not fully paid
        QString remark;
        QString howSend;
        QString howPay;
        QString salesperson;
        // Stored in mintDef1. It is a QVariant so that a test can also write NULL.
        QVariant allCosted = -1;
        // Stored in mrefDef1 as given; it is not worked out from the lines and their costs.
        double profit = 0;
        // Stored in mrefDef2, null unless set. Rows added with fee() do not change it.
        QVariant fees;
        QString priceFormat = QStringLiteral("0.00");
    };
    bool sale(const Sale &s)
    {
        // The open amount is derived: money 100 with 30 received stores 70 in NOTRECIEVEMONEY, and
        // receiving more than the money makes it negative. The placeholders are positional, so
        // columns and arguments must change together; the last column, mintDef2, is a literal 0.
        return exec(QStringLiteral("INSERT INTO S_SaleMaster (SaleNo, SaleDate, CustomID, SaleMoney, RECIEVEMONEY, NOTRECIEVEMONEY, "
                                   "SendDate, SaleRemark, HowSend, HowPay, StrDef2, mintDef1, mrefDef1, mrefDef2, StrDef1, mintDef2) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                    {s.saleNo, s.date, s.customId, s.money, s.received, s.money - s.received, s.sendDate, s.remark,
                     s.howSend, s.howPay, s.salesperson, s.allCosted, s.profit, s.fees, s.priceFormat});
    }

    // The new line's SaleSlaveID, 0 on failure.
    int line(const QString &saleNo, int goodsId, double amount, double price, double money, const QVariant &points,
             double cost = 6, const QString &remark = {})
    {
        // The line's money is passed in and not computed, so a test can write one that differs
        // from amount times price. The points are a QVariant to allow NULL. StrDef1 repeats the
        // '大号' that goods() writes.
        const SqlResult done = Sql::exec(m_db, QStringLiteral("INSERT INTO S_SaleSlave (SaleNo, GoodsLibId, SaleSlaveAmount, "
                                                              "SaleSlavePrice, SaleSlaveMoney, SaleSlavePoint, srefDef1, "
                                                              "SaleSlaveRemark, StrDef1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '大号')"),
                                         {saleNo, goodsId, amount, price, money, points, cost, remark});
        // The id is read only after a successful insert, so a caller can treat 0 as failure and
        // use any other value to address the line.
        return done ? done.lastInsertId.toInt() : 0;
    }

    bool fee(const QString &saleNo, double money)
    {
        // Inserts the fee row alone; a test that needs the sale's own fee total sets Sale::fees as
        // well.
        return exec(QStringLiteral("INSERT INTO S_PayoutList (PayoutDate, PayoutName, PayoutMoney, SaleNo) VALUES "
                                   "('2026-12-09 00:00:00', '运费', ?, ?)"), {money, saleNo});
    }

    bool receipt(const QString &saleNo, double money)
    {
        // Leaves the sale's received and open amounts as they are. For a sale with a receipt of 30
        // to be consistent, Sale::received must be 30 too.
        return exec(QStringLiteral("INSERT INTO S_RECIEVELIST (SaleNo, RECIEVEDATE, RECIEVEMONEY) VALUES "
                                   "(?, '2026-12-09 00:00:00', ?)"), {saleNo, money});
    }

    bool provider(int id, const QString &name, const QString &tel = {}, const QString &fax = {})
    {
        // S_GoodsProvider is not among the tables of snapshot(), so a change to a provider does
        // not show there.
        return exec(QStringLiteral("INSERT INTO S_GoodsProvider (GProviderID, GProviderName, GTel, GFax) VALUES (?, ?, ?, ?)"),
                    {id, name, tel, fax});
    }

    // A purchase order; payDate is StrDef2 (null or empty: unpaid).
    bool purchase(const QString &buyNo, const QString &date, int providerId, double money, const QVariant &payDate = {},
                  const QString &remark = {}, const QString &subject = {})
    {
        // StrDef2 is the pay date here, while in S_SaleMaster the same column name holds the
        // salesperson.
        return exec(QStringLiteral("INSERT INTO S_BuyMaster (BuyNo, BuyDate, GProviderID, BuyMoney, StrDef1, StrDef2, BuyRemark, "
                                   "BuySubject) VALUES (?, ?, ?, ?, '0.00', ?, ?, ?)"),
                    {buyNo, date, providerId, money, payDate, remark, subject});
    }

    // The new line's BuySlaveID, 0 on failure. As the editor saves it: no 规格型号 on the line.
    int purchaseLine(const QString &buyNo, int goodsId, double amount, double price)
    {
        // Unlike line(), the money is computed: 3 pieces at 2.5 store 7.5. The total in
        // S_BuyMaster is not touched, so purchase() must have been given a matching sum.
        const SqlResult done = Sql::exec(m_db, QStringLiteral("INSERT INTO S_BuySlave (BuyNo, GoodsLibId, BuySlaveAmount, "
                                                              "BuySlavePrice, BuySlaveMoney) VALUES (?, ?, ?, ?, ?)"),
                                         {buyNo, goodsId, amount, price, amount * price});
        return done ? done.lastInsertId.toInt() : 0;
    }

    QVariant value(const QString &sql, const QVariantList &args = {}) const { return Sql::scalar(m_db, sql, args); }
    // A NULL or missing value reads as 0 here; use value() where the difference matters.
    double number(const QString &sql, const QVariantList &args = {}) const { return value(sql, args).toDouble(); }

    // Every row a sale or purchase change may touch, as text, for "nothing changed" checks.
    QStringList snapshot() const
    {
        QStringList out;
        // Each table is paired with the column it is sorted by, so two snapshots of unchanged data
        // have the same lines in the same order. A table that a change starts to write must be
        // added here, or such writes go unnoticed.
        const char *tables[][2] = {{"S_SaleMaster", "SaleMasterID"}, {"S_SaleSlave", "SaleSlaveID"},
                                   {"S_GoodsLib", "GoodsLibId"},     {"S_CustomInfo", "CustomId"},
                                   {"S_RECIEVELIST", "RECIEVELISTID"}, {"S_PayoutList", "PayoutListID"},
                                   {"S_BuyMaster", "BuyMasterID"},   {"S_BuySlave", "BuySlaveID"}};
        for (const auto &table : tables) {
            // Table and column names cannot be bound as parameters, so they are put into the text.
            // SELECT * takes in columns added later without a change here.
            const auto rows = Sql::rows(m_db, QStringLiteral("SELECT * FROM %1 ORDER BY %2")
                                                  .arg(QLatin1String(table[0]), QLatin1String(table[1])));
            for (const QSqlRecord &r : rows) {
                QStringList cells;
                // NULL is written out as a mark of its own, since toString() would make it look
                // like an empty text and hide a change from one to the other.
                for (int i = 0; i < r.count(); ++i)
                    cells << (r.isNull(i) ? QStringLiteral("<null>") : r.value(i).toString());
                out << QLatin1String(table[0]) + QLatin1Char(':') + cells.join(QLatin1Char('|'));
            }
        }
        return out;
    }

    // A temporary trigger that fails every statement of that kind on table.
    bool failOn(const QString &event, const QString &table)
    {
        // failOn("UPDATE", "S_GoodsLib") creates fail_UPDATE_S_GoodsLib; a second call with the
        // same pair fails while that trigger exists. SQLite triggers fire per row, so a statement
        // that matches no row still succeeds. ABORT undoes the failing statement but leaves the
        // transaction open, which lets a test see whether the code rolls back its earlier
        // statements. Being temporary, the trigger ends with the connection.
        return exec(QStringLiteral("CREATE TEMP TRIGGER fail_%1_%2 BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, '磁盘已满'); END")
                        .arg(event, table));
    }

private:
    // Reduces the result to success or failure; the error itself is dropped.
    bool exec(const QString &sql, const QVariantList &args = {}) { return bool(Sql::exec(m_db, sql, args)); }
    QSqlDatabase m_db;
};
