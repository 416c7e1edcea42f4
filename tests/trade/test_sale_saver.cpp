/*
 * Saves sales through SaleSaver into a temporary database and reads the tables back: stock,
 * points, receipts and totals must fit the stored lines, and a refused, failed or killed save must
 * leave nothing half done. init() seeds goods and customers and fixes the clock, draftOf() builds
 * a draft, and checkBook() works the figures out again from the lines. Deletes of sales and
 * purchases are held to the same rule. The program also plays a second station: with
 * SALE_SAVE_CHILD set, main() runs runChild() instead of the tests, so a test can kill a real
 * process during a save.
 */
#include "common/Clock.h"
#include "common/CrashPoint.h"
#include "core/Database.h"
#include "core/Sql.h"
#include "trade/PurchaseBook.h"
#include "trade/PurchaseSaver.h"
#include "trade/SaleBook.h"
#include "trade/SaleSaver.h"
#include "trade/SavedSaleLines.h"

#include "SaleFixture.h"
#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlRecord>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <cstdlib>
#include <memory>

namespace {

// Amount and price are texts because draftOf() hands them to setAmount() and setPrice() as typed
// figures; points are written straight into the line.
struct LineInput {
    int goods;
    const char *amount;
    const char *price;
    const char *points; // nullptr: as filled and the amount rule gives
};

// Reads the row anew on each call, so a hand edit made before draftOf() reaches the draft. The id
// must be one that seed() stored, as value() is taken at once.
QSqlRecord goodsRow(QSqlDatabase db, int id)
{
    return Sql::record(db, QStringLiteral("SELECT * FROM S_GoodsLib WHERE GoodsLibId = ?"), {id}).value();
}

// Builds a draft line by line in a fixed order: goods, price, amount, then points. An unknown
// customer gives a draft without one. The result is not checked here, so tests can build drafts
// that a save must refuse.
SaleDraft draftOf(QSqlDatabase db, int customId, const QList<LineInput> &inputs, bool paid, const QDate &saleDate)
{
    const auto customer = SaleCustomer::load(db, customId);
    // The third argument says that the sale is unpaid, hence the turned flag.
    SaleDraft draft = SaleDraft::start(RetailConfig(), saleDate, !paid,
                                       customer ? std::optional<SaleCustomer>(customer.value()) : std::nullopt, QString());
    // Drops whatever lines start() made, so that row 0 is the first input and the row numbers in
    // the refusal tests hold.
    draft.lines.clear();
    for (const LineInput &input : inputs) {
        const int row = draft.appendLine();
        draft.fillLine(row, goodsRow(db, input.goods), QString());
        draft.setPrice(row, QString::fromLatin1(input.price));
        draft.setAmount(row, QString::fromLatin1(input.amount));
        // Comes after setAmount(), which works the points out from the amount and would overwrite
        // a figure set earlier.
        if (input.points)
            draft.lines[row].points = *Decimal::parse(QString::fromLatin1(input.points));
    }
    return draft;
}

// An empty value reads as 0, which checkBook() relies on for the goods and the customer that start
// without figures.
double number(QSqlDatabase db, const QString &sql, const QVariantList &args = {})
{
    return Sql::scalar(db, sql, args).toDouble();
}

// Goods 1: cost 6, stock 100; 2: no cost, stock 50; 3: cost 4, stock and sold left empty.
// Customers 1 and 2 with 10 and 0 points.
void seed(QSqlDatabase db)
{
    // BuyNowPrice is the cost that profit is reckoned with, and GoodsPoint is 1 for each goods, so
    // two pieces earn 2 points. checkBook() repeats the starting stocks and points, so a change
    // here must be made there as well.
    const QString goods = QStringLiteral("INSERT INTO S_GoodsLib (GoodsLibId, GoodsTypeId, GoodsNo, GoodsName, GoodsUnit, GoodsPrice, "
                                         "RealDef1, BuyNowPrice, GoodsStock, SaleAmount, GoodsPoint, StrDef1) "
                                         "VALUES (?, 1, ?, ?, '个', ?, ?, ?, ?, ?, 1, ?)");
    Sql::exec(db, goods, {1, u"A1"_qs, u"绿茶"_qs, 10.0, 9.0, 6.0, 100.0, 0.0, u"大"_qs});
    Sql::exec(db, goods, {2, u"A2"_qs, u"红茶"_qs, 5.0, 4.0, 0.0, 50.0, 0.0, u"小"_qs});
    Sql::exec(db, goods, {3, u"A3"_qs, u"花茶"_qs, 8.0, 7.0, 4.0, QVariant(), QVariant(), QString()});
    const QString customer = QStringLiteral("INSERT INTO S_CustomInfo (CustomId, CustomName, NowPoint, totalPoint) VALUES (?, ?, ?, ?)");
    // The current and the total points start at different values, 10 and 30, so a save that mixes
    // up the two columns shows.
    Sql::exec(db, customer, {1, u"王丽"_qs, 10.0, 30.0});
    Sql::exec(db, customer, {2, u"李强"_qs, QVariant(), QVariant()});
}

// The child side of the crash tests: saves one sale, or sales without end, into the file.
int runChild(const QString &path, bool loop)
{
    QCoreApplication::setApplicationName(QStringLiteral("sale-save-child"));
    // Exit code 3 means that the database did not open and 4 that a save was refused. In loop mode
    // the function has no normal end: it runs until it is killed or a save fails.
    if (!Database::open(path))
        return 3;
    QSqlDatabase db = Database::connection();
    for (int n = 0;; ++n) {
        // Paid sales of customer 1 and unpaid ones of customer 2 take turns: n = 0 is customer 1,
        // paid, and n = 1 is customer 2, unpaid. A kill can thus hit a save with a receipt or one
        // without.
        const bool paid = n % 2 == 0;
        const SaleDraft draft = draftOf(db, 1 + n % 2, {{1, "2", "10", nullptr}, {3, "1", "8", nullptr}, {2, "3", "5", nullptr}},
                                        paid, Clock::today());
        const SaleSaver::Saved saved = SaleSaver::save(db, draft);
        if (!saved)
            return 4;
        // Printed after save() has returned, so each line the parent reads stands for a stored
        // sale. Output to a pipe is buffered; without the flush the parent would wait for lines
        // the child still holds.
        printf("%s\n", qPrintable(saved.saleNo));
        fflush(stdout);
        if (!loop)
            return 0;
    }
}

// The deletes of what a sale or purchase stored.
enum class Road { Sale, SaleLine, Purchase, PurchaseLine };

} // namespace

// The macro specialises a Qt template and so has to stand outside the unnamed namespace, where
// Road is still visible.
Q_DECLARE_METATYPE(Road)

class TestSaleSaver : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;
    // A copy of the connection's handle. It has to be let go before the connection is closed,
    // which closeDb() sees to.
    QSqlDatabase m_db;
    // Kept apart from the connection because the child and reopen() need the path while the
    // database is closed here.
    QString m_path;

    // Used after a child was killed. SQLite drops an unfinished transaction when the file is next
    // used, so what is read from here on is what was committed.
    void reopen()
    {
        QVERIFY(Database::open(m_path));
        m_db = Database::connection();
    }
    // The handle is cleared first because Qt does not want a connection removed while a
    // QSqlDatabase copy of it is alive.
    void closeDb()
    {
        m_db = {};
        Database::closeAll();
    }

    // Whatever was stored, stock, sold quantities, points and receipts agree with the lines.
    void checkBook()
    {
        // No line may be left without its sale header.
        QCOMPARE(number(m_db, u"SELECT count(*) FROM S_SaleSlave WHERE SaleNo NOT IN (SELECT SaleNo FROM S_SaleMaster)"_qs), 0.0);
        // The stocks from seed(), with the empty stock of goods 3 as 0. Stock must be start minus
        // sold, and SaleAmount must equal sold: after 3 pieces of goods 1 that is 97 and 3.
        // Returns are negative amounts and raise the stock by the same sum.
        const QList<QPair<int, double>> start{{1, 100.0}, {2, 50.0}, {3, 0.0}};
        for (const auto &goods : start) {
            const double sold = number(m_db, u"SELECT coalesce(sum(SaleSlaveAmount), 0) FROM S_SaleSlave WHERE GoodsLibId = ?"_qs, {goods.first});
            QCOMPARE(number(m_db, u"SELECT GoodsStock FROM S_GoodsLib WHERE GoodsLibId = ?"_qs, {goods.first}), goods.second - sold);
            QCOMPARE(number(m_db, u"SELECT SaleAmount FROM S_GoodsLib WHERE GoodsLibId = ?"_qs, {goods.first}), sold);
        }
        // Only NowPoint can be worked out from the lines. totalPoint stays put when points fall
        // without a return, so storesTheSale() checks it against its own table.
        const QList<QPair<int, double>> points{{1, 10.0}, {2, 0.0}};
        for (const auto &customer : points) {
            const double earned = number(m_db, u"SELECT coalesce(sum(s.SaleSlavePoint), 0) FROM S_SaleSlave s JOIN S_SaleMaster m "
                                                "ON m.SaleNo = s.SaleNo WHERE m.CustomID = ?"_qs, {customer.first});
            QCOMPARE(number(m_db, u"SELECT coalesce(NowPoint, 0) FROM S_CustomInfo WHERE CustomId = ?"_qs, {customer.first}),
                     customer.second + earned);
        }
        // Counts the sales where the two sides differ: paid with no receipt or with several, or
        // unpaid with one. The check after it finds receipts whose sale is gone.
        QCOMPARE(number(m_db, u"SELECT count(*) FROM S_SaleMaster m WHERE (m.SendDate IS NOT NULL) <> "
                               "((SELECT count(*) FROM S_RECIEVELIST r WHERE r.SaleNo = m.SaleNo) = 1)"_qs), 0.0);
        QCOMPARE(number(m_db, u"SELECT count(*) FROM S_RECIEVELIST WHERE SaleNo NOT IN (SELECT SaleNo FROM S_SaleMaster)"_qs), 0.0);
    }

    // One column of a goods hand-edited to an SQL value.
    void setGoods(int goodsId, const QString &column, const QString &value)
    {
        // The value is put into the SQL text and not bound, so it is read as a literal: 9e999
        // becomes infinity and a quoted 'abc' is stored as text, which SQLite accepts in a number
        // column too.
        QVERIFY(Sql::exec(m_db, u"UPDATE S_GoodsLib SET %1 = %2 WHERE GoodsLibId = ?"_qs.arg(column, value), {goodsId}));
    }

    // checkLines refuses the draft at that line and cell, and save() refuses it in the same words
    // whatever the window checked: no sale is stored.
    void refusedAtLine(const SaleDraft &draft, int row, SaleSaver::LineRefusal::Cell cell, const QString &message)
    {
        // A failed check in here returns to the caller, which runs on; a test with more to check
        // after this call asks currentTestFailed() first.
        const auto refusal = SaleSaver::checkLines(draft);
        QVERIFY(refusal);
        QCOMPARE(refusal->message, message);
        QCOMPARE(refusal->row, row);
        // Compared as int so that a mismatch prints both values.
        QCOMPARE(int(refusal->cell), int(cell));
        const SaleSaver::Saved saved = SaleSaver::save(m_db, draft);
        QVERIFY(!saved.ok);
        QCOMPARE(saved.error, message);
        // Both tables are expected to be empty, so this helper fits only tests that have stored no
        // sale before it.
        QCOMPARE(number(m_db, u"SELECT count(*) FROM S_SaleSlave"_qs), 0.0);
        QCOMPARE(number(m_db, u"SELECT count(*) FROM S_SaleMaster"_qs), 0.0);
    }

    // Starts this same program again without arguments; the environment tells its main() to act as
    // the child. The caller owns the process, and QProcess kills a child still running when it is
    // destroyed, so an endless loop does not outlive a failed test.
    std::unique_ptr<QProcess> startChild(const QString &mode, const QString &crashAt)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"SALE_SAVE_CHILD"_qs, m_path);
        env.insert(u"SALE_SAVE_MODE"_qs, mode);
        // A crash point inherited from the parent's environment would stop the child that is meant
        // to finish.
        env.remove(QString::fromLatin1(CrashPoint::environmentName));
        if (!crashAt.isEmpty())
            env.insert(QString::fromLatin1(CrashPoint::environmentName), crashAt);
        auto child = std::make_unique<QProcess>();
        child->setProcessEnvironment(env);
        // The child's errors go straight to the test's output, while its standard output stays in
        // the pipe for killedAnywhere() to count.
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child->start(QCoreApplication::applicationFilePath(), {});
        return child;
    }

private slots:
    void init()
    {
        // The folder comes first, as the data module is started in it, and the seed needs the open
        // connection.
        m_folder = std::make_unique<TempProgramFolder>();
        QVERIFY(startDataModule(*m_folder));
        m_db = Database::connection();
        m_path = Database::filePath();
        seed(m_db);
        // Half a minute after midnight on March 9: sale numbers start with 20250309, while a draft
        // can still carry the day before. That lets the tests tell the clock's date from the
        // draft's.
        Clock::setFixed(QDateTime(QDate(2025, 3, 9), QTime(0, 0, 30)));
    }
    // Undoes init() from the end: the clock runs again and the connections are closed before the
    // folder goes. It also works after a test that has already reset the clock or closed the
    // database.
    void cleanup()
    {
        Clock::reset();
        closeDb();
        DM_ADOConn().reset();
        m_folder.reset();
    }

    void storesTheSale_data()
    {
        QTest::addColumn<QList<LineInput>>("lines");
        QTest::addColumn<int>("customer");
        QTest::addColumn<double>("profit");
        // -1 when each line has a cost, 0 when one has none; compared with mintDef1.
        QTest::addColumn<int>("allCosted");
        QTest::addColumn<int>("warnings");
        QTest::addColumn<double>("nowPoint");
        QTest::addColumn<double>("totalPoint");
        QTest::addColumn<double>("stock1");

        // Profit is 3 × (10 - 6) + 1 × (5 - 0) = 17: goods 2 has no cost, so its whole price
        // counts, it gives one warning, and allCosted is 0. Stock goes from 100 to 97.
        QTest::newRow("profit, one goods without cost")
            << QList<LineInput>{{1, "3", "10", "0"}, {2, "1", "5", "0"}} << 1 << 17.0 << 0 << 1 << 10.0 << 30.0 << 97.0;
        // Two pieces come back: profit is -2 × (10 - 6) = -8, stock rises to 102, and with a
        // return the 4 points leave both balances, giving 6 and 26.
        QTest::newRow("return lowers both points") << QList<LineInput>{{1, "-2", "10", "-4"}} << 1 << -8.0 << -1 << 0 << 6.0 << 26.0 << 102.0;
        // The points of the lines are summed before they are booked: 5 - 1 = 4, so both balances
        // rise by 4, to 14 and 34.
        QTest::newRow("+5 and -1") << QList<LineInput>{{1, "1", "10", "5"}, {1, "1", "10", "-1"}} << 1 << 8.0 << -1 << 0 << 14.0
                                   << 34.0 << 98.0;
        // The sum is negative but no goods came back, so NowPoint falls from 10 to 7 and
        // totalPoint stays at 30.
        QTest::newRow("-3 without a return lowers only the current")
            << QList<LineInput>{{1, "1", "10", "-3"}} << 1 << 4.0 << -1 << 0 << 7.0 << 30.0 << 99.0;
        // Customer 2 has NULL in both balances. Two pieces at 1 point each must give 2, where
        // plain SQL addition to NULL would leave NULL.
        QTest::newRow("empty points of the customer count 0") << QList<LineInput>{{1, "2", "10", nullptr}} << 2 << 8.0 << -1 << 0
                                                              << 2.0 << 2.0 << 98.0;
    }
    void storesTheSale()
    {
        QFETCH(QList<LineInput>, lines);
        QFETCH(int, customer);
        QFETCH(double, profit);
        QFETCH(int, allCosted);
        QFETCH(int, warnings);
        QFETCH(double, nowPoint);
        QFETCH(double, totalPoint);
        QFETCH(double, stock1);

        // The day before, still on the screen half a minute after midnight.
        const SaleDraft draft = draftOf(m_db, customer, lines, false, QDate(2025, 3, 8));
        // A missing cost is a warning only: checkLines() still lets the same draft through, and
        // save() stores it.
        QCOMPARE(SaleSaver::costWarnings(draft).size(), warnings);
        QVERIFY(!SaleSaver::checkLines(draft));
        const SaleSaver::Saved saved = SaleSaver::save(m_db, draft);
        QVERIFY2(saved.ok, qPrintable(saved.error));
        // The number takes its day from the clock, March 9, and not from the draft's March 8; 0001
        // is the first sale of that day.
        QCOMPARE(saved.saleNo, u"202503090001"_qs);

        const auto header = Sql::record(m_db, u"SELECT mrefDef1, mintDef1, SaleDate, StrDef1, RECIEVEMONEY, NOTRECIEVEMONEY, SaleMoney "
                                              "FROM S_SaleMaster WHERE SaleNo = ?"_qs, {saved.saleNo}).value();
        QCOMPARE(header.value(0).toDouble(), profit);
        QCOMPARE(header.value(1).toInt(), allCosted);
        QCOMPARE(DbValue::toDate(header.value(2)), QDate(2025, 3, 8));
        QCOMPARE(header.value(3).toString(), u"0.00"_qs);
        // An unpaid sale has received nothing, so the whole sale money is still open.
        QCOMPARE(header.value(4).toDouble(), 0.0);
        QCOMPARE(header.value(5).toDouble(), header.value(6).toDouble());

        const auto person = Sql::record(m_db, u"SELECT NowPoint, totalPoint, alarmDate, LastSaleDate FROM S_CustomInfo WHERE CustomId = ?"_qs,
                                        {customer}).value();
        QCOMPARE(person.value(0).toDouble(), nowPoint);
        QCOMPARE(person.value(1).toDouble(), totalPoint);
        QCOMPARE(DbValue::toDate(person.value(2)), QDate(2025, 3, 8));
        QCOMPARE(DbValue::toDate(person.value(3)), QDate(2025, 3, 8));
        QCOMPARE(number(m_db, u"SELECT GoodsStock FROM S_GoodsLib WHERE GoodsLibId = 1"_qs), stock1);
        // The goods get the clock's date, while the sale and the customer's two dates above carry
        // the draft's.
        QCOMPARE(DbValue::toDate(Sql::scalar(m_db, u"SELECT LastSaleDate FROM S_GoodsLib WHERE GoodsLibId = 1"_qs)), QDate(2025, 3, 9));
        QCOMPARE(number(m_db, u"SELECT count(*) FROM S_RECIEVELIST"_qs), 0.0);
        checkBook();
    }

    // Lines put on without typing an amount keep the goods' 0.125 points: three of them book
    // 0.375, taken to cents once (0.38, not 3 × 0.13), and deleting the sale takes that back.
    void goodsPointsKeptUntilAnAmountIsTyped()
    {
        QVERIFY(Sql::exec(m_db, u"UPDATE S_GoodsLib SET GoodsPoint = 0.125 WHERE GoodsLibId = 1"_qs));
        const auto customer = SaleCustomer::load(m_db, 1);
        SaleDraft draft = SaleDraft::start(RetailConfig(), QDate(2025, 3, 9), false, customer.value(), QString());
        draft.lines.clear();
        for (int n = 0; n < 3; ++n)
            draft.fillLine(draft.appendLine(), goodsRow(m_db, 1), QString());
        // fillLine() alone leaves the goods' own points as they are; setAmount() is left out on
        // purpose, as it would work them out again.
        QCOMPARE(draft.lines[0].points.shortestText(), u"0.125"_qs);
        const SaleSaver::Saved saved = SaleSaver::save(m_db, draft);
        QVERIFY2(saved.ok, qPrintable(saved.error));
        QCOMPARE(number(m_db, u"SELECT NowPoint FROM S_CustomInfo WHERE CustomId = 1"_qs), 10.38);
        QCOMPARE(number(m_db, u"SELECT totalPoint FROM S_CustomInfo WHERE CustomId = 1"_qs), 30.38);
        // The lines keep their exact points, 3 × 0.125, and only the customer's balance is
        // rounded. The delete must round the same sum in the same way, 10.38 - 0.38, or a cent
        // would stay behind.
        QCOMPARE(number(m_db, u"SELECT sum(SaleSlavePoint) FROM S_SaleSlave"_qs), 0.375);
        QVERIFY(SaleBook::deleteSale(m_db, saved.saleNo).ok());
        QCOMPARE(number(m_db, u"SELECT NowPoint FROM S_CustomInfo WHERE CustomId = 1"_qs), 10.0);
        QCOMPARE(number(m_db, u"SELECT totalPoint FROM S_CustomInfo WHERE CustomId = 1"_qs), 30.0);
    }

    // With 0 points no balance moves, but the customer's row must still be written: a save that
    // skipped it would lose both dates. They come from the draft, March 7, not from the clock.
    void allPointsZeroStillStampsTheDates()
    {
        const SaleDraft draft = draftOf(m_db, 1, {{2, "1", "5", "0"}}, false, QDate(2025, 3, 7));
        QVERIFY(SaleSaver::save(m_db, draft));
        const auto person = Sql::record(m_db, u"SELECT NowPoint, totalPoint, alarmDate, LastSaleDate FROM S_CustomInfo WHERE CustomId = 1"_qs).value();
        QCOMPARE(person.value(0).toDouble(), 10.0);
        QCOMPARE(person.value(1).toDouble(), 30.0);
        QCOMPARE(DbValue::toDate(person.value(2)), QDate(2025, 3, 7));
        QCOMPARE(DbValue::toDate(person.value(3)), QDate(2025, 3, 7));
    }

    // The receipt carries the day the money was taken, March 9 by the clock, though the sale is
    // dated March 8. Its amount is the whole sale, 2 × 10 + 1 × 5.5 = 25.5, and nothing stays
    // open.
    void paidSaleGetsOneReceipt()
    {
        const SaleDraft draft = draftOf(m_db, 1, {{1, "2", "10", nullptr}, {2, "1", "5.5", nullptr}}, true, QDate(2025, 3, 8));
        const SaleSaver::Saved saved = SaleSaver::save(m_db, draft);
        QVERIFY(saved);
        const auto receipt = Sql::select(m_db, u"SELECT SaleNo, RECIEVEDATE, RECIEVEMONEY FROM S_RECIEVELIST"_qs).value();
        QCOMPARE(receipt.size(), 1);
        QCOMPARE(receipt[0].value(0).toString(), saved.saleNo);
        QCOMPARE(DbValue::toDate(receipt[0].value(1)), QDate(2025, 3, 9));
        QCOMPARE(receipt[0].value(2).toDouble(), 25.5);
        QCOMPARE(number(m_db, u"SELECT RECIEVEMONEY FROM S_SaleMaster"_qs), 25.5);
        QCOMPARE(number(m_db, u"SELECT NOTRECIEVEMONEY FROM S_SaleMaster"_qs), 0.0);
        checkBook();
    }

    // In SQL NULL - 4 is NULL again, so the save has to count an empty stock as 0 to reach -4. A
    // stock below zero does not stop a sale.
    void goodsWithEmptyStockCountsFromZero()
    {
        const SaleDraft draft = draftOf(m_db, 1, {{3, "4", "8", nullptr}}, false, QDate(2025, 3, 9));
        QVERIFY(SaleSaver::save(m_db, draft));
        QCOMPARE(number(m_db, u"SELECT GoodsStock FROM S_GoodsLib WHERE GoodsLibId = 3"_qs), -4.0);
        QCOMPARE(number(m_db, u"SELECT SaleAmount FROM S_GoodsLib WHERE GoodsLibId = 3"_qs), 4.0);
    }

    void refusals_data()
    {
        QTest::addColumn<int>("breakWhat");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("row");
        // Row -1 means the draft as a whole, as there is no line to point at.
        QTest::newRow("no lines") << 0 << "请添加销售商品！" << -1;
        QTest::newRow("no goods") << 1 << "请选择销售商品！" << 1;
        QTest::newRow("no price") << 2 << "请填写销售单价！" << 1;
        QTest::newRow("no quantity") << 3 << "请填写销售数量！" << 1;
    }
    void refusals()
    {
        QFETCH(int, breakWhat);
        QFETCH(QString, message);
        QFETCH(int, row);
        // The draft is good until the switch breaks one thing. The damage is in the second line,
        // so row 1 also shows that the check goes past a good first line.
        SaleDraft draft = draftOf(m_db, 1, {{1, "1", "10", nullptr}, {2, "1", "5", nullptr}}, false, QDate(2025, 3, 9));
        switch (breakWhat) {
        case 0: draft.lines.clear(); break;
        case 1: draft.lines[1].goodsLibId = 0; break;
        // An empty price or amount is something else than 0: reset() leaves the field without a
        // value, and that is what is refused.
        case 2: draft.lines[1].price.reset(); break;
        default: draft.lines[1].amount.reset(); break;
        }
        const auto refusal = SaleSaver::checkLines(draft);
        QVERIFY(refusal);
        QCOMPARE(refusal->message, message);
        QCOMPARE(refusal->row, row);
    }

    // A barcode in a line's price or amount: refused by the column's name, and save() refuses it
    // whatever the window checked, with nothing stored and no points or stock moved.
    void figuresPastTheLimits_data()
    {
        QTest::addColumn<QString>("figure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("cell");
        const QString tooBig = QStringLiteral("数字太大了，整数部分最多9位！");
        // The cell travels as an int, so the enum needs no meta type of its own, and is turned
        // back before the comparison.
        QTest::newRow("price") << u"price"_qs << u"单价"_qs + tooBig << int(SaleSaver::LineRefusal::Cell::Price);
        QTest::newRow("amount") << u"amount"_qs << u"销售数量"_qs + tooBig << int(SaleSaver::LineRefusal::Cell::Amount);
        QTest::newRow("points") << u"points"_qs << u"积分"_qs + tooBig << int(SaleSaver::LineRefusal::Cell::Points);
        QTest::newRow("money") << u"money"_qs << u"销售金额"_qs + tooBig << int(SaleSaver::LineRefusal::Cell::Money);
    }
    void figuresPastTheLimits()
    {
        QFETCH(QString, figure);
        QFETCH(QString, message);
        QFETCH(int, cell);
        SaleDraft draft = draftOf(m_db, 1, {{1, "1", "10", nullptr}, {2, "1", "5", nullptr}}, false, QDate(2025, 3, 9));
        // Thirteen digits before the decimal point where nine are allowed. The points below use
        // ten digits, the shortest figure that is too long.
        const Decimal barcode = *Decimal::parse(u"6901234567890"_qs);
        // The fields are set directly, past setPrice() and setAmount(), so the line's money is not
        // worked out again and only the one figure is out of range.
        SaleLine &line = draft.lines[1];
        if (figure == u"price")
            line.price = barcode;
        else if (figure == u"amount")
            line.amount = barcode;
        else if (figure == u"points")
            line.points = *Decimal::parse(u"1234567890"_qs);
        else
            line.money = barcode;
        refusedAtLine(draft, 1, SaleSaver::LineRefusal::Cell(cell), message);
        if (QTest::currentTestFailed())
            return;
        // Goods 2 still has its 50 pieces and customer 1 the 10 points from seed(), so nothing was
        // moved before the refusal.
        QCOMPARE(number(m_db, u"SELECT GoodsStock FROM S_GoodsLib WHERE GoodsLibId = 2"_qs), 50.0);
        QCOMPARE(number(m_db, u"SELECT NowPoint FROM S_CustomInfo WHERE CustomId = 1"_qs), 10.0);
    }

    // A goods' unit cost hand-edited past the limits, or to no number at all, is copied into the
    // line unseen: the sale is refused by that name before any sum it would overflow (never with a
    // cost of 0), and nothing is stored.
    void aGoodsCostPastTheLimitsStopsTheSale_data()
    {
        QTest::addColumn<QString>("cost"); // an SQL value
        QTest::addColumn<QString>("reason");
        const QString tooBig = u"数字太大了，整数部分最多9位！"_qs;
        const QString notNumber = u"不是数字，请检查！"_qs;
        QTest::newRow("13 digits") << u"6901234567890.0"_qs << tooBig;
        QTest::newRow("1e30") << u"1e30"_qs << tooBig;
        // Still a finite number, but too big for Decimal to hold. It must be reported as too big,
        // whereas 9e999 in the next row is infinity and counts as no number.
        QTest::newRow("past any decimal") << u"1e300"_qs << tooBig;
        QTest::newRow("+inf") << u"9e999"_qs << notNumber;
        QTest::newRow("text") << u"'abc'"_qs << notNumber;
    }
    void aGoodsCostPastTheLimitsStopsTheSale()
    {
        QFETCH(QString, cost);
        QFETCH(QString, reason);
        // Has to run before draftOf(), since the cost is copied from the goods row when the line
        // is filled.
        setGoods(2, u"BuyNowPrice"_qs, cost);
        const SaleDraft draft = draftOf(m_db, 1, {{1, "1", "10", nullptr}, {2, "3", "20", nullptr}}, false, QDate(2025, 3, 9));
        const QString message = u"红茶 小 的成本单价"_qs + reason;
        // Refused, not missing: no word that the cost was left out.
        QVERIFY(SaleSaver::costWarnings(draft).isEmpty());
        refusedAtLine(draft, 1, SaleSaver::LineRefusal::Cell::Cost, message);
    }

    // A goods' price hand-edited to no number, or past any decimal, leaves the filled line without
    // one: the sale is refused by the goods' name, never sold at 0, until a price is typed.
    void aGoodsPriceThatIsNoNumberStopsTheSale_data()
    {
        QTest::addColumn<QString>("price"); // an SQL value
        QTest::addColumn<QString>("reason");
        QTest::newRow("text") << u"'abc'"_qs << u"不是数字，请检查！"_qs;
        QTest::newRow("-inf") << u"-9e999"_qs << u"不是数字，请检查！"_qs;
        QTest::newRow("past any decimal") << u"1e300"_qs << u"数字太大了，整数部分最多9位！"_qs;
    }
    void aGoodsPriceThatIsNoNumberStopsTheSale()
    {
        QFETCH(QString, price);
        QFETCH(QString, reason);
        setGoods(2, u"GoodsPrice"_qs, price);
        // The line with the damaged price is added by hand below: draftOf() would call setPrice()
        // and cover the damage with a typed price.
        SaleDraft draft = draftOf(m_db, 1, {{1, "1", "10", nullptr}}, false, QDate(2025, 3, 9));
        const int row = draft.appendLine();
        draft.fillLine(row, goodsRow(m_db, 2), QString());
        QVERIFY(!draft.lines[row].price);
        // Without a price the line's money is 0, which is why the refusal has to come from the
        // price and cannot be read off the money.
        QCOMPARE(draft.lines[row].money, Decimal());
        refusedAtLine(draft, row, SaleSaver::LineRefusal::Cell::Price, u"红茶 小 的单价"_qs + reason);
        if (QTest::currentTestFailed())
            return;

        // A typed price takes the place of the goods' damaged one, and the same line is accepted.
        draft.setPrice(row, u"5"_qs);
        draft.setAmount(row, u"2"_qs);
        QVERIFY(!SaleSaver::checkLines(draft));
    }

    // A goods' points of one piece hand-edited to no number give the line no points of 0: the sale
    // is refused by the goods' name at the points.
    void aGoodsPointThatIsNoNumberStopsTheSale_data()
    {
        QTest::addColumn<QString>("point"); // an SQL value
        QTest::addColumn<QString>("reason");
        QTest::newRow("text") << u"'abc'"_qs << u"不是数字，请检查！"_qs;
        QTest::newRow("+inf") << u"9e999"_qs << u"不是数字，请检查！"_qs;
        QTest::newRow("-inf") << u"-9e999"_qs << u"不是数字，请检查！"_qs;
    }
    void aGoodsPointThatIsNoNumberStopsTheSale()
    {
        QFETCH(QString, point);
        QFETCH(QString, reason);
        setGoods(1, u"GoodsPoint"_qs, point);
        // No points are given, so they come from the damaged goods. setAmount() runs on that line
        // too and must not turn the bad figure into a number.
        const SaleDraft draft = draftOf(m_db, 1, {{1, "2", "10", nullptr}}, false, QDate(2025, 3, 9));
        refusedAtLine(draft, 0, SaleSaver::LineRefusal::Cell::Points, u"绿茶 大 的每件送积分"_qs + reason);
    }

    // A goods' stock or sold quantity, or the customer's points, hand-edited to no number are never
    // moved from 0: the save names the goods or the customer and the whole sale is rolled back.
    void aStockOrPointsThatIsNoNumberStopsTheSale_data()
    {
        // A whole statement and not a value, because the damage is in the goods table in some rows
        // and in the customer table in others.
        QTest::addColumn<QString>("update"); // SQL
        QTest::addColumn<QString>("message");
        const QString notNumber = u"不是数字，请检查！"_qs;
        QTest::newRow("stock text") << u"UPDATE S_GoodsLib SET GoodsStock = 'abc' WHERE GoodsLibId = 1"_qs
                                    << u"绿茶 大 的目前库存"_qs + notNumber;
        QTest::newRow("stock +inf") << u"UPDATE S_GoodsLib SET GoodsStock = 9e999 WHERE GoodsLibId = 1"_qs
                                    << u"绿茶 大 的目前库存"_qs + notNumber;
        QTest::newRow("stock -inf") << u"UPDATE S_GoodsLib SET GoodsStock = -9e999 WHERE GoodsLibId = 1"_qs
                                    << u"绿茶 大 的目前库存"_qs + notNumber;
        QTest::newRow("sold text") << u"UPDATE S_GoodsLib SET SaleAmount = 'abc' WHERE GoodsLibId = 1"_qs
                                   << u"绿茶 大 的已销数量"_qs + notNumber;
        QTest::newRow("points text") << u"UPDATE S_CustomInfo SET NowPoint = 'abc' WHERE CustomId = 1"_qs
                                     << u"客户 王丽 的目前积分"_qs + notNumber;
        QTest::newRow("points +inf") << u"UPDATE S_CustomInfo SET NowPoint = 9e999 WHERE CustomId = 1"_qs
                                     << u"客户 王丽 的目前积分"_qs + notNumber;
        QTest::newRow("total points -inf") << u"UPDATE S_CustomInfo SET totalPoint = -9e999 WHERE CustomId = 1"_qs
                                           << u"客户 王丽 的历史总积分"_qs + notNumber;
    }
    void aStockOrPointsThatIsNoNumberStopsTheSale()
    {
        QFETCH(QString, update);
        QFETCH(QString, message);
        QVERIFY(Sql::exec(m_db, update));
        // Taken after the damage, so that any difference later comes from the save.
        const QStringList before = SaleRows(m_db).snapshot();
        // The goods with the damage last, so lines before it have moved their goods already.
        const SaleDraft draft = draftOf(m_db, 1, {{3, "1", "8", nullptr}, {1, "1", "10", "2"}}, true, QDate(2025, 3, 9));
        // The draft itself is in order: stock, sold quantity and balances are not part of its
        // lines, so only save() can come upon the damage.
        QVERIFY(!SaleSaver::checkLines(draft));
        const SaleSaver::Saved saved = SaleSaver::save(m_db, draft);
        QVERIFY(!saved.ok);
        QCOMPARE(saved.error, message);
        QCOMPARE(SaleRows(m_db).snapshot(), before);
    }

    // A quantity or points of a stored line hand-edited to no number is never taken back as 0: each
    // delete names the line's goods and changes nothing, also when another line of the sale is the
    // one deleted. Empty counts 0, as in the saves.
    void aLineFigureThatIsNoNumberStopsTheDelete_data()
    {
        QTest::addColumn<Road>("road");
        QTest::addColumn<QString>("update"); // SQL
        QTest::addColumn<int>("lineGoods");  // the goods whose line a line delete takes
        QTest::addColumn<QString>("message"); // empty: deleted
        const QString notNumber = u"不是数字，请检查！"_qs;
        // %1 takes an SQL literal, as in setGoods(). Both the sale and the purchase have just one
        // line of goods 1, so the update damages one line.
        const QString saleAmount = u"UPDATE S_SaleSlave SET SaleSlaveAmount = %1 WHERE GoodsLibId = 1"_qs;
        const QString salePoints = u"UPDATE S_SaleSlave SET SaleSlavePoint = %1 WHERE GoodsLibId = 1"_qs;
        const QString buyAmount = u"UPDATE S_BuySlave SET BuySlaveAmount = %1 WHERE GoodsLibId = 1"_qs;
        const QString sold = u"绿茶 大 的销售数量"_qs + notNumber, points = u"绿茶 大 的积分"_qs + notNumber,
                      bought = u"绿茶 大 的入库数量"_qs + notNumber;
        QTest::newRow("sale, quantity text") << Road::Sale << saleAmount.arg(u"'abc'"_qs) << 1 << sold;
        QTest::newRow("sale, quantity -inf") << Road::Sale << saleAmount.arg(u"-9e999"_qs) << 1 << sold;
        QTest::newRow("sale, points text") << Road::Sale << salePoints.arg(u"'abc'"_qs) << 1 << points;
        QTest::newRow("sale, points +inf") << Road::Sale << salePoints.arg(u"9e999"_qs) << 1 << points;
        QTest::newRow("sale, quantity null") << Road::Sale << saleAmount.arg(u"NULL"_qs) << 1 << QString();
        QTest::newRow("sale line, quantity text") << Road::SaleLine << saleAmount.arg(u"'abc'"_qs) << 1 << sold;
        QTest::newRow("sale line, quantity +inf") << Road::SaleLine << saleAmount.arg(u"9e999"_qs) << 1 << sold;
        // The line of goods 3 is deleted while the damage is in the line of goods 1. The delete
        // must still refuse, and name goods 1.
        QTest::newRow("sale line, another line's points") << Road::SaleLine << salePoints.arg(u"'abc'"_qs) << 3 << points;
        QTest::newRow("purchase, quantity text") << Road::Purchase << buyAmount.arg(u"'abc'"_qs) << 1 << bought;
        QTest::newRow("purchase, quantity -inf") << Road::Purchase << buyAmount.arg(u"-9e999"_qs) << 1 << bought;
        QTest::newRow("purchase line, quantity text") << Road::PurchaseLine << buyAmount.arg(u"'abc'"_qs) << 1 << bought;
        QTest::newRow("purchase line, quantity +inf") << Road::PurchaseLine << buyAmount.arg(u"9e999"_qs) << 1 << bought;
        QTest::newRow("purchase line, quantity null") << Road::PurchaseLine << buyAmount.arg(u"NULL"_qs) << 1 << QString();
        QTest::newRow("purchase line, money text") << Road::PurchaseLine
                                                   << u"UPDATE S_BuySlave SET BuySlaveMoney = 'abc' WHERE GoodsLibId = 1"_qs << 1
                                                   << u"绿茶 大 的入库金额"_qs + notNumber;
    }
    void aLineFigureThatIsNoNumberStopsTheDelete()
    {
        QFETCH(Road, road);
        QFETCH(QString, update);
        QFETCH(int, lineGoods);
        QFETCH(QString, message);
        // The sale is saved while all figures are good; the damage comes afterwards, as a hand
        // edit would.
        const SaleSaver::Saved sale = SaleSaver::save(m_db, draftOf(m_db, 1, {{3, "1", "8", nullptr}, {1, "2", "10", nullptr}}, false,
                                                                    QDate(2025, 3, 9)));
        QVERIFY(sale.ok);
        SaleRows rows(m_db);
        const QString buyNo = u"202503090001"_qs;
        // The total 272 is that of the two lines below, 2 × 1 + 30 × 9.
        QVERIFY(rows.purchase(buyNo, u"2025-03-09 00:00:00"_qs, 1, 272));
        QVERIFY(rows.purchaseLine(buyNo, 3, 2, 1) && rows.purchaseLine(buyNo, 1, 30, 9));
        QVERIFY(Sql::exec(m_db, update));
        const QStringList before = rows.snapshot();
        // Stock and sold quantity joined into one text, so one comparison covers both.
        const QVariant goods1 = rows.value(u"SELECT GoodsStock || '/' || SaleAmount FROM S_GoodsLib WHERE GoodsLibId = 1"_qs);

        QString error;
        switch (road) {
        case Road::Sale:
            error = SaleBook::deleteSale(m_db, sale.saleNo).error;
            break;
        case Road::SaleLine:
            // The line's id is looked up by its goods, which works because each goods occurs once
            // in the sale.
            error = SavedSaleLines::deleteLine(m_db, rows.value(u"SELECT SaleSlaveID FROM S_SaleSlave WHERE GoodsLibId = ?"_qs, {lineGoods}).toInt(),
                                               QDate(2025, 3, 9)).error;
            break;
        case Road::Purchase:
            error = PurchaseBook::deletePurchase(m_db, buyNo).error;
            break;
        case Road::PurchaseLine:
            error = PurchaseSaver::deleteSavedLine(m_db, rows.value(u"SELECT BuySlaveID FROM S_BuySlave WHERE GoodsLibId = ?"_qs, {lineGoods}).toInt())
                        .error;
            break;
        }
        QCOMPARE(error, message);
        if (message.isEmpty()) {
            // The rows are gone, but an empty quantity takes back 0 pieces, so the stock and sold
            // quantity of goods 1 stay as they were.
            QVERIFY(rows.snapshot() != before);
            QCOMPARE(rows.value(u"SELECT GoodsStock || '/' || SaleAmount FROM S_GoodsLib WHERE GoodsLibId = 1"_qs), goods1);
        } else {
            QCOMPARE(rows.snapshot(), before);
        }
    }

    // The id is changed after the draft was built from customer 1, so the draft looks complete and
    // the save has to find out by itself. No line may remain, and the stock of goods 1 must still
    // be 100.
    void failedSaveChangesNothing()
    {
        SaleDraft draft = draftOf(m_db, 1, {{1, "1", "10", "3"}}, true, QDate(2025, 3, 9));
        draft.customId = 99; // deleted meanwhile
        const SaleSaver::Saved saved = SaleSaver::save(m_db, draft);
        QVERIFY(!saved.ok);
        QVERIFY(!saved.error.isEmpty());
        QCOMPARE(number(m_db, u"SELECT count(*) FROM S_SaleSlave"_qs), 0.0);
        QCOMPARE(number(m_db, u"SELECT GoodsStock FROM S_GoodsLib WHERE GoodsLibId = 1"_qs), 100.0);
    }

    void storedTotals_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<QVariantList>("lineMoney");
        QTest::addColumn<double>("entered"); // the total the editor saved
        QTest::addColumn<bool>("recomputed");
        QTest::addColumn<bool>("mismatch");
        QTest::addColumn<double>("after");
        // The lines make 100.45 against a stored 100.40. The whole part is 100 in both, so the
        // stored total is left alone.
        QTest::newRow("same whole part passes") << 100.40 << QVariantList{60.0, 40.45} << 100.40 << false << false << 100.40;
        // 99 against 100 in the whole part, so the total is written anew. It then equals what the
        // editor saved, hence no mismatch.
        QTest::newRow("other whole part recomputed") << 99.99 << QVariantList{60.0, 40.0} << 100.0 << true << false << 100.0;
        // The footer shows the exact sum 10.0005 as 10.00, as the editor saved it; that the lines
        // rounded one by one make 9.99 is no mistake.
        QTest::newRow("four-decimal lines make the total") << 10.0 << QVariantList{3.3335, 3.3335, 3.3335} << 10.0 << false << false
                                                           << 10.0;
        // The lines now make 11.0005, shown as 11.00. That is stored, and as the editor had saved
        // 10.00 the difference is reported.
        QTest::newRow("a line changed since the save: reported") << 10.0 << QVariantList{3.3335, 3.3335, 4.3335} << 10.0 << true
                                                                 << true << 11.0;
    }
    void storedTotals()
    {
        QFETCH(double, stored);
        QFETCH(QVariantList, lineMoney);
        QFETCH(double, entered);
        QFETCH(bool, recomputed);
        QFETCH(bool, mismatch);
        QFETCH(double, after);
        // Written directly and not through save(), so that the stored total can disagree with the
        // lines.
        Sql::exec(m_db, u"INSERT INTO S_SaleMaster (SaleNo, SaleMoney, RECIEVEMONEY) VALUES ('202503090001', ?, 0)"_qs, {stored});
        for (const QVariant &money : lineMoney)
            Sql::exec(m_db, u"INSERT INTO S_SaleSlave (SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlaveMoney) VALUES ('202503090001', 1, 1, ?)"_qs,
                      {money});
        const SaleSaver::TotalsCheck check =
            SaleSaver::checkStoredTotals(m_db, u"202503090001"_qs, Decimal::fromReal(entered, 2), Clock::today());
        QVERIFY2(check.error.isEmpty(), qPrintable(check.error));
        QCOMPARE(check.recomputed, recomputed);
        QCOMPARE(check.mismatch, mismatch);
        QCOMPARE(number(m_db, u"SELECT SaleMoney FROM S_SaleMaster"_qs), after);
    }

    // Both stations sell goods 1 on the same fixed day, so they compete for the same stock row and
    // the same run of sale numbers. A lost update would show in checkBook(), a number given out
    // twice in the count of 30.
    void twoStationsSaveAtOnce()
    {
        const QString path = m_path;
        QStringList numbers[2];
        QString errors[2];
        auto station = [&](int which) {
            // which is copied because station() has returned by the time the thread runs; the
            // arrays outlive both threads and are taken by reference.
            return QThread::create([&, which] {
                // A Qt database connection may be used only in the thread that made it, so each
                // station opens its own and m_db is not touched here.
                ThreadConnection connection;
                for (int n = 0; n < 15; ++n) {
                    const SaleDraft draft = draftOf(connection.db(), 1 + which, {{1, "1", "10", nullptr}}, which == 0, QDate(2025, 3, 9));
                    const SaleSaver::Saved saved = SaleSaver::save(connection.db(), draft);
                    if (!saved) {
                        // Each thread writes to its own entry only, and the test reads the entries
                        // after wait(), so no lock is needed. The error is judged in the test's
                        // own thread.
                        errors[which] = saved.error;
                        return;
                    }
                    numbers[which] << saved.saleNo;
                }
            });
        };
        std::unique_ptr<QThread> a(station(0));
        std::unique_ptr<QThread> b(station(1));
        a->start();
        b->start();
        QVERIFY(a->wait(60000));
        QVERIFY(b->wait(60000));
        QVERIFY2(errors[0].isEmpty() && errors[1].isEmpty(), qPrintable(errors[0] + errors[1]));
        QStringList all = numbers[0] + numbers[1];
        QCOMPARE(all.size(), 30);
        all.removeDuplicates();
        QCOMPARE(all.size(), 30);
        checkBook();
    }

    // Another station adds points while this one's editor is open: both changes survive.
    void pointsChangedMeanwhileSurvive()
    {
        const SaleDraft draft = draftOf(m_db, 1, {{1, "1", "10", "5"}}, false, QDate(2025, 3, 9));
        const QString other = u"other-station"_qs;
        QVERIFY(Database::openNamed(other, m_path, Database::Journal::Wal));
        QVERIFY(Sql::exec(QSqlDatabase::database(other, false), u"UPDATE S_CustomInfo SET NowPoint = NowPoint + 40 WHERE CustomId = 1"_qs));
        Database::closeNamed(other);
        QVERIFY(SaleSaver::save(m_db, draft));
        // 10 + 40 from the other station + 5 from this sale. A save that wrote back the balance
        // loaded with the draft would give 15.
        QCOMPARE(number(m_db, u"SELECT NowPoint FROM S_CustomInfo WHERE CustomId = 1"_qs), 55.0);
    }

    void killedAtAPoint_data()
    {
        QTest::addColumn<QString>("point");
        // The text must name a point that the save passes. Otherwise the child would end normally
        // and the check for a crash would fail.
        QTest::newRow("after the lines") << QString::fromLatin1("sale.afterLines");
        QTest::newRow("before the commit") << QString::fromLatin1("sale.beforeCommit");
    }
    void killedAtAPoint()
    {
        QFETCH(QString, point);
        // The child runs on the real clock, so this process has to as well, or its next sale would
        // be numbered for another day.
        Clock::reset();
        closeDb();
        {
            // A run without a crash point first: it shows that the child works at all, and it
            // leaves one whole sale that the crash must not harm.
            auto done = startChild(u"once"_qs, QString());
            QVERIFY(done->waitForFinished(Patience::ms(30000)));
            QCOMPARE(done->exitStatus(), QProcess::NormalExit);
            QCOMPARE(done->exitCode(), 0);
        }
        auto child = startChild(u"once"_qs, point);
        QVERIFY(child->waitForFinished(Patience::ms(30000)));
        QCOMPARE(child->exitStatus(), QProcess::CrashExit);
        reopen();
        // Only the first child's sale is there; the second had written its lines, but they were
        // not committed.
        QCOMPARE(number(m_db, u"SELECT count(*) FROM S_SaleMaster"_qs), 1.0);
        checkBook();
        // The next save works and takes the next number.
        const SaleDraft draft = draftOf(m_db, 1, {{1, "1", "10", nullptr}}, true, Clock::today());
        const SaleSaver::Saved saved = SaleSaver::save(m_db, draft);
        QVERIFY2(saved.ok, qPrintable(saved.error));
        // The killed save did not use up a number: after 0001 from the first child comes 0002.
        QCOMPARE(saved.saleNo.right(4), u"0002"_qs);
        checkBook();
    }

    void killedAnywhere_data()
    {
        QTest::addColumn<int>("salesBeforeKill");
        // With 0 the kill can come before the child has opened the database, and the higher counts
        // reach it between or inside later saves.
        for (int n : {0, 1, 4, 9, 17})
            QTest::newRow(qPrintable(QStringLiteral("after %1").arg(n))) << n;
    }
    void killedAnywhere()
    {
        QFETCH(int, salesBeforeKill);
        Clock::reset();
        closeDb();
        auto child = startChild(u"loop"_qs, QString());
        QVERIFY(child->waitForStarted(Patience::ms(30000)));
        int seen = 0;
        // Each try reads only what is new in the pipe, so the lines are added up over the tries.
        QTRY_VERIFY_WITH_TIMEOUT((seen += int(child->readAllStandardOutput().count('\n'))) >= salesBeforeKill, Patience::ms(30000));
        // SIGKILL cannot be caught, so the child gets no chance to roll back or close the file.
        QCOMPARE(::kill(pid_t(child->processId()), SIGKILL), 0);
        QVERIFY(child->waitForFinished(Patience::ms(30000)));
        QCOMPARE(child->exitStatus(), QProcess::CrashExit);
        reopen();
        // At least, not exactly: the child may have stored more sales between the last read and
        // the kill.
        QVERIFY(number(m_db, u"SELECT count(*) FROM S_SaleMaster"_qs) >= salesBeforeKill);
        checkBook();
        const SaleDraft draft = draftOf(m_db, 2, {{3, "1", "8", nullptr}}, true, Clock::today());
        QVERIFY(SaleSaver::save(m_db, draft));
        checkBook();
    }

    // Another station kept the lock past the wait: the editor says so in its own words.
    void failureTexts_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("text");
        // The driver's own words are replaced as a whole for a locked database; any other error is
        // put after a general sentence, as in the next row. The texts are compared to the
        // character, line ends included.
        QTest::newRow("locked") << QStringLiteral("database is locked Unable to fetch row")
                                << QStringLiteral("另一台电脑正在使用数据库，这张销售单暂时无法保存。\r\n"
                                                  "销售单仍保留在窗口中，请稍后再点“保存”。");
        QTest::newRow("disk full") << QStringLiteral("磁盘已满") << QStringLiteral("无法保存。\n\r\n\r磁盘已满");
    }
    void failureTexts()
    {
        QFETCH(QString, error);
        QFETCH(QString, text);
        QCOMPARE(SaleSaver::failureText(error), text);
    }
};

// Written out instead of QTEST_MAIN because the child has to branch off before any test runs. Both
// roads need an application object: the child for the database driver, the tests also for the path
// that startChild() runs.
int main(int argc, char **argv)
{
    if (const char *path = std::getenv("SALE_SAVE_CHILD")) {
        QCoreApplication app(argc, argv);
        // Any mode other than loop saves a single sale and ends.
        return runChild(QString::fromLocal8Bit(path), qEnvironmentVariable("SALE_SAVE_MODE") == u"loop");
    }
    QCoreApplication app(argc, argv);
    TestSaleSaver test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_sale_saver.moc"
