/*
 * Runs the sale line list's statements against a freshly seeded database and checks which lines
 * come back, in what order and with which columns, and how a line is marked for missing payment or
 * cost. init() stores the same four sales before each test function and each data row; lines()
 * then turns a Statement's result into short texts that the tests compare with expected lists.
 * Those lists rest on the seed, so a changed date, customer or goods there shifts several of them
 * at once.
 */
#include "core/Database.h"
#include "core/Sql.h"
#include "trade/SaleLineQuery.h"

#include "SaleFixture.h"
#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QSqlRecord>
#include <QtTest>

#include <memory>

using namespace SaleLineQuery;

// addColumn() and QFETCH find a column's type through its meta type, so both types are declared
// here, outside the class and any namespace.
Q_DECLARE_METATYPE(SaleLineQuery::Filter)
Q_DECLARE_METATYPE(SaleLineQuery::Mark)

class TestSaleLineQuery : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;
    // Taken in init() once the data module has started; the helpers below all work on it, so none
    // may run earlier.
    QSqlDatabase m_db;

    // QVERIFY2 returns from this helper only: a failed statement marks the test as failed while
    // the caller goes on. In init() that is enough to keep the test function from running.
    void exec(const QString &sql, const QVariantList &args = {})
    {
        const SqlResult done = Sql::exec(m_db, sql, args);
        QVERIFY2(done, qPrintable(done.error));
    }
    void customer(int id, const QString &name, const QString &company, const QString &mobile, const QString &tel)
    {
        exec(QStringLiteral("INSERT INTO S_CustomInfo (CustomId, NodeId, CustomName, CustomCompany, mobileNo, ContactTel, "
                            "companyAddress) VALUES (?, 0, ?, ?, ?, ?, '人民路1号')"),
             {id, name, company, mobile, tel});
    }
    // StrDef1 exists in goods, sale and line alike. Each helper stores another text there, so a
    // result shows which table the column was read from.
    void goods(int id, const QString &no, const QString &name)
    {
        exec(QStringLiteral("INSERT INTO S_GoodsLib (GoodsLibId, GoodsTypeId, GoodsNo, GoodsName, StrDef1) VALUES (?, 1, ?, ?, '大')"),
             {id, no, name});
    }
    // paidOn goes into SendDate; a null QVariant stores NULL, which is how an unpaid sale looks.
    void sale(const QString &saleNo, const QString &date, int customId, const QVariant &paidOn, const QString &remark = {})
    {
        exec(QStringLiteral("INSERT INTO S_SaleMaster (SaleNo, SaleDate, CustomID, SendDate, SaleRemark, StrDef1) "
                            "VALUES (?, ?, ?, ?, ?, '销售单')"),
             {saleNo, date, customId, paidOn, remark});
    }
    // The cost goes into srefDef1, where 0 and NULL both have to count as no cost.
    void line(const QString &saleNo, int goodsId, const QVariant &cost, const QString &remark = {})
    {
        exec(QStringLiteral("INSERT INTO S_SaleSlave (SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlavePrice, SaleSlaveMoney, "
                            "srefDef1, SaleSlaveRemark, StrDef1) VALUES (?, ?, 1, 10, 10, ?, ?, '明细')"),
             {saleNo, goodsId, cost, remark});
    }

    // "SaleNo/GoodsNo" of each row, in the statement's order.
    QStringList lines(const Statement &statement)
    {
        const auto rows = Sql::select(m_db, statement.sql, statement.args);
        // The error text becomes the only entry, so the comparison fails and prints the reason
        // instead of an empty list.
        if (rows.isFailed())
            return {rows.error()};
        QStringList out;
        for (const QSqlRecord &row : rows.value())
            out << row.value(QStringLiteral("SaleNo")).toString() + QLatin1Char('/') + row.value(QStringLiteral("GoodsNo")).toString();
        return out;
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TempProgramFolder>();
        QVERIFY(startDataModule(*m_folder));
        m_db = Database::connection();
        customer(1, QStringLiteral("张三"), QStringLiteral("甲公司"), QStringLiteral("13900000001"), QStringLiteral("0411-1111"));
        customer(2, QStringLiteral("李四"), QString(), QStringLiteral("13800000002"), QStringLiteral("0411-2222"));
        // This name holds a real % and the number B_1 a real _, which the tests of literal
        // matching need.
        goods(1, QStringLiteral("A1"), QStringLiteral("100%棉T恤"));
        goods(2, QStringLiteral("A2"), QStringLiteral("纯棉T恤"));
        goods(3, QStringLiteral("B_1"), QStringLiteral("茶杯"));
        sale(QStringLiteral("S1"), QStringLiteral("2026-03-01 10:00:00"), 1, QStringLiteral("2026-03-02 00:00:00"),
             QStringLiteral("加急"));
        line(QStringLiteral("S1"), 1, 5, QStringLiteral("赠品"));
        line(QStringLiteral("S1"), 2, 0);
        // One hour before the end of March 31: a filter that took its last day as midnight would
        // lose this sale.
        sale(QStringLiteral("S2"), QStringLiteral("2026-03-31 23:00:00"), 2, QVariant());
        line(QStringLiteral("S2"), 3, QVariant());
        sale(QStringLiteral("S3"), QStringLiteral("2026-04-01 00:00:00"), 9, QVariant()); // the customer is gone
        line(QStringLiteral("S3"), 1, 0);
        sale(QStringLiteral("S4"), QStringLiteral("2026-02-28 00:00:00"), 1, QStringLiteral("2026-02-28 00:00:00"));
        line(QStringLiteral("S4"), 3, 2);
    }
    void cleanup()
    {
        m_folder.reset();
    }

    void filters_data()
    {
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<QStringList>("expected");
        // Starts from a default Filter, so a row sets just the fields it is about and leaves the
        // others without effect.
        const auto with = [](auto setter) {
            Filter filter;
            setter(filter);
            return filter;
        };
        QTest::newRow("all, newest first, no line of a gone customer")
            << Filter{} << texts({"S2/B_1", "S1/A1", "S1/A2", "S4/B_1"});
        QTest::newRow("whole last day") << with([](Filter &f) {
            f.begin = QDate(2026, 3, 1);
            f.end = QDate(2026, 3, 31);
        }) << texts({"S2/B_1", "S1/A1", "S1/A2"});
        // Read as a wildcard, % would match all goods names and bring back four lines instead of
        // one.
        QTest::newRow("% typed is literal") << with([](Filter &f) { f.goodsName = QStringLiteral("%"); }) << texts({"S1/A1"});
        QTest::newRow("_ typed is literal") << with([](Filter &f) { f.goodsNo = QStringLiteral("_"); })
                                            << texts({"S2/B_1", "S4/B_1"});
        QTest::newRow("sale remark") << with([](Filter &f) { f.saleRemark = QStringLiteral("急"); }) << texts({"S1/A1", "S1/A2"});
        QTest::newRow("line remark") << with([](Filter &f) { f.lineRemark = QStringLiteral("赠"); }) << texts({"S1/A1"});
        QTest::newRow("customer name, trimmed") << with([](Filter &f) { f.customerName = QStringLiteral(" 李 "); })
                                                << texts({"S2/B_1"});
        QTest::newRow("company") << with([](Filter &f) { f.company = QStringLiteral("甲"); })
                                 << texts({"S1/A1", "S1/A2", "S4/B_1"});
        // 2222 occurs in customer 2's ContactTel and in neither mobile number, so a search in the
        // wrong column finds nothing.
        QTest::newRow("phone") << with([](Filter &f) { f.phone = QStringLiteral("2222"); }) << texts({"S2/B_1"});
        // Mobile 139 alone would let in S4 too, whose only goods is 茶杯; both conditions must hold.
        QTest::newRow("mobile and goods together") << with([](Filter &f) {
            f.mobile = QStringLiteral("139");
            f.goodsName = QStringLiteral("棉");
        }) << texts({"S1/A1", "S1/A2"});
    }
    void filters()
    {
        QFETCH(Filter, filter);
        QFETCH(QStringList, expected);
        QCOMPARE(lines(linesStatement(filter)), expected);
    }

    void goodsAndWithoutCostLines()
    {
        // An invalid QDate leaves that end of the range open. Goods 3 was sold on February 28 and
        // March 31, so a begin of March 1 keeps S2 and an end of March 30 keeps S4.
        QCOMPARE(lines(goodsLinesStatement(1, {}, {})), texts({"S1/A1"}));
        QCOMPARE(lines(goodsLinesStatement(3, QDate(2026, 3, 1), QDate())), texts({"S2/B_1"}));
        QCOMPARE(lines(goodsLinesStatement(3, QDate(), QDate(2026, 3, 30))), texts({"S4/B_1"}));
        // A cost of 0 or none, whatever the dates; still only lines with a customer.
        QCOMPARE(lines(withoutCostStatement()), texts({"S2/B_1", "S1/A2"}));

        // The list's own columns only, the goods' size among them; the goods rows carry no address.
        const auto full = Sql::select(m_db, linesStatement({}).sql);
        // first() needs a row, so an empty or failed result has to stop the test here.
        QVERIFY(full.isFound());
        const QSqlRecord first = full.value().first();
        QStringList names;
        for (int i = 0; i < first.count(); ++i)
            names << first.fieldName(i);
        // Names are compared in order: a column added, dropped or moved fails here.
        QCOMPARE(names, texts({"SaleSlaveID", "SaleNo", "SaleDate", "SendDate", "HowSend", "HowPay", "SaleRemark", "CustomId",
                               "CustomShow", "companyAddress", "GoodsLibId", "GoodsNo", "GoodsName", "StrDef1",
                               "SaleSlaveAmount", "SaleSlavePrice", "SaleSlaveMoney", "srefDef1", "SaleSlaveRemark"}));
        QCOMPARE(first.value(QStringLiteral("StrDef1")).toString(), QStringLiteral("大"));
        QCOMPARE(first.value(QStringLiteral("CustomShow")).toString(), QStringLiteral("李四"));
        QCOMPARE(first.value(QStringLiteral("companyAddress")).toString(), QStringLiteral("人民路1号"));
        const Statement ofGoods = goodsLinesStatement(1, {}, {});
        const auto goodsRows = Sql::select(m_db, ofGoods.sql, ofGoods.args);
        QVERIFY(goodsRows.isFound());
        // isNull() is also true for a name the record lacks, so a missing column and a NULL both
        // pass.
        QVERIFY(goodsRows.value().first().isNull(QStringLiteral("companyAddress")));
        // Customer 1 has a company, which is put before the name; customer 2 above has none and
        // shows the name alone.
        QCOMPARE(goodsRows.value().first().value(QStringLiteral("CustomShow")).toString(), QStringLiteral("甲公司张三"));
    }

    void marks_data()
    {
        // The border for a cost lies between 0.004 and 0.005, whatever the sign of the small
        // figure. A missing cost outranks a missing payment, so a line with neither is
        // WithoutCost, not Unpaid.
        QTest::addColumn<QVariant>("sendDate");
        QTest::addColumn<QVariant>("cost");
        QTest::addColumn<Mark>("mark");
        const QVariant paid = QStringLiteral("2026-03-02 00:00:00");
        QTest::newRow("paid with cost") << paid << QVariant(0.005) << Mark::Plain;
        QTest::newRow("unpaid with cost") << QVariant() << QVariant(3.0) << Mark::Unpaid;
        QTest::newRow("empty payment date") << QVariant(QString()) << QVariant(3.0) << Mark::Unpaid;
        QTest::newRow("unpaid without cost is green") << QVariant() << QVariant(0.0) << Mark::WithoutCost;
        QTest::newRow("empty cost") << paid << QVariant() << Mark::WithoutCost;
        QTest::newRow("cost below a cent") << paid << QVariant(0.004) << Mark::WithoutCost;
        QTest::newRow("negative cost below a cent") << paid << QVariant(-0.004) << Mark::WithoutCost;
    }
    void marks()
    {
        QFETCH(QVariant, sendDate);
        QFETCH(QVariant, cost);
        QFETCH(Mark, mark);
        QCOMPARE(markOf(sendDate, cost), mark);
    }
};

QTEST_MAIN(TestSaleLineQuery)
#include "test_sale_line_query.moc"
