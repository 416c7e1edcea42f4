/*
 * Runs single schema upgrade steps on a database with known goods, sales and fees, then compares
 * the migrated columns with amounts worked out by hand. openAt brings a base template to the
 * version just before the step under test, and the insert helpers fill in rows in the shape the
 * tables have at that version. Data must therefore go in between openAt and the step. The last
 * test makes a step fail and checks that neither the version nor the columns have moved.
 */
#include "core/Database.h"
#include "core/Schema.h"
#include "core/SchemaUpgrade.h"
#include "core/Sql.h"

#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QSqlRecord>
#include <QtTest>

namespace {

// Climbs from the template's version one step at a time until the wanted one is reached. The
// results of the steps are not looked at: a failed step shows in that the version does not move,
// the guard ends the loop after ten rounds, and the comparison at the end yields an invalid
// database. Callers notice this through isOpen().
QSqlDatabase openAt(const TempProgramFolder &folder, const QString &version)
{
    const QString path = databaseFromBaseTemplate(folder);
    if (path.isEmpty() || !Database::open(path))
        return {};
    QSqlDatabase db = Database::connection();
    SchemaUpgrade upgrade(db);
    for (int guard = 0; guard < 10 && upgrade.version() != version; ++guard) {
        const QString now = upgrade.version();
        if (now == QLatin1String("3.1")) upgrade.step31to32();
        else if (now == QLatin1String("3.2")) upgrade.step32to33();
        else if (now == QLatin1String("3.3")) upgrade.step33to34();
        else if (now == QLatin1String("3.4")) upgrade.step34to35();
        else if (now == QLatin1String("3.5")) upgrade.step35to36();
        else if (now == QLatin1String("3.6")) upgrade.step36to37();
        else if (now == QLatin1String("3.7")) upgrade.step37to38();
    }
    return upgrade.version() == version ? db : QSqlDatabase();
}

// The cost goes to BuyNowPrice and the purchase price to LastPrice. A QVERIFY that fails in a
// helper marks the test as failed but returns from the helper alone, so the calling test runs on.
void insertGoods(QSqlDatabase db, int id, const QVariant &cost, const QVariant &purchase, const QVariant &name = QStringLiteral("x"))
{
    QVERIFY(Sql::exec(db, QStringLiteral("INSERT INTO S_GoodsLib (GoodsLibId, GoodsTypeId, GoodsName, BuyNowPrice, LastPrice) "
                                         "VALUES (?, 1, ?, ?, ?)"), {id, name, cost, purchase}));
}

void insertSale(QSqlDatabase db, const QString &saleNo, const QVariant &money = 0.0, const QVariant &sendDate = QVariant())
{
    QVERIFY(Sql::exec(db, QStringLiteral("INSERT INTO S_SaleMaster (SaleNo, SaleMoney, SendDate) VALUES (?, ?, ?)"),
                      {saleNo, money, sendDate}));
}

void insertLine(QSqlDatabase db, const QString &saleNo, int goods, double amount, double money)
{
    QVERIFY(Sql::exec(db, QStringLiteral("INSERT INTO S_SaleSlave (SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlaveMoney) "
                                         "VALUES (?, ?, ?, ?)"), {saleNo, goods, amount, money}));
}

QVariant value(QSqlDatabase db, const QString &sql, const QVariantList &args = {})
{
    return Sql::scalar(db, sql, args);
}

} // namespace

class TestTradeMigrations : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        Database::closeAll();
    }

    // One good stands for each state of the cost price, and three sales combine them so that the
    // profit, its mark and the fee total can be told apart afterwards.
    void costProfitAndFeesAfterStepThreeSix()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openAt(folder, QStringLiteral("3.5"));
        QVERIFY(db.isOpen());
        insertGoods(db, 1, QVariant(), 8.0);      // no cost yet: takes the purchase price
        insertGoods(db, 2, 5.0, 9.0);             // has a cost: kept
        insertGoods(db, 3, 0.0, 0.0);             // no price at all
        insertGoods(db, 4, QVariant(), QVariant());
        insertSale(db, QStringLiteral("202401050001"));
        // The profit of a line is its money less amount times cost. This sale comes to 14 + 5 =
        // 19, as its third line adds nothing.
        insertLine(db, QStringLiteral("202401050001"), 1, 2, 30);   // 30 - 2 * 8 = 14
        insertLine(db, QStringLiteral("202401050001"), 2, 3, 20);   // 20 - 3 * 5 = 5
        insertLine(db, QStringLiteral("202401050001"), 3, 1, 7);    // no cost: not counted
        insertSale(db, QStringLiteral("202401050002"));
        // The sole line of this sale has no cost, so its profit must stay null. A zero would claim
        // that the sale had been worked out.
        insertLine(db, QStringLiteral("202401050002"), 3, 1, 7);
        insertSale(db, QStringLiteral("202401050003"));
        // The line gives 5.125 - 1 * 5 = 0.125, which a double holds exactly. It is thus a true
        // tie, and the expected 0.13 depends on the rounding rule and not on a binary error.
        insertLine(db, QStringLiteral("202401050003"), 2, 1, 5.125); // 0.125 rounds away from zero
        // The fees of the first sale add up to 10.1 + 2.2 = 12.3. The null amount must not turn
        // the sum into null, and the 50.0 without a sale number must not land on a sale.
        for (const auto &fee : QList<QVariantList>{{QStringLiteral("202401050001"), 10.1},
                                                   {QStringLiteral("202401050001"), 2.2},
                                                   {QStringLiteral("202401050001"), QVariant()},
                                                   {QString(), 50.0}})
            QVERIFY(Sql::exec(db, QStringLiteral("INSERT INTO S_PayoutList (SaleNo, PayoutMoney) VALUES (?, ?)"), fee));

        SchemaUpgrade upgrade(db);
        QVERIFY(upgrade.step35to36());
        QVERIFY(upgrade.messages().isEmpty());

        QCOMPARE(value(db, QStringLiteral("SELECT BuyNowPrice FROM S_GoodsLib WHERE GoodsLibId = 1")).toDouble(), 8.0);
        QCOMPARE(value(db, QStringLiteral("SELECT BuyNowPrice FROM S_GoodsLib WHERE GoodsLibId = 2")).toDouble(), 5.0);
        // With neither a cost nor a purchase price there is nothing to copy, and the cost stays
        // null.
        QVERIFY(value(db, QStringLiteral("SELECT BuyNowPrice FROM S_GoodsLib WHERE GoodsLibId = 4")).isNull());
        // Two sales have a line with this good, and neither line has a cost to work with, so it
        // does not matter which one LIMIT 1 picks.
        QVERIFY(value(db, QStringLiteral("SELECT srefDef1 FROM S_SaleSlave WHERE GoodsLibId = 3 LIMIT 1")).isNull());

        // A column name cannot be bound as an SQL parameter, so it is put into the text; the sale
        // number is bound.
        const auto sale = [&](const char *no, const char *column) {
            return value(db, QStringLiteral("SELECT %1 FROM S_SaleMaster WHERE SaleNo = ?").arg(QLatin1String(column)),
                         {QLatin1String(no)});
        };
        QCOMPARE(sale("202401050001", "mrefDef1").toDouble(), 19.0);
        // The mark is set although one of the three lines had no cost; a single line that counts
        // is enough.
        QCOMPARE(sale("202401050001", "mintDef1").toInt(), -1);
        QVERIFY(sale("202401050002", "mrefDef1").isNull());
        QVERIFY(sale("202401050002", "mintDef1").isNull());
        QCOMPARE(sale("202401050003", "mrefDef1").toDouble(), 0.13);
        QCOMPARE(sale("202401050001", "mrefDef2").toDouble(), 12.3);
        QVERIFY(sale("202401050002", "mrefDef2").isNull());
    }

    // Old sales record no payments. The step takes a sale with a send date as paid in full and one
    // without as wholly unpaid.
    void receiptsAndPinyinAfterStepThreeNine()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openAt(folder, QStringLiteral("3.8"));
        QVERIFY(db.isOpen());
        // Chinese characters turn into the first letters of their pinyin and Latin letters stay as
        // they are, so 中文abc becomes ZWabc.
        insertGoods(db, 1, 1.0, 1.0, QStringLiteral("中文abc"));
        insertGoods(db, 2, 1.0, 1.0, QVariant());
        insertSale(db, QStringLiteral("202402030001"), 99.5, QStringLiteral("2024-02-03 00:00:00"));
        insertSale(db, QStringLiteral("202402030002"), 50.25, QVariant());
        // A null string in place of the unset value above must also count as having no send date.
        insertSale(db, QStringLiteral("202402030003"), 10.0, QString());

        SchemaUpgrade upgrade(db);
        QVERIFY(upgrade.step38to39());
        QVERIFY(upgrade.messages().isEmpty());
        QCOMPARE(upgrade.version(), QStringLiteral("3.9"));

        QCOMPARE(value(db, QStringLiteral("SELECT GOODSPY FROM S_GoodsLib WHERE GoodsLibId = 1")).toString(), QStringLiteral("ZWabc"));
        QCOMPARE(value(db, QStringLiteral("SELECT GOODSPY FROM S_GoodsLib WHERE GoodsLibId = 2")).toString(), QString());

        const auto sales = Sql::rows(db, QStringLiteral("SELECT RECIEVEMONEY, NOTRECIEVEMONEY FROM S_SaleMaster ORDER BY SaleNo"));
        QCOMPARE(sales.size(), 3);
        QCOMPARE(sales[0].value(0).toDouble(), 99.5);
        QCOMPARE(sales[0].value(1).toDouble(), 0.0);
        QCOMPARE(sales[1].value(0).toDouble(), 0.0);
        QCOMPARE(sales[1].value(1).toDouble(), 50.25);
        QCOMPARE(sales[2].value(1).toDouble(), 10.0);

        const auto receipts = Sql::rows(db, QStringLiteral("SELECT SaleNo, RECIEVEMONEY, RECIEVEDATE FROM S_RECIEVELIST"));
        // The dated sale alone gets a receipt, over its full 99.5 and carrying its send date; the
        // unpaid ones must not leave receipts of zero.
        QCOMPARE(receipts.size(), 1);
        QCOMPARE(receipts[0].value(0).toString(), QStringLiteral("202402030001"));
        QCOMPARE(receipts[0].value(1).toDouble(), 99.5);
        QCOMPARE(receipts[0].value(2).toString(), QStringLiteral("2024-02-03 00:00:00"));
    }

    void failedStepRunsNoDataMigration()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openAt(folder, QStringLiteral("3.8"));
        insertGoods(db, 1, 1.0, 1.0, QStringLiteral("中文"));
        insertSale(db, QStringLiteral("202402030001"), 99.5, QStringLiteral("2024-02-03 00:00:00"));
        // With the name S_RECIEVELIST already taken, the step cannot set up its own table and has
        // to fail.
        QVERIFY(Sql::exec(db, QStringLiteral("CREATE TABLE S_RECIEVELIST (x INTEGER)")));
        SchemaUpgrade upgrade(db);
        QVERIFY(!upgrade.step38to39());
        // A failed step leaves the version where it was, so it can be run again, and reports one
        // message. The missing columns show that nothing of the step stays behind.
        QCOMPARE(upgrade.version(), QStringLiteral("3.8"));
        QCOMPARE(upgrade.messages().size(), 1);
        QVERIFY(!Schema::hasColumn(db, QStringLiteral("S_GoodsLib"), QStringLiteral("GOODSPY")));
        QVERIFY(!Schema::hasColumn(db, QStringLiteral("S_SaleMaster"), QStringLiteral("RECIEVEMONEY")));
    }
};

QTEST_GUILESS_MAIN(TestTradeMigrations)
#include "test_trade_migrations.moc"
