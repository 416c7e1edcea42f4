/*
 * Runs sales through their whole life against a real database in a temporary folder and checks
 * that money, stock and points agree at each step. Typed text goes two ways: draftOf() puts it
 * through SaleDraft and SaleSaver, and windowLine() builds the line that SavedSaleLines adds or
 * changes later. SaleBook then lists, pays or deletes the sale. The tests share the database
 * handle and row helper that init() sets up anew for each run. Expected figures are exact
 * decimals, or doubles read straight from the tables.
 */
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/Sql.h"
#include "trade/GoodsRules.h"
#include "trade/RetailConfig.h"
#include "trade/SaleBook.h"
#include "trade/SaleDraft.h"
#include "trade/SaleNumbers.h"
#include "trade/SaleSaver.h"
#include "trade/SavedSaleLines.h"

#include "SaleFixture.h"
#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QRandomGenerator>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

using SavedSaleLines::Line;

namespace {

// One fixed day goes to the draft, the line edits and the payment, so none of those calls is given
// the clock's date.
const QDate today(2026, 12, 12);

// For figures written in the tests themselves. One that does not parse is a mistake in the test,
// and qFatal ends the program before the empty result is dereferenced.
Decimal dec(const QString &text)
{
    const auto parsed = Decimal::parse(text);
    if (!parsed)
        qFatal("unparsable %s", qPrintable(text));
    return *parsed;
}

Decimal dec(const char *text)
{
    return dec(QString::fromLatin1(text));
}

// A line as typed into the sale editor: goods, then price, quantity and discount.
struct Typed {
    // Brace initialisers follow the order of the fields, with the quantity before the price: {1,
    // "3", "10", ""} is three pieces of goods 1 at 10 without discount.
    int goods;
    QString amount;
    QString price;
    QString discount; // empty: none
};

// The whole row is fetched because SaleDraft::fillLine takes its goods data from it. The goods
// must have been inserted by the test beforehand.
QSqlRecord goodsRow(QSqlDatabase db, int id)
{
    return Sql::record(db, QStringLiteral("SELECT * FROM S_GoodsLib WHERE GoodsLibId = ?"), {id}).value();
}

// The window's line for the same typing, as 追加/修改已销售商品 would store it.
Line windowLine(const QString &saleNo, const Typed &typed, const Decimal &points, const Decimal &unitCost)
{
    Line line;
    line.saleNo = saleNo;
    line.goodsId = typed.goods;
    // The parse results are dereferenced unchecked, so quantity, price and a discount that is not
    // empty must be readable numbers.
    line.quantity = *SaleDraft::parseCurrency(typed.amount);
    line.price = *SaleDraft::parsePrice(typed.price);
    if (!typed.discount.isEmpty())
        line.discount = *SaleDraft::parseCurrency(typed.discount);
    // The money is worked out from the typed text, not from the parsed fields above. It may come
    // out invalid when the product is too large; the overflow test relies on such a line being
    // built and then refused on saving.
    line.money = SavedSaleLines::lineMoney(typed.amount, typed.price, typed.discount);
    line.points = points;
    line.unitCost = unitCost;
    line.priceFormat = QStringLiteral("0.000");
    return line;
}

} // namespace

class TestSaleArithmetic : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;
    // A copy of the shared connection. While it is held Qt regards the connection as in use, so
    // cleanup() has to drop it before closing.
    QSqlDatabase m_db;
    std::unique_ptr<SaleRows> m_rows;

    // Builds a draft for customer 1 by the same calls an editor makes for each cell. Returns false
    // at the first edit that is not Applied, leaving the draft partly filled. An empty list gives
    // a draft without lines.
    bool draftOf(const QList<Typed> &typed, SaleDraft &draft)
    {
        const auto customer = SaleCustomer::load(m_db, 1);
        draft = SaleDraft::start(RetailConfig(), today, true, customer.value(), QString());
        // Whatever lines a new draft starts with are dropped, so that row numbers match positions
        // in the typed list.
        draft.lines.clear();
        for (const Typed &t : typed) {
            const int row = draft.appendLine();
            // fillLine puts in the goods' own price, so the typed price has to be set after it or
            // it would be lost.
            draft.fillLine(row, goodsRow(m_db, t.goods), QString());
            if (draft.setPrice(row, t.price) != SaleDraft::Edit::Applied || draft.setAmount(row, t.amount) != SaleDraft::Edit::Applied)
                return false;
            if (!t.discount.isEmpty() && draft.setDiscount(row, t.discount) != SaleDraft::Edit::Applied)
                return false;
        }
        return true;
    }
    Decimal stored(const QString &sql, const QVariantList &args = {}) const
    {
        // A value that cannot be read as a decimal becomes -999999, a figure no test expects, so
        // the comparison fails and shows it.
        return Decimal::fromStored(m_rows->value(sql, args), Decimal::maxScale).value_or(Decimal::fromInt(-999999));
    }
    Decimal saleMoney(const QString &saleNo) const
    {
        return stored(QStringLiteral("SELECT SaleMoney FROM S_SaleMaster WHERE SaleNo = ?"), {saleNo});
    }
    // Everything a sale moves outside its own rows, and whether any sale is left.
    QStringList book() const
    {
        // The result is a list of texts, compared as a whole and without any tolerance: a stock
        // that comes back off in a late digit counts as a difference. Goods are sorted by id to
        // keep the order stable between two calls.
        QStringList out;
        for (const QSqlRecord &r : Sql::rows(m_db, QStringLiteral("SELECT GoodsLibId, GoodsStock, SaleAmount FROM S_GoodsLib ORDER BY 1")))
            out << QStringLiteral("goods %1: stock %2 sold %3").arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString());
        for (const QSqlRecord &r : Sql::rows(m_db, QStringLiteral("SELECT NowPoint, totalPoint FROM S_CustomInfo")))
            out << QStringLiteral("points %1 / %2").arg(r.value(0).toString(), r.value(1).toString());
        for (const char *table : {"S_SaleMaster", "S_SaleSlave", "S_RECIEVELIST"})
            out << QLatin1String(table) + QLatin1Char(' ')
                       + m_rows->value(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toString();
        return out;
    }

private slots:
    // Qt Test calls this before each test function and again for each data row, so every run
    // starts with an empty set of sales and one customer holding 50 current and 120 total points.
    void init()
    {
        m_folder = std::make_unique<TempProgramFolder>();
        QVERIFY(startDataModule(*m_folder));
        m_db = Database::connection();
        m_rows = std::make_unique<SaleRows>(m_db);
        QVERIFY(m_rows->customer(1, QStringLiteral("张三"), 50, 120));
    }
    // The order matters: the row helper and the handle both refer to the connection and go before
    // closeAll(), and the folder goes last, once nothing uses the database any more.
    void cleanup()
    {
        m_rows.reset();
        m_db = {};
        Database::closeAll();
        DM_ADOConn().reset();
        m_folder.reset();
    }

    // Each amount lies just below its half in binary; every window must show the cents typed.
    void halvesGiveTheSameCentsEverywhere_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("cents");
        QTest::newRow("1 × 1.005") << "1" << "1.005" << "" << "1.01";
        QTest::newRow("a return of 320.275") << "-1" << "320.275" << "" << "-320.28";
        QTest::newRow("discount 0.575") << "1" << "1" << "0.575" << "0.58";
        QTest::newRow("discount 0.145") << "1" << "1" << "0.145" << "0.15";
        QTest::newRow("2.135 pieces") << "2.135" << "1" << "" << "2.14";
    }
    void halvesGiveTheSameCentsEverywhere()
    {
        QFETCH(QString, amount);
        QFETCH(QString, price);
        QFETCH(QString, discount);
        QFETCH(QString, cents);
        // The sale will hold the line once and then twice. Two lines of 1.005 must give 1.01 +
        // 1.01 = 2.02; rounding their sum instead would give 2.01.
        const Decimal one = dec(cents);
        const Decimal two = one + one;
        QVERIFY(m_rows->goods(1, QStringLiteral("G1"), 500, 0, price.toDouble(), 0.5, 0, 3));
        const Typed typed{1, amount, price, discount};

        // The editor's and the window's calculation are compared before anything is stored, so a
        // rounding difference shows up here and not as a wrong total later.
        QCOMPARE(SaleDraft::calcLineMoney(amount, price, discount), one);
        QCOMPARE(SavedSaleLines::lineMoney(amount, price, discount), one);

        SaleDraft draft;
        QVERIFY(draftOf({typed}, draft));
        QCOMPARE(draft.total(), one);
        const SaleSaver::Saved saved = SaleSaver::save(m_db, draft);
        QVERIFY2(saved.ok, qPrintable(saved.error));
        QCOMPARE(saleMoney(saved.saleNo), one);

        const Line line = windowLine(saved.saleNo, typed, Decimal(), dec(QStringLiteral("0.5")));
        const auto added = SavedSaleLines::saveAddedLine(m_db, line, today);
        QVERIFY2(added.ok, qPrintable(added.error));
        QCOMPARE(saleMoney(saved.saleNo), two);
        // Saving the line again with the same values must leave the total at two. If the old money
        // were not taken off first, it would rise to three times the line.
        QVERIFY(SavedSaleLines::saveChangedLine(m_db, added.lineId, line, today).ok);
        QCOMPARE(saleMoney(saved.saleNo), two);

        RecordTableModel list;
        list.setColumns({GridColumn::money(QStringLiteral("SaleMoney"), QStringLiteral("销售金额")).withSum()});
        const SaleBook::Statement listed = SaleBook::listStatement({});
        QVERIFY(list.load(m_db, listed.sql, listed.args));
        QCOMPARE(list.displayText(0, 0), two.toText(2));
        QCOMPARE(list.sumText(0), two.toText(2));
        RecordTableModel lines;
        lines.setColumns({GridColumn::money(QStringLiteral("SaleSlaveMoney"), QStringLiteral("销售金额")).withSum()});
        const SaleBook::Statement shown = SaleBook::linesStatement(saved.saleNo);
        QVERIFY(lines.load(m_db, shown.sql, shown.args));
        QCOMPARE(lines.displayText(0, 0), one.toText(2));
        QCOMPARE(lines.displayText(1, 0), one.toText(2));
        QCOMPARE(lines.sumText(0), two.toText(2));

        // The amount owed travels as a double, as markPaid() takes it. Both the question's text
        // and the stored receipt must still show the exact cents, such as 2.02.
        const double owed = m_rows->number(QStringLiteral("SELECT NOTRECIEVEMONEY FROM S_SaleMaster"));
        QVERIFY(SaleBook::markPaidQuestion(owed).endsWith(two.shortestText()));
        QVERIFY(SaleBook::markPaid(m_db, saved.saleNo, owed, today).ok());
        QCOMPARE(stored(QStringLiteral("SELECT RECIEVEMONEY FROM S_RECIEVELIST")), two);

        QVERIFY(SavedSaleLines::deleteLine(m_db, added.lineId, today).ok);
        QCOMPARE(saleMoney(saved.saleNo), one);
        // One line is left, so the stock is short by one quantity: 497.865 for 2.135 pieces, and
        // 501 for the return of one.
        QCOMPARE(stored(QStringLiteral("SELECT GoodsStock FROM S_GoodsLib")), Decimal::fromInt(500) - dec(amount));
        QVERIFY(SaleBook::deleteSale(m_db, saved.saleNo).ok());
        QCOMPARE(m_rows->number(QStringLiteral("SELECT GoodsStock FROM S_GoodsLib")), 500.0);
        QCOMPARE(m_rows->number(QStringLiteral("SELECT SaleAmount FROM S_GoodsLib")), 0.0);
    }

    // Random sales saved, changed line by line and deleted again leave no trace; returns added to
    // a saved sale are in negativePointsMoveAsTheyAreBooked.
    void saveChangeDeleteReturnsEverything()
    {
        QVERIFY(m_rows->goods(1, QStringLiteral("G1"), 500, 0, 1.005, 3.333, 1, 3));
        QVERIFY(m_rows->goods(2, QStringLiteral("G2"), 99852.469, 10.5, 320.275, 6, 0.5, 3));
        // This one starts with no stock, so selling it takes the stock below zero, and the save is
        // still expected to succeed.
        QVERIFY(m_rows->goods(3, QStringLiteral("G3"), 0, 0, 12.5, 0, 2, 2));
        const QStringList start = book();
        const QStringList amounts{u"1"_qs, u"1.996"_qs, u"2.135"_qs, u"3"_qs, u"0.5"_qs, u"10"_qs, u"-1"_qs, u"-2.125"_qs};
        const QStringList prices{u"1.005"_qs, u"320.275"_qs, u"12.5"_qs, u"0.145"_qs, u"7.77"_qs};
        // The empty text stands twice so that two picks in five carry no discount.
        const QStringList discounts{u""_qs, u""_qs, u"0.575"_qs, u"0.145"_qs, u"0.88"_qs};
        // Both lists are indexed by goods id, so entry 0 is only a filler. The other entries must
        // match the points and costs given to the goods above.
        const QList<Decimal> pointsPerPiece{Decimal(), dec("1"), dec("0.5"), dec("2")};
        const QList<Decimal> costs{Decimal(), dec("3.333"), dec("6"), Decimal()};

        // Each seed gives the same sale on every run, and the failure message at the end names it.
        // The database is kept between seeds, so each one also starts from what the previous one
        // left.
        for (quint32 seed = 1; seed <= 40; ++seed) {
            QRandomGenerator random(seed);
            const auto pick = [&](const QStringList &from) { return from.at(int(random.bounded(quint32(from.size())))); };
            const auto goods = [&] { return 1 + int(random.bounded(3u)); };
            QList<Typed> typed;
            const int count = 1 + int(random.bounded(4u));
            for (int i = 0; i < count; ++i)
                typed << Typed{goods(), pick(amounts), pick(prices), pick(discounts)};
            SaleDraft draft;
            QVERIFY(draftOf(typed, draft));
            // About one sale in three gets a whole-order total without cents. Returns can bring a
            // draft to zero or below, and those are left as they are.
            if (random.bounded(3u) == 0 && draft.total().signum() > 0)
                QVERIFY(draft.applyBatchTotal(draft.total().rounded(0)));
            const SaleSaver::Saved saved = SaleSaver::save(m_db, draft);
            QVERIFY2(saved.ok, qPrintable(saved.error));
            const QString saleNo = saved.saleNo;

            const int changes = int(random.bounded(4u));
            for (int i = 0; i < changes; ++i) {
                const QList<int> ids = SavedSaleLines::lineIds(m_db, saleNo).value();
                const int id = ids.at(int(random.bounded(quint32(ids.size()))));
                const QSqlRecord old = SavedSaleLines::loadLine(m_db, id).value();
                const int goodsId = old.value(QStringLiteral("GoodsLibId")).toInt();
                const bool wasReturn = old.value(QStringLiteral("SaleSlaveAmount")).toDouble() < 0;
                QString amount = pick(amounts);
                // A changed line keeps its sign, so a sale stays a sale and a return stays a
                // return. For a return a picked "3" becomes "-3"; for a sale "-2.125" becomes
                // "2.125".
                if ((amount.startsWith(QLatin1Char('-'))) != wasReturn)
                    amount = wasReturn ? QLatin1Char('-') + amount : amount.mid(1);
                const Typed t{goodsId, amount, pick(prices), pick(discounts)};
                // A return keeps the points already stored on its line. A sale line gets them anew
                // from the quantity: 2.135 pieces of goods 2 at 0.5 points give 1.0675, rounded to
                // 1.07.
                const Decimal points = wasReturn ? SaleNumbers::stored(old.value(QStringLiteral("SaleSlavePoint")))
                                                 : (pointsPerPiece.at(goodsId) * dec(amount)).rounded(2);
                const Line line = windowLine(saleNo, t, points, costs.at(goodsId));
                const auto changed = SavedSaleLines::saveChangedLine(m_db, id, line, today);
                QVERIFY2(changed.ok, qPrintable(changed.error));
            }
            if (random.bounded(2u) == 0) {
                const int goodsId = goods();
                // The minus sign is stripped, so the lines added here are sales only.
                const Typed t{goodsId, pick(amounts).remove(QLatin1Char('-')), pick(prices), pick(discounts)};
                const Line line = windowLine(saleNo, t, (pointsPerPiece.at(goodsId) * dec(t.amount)).rounded(2), costs.at(goodsId));
                const auto added = SavedSaleLines::saveAddedLine(m_db, line, today);
                QVERIFY2(added.ok, qPrintable(added.error));
            }

            if (random.bounded(2u) == 0) {
                // 删除已销售商品 line by line: the sale's own totals go back to nothing first.
                const QList<int> ids = SavedSaleLines::lineIds(m_db, saleNo).value();
                for (const int id : ids) {
                    const auto deleted = SavedSaleLines::deleteLine(m_db, id, today);
                    QVERIFY2(deleted.ok, qPrintable(deleted.error));
                }
                QCOMPARE(saleMoney(saleNo), Decimal());
                QCOMPARE(stored(QStringLiteral("SELECT mrefDef1 FROM S_SaleMaster WHERE SaleNo = ?"), {saleNo}), Decimal());
            }
            // This runs whether or not the lines were deleted one by one, so a sale without lines
            // must be deletable too, and deleting it must not give stock or points back twice.
            QVERIFY(SaleBook::deleteSale(m_db, saleNo).ok());
            QVERIFY2(book() == start, qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(book().join(QStringLiteral("; ")))));
        }
    }

    // A return takes its points whichever way it comes: saved with the sale, added later or
    // deleted again, and a re-save that changes only the remark moves nothing.
    void negativePointsMoveAsTheyAreBooked()
    {
        QVERIFY(m_rows->goods(1, QStringLiteral("G1"), 500, 0, 10, 6, 2, 2));
        const double nowBefore = m_rows->number(QStringLiteral("SELECT NowPoint FROM S_CustomInfo"));
        const double totalBefore = m_rows->number(QStringLiteral("SELECT totalPoint FROM S_CustomInfo"));
        SaleDraft draft;
        QVERIFY(draftOf({{1, u"3"_qs, u"10"_qs, u""_qs}, {1, u"-1"_qs, u"10"_qs, u""_qs}}, draft));
        QCOMPARE(draft.lines[1].points, dec("-2"));
        const SaleSaver::Saved saved = SaleSaver::save(m_db, draft);
        QVERIFY(saved.ok);
        // Three pieces at 2 points less one returned piece make 6 - 2 = 4, added to the 50 the
        // customer began with.
        QCOMPARE(m_rows->number(QStringLiteral("SELECT NowPoint FROM S_CustomInfo")), 54.0);
        // The return was typed second, so it is the second line id of the sale.
        const int returnLine = SavedSaleLines::lineIds(m_db, saved.saleNo).value().at(1);
        Line line = windowLine(saved.saleNo, {1, u"-1"_qs, u"10"_qs, u""_qs}, dec("-2"), dec("6"));
        // Saving twice shows that the points do not creep: taking off the old -2 and booking the
        // new -2 must cancel out each time.
        for (int resave = 0; resave < 2; ++resave) {
            line.remark = QStringLiteral("退货%1").arg(resave);
            QVERIFY(SavedSaleLines::saveChangedLine(m_db, returnLine, line, today).ok);
            QCOMPARE(m_rows->number(QStringLiteral("SELECT NowPoint FROM S_CustomInfo")), 54.0);
            QCOMPARE(m_rows->number(QStringLiteral("SELECT totalPoint FROM S_CustomInfo")), 124.0);
        }
        // The same return is booked as a further line and takes 2 more points. Deleting the first
        // return then gives its 2 back, which leads to 54 again.
        QVERIFY(SavedSaleLines::saveAddedLine(m_db, line, today).ok);
        QCOMPARE(m_rows->number(QStringLiteral("SELECT NowPoint FROM S_CustomInfo")), 52.0);
        QVERIFY(SavedSaleLines::deleteLine(m_db, returnLine, today).ok);
        QCOMPARE(m_rows->number(QStringLiteral("SELECT NowPoint FROM S_CustomInfo")), 54.0);
        // Whatever the edits, deleting the sale leaves the customer where it was.
        QVERIFY(SaleBook::deleteSale(m_db, saved.saleNo).ok());
        QCOMPARE(m_rows->number(QStringLiteral("SELECT NowPoint FROM S_CustomInfo")), nowBefore);
        QCOMPARE(m_rows->number(QStringLiteral("SELECT totalPoint FROM S_CustomInfo")), totalBefore);
    }

    // 99999.9999 × 99999.9999 × 0.8765 is more money than a line can hold.
    void overflowingLineIsRefusedAndNothingStored()
    {
        QVERIFY(m_rows->goods(1, QStringLiteral("G1"), 500, 0, 10, 6, 1, 4));
        SaleDraft draft;
        QVERIFY(draftOf({{1, u"1"_qs, u"99999.9999"_qs, u""_qs}}, draft));
        // Typed at the cell, a money past the limits is refused there and the line kept.
        const SaleLine typed = draft.lines[0];
        // The money would be 9999999980.00000001, a figure that can still be calculated but is
        // over the limit. The edit is refused as BeyondLimits and the cell keeps what it had.
        QCOMPARE(draft.setAmount(0, QStringLiteral("99999.9999")), SaleDraft::Edit::BeyondLimits);
        QCOMPARE(draft.refusal(), QStringLiteral("销售金额") + GoodsRules::tooBigText());
        QCOMPARE(draft.lines[0].amount, typed.amount);
        QCOMPARE(draft.lines[0].money, typed.money);

        // A line that got that far anyway: its discount is past any figure.
        draft.lines[0].amount = dec(QStringLiteral("99999.9999"));
        draft.lines[0].money = dec(QStringLiteral("99999.9999")) * dec(QStringLiteral("99999.9999"));
        const SaleLine before = draft.lines[0];
        // Multiplied by 0.8765 the money can no longer be represented at all, which is reported as
        // TooLarge, not BeyondLimits. The discount must stay unset, or the line would show one its
        // money does not include.
        QCOMPARE(draft.setDiscount(0, QStringLiteral("0.8765")), SaleDraft::Edit::TooLarge);
        QCOMPARE(draft.lines[0].money, before.money);
        QVERIFY(!draft.lines[0].discount);
        QVERIFY(!SavedSaleLines::lineMoney(QStringLiteral("99999.9999"), QStringLiteral("99999.9999"), QStringLiteral("0.8765")).isValid());

        // Taken before the save, so that a sale number, stock change or stray row written ahead of
        // the refusal would show up.
        const QStringList nothing = m_rows->snapshot();
        // A line that got past the editor anyway.
        draft.lines[0].money = dec(QStringLiteral("99999.9999")) * dec(QStringLiteral("99999.9999")) * dec(QStringLiteral("0.8765"));
        QVERIFY(!draft.lines[0].money.isValid());
        const auto refusal = SaleSaver::checkLines(draft);
        QVERIFY(refusal);
        QCOMPARE(refusal->message, SaleDraft::tooLargeText());
        const SaleSaver::Saved saved = SaleSaver::save(m_db, draft);
        QVERIFY(!saved.ok);
        QCOMPARE(saved.error, SaleDraft::tooLargeText());
        QCOMPARE(m_rows->snapshot(), nothing);

        // The window's two ways of saving get the same test on a sale that already exists; neither
        // may touch its line or totals.
        SaleRows::Sale sale{QStringLiteral("202612090001")};
        QVERIFY(m_rows->sale(sale));
        const int id = m_rows->line(sale.saleNo, 1, 1, 10, 10, 1);
        const QStringList one = m_rows->snapshot();
        Line line = windowLine(sale.saleNo, {1, u"99999.9999"_qs, u"99999.9999"_qs, u"0.8765"_qs}, dec("1"), dec("6"));
        QVERIFY(!SavedSaleLines::saveAddedLine(m_db, line, today).ok);
        QVERIFY(!SavedSaleLines::saveChangedLine(m_db, id, line, today).ok);
        QCOMPARE(m_rows->snapshot(), one);
        // An invalid decimal must not reach the table as an empty money either.
        QCOMPARE(m_rows->number(QStringLiteral("SELECT count(*) FROM S_SaleSlave WHERE SaleSlaveMoney IS NULL")), 0.0);
    }

    // Three lines of 700.00 discounted to 1738.00 keep 579.3333 each: 1737.99 line by line.
    void wholeOrderDiscountRaisesNoFalseAlarm()
    {
        QVERIFY(m_rows->goods(1, QStringLiteral("G1"), 500, 0, 700, 300, 0, 2));
        SaleDraft draft;
        QVERIFY(draftOf({{1, u"1"_qs, u"700"_qs, u""_qs}, {1, u"1"_qs, u"700"_qs, u""_qs}, {1, u"1"_qs, u"700"_qs, u""_qs}}, draft));
        QVERIFY(draft.applyBatchTotal(dec(QStringLiteral("1738.00"))));
        QCOMPARE(draft.total(), dec(QStringLiteral("1738")));
        // Rounding each line first gives 3 × 579.33 = 1737.99, one cent short. Adding first gives
        // 1737.9999, which rounds to the 1738.00 agreed with the customer.
        Decimal lineByLine;
        for (const SaleLine &line : draft.lines)
            lineByLine = lineByLine + line.money.rounded(2);
        QCOMPARE(lineByLine, dec(QStringLiteral("1737.99")));

        const SaleSaver::Saved saved = SaleSaver::save(m_db, draft);
        QVERIFY(saved.ok);
        // The check has to compare the sum of the stored lines the second way. Adding up rounded
        // lines would report a mismatch for a sale that is right.
        const SaleSaver::TotalsCheck check = SaleSaver::checkStoredTotals(m_db, saved.saleNo, saved.saleMoney, today);
        QVERIFY2(check.error.isEmpty(), qPrintable(check.error));
        QVERIFY(!check.recomputed);
        QVERIFY(!check.mismatch);
        QCOMPARE(check.due, dec(QStringLiteral("1738")));

        // A line changed behind the editor's back is still reported.
        QVERIFY(Sql::exec(m_db, QStringLiteral("UPDATE S_SaleSlave SET SaleSlaveMoney = SaleSlaveMoney + 1 "
                                               "WHERE SaleSlaveID = (SELECT min(SaleSlaveID) FROM S_SaleSlave)")));
        const SaleSaver::TotalsCheck changed = SaleSaver::checkStoredTotals(m_db, saved.saleNo, saved.saleMoney, today);
        QVERIFY(changed.mismatch);
        // The amount due follows the stored lines, 1738 + 1, and not the total passed in.
        QCOMPARE(changed.due, dec(QStringLiteral("1739")));
    }

    void priceDecimalsFiveAndSix_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("format");
        QTest::newRow("5") << 5 << "0.00000";
        QTest::newRow("6") << 6 << "0.000000";
    }
    void priceDecimalsFiveAndSix()
    {
        QFETCH(int, decimals);
        QFETCH(QString, format);
        QVERIFY(m_rows->goods(1, QStringLiteral("G1"), 500, 0, 1.234567, 0.5, 0, decimals));
        SaleDraft draft;
        // The draft starts without lines and the row is filled by hand, so that the price stays
        // the one from the goods and no typed price replaces it.
        QVERIFY(draftOf({}, draft));
        draft.fillLine(draft.appendLine(), goodsRow(m_db, 1), QString());
        QCOMPARE(draft.priceFormat, format);
        // Six decimals are kept in both data rows. With five decimals set, only the format gets
        // shorter, not the price itself.
        QCOMPARE(draft.lines[0].price->shortestText(), QStringLiteral("1.234567"));
        QCOMPARE(SavedSaleLines::priceFormatFor(decimals), format);
        // All five decimals have to count: a price cut to 1.2346 would give 1234.60.
        QCOMPARE(SaleDraft::calcLineMoney(QStringLiteral("1000"), QStringLiteral("1.23456"), QString()), dec("1234.56"));
        const SaleSaver::Saved saved = SaleSaver::save(m_db, draft);
        QVERIFY(saved.ok);
        // The format is stored with the sale, and the full price with its line.
        QCOMPARE(m_rows->value(QStringLiteral("SELECT StrDef1 FROM S_SaleMaster")).toString(), format);
        QCOMPARE(m_rows->number(QStringLiteral("SELECT SaleSlavePrice FROM S_SaleSlave")), 1.234567);
    }
};

// Creates a QCoreApplication, which Qt needs for loading its SQL drivers, but no GUI. The table
// models are used here without a view.
QTEST_GUILESS_MAIN(TestSaleArithmetic)
#include "test_sale_arithmetic.moc"
