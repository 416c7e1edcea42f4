/*
 * Checks the sales statistics against small books whose sums can be worked out by hand: profit,
 * goods, months, expenses, areas and customers, the query plan for a date range, and the messages
 * for amounts that cannot be added. A test fills the tables through the helpers or m_rows, calls
 * the statistic, and compares the result mostly as short texts, so that one comparison covers
 * figures, order and missing values. The database is new for each test and starts with customer 1,
 * to whom the helper sale() books its sales.
 */
#include "common/ReportTemplate.h"
#include "core/Database.h"
#include "core/Sql.h"
#include "core/TDM_ADOConn.h"
#include "trade/SalesStatistics.h"

#include "SaleFixture.h"
#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QRandomGenerator>
#include <QtTest>

#include <memory>

using namespace SalesStatistics;

namespace {

// Rounds the exact value once to two places and prints both, so 60.005 reads 60.01 and 5 reads
// 5.00.
QString cents(const Decimal &value)
{
    return value.rounded(2).toText(2);
}

// Keeps a sum that does not exist apart from a sum of zero: a month without sales reads "none",
// while sales that cancel out would read "0.00".
QString cents(const std::optional<Decimal> &value)
{
    return value ? cents(*value) : QStringLiteral("none");
}

// Turns a month into text such as "2026-01=50.00/2": the month, its money to the cent, and the
// number of lines or expenses counted in it.
QStringList monthTexts(const QList<MonthTotal> &months)
{
    QStringList out;
    for (const MonthTotal &month : months)
        out << month.month + QLatin1Char('=') + cents(month.money) + QLatin1Char('/') + QString::number(month.count);
    return out;
}

} // namespace

class TestSalesStatistics : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;
    // Writes through the connection in m_db, so it is created after that handle and released
    // before it.
    std::unique_ptr<SaleRows> m_rows;
    QSqlDatabase m_db;

    // Reports the database's own error text when a statement fails. QVERIFY2 returns from this
    // helper, not from the test that called it, but the failure is still recorded against that
    // test.
    void exec(const QString &sql, const QVariantList &args = {})
    {
        const SqlResult done = Sql::exec(m_db, sql, args);
        QVERIFY2(done, qPrintable(done.error));
    }
    // A line whose cost may be empty (null).
    void line(const QString &saleNo, int goodsId, double amount, double money, const QVariant &cost)
    {
        // The price is stored as 0 on purpose of no figure here: sums rest on SaleSlaveMoney as
        // given. srefDef1 is the cost of one unit, so a line of 2 at cost 6 costs 12, and a return
        // of -1 at cost 4 takes 4 off.
        exec(QStringLiteral("INSERT INTO S_SaleSlave (SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlavePrice, SaleSlaveMoney, "
                            "srefDef1) VALUES (?, ?, ?, 0, ?, ?)"),
             {saleNo, goodsId, amount, money, cost});
    }
    // Books the sale to customer 1 with a header money and receipt of 0, so statistics that show
    // money for such a sale take it from its lines. Without paidOn the paid date is null and the
    // sale counts as unpaid.
    void sale(const QString &saleNo, const QString &date, const QVariant &paidOn = {})
    {
        QVERIFY(m_rows->sale(SaleRows::Sale::of(saleNo, date, 1, 0, 0, paidOn)));
    }
    // Selling price 12, BuyNowPrice 1 and goods type 1 are the same for all goods made here. Stock
    // times lastPrice is what the profit statistic reports as the stock value.
    void goods(int id, const QString &no, const QString &name, const QString &size, double stock, const QVariant &lastPrice)
    {
        exec(QStringLiteral("INSERT INTO S_GoodsLib (GoodsLibId, GoodsNo, GoodsName, StrDef1, GoodsUnit, GoodsPrice, GoodsStock, "
                            "LastPrice, BuyNowPrice, GoodsTypeId) VALUES (?, ?, ?, ?, '个', 12, ?, ?, 1, 1)"),
             {id, no, name, size, stock, lastPrice});
    }

private slots:
    // The order matters: the data module is started on the folder, then the connection can be
    // fetched, and SaleRows needs that connection to add the customer.
    void init()
    {
        m_folder = std::make_unique<TempProgramFolder>();
        QVERIFY(startDataModule(*m_folder));
        m_db = Database::connection();
        m_rows = std::make_unique<SaleRows>(m_db);
        QVERIFY(m_rows->customer(1, QStringLiteral("张三"), 0, 0));
    }
    void cleanup()
    {
        // Takes things down in the reverse order of init. The row helper and the handle must let
        // go of the connection before closeAll, and the folder can go once nothing uses it.
        m_rows.reset();
        m_db = {};
        Database::closeAll();
        DM_ADOConn().reset();
        m_folder.reset();
    }

    // The plan by how the range's sales lie in the table. Books of 2,000 sales over 2022 and 2023,
    // in the order of entry: dates following it, drawn at random, or following it until a point
    // and drawn at random within the rest of the time after it (sales imported after some
    // entered by hand).
    void planFollowsTheOrderOfTheDates_data()
    {
        QTest::addColumn<int>("orderedUntilDay"); // of the 730: later dates are shuffled
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<bool>("pass");
        const QDate yearEnd(2023, 12, 31);
        // The range starts on day 59 of 730 and so covers 671 days. Even with so much of the book
        // wanted, the plain column is expected, because the dates follow the order of entry.
        QTest::newRow("in date order, most of the book") << 730 << QDate(2022, 3, 1) << yearEnd << false;
        // A null end leaves the range open, so this covers all days after the first.
        QTest::newRow("in date order, all but a day") << 730 << QDate(2022, 1, 2) << QDate() << false;
        QTest::newRow("shuffled, most of the book") << 0 << QDate(2022, 3, 1) << yearEnd << true;
        QTest::newRow("shuffled, half of the book") << 0 << QDate(2023, 1, 1) << yearEnd << true;
        // 31 of 730 days is about 85 of the 2,000 sales. So few rows keep the plain column even
        // though they lie scattered.
        QTest::newRow("shuffled, one month") << 0 << QDate(2023, 5, 1) << QDate(2023, 5, 31) << false;
        // The range's first sales are in order; most of the rest are not.
        QTest::newRow("shuffled after three months of the range") << 460 << QDate(2023, 1, 1) << yearEnd << true;
    }
    void planFollowsTheOrderOfTheDates()
    {
        QFETCH(int, orderedUntilDay);
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        QFETCH(bool, pass);
        const QDate first(2022, 1, 1);
        constexpr int sales = 2000;
        constexpr int days = 730;
        // A fixed seed gives the same shuffled dates on each run, so the expected plans do not
        // change from run to run.
        QRandomGenerator random(7);
        // One transaction for all 2,000 inserts. Outside it SQLite would commit after each
        // statement, which is far slower.
        SqlTransaction fill(m_db);
        for (int n = 0; n < sales; ++n) {
            // Spreads the sales evenly by integer division: n = 0 gives day 0, n = 1000 gives day
            // 365 and n = 1999 gives day 729, so the result stays below 730.
            const int inOrder = n * days / sales;
            // With orderedUntilDay 460, sales up to 5 April 2023 keep their order and later ones
            // fall at random on days 460 to 729. With 730 the random branch is not reached, so
            // bounded() is not called with 0. With 0 all dates are drawn.
            const int day = inOrder < orderedUntilDay
                                ? inOrder
                                : orderedUntilDay + int(random.bounded(quint32(days - orderedUntilDay)));
            exec(QStringLiteral("INSERT INTO S_SaleMaster (SaleNo, SaleDate, CustomID) VALUES (?, ?, 1)"),
                 {QStringLiteral("S%1").arg(n, 5, 10, QLatin1Char('0')), DbValue::date(first.addDays(day))});
        }
        // The sales must be committed before the question is asked, and the check also ends the
        // test here if the fill could not be stored.
        QVERIFY(fill.commit());
        const auto term = saleDateForLines(m_db, begin, end);
        QVERIFY2(term.isFound(), qPrintable(term.error()));
        // In SQLite a unary plus before a column leaves its value alone but keeps the term from
        // using an index on it. So pass = true expects the date to be a mere filter, and pass =
        // false expects the index on the date to stay available.
        QCOMPARE(term.value(), pass ? QStringLiteral("+S_SaleMaster.SaleDate") : QStringLiteral("S_SaleMaster.SaleDate"));
    }

    // A paid sale with a return line, an unpaid one sold without a cost late on its day, an older
    // paid one with a three-decimal cost; receipts, income, an expense and a fee; stock 55.
    void profit_data()
    {
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<bool>("paidOnly");
        QTest::addColumn<QStringList>("figures"); // sales cost income expenses received gross profit remain stock
        QTest::addColumn<QString>("rate");
        // Sales 30 - 10 + 15 = 35, cost 2×6 - 1×4 = 8, gross 27. Profit adds income and takes off
        // expenses: 27 + 100 - 30 = 97. Remain leaves the sales out and uses the money received:
        // 100 + 20 - 30 = 90. The rate is profit by sales, 97 / 35 = 277.14%.
        QTest::newRow("march") << QDate(2026, 3, 1) << QDate(2026, 3, 31) << false
                               << texts({"35.00", "8.00", "100.00", "30.00", "20.00", "27.00", "97.00", "90.00", "55.00"})
                               << QStringLiteral("277.14%");
        // The unpaid S2 drops out, so sales fall by its 15 to 20 and profit to 82, a rate of 82 /
        // 20 = 410%. Income, expenses and receipts do not depend on the switch.
        QTest::newRow("march, paid sales only: receipts stay")
            << QDate(2026, 3, 1) << QDate(2026, 3, 31) << true
            << texts({"20.00", "8.00", "100.00", "30.00", "20.00", "12.00", "82.00", "90.00", "55.00"}) << QStringLiteral("410%");
        // The receipt of 5 and the expense of 7 fall in April although their sale S2 is from
        // March, so both count by their own dates. With sales of 0 there is nothing to divide by,
        // and the rate is a plain "0".
        QTest::newRow("no sales") << QDate(2026, 4, 1) << QDate(2026, 4, 30) << false
                                  << texts({"0.00", "0.00", "0.00", "7.00", "5.00", "0.00", "-7.00", "-2.00", "55.00"})
                                  << QStringLiteral("0");
        // S2 was sold at 15:30, so the end date has to take in the whole day and not stop at
        // midnight. Its null cost adds nothing to the cost, which leaves all 15 as profit.
        QTest::newRow("the last day whole: a line without cost adds money only")
            << QDate(2026, 3, 20) << QDate(2026, 3, 20) << false
            << texts({"15.00", "0.00", "0.00", "0.00", "0.00", "15.00", "15.00", "0.00", "55.00"}) << QStringLiteral("100%");
        // Null dates mean no limit. The cost is 8 + 3.333 = 11.333 and the profit 96.657, shown as
        // 96.66. The rate is taken from the unrounded profit: 96.657 / 44.99 gives 214.84%, where
        // 96.66 would give 214.85%.
        QTest::newRow("all dates") << QDate() << QDate() << false
                                   << texts({"44.99", "11.33", "100.00", "37.00", "25.00", "33.66", "96.66", "88.00", "55.00"})
                                   << QStringLiteral("214.84%");
    }
    void profit()
    {
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        QFETCH(bool, paidOnly);
        QFETCH(QStringList, figures);
        QFETCH(QString, rate);
        goods(1, QStringLiteral("A1"), QStringLiteral("茶杯"), QString(), 10, 5);
        // Together with the first goods this makes the stock value 10×5 + 2×2.5 = 55, which is the
        // same in each data row because stock does not depend on the dates.
        goods(2, QStringLiteral("A2"), QStringLiteral("茶壶"), QString(), 2, 2.5);
        sale(QStringLiteral("S1"), QStringLiteral("2026-03-05 00:00:00"), QStringLiteral("2026-03-05 00:00:00"));
        line(QStringLiteral("S1"), 1, 2, 30, 6);
        line(QStringLiteral("S1"), 2, -1, -10, 4); // a return
        sale(QStringLiteral("S2"), QStringLiteral("2026-03-20 15:30:00"));
        line(QStringLiteral("S2"), 1, 1, 15, QVariant());
        sale(QStringLiteral("S3"), QStringLiteral("2026-01-10 00:00:00"), QStringLiteral("2026-01-10 00:00:00"));
        line(QStringLiteral("S3"), 1, 1, 9.99, 3.333);
        // The second receipt comes in April for the March sale S2, which shows that the range
        // applies to the date of the receipt.
        exec(QStringLiteral("INSERT INTO S_RECIEVELIST (SaleNo, RECIEVEDATE, RECIEVEMONEY) VALUES "
                            "('S1', '2026-03-05 00:00:00', 20), ('S2', '2026-04-02 00:00:00', 5)"));
        exec(QStringLiteral("INSERT INTO S_IncomeList (IncomeDate, IncomeName, IncomeMoney) VALUES ('2026-03-10 00:00:00', '房租', 100)"));
        exec(QStringLiteral("INSERT INTO S_PayoutList (PayoutDate, PayoutName, PayoutMoney, SaleNo) VALUES "
                            "('2026-03-11 00:00:00', '水电', 30, NULL), ('2026-04-01 00:00:00', '运费', 7, 'S2')"));

        // The namespace has to be written out: inside the class the plain name profit finds this
        // test slot and hides the function, in spite of the using directive.
        const auto got = SalesStatistics::profit(m_db, {begin, end}, paidOnly);
        QVERIFY2(got.isFound(), qPrintable(got.error()));
        const Profit &p = got.value();
        QCOMPARE(QStringList({cents(p.sales), cents(p.cost), cents(p.income), cents(p.expenses), cents(p.received),
                              cents(p.grossProfit()), cents(p.profit()), cents(p.remain()), cents(p.stock)}),
                 figures);
        QCOMPARE(p.rateText(), rate);
    }

    // The rate of the widest figures the sums can hold: shown to the hundredth of a percent, "—"
    // only past any figure, never a bare "%".
    void rateText_data()
    {
        QTest::addColumn<QString>("sales");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("rate");
        QTest::newRow("a third") << "30.00" << "20.00" << "33.33%";
        QTest::newRow("no sales") << "0" << "5" << "0";
        // The profit is 0.01 - 999999998000000001 = -999999998000000000.99. Divided by 0.01 and
        // times 100 that is -9999999980000000009900, while a signed 64-bit number ends near
        // 9.2×10¹⁸.
        QTest::newRow("cost 10^20 times the sales: past 64 bits in percent")
            << "0.01" << "999999998000000001.000000000000" << "-9999999980000000009900%";
        // 1 - 2×10²² / 10¹³ = -1999999999, so the result itself is small. Scaled to twelve places
        // the cost is 2×10³⁴, and a further factor of 10,000 for hundredths of a percent would
        // pass the signed 128-bit limit of about 1.7×10³⁸.
        QTest::newRow("sums of 10^22 to twelve places: past 128 bits on the way")
            << "10000000000000.000000000000" << "20000000000000000000000.000000000000" << "-199999999900%";
        // 10²⁵ / 10⁻¹² is 10³⁷, and 10³⁹ in percent, which is beyond 128 bits even as a final
        // result. The dash stands in for the number.
        QTest::newRow("past any figure") << "0.000000000001" << "10000000000000000000000000.000000000000" << "—";
    }
    void rateText()
    {
        QFETCH(QString, sales);
        QFETCH(QString, cost);
        QFETCH(QString, rate);
        // Sales and cost are the only fields set. The income and expenses have to start at zero,
        // or 10 / 30 would not come out as 33.33%.
        Profit p;
        p.sales = *Decimal::parse(sales);
        p.cost = *Decimal::parse(cost);
        QCOMPARE(p.rateText(), rate);
    }

    // Figures inside the editors' limits add up to the cent, past 64 bits: the stock value and the
    // cost of a line of that many at that price, and the rate of a cost some 10⁹ times the sales.
    void profitOfWideFigures_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("gross");
        QTest::addColumn<QString>("rate");
        // 999999999² = 999999998000000001 needs 18 digits, more than a double can hold exactly, so
        // the last digit shows whether the product was made in decimals. In cents it is about
        // 10²⁰, past 64 bits.
        QTest::newRow("9 by 9 whole digits") << 999999999.0 << 999999999.0 << "999999998000000001.00" << "-999999997000000002.00"
                                             << "-99999999800%";
        // 20000 × 690123456 = 13802469120000. Against sales of 999999999 the gross profit is
        // -13801469120001, and divided by the sales that is -1380146.91%.
        QTest::newRow("20,000 by a 9-digit price") << 20000.0 << 690123456.0 << "13802469120000.00" << "-13801469120001.00"
                                                   << "-1380146.91%";
        // The exact product ends in .005 and rounds up to .01. The gross profit ends in -.005 and
        // goes to -.01, so rounding moves away from zero on both sides.
        QTest::newRow("half a cent, away from zero") << 999999999.5 << 999999999.99 << "999999999490000000.01"
                                                     << "-999999998490000001.01" << "-99999999949%";
        // 0.9999 × 0.005 = 0.0049995, which is 0.00 to the cent. Rounding first to three places
        // would make it 0.005 and then 0.01.
        QTest::newRow("below a cent, rounded once") << 0.9999 << 0.005 << "0.00" << "999999999.00" << "100%";
    }
    void profitOfWideFigures()
    {
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(QString, value);
        QFETCH(QString, gross);
        QFETCH(QString, rate);
        // The same quantity and price serve as stock and purchase price here and as amount and
        // unit cost on the line below, so one expected value checks two separate sums.
        goods(1, QStringLiteral("A1"), QStringLiteral("茶杯"), QString(), quantity, price);
        sale(QStringLiteral("S1"), QStringLiteral("2026-03-05 00:00:00"));
        line(QStringLiteral("S1"), 1, quantity, 999999999, price);
        const auto got = SalesStatistics::profit(m_db, {}, false);
        QVERIFY2(got.isFound(), qPrintable(got.error()));
        QCOMPARE(cents(got.value().stock), value);
        QCOMPARE(cents(got.value().cost), value);
        QCOMPARE(cents(got.value().sales), QStringLiteral("999999999.00"));
        QCOMPARE(cents(got.value().grossProfit()), gross);
        QCOMPARE(got.value().rateText(), rate);
    }

    // A book holding an amount no sum can hold: each statistic says so, with its dates and where
    // the amount is stored.
    void unsummableAmountIsNamed_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("statistic");
        QTest::addColumn<QString>("message");
        // The message has two parts: this one, which names the dates asked for, and a second one
        // added per row, which names the record to look at. An open period reads 全部 in place of
        // two dates.
        const QString march = QStringLiteral("保存的金额超出范围，无法合计（统计日期：2026-03-01至2026-03-31）。");
        const QString all = QStringLiteral("保存的金额超出范围，无法合计（统计日期：全部）。");
        const QString lineMoney = QStringLiteral("UPDATE S_SaleSlave SET SaleSlaveMoney = 1e300");
        QTest::newRow("line money 1e300: profit") << lineMoney << QStringLiteral("profit") << march + QStringLiteral("请检查销售单S1的商品“茶杯”。");
        QTest::newRow("line money 1e300: goods") << lineMoney << QStringLiteral("goods") << march + QStringLiteral("请检查销售单S1的商品“茶杯”。");
        QTest::newRow("line money 1e300: months") << lineMoney << QStringLiteral("months") << march + QStringLiteral("请检查销售单S1的商品“茶杯”。");
        QTest::newRow("line money 1e300: customer's goods") << lineMoney << QStringLiteral("customer") << all + QStringLiteral("请检查销售单S1的商品“茶杯”。");
        // SQLite keeps a text it cannot convert even in a numeric column, so such a value can
        // really be stored and has to be reported rather than counted as 0.
        QTest::newRow("line quantity as text: goods") << QStringLiteral("UPDATE S_SaleSlave SET SaleSlaveAmount = '两个'") << QStringLiteral("goods")
                                                       << march + QStringLiteral("请检查销售单S1的商品“茶杯”。");
        // 1e999 is too large for a double and becomes infinity in SQLite. The stock value has no
        // sale behind it, so the message points to the goods, its stock and its purchase price.
        QTest::newRow("infinite price in stock: profit") << QStringLiteral("UPDATE S_GoodsLib SET LastPrice = 1e999") << QStringLiteral("profit")
                                                         << march + QStringLiteral("请检查商品“茶杯”（货号A1）的库存数量和进货单价。");
        // The province totals add the money in the sale header, so the message names the sale and
        // no goods.
        QTest::newRow("sale money as text: provinces") << QStringLiteral("UPDATE S_SaleMaster SET SaleMoney = 'abc'") << QStringLiteral("provinces")
                                                       << march + QStringLiteral("请检查销售单S1。");
        // The stored value is -1e300, so an amount too far below zero is named as well.
        QTest::newRow("receipt 1e300: profit") << QStringLiteral("UPDATE S_RECIEVELIST SET RECIEVEMONEY = -1e300") << QStringLiteral("profit")
                                               << march + QStringLiteral("请检查2026-03-05销售单S1的收款。");
        QTest::newRow("income 1e300: profit") << QStringLiteral("UPDATE S_IncomeList SET IncomeMoney = 1e300") << QStringLiteral("profit")
                                              << march + QStringLiteral("请检查2026-03-10的其它收入“房租”。");
        // This statistic is called with an open period, hence the text for all dates, though the
        // expense itself is found by its own day.
        QTest::newRow("expense as text: items") << QStringLiteral("UPDATE S_PayoutList SET PayoutMoney = 'x'") << QStringLiteral("expenses")
                                                << all + QStringLiteral("请检查2026-03-11的支出“水电”。");
    }
    void unsummableAmountIsNamed()
    {
        QFETCH(QString, damage);
        QFETCH(QString, statistic);
        QFETCH(QString, message);
        goods(1, QStringLiteral("A1"), QStringLiteral("茶杯"), QString(), 10, 5);
        sale(QStringLiteral("S1"), QStringLiteral("2026-03-05 00:00:00"));
        line(QStringLiteral("S1"), 1, 2, 30, 6);
        exec(QStringLiteral("INSERT INTO S_RECIEVELIST (SaleNo, RECIEVEDATE, RECIEVEMONEY) VALUES ('S1', '2026-03-05 00:00:00', 20)"));
        exec(QStringLiteral("INSERT INTO S_IncomeList (IncomeDate, IncomeName, IncomeMoney) VALUES ('2026-03-10 00:00:00', '房租', 100)"));
        exec(QStringLiteral("INSERT INTO S_PayoutList (PayoutDate, PayoutName, PayoutMoney) VALUES ('2026-03-11 00:00:00', '水电', 30)"));
        // The damage comes after the sound rows are in. The book has one row of each kind, so the
        // UPDATE needs no WHERE and the message has a single record it can name.
        exec(damage);

        const Period march{QDate(2026, 3, 1), QDate(2026, 3, 31)};
        // Each branch keeps only the error text, because the calls are expected to fail. The
        // customer and expense statistics get an open period, the others March.
        QString error;
        if (statistic == QLatin1String("profit"))
            error = SalesStatistics::profit(m_db, march, false).error();
        else if (statistic == QLatin1String("goods"))
            error = SalesStatistics::goodsTotals(m_db, march).error();
        else if (statistic == QLatin1String("months"))
            error = SalesStatistics::monthlySales(m_db, march.begin, march.end, {}).error();
        else if (statistic == QLatin1String("customer"))
            error = SalesStatistics::customerGoods(m_db, 1, {}).error();
        else if (statistic == QLatin1String("provinces"))
            error = SalesStatistics::provinceTotals(m_db, march).error();
        else
            error = SalesStatistics::expensesByItem(m_db, {}).error();
        QCOMPARE(error, message);
    }

    // The months of a range, and the labels of their bars: short within one year.
    void months_data()
    {
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QStringList>("months");
        QTest::addColumn<QStringList>("labels");
        // The days within the first and last month do not matter: 15 January to 10 March touches
        // three months. All lie in one year, so the labels can leave the year out.
        QTest::newRow("mid-month to mid-month") << QDate(2026, 1, 15) << QDate(2026, 3, 10)
                                                << texts({"2026-01", "2026-02", "2026-03"}) << texts({"1月", "2月", "3月"});
        QTest::newRow("equal dates") << QDate(2026, 5, 31) << QDate(2026, 5, 31) << texts({"2026-05"}) << texts({"5月"});
        // Two days are enough to touch two months, and since the years differ the labels keep the
        // full form.
        QTest::newRow("over the new year") << QDate(2025, 12, 31) << QDate(2026, 1, 1) << texts({"2025-12", "2026-01"})
                                           << texts({"2025-12", "2026-01"});
        // A reversed range gives an empty list, not an error, and so does a missing begin in the
        // next row. The labels of an empty list are empty too.
        QTest::newRow("end before begin") << QDate(2026, 3, 1) << QDate(2026, 2, 28) << QStringList() << QStringList();
        QTest::newRow("no begin") << QDate() << QDate(2026, 2, 28) << QStringList() << QStringList();
    }
    void months()
    {
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        QFETCH(QStringList, months);
        QFETCH(QStringList, labels);
        QCOMPARE(SalesStatistics::months(begin, end), months);
        QCOMPARE(SalesStatistics::monthLabels(months), labels);
    }

    // Two sizes of one name, a third goods of another name; sales on the edges of the range.
    void monthlySales_data()
    {
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("goods");
        QTest::addColumn<QStringList>("months");
        // January takes the two lines of S2, 10 + 40 = 50, but not the sale of the 14th. March
        // takes S3, sold at 18:00 on the last day, 6 + 3.5 = 9.50, but not the return of the 11th.
        // The number after the slash counts lines, as S2 is a single sale.
        QTest::newRow("15 Jan to 10 Mar: March counted to its 10th, February empty")
            << QDate(2026, 1, 15) << QDate(2026, 3, 10) << QString() << QString() << QString() << 3
            << texts({"2026-01=50.00/2", "2026-02=none/0", "2026-03=9.50/2"});
        // The blanks around the name are ignored. Both sizes match, and with the whole of March
        // the return counts: 6 + 3.5 - 2 = 7.50 from three lines.
        QTest::newRow("a name alone counts every size, the return too") << QDate(2026, 3, 1) << QDate(2026, 3, 31) << QStringLiteral(" 茶杯 ")
                                                        << QString() << QString() << 2 << texts({"2026-03=7.50/3"});
        QTest::newRow("name and size") << QDate(2026, 3, 1) << QDate(2026, 3, 31) << QStringLiteral("茶杯") << QString()
                                       << QStringLiteral("小") << 1 << texts({"2026-03=3.50/1"});
        QTest::newRow("number") << QDate(2026, 1, 1) << QDate(2026, 1, 31) << QString() << QStringLiteral("B1") << QString()
                                << 1 << texts({"2026-01=40.00/1"});
        // 茶 begins the names of all three goods but is the full name of none, so the name must
        // match as a whole. The months are still listed, each without money.
        QTest::newRow("a name that matches nothing: a year of empty months")
            << QDate(2026, 1, 1) << QDate(2026, 12, 31) << QStringLiteral("茶") << QString() << QString() << 0
            << texts({"2026-01=none/0", "2026-02=none/0", "2026-03=none/0", "2026-04=none/0", "2026-05=none/0",
                      "2026-06=none/0", "2026-07=none/0", "2026-08=none/0", "2026-09=none/0", "2026-10=none/0",
                      "2026-11=none/0", "2026-12=none/0"});
    }
    void monthlySales()
    {
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        QFETCH(QString, name);
        QFETCH(QString, number);
        QFETCH(QString, size);
        QFETCH(int, goods);
        QFETCH(QStringList, months);
        // this-> is needed because the fetched column goods is a local int that hides the helper
        // of the same name.
        this->goods(1, QStringLiteral("A1"), QStringLiteral("茶杯"), QStringLiteral("大"), 0, 1);
        this->goods(2, QStringLiteral("A2"), QStringLiteral("茶杯"), QStringLiteral("小"), 0, 1);
        this->goods(3, QStringLiteral("B1"), QStringLiteral("茶壶"), QString(), 0, 1);
        sale(QStringLiteral("S1"), QStringLiteral("2026-01-14 00:00:00"));
        line(QStringLiteral("S1"), 1, 1, 100, 1); // before the range, in its first month
        sale(QStringLiteral("S2"), QStringLiteral("2026-01-15 00:00:00"));
        line(QStringLiteral("S2"), 1, 1, 10, 1);
        line(QStringLiteral("S2"), 3, 1, 40, 1);
        // Sold in the evening of the range's last day, while S4 is stored at midnight of the day
        // after. The two sit on either side of the end of the range.
        sale(QStringLiteral("S3"), QStringLiteral("2026-03-10 18:00:00"));
        line(QStringLiteral("S3"), 1, 2, 6, 1);
        line(QStringLiteral("S3"), 2, 1, 3.5, 1);
        sale(QStringLiteral("S4"), QStringLiteral("2026-03-11 00:00:00"));
        line(QStringLiteral("S4"), 1, -1, -2, 1); // a return, after the range's end
        const GoodsFilter filter{name, number, size};
        // Counts the goods the filter fits, sold or not. An empty filter fits all three.
        QCOMPARE(matchingGoods(m_db, filter).value(), goods);
        const auto got = SalesStatistics::monthlySales(m_db, begin, end, filter);
        QVERIFY2(got.isFound(), qPrintable(got.error()));
        QCOMPARE(monthTexts(got.value()), months);
    }

    void monthlyExpenses()
    {
        // The filter 水电 also takes in 水电费, so an expense matches by part of its name, unlike goods
        // in monthlySales: 30 + 12.5 = 42.50. The mark 未支付 does not keep a row out, and the
        // expense on 1 April, the end date, counts.
        exec(QStringLiteral("INSERT INTO S_PayoutList (PayoutDate, PayoutName, PayoutMoney, userDefField1) VALUES "
                            "('2026-02-03 00:00:00', '水电', 30, '未支付'), ('2026-02-28 23:00:00', '水电费', 12.5, NULL), "
                            "('2026-02-10 00:00:00', '房租', 900, NULL), ('2026-04-01 00:00:00', '水电', 8, NULL)"));
        const auto got = SalesStatistics::monthlyExpenses(m_db, QDate(2026, 2, 1), QDate(2026, 4, 1), QStringLiteral("水电"));
        QVERIFY2(got.isFound(), qPrintable(got.error()));
        QCOMPARE(monthTexts(got.value()), texts({"2026-02=42.50/2", "2026-03=none/0", "2026-04=8.00/1"}));
        const Table table = toTable(got.value());
        // A month without expenses keeps its row in the table. Its money is null, which stays
        // distinct from a real sum of zero, and the fields after it are 0.
        QCOMPARE(table.rows.at(1), (QVariantList{QStringLiteral("2026-03"), QVariant(), 0.0, 0}));
        // The empty March adds nothing to the total: 42.50 + 8.00 = 50.50.
        QCOMPARE(cents(total(got.value())), QStringLiteral("50.50"));
    }

    void expensesByItem()
    {
        // The two freight rows add up to 7 + 8.25 = 15.25, whether or not they belong to a sale or
        // carry a mark. The rent of 1 March lies a day past the range and must not show in the
        // 900.
        exec(QStringLiteral("INSERT INTO S_PayoutList (PayoutDate, PayoutName, PayoutMoney, SaleNo, userDefField1) VALUES "
                            "('2026-02-03 00:00:00', '运费', 7, 'S9', '未支付'), ('2026-02-04 00:00:00', '房租', 900, NULL, NULL), "
                            "('2026-02-05 00:00:00', '运费', 8.25, NULL, NULL), ('2026-03-01 00:00:00', '房租', 1, NULL, NULL)"));
        const auto got = SalesStatistics::expensesByItem(m_db, {QDate(2026, 2, 1), QDate(2026, 2, 28)});
        QVERIFY2(got.isFound(), qPrintable(got.error()));
        QStringList shown;
        for (const ItemTotal &item : got.value())
            shown << item.item + QLatin1Char('=') + cents(item.money) + QLatin1Char('/') + QString::number(item.count);
        QCOMPARE(shown, texts({"房租=900.00/1", "运费=15.25/2"}));
    }

    void goodsTotals()
    {
        goods(1, QStringLiteral("A1"), QStringLiteral("茶杯"), QStringLiteral("大"), 0, 1);
        goods(2, QStringLiteral("A2"), QStringLiteral("茶杯"), QStringLiteral("小"), 0, 1);
        goods(3, QStringLiteral("B1"), QStringLiteral("茶壶"), QString(), 0, 1);
        goods(4, QStringLiteral("C1"), QStringLiteral("茶盘"), QString(), 0, 1);
        sale(QStringLiteral("S1"), QStringLiteral("2026-03-01 00:00:00"));
        line(QStringLiteral("S1"), 1, 3, 30, 4);     // profit 18
        // The return has a negative amount and negative money but a positive unit cost: -10 -
        // (-1×4) = -6. With the first line A1 comes to quantity 2, money 20 and profit 12.
        line(QStringLiteral("S1"), 1, -1, -10, 4);   // a return: profit -6
        line(QStringLiteral("S1"), 2, 1, 50, 10);    // profit 40
        line(QStringLiteral("S1"), 3, 1, 80, QVariant()); // sold without a cost only
        line(QStringLiteral("S1"), 4, 1, 5, 0);      // a zero cost: all its money is profit
        sale(QStringLiteral("S0"), QStringLiteral("2026-02-28 00:00:00"));
        line(QStringLiteral("S0"), 4, 9, 90, 1); // before the range

        const auto got = SalesStatistics::goodsTotals(m_db, {QDate(2026, 3, 1), QDate(2026, 3, 31)});
        QVERIFY2(got.isFound(), qPrintable(got.error()));
        QStringList shown;
        for (const GoodsTotal &row : got.value())
            shown << row.goodsNo + QLatin1Char(' ') + row.quantity.shortestText() + QLatin1Char(' ') + cents(row.money)
                        + QLatin1Char(' ') + cents(row.grossProfit);
        // B1 has no line with a cost, so its profit is "none", while C1 with a cost of 0 has a
        // profit of 5.00. A null cost and a zero cost must not be treated alike. C1's 9 pieces
        // from February are left out.
        QCOMPARE(shown, texts({"A1 2 20.00 12.00", "A2 1 50.00 40.00", "B1 1 80.00 none", "C1 1 5.00 5.00"}));

        // Each title goes to another goods: A2 has the highest profit with 40, B1 the most money
        // with 80, A1 the largest quantity with 2. B1's missing profit does not compete. A size is
        // added in brackets, and a goods without one shows its bare name.
        const Champions best = champions(got.value());
        QCOMPARE(best.byProfit, QStringLiteral("茶杯(小)"));
        QCOMPARE(best.byMoney, QStringLiteral("茶壶"));
        QCOMPARE(best.byQuantity, QStringLiteral("茶杯(大)"));
        // With no goods sold there is no winner, and the names stay empty.
        QCOMPARE(champions({}).byMoney, QString());

        // One master row per name, its sizes under it.
        const ReportTemplate report = ReportTemplate::fromText(
            QStringLiteral("{{VarTitle}};{{#Master}}[{{GoodsName}}:{{#Detail}}{{GoodsNo}} {{BenMoney|0.00}},{{/Detail}}]{{/Master}}"));
        // A1 and A2 share the name 茶杯 and so come under one master row. BenMoney carries the gross
        // profit, and B1, which has none, prints nothing where a zero would print 0.00.
        QCOMPARE(report.render(goodsSummary(got.value(), QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31"))),
                 QStringLiteral("商品销售汇总(日期：2026-03-01至2026-03-31);[茶杯:A1 12.00,A2 40.00,][茶壶:B1 ,][茶盘:C1 5.00,]"));
        // Without dates the title names no period.
        QVERIFY(report.render(goodsSummary(got.value(), QString(), QString())).startsWith(QStringLiteral("商品销售汇总;")));
    }

    void fillMissingBuyPrices()
    {
        goods(1, QStringLiteral("A1"), QStringLiteral("茶杯"), QString(), 0, 7.5);
        goods(2, QStringLiteral("A2"), QStringLiteral("茶壶"), QString(), 0, 3);
        exec(QStringLiteral("UPDATE S_GoodsLib SET BuyNowPrice = NULL WHERE GoodsLibId = 1"));
        // The first run reports that it changed something and copies the LastPrice of 7.5 into the
        // empty price. Goods 2 keeps its 1.0 and does not take over 3, and the second run finds
        // nothing left to fill.
        QCOMPARE(SalesStatistics::fillMissingBuyPrices(m_db).value(), true);
        QCOMPARE(m_rows->number(QStringLiteral("SELECT BuyNowPrice FROM S_GoodsLib WHERE GoodsLibId = 1")), 7.5);
        QCOMPARE(m_rows->number(QStringLiteral("SELECT BuyNowPrice FROM S_GoodsLib WHERE GoodsLibId = 2")), 1.0);
        QCOMPARE(SalesStatistics::fillMissingBuyPrices(m_db).value(), false);
    }

    // Two stations on one file, each with its own range, in turns: neither sees the other's months.
    void twoConnectionsKeepTheirMonths()
    {
        goods(1, QStringLiteral("A1"), QStringLiteral("茶杯"), QString(), 0, 1);
        sale(QStringLiteral("S1"), QStringLiteral("2026-02-03 00:00:00"));
        line(QStringLiteral("S1"), 1, 1, 10, 1);
        {
            // A clone has the settings of the connection but starts closed, so it needs its own
            // open(). The inner block ends the life of this handle before removeDatabase is
            // called, as Qt requires.
            QSqlDatabase other = QSqlDatabase::cloneDatabase(m_db, QStringLiteral("second station"));
            QVERIFY(other.open());
            const auto first = SalesStatistics::monthlySales(m_db, QDate(2026, 1, 1), QDate(2026, 2, 28), {});
            const auto second = SalesStatistics::monthlySales(other, QDate(2026, 2, 1), QDate(2026, 4, 30), {});
            // Asking the first connection again after the second has used another range shows that
            // the second call left nothing behind that changes the first one's months.
            const auto firstAgain = SalesStatistics::monthlySales(m_db, QDate(2026, 1, 1), QDate(2026, 2, 28), {});
            QCOMPARE(monthTexts(first.value()), texts({"2026-01=none/0", "2026-02=10.00/1"}));
            QCOMPARE(monthTexts(second.value()), texts({"2026-02=10.00/1", "2026-03=none/0", "2026-04=none/0"}));
            QCOMPARE(monthTexts(firstAgain.value()), monthTexts(first.value()));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("second station"));
    }

    // Customer 1 in 广东/广州 with three sales, 2 without any province and 3 with an empty one, 4 in
    // 广东/深圳 with a sale only in 2025, 5 with a sale on the last day of the range late at night.
    void areaFixture()
    {
        // Adds the customer first and then sets the province and city in a second statement. The
        // province is a QVariant so that it can be null as well as empty.
        const auto customer = [&](int id, const QVariant &province, const QString &city) {
            QVERIFY(m_rows->customer(id, QStringLiteral("客户%1").arg(id), 0, 0));
            exec(QStringLiteral("UPDATE S_CustomInfo SET CustomProvince = ?, CustomCity = ? WHERE CustomId = ?"),
                 {province, city, id});
        };
        // Removes the customer that init added, since id 1 is inserted again here.
        exec(QStringLiteral("DELETE FROM S_CustomInfo"));
        customer(1, QStringLiteral("广东"), QStringLiteral("广州"));
        // A null variant that still has the string type, which is bound as NULL. Customer 3 gets
        // an empty string, so both ways of having no province are present.
        customer(2, QVariant(QMetaType(QMetaType::QString)), QStringLiteral("无省A"));
        customer(3, QStringLiteral(""), QStringLiteral("空省B"));
        customer(4, QStringLiteral("广东"), QStringLiteral("深圳"));
        customer(5, QStringLiteral("浙江"), QStringLiteral("杭州"));
        const auto sold = [&](const char *no, const char *date, int customId, double money) {
            QVERIFY(m_rows->sale(SaleRows::Sale::of(QLatin1String(no), QLatin1String(date), customId, money, 0)));
        };
        sold("A1", "2026-01-02 00:00:00", 1, 10);
        sold("A2", "2026-02-02 00:00:00", 1, 20);
        // Brings customer 1 to 60.005 in 2026, which tells whether the sum is rounded as a whole:
        // it must show 60.01.
        sold("A3", "2026-03-02 00:00:00", 1, 30.005);
        sold("A4", "2026-03-03 00:00:00", 2, 5);
        sold("A5", "2026-03-04 00:00:00", 3, 7);
        sold("A6", "2025-06-01 00:00:00", 4, 100);
        sold("A7", "2026-12-31 23:59:00", 5, 1);
    }

    // Writes an area as name:customers/sales/money. An area without a name starts with the colon.
    static QStringList areaTexts(const QList<AreaTotal> &areas)
    {
        QStringList out;
        for (const AreaTotal &a : areas)
            out << QStringLiteral("%1:%2/%3/%4").arg(a.area).arg(a.customers).arg(a.sales).arg(cents(a.money));
        return out;
    }

    void areaTotals_data()
    {
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("province");
        QTest::addColumn<QStringList>("provinces");
        QTest::addColumn<QStringList>("cities");
        // Customer 1 bought three times but counts once. The null and the empty province share one
        // row, 5 + 7 = 12.00, and asking for the cities of an empty province finds both customers.
        // In these rows the larger sum comes first.
        QTest::newRow("2026: three sales count one customer; no province is one row")
            << QDate(2026, 1, 1) << QDate(2026, 12, 31) << QStringLiteral("")
            << texts({"广东:1/3/60.01", ":2/2/12.00", "浙江:1/1/1.00"}) << texts({"空省B:1/1/7.00", "无省A:1/1/5.00"});
        // Without dates the 100 of 2025 counts too, which gives 广东 a second customer, a fourth
        // sale and 160.005 in money.
        QTest::newRow("all dates: the old sale joins its province")
            << QDate() << QDate() << QStringLiteral("广东") << texts({"广东:2/4/160.01", ":2/2/12.00", "浙江:1/1/1.00"})
            << texts({"深圳:1/1/100.00", "广州:1/3/60.01"});
        // The quotes must stay part of the name looked for. No province is called that, so no city
        // is found, whereas a condition taken as SQL would let in all of them. The province list
        // does not depend on this name.
        QTest::newRow("a province named with a quote is a value") << QDate() << QDate() << QStringLiteral("广' OR '1'='1")
                                                                 << texts({"广东:2/4/160.01", ":2/2/12.00", "浙江:1/1/1.00"})
                                                                 << QStringList();
        QTest::newRow("no sales in the range") << QDate(2024, 1, 1) << QDate(2024, 12, 31) << QStringLiteral("广东")
                                               << QStringList() << QStringList();
    }
    void areaTotals()
    {
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        QFETCH(QString, province);
        QFETCH(QStringList, provinces);
        QFETCH(QStringList, cities);
        areaFixture();
        const auto got = provinceTotals(m_db, {begin, end});
        QVERIFY2(got.isFound(), qPrintable(got.error()));
        QCOMPARE(areaTexts(got.value()), provinces);
        const auto inProvince = cityTotals(m_db, {begin, end}, province);
        QVERIFY2(inProvince.isFound(), qPrintable(inProvince.error()));
        QCOMPARE(areaTexts(inProvince.value()), cities);
    }

    // Customer 1 (my customers) owes -0.004, customer 2 (my friends) owes 5, customer 3's
    // directory is gone.
    void customerTotals()
    {
        exec(QStringLiteral("DELETE FROM S_CustomInfo"));
        QVERIFY(m_rows->customer(1, QStringLiteral("张三"), 12, 0, QStringLiteral("甲公司"), {}, QStringLiteral("13900000001")));
        QVERIFY(m_rows->customer(2, QStringLiteral("李四"), 0, 0));
        QVERIFY(m_rows->customer(3, QStringLiteral("王五"), 0, 0));
        // The class table has its own rows in a new database. The first one shows as 我的客户 and the
        // last as 我的同事 in the result, and 9999 is meant to match none.
        exec(QStringLiteral("UPDATE S_CustomInfo SET NodeId = (SELECT min(ClassId) FROM S_ClassType) WHERE CustomId = 1"));
        exec(QStringLiteral("UPDATE S_CustomInfo SET NodeId = (SELECT max(ClassId) FROM S_ClassType) WHERE CustomId = 2"));
        exec(QStringLiteral("UPDATE S_CustomInfo SET NodeId = 9999 WHERE CustomId = 3"));
        // 10.004 received for 10 leaves -0.004, the kind of remainder below a cent that must show
        // as 0.00 and not count as a debt.
        SaleRows::Sale s1 = SaleRows::Sale::of(QStringLiteral("C1"), QStringLiteral("2026-03-01 00:00:00"), 1, 10, 10.004);
        s1.profit = 4;
        SaleRows::Sale s2 = SaleRows::Sale::of(QStringLiteral("C2"), QStringLiteral("2026-03-02 00:00:00"), 1, 20, 20);
        s2.profit = 6;
        // C4 belongs to the customer whose directory is gone and C5 lies in 2025, so neither may
        // appear: 李四 keeps one sale of 50 and not two.
        for (const SaleRows::Sale &s : {s1, s2, SaleRows::Sale::of(QStringLiteral("C3"), QStringLiteral("2026-03-03 00:00:00"), 2, 50, 45),
                                        SaleRows::Sale::of(QStringLiteral("C4"), QStringLiteral("2026-03-03 00:00:00"), 3, 99, 0),
                                        SaleRows::Sale::of(QStringLiteral("C5"), QStringLiteral("2025-03-03 00:00:00"), 2, 1, 0)})
            QVERIFY(m_rows->sale(s));

        // This function returns the SQL and its arguments without running them, so the test runs
        // the statement itself and reads the columns by name.
        const Statement totals = customerTotalsStatement({QDate(2026, 1, 1), QDate(2026, 12, 31)});
        const auto got = Sql::select(m_db, totals.sql, totals.args);
        QVERIFY2(got.isFound(), qPrintable(got.error()));
        QStringList shown;
        for (const QSqlRecord &c : got.value()) {
            // Reads the stored number at up to six places before it is rounded to cents, so a
            // remainder such as -0.004 is still there to be rounded.
            const auto sum = [&](const char *field) { return cents(*Decimal::fromStored(c.value(QLatin1String(field)), 6)); };
            shown << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                         .arg(c.value(QStringLiteral("nodeName")).toString(), c.value(QStringLiteral("CustomName")).toString(),
                              c.value(QStringLiteral("totalCount")).toString(), sum("SaleSumMoney"), sum("SaleProfit"),
                              sum("sumRecieve"), sum("sumNotRecieve"),
                              owes(c.value(QStringLiteral("sumNotRecieve"))) ? QStringLiteral("owes") : QStringLiteral("clear"),
                              c.value(QStringLiteral("MobileNo")).toString());
        }
        // 张三 has two sales, 10 + 20 = 30, with the profits stored in the headers, 4 + 6 = 10.
        // owes() gets the raw -0.004 and answers no, while the 5 open for 李四 counts as owed.
        QCOMPARE(shown, texts({"我的同事 李四 1 50.00 0.00 45.00 5.00 owes ", "我的客户 张三 2 30.00 10.00 30.00 0.00 clear 13900000001"}));
    }

    // The hover's statements run inside a mouse move: they must reach the rows through indexes.
    void customerGoodsUsesIndexesOnly_data()
    {
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        QTest::newRow("all dates") << QDate() << QDate();
        QTest::newRow("a year") << QDate(2026, 1, 1) << QDate(2026, 12, 31);
    }
    void customerGoodsUsesIndexesOnly()
    {
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        const Statement statement = customerGoodsStatement(1, {begin, end});
        // EXPLAIN QUERY PLAN returns the steps SQLite would take, one per row with the text in
        // "detail", and does not run the query itself. The tables can therefore stay nearly empty.
        const auto plan = Sql::select(m_db, QStringLiteral("EXPLAIN QUERY PLAN ") + statement.sql, statement.args);
        QVERIFY2(plan.isFound(), qPrintable(plan.error()));
        QStringList steps;
        for (const QSqlRecord &row : plan.value())
            steps << row.value(QStringLiteral("detail")).toString();
        // SQLite writes SEARCH for a step that looks rows up and SCAN for one that walks through a
        // whole table or index. A scan is accepted only where the step speaks of a temporary
        // B-tree. On failure all steps are printed.
        for (const QString &step : steps)
            QVERIFY2(!step.startsWith(QStringLiteral("SCAN")) || step.contains(QStringLiteral("TEMP B-TREE")), qPrintable(steps.join(QLatin1Char('\n'))));
        // The test also asks for the index on the customer by name, so the query has to start from
        // this customer's sales or reach them through that index.
        QVERIFY2(steps.join(QLatin1Char('\n')).contains(QStringLiteral("IX_SaleMaster_CustomID")), qPrintable(steps.join(QLatin1Char('\n'))));
    }

    // Two lines of one goods at one price add up; another price is its own row; a gone goods item
    // and another customer's line stay out; the period falls back to the first and last sale.
    void customerGoodsAndPeriod()
    {
        QVERIFY(m_rows->customer(2, QStringLiteral("李四"), 0, 0));
        QVERIFY(m_rows->goods(1, QStringLiteral("G1"), 0, 0));
        QVERIFY(m_rows->goods(2, QStringLiteral("G2"), 0, 0));
        QVERIFY(m_rows->sale(SaleRows::Sale::of(QStringLiteral("H1"), QStringLiteral("2026-02-03 00:00:00"), 1, 0, 0)));
        QVERIFY(m_rows->sale(SaleRows::Sale::of(QStringLiteral("H2"), QStringLiteral("2026-05-06 18:00:00"), 1, 0, 0)));
        QVERIFY(m_rows->sale(SaleRows::Sale::of(QStringLiteral("H3"), QStringLiteral("2026-05-06 00:00:00"), 2, 0, 0)));
        // The figures are amount, price, money and cost. Line H1 and the first one of H2 share
        // goods and price, so they merge into 1.5 + 2.25 = 3.75 pieces for 37.50.
        QVERIFY(m_rows->line(QStringLiteral("H1"), 1, 1.5, 10, 15, 0));
        QVERIFY(m_rows->line(QStringLiteral("H2"), 1, 2.25, 10, 22.5, 0));
        QVERIFY(m_rows->line(QStringLiteral("H2"), 1, 1, 9, 9, 0));
        // No goods has the id 77, so customerGoods leaves this line out. The daily totals further
        // down do include its 9.
        QVERIFY(m_rows->line(QStringLiteral("H2"), 77, 1, 9, 9, 0));
        QVERIFY(m_rows->line(QStringLiteral("H3"), 2, 1, 9, 9, 0));

        const auto all = customerGoods(m_db, 1, {});
        QVERIFY2(all.isFound(), qPrintable(all.error()));
        QStringList shown;
        for (const CustomerGoods &g : all.value())
            shown << g.goodsNo + QLatin1Char(' ') + g.size + QLatin1Char(' ') + g.price.toString() + QLatin1Char(' ')
                    + g.quantity.shortestText() + QLatin1Char(' ') + cents(g.money);
        QCOMPARE(shown, texts({"G1 大号 9 1 9.00", "G1 大号 10 3.75 37.50"}));
        // H2 was sold at 18:00 on the one day asked for. Its prices 10 and 9 give the two rows.
        QCOMPARE(customerGoods(m_db, 1, {QDate(2026, 5, 6), QDate(2026, 5, 6)}).value().size(), 2);

        // With no dates given, the text shows the days of the customer's first and last sale,
        // without the time of day. Customer 2's sale plays no part.
        QCOMPARE(hoverPeriodText(m_db, 1, {}).value(), QStringLiteral("销售日期：2026-02-03至2026-05-06"));
        // Dates that were given are shown as they are, even where they reach beyond the sales. The
        // next check leaves the end open, and only that side is filled from the last sale.
        QCOMPARE(hoverPeriodText(m_db, 1, {QDate(2026, 1, 1), QDate(2026, 12, 31)}).value(),
                 QStringLiteral("销售日期：2026-01-01至2026-12-31"));
        QCOMPARE(hoverPeriodText(m_db, 1, {QDate(2026, 3, 1), QDate()}).value(), QStringLiteral("销售日期：2026-03-01至2026-05-06"));

        const auto days = dailyTotals(m_db, 1, {});
        QVERIFY2(days.isFound(), qPrintable(days.error()));
        QStringList perDay;
        for (const DayTotal &d : days.value())
            perDay << d.day.toString(Qt::ISODate) + QLatin1Char('=') + d.money.shortestText();
        // The totals come from the lines, as the headers hold 0. For 6 May that is 22.5 + 9 + 9 =
        // 40.5, with the line of the missing goods included, shown in whole units. Days without a
        // sale are not listed.
        QCOMPARE(perDay, texts({"2026-02-03=15", "2026-05-06=41"})); // 40.5 rounds away from zero
        QVERIFY(dailyTotals(m_db, 1, {QDate(2025, 1, 1), QDate(2025, 12, 31)}).value().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSalesStatistics)
#include "test_sales_statistics.moc"
