/*
 * Checks the list of stored sales and the two actions on it, marking a sale as paid and deleting
 * it, against a real database. init() builds a new folder, connection and row helper before every
 * test and every table row, and cleanup() takes them down, so nothing carries over between tests.
 * List tests run a statement and compare sale numbers in order. Tests of the actions store their
 * rows, act, and then read the tables back. Where an action must change nothing, they compare
 * snapshots of the data taken before and after it.
 */
#include "core/Database.h"
#include "core/Sql.h"
#include "trade/SaleBook.h"

#include "SaleFixture.h"
#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QSqlRecord>
#include <QtTest>

#include <memory>

using SaleBook::ListFilter;

// QtTest stores the cells of a test table by metatype, so ListFilter has to be one before
// addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(SaleBook::ListFilter)

class TestSaleBook : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;
    // A handle on the data module's connection. Qt expects no handle to be left when a connection
    // is removed, so cleanup() empties this one before closing.
    QSqlDatabase m_db;
    std::unique_ptr<SaleRows> m_rows;

    // Reduces a statement to its sale numbers, in the order the database returns them. An SQL
    // error becomes an extra entry, so it cannot pass for an empty list and its text shows up in
    // the failed comparison.
    QStringList listed(const SaleBook::Statement &statement)
    {
        QStringList out;
        QString error;
        for (const QSqlRecord &r : Sql::rows(m_db, statement.sql, statement.args, &error))
            out << r.value(QStringLiteral("SaleNo")).toString();
        if (!error.isEmpty())
            out << QStringLiteral("error: ") + error;
        return out;
    }

    // Three customers and four sales over two weeks, with texts that LIKE would misread.
    void fillList()
    {
        SaleRows &rows = *m_rows;
        QVERIFY(rows.customer(1, QStringLiteral("张三"), 0, 0, QStringLiteral("东方公司"), QStringLiteral("C02"),
                              QStringLiteral("13800000001"), QStringLiteral("010-5550001")));
        // The customer numbers run C02, C01, C03 against the ids 1, 2, 3, so an order by number
        // can be told from an order by id. This customer has no company, which leaves just the
        // name to show.
        QVERIFY(rows.customer(2, QStringLiteral("李四"), 0, 0, {}, QStringLiteral("C01"), QStringLiteral("13900000002")));
        QVERIFY(rows.customer(3, QStringLiteral("王五"), 0, 0, QStringLiteral("100%_商行"), QStringLiteral("C03")));
        // Sales a and d are fully received, 100 of 100 and 20 of 20. Sales b and c have received
        // nothing and form the unpaid list.
        auto a = SaleRows::Sale::of(QStringLiteral("202612010001"), QStringLiteral("2026-12-01 00:00:00"), 1, 100, 100,
                         QStringLiteral("2026-12-01 00:00:00"), QStringLiteral("打九折"), QStringLiteral("快递"),
                         QStringLiteral("现金"), QStringLiteral("小王"));
        auto b = SaleRows::Sale::of(QStringLiteral("202612050001"), QStringLiteral("2026-12-05 00:00:00"), 2, 50, 0, {},
                         QStringLiteral("100%满意"), QStringLiteral("自提"), QStringLiteral("转账"), QStringLiteral("小李"));
        // Here the cost mark is 0, and for sale c it is null. withoutCostStatement() has to find
        // both, which a plain comparison with 0 would not, since null equals nothing in SQL.
        b.allCosted = 0;
        // A sale stamped with a time of day still belongs to its day.
        auto c = SaleRows::Sale::of(QStringLiteral("202612070001"), QStringLiteral("2026-12-07 15:30:00"), 3, 30, 0, {},
                         QStringLiteral("a_b"), QStringLiteral("快递"), QStringLiteral("现金"), QStringLiteral("小王"));
        c.allCosted = QVariant();
        auto d = SaleRows::Sale::of(QStringLiteral("202612090001"), QStringLiteral("2026-12-09 00:00:00"), 1, 20, 20,
                         QStringLiteral("2026-12-09 00:00:00"), {}, {}, {}, {});
        for (const auto &sale : {a, b, c, d})
            QVERIFY(rows.sale(sale));
    }

private slots:
    // The data module must be started before the connection can be fetched, and SaleRows needs
    // that connection, so these steps cannot be swapped.
    void init()
    {
        m_folder = std::make_unique<TempProgramFolder>();
        QVERIFY(startDataModule(*m_folder));
        m_db = Database::connection();
        m_rows = std::make_unique<SaleRows>(m_db);
    }
    void cleanup()
    {
        // Runs init() backwards: first the users of the connection, then the connection, and last
        // the folder, because Windows does not delete a database file that is still open.
        m_rows.reset();
        m_db = {};
        Database::closeAll();
        DM_ADOConn().reset();
        m_folder.reset();
    }

    void listFilters_data()
    {
        QTest::addColumn<ListFilter>("filter");
        QTest::addColumn<QStringList>("saleNos");
        const QString a = QStringLiteral("202612010001"), b = QStringLiteral("202612050001"),
                      c = QStringLiteral("202612070001"), d = QStringLiteral("202612090001");
        // One filter is reused for all rows. Assigning {} starts a new group; without it the
        // fields set earlier still apply to the next row.
        ListFilter f;
        QTest::newRow("no filter, newest first") << f << QStringList{d, c, b, a};
        f = {};
        f.begin = QDate(2026, 12, 5);
        // Sale c is stamped 15:30 on this end day. An upper bound of midnight at its start would
        // lose it, so the whole day has to count.
        f.end = QDate(2026, 12, 7);
        QTest::newRow("both dates, end day whole") << f << QStringList{c, b};
        f = {};
        f.end = QDate(2026, 12, 5);
        QTest::newRow("end date only") << f << QStringList{b, a};
        f = {};
        f.remark = QStringLiteral("100%");
        QTest::newRow("percent is a character") << f << QStringList{b};
        f.remark = QStringLiteral("a_b");
        QTest::newRow("underscore is a character") << f << QStringList{c};
        // After trimming, 九折 is found inside 打九折: the boxes search for a part of the text, not for
        // the whole.
        f.remark = QStringLiteral("  九折 ");
        QTest::newRow("boxes are trimmed") << f << QStringList{a};
        f = {};
        // The conditions are joined by AND. 王 is a part of 小王, the salesperson of both a and c,
        // and those two also share the way of sending and paying.
        f.howSend = QStringLiteral("快递");
        f.howPay = QStringLiteral("现金");
        f.salesperson = QStringLiteral("王");
        QTest::newRow("send, pay and salesperson together") << f << QStringList{c, a};
        f = {};
        // One box searches two columns: 555 occurs in the telephone 010-5550001 of customer 1, and
        // 139 below in the mobile number of customer 2.
        f.phone = QStringLiteral("555");
        QTest::newRow("phone finds the telephone") << f << QStringList{d, a};
        f.phone = QStringLiteral("139");
        QTest::newRow("phone finds the mobile") << f << QStringList{b};
        f = {};
        f.customerName = QStringLiteral("东方");
        QTest::newRow("name finds the company") << f << QStringList{d, a};
        // As a LIKE pattern this would match every name that is not empty. Taken as plain
        // characters it occurs in just one company, 100%_商行, so sale c alone remains.
        f.customerName = QStringLiteral("%_");
        QTest::newRow("name pattern characters are plain") << f << QStringList{c};
        f = {};
        f.customId = QStringLiteral("1");
        QTest::newRow("one customer") << f << QStringList{d, a};
        // customId is still 1 from the row above. That customer bought on 1 and 9 December, and
        // the range from 7 to 13 December leaves the second sale.
        f.begin = QDate(2026, 12, 7);
        f.end = QDate(2026, 12, 13);
        QTest::newRow("one customer within dates") << f << QStringList{d};
        f = {};
        f.unpaidOnly = true;
        QTest::newRow("unpaid only") << f << QStringList{c, b};
        // The id arrives as text. Text that is no number must give an empty list, neither an error
        // entry from listed() nor a filter that is silently dropped, which would show the unpaid
        // sales b and c.
        f.customId = QStringLiteral("x' OR 1=1 --");
        QTest::newRow("a customer id that is no number matches nothing") << f << QStringList{};
    }
    void listFilters()
    {
        QFETCH(ListFilter, filter);
        QFETCH(QStringList, saleNos);
        // Filled here because QtTest calls the _data function before init(), when no database is
        // open yet.
        fillList();
        QCOMPARE(listed(SaleBook::listStatement(filter)), saleNos);
    }

    void listColumnsAndOrders()
    {
        fillList();
        // grossProfit is mrefDef1 less mrefDef2, here 40 - 12.5 = 27.5. The update below leaves
        // the second value null, which must count as 0 and give 8, since null in a subtraction
        // would make the whole result null.
        QVERIFY(Sql::exec(m_db, QStringLiteral("UPDATE S_SaleMaster SET mrefDef1 = 40, mrefDef2 = 12.5 WHERE SaleNo = '202612010001'")));
        QVERIFY(Sql::exec(m_db, QStringLiteral("UPDATE S_SaleMaster SET mrefDef1 = 8, mrefDef2 = NULL WHERE SaleNo = '202612090001'")));
        const auto statement = SaleBook::listStatement({});
        const auto rows = Sql::rows(m_db, statement.sql, statement.args);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(0).value(QStringLiteral("CustomShow")).toString(), QStringLiteral("东方公司张三"));
        // The list starts with the newest sale, so row 0 is the one of 9 December and row 3 the
        // one of 1 December.
        QCOMPARE(rows.at(0).value(QStringLiteral("grossProfit")).toDouble(), 8.0);     // no fees count 0
        QCOMPARE(rows.at(3).value(QStringLiteral("grossProfit")).toDouble(), 27.5);
        QCOMPARE(rows.at(2).value(QStringLiteral("CustomShow")).toString(), QStringLiteral("李四"));
        QCOMPARE(rows.at(2).value(QStringLiteral("MobileNo")).toString(), QStringLiteral("13900000002"));

        // By customer number: C01 has one sale, C02 has two with the newer first, and C03 has one.
        QCOMPARE(listed(SaleBook::listStatement({}, SaleBook::Order::ByCustomer)),
                 (QStringList{QStringLiteral("202612050001"), QStringLiteral("202612090001"), QStringLiteral("202612010001"),
                              QStringLiteral("202612070001")}));
        // Lines without a cost: mintDef1 0 or never written.
        QCOMPARE(listed(SaleBook::withoutCostStatement()),
                 (QStringList{QStringLiteral("202612070001"), QStringLiteral("202612050001")}));
    }

    void markPaidReceivesTheRest()
    {
        QVERIFY(m_rows->customer(1, QStringLiteral("张三"), 0, 0));
        SaleRows::Sale s{QStringLiteral("202612090002")};
        // Of 50.5, 20 has been received, so 30.5 is open. markPaid() must raise the received sum
        // to the full 50.5 but enter just the 30.5 as a new receipt.
        s.money = 50.5;
        s.received = 20;
        QVERIFY(m_rows->sale(s));
        QCOMPARE(SaleBook::markPaidQuestion(30.5), QStringLiteral("确定要将该销售单设置为已收款吗？\r\n\r\n收款：30.5"));

        const auto outcome = SaleBook::markPaid(m_db, s.saleNo, 30.5, QDate(2026, 12, 12));
        QVERIFY2(outcome.ok(), qPrintable(outcome.error));
        const auto sale = Sql::record(m_db, QStringLiteral("SELECT RECIEVEMONEY, NOTRECIEVEMONEY, SendDate FROM S_SaleMaster")).value();
        QCOMPARE(sale.value(0).toDouble(), 50.5);
        QCOMPARE(sale.value(1).toDouble(), 0.0);
        // The day of payment is stored as the send date with a time of midnight, the same form as
        // in the receipt below.
        QCOMPARE(sale.value(2).toString(), QStringLiteral("2026-12-12 00:00:00"));
        const auto receipts = Sql::rows(m_db, QStringLiteral("SELECT SaleNo, RECIEVEDATE, RECIEVEMONEY FROM S_RECIEVELIST"));
        QCOMPARE(receipts.size(), 1);
        QCOMPARE(receipts.at(0).value(0).toString(), s.saleNo);
        QCOMPARE(receipts.at(0).value(1).toString(), QStringLiteral("2026-12-12 00:00:00"));
        QCOMPARE(receipts.at(0).value(2).toDouble(), 30.5);

        // A second click from a list not yet reloaded receives nothing more.
        const QStringList before = m_rows->snapshot();
        // The sale still exists but owes nothing, and that is reported as NotFound too. Without
        // this condition a second receipt of 30.5 would be entered.
        QCOMPARE(SaleBook::markPaid(m_db, s.saleNo, 30.5, QDate(2026, 12, 12)).result, SaleBook::Outcome::Result::NotFound);
        QCOMPARE(m_rows->snapshot(), before);
    }

    void markPaidFailingLastStepChangesNothing()
    {
        QVERIFY(m_rows->customer(1, QStringLiteral("张三"), 0, 0));
        SaleRows::Sale s{QStringLiteral("202612090002")};
        s.money = 30.5;
        QVERIFY(m_rows->sale(s));
        // Makes the insert of the receipt fail, with the message checked below. The equal
        // snapshots then show that the change to the sale itself was undone as well.
        QVERIFY(m_rows->failOn(QStringLiteral("INSERT"), QStringLiteral("S_RECIEVELIST")));
        const QStringList before = m_rows->snapshot();
        const auto outcome = SaleBook::markPaid(m_db, s.saleNo, 30.5, QDate(2026, 12, 12));
        QCOMPARE(outcome.result, SaleBook::Outcome::Result::Failed);
        QVERIFY(outcome.error.contains(QStringLiteral("磁盘已满")));
        QCOMPARE(m_rows->snapshot(), before);
    }

    void deleteSaleGivesEverythingBack_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("points");
        QTest::addColumn<double>("nowBefore");
        QTest::addColumn<double>("totalBefore");
        QTest::addColumn<double>("nowAfter");
        QTest::addColumn<double>("totalAfter");
        QTest::addColumn<QString>("message");
        // The points of the lines are taken back from both counts: 20 - 6 = 14 and 50 - 6 = 44.
        QTest::newRow("a sale") << 3.0 << 6.0 << 20.0 << 50.0 << 14.0 << 44.0 << QStringLiteral("删除完成，库存改变，积分改变。");
        // The save lowered both counts for a return; the delete gives both back.
        QTest::newRow("a return") << -1.0 << -2.0 << 10.0 << 28.0 << 12.0 << 30.0 << QStringLiteral("删除完成，库存改变，积分改变。");
        // Negative points without a return moved NowPoint only when saved.
        QTest::newRow("negative points, no return") << 1.0 << -2.0 << 10.0 << 30.0 << 12.0 << 30.0
                                                    << QStringLiteral("删除完成，库存改变，积分改变。");
        // With no points to move, the message leaves out its part about points, so the text tells
        // the user what really changed.
        QTest::newRow("no points leaves the customer") << 2.0 << 0.0 << 10.0 << 30.0 << 10.0 << 30.0
                                                     << QStringLiteral("删除完成，库存改变。");
    }
    void deleteSaleGivesEverythingBack()
    {
        QFETCH(double, amount);
        QFETCH(double, points);
        QFETCH(double, nowBefore);
        QFETCH(double, totalBefore);
        QFETCH(double, nowAfter);
        QFETCH(double, totalAfter);
        QFETCH(QString, message);
        SaleRows &rows = *m_rows;
        QVERIFY(rows.customer(1, QStringLiteral("张三"), nowBefore, totalBefore));
        QVERIFY(rows.goods(7, QStringLiteral("G7"), 10, 5));
        QVERIFY(rows.goods(8, QStringLiteral("G8"), 4, 9)); // in no line: must not move
        SaleRows::Sale s{QStringLiteral("202612090001")};
        s.money = amount * 10;
        QVERIFY(rows.sale(s));
        // A second sale with its own line and receipt is stored so that a delete reaching beyond
        // its sale number would show up in the counts at the end.
        SaleRows::Sale other{QStringLiteral("202612090002")};
        QVERIFY(rows.sale(other));
        QVERIFY(rows.line(s.saleNo, 7, amount, 10, amount * 10, points));
        QVERIFY(rows.line(other.saleNo, 8, 1, 10, 10, 1));
        QVERIFY(rows.fee(s.saleNo, 5));
        QVERIFY(rows.receipt(s.saleNo, 30));
        QVERIFY(rows.receipt(other.saleNo, 10));

        const auto outcome = SaleBook::deleteSale(m_db, s.saleNo);
        QVERIFY2(outcome.ok(), qPrintable(outcome.error));
        QCOMPARE(SaleBook::deletedText(outcome.points), message);
        QCOMPARE(rows.number(QStringLiteral("SELECT NowPoint FROM S_CustomInfo")), nowAfter);
        QCOMPARE(rows.number(QStringLiteral("SELECT totalPoint FROM S_CustomInfo")), totalAfter);
        // Deleting puts the goods back: a sale of 3 turns stock 10 into 13 and the sold amount 5
        // into 2. A return of -1 runs the other way, to 9 and 6.
        QCOMPARE(rows.number(QStringLiteral("SELECT GoodsStock FROM S_GoodsLib WHERE GoodsLibId = 7")), 10 + amount);
        QCOMPARE(rows.number(QStringLiteral("SELECT SaleAmount FROM S_GoodsLib WHERE GoodsLibId = 7")), 5 - amount);
        QCOMPARE(rows.number(QStringLiteral("SELECT GoodsStock FROM S_GoodsLib WHERE GoodsLibId = 8")), 4.0);
        QCOMPARE(rows.number(QStringLiteral("SELECT SaleAmount FROM S_GoodsLib WHERE GoodsLibId = 8")), 9.0);
        QCOMPARE(rows.number(QStringLiteral("SELECT count(*) FROM S_SaleMaster WHERE SaleNo = ?"), {s.saleNo}), 0.0);
        QCOMPARE(rows.number(QStringLiteral("SELECT count(*) FROM S_SaleSlave WHERE SaleNo = ?"), {s.saleNo}), 0.0);
        QCOMPARE(rows.number(QStringLiteral("SELECT count(*) FROM S_PayoutList")), 0.0);
        QCOMPARE(rows.number(QStringLiteral("SELECT count(*) FROM S_RECIEVELIST")), 1.0); // the other sale's
        QCOMPARE(rows.number(QStringLiteral("SELECT count(*) FROM S_SaleSlave")), 1.0);
    }

    void deleteSaleMovesNullStock()
    {
        QVERIFY(m_rows->customer(1, QStringLiteral("张三"), 0, 0));
        QVERIFY(m_rows->goods(7, QStringLiteral("G7"), 0, 0));
        // In SQL null plus 2 stays null, so a plain addition would lose the returned goods. Null
        // must count as 0, giving stock 2 and a sold amount of -2.
        QVERIFY(Sql::exec(m_db, QStringLiteral("UPDATE S_GoodsLib SET GoodsStock = NULL, SaleAmount = NULL")));
        QVERIFY(m_rows->sale({QStringLiteral("202612090001")}));
        QVERIFY(m_rows->line(QStringLiteral("202612090001"), 7, 2, 10, 20, 0));
        QVERIFY(SaleBook::deleteSale(m_db, QStringLiteral("202612090001")).ok());
        QCOMPARE(m_rows->number(QStringLiteral("SELECT GoodsStock FROM S_GoodsLib")), 2.0);
        QCOMPARE(m_rows->number(QStringLiteral("SELECT SaleAmount FROM S_GoodsLib")), -2.0);
    }

    void pointsChangedElsewhereSurviveADelete()
    {
        QVERIFY(m_rows->customer(1, QStringLiteral("张三"), 20, 50));
        QVERIFY(m_rows->goods(7, QStringLiteral("G7"), 10, 5));
        QVERIFY(m_rows->sale({QStringLiteral("202612090001")}));
        QVERIFY(m_rows->line(QStringLiteral("202612090001"), 7, 3, 10, 30, 6));
        const auto statement = SaleBook::listStatement({});
        // Reading the list first puts the old counts 20 and 50 within reach of the program before
        // another connection changes them.
        QCOMPARE(Sql::rows(m_db, statement.sql, statement.args).size(), 1); // the list is open
        {
            // Opens the same database file under a second name, as another running program would.
            // The handle is emptied before closeNamed(), because Qt expects no handle to remain on
            // a connection being removed.
            const QString name = QStringLiteral("second-installation");
            QVERIFY(Database::openNamed(name, m_db.databaseName(), Database::Journal::Wal));
            QSqlDatabase second = QSqlDatabase::database(name, false);
            QVERIFY(Sql::exec(second, QStringLiteral("UPDATE S_CustomInfo SET NowPoint = 120, totalPoint = 150")));
            second = {};
            Database::closeNamed(name);
        }
        QVERIFY(SaleBook::deleteSale(m_db, QStringLiteral("202612090001")).ok());
        // 120 - 6 = 114: the delete has to subtract from what the database holds now. Working from
        // the counts as they were when the list was read would write 14 and 44 and wipe out the
        // other change.
        QCOMPARE(m_rows->number(QStringLiteral("SELECT NowPoint FROM S_CustomInfo")), 114.0);
        QCOMPARE(m_rows->number(QStringLiteral("SELECT totalPoint FROM S_CustomInfo")), 144.0);
    }

    void deleteFailingLastStepChangesNothing()
    {
        QVERIFY(m_rows->customer(1, QStringLiteral("张三"), 20, 50));
        QVERIFY(m_rows->goods(7, QStringLiteral("G7"), 10, 5));
        QVERIFY(m_rows->sale({QStringLiteral("202612090001")}));
        QVERIFY(m_rows->line(QStringLiteral("202612090001"), 7, 3, 10, 30, 6));
        QVERIFY(m_rows->fee(QStringLiteral("202612090001"), 5));
        QVERIFY(m_rows->receipt(QStringLiteral("202612090001"), 30));
        // The sale has points, stock, a fee and a receipt to move, so the snapshot shows whether
        // each of these is restored when deleting the lines fails.
        QVERIFY(m_rows->failOn(QStringLiteral("DELETE"), QStringLiteral("S_SaleSlave")));
        const QStringList before = m_rows->snapshot();
        const auto outcome = SaleBook::deleteSale(m_db, QStringLiteral("202612090001"));
        QCOMPARE(outcome.result, SaleBook::Outcome::Result::Failed);
        QVERIFY(outcome.error.contains(QStringLiteral("磁盘已满")));
        QCOMPARE(m_rows->snapshot(), before);
    }

    void deletingAGoneSaleWritesNothing()
    {
        QVERIFY(m_rows->customer(1, QStringLiteral("张三"), 20, 50));
        const QStringList before = m_rows->snapshot();
        // A sale that is already gone gives NotFound, not Failed, and no count or table may change
        // on the way.
        QCOMPARE(SaleBook::deleteSale(m_db, QStringLiteral("202612099999")).result, SaleBook::Outcome::Result::NotFound);
        QCOMPARE(m_rows->snapshot(), before);
    }
};

QTEST_GUILESS_MAIN(TestSaleBook)
#include "test_sale_book.moc"
