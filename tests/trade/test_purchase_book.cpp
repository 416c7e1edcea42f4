/*
 * Tests saved purchase orders end to end: listing them under filters, changing or adding a line,
 * deleting an order, and loading one for its printed bill. init() builds the same four orders for
 * every test, and the tests follow what a call does to goods stock, last price, cost and order
 * total at once. Failing and interrupted writes are compared by a snapshot taken before and after.
 * For the interruption the database is closed here and separate station processes work in the same
 * folder, so the handles must be released first and fetched again afterwards.
 */
#include "common/Money.h"
#include "core/Database.h"
#include "core/Sql.h"
#include "core/TDM_ADOConn.h"
#include "trade/PurchaseBill.h"
#include "trade/PurchaseBook.h"
#include "trade/PurchaseDraft.h"
#include "trade/PurchaseSaver.h"

#include "SaleFixture.h"
#include "SchemaFixture.h"
#include "StationProcess.h"
#include "TestSupport.h"

#include <QSqlRecord>
#include <QtTest>

#include <memory>

namespace {

// The parse result is used without a test, so only text that is a valid number may be passed.
Decimal dec(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

// Runs a statement with its arguments and returns one column as text, in the order of the rows. A
// query that fails gives an empty list, just like one without rows.
QStringList column(QSqlDatabase db, const PurchaseBook::Statement &statement, const char *name)
{
    QStringList out;
    for (const QSqlRecord &row : Sql::select(db, statement.sql, statement.args).valueOr({}))
        out << row.value(QString::fromLatin1(name)).toString();
    return out;
}

} // namespace

// Lets QTest carry the filter as a column type. The macro has to stand at global scope, outside
// the unnamed namespace.
Q_DECLARE_METATYPE(PurchaseBook::ListFilter)

class TestPurchaseBook : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;
    // m_rows is built on this connection, so both are always renewed together and released
    // together before the database is closed.
    QSqlDatabase m_db;
    std::unique_ptr<SaleRows> m_rows;
    int m_teaLine = 0; // B2's line of 10 goods 1 at 7.50

    // Goods 1 and 2; three orders of two suppliers over November and December, and one whose
    // supplier is gone.
    void orders()
    {
        // Stock starts at 20 for goods 1 and 3 for goods 2. The tests below calculate from these
        // figures and from the order totals, so a change here moves their expected values.
        QVERIFY(m_rows->goods(1, QStringLiteral("A1"), 20, 0));
        QVERIFY(m_rows->goods(2, QStringLiteral("A2"), 3, 0));
        QVERIFY(m_rows->provider(1, QStringLiteral("茶厂")));
        // The name contains both LIKE wildcards on purpose, for the filter test that searches for
        // them as ordinary characters.
        QVERIFY(m_rows->provider(2, QStringLiteral("水厂_1%")));
        QVERIFY(m_rows->purchase(QStringLiteral("B1"), QStringLiteral("2026-11-05 00:00:00"), 1, 30,
                                 QStringLiteral("2026-11-06 00:00:00"), QStringLiteral("加急")));
        QVERIFY(m_rows->purchaseLine(QStringLiteral("B1"), 1, 4, 7.5) > 0);
        // No pay date is given here, while B3 below gets an empty one; these are the two forms of
        // "unpaid". The total 95 is 10 x 7.5 + 5 x 4.
        QVERIFY(m_rows->purchase(QStringLiteral("B2"), QStringLiteral("2026-11-30 00:00:00"), 2, 95));
        m_teaLine = m_rows->purchaseLine(QStringLiteral("B2"), 1, 10, 7.5);
        QVERIFY(m_teaLine > 0);
        QVERIFY(m_rows->purchaseLine(QStringLiteral("B2"), 2, 5, 4) > 0);
        QVERIFY(m_rows->purchase(QStringLiteral("B3"), QStringLiteral("2026-12-02 00:00:00"), 1, 8, QStringLiteral("")));
        QVERIFY(m_rows->purchaseLine(QStringLiteral("B3"), 2, 2, 4) > 0);
        // Supplier 9 does not exist. The order has a line all the same, so it would show up in
        // lists and bills if the missing supplier were ignored.
        QVERIFY(m_rows->purchase(QStringLiteral("B4"), QStringLiteral("2026-12-03 00:00:00"), 9, 1));
        QVERIFY(m_rows->purchaseLine(QStringLiteral("B4"), 2, 1, 1) > 0);
    }
    // A column name cannot be bound as an SQL argument, so it is put into the text; the id is
    // bound.
    double goods(const char *column, int id = 1) const
    {
        return m_rows->number(QStringLiteral("SELECT %1 FROM S_GoodsLib WHERE GoodsLibId = ?").arg(QLatin1String(column)), {id});
    }
    double buyMoney(const QString &buyNo) const
    {
        return m_rows->number(QStringLiteral("SELECT BuyMoney FROM S_BuyMaster WHERE BuyNo = ?"), {buyNo});
    }
    // Opens the file that is already in the folder and inserts nothing, so a test sees exactly
    // what another process left there.
    void reopen()
    {
        QVERIFY(Database::open(m_folder->file(QStringLiteral("RovirUVU.mdb"))));
        m_db = Database::connection();
        m_rows = std::make_unique<SaleRows>(m_db);
    }
    // The helper object and the handle go first, because closeAll() should find no copy of the
    // connection still in use. cleanup() can call this again after a test has already closed the
    // database.
    void closeDatabase()
    {
        m_rows.reset();
        m_db = {};
        Database::closeAll();
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TempProgramFolder>();
        QVERIFY(startDataModule(*m_folder));
        m_db = Database::connection();
        m_rows = std::make_unique<SaleRows>(m_db);
        orders();
    }
    void cleanup()
    {
        closeDatabase();
        DM_ADOConn().reset();
        m_folder.reset();
    }

    void filtersPickOrders_data()
    {
        QTest::addColumn<PurchaseBook::ListFilter>("filter");
        QTest::addColumn<QStringList>("orders");
        using F = PurchaseBook::ListFilter;
        // Each row changes only the fields it names; all others keep the defaults of the filter,
        // which the first row shows to mean no restriction.
        const auto with = [](auto set) {
            F f;
            set(f);
            return f;
        };
        QTest::newRow("all, newest first, none without supplier") << F() << QStringList{u"B3"_qs, u"B2"_qs, u"B1"_qs};
        // B2 is dated on the end day itself and must be included, while B3 two days later must
        // not.
        QTest::newRow("last month, the end day whole") << with([](F &f) {
            f.begin = QDate(2026, 11, 1);
            f.end = QDate(2026, 11, 30);
        }) << QStringList{u"B2"_qs, u"B1"_qs};
        QTest::newRow("one supplier") << with([](F &f) { f.providerId = 1; }) << QStringList{u"B3"_qs, u"B1"_qs};
        QTest::newRow("supplier name, wildcards as text") << with([](F &f) { f.providerName = u"_1%"_qs; }) << QStringList{u"B2"_qs};
        // The conditions are joined by "and": supplier 1 has another name, so nothing is left.
        QTest::newRow("supplier restriction and name") << with([](F &f) {
            f.providerId = 1;
            f.providerName = u"水厂"_qs;
        }) << QStringList{};
        QTest::newRow("remark") << with([](F &f) { f.remark = u"加急"_qs; }) << QStringList{u"B1"_qs};
        // B2 has NULL as its pay date and B3 an empty text, and both count as unpaid; B1 has a
        // date and drops out.
        QTest::newRow("unpaid: null or empty") << with([](F &f) { f.unpaidOnly = true; }) << QStringList{u"B3"_qs, u"B2"_qs};
    }
    void filtersPickOrders()
    {
        QFETCH(PurchaseBook::ListFilter, filter);
        QFETCH(QStringList, orders);
        QCOMPARE(column(m_db, PurchaseBook::listStatement(filter), "BuyNo"), orders);
        // The line query under the same filter shows exactly the listed orders' lines.
        QStringList lineOrders = column(m_db, PurchaseBook::linesStatement(filter), "BuyNo");
        // An order appears once per line, B2 twice. removeDuplicates() keeps the first of each, so
        // the comparison also checks that both queries sort the orders alike.
        lineOrders.removeDuplicates();
        QCOMPARE(lineOrders, orders);
    }

    // Only B1 and B2 contain goods 1. The newest comes first, and each line brings the name of its
    // supplier and the size of the goods.
    void linesOfOneGoods()
    {
        const auto statement = PurchaseBook::goodsLinesStatement(1);
        QCOMPARE(column(m_db, statement, "BuyNo"), (QStringList{u"B2"_qs, u"B1"_qs}));
        QCOMPARE(column(m_db, statement, "GProviderName"), (QStringList{u"水厂_1%"_qs, u"茶厂"_qs}));
        QCOMPARE(column(m_db, statement, "GoodsSize"), (QStringList{u"大号"_qs, u"大号"_qs}));
    }

    void paidAfterHeaderChange()
    {
        const auto loaded = PurchaseDraft::loadSaved(m_db, QStringLiteral("B2"));
        QVERIFY(loaded.isFound());
        PurchaseDraft draft = loaded.value();
        // StrDef2 of the order header holds the pay date; for B2 it is still NULL at this point.
        QVERIFY(PurchaseBook::isUnpaid(m_rows->value(QStringLiteral("SELECT StrDef2 FROM S_BuyMaster WHERE BuyNo = 'B2'"))));
        draft.payDate = QStringLiteral("2026-12-10");
        QVERIFY(draft.saveHeaderChange(m_db));
        QVERIFY(!PurchaseBook::isUnpaid(m_rows->value(QStringLiteral("SELECT StrDef2 FROM S_BuyMaster WHERE BuyNo = 'B2'"))));
        PurchaseBook::ListFilter unpaid;
        unpaid.unpaidOnly = true;
        // B2 has left the unpaid list through the header change alone, and B3 with its empty pay
        // date remains.
        QCOMPARE(column(m_db, PurchaseBook::listStatement(unpaid), "BuyNo"), QStringList{u"B3"_qs});
    }

    void deleteTakesStockOfEveryLine()
    {
        // Goods 2 has 3 in stock, less than the 5 the order brought: it goes below zero.
        const auto deleted = PurchaseBook::deletePurchase(m_db, QStringLiteral("B2"));
        QVERIFY2(deleted.ok(), qPrintable(deleted.error));
        // 20 - 10 = 10 for goods 1 and 3 - 5 = -2 for goods 2: each line takes back its own
        // amount.
        QCOMPARE(goods("GoodsStock", 1), 10.0);
        QCOMPARE(goods("GoodsStock", 2), -2.0);
        QCOMPARE(m_rows->number(QStringLiteral("SELECT count(*) FROM S_BuyMaster WHERE BuyNo = 'B2'")), 0.0);
        QCOMPARE(m_rows->number(QStringLiteral("SELECT count(*) FROM S_BuySlave WHERE BuyNo = 'B2'")), 0.0);
        // B1, B3 and B4 have one line each, so three must remain; the delete may not reach the
        // lines of other orders.
        QCOMPARE(m_rows->number(QStringLiteral("SELECT count(*) FROM S_BuySlave")), 3.0);
        // Deleting again reports NotFound and not Failed, so a caller can tell an order that is
        // already gone from an error.
        QCOMPARE(PurchaseBook::deletePurchase(m_db, QStringLiteral("B2")).result, PurchaseBook::Outcome::Result::NotFound);
    }

    void failedDeleteChangesNothing()
    {
        const QStringList before = m_rows->snapshot();
        // Makes every delete of order lines fail from here on. The snapshot is taken before, so it
        // holds the untouched state.
        QVERIFY(m_rows->failOn(QStringLiteral("DELETE"), QStringLiteral("S_BuySlave")));
        const auto deleted = PurchaseBook::deletePurchase(m_db, QStringLiteral("B2"));
        QCOMPARE(deleted.result, PurchaseBook::Outcome::Result::Failed);
        QVERIFY(deleted.error.contains(QStringLiteral("磁盘已满")));
        // Stock, header and lines are written as one unit; if one step fails, none of the others
        // may remain.
        QCOMPARE(m_rows->snapshot(), before);
    }

    void changedLineMovesStockPricesAndTotal()
    {
        // Order number and goods are left unset, because a changed line is found by the id passed
        // beside it. An added line has to name both.
        PurchaseSaver::SavedLine line;
        line.amount = dec("7");
        line.price = dec("8.25");
        line.cost = dec("8.1");
        line.size = QStringLiteral("大号");
        const auto saved = PurchaseSaver::saveChangedLine(m_db, m_teaLine, line);
        QVERIFY2(saved.ok, qPrintable(saved.error));
        QCOMPARE(goods("GoodsStock"), 17.0);                // 20 - 3
        // The total moves by the difference of the line: 10 x 7.5 = 75 goes out and 7 x 8.25 =
        // 57.75 comes in, which gives 77.75.
        QCOMPARE(buyMoney(QStringLiteral("B2")), 95 - 75 + 57.75); // the line was 75.00, is 57.75
        // The purchase price becomes the last price of the goods and the cost becomes its
        // BuyNowPrice; they are separate fields and differ here.
        QCOMPARE(goods("LastPrice"), 8.25);
        QCOMPARE(goods("BuyNowPrice"), 8.1);
        QCOMPARE(m_rows->number(QStringLiteral("SELECT BuySlaveMoney FROM S_BuySlave WHERE BuySlaveID = ?"), {m_teaLine}), 57.75);
        // Changed back, stock and total are where they were to the last digit.
        line.amount = dec("10");
        line.price = dec("7.5");
        // The second save starts from the line as the first one left it: stock gains 10 - 7 = 3
        // and the total gains 75 - 57.75 = 17.25.
        QVERIFY(PurchaseSaver::saveChangedLine(m_db, m_teaLine, line));
        QCOMPARE(goods("GoodsStock"), 20.0);
        QCOMPARE(buyMoney(QStringLiteral("B2")), 95.0);
    }

    // A barcode typed as the price or the amount of a saved order's line, or as its cost, is
    // refused by name; the goods keep their price, cost and stock, the order its total.
    void lineFigurePastTheLimitsIsRefused_data()
    {
        QTest::addColumn<QString>("figure");
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("message");
        const QString tooBig = QStringLiteral("数字太大了，整数部分最多9位！");
        // The message begins with the label of the figure at fault, so the user knows which of the
        // three to correct.
        QTest::newRow("price, changed") << u"price"_qs << false << u"进货单价"_qs + tooBig;
        QTest::newRow("amount, changed") << u"amount"_qs << false << u"入库数量"_qs + tooBig;
        QTest::newRow("cost, changed") << u"cost"_qs << false << u"成本单价"_qs + tooBig;
        QTest::newRow("price, added") << u"price"_qs << true << u"进货单价"_qs + tooBig;
        QTest::newRow("amount, added") << u"amount"_qs << true << u"入库数量"_qs + tooBig;
    }
    void lineFigurePastTheLimitsIsRefused()
    {
        QFETCH(QString, figure);
        QFETCH(bool, adding);
        QFETCH(QString, message);
        PurchaseSaver::SavedLine line;
        line.buyNo = QStringLiteral("B2");
        line.goodsLibId = 1;
        line.amount = dec("10");
        // The line starts with the figures already stored. The next statement then replaces
        // exactly one of them with a 13-digit number, so only that one can cause the refusal.
        line.price = dec("7.5");
        (figure == u"price" ? line.price : figure == u"amount" ? line.amount : line.cost) = dec("6901234567890");
        // These figures are read before the call, because the refusal must leave them as they
        // were, whatever the fixture stored.
        const double lines = m_rows->number(QStringLiteral("SELECT count(*) FROM S_BuySlave"));
        const double lastPrice = goods("LastPrice");
        const double cost = goods("BuyNowPrice");
        // Both ways of saving share the same limits and the same result type, so one set of checks
        // serves changed and added lines.
        const auto saved = adding ? PurchaseSaver::saveAddedLine(m_db, line) : PurchaseSaver::saveChangedLine(m_db, m_teaLine, line);
        QVERIFY(!saved.ok);
        QCOMPARE(saved.error, message);
        QCOMPARE(m_rows->number(QStringLiteral("SELECT count(*) FROM S_BuySlave")), lines);
        QCOMPARE(goods("GoodsStock"), 20.0);
        QCOMPARE(goods("LastPrice"), lastPrice);
        QCOMPARE(goods("BuyNowPrice"), cost);
        QCOMPARE(m_rows->number(QStringLiteral("SELECT BuySlavePrice FROM S_BuySlave WHERE BuySlaveID = ?"), {m_teaLine}), 7.5);
        QCOMPARE(buyMoney(QStringLiteral("B2")), 95.0);
    }

    // An amount of 0 adds nothing to the stock or to the order total, yet the line is stored and
    // its price and cost still reach the goods.
    void addedLineOfNothingChangesOnlyPrices()
    {
        PurchaseSaver::SavedLine line;
        line.buyNo = QStringLiteral("B3");
        line.goodsLibId = 1;
        line.amount = dec("0");
        line.price = dec("1.2345");
        line.cost = dec("1.3");
        // The price has four decimals. The format is stored in StrDef1 of the order header, as the
        // last check shows, and the price is kept as 1.2345 without rounding.
        line.priceFormat = QStringLiteral("0.0000");
        const auto saved = PurchaseSaver::saveAddedLine(m_db, line);
        QVERIFY2(saved.ok, qPrintable(saved.error));
        QVERIFY(saved.lineId > 0);
        QCOMPARE(goods("GoodsStock"), 20.0);
        QCOMPARE(buyMoney(QStringLiteral("B3")), 8.0);
        QCOMPARE(goods("LastPrice"), 1.2345);
        QCOMPARE(goods("BuyNowPrice"), 1.3);
        QCOMPARE(m_rows->number(QStringLiteral("SELECT BuySlavePrice FROM S_BuySlave WHERE BuySlaveID = ?"), {saved.lineId}), 1.2345);
        QCOMPARE(m_rows->value(QStringLiteral("SELECT StrDef1 FROM S_BuyMaster WHERE BuyNo = 'B3'")).toString(),
                 QStringLiteral("0.0000"));
    }

    // Each row names a point inside the write at which a process is to end, and the command that
    // leads there.
    void killedBeforeCommitLeavesAllBeforeElseAllAfter_data()
    {
        QTest::addColumn<QString>("point");
        QTest::addColumn<QString>("command");
        // The id of the line is left open as %1, because Qt Test fills the table before init() has
        // inserted the orders.
        QTest::newRow("changed line") << QString::fromLatin1(PurchaseSaver::lineCrashPoint) << QStringLiteral("buyline %1 7 8.25 8.1");
        QTest::newRow("deleted order") << QString::fromLatin1(PurchaseBook::deleteCrashPoint) << QStringLiteral("buydelete B2");
    }
    void killedBeforeCommitLeavesAllBeforeElseAllAfter()
    {
        QFETCH(QString, point);
        QFETCH(QString, command);
        // Only the line command has a place for the id; calling arg() on the other one would give
        // a warning from Qt.
        const QString sent = command.contains(QLatin1String("%1")) ? command.arg(m_teaLine) : command;
        const QStringList before = m_rows->snapshot();
        // The database is released here before another process starts to work in the same folder.
        closeDatabase();
        {
            // This station gets the crash point and ends there. The command is sent without
            // waiting for an answer, since none can come.
            Station killed(m_folder->path(), {}, point);
            QCOMPARE(killed.line(), QStringLiteral("ready"));
            killed.send(sent);
            QVERIFY(killed.ended());
        }
        reopen();
        // The process ended before its commit, so after reopening nothing of the half-done work
        // may be visible.
        QCOMPARE(m_rows->snapshot(), before);
        closeDatabase();
        {
            // A second station without a crash point gets the same command. Its "ok" shows that
            // the interrupted run left nothing behind that blocks the next one.
            Station station(m_folder->path());
            QCOMPARE(station.line(), QStringLiteral("ready"));
            QCOMPARE(station.ask(sent), QStringLiteral("ok"));
            station.quit();
        }
        reopen();
        // The same figures as in the tests without an interruption: 20 - 3 = 17 and 95 - 75 +
        // 57.75 = 77.75 for the line, 10 and -2 for the deleted order.
        if (point == QLatin1String(PurchaseSaver::lineCrashPoint)) {
            QCOMPARE(goods("GoodsStock"), 17.0);
            QCOMPARE(goods("LastPrice"), 8.25);
            QCOMPARE(buyMoney(QStringLiteral("B2")), 77.75);
        } else {
            QCOMPARE(goods("GoodsStock", 1), 10.0);
            QCOMPARE(goods("GoodsStock", 2), -2.0);
            QCOMPARE(m_rows->number(QStringLiteral("SELECT count(*) FROM S_BuySlave WHERE BuyNo = 'B2'")), 0.0);
        }
    }

    void billCarriesSupplierLinesAndCapitals_data()
    {
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QString>("fax");
        QTest::addColumn<QString>("telText");
        // With both numbers present they stand in one text, parted by three blanks. With the fax
        // alone, neither the telephone label nor the gap may remain.
        QTest::newRow("telephone and fax") << u"0571-1"_qs << u"0571-2"_qs << u"电话：0571-1   传真：0571-2"_qs;
        QTest::newRow("fax only") << QString() << u"0571-2"_qs << u"传真：0571-2"_qs;
    }
    void billCarriesSupplierLinesAndCapitals()
    {
        QFETCH(QString, tel);
        QFETCH(QString, fax);
        QFETCH(QString, telText);
        // The new total no longer matches the lines, which add up to 95. The amount in capitals
        // must therefore come from the order header.
        QVERIFY(Sql::exec(m_db, QStringLiteral("UPDATE S_BuyMaster SET BuyMoney = 1234.5 WHERE BuyNo = 'B2'")));
        CompanyData company;
        company.companyName = QStringLiteral("小店");
        company.companyTel = tel;
        company.companyFax = fax;
        const auto data = PurchaseBill::load(m_db, QStringLiteral("B2"), SaleBill::companyTexts(company));
        QVERIFY(data.isFound());
        QCOMPARE(data.value().master.size(), 1);
        // The printed data is looked up by field names in lower case, unlike the mixed case of the
        // queries above.
        QCOMPARE(data.value().master.first().value(QStringLiteral("gprovidername")).toString(), QStringLiteral("水厂_1%"));
        QCOMPARE(data.value().detail.size(), 2);
        QCOMPARE(data.value().detail.first().value(QStringLiteral("goodsno")).toString(), QStringLiteral("A1"));
        QCOMPARE(data.value().variables.value(QStringLiteral("HZMoney")),
                 QStringLiteral("（人民币大写）：") + moneyToChinese(1234.50));
        QCOMPARE(data.value().variables.value(QStringLiteral("CompanyTel")), telText);
        // Without its supplier the order cannot be loaded as a bill, just as the lists leave it
        // out.
        QVERIFY(!PurchaseBill::load(m_db, QStringLiteral("B4"), {}).isFound()); // its supplier is gone
    }
};

// The guiless main provides the QCoreApplication that database access needs, without any windows.
QTEST_GUILESS_MAIN(TestPurchaseBook)
#include "test_purchase_book.moc"
