/*
 * Runs purchase orders through their life against a freshly seeded SQLite database: a draft is
 * filled line by line, its cost price worked out by a rule, checked, saved, read back, changed and
 * partly deleted. Expected figures are written out in the tests and compared with the draft or
 * with the stored goods, order and line rows. Failing saves are followed by a look at the tables,
 * to show that nothing of the order stayed. The last tests cover the header, the stored cost rule
 * and the suppliers. A test works on the two suppliers and three goods put in before it starts.
 */
#include "core/Database.h"
#include "core/Sql.h"
#include "trade/ProviderBook.h"
#include "trade/PurchaseSaver.h"

#include "SaleFixture.h"
#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QSqlRecord>
#include <QThread>
#include <QtTest>

#include <memory>

// QTest keeps the columns of a data table by metatype, so CostRule has to be known to the metatype
// system before addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(CostRule)

namespace {

// The result is unwrapped without a check, so the id must exist. Goods 0, which stands for no
// goods chosen, must not come here.
QSqlRecord goodsRow(QSqlDatabase db, int id)
{
    return Sql::record(db, QStringLiteral("SELECT * FROM S_GoodsLib WHERE GoodsLibId = ?"), {id}).value();
}

// Reads one figure as a double for a direct comparison. An SQL NULL also comes out as 0, so a test
// that has to tell NULL from 0 asks in the SQL itself, as the one for the unpaid order does.
double number(QSqlDatabase db, const QString &sql, const QVariantList &args = {})
{
    return Sql::scalar(db, sql, args).toDouble();
}

// One order line as typed text, so that a test goes through the same parsing setters as the
// editor. An empty amount or price is a box left empty. Goods 0 means no goods chosen, which
// checks() handles and draftOf() does not.
struct LineInput {
    int goods;
    const char *amount;
    const char *price;
    const char *cost; // nullptr: as the rule proposes
};

// Builds a draft for supplier 1 in the editor's order of steps: choose the goods, then type
// quantity and price, then possibly the cost. The database is read while filling, so changes to
// the goods must be made before this call if the draft is to see them.
PurchaseDraft draftOf(QSqlDatabase db, const QList<LineInput> &inputs, CostRule rule = CostRule::WeightedAverage)
{
    PurchaseDraft draft = PurchaseDraft::start(QDate(2025, 3, 9), rule, QString());
    draft.providerId = 1;
    // A started draft already has a line. Dropping it makes row n of the draft the same as entry n
    // of the inputs.
    draft.lines.clear();
    for (const LineInput &input : inputs) {
        const int row = draft.appendLine();
        // Filling comes first because it proposes the last price and notes stock and old cost,
        // which the rule needs when quantity and price follow.
        draft.fillLine(row, goodsRow(db, input.goods));
        draft.setAmount(row, QString::fromLatin1(input.amount));
        draft.setPrice(row, QString::fromLatin1(input.price));
        // Set last, after the rule has run on quantity and price, so that the given cost is the
        // one the line ends with.
        if (input.cost)
            draft.setCost(row, QString::fromLatin1(input.cost));
    }
    return draft;
}

// Goods 1: 10 in stock at cost 8, last bought at 7.5; 2: no stock, no cost; 3: stock left empty.
// Supplier 1 and 2.
void seed(QSqlDatabase db)
{
    // LastPrice is the last purchase price and BuyNowPrice the cost price. Both are plain numbers
    // next to each other in the argument lists below, so mind the order when adding goods.
    const QString goods = QStringLiteral("INSERT INTO S_GoodsLib (GoodsLibId, GoodsTypeId, GoodsNo, GoodsName, GoodsUnit, "
                                         "LastPrice, BuyNowPrice, GoodsStock, IntDef1) VALUES (?, 1, ?, ?, '个', ?, ?, ?, ?)");
    Sql::exec(db, goods, {1, u"A1"_qs, u"绿茶"_qs, 7.5, 8.0, 10.0, QVariant()});
    // NULL price and cost leave nothing to propose, which the tests for a missing price and a
    // missing cost build on. IntDef1 is 3 here alone, and this goods' line is expected to have the
    // price format 0.000.
    Sql::exec(db, goods, {2, u"A2"_qs, u"红茶"_qs, QVariant(), QVariant(), 0.0, 3});
    // The NULL stock is deliberate: a purchase of 2.5 must end at 2.5, where plain SQL addition to
    // NULL would give NULL again.
    Sql::exec(db, goods, {3, u"A3"_qs, u"花茶"_qs, 2.0, 1.0, QVariant(), QVariant()});
    Sql::exec(db, u"INSERT INTO S_GoodsProvider (GProviderID, GProviderNo, GProviderName) VALUES (1, 'P1', '茶厂'), (2, 'P2', '纸厂')"_qs);
}

} // namespace

// QTest calls init() and cleanup() around every test function and around every row of a data
// table. Orders, numbers and damaged goods therefore do not carry over, and expected values can
// start from the seed: stock 10, cost 8, first number of the day 0001.
class TestPurchaseSaver : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;
    // A handle on the shared default connection, valid between init() and cleanup(). It has to be
    // let go before the connections are closed.
    QSqlDatabase m_db;

private slots:
    void init()
    {
        m_folder = std::make_unique<TempProgramFolder>();
        // The data module has to be started on the folder before the connection is fetched and
        // seeded. A QVERIFY that fails in init() makes QTest skip the test function.
        QVERIFY(startDataModule(*m_folder));
        m_db = Database::connection();
        seed(m_db);
    }
    void cleanup()
    {
        // Qt counts handles on a connection and warns that it is still in use if one is left when
        // the connection is removed, so the member is emptied before closeAll().
        m_db = {};
        Database::closeAll();
        DM_ADOConn().reset();
        // The folder goes last, after the connections are closed, because Windows does not delete
        // a file that is still open.
        m_folder.reset();
    }

    void costRule_data()
    {
        QTest::addColumn<CostRule>("rule");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("oldCost");
        QTest::addColumn<QString>("cost"); // empty: the line keeps its cost

        using R = CostRule;
        // (10 × 8 + 30 × 9) / 40 = 350 / 40 = 8.75.
        QTest::newRow("average 10 at 8 and 30 at 9") << R::WeightedAverage << "30" << "9" << "10" << "8" << "8.75";
        // (2 × 1.01 + 1 × 1) / 3 = 3.02 / 3 = 1.00666…, which rounds to 1.01.
        QTest::newRow("average rounds to cents") << R::WeightedAverage << "1" << "1" << "2" << "1.01" << "1.01";
        QTest::newRow("average without stock") << R::WeightedAverage << "30" << "9" << "0" << "8" << "9";
        // With no old cost to average with, the price is taken as it stands. Its four decimals
        // stay, so rounding to cents belongs to the average and not to the price.
        QTest::newRow("average without old cost") << R::WeightedAverage << "30" << "9.1234" << "10" << "0" << "9.1234";
        // A price of 0, as for a gift, proposes nothing. Averaging it in would give 80 / 40 = 2
        // and pull the cost down.
        QTest::newRow("average at price 0") << R::WeightedAverage << "30" << "0" << "10" << "8" << "";
        // The plain formula would give 80 / 10 = 8, the old cost. Quantity 0 is treated as not
        // typed yet, and the price is proposed instead.
        QTest::newRow("average of quantity 0 is the price") << R::WeightedAverage << "0" << "9" << "10" << "8" << "9";
        QTest::newRow("purchase price") << R::PurchasePrice << "30" << "9.5" << "10" << "8" << "9.5";
        QTest::newRow("purchase price 0") << R::PurchasePrice << "30" << "0" << "10" << "8" << "";
        QTest::newRow("previous cost") << R::PreviousCost << "30" << "9" << "10" << "8" << "8";
        QTest::newRow("no previous cost") << R::PreviousCost << "30" << "9" << "10" << "0" << "";
        QTest::newRow("by hand") << R::Manual << "30" << "9" << "10" << "8" << "";
    }
    void costRule()
    {
        QFETCH(CostRule, rule);
        QFETCH(QString, amount);
        QFETCH(QString, price);
        QFETCH(QString, stock);
        QFETCH(QString, oldCost);
        QFETCH(QString, cost);
        const auto proposed = PurchaseDraft::proposedCost(rule, *Decimal::parse(amount), *Decimal::parse(price),
                                                          *Decimal::parse(stock), *Decimal::parse(oldCost));
        // An empty expected text stands for no proposal, so presence is compared first and the
        // value is unwrapped only when there is one.
        QCOMPARE(proposed.has_value(), !cost.isEmpty());
        if (proposed)
            QCOMPARE(*proposed, *Decimal::parse(cost));
    }

    // The line as the editor fills it: stock and old cost noted, last price proposed, and the
    // rule run as quantity and price come in.
    void lineFollowsTheRule()
    {
        // The draft is filled from goods 1, with 10 in stock at 8. 30 at 9 then gives a cost of
        // 350 / 40 = 8.75 and money of 30 × 9 = 270.
        PurchaseDraft draft = draftOf(m_db, {{1, "30", "9", nullptr}});
        const PurchaseLine &line = draft.lines[0];
        QCOMPARE(*line.stockAtFill, *Decimal::parse(u"10"_qs));
        QCOMPARE(*line.costAtFill, *Decimal::parse(u"8"_qs));
        QCOMPARE(*line.cost, *Decimal::parse(u"8.75"_qs));
        QCOMPARE(line.money, *Decimal::parse(u"270"_qs));

        // Rule 3 on goods that never had a cost: the cost stays empty and the save asks for it.
        PurchaseDraft noCost = draftOf(m_db, {{2, "5", "3", nullptr}}, CostRule::PreviousCost);
        QVERIFY(!noCost.lines[0].cost);
        // The stored stock of this goods is 0, and the line notes that as no stock, not as the
        // number 0.
        QVERIFY(!noCost.lines[0].stockAtFill);
        QCOMPARE(noCost.priceFormat, u"0.000"_qs);
        const auto refusal = PurchaseSaver::check(noCost);
        QVERIFY(refusal);
        QCOMPARE(refusal->message, u"不填写成本单价，销售利润统计将不准确，请填写！"_qs);
        // Rows count from 0, so this is the first line.
        QCOMPARE(refusal->row, 0);

        // The last purchase price is proposed; the money is one rounding of quantity × price.
        PurchaseDraft proposed = draftOf(m_db, {{1, "3", "7.5", nullptr}});
        // 3 × 0.335 = 1.005, which rounds up to 1.01. Rounding the price first would give 3 × 0.34
        // = 1.02, and a binary double can hold 1.005 slightly too low and give 1.00.
        proposed.setPrice(0, u"0.335"_qs);
        QCOMPARE(proposed.lines[0].money, *Decimal::parse(u"1.01"_qs));
        // Text that is no number leaves the line without a price, and its money falls back to 0
        // instead of keeping the 1.01.
        proposed.setPrice(0, u"abc"_qs);
        QCOMPARE(proposed.lines[0].money, Decimal());
    }

    void checks_data()
    {
        QTest::addColumn<int>("provider");
        QTest::addColumn<QList<LineInput>>("lines");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("row");
        // The field travels as an int and is cast back for the comparison, which spares the enum a
        // metatype of its own.
        QTest::addColumn<int>("field");
        using F = PurchaseSaver::Refusal::Field;
        // Row -1 marks a refusal that concerns the order as a whole and not one of its lines.
        QTest::newRow("no supplier") << 0 << QList<LineInput>{{1, "1", "1", "1"}} << u"请选择供应商！"_qs << -1 << int(F::Provider);
        QTest::newRow("no lines") << 1 << QList<LineInput>{} << u"请添加入库商品！"_qs << -1 << int(F::GoodsNo);
        QTest::newRow("no goods on line 2") << 1 << QList<LineInput>{{1, "1", "1", "1"}, {0, "1", "1", "1"}}
                                            << u"请选择入库商品！"_qs << 1 << int(F::GoodsNo);
        // Goods 2 has no last price that filling could propose, so the price is really missing
        // here.
        QTest::newRow("no price") << 1 << QList<LineInput>{{2, "1", "", "1"}} << u"请填写采购单价！"_qs << 0 << int(F::Price);
        // A price of 0 counts as filled in, but the average rule proposes no cost from it, and
        // goods 2 has no old cost to keep. The cost is what remains empty.
        QTest::newRow("no cost") << 1 << QList<LineInput>{{2, "1", "0", nullptr}}
                                 << u"不填写成本单价，销售利润统计将不准确，请填写！"_qs << 0 << int(F::Cost);
        QTest::newRow("no quantity") << 1 << QList<LineInput>{{1, "", "2", nullptr}} << u"请填写入库数量！"_qs << 0 << int(F::Amount);
        // An empty message means no refusal is expected. Row and field are then not compared, so
        // their zeros carry no meaning.
        QTest::newRow("zeros are accepted") << 1 << QList<LineInput>{{2, "0", "0", "0"}} << QString() << 0 << 0;
    }
    void checks()
    {
        QFETCH(int, provider);
        QFETCH(QList<LineInput>, lines);
        QFETCH(QString, message);
        QFETCH(int, row);
        QFETCH(int, field);
        // Starts from a draft without lines and appends them by hand below, because a line with
        // goods 0 must stay unfilled and draftOf() would look it up.
        PurchaseDraft draft = draftOf(m_db, {});
        for (const LineInput &input : lines) {
            const int at = draft.appendLine();
            if (input.goods)
                draft.fillLine(at, goodsRow(m_db, input.goods));
            draft.setAmount(at, QString::fromLatin1(input.amount));
            draft.setPrice(at, QString::fromLatin1(input.price));
            if (input.cost)
                draft.setCost(at, QString::fromLatin1(input.cost));
        }
        // Set after draftOf(), which puts supplier 1 into the draft.
        draft.providerId = provider;
        const auto refusal = PurchaseSaver::check(draft);
        QCOMPARE(refusal ? refusal->message : QString(), message);
        if (refusal) {
            QCOMPARE(refusal->row, row);
            QCOMPARE(int(refusal->field), field);
        }
    }

    // A barcode typed into a line's amount, price or cost changes nothing and is refused by the
    // column's name; put there all the same, check() and save() refuse it, storing nothing.
    void figuresPastTheLimits_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("message");
        using F = PurchaseSaver::Refusal::Field;
        // The limit is nine digits before the decimal point; the barcode used below has thirteen.
        const QString tooBig = QStringLiteral("数字太大了，整数部分最多9位！");
        QTest::newRow("amount") << int(F::Amount) << u"入库数量"_qs + tooBig;
        QTest::newRow("price") << int(F::Price) << u"进货单价"_qs + tooBig;
        QTest::newRow("cost") << int(F::Cost) << u"成本单价"_qs + tooBig;
    }
    void figuresPastTheLimits()
    {
        QFETCH(int, column);
        QFETCH(QString, message);
        using F = PurchaseSaver::Refusal::Field;
        const QString barcode = u"6901234567890"_qs;
        PurchaseDraft draft = draftOf(m_db, {{1, "3", "9", "8.5"}});
        // A copy, not a reference: it has to keep the old figures while the setters work on the
        // draft's own line.
        const PurchaseLine before = draft.lines[0];
        // The setters hand back the message to show. The one called depends on the row of the data
        // table.
        const QString refused = F(column) == F::Amount  ? draft.setAmount(0, barcode)
                                : F(column) == F::Price ? draft.setPrice(0, barcode)
                                                        : draft.setCost(0, barcode);
        QCOMPARE(refused, message);
        QCOMPARE(draft.lines[0].amount, before.amount);
        QCOMPARE(draft.lines[0].price, before.price);
        QCOMPARE(draft.lines[0].cost, before.cost);
        QCOMPARE(draft.lines[0].money, before.money);

        (F(column) == F::Amount ? draft.lines[0].amount : F(column) == F::Price ? draft.lines[0].price : draft.lines[0].cost)
            = *Decimal::parse(barcode);
        // The barcode was written straight into the line, past the setters, so check() has to find
        // it without their help.
        const auto refusal = PurchaseSaver::check(draft);
        QVERIFY(refusal);
        QCOMPARE(refusal->message, message);
        QCOMPARE(int(refusal->field), column);
        QCOMPARE(refusal->row, 0);
        // The draft that check() has just refused is saved anyway: save() must run the same checks
        // itself and not rely on its caller.
        const PurchaseSaver::Saved saved = PurchaseSaver::save(m_db, draft, QDate(2025, 3, 9));
        QVERIFY(!saved);
        QCOMPARE(saved.error, message);
        QCOMPARE(number(m_db, u"SELECT count(*) FROM S_BuySlave"_qs), 0.0);
        // Stock 10 and last price 7.5 are the seeded values, so the goods were not touched either.
        QCOMPARE(number(m_db, u"SELECT GoodsStock FROM S_GoodsLib WHERE GoodsLibId = 1"_qs), 10.0);
        QCOMPARE(number(m_db, u"SELECT LastPrice FROM S_GoodsLib WHERE GoodsLibId = 1"_qs), 7.5);

        // The line dialog's boxes say the same before anything is saved.
        PurchaseSaver::LineTexts texts{u"1"_qs, u"2"_qs, u"3"_qs, QString()};
        (F(column) == F::Amount ? texts.amount : F(column) == F::Price ? texts.price : texts.cost) = barcode;
        // The other texts are valid numbers, so the problem reported can only come from the box
        // that got the barcode.
        const auto problem = PurchaseSaver::checkLineTexts(texts);
        QVERIFY(problem);
        QCOMPARE(problem->message, message);
        using T = PurchaseSaver::TextProblem::Field;
        // The dialog's problems have a Field enum separate from the one for refusals, hence the
        // mapping by name instead of a cast.
        QCOMPARE(problem->field, F(column) == F::Amount ? T::Amount : F(column) == F::Price ? T::Price : T::Cost);
    }

    // A goods' 进货单价 or 成本单价 hand-edited to no number (or past any decimal) is refused by the
    // goods' name where the line would take it, never read as 0: the price until one is typed,
    // the cost wherever the line's rule works from it, at filling or when the save reads the goods
    // again. Nothing is stored; a figure typed over it saves.
    void aStoredFigureThatIsNoNumberStopsTheLine_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored"); // an SQL value
        QTest::addColumn<CostRule>("rule");
        QTest::addColumn<bool>("afterFilling"); // the goods changed between filling and saving
        QTest::addColumn<QString>("message");   // empty: saved
        using R = CostRule;
        const QString notNumber = u"不是数字，请检查！"_qs;
        const QString cost = u"BuyNowPrice"_qs;
        const QString price = u"LastPrice"_qs;
        QTest::newRow("cost text") << cost << u"'abc'"_qs << R::WeightedAverage << false << u"绿茶  的成本单价"_qs + notNumber;
        // 9e999 is beyond the range of a double, and SQLite stores it as infinity. That is a way
        // to get an infinite value into the column with plain SQL.
        QTest::newRow("cost +inf") << cost << u"9e999"_qs << R::WeightedAverage << false << u"绿茶  的成本单价"_qs + notNumber;
        QTest::newRow("cost -inf, previous cost") << cost << u"-9e999"_qs << R::PreviousCost << false
                                                  << u"绿茶  的成本单价"_qs + notNumber;
        QTest::newRow("cost past any decimal") << cost << u"1e300"_qs << R::WeightedAverage << false
                                               << u"绿茶  的成本单价数字太大了，整数部分最多9位！"_qs;
        // Past the goods' limits, an average could not hold it: never taken as no cost.
        QTest::newRow("cost 1e30") << cost << u"1e30"_qs << R::WeightedAverage << false
                                   << u"绿茶  的成本单价数字太大了，整数部分最多9位！"_qs;
        QTest::newRow("cost 13 digits, previous cost") << cost << u"6901234567890"_qs << R::PreviousCost << false
                                                       << u"绿茶  的成本单价数字太大了，整数部分最多9位！"_qs;
        // The line was filled from a good cost, so check() passes. The fault shows when save()
        // reads the goods again to work out the average.
        QTest::newRow("cost text after filling") << cost << u"'abc'"_qs << R::WeightedAverage << true
                                                 << u"绿茶  的成本单价"_qs + notNumber;
        // The rule takes the price alone: the goods get it as their cost.
        QTest::newRow("cost text, by purchase price") << cost << u"'abc'"_qs << R::PurchasePrice << false << QString();
        QTest::newRow("price text") << price << u"'abc'"_qs << R::WeightedAverage << false << u"绿茶  的进货单价"_qs + notNumber;
        QTest::newRow("price +inf") << price << u"9e999"_qs << R::WeightedAverage << false << u"绿茶  的进货单价"_qs + notNumber;
    }
    void aStoredFigureThatIsNoNumberStopsTheLine()
    {
        QFETCH(QString, column);
        QFETCH(QString, stored);
        QFETCH(CostRule, rule);
        QFETCH(bool, afterFilling);
        QFETCH(QString, message);
        const bool isCost = column == u"BuyNowPrice"_qs;
        // The value is put into the statement as SQL text and not bound, because the quotes of
        // 'abc' and the overflow of 9e999 must be read by SQLite.
        const QString damage = u"UPDATE S_GoodsLib SET %1 = %2 WHERE GoodsLibId = 1"_qs.arg(column, stored);
        if (!afterFilling)
            QVERIFY(Sql::exec(m_db, damage));
        // Built by hand because draftOf() sets a price on every line, and a typed price would hide
        // the damaged one that the price cases are about.
        PurchaseDraft draft = PurchaseDraft::start(QDate(2025, 3, 9), rule, QString());
        draft.providerId = 1;
        draft.fillLine(0, goodsRow(m_db, 1));
        draft.setAmount(0, u"30"_qs);
        // In the price cases nothing is typed, so the line depends on the stored last price.
        if (isCost)
            draft.setPrice(0, u"9"_qs);
        if (afterFilling)
            QVERIFY(Sql::exec(m_db, damage));
        // Taken after the damage, so a refused save must leave the rows equal to this, damaged
        // figure included.
        const QStringList before = SaleRows(m_db).snapshot();

        const auto refusal = PurchaseSaver::check(draft);
        // check() gets the draft and no connection, so goods changed after filling cannot be
        // noticed here. Those cases must pass now and be refused by save() below.
        if (afterFilling || message.isEmpty()) {
            QVERIFY2(!refusal, qPrintable(refusal ? refusal->message : QString()));
        } else {
            QVERIFY(refusal);
            QCOMPARE(refusal->message, message);
            QCOMPARE(refusal->row, 0);
            QCOMPARE(refusal->field, isCost ? PurchaseSaver::Refusal::Field::Cost : PurchaseSaver::Refusal::Field::Price);
            QVERIFY(isCost ? !draft.lines[0].cost : !draft.lines[0].price); // nothing worked out from it
        }
        const PurchaseSaver::Saved saved = PurchaseSaver::save(m_db, draft, QDate(2025, 3, 9));
        if (message.isEmpty()) {
            QVERIFY2(saved, qPrintable(saved.error));
            // Under the purchase price rule the typed 9 becomes the cost and replaces the 'abc' in
            // the goods row.
            QCOMPARE(number(m_db, u"SELECT BuyNowPrice FROM S_GoodsLib WHERE GoodsLibId = 1"_qs), 9.0);
            return;
        }
        QVERIFY(!saved);
        QCOMPARE(saved.error, message);
        QCOMPARE(SaleRows(m_db).snapshot(), before);

        // Typed over, the stored figure goes nowhere.
        if (isCost)
            draft.setCost(0, u"8.5"_qs);
        else
            draft.setPrice(0, u"9"_qs);
        // The same draft is used again: a refused save must leave it in a state that can be
        // corrected and saved.
        const PurchaseSaver::Saved typed = PurchaseSaver::save(m_db, draft, QDate(2025, 3, 9));
        QVERIFY2(typed, qPrintable(typed.error));
        // 9 in both kinds of case: typed before the first save for a damaged cost, and just above
        // for a damaged price.
        QCOMPARE(number(m_db, u"SELECT LastPrice FROM S_GoodsLib WHERE GoodsLibId = 1"_qs), 9.0);
        if (isCost)
            QCOMPARE(number(m_db, u"SELECT BuyNowPrice FROM S_GoodsLib WHERE GoodsLibId = 1"_qs), 8.5);
    }

    // A goods' stock hand-edited to no number is never moved from 0: the order is refused by the
    // goods' name and nothing is stored.
    void aStockThatIsNoNumberStopsTheOrder_data()
    {
        QTest::addColumn<QString>("stock"); // an SQL value
        QTest::newRow("text") << u"'abc'"_qs;
        QTest::newRow("+inf") << u"9e999"_qs;
        QTest::newRow("-inf") << u"-9e999"_qs;
    }
    void aStockThatIsNoNumberStopsTheOrder()
    {
        QFETCH(QString, stock);
        QVERIFY(Sql::exec(m_db, u"UPDATE S_GoodsLib SET GoodsStock = "_qs + stock + u" WHERE GoodsLibId = 1"_qs));
        const QStringList before = SaleRows(m_db).snapshot();
        // The sound goods 3 comes first and the damaged goods 1 second, so anything already
        // written for the first line has to be gone again. Both costs are typed, which keeps the
        // cost rule out of this test.
        const PurchaseDraft draft = draftOf(m_db, {{3, "2", "1", "1"}, {1, "10", "9", "8.5"}});
        // The draft itself is in order. The stock is a matter for save(), which has to add to it.
        QVERIFY(!PurchaseSaver::check(draft));
        const PurchaseSaver::Saved saved = PurchaseSaver::save(m_db, draft, QDate(2025, 3, 9));
        QVERIFY(!saved);
        QCOMPARE(saved.error, u"绿茶  的目前库存不是数字，请检查！"_qs);
        QCOMPARE(SaleRows(m_db).snapshot(), before);
    }

    // Numbers of the day follow each other after orders of earlier days; a goods on two lines
    // gets both quantities and the later line's price and cost; a NULL stock ends at the quantity.
    void saveStoresTheWholeOrder()
    {
        // Number 0007 of the day before: the next order must be 0001 of its own day and not 0008.
        Sql::exec(m_db, u"INSERT INTO S_BuyMaster (BuyNo, BuyMoney) VALUES ('202503080007', 1)"_qs);
        const PurchaseDraft first = draftOf(m_db, {{1, "30", "9", nullptr}, {3, "2.5", "1.333", "1.5"}, {1, "5", "9.9", "9.2"}});
        const PurchaseSaver::Saved saved = PurchaseSaver::save(m_db, first, QDate(2025, 3, 9));
        QVERIFY2(saved, qPrintable(saved.error));
        QCOMPARE(saved.buyNo, u"202503090001"_qs);
        // 270 + 3.33 (3.3325 once rounded) + 49.5
        QCOMPARE(saved.buyMoney, *Decimal::parse(u"322.83"_qs));
        QCOMPARE(number(m_db, u"SELECT BuyMoney FROM S_BuyMaster WHERE BuyNo = ?"_qs, {saved.buyNo}), 322.83);
        // 10 in stock + 30 + 5 from the two lines.
        QCOMPARE(number(m_db, u"SELECT GoodsStock FROM S_GoodsLib WHERE GoodsLibId = 1"_qs), 45.0);
        QCOMPARE(number(m_db, u"SELECT LastPrice FROM S_GoodsLib WHERE GoodsLibId = 1"_qs), 9.9);
        QCOMPARE(number(m_db, u"SELECT BuyNowPrice FROM S_GoodsLib WHERE GoodsLibId = 1"_qs), 9.2);
        QCOMPARE(number(m_db, u"SELECT GoodsStock FROM S_GoodsLib WHERE GoodsLibId = 3"_qs), 2.5);
        QCOMPARE(number(m_db, u"SELECT count(*) FROM S_BuySlave WHERE BuyNo = ?"_qs, {saved.buyNo}), 3.0);
        const QSqlRecord header = Sql::record(m_db, u"SELECT * FROM S_BuyMaster WHERE BuyNo = ?"_qs, {saved.buyNo}).value();
        QCOMPARE(header.value(u"StrDef1"_qs).toString(), u"0.00"_qs);
        // The pay date comes from the day the draft was started and is stored with a midnight
        // time. Loading cuts it back to the date, as the last check of this test shows.
        QCOMPARE(header.value(u"StrDef2"_qs).toString(), u"2025-03-09 00:00:00"_qs);
        QCOMPARE(header.value(u"GProviderID"_qs).toInt(), 1);

        PurchaseDraft unpaid = draftOf(m_db, {{2, "0", "0", "0"}});
        // Blanks count as no pay date and must be stored as NULL, not as text.
        unpaid.payDate = u"  "_qs;
        const PurchaseSaver::Saved second = PurchaseSaver::save(m_db, unpaid, QDate(2025, 3, 9));
        QVERIFY2(second, qPrintable(second.error));
        QCOMPARE(second.buyNo, u"202503090002"_qs);
        QCOMPARE(number(m_db, u"SELECT count(*) FROM S_BuyMaster WHERE BuyNo = ? AND StrDef2 IS NULL"_qs, {second.buyNo}), 1.0);
        QCOMPARE(number(m_db, u"SELECT GoodsStock FROM S_GoodsLib WHERE GoodsLibId = 2"_qs), 0.0);

        // The order read back as the editor shows it.
        const auto loaded = PurchaseDraft::loadSaved(m_db, saved.buyNo);
        QVERIFY(loaded);
        QCOMPARE(loaded.value().lines.size(), 3);
        // Lines come back in the order they were entered, so index 1 is goods 3 again.
        QCOMPARE(loaded.value().lines[1].goodsNo, u"A3"_qs);
        QCOMPARE(*loaded.value().lines[1].amount, *Decimal::parse(u"2.5"_qs));
        QCOMPARE(loaded.value().payDate, u"2025-03-09"_qs);
    }

    // The editor proposed costs from the stock it saw; another station has since brought 10 in
    // at 10 (20 at 9.00 now). The save works the average out again from the stored goods, line
    // after line: 30 at 9 on 20 at 9.00 gives 9.00, then 10 at 11 on 50 at 9.00 gives 9.33.
    void proposedCostFollowsTheStoredGoods()
    {
        const PurchaseDraft draft = draftOf(m_db, {{1, "30", "9", nullptr}, {1, "10", "11", nullptr}});
        QCOMPARE(draft.lines[0].cost->shortestText(), u"8.75"_qs);
        // Both lines were filled from the same 10 at 8, so the second proposal does not know of
        // the first: (80 + 110) / 20 = 9.5.
        QCOMPARE(draft.lines[1].cost->shortestText(), u"9.5"_qs);
        // Done after the draft was built, so that the figures noted in its lines are out of date
        // when it is saved.
        QVERIFY(Sql::exec(m_db, u"UPDATE S_GoodsLib SET GoodsStock = 20, BuyNowPrice = 9 WHERE GoodsLibId = 1"_qs));
        const PurchaseSaver::Saved saved = PurchaseSaver::save(m_db, draft, QDate(2025, 3, 9));
        QVERIFY2(saved, qPrintable(saved.error));
        // (50 × 9 + 10 × 11) / 60 = 560 / 60 = 9.333…, rounded to 9.33. Saving the costs as
        // proposed would have stored 9.5.
        QCOMPARE(number(m_db, u"SELECT BuyNowPrice FROM S_GoodsLib WHERE GoodsLibId = 1"_qs), 9.33);
        QCOMPARE(number(m_db, u"SELECT GoodsStock FROM S_GoodsLib WHERE GoodsLibId = 1"_qs), 60.0);
    }

    // A saved line out: total and stock down by the line, price and cost stay.
    void deleteSavedLine()
    {
        const PurchaseSaver::Saved saved
            = PurchaseSaver::save(m_db, draftOf(m_db, {{1, "30", "9", nullptr}, {3, "2", "1.11", "1"}}), QDate(2025, 3, 9));
        QVERIFY(saved);
        const auto ids = PurchaseSaver::lineIds(m_db, saved.buyNo);
        QVERIFY(ids);
        QVERIFY(PurchaseSaver::deleteSavedLine(m_db, ids.value().at(0)));
        // 270 + 2.22 less the deleted line's 270.
        QCOMPARE(number(m_db, u"SELECT BuyMoney FROM S_BuyMaster WHERE BuyNo = ?"_qs, {saved.buyNo}), 2.22);
        QCOMPARE(number(m_db, u"SELECT GoodsStock FROM S_GoodsLib WHERE GoodsLibId = 1"_qs), 10.0);
        // The stock is back at 10, but the average of 8.75 is not turned back to 8.
        QCOMPARE(number(m_db, u"SELECT BuyNowPrice FROM S_GoodsLib WHERE GoodsLibId = 1"_qs), 8.75);
        QCOMPARE(number(m_db, u"SELECT LastPrice FROM S_GoodsLib WHERE GoodsLibId = 1"_qs), 9.0);
        QCOMPARE(PurchaseSaver::lineIds(m_db, saved.buyNo).value(), QList<int>{ids.value().at(1)});

        // A failing step keeps the line, the total and the stock.
        QVERIFY(Sql::exec(m_db, u"CREATE TEMP TRIGGER refuse BEFORE DELETE ON S_BuySlave BEGIN SELECT RAISE(ABORT, 'refused'); END"_qs));
        // The trigger stops the delete of the line itself. Total and stock must then still include
        // it, whatever the order of the steps.
        QVERIFY(!PurchaseSaver::deleteSavedLine(m_db, ids.value().at(1)));
        QCOMPARE(number(m_db, u"SELECT BuyMoney FROM S_BuyMaster WHERE BuyNo = ?"_qs, {saved.buyNo}), 2.22);
        QCOMPARE(number(m_db, u"SELECT GoodsStock FROM S_GoodsLib WHERE GoodsLibId = 3"_qs), 2.0);
    }

    // The last goods update fails: nothing of the order stays, and saving again works.
    void failedSaveLeavesNothing()
    {
        // RAISE(ABORT) takes back the failing statement alone and leaves the transaction open. The
        // empty tables below therefore show that save() rolls back the rest. Goods 3 is on the
        // second line, behind an update of goods 1 that would succeed.
        QVERIFY(Sql::exec(m_db, u"CREATE TEMP TRIGGER refuse BEFORE UPDATE ON S_GoodsLib WHEN new.GoodsLibId = 3 "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END"_qs));
        const PurchaseDraft draft = draftOf(m_db, {{1, "30", "9", nullptr}, {3, "2", "1", "1"}});
        const PurchaseSaver::Saved failed = PurchaseSaver::save(m_db, draft, QDate(2025, 3, 9));
        QVERIFY(!failed);
        QVERIFY2(failed.error.contains(u"refused"_qs), qPrintable(failed.error));
        QCOMPARE(PurchaseSaver::failureText(u"refused"_qs), u"无法保存。\n\r\n\r"_qs + Database::errorText(u"refused"_qs));
        QCOMPARE(number(m_db, u"SELECT count(*) FROM S_BuyMaster"_qs), 0.0);
        QCOMPARE(number(m_db, u"SELECT count(*) FROM S_BuySlave"_qs), 0.0);
        QCOMPARE(number(m_db, u"SELECT GoodsStock FROM S_GoodsLib WHERE GoodsLibId = 1"_qs), 10.0);
        QCOMPARE(number(m_db, u"SELECT BuyNowPrice FROM S_GoodsLib WHERE GoodsLibId = 1"_qs), 8.0);
        QVERIFY(Sql::exec(m_db, u"DROP TRIGGER refuse"_qs));
        const PurchaseSaver::Saved again = PurchaseSaver::save(m_db, draft, QDate(2025, 3, 9));
        QVERIFY2(again, qPrintable(again.error));
        // The failed order has used up no number, so the second try still gets the first of the
        // day.
        QCOMPARE(again.buyNo, u"202503090001"_qs);
        QCOMPARE(number(m_db, u"SELECT GoodsStock FROM S_GoodsLib WHERE GoodsLibId = 1"_qs), 40.0);
    }

    // Two connections save at once: two numbers, and the stock has both.
    void twoConnectionsGetTwoNumbers()
    {
        // The path is fetched before the thread starts, so both connections open the same database
        // file.
        const QString path = Database::filePath();
        const PurchaseDraft draft = draftOf(m_db, {{1, "1", "9", nullptr}});
        const int each = 15;
        QStringList numbers;
        // Written by the other thread and read here after wait() has succeeded, when that thread
        // has finished.
        QString otherError;
        QThread *other = QThread::create([&] {
            const QString name = u"other-station"_qs;
            // A Qt SQL connection may be used only in the thread that opened it, so the second
            // station opens and closes its own here.
            if (!Database::openNamed(name, path, Database::Journal::Wal)) {
                otherError = u"open"_qs;
                return;
            }
            {
                // The inner block ends the life of this handle before closeNamed(), since a
                // connection must have no handles left when it is removed. The false keeps
                // database() from opening it by itself.
                QSqlDatabase db = QSqlDatabase::database(name, false);
                for (int n = 0; n < each; ++n) {
                    const PurchaseSaver::Saved saved = PurchaseSaver::save(db, draft, QDate(2025, 3, 9));
                    if (!saved)
                        otherError = saved.error;
                }
            }
            Database::closeNamed(name);
        });
        other->start();
        for (int n = 0; n < each; ++n) {
            const PurchaseSaver::Saved saved = PurchaseSaver::save(m_db, draft, QDate(2025, 3, 9));
            QVERIFY2(saved, qPrintable(saved.error));
            numbers << saved.buyNo;
        }
        QVERIFY(other->wait(120000));
        delete other;
        QVERIFY2(otherError.isEmpty(), qPrintable(otherError));
        // 15 orders from each side must give 30 different numbers; one handed out twice would make
        // this smaller.
        QCOMPARE(number(m_db, u"SELECT count(DISTINCT BuyNo) FROM S_BuyMaster"_qs), double(2 * each));
        // The highest number ends in 0030, so 30 orders left no gap. Twelve digits fit a double
        // exactly, which makes the comparison exact.
        QCOMPARE(number(m_db, u"SELECT max(BuyNo) FROM S_BuyMaster"_qs), 202503090030.0);
        QCOMPARE(number(m_db, u"SELECT GoodsStock FROM S_GoodsLib WHERE GoodsLibId = 1"_qs), 10.0 + 2 * each);
    }

    // Changes the header of a saved order and loads the order anew, so the values compared come
    // from the database and not from the changed object. An emptied pay date must return empty and
    // be labelled as unpaid.
    void headerChange()
    {
        const PurchaseSaver::Saved saved = PurchaseSaver::save(m_db, draftOf(m_db, {{1, "1", "9", nullptr}}), QDate(2025, 3, 9));
        QVERIFY(saved);
        PurchaseDraft loaded = PurchaseDraft::loadSaved(m_db, saved.buyNo).value();
        loaded.payDate.clear();
        loaded.providerId = 2;
        loaded.remark = u"月结"_qs;
        QVERIFY(loaded.saveHeaderChange(m_db));
        const PurchaseDraft again = PurchaseDraft::loadSaved(m_db, saved.buyNo).value();
        QCOMPARE(again.payDate, QString());
        QCOMPARE(again.providerId, 2);
        QCOMPARE(again.remark, u"月结"_qs);
        QCOMPARE(PurchaseDraft::payLabel(again.payDate), u"未付款"_qs);
        QCOMPARE(PurchaseDraft::payLabel(u"2025-03-10"_qs), u"已付款"_qs);
    }

    void costRuleFile_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<CostRule>("rule");
        // No text means that no file is written, so loading has to manage without one.
        QTest::newRow("missing") << QString() << CostRule::WeightedAverage;
        QTest::newRow("3") << u"3"_qs << CostRule::PreviousCost;
        // A number outside the rules and a text both fall back to the weighted average instead of
        // failing.
        QTest::newRow("outside") << u"7"_qs << CostRule::WeightedAverage;
        QTest::newRow("text") << u"abc"_qs << CostRule::WeightedAverage;
    }
    void costRuleFile()
    {
        QFETCH(QString, stored);
        QFETCH(CostRule, rule);
        const QString path = m_folder->file(PurchaseDraft::costConfigFileName());
        if (!stored.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[COST]\nDefaultStyle=" + stored.toLatin1() + "\n");
        }
        QCOMPARE(PurchaseDraft::loadCostRule(path), rule);
        // In the first row this also has to create the file; in the others it replaces what was
        // there, valid or not.
        QVERIFY(PurchaseDraft::saveCostRule(path, CostRule::Manual));
        QCOMPARE(PurchaseDraft::loadCostRule(path), CostRule::Manual);
    }

    // A supplier with purchases stays; an empty one saves; a deleted one leaves the choices.
    void suppliers()
    {
        // draftOf() buys from supplier 1, which is what blocks the removal in the next step.
        QVERIFY(PurchaseSaver::save(m_db, draftOf(m_db, {{1, "1", "9", nullptr}}), QDate(2025, 3, 9)));
        QCOMPARE(ProviderBook::remove(m_db, 1), ProviderBook::Removal::HasPurchases);
        // Id 0 asks for a new supplier, and no field is required. The id returned must lie beyond
        // the two seeded ones.
        const auto empty = ProviderBook::save(m_db, 0, {});
        QVERIFY(empty);
        QVERIFY(empty.value() > 2);
        const auto choices = ProviderBook::choices(m_db);
        QVERIFY(choices);
        QCOMPARE(choices.value().size(), 3);
        // A choice pairs the id with number and name joined without a space, here P1 and 茶厂.
        QCOMPARE(choices.value().at(1), qMakePair(1, u"P1茶厂"_qs));
        QCOMPARE(ProviderBook::remove(m_db, 2), ProviderBook::Removal::Deleted);
        QCOMPARE(ProviderBook::choices(m_db).value().size(), 2);
        // With an existing id the same call changes the supplier. The long remark must not keep
        // the new name from being stored.
        QVERIFY(ProviderBook::save(m_db, empty.value(), {{u"GProviderName"_qs, u"新厂"_qs}, {u"GRemark"_qs, QString(16000, u'x')}}));
        QCOMPARE(ProviderBook::load(m_db, empty.value()).value().value(u"GProviderName"_qs).toString(), u"新厂"_qs);
    }
};

// Runs the tests under QCoreApplication, without a display. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPurchaseSaver)
#include "test_purchase_saver.moc"
