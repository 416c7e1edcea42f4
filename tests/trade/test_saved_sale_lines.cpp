/*
 * Checks that adding, changing or deleting a line of an already saved sale moves the goods, the
 * sale's header and the customer's points together, or moves none of them. Before each test a
 * fresh database is filled with one paid sale, and the expected figures are worked out from that
 * start. The saves run on the fixture's own connection, and the helpers read the stored columns
 * back. For the crash test the program starts itself again as a child, which main recognises by an
 * environment variable. The parent closes its connection before each child runs and reopens the
 * file afterwards, so it compares what reached the disk.
 */
#include "common/CrashPoint.h"
#include "core/Database.h"
#include "core/Sql.h"
#include "trade/SaleBook.h"
#include "trade/SavedSaleLines.h"

#include "SaleFixture.h"
#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlRecord>
#include <QtTest>

#include <cstdlib>
#include <memory>

using SavedSaleLines::Line;

namespace {

// The parse result is dereferenced without a check, so pass only literals that are valid decimal
// numbers.
Decimal dec(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

// A fixed day handed to the line saves, so that no expectation hangs on the clock.
const QDate today(2026, 12, 12);
// Shared by both roles of the program: the parent stores the sale under this number and the child
// finds it by the same constant.
const QString saleNo = QStringLiteral("202612090001");

// The child of the crash tests: runs one change on the database and exits 0 unless killed.
int runChild(const QString &what, const QString &path)
{
    // Exit code 2 means the file did not open. Code 3 means the change was refused or its name is
    // unknown, since ok then stays false. The parent accepts only 0 from a run that is not to be
    // killed.
    if (!Database::open(path))
        return 2;
    QSqlDatabase db = Database::connection();
    bool ok = false;
    if (what == QLatin1String("change")) {
        // The line holds the new state, not a difference: 5 pieces replace the stored 2. The
        // parent's figures after a finished run depend on these values, so change both together.
        Line line;
        line.saleNo = saleNo;
        line.goodsId = 7;
        line.quantity = dec("5");
        line.price = dec("10");
        line.money = dec("50");
        line.points = dec("5");
        line.unitCost = dec("6");
        // The parent's m_lineId does not exist in this process, so the id is read from the file.
        // The sale has a single line, so the smallest id is the right one.
        ok = bool(SavedSaleLines::saveChangedLine(db, Sql::scalar(db, QStringLiteral("SELECT min(SaleSlaveID) FROM S_SaleSlave")).toInt(),
                                                  line, today));
    } else if (what == QLatin1String("delete")) {
        ok = SaleBook::deleteSale(db, saleNo).ok();
    }
    return ok ? 0 : 3;
}

} // namespace

class TestSavedSaleLines : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;
    // A QSqlDatabase copy shares its connection, so this member must be emptied before the
    // connection is closed.
    QSqlDatabase m_db;
    std::unique_ptr<SaleRows> m_rows;
    // Id of the one line paidSale stores; the tests pass it to change or delete that line.
    int m_lineId = 0;

    // A paid sale of 2 × 10.00 (cost 6.00, 1 point a piece) for a customer with 20 / 50 points.
    void paidSale()
    {
        QVERIFY(m_rows->customer(1, QStringLiteral("张三"), 20, 50));
        // Goods 7 start with 10 in stock and 5 sold, goods 8 with 4 and 9. These figures count as
        // already including the sale, so deleting its 2 pieces gives stock 12 and sold 3.
        QVERIFY(m_rows->goods(7, QStringLiteral("G7"), 10, 5));
        QVERIFY(m_rows->goods(8, QStringLiteral("G8"), 4, 9));
        SaleRows::Sale s{saleNo};
        s.money = 20;
        s.received = 20;
        // A filled SendDate marks the sale as settled. The tests expect NULL once money and
        // received differ either way, with 30 still owed or 20 received too much.
        s.sendDate = QStringLiteral("2026-12-09 00:00:00");
        // 20 of money less 2 × 6 of cost; the tests read it back as mrefDef1.
        s.profit = 8;
        QVERIFY(m_rows->sale(s));
        m_lineId = m_rows->line(saleNo, 7, 2, 10, 20, 2, 6, QStringLiteral("原备注"));
        QVERIFY(m_lineId > 0);
    }
    // Repeats the goods, figures and remark that paidSale stored, so a test sets just the fields
    // it wants to differ. If the two drift apart, a save meant to change nothing would move stock,
    // money or points.
    Line storedLine() const
    {
        Line line;
        line.saleNo = saleNo;
        line.goodsId = 7;
        line.quantity = dec("2");
        line.price = dec("10");
        line.money = dec("20");
        line.points = dec("2");
        line.unitCost = dec("6");
        line.remark = QStringLiteral("原备注");
        line.size = QStringLiteral("大号");
        return line;
    }
    // The column name is put into the statement text because a placeholder can bind a value but
    // not an identifier. The same holds for the customer and goods readers below.
    double header(const char *column) const
    {
        return m_rows->number(QStringLiteral("SELECT %1 FROM S_SaleMaster WHERE SaleNo = ?").arg(QLatin1String(column)), {saleNo});
    }
    // Returned as a QVariant so that a test can tell NULL from a stored date.
    QVariant sendDate() const
    {
        return m_rows->value(QStringLiteral("SELECT SendDate FROM S_SaleMaster WHERE SaleNo = ?"), {saleNo});
    }
    double customer(const char *column) const
    {
        return m_rows->number(QStringLiteral("SELECT %1 FROM S_CustomInfo WHERE CustomId = 1").arg(QLatin1String(column)));
    }
    double goods(const char *column, int id = 7) const
    {
        return m_rows->number(QStringLiteral("SELECT %1 FROM S_GoodsLib WHERE GoodsLibId = ?").arg(QLatin1String(column)), {id});
    }

private slots:
    // Qt Test calls this before each test function and again for each data row, so no row sees
    // another's changes. If a check fails here or in paidSale, the test itself is not run.
    void init()
    {
        m_folder = std::make_unique<TempProgramFolder>();
        QVERIFY(startDataModule(*m_folder));
        m_db = Database::connection();
        m_rows = std::make_unique<SaleRows>(m_db);
        paidSale();
    }
    // Order matters: the row helper built on the connection and the handle go first, then the
    // connections are closed, and the folder holding the database file goes last. Qt Test also
    // calls this after a failed test, when some members may already be empty.
    void cleanup()
    {
        m_rows.reset();
        m_db = {};
        Database::closeAll();
        DM_ADOConn().reset();
        m_folder.reset();
    }

    // From 2 to 5 pieces the difference is 3: stock 10 - 3 = 7, sold 5 + 3 = 8, points 20 + 3 and
    // 50 + 3. Profit is 50 - 5 × 6 = 20. The 20 received stays, so 30 is owed and the sale is no
    // longer settled.
    void moreOfALineMovesEverything()
    {
        Line line = storedLine();
        line.quantity = dec("5");
        line.money = dec("50");
        line.points = dec("5");
        const auto saved = SavedSaleLines::saveChangedLine(m_db, m_lineId, line, today);
        QVERIFY2(saved.ok, qPrintable(saved.error));
        QCOMPARE(goods("GoodsStock"), 7.0);
        QCOMPARE(goods("SaleAmount"), 8.0);
        QCOMPARE(header("SaleMoney"), 50.0);
        QCOMPARE(header("mrefDef1"), 20.0);
        QCOMPARE(customer("NowPoint"), 23.0);
        QCOMPARE(customer("totalPoint"), 53.0);
        QCOMPARE(header("RECIEVEMONEY"), 20.0);
        QCOMPARE(header("NOTRECIEVEMONEY"), 30.0);
        QVERIFY(sendDate().isNull());
        QCOMPARE(goods("GoodsStock", 8), 4.0); // no other goods moves
    }

    void lineSavedUnchangedMovesNothing_data()
    {
        QTest::addColumn<double>("points");
        QTest::newRow("positive points") << 2.0;
        QTest::newRow("a return's negative points") << -2.0;
    }
    void lineSavedUnchangedMovesNothing()
    {
        QFETCH(double, points);
        // Sets the stored points directly, leaving the customer's totals alone, so that the line
        // saved below matches its row. A save that books anything but the difference between old
        // and new would move the 20 or the 50.
        QVERIFY(Sql::exec(m_db, QStringLiteral("UPDATE S_SaleSlave SET SaleSlavePoint = ?"), {points}));
        Line line = storedLine();
        line.points = Decimal::fromReal(points, 2);
        line.remark = QStringLiteral("只改备注");
        const auto saved = SavedSaleLines::saveChangedLine(m_db, m_lineId, line, today);
        QVERIFY2(saved.ok, qPrintable(saved.error));
        QCOMPARE(customer("NowPoint"), 20.0);
        QCOMPARE(customer("totalPoint"), 50.0);
        QCOMPARE(goods("GoodsStock"), 10.0);
        QCOMPARE(header("SaleMoney"), 20.0);
        QCOMPARE(header("mrefDef1"), 8.0);
        QCOMPARE(sendDate().toString(), QStringLiteral("2026-12-09 00:00:00")); // still settled
        QCOMPARE(m_rows->value(QStringLiteral("SELECT SaleSlaveRemark FROM S_SaleSlave")).toString(), QStringLiteral("只改备注"));
    }

    // A barcode typed as a figure is refused by its name, added or changed: nothing moves.
    void figurePastTheLimitsIsRefused_data()
    {
        QTest::addColumn<QString>("figure");
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("message");
        // The common end of each message; the name of the refused figure goes in front, so a check
        // on the wrong field fails the comparison too.
        const QString tooBig = QStringLiteral("数字太大了，整数部分最多9位！");
        QTest::newRow("barcode as the price, changed") << u"price"_qs << false << u"销售价"_qs + tooBig;
        QTest::newRow("barcode as the amount, changed") << u"quantity"_qs << false << u"销售数量"_qs + tooBig;
        QTest::newRow("barcode as the price, added") << u"price"_qs << true << u"销售价"_qs + tooBig;
        QTest::newRow("barcode as the amount, added") << u"quantity"_qs << true << u"销售数量"_qs + tooBig;
        QTest::newRow("ten digits of points") << u"points"_qs << false << u"积分"_qs + tooBig;
        QTest::newRow("discount past nine digits") << u"discount"_qs << true << u"折扣"_qs + tooBig;
    }
    void figurePastTheLimitsIsRefused()
    {
        QFETCH(QString, figure);
        QFETCH(bool, adding);
        QFETCH(QString, message);
        Line line = storedLine();
        // Thirteen digits before the decimal point. The points row uses ten, one more than the
        // nine allowed, which tests the edge of the limit.
        const Decimal barcode = dec("6901234567890");
        if (figure == u"price")
            line.price = barcode;
        else if (figure == u"quantity")
            line.quantity = barcode;
        else if (figure == u"points")
            line.points = dec("1234567890");
        else
            line.discount = barcode;
        const int lines = m_rows->number(QStringLiteral("SELECT count(*) FROM S_SaleSlave"));
        const auto saved = adding ? SavedSaleLines::saveAddedLine(m_db, line, today)
                                  : SavedSaleLines::saveChangedLine(m_db, m_lineId, line, today);
        QVERIFY(!saved.ok);
        QCOMPARE(saved.error, message);
        QCOMPARE(m_rows->number(QStringLiteral("SELECT count(*) FROM S_SaleSlave")), double(lines));
        // These two queries name no line, which works because the count above has just shown that
        // there is still only one.
        QCOMPARE(m_rows->number(QStringLiteral("SELECT SaleSlavePrice FROM S_SaleSlave")), 10.0);
        QCOMPARE(m_rows->number(QStringLiteral("SELECT SaleSlaveAmount FROM S_SaleSlave")), 2.0);
        QCOMPARE(goods("GoodsStock"), 10.0);
        QCOMPARE(header("SaleMoney"), 20.0);
        QCOMPARE(customer("NowPoint"), 20.0);
    }

    // The header stays, with money and profit at 0. The 20 received is untouched, so the amount
    // owed becomes 0 - 20 = -20.
    void deletingTheOnlyLineOfAPaidSale()
    {
        const auto deleted = SavedSaleLines::deleteLine(m_db, m_lineId, today);
        QVERIFY2(deleted.ok, qPrintable(deleted.error));
        QCOMPARE(header("SaleMoney"), 0.0);
        QCOMPARE(header("mrefDef1"), 0.0);
        QCOMPARE(header("NOTRECIEVEMONEY"), -20.0);
        QVERIFY(sendDate().isNull());
        QCOMPARE(goods("GoodsStock"), 12.0);
        QCOMPARE(goods("SaleAmount"), 3.0);
        QCOMPARE(customer("NowPoint"), 18.0);
        QCOMPARE(m_rows->number(QStringLiteral("SELECT count(*) FROM S_SaleSlave")), 0.0);
    }

    // The customer moves as the sale's save would book its lines: 2 points and a return of -2
    // book 0 on both totals.
    void addedReturnLineBooksItsPoints()
    {
        // Goods 8 come back at the copied price 10 and cost 6. One returned piece raises the stock
        // from 4 to 5 and lowers the sold count from 9 to 8; the sale's money falls to 10 against
        // 20 received, hence -10 owed.
        Line line = storedLine();
        line.goodsId = 8;
        line.quantity = dec("-1");
        line.money = dec("-10");
        line.points = dec("-2");
        const auto saved = SavedSaleLines::saveAddedLine(m_db, line, today);
        QVERIFY2(saved.ok, qPrintable(saved.error));
        QVERIFY(saved.lineId > m_lineId);
        QCOMPARE(header("SaleMoney"), 10.0);
        QCOMPARE(header("mrefDef1"), 4.0); // -10 less -1 × 6
        QCOMPARE(customer("NowPoint"), 18.0);
        QCOMPARE(customer("totalPoint"), 48.0);
        QCOMPARE(goods("GoodsStock", 8), 5.0);
        QCOMPARE(goods("SaleAmount", 8), 8.0);
        QCOMPARE(header("NOTRECIEVEMONEY"), -10.0);
        QCOMPARE(m_rows->number(QStringLiteral("SELECT SaleSlavePoint FROM S_SaleSlave WHERE SaleSlaveID = ?"), {saved.lineId}), -2.0);
    }

    // A line of -2 points (no return) added, changed to a remark only and deleted, then the
    // sale deleted: the customer loses exactly the 2 points the sale's line books, no more.
    void negativePointLineEditedThenSaleDeleted()
    {
        Line line = storedLine();
        line.quantity = dec("1");
        line.money = dec("10");
        line.points = dec("-2");
        const auto added = SavedSaleLines::saveAddedLine(m_db, line, today);
        QVERIFY2(added.ok, qPrintable(added.error));
        // 2 - 2 is no gain: NowPoint by -2, and TotalPoint no longer counts the sale's 2.
        QCOMPARE(customer("NowPoint"), 18.0);
        QCOMPARE(customer("totalPoint"), 48.0);
        line.remark = QStringLiteral("改了备注");
        // The id must be the added line's, not m_lineId. Old and new points are both -2, so this
        // save has no points to move.
        QVERIFY(SavedSaleLines::saveChangedLine(m_db, added.lineId, line, today).ok);
        QCOMPARE(customer("NowPoint"), 18.0);
        QVERIFY(SavedSaleLines::deleteLine(m_db, added.lineId, today).ok);
        QCOMPARE(customer("NowPoint"), 20.0);
        QCOMPARE(customer("totalPoint"), 50.0);
        // With the added line gone the totals are back at 20 and 50, and the sale still books its
        // first line's 2 points. Deleting it takes just those; a leftover from the earlier steps
        // would show here.
        QVERIFY(SaleBook::deleteSale(m_db, saleNo).ok());
        QCOMPARE(customer("NowPoint"), 18.0);
        QCOMPARE(customer("totalPoint"), 48.0);
    }

    void addedLineAtPriceZeroAndWiderFormat()
    {
        // In SQL, NULL less 1 is still NULL, so the save has to count an empty stock as 0 to
        // arrive at -1.
        QVERIFY(Sql::exec(m_db, QStringLiteral("UPDATE S_GoodsLib SET GoodsStock = NULL, SaleAmount = NULL WHERE GoodsLibId = 8")));
        Line line = storedLine();
        line.goodsId = 8;
        line.quantity = dec("1");
        line.price = dec("0");
        line.money = dec("0");
        line.points = dec("1");
        line.priceFormat = SavedSaleLines::priceFormatFor(3);
        QCOMPARE(line.priceFormat, QStringLiteral("0.000"));
        QVERIFY(SavedSaleLines::saveAddedLine(m_db, line, today).ok);
        QCOMPARE(m_rows->value(QStringLiteral("SELECT StrDef1 FROM S_SaleMaster")).toString(), QStringLiteral("0.000"));
        QCOMPARE(goods("GoodsStock", 8), -1.0); // an empty stock counts 0
        QCOMPARE(header("SaleMoney"), 20.0);
        QCOMPARE(customer("NowPoint"), 21.0);
        // A narrower format never narrows the sale's.
        line.priceFormat = QStringLiteral("0.00");
        // Adds the same line a second time as a new one, now with the narrower format. The sale
        // must keep three decimals, because its first added line was saved with them.
        QVERIFY(SavedSaleLines::saveAddedLine(m_db, line, today).ok);
        QCOMPARE(m_rows->value(QStringLiteral("SELECT StrDef1 FROM S_SaleMaster")).toString(), QStringLiteral("0.000"));
        QCOMPARE(SavedSaleLines::priceFormatFor(QVariant()), QStringLiteral("0.00"));
        QCOMPARE(SavedSaleLines::priceFormatFor(2), QStringLiteral("0.00"));
    }

    void lineWindowArithmetic()
    {
        using SavedSaleLines::lineMoney;
        // 2 × 10.00 × 0.875 = 17.5. Rounding the discount to 0.88 first would give 17.60.
        QCOMPARE(lineMoney(QStringLiteral("2"), QStringLiteral("10.00"), QStringLiteral("0.875")), dec("17.5")); // not 17.60
        QCOMPARE(lineMoney(QStringLiteral("3"), QStringLiteral("0"), QString()), dec("0"));
        QCOMPARE(lineMoney(QStringLiteral("x"), QStringLiteral("10"), QString()), dec("0"));
        QCOMPARE(lineMoney(QStringLiteral("3"), QStringLiteral("1.5"), QStringLiteral("?")), dec("4.5")); // unreadable discount counts 1
        // An empty discount means 1, while unreadable text gives -1 so that the caller can tell it
        // apart. lineMoney above makes no such difference and counts both as 1.
        QCOMPARE(SavedSaleLines::typedDiscount(QString()), dec("1"));
        QCOMPARE(SavedSaleLines::typedDiscount(QStringLiteral("abc")), dec("-1"));
        using Kind = SavedSaleLines::DiscountFromMoney::Kind;
        // The discount is the money over quantity × price: 17 / 20 = 0.85 is set, 20 / 20 = 1
        // needs no discount and clears it, and 21 / 20 is above 1 and out of range. At price 0
        // there is nothing to divide by, so the discount is kept.
        QCOMPARE(SavedSaleLines::discountForMoney(QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("17")).kind, Kind::Set);
        QCOMPARE(SavedSaleLines::discountForMoney(QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("17")).discount, dec("0.85"));
        QCOMPARE(SavedSaleLines::discountForMoney(QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("20")).kind, Kind::Clear);
        QCOMPARE(SavedSaleLines::discountForMoney(QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("21")).kind, Kind::OutOfRange);
        QCOMPARE(SavedSaleLines::discountForMoney(QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("5")).kind, Kind::Keep);
    }

    void failingLastStatementChangesNothing_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("added line") << QStringLiteral("add");
        QTest::newRow("changed line") << QStringLiteral("change");
        QTest::newRow("deleted line") << QStringLiteral("delete");
    }
    // The trigger lives in this connection only, so the saves must run on m_db to meet it.
    // RAISE(ABORT) undoes just the failing statement and leaves the transaction open; the earlier
    // writes disappear only if the save rolls back.
    void failingLastStatementChangesNothing()
    {
        QFETCH(QString, change);
        // The payment state is written last, by the recompute.
        QVERIFY(Sql::exec(m_db, QStringLiteral("CREATE TEMP TRIGGER fail_rest BEFORE UPDATE OF NOTRECIEVEMONEY ON S_SaleMaster "
                                               "BEGIN SELECT RAISE(ABORT, '磁盘已满'); END")));
        const QStringList before = m_rows->snapshot();
        Line line = storedLine();
        line.quantity = dec("3");
        line.money = dec("30");
        line.points = dec("3");
        SavedSaleLines::Result result;
        if (change == QLatin1String("add"))
            result = SavedSaleLines::saveAddedLine(m_db, line, today);
        else if (change == QLatin1String("change"))
            result = SavedSaleLines::saveChangedLine(m_db, m_lineId, line, today);
        else
            result = SavedSaleLines::deleteLine(m_db, m_lineId, today);
        QVERIFY(!result.ok);
        QVERIFY(result.error.contains(QStringLiteral("磁盘已满")));
        // Comparing whole snapshots also catches a leftover in a column that the other tests do
        // not read.
        QCOMPARE(m_rows->snapshot(), before);
    }

    void killedBeforeCommitLeavesAllBeforeElseAllAfter_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("point");
        // The points are named by the constants of the code under test, so a renamed point cannot
        // leave this test waiting for the old name.
        QTest::newRow("changed line") << QStringLiteral("change") << QString::fromLatin1(SavedSaleLines::crashPoint);
        QTest::newRow("deleted sale") << QStringLiteral("delete") << QString::fromLatin1(SaleBook::deleteCrashPoint);
    }
    void killedBeforeCommitLeavesAllBeforeElseAllAfter()
    {
        QFETCH(QString, what);
        QFETCH(QString, point);
        // The fee and the receipt give the sale dependent rows, so deleting it has more to remove
        // than the header and its line.
        QVERIFY(m_rows->fee(saleNo, 5));
        QVERIFY(m_rows->receipt(saleNo, 20));
        // Path and snapshot must be taken now, because the handle is emptied just below.
        const QString path = m_db.databaseName();
        const QStringList before = m_rows->snapshot();
        m_rows.reset();
        m_db = {};
        Database::closeAll();

        const auto run = [&](bool armed) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // A crash point inherited from the caller's environment would also kill the run that
            // is meant to finish.
            env.remove(QString::fromLatin1(CrashPoint::environmentName));
            if (armed)
                env.insert(QString::fromLatin1(CrashPoint::environmentName), point);
            env.insert(QStringLiteral("SALE_LINES_CHILD"), what);
            env.insert(QStringLiteral("SALE_LINES_DB"), path);
            QProcess child;
            child.setProcessEnvironment(env);
            // Starts this same program; main sees SALE_LINES_CHILD and makes the change instead of
            // running the tests.
            child.start(QCoreApplication::applicationFilePath(), {});
            return child.waitForFinished(Patience::ms(60000)) ? std::make_pair(child.exitStatus(), child.exitCode())
                                                : std::make_pair(QProcess::CrashExit, -1);
        };
        const auto killed = run(true);
        QCOMPARE(killed.first, QProcess::CrashExit);
        // Opening the file again lets SQLite discard what the killed child had not committed, so
        // the snapshot must equal the one taken before.
        QVERIFY(Database::open(path));
        m_db = Database::connection();
        m_rows = std::make_unique<SaleRows>(m_db);
        QCOMPARE(m_rows->snapshot(), before);
        m_rows.reset();
        m_db = {};
        Database::closeAll();

        // The killed run left nothing behind, so this one starts from the same sale and its
        // effects count once.
        const auto finished = run(false);
        QCOMPARE(finished.first, QProcess::NormalExit);
        QCOMPARE(finished.second, 0);
        QVERIFY(Database::open(path));
        m_db = Database::connection();
        m_rows = std::make_unique<SaleRows>(m_db);
        // The change goes from 2 to 5 pieces, so stock is 10 - 3 and points are 20 + 3. Deleting
        // the sale gives 2 pieces back and takes 2 points away.
        if (what == QLatin1String("change")) {
            QCOMPARE(header("SaleMoney"), 50.0);
            QCOMPARE(goods("GoodsStock"), 7.0);
            QCOMPARE(customer("NowPoint"), 23.0);
            QCOMPARE(header("NOTRECIEVEMONEY"), 30.0);
        } else {
            QCOMPARE(m_rows->number(QStringLiteral("SELECT count(*) FROM S_SaleMaster")), 0.0);
            QCOMPARE(m_rows->number(QStringLiteral("SELECT count(*) FROM S_RECIEVELIST")), 0.0);
            QCOMPARE(goods("GoodsStock"), 12.0);
            QCOMPARE(customer("NowPoint"), 18.0);
        }
    }
};

int main(int argc, char **argv)
{
    // This test must come before qExec: a child that ran the tests would reach the crash test and
    // start children of its own.
    if (const char *what = std::getenv("SALE_LINES_CHILD")) {
        QCoreApplication app(argc, argv);
        return runChild(QString::fromUtf8(what), QString::fromUtf8(std::getenv("SALE_LINES_DB")));
    }
    QCoreApplication app(argc, argv);
    TestSavedSaleLines test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_saved_sale_lines.moc"
