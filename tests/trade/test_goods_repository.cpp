/*
 * Runs the goods repository against a real database in a temporary folder. Each test inserts its
 * goods, sales and sale lines with plain SQL, calls GoodsRepository once or twice, then mostly
 * reads the columns back with SQL, so stored values are judged apart from the code that wrote
 * them. The first half covers loading, saving and number lookup; the second half covers how a
 * goods' cost spreads into existing sale lines and from there into the profit and the "all costed"
 * flag of the sale header.
 */
#include "core/Database.h"
#include "core/Sql.h"
#include "trade/GoodsRepository.h"

#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QSqlRecord>
#include <QtTest>

#include <memory>

namespace {

// Dereferences the parse result without a test, so the text must be a valid number; it is meant
// for literals in the tests.
Decimal dec(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

} // namespace

// Qt Test calls init() before and cleanup() after every test function and every data row, so no
// test sees rows left by another.
class TestGoodsRepository : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;
    // A QSqlDatabase is a handle that shares the connection, so cleanup() must clear this copy
    // before the connections are closed.
    QSqlDatabase m_db;

    // The cost goes into BuyNowPrice and is NULL unless given. A failing QVERIFY in a helper
    // returns from the helper only; the test is marked failed but runs on.
    void addGoods(int id, const QString &no, const QVariant &cost = QVariant())
    {
        QVERIFY(Sql::exec(m_db, QStringLiteral("INSERT INTO S_GoodsLib (GoodsLibId, GoodsTypeId, GoodsNo, GoodsName, BuyNowPrice, "
                                               "GoodsStock, SaleAmount, GoodsPoint, riskyStock) VALUES (?, 1, ?, ?, ?, 0, 0, 0, 1)"),
                          {id, no, QStringLiteral("商品") + no, cost}));
    }
    // mrefDef1 holds the profit of the sale and mintDef1 tells whether all its lines have a cost:
    // -1 for yes, 0 for no.
    void addSale(const QString &saleNo, const QVariant &profit = QVariant(), const QVariant &allCosted = QVariant())
    {
        QVERIFY(Sql::exec(m_db, QStringLiteral("INSERT INTO S_SaleMaster (SaleNo, mrefDef1, mintDef1) VALUES (?, ?, ?)"),
                          {saleNo, profit, allCosted}));
    }
    // money is the total of the line, not its unit price, while cost is per unit: 2 pieces for
    // 10.00 at cost 3.46 earn 10.00 - 6.92 = 3.08.
    void addLine(const QString &saleNo, int goods, double amount, double money, const QVariant &cost)
    {
        QVERIFY(Sql::exec(m_db, QStringLiteral("INSERT INTO S_SaleSlave (SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlaveMoney, srefDef1) "
                                               "VALUES (?, ?, ?, ?, ?)"),
                          {saleNo, goods, amount, money, cost}));
    }
    QVariant value(const QString &sql, const QVariantList &args = {})
    {
        return Sql::scalar(m_db, sql, args);
    }
    // Gives the unit costs of a sale in the order addLine() inserted them, so a test can compare
    // the list by position.
    QList<QVariant> lineCosts(const QString &saleNo)
    {
        QList<QVariant> out;
        // A NULL column can arrive as a typed null, which does not equal a plain QVariant().
        // Replacing it lets the expected lists write QVariant() for "no cost".
        for (const QSqlRecord &r : Sql::rows(m_db, QStringLiteral("SELECT srefDef1 FROM S_SaleSlave WHERE SaleNo = ? "
                                                                  "ORDER BY SaleSlaveID"), {saleNo}))
            out << (r.isNull(0) ? QVariant() : r.value(0));
        return out;
    }

private slots:
    // The order matters: the folder must exist before the data module starts in it, and the
    // connection is fetched only after that.
    void init()
    {
        m_folder = std::make_unique<TempProgramFolder>();
        QVERIFY(startDataModule(*m_folder));
        m_db = Database::connection();
    }
    // Undoes init() backwards: first the handle, then the connections, then the data module, and
    // last the folder they worked in.
    void cleanup()
    {
        m_db = {};
        Database::closeAll();
        DM_ADOConn().reset();
        m_folder.reset();
    }

    void newGoodsSavesAndLoads()
    {
        GoodsRow row = GoodsRepository::newGoods(4, QDate(2024, 5, 6));
        row[QStringLiteral("GoodsName")] = QStringLiteral("绿茶");
        row[QStringLiteral("GoodsUnit")] = QStringLiteral("盒");
        row[QStringLiteral("GoodsPrice")] = dec("12.50").toDouble();
        row[QStringLiteral("GoodsStock")] = QVariant(); // emptied in the window
        // The row must hold its GoodsLibId once save() returns, because the id is read from the
        // same row and not from a second query.
        QVERIFY(GoodsRepository::save(m_db, row));
        const int id = row.value(QStringLiteral("GoodsLibId")).toInt();
        QVERIFY(id > 0);

        const auto loaded = GoodsRepository::load(m_db, id);
        QVERIFY(loaded.isFound());
        const GoodsRow &back = loaded.value();
        QCOMPARE(back.value(QStringLiteral("GoodsTypeId")).toInt(), 4);
        QCOMPARE(back.value(QStringLiteral("GoodsName")).toString(), QStringLiteral("绿茶"));
        QCOMPARE(back.value(QStringLiteral("GoodsPrice")).toDouble(), 12.5);
        QCOMPARE(back.value(QStringLiteral("GoodsStock")).toDouble(), 0.0);
        // The test never set these fields, so riskyStock 1, SaleAmount 0 and IntDef1 2 are the
        // defaults a new goods gets. BeginUpDate is the date given to newGoods(), stored as text
        // with midnight as its time.
        QCOMPARE(back.value(QStringLiteral("riskyStock")).toDouble(), 1.0);
        QCOMPARE(back.value(QStringLiteral("SaleAmount")).toDouble(), 0.0);
        QCOMPARE(back.value(QStringLiteral("IntDef1")).toInt(), 2);
        QCOMPARE(back.value(QStringLiteral("BeginUpDate")).toString(), QStringLiteral("2024-05-06 00:00:00"));
        // An id that was never given out must be reported as not found, which callers can tell
        // apart from a loaded row.
        QVERIFY(GoodsRepository::load(m_db, id + 1).isNotFound());
    }

    // A sale stored while the editor was open keeps its stock change: only edited columns go back.
    void editWritesOnlyChangedColumns()
    {
        addGoods(7, QStringLiteral("A1"), 2.0);
        const GoodsRow loaded = GoodsRepository::load(m_db, 7).value();
        GoodsRow edited = loaded;
        edited[QStringLiteral("GoodsName")] = QStringLiteral("新名字");
        QVERIFY(Sql::exec(m_db, QStringLiteral("UPDATE S_GoodsLib SET GoodsStock = -3, SaleAmount = 3 WHERE GoodsLibId = 7")));
        // Passing the row as it was loaded gives save() something to compare with. GoodsStock is
        // equal in both copies, so it is not written and the -3 set in between survives.
        QVERIFY(GoodsRepository::save(m_db, edited, loaded));
        QCOMPARE(value(QStringLiteral("SELECT GoodsName FROM S_GoodsLib WHERE GoodsLibId = 7")).toString(),
                 QStringLiteral("新名字"));
        QCOMPARE(value(QStringLiteral("SELECT GoodsStock FROM S_GoodsLib WHERE GoodsLibId = 7")).toDouble(), -3.0);
        QCOMPARE(value(QStringLiteral("SELECT SaleAmount FROM S_GoodsLib WHERE GoodsLibId = 7")).toDouble(), 3.0);
    }

    void numberExists_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("exists");
        QTest::newRow("same") << "A-01" << true;
        QTest::newRow("other case") << "a-01" << true;
        QTest::newRow("other") << "A-02" << false;
        // The quotes must be compared as part of the number. If the text became part of the SQL,
        // the OR would hold for every row and the answer would be true.
        QTest::newRow("quote is a character") << "A-01' OR '1'='1" << false;
    }
    void numberExists()
    {
        QFETCH(QString, number);
        QFETCH(bool, exists);
        addGoods(1, QStringLiteral("A-01"));
        const auto found = GoodsRepository::numberExists(m_db, number);
        // isFound() only says that the lookup gave an answer; whether the number is taken is the
        // value inside. A free number is therefore found with value false.
        QVERIFY(found.isFound());
        QCOMPARE(found.value(), exists);
    }

    // Sales 1 and 2 hold lines of goods 5 without a cost; sale 3 only lines with one.
    void costReachesEarlierSales()
    {
        addGoods(5, QStringLiteral("G5"));
        addGoods(6, QStringLiteral("G6"), 1.0);
        // The stored profit 10.0 does not follow from the lines. The 6.08 expected below shows
        // that profit is summed anew; adding the new line's 3.08 to the old figure would give
        // 13.08.
        addSale(QStringLiteral("202405010001"), 10.0, 0);
        addLine(QStringLiteral("202405010001"), 5, 2, 10.00, QVariant()); // no cost
        addLine(QStringLiteral("202405010001"), 6, 1, 4.00, 1.0);
        addSale(QStringLiteral("202405010002"), 0.0, 0);
        addLine(QStringLiteral("202405010002"), 5, 1.5, 7.50, 0.0);     // cost 0
        addLine(QStringLiteral("202405010002"), 5, 1, 5.00, 2.0);       // had a cost
        addLine(QStringLiteral("202405010002"), 6, 1, 3.00, QVariant()); // other goods, still none
        addSale(QStringLiteral("202405010003"), 1.0, -1);
        addLine(QStringLiteral("202405010003"), 5, 1, 5.00, 4.0);

        QString error;
        const auto updates = GoodsRepository::applyCostToSales(m_db, 5, dec("3.456"), &error);
        QVERIFY(error.isEmpty());
        // Sale 3 is not in the list, since its only line of goods 5 already has a cost. The
        // entries come in order of sale number.
        QCOMPARE(updates.size(), 2);
        QCOMPARE(updates[0].saleNo, QStringLiteral("202405010001"));
        QCOMPARE(updates[1].saleNo, QStringLiteral("202405010002"));
        QVERIFY(updates[0].ok && updates[1].ok);

        // 3.456 is stored rounded to two decimals as 3.46, and the line of goods 6 keeps its own
        // 1.0.
        QCOMPARE(lineCosts(QStringLiteral("202405010001")), (QList<QVariant>{3.46, 1.0}));
        // 10.00 - 2 x 3.46 + 4.00 - 1 x 1.00 = 6.08
        QCOMPARE(value(QStringLiteral("SELECT mrefDef1 FROM S_SaleMaster WHERE SaleNo = '202405010001'")).toDouble(), 6.08);
        // With the gap filled, both lines have a cost and the flag turns from 0 to -1.
        QCOMPARE(value(QStringLiteral("SELECT mintDef1 FROM S_SaleMaster WHERE SaleNo = '202405010001'")).toInt(), -1);

        // A cost of 0 counts as missing and is replaced, the existing 2.0 is kept, and the line of
        // goods 6 stays NULL because the new cost belongs to goods 5.
        QCOMPARE(lineCosts(QStringLiteral("202405010002")), (QList<QVariant>{3.46, 2.0, QVariant()}));
        // 7.50 - 1.5 x 3.46 + 5.00 - 2.00; the line without a cost stays out.
        QCOMPARE(value(QStringLiteral("SELECT mrefDef1 FROM S_SaleMaster WHERE SaleNo = '202405010002'")).toDouble(), 5.31);
        // The line of goods 6 still lacks a cost, so the flag must stay 0 although both lines of
        // goods 5 are costed.
        QCOMPARE(value(QStringLiteral("SELECT mintDef1 FROM S_SaleMaster WHERE SaleNo = '202405010002'")).toInt(), 0);

        QCOMPARE(lineCosts(QStringLiteral("202405010003")), (QList<QVariant>{4.0}));
        QCOMPARE(value(QStringLiteral("SELECT mrefDef1 FROM S_SaleMaster WHERE SaleNo = '202405010003'")).toDouble(), 1.0);
    }

    // A cost of 0 means "no cost", so no sale is touched and the line stays NULL instead of
    // becoming 0.
    void zeroCostChangesNothing()
    {
        addGoods(5, QStringLiteral("G5"));
        addSale(QStringLiteral("202405010001"), 10.0, 0);
        addLine(QStringLiteral("202405010001"), 5, 2, 10.00, QVariant());
        QVERIFY(GoodsRepository::applyCostToSales(m_db, 5, dec("0")).isEmpty());
        QVERIFY(lineCosts(QStringLiteral("202405010001")).first().isNull());
    }

    // A sale whose header cannot be written keeps its lines as they were; the others are updated.
    void failedHeaderLeavesThatSaleWhole()
    {
        addGoods(5, QStringLiteral("G5"));
        for (const char *no : {"202405010001", "202405010002", "202405010003"}) {
            addSale(QString::fromLatin1(no), 0.0, 0);
            addLine(QString::fromLatin1(no), 5, 1, 10.00, QVariant());
        }
        // Only updates of this one header abort; its line can still be written. A line found NULL
        // afterwards therefore shows that line and header are stored together or not at all.
        QVERIFY(Sql::exec(m_db, QStringLiteral("CREATE TEMP TRIGGER refuse_header BEFORE UPDATE ON S_SaleMaster "
                                               "WHEN OLD.SaleNo = '202405010002' BEGIN SELECT RAISE(ABORT, 'header locked'); END")));

        const auto updates = GoodsRepository::applyCostToSales(m_db, 5, dec("4"));
        // The failed sale has its own entry and does not stop the run: the third sale is still
        // updated.
        QCOMPARE(updates.size(), 3);
        QVERIFY(updates[0].ok);
        QVERIFY(!updates[1].ok);
        // The message is the program's own prefix followed by the text of the database error, so
        // both parts are checked.
        QVERIFY(updates[1].message.startsWith(QStringLiteral("更新销售单出错：")));
        QVERIFY(updates[1].message.contains(QStringLiteral("header locked")));
        QVERIFY(updates[2].ok);

        QCOMPARE(lineCosts(QStringLiteral("202405010001")), (QList<QVariant>{4.0}));
        QCOMPARE(lineCosts(QStringLiteral("202405010002")), (QList<QVariant>{QVariant()}));
        QCOMPARE(lineCosts(QStringLiteral("202405010003")), (QList<QVariant>{4.0}));
        QCOMPARE(value(QStringLiteral("SELECT mrefDef1 FROM S_SaleMaster WHERE SaleNo = '202405010002'")).toDouble(), 0.0);
        QCOMPARE(value(QStringLiteral("SELECT mintDef1 FROM S_SaleMaster WHERE SaleNo = '202405010002'")).toInt(), 0);
        // 10.00 - 1 x 4 = 6.00, so the sale after the failed one got its profit as well.
        QCOMPARE(value(QStringLiteral("SELECT mrefDef1 FROM S_SaleMaster WHERE SaleNo = '202405010003'")).toDouble(), 6.0);
    }

    // The cost correction rewrites every line of the goods, costed or not.
    void correctionRewritesEveryLine()
    {
        addGoods(5, QStringLiteral("G5"));
        addSale(QStringLiteral("202405010001"), 0.0, 0);
        addLine(QStringLiteral("202405010001"), 5, 1, 10.00, 2.0);
        addLine(QStringLiteral("202405010001"), 5, 2, 20.00, QVariant());
        // With AllLines the existing 2.0 is overwritten too. This call stores the cost as given,
        // so 3.125 keeps its third decimal, whereas applyCostToSales() above stored 3.456 as 3.46.
        const SaleCostUpdate done = GoodsRepository::applyCostToSale(m_db, QStringLiteral("202405010001"), 5, dec("3.125"),
                                                                     GoodsRepository::CostScope::AllLines);
        QVERIFY(done.ok);
        QCOMPARE(lineCosts(QStringLiteral("202405010001")), (QList<QVariant>{3.125, 3.125}));
        // 30.00 - 3 x 3.125 = 20.625 -> 20.63
        QCOMPARE(value(QStringLiteral("SELECT mrefDef1 FROM S_SaleMaster WHERE SaleNo = '202405010001'")).toDouble(), 20.63);
        QCOMPARE(value(QStringLiteral("SELECT mintDef1 FROM S_SaleMaster WHERE SaleNo = '202405010001'")).toInt(), -1);
    }
};

// The guiless main creates a QCoreApplication, which Qt's database drivers need, but no windows.
// The moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestGoodsRepository)
#include "test_goods_repository.moc"
