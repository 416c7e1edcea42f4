/*
 * Drives the window that adds or changes one line of a stored sale through its own boxes and
 * buttons, then checks the messages, the state of the boxes and the database rows. init() seeds
 * one sale with one line, and the tests open that line or add another to the same sale. The
 * refusal tests share one path: damage a row or type a bad figure, take a snapshot of the rows,
 * press save, then compare the message and the snapshot. The snapshot has to follow the test's own
 * SQL edits, or those edits would count as changes made by the save. A refused check leaves the
 * save button enabled, while a finished save or a failed insert disables it.
 */
#include "common/Clock.h"
#include "core/Sql.h"
#include "core/ui/Prompt.h"
#include "trade/SaleDraft.h"
#include "trade/ui/SavedLineCommands.h"
#include "trade/ui/TFModiSaleDetail.h"

#include "SaleFixture.h"
#include "SchemaFixture.h"
#include "TypedBoxes.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <limits>
#include <memory>

namespace {

// Shared by the seeded sale and by the calls that add a line, so an added line joins the sale
// whose totals the tests read.
const QString saleNo = QStringLiteral("202612090001");

} // namespace

class TestSaleLineWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;
    // Works on the connection the fixture opened, so it is built after m_fixture and released
    // before it.
    std::unique_ptr<SaleRows> m_rows;
    // Id of the seeded line. Lines added later are expected to get a larger id, which some tests
    // use to tell a new line from this one.
    int m_lineId = 0;

    // The window on a new line of that goods, or on the sale's line.
    void openLine(TFModiSaleDetail &window, bool adding, int goodsId)
    {
        // goodsId counts only when adding. A changed line keeps the goods it was stored with,
        // which is goods 7 for the seeded line.
        if (adding)
            window.addLine(saleNo);
        else
            QVERIFY(window.editLine(QString::number(m_lineId)));
        // Qt reports a focus widget only inside the active window, so the tests that read
        // QApplication::focusWidget() open the window here or call showActive() themselves.
        showActive(&window);
        // The goods are picked by id after the window is up, which skips the typed number. That
        // matters for goods 9, whose number goods 10 also carries.
        if (adding)
            window.setPickedGoodsId(QString::number(goodsId));
    }

private slots:
    // Qt Test runs this before each test function and again for each data row, so a row damaged by
    // one case never reaches the next.
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        // Must succeed before the next line, which takes the database connection.
        QVERIFY(startDataModule(*m_fixture));
        m_rows = std::make_unique<SaleRows>(Database::connection());
        // Pins the time, so nothing that reads Clock depends on the day the tests run.
        Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
        // The 20 is the customer's current points: raising the seeded line from 2 points to 5 is
        // expected to leave 23.
        QVERIFY(m_rows->customer(1, QStringLiteral("张三"), 20, 50));
        // Stock is 10 and the price is left to the fixture's default, which the tests see as 10:
        // one piece of G7 comes to 10.00.
        QVERIFY(m_rows->goods(7, QStringLiteral("G7"), 10, 5));
        QVERIFY(m_rows->goods(8, QStringLiteral("G8"), 4, 0, 0, 0, 1, 3)); // price 0, three price decimals
        // Stock 4 and price 10, so appending one piece takes the sale's money from 20 to 30.
        QVERIFY(m_rows->goods(9, QStringLiteral("G9"), 4, 0, 10, 6, 1));
        QVERIFY(m_rows->goods(10, QStringLiteral("G9"), 4, 0, 12, 6, 1)); // a number two goods share
        SaleRows::Sale s{saleNo};
        // Equals the money of the single line below. Tests that read SaleMoney rely on this: the
        // total moves from 20 by exactly what a line gains or loses.
        s.money = 20;
        s.received = 20;
        s.sendDate = QStringLiteral("2026-12-09 00:00:00");
        s.profit = 8;
        QVERIFY(m_rows->sale(s));
        // Goods 7, amount 2, price 10, money 20, points 2, with no discount given. The later
        // expectations start from these figures.
        m_lineId = m_rows->line(saleNo, 7, 2, 10, 20, 2);
        QVERIFY(m_lineId > 0);
    }
    void cleanup()
    {
        // Reverse order of init(): the rows helper goes while the connection it was given still
        // exists.
        m_rows.reset();
        m_fixture.reset();
    }

    // The ordinary path for a stored line: money and points follow the amount as it is typed, and
    // saving moves the sale's total and the customer's points by the difference, then locks the
    // window.
    void changingTheQuantitySavesAndLocks()
    {
        TFModiSaleDetail window;
        QVERIFY(window.editLine(QString::number(m_lineId)));
        window.show();
        // The goods of a stored line can't be swapped, so the picker is disabled when changing a
        // line.
        QVERIFY(!box(&window, "btnGoodsNo")->isEnabled());
        QCOMPARE(box(&window, "edtDiscount")->text(), QString());
        // 5 pieces at 10 give 50.00, and at one point a piece give 5 points.
        type(&window, "DBNE_Amount", QStringLiteral("5"));
        QCOMPARE(box(&window, "DBE_Money")->text(), QStringLiteral("50.00"));
        QCOMPARE(box(&window, "DBE_Point")->text(), QStringLiteral("5"));
        clickButton(&window, "BB_save");
        QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成！"));
        QVERIFY(!child<QPushButton>(&window, "BB_save")->isEnabled());
        QVERIFY(!box(&window, "DBNE_Amount")->isEnabled());
        QCOMPARE(m_rows->number(QStringLiteral("SELECT SaleMoney FROM S_SaleMaster")), 50.0);
        // The customer gains the difference and not the line's new points: 20 + (5 - 2) = 23.
        QCOMPARE(m_rows->number(QStringLiteral("SELECT NowPoint FROM S_CustomInfo")), 23.0);
        window.close();
        // The result is read after close(). Stored tells the caller that rows changed, and
        // failedSaveLocksAndReports() expects Unchanged at the same place.
        QCOMPARE(window.result(), int(TFModiSaleDetail::Stored));
    }

    // A price stored finer than the goods' format is shown whole and kept: changing only the
    // amount gives the money shown, and the price stays as it was stored.
    void aFinePriceIsShownAndKept()
    {
        const int lineId = m_rows->line(saleNo, 7, 2, 1.255, 2.51, 2);
        TFModiSaleDetail window;
        QVERIFY(window.editLine(QString::number(lineId)));
        window.show();
        QCOMPARE(box(&window, "DBNE_price")->text(), QStringLiteral("1.255"));
        // 200 makes rounding visible: 200 × 1.255 is 251.00, while a price rounded to 1.26 would
        // give 252.00.
        type(&window, "DBNE_Amount", QStringLiteral("200"));
        QCOMPARE(box(&window, "DBE_Money")->text(), QStringLiteral("251.00"));
        clickButton(&window, "BB_save");
        QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成！"));
        QCOMPARE(m_rows->number(QStringLiteral("SELECT SaleSlavePrice FROM S_SaleSlave WHERE SaleSlaveID = ?"), {lineId}), 1.255);
        QCOMPARE(m_rows->number(QStringLiteral("SELECT SaleSlaveMoney FROM S_SaleSlave WHERE SaleSlaveID = ?"), {lineId}), 251.0);
    }

    // Two figures that each fit their box can still multiply to a money that doesn't. Such a money
    // is reported while typing, its box is left empty, and save refuses it again.
    void moneyTooLargeIsRefused()
    {
        TFModiSaleDetail window;
        QVERIFY(window.editLine(QString::number(m_lineId)));
        window.show();
        const QStringList before = m_rows->snapshot();
        type(&window, "DBNE_price", QStringLiteral("99999.9999"));
        // 99999.9999 × 99999.9999 is about 9,999,999,980, ten integer digits, and the discount of
        // 0.8765 typed below still leaves about 8,764,999,982.
        type(&window, "DBNE_Amount", QStringLiteral("99999.9999"));
        // Price and amount may already have raised the message, so the history is emptied to count
        // what the discount alone causes.
        Prompt::clearHistory();
        type(&window, "edtDiscount", QStringLiteral("0.8765"));
        QCOMPARE(Prompt::history().size(), 1);
        QCOMPARE(Prompt::lastText(), SaleDraft::tooLargeText());
        QCOMPARE(box(&window, "DBE_Money")->text(), QString());
        clickButton(&window, "BB_save");
        QCOMPARE(Prompt::lastText(), SaleDraft::tooLargeText());
        QVERIFY(child<QPushButton>(&window, "BB_save")->isEnabled());
        QCOMPARE(m_rows->snapshot(), before);
    }

    // A barcode typed into the price or the amount, of a changed or an added line: refused by the
    // box's name before anything is stored, and the window stays open to put it right.
    void barcodeAsAFigureIsRefused_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("message");
        const QString tooBig = QStringLiteral("数字太大了，整数部分最多9位！");
        QTest::newRow("price of a saved line") << u"DBNE_price"_qs << false << u"销售价"_qs + tooBig;
        QTest::newRow("amount of a saved line") << u"DBNE_Amount"_qs << false << u"销售数量"_qs + tooBig;
        QTest::newRow("price of an added line") << u"DBNE_price"_qs << true << u"销售价"_qs + tooBig;
        QTest::newRow("amount of an added line") << u"DBNE_Amount"_qs << true << u"销售数量"_qs + tooBig;
        // Points have the same nine-digit limit as price and amount, and are tried on the stored
        // line only.
        QTest::newRow("points") << u"DBE_Point"_qs << false << u"积分"_qs + tooBig;
    }
    void barcodeAsAFigureIsRefused()
    {
        QFETCH(QString, box);
        QFETCH(bool, adding);
        QFETCH(QString, message);
        const QStringList before = m_rows->snapshot();
        TFModiSaleDetail window;
        // Goods 9 is used just by the rows that add; the others open the seeded line.
        openLine(window, adding, 9);
        // Thirteen integer digits, against the nine the message allows.
        type(&window, box.toLatin1().constData(), QStringLiteral("6901234567890"));
        // Drops whatever the typing raised, so the message checked next is the one from save.
        Prompt::clearHistory();
        clickButton(&window, "BB_save");
        QCOMPARE(Prompt::lastText(), message);
        QVERIFY(child<QPushButton>(&window, "BB_save")->isEnabled());
        // The fetched column named box hides the helper function of that name, hence ::box.
        // QTRY_COMPARE keeps checking while events run, so focus may arrive shortly after the
        // message.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(::box(&window, box.toLatin1().constData())));
        QCOMPARE(m_rows->snapshot(), before);
    }

    // Discount and money each rework the other, so a rounded discount would show up as wrong
    // money.
    void discountIsNotRoundedBeforeTheMoney()
    {
        TFModiSaleDetail window;
        window.addLine(saleNo);
        showActive(&window);
        type(&window, "btnGoodsNo", QStringLiteral("G7"));
        // Return is what looks the typed number up. The goods then fill the name and the price,
        // with an amount of 1, so the money is 10.00.
        QTest::keyClick(box(&window, "btnGoodsNo"), Qt::Key_Return);
        QCOMPARE(child<QLineEdit>(&window, "edtGoodsName")->text(), QStringLiteral("商品G7"));
        QCOMPARE(box(&window, "DBE_Money")->text(), QStringLiteral("10.00"));
        type(&window, "DBNE_Amount", QStringLiteral("2"));
        // 2 × 10 × 0.875 is 17.50; a discount rounded to 0.88 would give 17.60.
        type(&window, "edtDiscount", QStringLiteral("0.875"));
        QCOMPARE(box(&window, "DBE_Money")->text(), QStringLiteral("17.50"));
        // The other direction: 17 over the gross of 20 gives a discount of 0.85.
        type(&window, "DBE_Money", QStringLiteral("17"));
        QCOMPARE(box(&window, "edtDiscount")->text(), QStringLiteral("0.85"));
        // Above 1 the discount is refused and put back to 1, and the money returns to the full
        // 20.00.
        type(&window, "edtDiscount", QStringLiteral("1.2"));
        QCOMPARE(Prompt::lastText(), QStringLiteral("折扣必须是0和1之间的小数！"));
        QCOMPARE(box(&window, "edtDiscount")->text(), QStringLiteral("1"));
        QCOMPARE(box(&window, "DBE_Money")->text(), QStringLiteral("20.00"));
    }

    // Each key of a money reworks the discount; a money no discount explains leaves none behind
    // from an earlier key, and says so once however many keys follow.
    void aMoneyPastTheGrossLeavesNoDiscount_data()
    {
        QTest::addColumn<QString>("money");
        QTest::newRow("200 on 125.50") << QStringLiteral("200");
        QTest::newRow("13 digits") << QStringLiteral("6901234567890");
    }
    void aMoneyPastTheGrossLeavesNoDiscount()
    {
        QFETCH(QString, money);
        // The gross is 100 × 1.255 = 125.50, the most a discount between 0 and 1 can explain.
        const int lineId = m_rows->line(saleNo, 7, 100, 1.255, 125.5, 2);
        TFModiSaleDetail window;
        QVERIFY(window.editLine(QString::number(lineId)));
        window.show();
        QLineEdit *moneyBox = box(&window, "DBE_Money");
        moneyBox->setFocus();
        moneyBox->selectAll();
        // Emptying the box is a change of its own, so it comes before the history is cleared and
        // can't add to the count of messages.
        QTest::keyClick(moneyBox, Qt::Key_Backspace);
        Prompt::clearHistory();
        // Typed key by key on purpose. For 200, the keys 2 and 20 still give valid discounts (20 /
        // 125.5 is about 0.16), and the third key passes the gross and must clear the last one. In
        // the 13-digit case 690 is already past it, and the ten keys that follow must stay silent.
        QTest::keyClicks(moneyBox, money);
        QCOMPARE(moneyBox->text(), money);
        QCOMPARE(box(&window, "edtDiscount")->text(), QString());
        QCOMPARE(Prompt::history().size(), 1);
        QCOMPARE(Prompt::lastText(), QStringLiteral("根据您输入的金额计算的折扣已超出范围。\r\n\r\n折扣必须是0和1之间的小数。"));
        if (money.size() > 9)
            return; // refused by its size at 保存
        clickButton(&window, "BB_save");
        QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成！"));
        // With no discount to explain the money, the column is NULL rather than 0 or 1, and the
        // typed 200 is stored as it stands.
        QVERIFY(m_rows->value(QStringLiteral("SELECT SaleSlaveDisCount FROM S_SaleSlave WHERE SaleSlaveID = ?"), {lineId}).isNull());
        QCOMPARE(m_rows->number(QStringLiteral("SELECT SaleSlaveMoney FROM S_SaleSlave WHERE SaleSlaveID = ?"), {lineId}), 200.0);
    }

    // A goods' unit cost hand-edited past any figure, or to no number at all, goes into the line
    // unseen: the line is refused by that name, added or changed, never stored with a cost of 0, and
    // nothing is stored.
    void aCostPastTheLimitsIsRefused_data()
    {
        QTest::addColumn<QVariant>("cost");
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("message");
        const QString tooBig = QStringLiteral("成本单价数字太大了，整数部分最多9位！");
        const QString notNumber = QStringLiteral("成本单价不是数字，请检查！");
        const double infinity = std::numeric_limits<double>::infinity();
        QTest::newRow("13 digits, added") << QVariant(6901234567890.0) << true << tooBig;
        // Finite, so it is reported as too large. Infinity and text are reported as not being a
        // number.
        QTest::newRow("1e30, added") << QVariant(1e30) << true << tooBig;
        QTest::newRow("13 digits, changed") << QVariant(6901234567890.0) << false << tooBig;
        QTest::newRow("+inf, added") << QVariant(infinity) << true << notNumber;
        QTest::newRow("text, added") << QVariant(QStringLiteral("abc")) << true << notNumber;
        QTest::newRow("text, changed") << QVariant(QStringLiteral("abc")) << false << notNumber;
    }
    void aCostPastTheLimitsIsRefused()
    {
        QFETCH(QVariant, cost);
        QFETCH(bool, adding);
        QFETCH(QString, message);
        QVERIFY(Sql::exec(Database::connection(), QStringLiteral("UPDATE S_GoodsLib SET BuyNowPrice = ? WHERE GoodsLibId = 7"), {cost}));
        // The cost is set in the goods and in the stored line's own srefDef1, so the bad figure is
        // met whether the line is added or changed.
        QVERIFY(Sql::exec(Database::connection(), QStringLiteral("UPDATE S_SaleSlave SET srefDef1 = ?"), {cost}));
        const QStringList before = m_rows->snapshot();
        TFModiSaleDetail window;
        openLine(window, adding, 7);
        // No box shows the cost. The amount is valid, which leaves the cost as the reason for the
        // refusal.
        type(&window, "DBNE_Amount", QStringLiteral("3"));
        clickButton(&window, "BB_save");
        QCOMPARE(Prompt::lastText(), message);
        QVERIFY(child<QPushButton>(&window, "BB_save")->isEnabled());
        QCOMPARE(m_rows->snapshot(), before);
    }

    // A goods' price hand-edited to no number shows as stored in an added line's box and is
    // refused by name, never sold at 0: nothing is stored until a price is typed over it.
    void aStoredPriceThatIsNoNumberIsRefused_data()
    {
        QTest::addColumn<QString>("price"); // an SQL value
        QTest::addColumn<QString>("shown");
        QTest::newRow("text") << u"'abc'"_qs << u"abc"_qs;
        // 9e999 is beyond the range of a double, so it is stored as infinity and shown as inf.
        QTest::newRow("+inf") << u"9e999"_qs << u"inf"_qs;
    }
    void aStoredPriceThatIsNoNumberIsRefused()
    {
        QFETCH(QString, price);
        QFETCH(QString, shown);
        // The value is put into the SQL text because it is an SQL literal. Bound as a parameter,
        // 'abc' would keep its quotes and 9e999 would arrive as text.
        QVERIFY(Sql::exec(Database::connection(), u"UPDATE S_GoodsLib SET GoodsPrice = %1 WHERE GoodsLibId = 7"_qs.arg(price)));
        const QStringList before = m_rows->snapshot();
        TFModiSaleDetail window;
        openLine(window, true, 7);
        QCOMPARE(box(&window, "DBNE_price")->text(), shown);
        type(&window, "DBNE_Amount", QStringLiteral("3"));
        clickButton(&window, "BB_save");
        QCOMPARE(Prompt::lastText(), QStringLiteral("销售价不是数字，请检查！"));
        QVERIFY(child<QPushButton>(&window, "BB_save")->isEnabled());
        QCOMPARE(m_rows->snapshot(), before);

        box(&window, "DBNE_price")->clear();
        // The same window recovers from its refusal: a typed number replaces the stored text and
        // the next save goes through.
        type(&window, "DBNE_price", QStringLiteral("12"));
        clickButton(&window, "BB_save");
        QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成！"));
        QCOMPARE(m_rows->number(QStringLiteral("SELECT SaleSlavePrice FROM S_SaleSlave WHERE SaleSlaveID = ?"), {window.savedLineId()}),
                 12.0);
    }

    // A figure of the saved line itself hand-edited to no number shows as stored in its box and is
    // refused there by the box's name, never stored as 0: not with a remark alone changed, not
    // with another box typed; nothing is stored until a number is typed over it, and not even then
    // for a quantity or points, which moved the goods or the customer by what is now unknown.
    void aStoredLineFigureThatIsNoNumberIsRefused_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored"); // an SQL value
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("typed");
        // after the typed number; -1: what the stock or the customer got is unknown, nothing saves
        QTest::addColumn<double>("money");
        const QString notNumber = QStringLiteral("不是数字，请检查！");
        QTest::newRow("price text") << u"SaleSlavePrice"_qs << u"'abc'"_qs << u"DBNE_price"_qs << u"abc"_qs
                                    << u"销售价"_qs + notNumber << u"12"_qs << 24.0;
        QTest::newRow("price +inf") << u"SaleSlavePrice"_qs << u"9e999"_qs << u"DBNE_price"_qs << u"inf"_qs
                                    << u"销售价"_qs + notNumber << u"12"_qs << 24.0;
        QTest::newRow("price -inf") << u"SaleSlavePrice"_qs << u"-9e999"_qs << u"DBNE_price"_qs << u"-inf"_qs
                                    << u"销售价"_qs + notNumber << u"12"_qs << 24.0;
        QTest::newRow("price 'inf'") << u"SaleSlavePrice"_qs << u"'inf'"_qs << u"DBNE_price"_qs << u"inf"_qs
                                     << u"销售价"_qs + notNumber << u"12"_qs << 24.0;
        // A typed 3 can't repair this: the stock has to move by the new amount less the old one,
        // and the old one is unreadable.
        QTest::newRow("amount text") << u"SaleSlaveAmount"_qs << u"'abc'"_qs << u"DBNE_Amount"_qs << u"abc"_qs
                                     << u"销售数量"_qs + notNumber << u"3"_qs << -1.0;
        // A bad money can be replaced outright, because the typed 18 is stored as it is.
        QTest::newRow("money +inf") << u"SaleSlaveMoney"_qs << u"9e999"_qs << u"DBE_Money"_qs << u"inf"_qs
                                    << u"销售金额"_qs + notNumber << u"18"_qs << 18.0;
        QTest::newRow("points text") << u"SaleSlavePoint"_qs << u"'abc'"_qs << u"DBE_Point"_qs << u"abc"_qs
                                     << u"积分"_qs + notNumber << u"2"_qs << -1.0;
    }
    void aStoredLineFigureThatIsNoNumberIsRefused()
    {
        QFETCH(QString, column);
        QFETCH(QString, stored);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        QFETCH(QString, typed);
        QFETCH(double, money);
        const QByteArray boxName = name.toLatin1();
        // No WHERE is needed, since the seeded line is the only one in the table at this point.
        QVERIFY(Sql::exec(Database::connection(), u"UPDATE S_SaleSlave SET %1 = %2"_qs.arg(column, stored)));
        const QStringList before = m_rows->snapshot();
        TFModiSaleDetail window;
        openLine(window, false, 7);
        QCOMPARE(box(&window, boxName.constData())->text(), shown);
        // Changes a field that has nothing to do with the damaged figure, to prove that an
        // untouched bad box still stops the save.
        box(&window, "DBE_Remark")->setText(QStringLiteral("只改备注"));
        clickButton(&window, "BB_save");
        QCOMPARE(Prompt::lastText(), message);
        // Focus goes to the damaged box, although the remark was the one changed.
        QCOMPARE(QApplication::focusWidget(), box(&window, boxName.constData()));
        // Typing an amount reworks the money from the price, and an unreadable price must not turn
        // into 0 on that path.
        if (name == u"DBNE_price"_qs) {
            type(&window, "DBNE_Amount", QStringLiteral("2")); // another box typed: still refused
            clickButton(&window, "BB_save");
            QCOMPARE(Prompt::lastText(), message);
        }
        QVERIFY(child<QPushButton>(&window, "BB_save")->isEnabled());
        QCOMPARE(m_rows->snapshot(), before);

        type(&window, boxName.constData(), typed);
        clickButton(&window, "BB_save");
        // The typed number passes the box's own check, so the refusal now comes from the save
        // itself. It has the general prefix and names the goods, where the earlier message named
        // only the box.
        if (money < 0) {
            QCOMPARE(Prompt::lastText(), QStringLiteral("无法保存。\n\r\n\r商品G7 大号 的") + message);
            QCOMPARE(m_rows->snapshot(), before);
            return;
        }
        QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成！"));
        // For the price rows the money is 2 × 12 = 24, so the typed price also reached the money.
        QCOMPARE(m_rows->number(u"SELECT SaleSlaveMoney FROM S_SaleSlave WHERE SaleSlaveID = ?"_qs, {m_lineId}), money);
        QCOMPARE(m_rows->value(u"SELECT SaleSlaveRemark FROM S_SaleSlave WHERE SaleSlaveID = ?"_qs, {m_lineId}).toString(),
                 QStringLiteral("只改备注"));
    }

    // A goods' points of one piece hand-edited to no number, or past any figure, never give a line
    // 0 points: an added line shows them as stored and a changed amount leaves its points to be
    // typed, refused by the goods' name (or as too many) until they are.
    void aGoodsPointThatIsNoNumberIsRefused_data()
    {
        QTest::addColumn<QString>("stored"); // an SQL value
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("message");
        const QString notNumber = QStringLiteral("商品G7 大号 的每件送积分不是数字，请检查！");
        QTest::newRow("text, added") << u"'abc'"_qs << true << notNumber;
        QTest::newRow("+inf, added") << u"9e999"_qs << true << notNumber;
        // Points of 10^30 a piece are too many, as the sale editor says.
        QTest::newRow("1e30, added") << u"1e30"_qs << true << QStringLiteral("积分数字太大了，整数部分最多9位！");
        // The changed rows are affected too, because a new amount reworks the points from the
        // goods' figure per piece.
        QTest::newRow("-inf, changed") << u"-9e999"_qs << false << notNumber;
        QTest::newRow("text, changed") << u"'abc'"_qs << false << notNumber;
    }
    void aGoodsPointThatIsNoNumberIsRefused()
    {
        QFETCH(QString, stored);
        QFETCH(bool, adding);
        QFETCH(QString, message);
        QVERIFY(Sql::exec(Database::connection(), u"UPDATE S_GoodsLib SET GoodsPoint = %1 WHERE GoodsLibId = 7"_qs.arg(stored)));
        const QStringList before = m_rows->snapshot();
        TFModiSaleDetail window;
        openLine(window, adding, 7);
        // The typed amount is what calls for points. With an unreadable figure per piece they stay
        // open instead of becoming 0.
        type(&window, "DBNE_Amount", QStringLiteral("3"));
        clickButton(&window, "BB_save");
        QCOMPARE(Prompt::lastText(), message);
        // The goods can't be corrected in this window, so focus goes to the points box, where a
        // number typed by hand settles the line.
        QCOMPARE(QApplication::focusWidget(), box(&window, "DBE_Point"));
        QVERIFY(child<QPushButton>(&window, "BB_save")->isEnabled());
        QCOMPARE(m_rows->snapshot(), before);

        // Points typed by hand are stored as given, although the goods' own figure is still
        // damaged.
        type(&window, "DBE_Point", QStringLiteral("2"));
        clickButton(&window, "BB_save");
        QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成！"));
        // An added line has its id only after the save; a changed line keeps the seeded one.
        const int lineId = adding ? window.savedLineId() : m_lineId;
        QCOMPARE(m_rows->number(u"SELECT SaleSlavePoint FROM S_SaleSlave WHERE SaleSlaveID = ?"_qs, {lineId}), 2.0);
    }

    // The goods' stock or sold quantity, or the customer's points, hand-edited to no number are
    // never moved from 0: the save names the goods or the customer and changes nothing.
    void aStockOrPointsThatIsNoNumberStopsTheSave_data()
    {
        // Whole statements, because the rows damage different tables and columns.
        QTest::addColumn<QString>("update"); // SQL
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("message");
        const QString cannot = QStringLiteral("无法保存。\n\r\n\r");
        const QString notNumber = QStringLiteral("不是数字，请检查！");
        QTest::newRow("stock text, added") << u"UPDATE S_GoodsLib SET GoodsStock = 'abc' WHERE GoodsLibId = 7"_qs << true
                                           << cannot + u"商品G7 大号 的目前库存"_qs + notNumber;
        QTest::newRow("stock +inf, changed") << u"UPDATE S_GoodsLib SET GoodsStock = 9e999 WHERE GoodsLibId = 7"_qs << false
                                             << cannot + u"商品G7 大号 的目前库存"_qs + notNumber;
        QTest::newRow("sold -inf, added") << u"UPDATE S_GoodsLib SET SaleAmount = -9e999 WHERE GoodsLibId = 7"_qs << true
                                          << cannot + u"商品G7 大号 的已销数量"_qs + notNumber;
        QTest::newRow("points text, added") << u"UPDATE S_CustomInfo SET NowPoint = 'abc'"_qs << true
                                            << cannot + u"客户 张三 的目前积分"_qs + notNumber;
        QTest::newRow("points -inf, changed") << u"UPDATE S_CustomInfo SET NowPoint = -9e999"_qs << false
                                              << cannot + u"客户 张三 的目前积分"_qs + notNumber;
    }
    void aStockOrPointsThatIsNoNumberStopsTheSave()
    {
        QFETCH(QString, update);
        QFETCH(bool, adding);
        QFETCH(QString, message);
        QVERIFY(Sql::exec(Database::connection(), update));
        const QStringList before = m_rows->snapshot();
        TFModiSaleDetail window;
        openLine(window, adding, 7);
        // Amount and boxes are valid here, so the refusal comes from the rows the save has to
        // move: stock, sold quantity or customer points.
        type(&window, "DBNE_Amount", QStringLiteral("3"));
        clickButton(&window, "BB_save");
        QCOMPARE(Prompt::lastText(), message);
        // The sale, the line, the stock and the points change together or not at all, so a bad
        // figure in one of them must leave the others untouched.
        QCOMPARE(m_rows->snapshot(), before);
    }

    // A goods priced finer than its decimals is sold at its price, as the sale editor sells it;
    // one without a cost gets none, not 0, and is told as the sale editor tells it.
    void anAddedLineTakesTheGoodsAsTheSaleEditorDoes()
    {
        QVERIFY(Sql::exec(Database::connection(), u"UPDATE S_GoodsLib SET GoodsPrice = 1.255, BuyNowPrice = NULL WHERE GoodsLibId = 7"_qs));
        TFModiSaleDetail window;
        openLine(window, true, 7);
        QCOMPARE(box(&window, "DBNE_price")->text(), QStringLiteral("1.255"));
        // Starts the count at the save, which is expected to raise two messages in order: the
        // warning about the cost, then the confirmation. The warning doesn't stop the save.
        Prompt::clearHistory();
        clickButton(&window, "BB_save");
        QCOMPARE(Prompt::history().size(), 2);
        QCOMPARE(Prompt::history().at(0).text, QStringLiteral("商品G7 大号 的成本单价没有填写，将使利润统计不准确！"));
        QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成！"));
        const int lineId = window.savedLineId();
        QCOMPARE(m_rows->number(u"SELECT SaleSlavePrice FROM S_SaleSlave WHERE SaleSlaveID = ?"_qs, {lineId}), 1.255);
        // NULL keeps "cost unknown" apart from a cost of 0.
        QVERIFY(m_rows->value(u"SELECT srefDef1 FROM S_SaleSlave WHERE SaleSlaveID = ?"_qs, {lineId}).isNull());
    }

    // Goods 8 has price 0 and three price decimals. Adding it must be allowed, and must widen the
    // price format kept in the sale's StrDef1 to 0.000.
    void goodsAtPriceZeroWidenTheSalesFormat()
    {
        TFModiSaleDetail window;
        window.setPriceMode(1);
        QCOMPARE(child<QLabel>(&window, "lblWholeRetail")->text(), QStringLiteral("【批发】"));
        window.addLine(saleNo);
        window.show();
        window.setPickedGoodsId(QStringLiteral("8"));
        QCOMPARE(box(&window, "DBE_Money")->text(), QStringLiteral("0.00"));
        QCOMPARE(box(&window, "DBNE_price")->text(), QStringLiteral("0.000"));
        // A gross of 0 gives no ratio between money and gross, so the discount stays empty.
        QCOMPARE(box(&window, "edtDiscount")->text(), QString());
        clickButton(&window, "BB_save");
        QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成！"));
        QVERIFY(window.savedLineId() > m_lineId);
        QCOMPARE(m_rows->value(QStringLiteral("SELECT StrDef1 FROM S_SaleMaster")).toString(), QStringLiteral("0.000"));
        // One piece of the four in stock was sold.
        QCOMPARE(m_rows->number(QStringLiteral("SELECT GoodsStock FROM S_GoodsLib WHERE GoodsLibId = 8")), 3.0);
    }

    void unknownNumberAndEmptyLineAreRefused()
    {
        TFModiSaleDetail window;
        window.addLine(saleNo);
        showActive(&window);
        type(&window, "btnGoodsNo", QStringLiteral("XX"));
        QTest::keyClick(box(&window, "btnGoodsNo"), Qt::Key_Return);
        // The history isn't cleared first, so this count also requires that neither the set-up nor
        // opening the window raised a message.
        QCOMPARE(Prompt::history().size(), 2);
        QCOMPARE(Prompt::history().at(0).text, QStringLiteral("该货号不存在！"));
        QCOMPARE(Prompt::history().at(1).text, QStringLiteral("请重新选择商品！"));
        QCOMPARE(QApplication::focusWidget(), box(&window, "btnGoodsNo"));
        // The failed lookup left the line without goods, and save has to refuse that before it
        // looks at any figure.
        clickButton(&window, "BB_save");
        QCOMPARE(Prompt::lastText(), QStringLiteral("请选择销售商品！"));
        QVERIFY(child<QPushButton>(&window, "BB_save")->isEnabled()); // a refused check locks nothing
    }

    // Runs the commands that callers use instead of the window itself: append, change and delete,
    // each checked by its return value and by the sale's total.
    void editorCommandsOpenTheWindowAndDelete()
    {
        int added = 0;
        {
            // The driver is set up before the command because the command returns only after its
            // window is closed. The callback acts as the user meanwhile, and the braces end one
            // driver before the next is made.
            WindowDriver<TFModiSaleDetail> line([&](TFModiSaleDetail *window) {
                QCOMPARE(window->windowTitle(), QStringLiteral("追加销售商品"));
                QVERIFY(window->isAddMode());
                window->setPickedGoodsId(QStringLiteral("9"));
                clickButton(window, "BB_save");
                window->close();
            });
            added = SavedLineCommands::appendLine(nullptr, saleNo, 0);
        }
        QVERIFY(added > m_lineId);
        QCOMPARE(m_rows->number(QStringLiteral("SELECT SaleMoney FROM S_SaleMaster")), 30.0);
        {
            WindowDriver<TFModiSaleDetail> line([&](TFModiSaleDetail *window) {
                QCOMPARE(window->windowTitle(), QStringLiteral("修改已销售商品"));
                window->close(); // nothing stored
            });
            // Closing without a save makes the command report that nothing changed.
            QVERIFY(!SavedLineCommands::changeLine(nullptr, added, 0));
        }
        Prompt::clearHistory();
        // The answer has to be queued before the call, since deleteLine() asks and acts in one go.
        // After No the line must survive, which the second delete proves by succeeding.
        Prompt::setNextAnswer(Prompt::No);
        QVERIFY(!SavedLineCommands::deleteLine(nullptr, added));
        QCOMPARE(Prompt::lastText(), QStringLiteral("确定要删除该条记录？"));
        Prompt::setNextAnswer(Prompt::Yes);
        QVERIFY(SavedLineCommands::deleteLine(nullptr, added));
        QCOMPARE(Prompt::lastText(), QStringLiteral("删除完成，库存改变。"));
        // Back to the seeded 20 once the added line's 10 is taken off again.
        QCOMPARE(m_rows->number(QStringLiteral("SELECT SaleMoney FROM S_SaleMaster")), 20.0);
        // Set only now, because the delete above had to succeed. From here a DELETE on the lines
        // fails, and the command must return false with the error text.
        QVERIFY(m_rows->failOn(QStringLiteral("DELETE"), QStringLiteral("S_SaleSlave")));
        Prompt::setNextAnswer(Prompt::Yes);
        QVERIFY(!SavedLineCommands::deleteLine(nullptr, m_lineId));
        QVERIFY(Prompt::lastText().startsWith(QStringLiteral("删除出错。\n\r\n\r")));
    }

    // A failure in the database differs from a refused check: the button is locked, the rows are
    // as before and the window reports Unchanged.
    void failedSaveLocksAndReports()
    {
        // Makes the insert of the line itself fail, after all the window's own checks have passed.
        QVERIFY(m_rows->failOn(QStringLiteral("INSERT"), QStringLiteral("S_SaleSlave")));
        const QStringList before = m_rows->snapshot();
        TFModiSaleDetail window;
        window.addLine(saleNo);
        window.show();
        window.setPickedGoodsId(QStringLiteral("9"));
        clickButton(&window, "BB_save");
        QVERIFY(Prompt::lastText().startsWith(QStringLiteral("无法保存。\n\r\n\r")));
        QVERIFY(!child<QPushButton>(&window, "BB_save")->isEnabled());
        QCOMPARE(m_rows->snapshot(), before);
        window.close();
        QCOMPARE(window.result(), int(TFModiSaleDetail::Unchanged));
    }
};

// Supplies main() with the QApplication that widgets need. The moc file is included below because
// the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestSaleLineWindow)
#include "test_sale_line_window.moc"
