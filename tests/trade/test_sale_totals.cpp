/*
 * Checks SaleTotals::recomputeSavedTotals, which rewrites the money, open rest and paid date of
 * one S_SaleMaster row from that sale's S_SaleSlave lines. A test first stores a header that
 * disagrees with its lines, then runs the function with a fixed day in place of the real date and
 * reads the header back. Two further tests check that the rewrite belongs to a transaction the
 * caller has open, and that an unknown sale number is an error. Each test gets its own program
 * folder and database.
 */
#include "core/Database.h"
#include "core/Sql.h"
#include "trade/SaleTotals.h"

#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QSqlRecord>
#include <QtTest>

#include <memory>

class TestSaleTotals : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;
    // A handle that shares the connection taken from Database::connection(), so cleanup has to
    // empty it before the connections are closed.
    QSqlDatabase m_db;

    // Stores a header with NOTRECIEVEMONEY fixed at 0, so a rest other than 0 read back later can
    // only come from the recompute.
    void addSale(const QString &saleNo, const QVariant &money, const QVariant &received, const QVariant &sendDate)
    {
        QVERIFY(Sql::exec(m_db, QStringLiteral("INSERT INTO S_SaleMaster (SaleNo, SaleMoney, RECIEVEMONEY, NOTRECIEVEMONEY, SendDate) "
                                               "VALUES (?, ?, ?, 0, ?)"),
                          {saleNo, money, received, sendDate}));
    }
    void addLine(const QString &saleNo, const QVariant &money)
    {
        QVERIFY(Sql::exec(m_db, QStringLiteral("INSERT INTO S_SaleSlave (SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlaveMoney) "
                                               "VALUES (?, 1, 1, ?)"),
                          {saleNo, money}));
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TempProgramFolder>();
        QVERIFY(startDataModule(*m_folder));
        m_db = Database::connection();
    }
    void cleanup()
    {
        // Qt expects no QSqlDatabase copy to be left when a connection is removed, so this handle
        // goes first. The folder goes last, after everything started on it.
        m_db = {};
        Database::closeAll();
        DM_ADOConn().reset();
        m_folder.reset();
    }

    void headerFollowsLines_data()
    {
        QTest::addColumn<QVariantList>("lines");
        QTest::addColumn<QVariant>("received");
        QTest::addColumn<QVariant>("sendDate");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("rest");
        QTest::addColumn<QDate>("sendDateAfter");

        const QDate paid(2025, 3, 1);
        // The same day that headerFollowsLines passes to recomputeSavedTotals, so a date filled in
        // by the function can be told from the paid date of 1 March.
        const QDate today(2025, 3, 9);
        // Summed exactly, then rounded once: three 0.3335 are 1.0005 -> 1.00, not 1.02.
        QTest::newRow("four-decimal lines round once")
            << QVariantList{0.3335, 0.3335, 0.3335} << QVariant(0.0) << QVariant() << 1.0 << 1.0 << QDate();
        // 60 + 40.45 = 100.45, less 100.40 received, leaves 0.05. Even five cents open takes the
        // date away.
        QTest::newRow("open rest clears the paid date")
            << QVariantList{60.0, 40.45} << QVariant(100.40) << DbValue::date(paid) << 100.45 << 0.05 << QDate();
        QTest::newRow("settled keeps its paid date")
            << QVariantList{60.0, 40.4} << QVariant(100.40) << DbValue::date(paid) << 100.4 << 0.0 << paid;
        QTest::newRow("settled without a date gets today")
            << QVariantList{10.0} << QVariant(10.0) << QVariant() << 10.0 << 0.0 << today;
        // A total of 0 with a null receipt leaves a rest of 0, which counts as settled and so gets
        // the day passed in.
        QTest::newRow("no lines, nothing received")
            << QVariantList{} << QVariant() << QVariant() << 0.0 << 0.0 << today;
        QTest::newRow("null line money counts 0")
            << QVariantList{QVariant(), 5.0} << QVariant(0.0) << QVariant() << 5.0 << 5.0 << QDate();
        // 20 - 5 = 15 against 20 received gives a rest of -5. A rest below zero clears the date
        // just as one above zero does.
        QTest::newRow("return below what was received")
            << QVariantList{20.0, -5.0} << QVariant(20.0) << DbValue::date(paid) << 15.0 << -5.0 << QDate();
    }
    void headerFollowsLines()
    {
        QFETCH(QVariantList, lines);
        QFETCH(QVariant, received);
        QFETCH(QVariant, sendDate);
        QFETCH(double, total);
        QFETCH(double, rest);
        QFETCH(QDate, sendDateAfter);

        // 999.0 matches none of the expected totals, so a header left untouched would fail in
        // every data row.
        addSale(QStringLiteral("202503090001"), 999.0, received, sendDate);
        addSale(QStringLiteral("202503090002"), 7.0, 7.0, QVariant());
        for (const QVariant &money : lines)
            addLine(QStringLiteral("202503090001"), money);
        addLine(QStringLiteral("202503090002"), 1.0);

        const SqlResult done = SaleTotals::recomputeSavedTotals(m_db, QStringLiteral("202503090001"), QDate(2025, 3, 9));
        QVERIFY2(done.ok, qPrintable(done.error));

        const auto row = Sql::record(m_db, QStringLiteral("SELECT SaleMoney, RECIEVEMONEY, NOTRECIEVEMONEY, SendDate "
                                                          "FROM S_SaleMaster WHERE SaleNo = ?"), {u"202503090001"_qs});
        QVERIFY(row);
        QCOMPARE(row.value().value(0).toDouble(), total);
        // A null receipt may stay null or become 0, since both read as 0.0 here.
        QCOMPARE(row.value().value(1).toDouble(), received.isNull() ? 0.0 : received.toDouble());
        QCOMPARE(row.value().value(2).toDouble(), rest);
        QCOMPARE(DbValue::toDate(row.value().value(3)), sendDateAfter);
        // The other sale is left alone.
        QCOMPARE(Sql::scalar(m_db, QStringLiteral("SELECT SaleMoney FROM S_SaleMaster WHERE SaleNo = '202503090002'")).toDouble(), 7.0);
    }

    // A rollback of the caller's transaction takes the rewrite with it.
    void joinsTheCallersTransaction()
    {
        addSale(QStringLiteral("202503090001"), 1.0, 0.0, QVariant());
        addLine(QStringLiteral("202503090001"), 12.5);
        {
            SqlTransaction tx(m_db);
            QVERIFY(tx.isActive());
            QVERIFY(SaleTotals::recomputeSavedTotals(m_db, QStringLiteral("202503090001"), QDate(2025, 3, 9)).ok);
            // Read on the same connection inside the open transaction, so the new total of 12.5 is
            // visible before the rollback brings back 1.0.
            QCOMPARE(Sql::scalar(m_db, QStringLiteral("SELECT SaleMoney FROM S_SaleMaster")).toDouble(), 12.5);
            tx.rollback();
        }
        QCOMPARE(Sql::scalar(m_db, QStringLiteral("SELECT SaleMoney FROM S_SaleMaster")).toDouble(), 1.0);
    }

    void unknownSaleFails()
    {
        QVERIFY(!SaleTotals::recomputeSavedTotals(m_db, QStringLiteral("209901010001"), QDate(2025, 3, 9)).ok);
    }
};

// Runs the slots without a GUI application. The .moc file is included below because a class with
// Q_OBJECT is defined in this .cpp.
QTEST_GUILESS_MAIN(TestSaleTotals)
#include "test_sale_totals.moc"
