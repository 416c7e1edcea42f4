/*
 * Drives the purchase list, the order editor, the line dialog and the supplier window through
 * their own buttons and boxes, then checks the texts, the prompts and the rows stored in
 * S_BuyMaster, S_BuySlave and S_GoodsLib. Qt Test calls init before and cleanup after each test
 * function and each data row, so a test starts from orders B1 to B3 and may change them freely. A
 * window opened by a click is handled by a WindowDriver made beforehand, whose callback reads and
 * closes it. Expected figures follow from the quantities and prices in init, so a change there
 * shifts sums in many tests.
 */
#include "core/ui/CoreCommands.h"
#include "customers/ui/CustomerCommands.h"
#include "devices/ui/DeviceCommands.h"
#include "messaging/ui/MessagingCommands.h"
#include "trade/ui/TradeCommands.h"
#include "common/Clock.h"
#include "common/Money.h"
#include "core/CompanyData.h"
#include "core/Database.h"
#include "core/Sql.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/CommandOpeners.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/GridView.h"
#include "core/ui/MarkedRowModel.h"
#include "core/ui/Prompt.h"
#include "trade/ui/PurchaseLinesModel.h"
#include "trade/ui/TFEditGoodsBuy.h"
#include "trade/ui/TFEditProvider.h"
#include "trade/ui/TFManGoodsBuy.h"
#include "trade/ui/TFModiBuyDetail.h"
#include "trade/ui/TFSearchGoodsBuy.h"

#include "PrintedText.h"
#include "SaleFixture.h"
#include "SchemaFixture.h"
#include "TypedBoxes.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Reads one column from the top row down, so comparing the result checks the row order and
// repeated values as well as the content. A model without rows gives an empty list.
QStringList listed(const RecordTableModel *model, const char *field)
{
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->value(row, QString::fromLatin1(field)).toString();
    return out;
}

} // namespace

// Qt Test runs the private slots as tests, apart from init, cleanup, initTestCase and the _data
// functions that feed rows to their namesakes. The helpers therefore stand above that section, as
// plain private methods.
class TestPurchaseList : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;
    // Built on Database::connection() once the fixture has started, and declared after m_fixture
    // so that member destruction also takes it down first.
    std::unique_ptr<SaleRows> m_rows;

    // Takes one right away and reloads the rights of the user with the lowest id. The update has
    // to come first because the reload reads the rights; a window whose buttons depend on them is
    // built after this call.
    void loginWith(const QString &forbidden)
    {
        // A column name cannot be bound as an SQL parameter, so arg puts it into the text. There
        // is no WHERE, so the flag is set for all users, including the one loaded next.
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_User SET %1 = 1").arg(forbidden)));
        QVERIFY(DM_ADOConn().loadUserRights(Sql::scalar(QStringLiteral("SELECT MIN(User_Id) FROM S_User")).toInt()));
    }
    // Order B2's line of goods 1.
    int savedLine() const
    {
        // The database hands out the line's id, so it is looked up by order and goods. That pair
        // is unique in the rows of init: B2 holds goods 1 once and goods 2 once.
        return m_rows->value(QStringLiteral("SELECT BuySlaveID FROM S_BuySlave WHERE BuyNo = 'B2' AND GoodsLibId = 1")).toInt();
    }
    // The line window on order B2's line of goods 1, or on a new line of goods 1 for order B3.
    void openLine(TFModiBuyDetail &window, bool adding)
    {
        // B3 starts with a line of goods 2 alone, so goods 1 is new to that order.
        if (adding)
            window.addLine(QStringLiteral("B3"));
        else
            QVERIFY(window.editLine(QString::number(savedLine())));
        // QApplication::focusWidget() is null while no window of the program is active, so tests
        // that check where the focus went after a refusal need the dialog shown and active first.
        showActive(&window);
        if (adding)
            window.setPickedGoodsId(QStringLiteral("1"));
    }
    // Reads a figure straight from the goods row, past the windows, so it tells what was stored
    // and not what a box shows. The column goes into the SQL text, the id is bound.
    double goods(const char *column, int id) const
    {
        return m_rows->number(QStringLiteral("SELECT %1 FROM S_GoodsLib WHERE GoodsLibId = ?").arg(QLatin1String(column)), {id});
    }

private slots:
    void initTestCase()
    {
        // Runs once, ahead of the first init, so the commands registered here are there for all
        // tests; openersReachTheList looks one of them up.
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
        DeviceCommands::registerCommands();
        MessagingCommands::registerCommands();
        TradeCommands::registerCommands();
    }

    // Two suppliers; a paid order last month, an unpaid one last month and one this month.
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        // Fixes today as 9 December 2026, which makes "last month" November: B1 of the 5th and B2
        // of the 30th fall inside it, B3 of 2 December falls outside.
        Clock::setFixed(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
        m_rows = std::make_unique<SaleRows>(Database::connection());
        // Stock starts at 20, 3 and 0 for goods 1, 2 and 3. The purchase lines added below are
        // plain rows that do not move it, so stock checks count from these numbers.
        QVERIFY(m_rows->goods(1, QStringLiteral("A1"), 20, 0));
        QVERIFY(m_rows->goods(2, QStringLiteral("A2"), 3, 0, 10, 6, 1, 4));
        QVERIFY(m_rows->goods(3, QStringLiteral("A3"), 0, 0, 10, 6, 1, 4));
        QVERIFY(m_rows->provider(1, QStringLiteral("茶厂")));
        QVERIFY(m_rows->provider(2, QStringLiteral("水厂")));
        // The last argument is the payment date. B1 has one and so counts as paid; B2 and B3 are
        // given none and count as unpaid.
        QVERIFY(m_rows->purchase(QStringLiteral("B1"), QStringLiteral("2026-11-05 00:00:00"), 1, 30,
                                 QStringLiteral("2026-11-06 00:00:00")));
        QVERIFY(m_rows->purchaseLine(QStringLiteral("B1"), 1, 4, 7.5) > 0);
        // The order's money is passed in by hand and has to match its lines: 10 × 7.5 + 5 × 4 = 95
        // here, 4 × 7.5 = 30 for B1 and 2 × 4 = 8 for B3.
        QVERIFY(m_rows->purchase(QStringLiteral("B2"), QStringLiteral("2026-11-30 00:00:00"), 2, 95));
        QVERIFY(m_rows->purchaseLine(QStringLiteral("B2"), 1, 10, 7.5) > 0);
        QVERIFY(m_rows->purchaseLine(QStringLiteral("B2"), 2, 5, 4) > 0);
        QVERIFY(m_rows->purchase(QStringLiteral("B3"), QStringLiteral("2026-12-02 00:00:00"), 1, 8));
        QVERIFY(m_rows->purchaseLine(QStringLiteral("B3"), 2, 2, 4) > 0);
    }
    void cleanup()
    {
        // The output path is set through a static call and outlives the test that set it, so it is
        // emptied here or the next test would inherit it.
        GridPrinter::setPdfOutput(QString());
        // Reverse order of init: the rows helper goes before the fixture it was built upon.
        m_rows.reset();
        m_fixture.reset();
    }

    void unpaidOrdersAreRedAndFilteredUntilPaid()
    {
        TFManGoodsBuy window;
        MarkedRowModel *model = window.listModel();
        // Newest order first. The row numbers below rely on this: row 0 is B3, row 1 is B2, row 2
        // is B1.
        QCOMPARE(listed(model, "BuyNo"), (QStringList{u"B3"_qs, u"B2"_qs, u"B1"_qs}));
        QCOMPARE(child<QLabel>(&window, "lblCount")->text(), QStringLiteral("记录数：3"));
        // A marked row is an unpaid order: B2 has no payment date, while B1 in row 2 was paid on 6
        // November.
        QVERIFY(model->isMarked(1));
        QVERIFY(!model->isMarked(2));
        QTest::mouseClick(child<QCheckBox>(&window, "chkNotPay"), Qt::LeftButton);
        QCOMPARE(listed(model, "BuyNo"), (QStringList{u"B3"_qs, u"B2"_qs}));

        // 修改 and 保存修改 in the editor give B2 its payment date.
        window.grid()->selectRecordRow(1);
        // The driver has to exist before the click, since the editor opens during the click and
        // its callback is what works the editor and closes it. seen() then proves that the editor
        // opened exactly once.
        WindowDriver<TFEditGoodsBuy> editor([](TFEditGoodsBuy *opened) {
            clickButton(opened, "SB_Edit");
            child<QLineEdit>(opened, "DBE_PayDate")->setText(QStringLiteral("2026-12-09"));
            clickButton(opened, "SB_EditSave");
            opened->reject();
        });
        clickButton(&window, "BB_edit");
        QCOMPARE(editor.seen(), 1);
        // The test asks for no new query, so the list has reloaded by itself after the editor
        // closed. The not-paid filter still holds, and B2, now paid, has dropped out.
        QCOMPARE(listed(model, "BuyNo"), QStringList{u"B3"_qs});
        QTest::mouseClick(child<QCheckBox>(&window, "chkNotPay"), Qt::LeftButton);
        QCOMPARE(listed(model, "BuyNo"), (QStringList{u"B3"_qs, u"B2"_qs, u"B1"_qs}));
        QVERIFY(!model->isMarked(1));
        // The result code tells whoever opened the list that an order was changed through it.
        QCOMPARE(window.resultCode(), int(TFManGoodsBuy::Changed));
    }

    void oneSupplierStaysThroughEveryQuery()
    {
        TFManGoodsBuy window;
        // Supplier 1 has B1 and B3. The supplier box is switched off, so the period and payment
        // filters that follow can narrow the list but not leave this supplier.
        window.showProviderBuys(QStringLiteral("1"));
        QVERIFY(!child<QComboBox>(&window, "cbbProvider")->isEnabled());
        QCOMPARE(listed(window.listModel(), "BuyNo"), (QStringList{u"B3"_qs, u"B1"_qs}));
        window.pressPeriod(DateRanges::Period::LastMonth);
        QCOMPARE(listed(window.listModel(), "BuyNo"), QStringList{u"B1"_qs});
        QTest::mouseClick(child<QCheckBox>(&window, "chkNotPay"), Qt::LeftButton);
        // B1 is the supplier's one order of last month and it is paid, so adding the not-paid
        // filter leaves nothing. B2 would show up here if the supplier condition got lost.
        QCOMPARE(listed(window.listModel(), "BuyNo"), QStringList{});
    }

    void detailShowsTheLinesOfTheListedOrders()
    {
        TFManGoodsBuy window;
        QStringList lines;
        // One driver serves both clicks. The callback overwrites lines each time, so each
        // comparison sees the latest detail window, and seen() ends at 2.
        WindowDriver<TFSearchGoodsBuy> detail([&](TFSearchGoodsBuy *opened) {
            lines = listed(opened->listModel(), "BuyNo");
            opened->reject();
        });
        clickButton(&window, "btnDetail");
        QCOMPARE(lines, (QStringList{u"B3"_qs, u"B2"_qs, u"B2"_qs, u"B1"_qs})); // before any 查询: every line
        // The period leaves out B3, and the detail window has to follow: B2 stands twice because
        // it has two lines, B1 once.
        window.pressPeriod(DateRanges::Period::LastMonth);
        QCOMPARE(listed(window.listModel(), "BuyNo"), (QStringList{u"B2"_qs, u"B1"_qs}));
        clickButton(&window, "btnDetail");
        QCOMPARE(lines, (QStringList{u"B2"_qs, u"B2"_qs, u"B1"_qs}));
        QCOMPARE(detail.seen(), 2);
    }

    void deleteTakesTheOrderAndItsStock()
    {
        TFManGoodsBuy window;
        window.grid()->selectRecordRow(1); // B2
        // The answer is queued before the click because the question is asked while the click is
        // still being handled.
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(&window, "BB_delete");
        QCOMPARE(Prompt::lastText(), QStringLiteral("删除完成，库存改变。"));
        QCOMPARE(listed(window.listModel(), "BuyNo"), (QStringList{u"B3"_qs, u"B1"_qs}));
        // Deleting B2 takes back what it brought in: 20 - 10 = 10 for goods 1 and 3 - 5 = -2 for
        // goods 2. Stock may go below zero; the delete is not refused for it.
        QCOMPARE(goods("GoodsStock", 1), 10.0);
        QCOMPARE(goods("GoodsStock", 2), -2.0);
        // Makes deletes on S_BuySlave fail, so the second attempt has to end in the error text
        // with both remaining orders still listed.
        QVERIFY(m_rows->failOn(QStringLiteral("DELETE"), QStringLiteral("S_BuySlave")));
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(&window, "BB_delete");
        QVERIFY(Prompt::lastText().startsWith(QStringLiteral("无法删除。\n\r\n\r")));
        QCOMPARE(listed(window.listModel(), "BuyNo"), (QStringList{u"B3"_qs, u"B1"_qs}));
    }

    void rightsTakeTheCommands_data()
    {
        QTest::addColumn<QString>("forbidden");
        QTest::addColumn<QStringList>("disabled");
        // btnDetail is in two rows because losing either L7 or L8 switches it off. L9 affects the
        // delete button alone.
        QTest::newRow("L7") << u"L7"_qs << QStringList{u"BB_append"_qs, u"btnDetail"_qs};
        QTest::newRow("L8") << u"L8"_qs << QStringList{u"BB_edit"_qs, u"btnDetail"_qs};
        QTest::newRow("L9") << u"L9"_qs << QStringList{u"BB_delete"_qs};
    }
    void rightsTakeTheCommands()
    {
        QFETCH(QString, forbidden);
        QFETCH(QStringList, disabled);
        loginWith(forbidden);
        TFManGoodsBuy window;
        // Checks all four buttons for each right, so a right that switches off too much fails as
        // surely as one that switches off too little.
        for (const char *name : {"BB_append", "BB_edit", "BB_delete", "btnDetail"})
            QCOMPARE(child<QPushButton>(&window, name)->isEnabled(), !disabled.contains(QLatin1String(name)));
        // A double click opens the order only while 查看 may.
        WindowDriver<TFEditGoodsBuy> editor([](TFEditGoodsBuy *opened) { opened->reject(); });
        // Emits the grid's signal directly, since a double click does not pass through BB_edit and
        // its disabled state. With L8 taken no editor may open; with L7 or L9 taken one does.
        emit window.grid()->doubleClicked(window.grid()->model()->index(0, 0));
        QCOMPARE(editor.seen(), forbidden == QLatin1String("L8") ? 0 : 1);
    }

    void openersReachTheList()
    {
        QVERIFY(CommandOpeners::get(QStringLiteral("LvJxc/产品入库")));
        TFEditProvider supplier;
        // The button stays off until a supplier is loaded, as there is no supplier to list orders
        // for before EditState.
        QVERIFY(!child<QPushButton>(&supplier, "SB_BuyList")->isEnabled());
        QVERIFY(supplier.EditState(QStringLiteral("2")));
        QString caption;
        QStringList orders;
        bool comboOff = false;
        // The list is gone by the time the click returns, so the callback copies what is to be
        // checked into locals and the comparisons follow afterwards.
        WindowDriver<TFManGoodsBuy> list([&](TFManGoodsBuy *opened) {
            caption = opened->windowTitle();
            orders = listed(opened->listModel(), "BuyNo");
            comboOff = !child<QComboBox>(opened, "cbbProvider")->isEnabled();
            opened->reject();
        });
        clickButton(&supplier, "SB_BuyList");
        QCOMPARE(caption, QStringLiteral("供应商：水厂 的供应记录"));
        QCOMPARE(orders, QStringList{u"B2"_qs});
        QVERIFY(comboOff);
    }

    void lineDialogChangesASavedLine()
    {
        TFModiBuyDetail window;
        QVERIFY(window.editLine(QString::number(savedLine())));
        // The goods of a saved line are fixed; amount, price and cost can be changed.
        QVERIFY(!box(&window, "btnGoodsNo")->isEnabled());
        QCOMPARE(box(&window, "DBNE_Amount")->text(), QStringLiteral("10"));
        showActive(&window);
        type(&window, "DBNE_Amount", QStringLiteral("7"));
        type(&window, "DBNE_price", QStringLiteral("8.25"));
        type(&window, "DBNumberEditEh1", QStringLiteral("8.1"));
        // The money box follows the typing, before any save: 7 × 8.25 = 57.75.
        QCOMPARE(box(&window, "DBNumberEditEh4")->text(), QStringLiteral("57.75"));
        clickButton(&window, "btnSave");
        QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成！"));
        QVERIFY(!box(&window, "DBNE_Amount")->isEnabled());
        // Stock moves by the difference between the old and the new amount, not by the new amount:
        // 20 + (7 - 10) = 17.
        QCOMPARE(goods("GoodsStock", 1), 17.0);
        QCOMPARE(goods("LastPrice", 1), 8.25);
        QCOMPARE(goods("BuyNowPrice", 1), 8.1);
        // The order's total takes in the changed line and keeps the other one: 57.75 + 5 × 4 =
        // 77.75.
        QCOMPARE(m_rows->number(QStringLiteral("SELECT BuyMoney FROM S_BuyMaster WHERE BuyNo = 'B2'")), 77.75);
        window.close();
        QCOMPARE(window.result(), int(TFModiBuyDetail::Stored));
    }

    // Only what the user changed is written: a remark leaves price, cost and money as stored
    // (the boxes show them as stored); text that is no number is refused by its field;
    // full-width digits count; an emptied cost leaves the goods' cost.
    void lineDialogWritesOnlyWhatChanged()
    {
        QVERIFY(m_rows->purchase(QStringLiteral("B4"), QStringLiteral("2026-12-03 00:00:00"), 1, 125.5));
        const int lineId = m_rows->purchaseLine(QStringLiteral("B4"), 1, 100, 1.255);
        // 100 × 1.255 = 125.5 exactly. With the price rounded to 1.26 the money would become 126,
        // so a save that writes back a rounded price shows up in the checks below.
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_BuySlave SET BuySlaveMoney = 125.5 WHERE BuySlaveID = ?"), {lineId}));
        // Cost and last price are set to values that differ from the line's price of 1.255, so an
        // unwanted write to the goods would be noticed.
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_GoodsLib SET BuyNowPrice = 1.2345, LastPrice = 1.3 WHERE GoodsLibId = 1")));
        const auto order = [this] { return m_rows->number(QStringLiteral("SELECT BuyMoney FROM S_BuyMaster WHERE BuyNo = 'B4'")); };
        const auto line = [this, lineId](const char *column) {
            return m_rows->number(QStringLiteral("SELECT %1 FROM S_BuySlave WHERE BuySlaveID = ?").arg(QLatin1String(column)), {lineId});
        };
        {
            // The block destroys this dialog before the second one opens on the same line.
            TFModiBuyDetail window;
            QVERIFY(window.editLine(QString::number(lineId)));
            showActive(&window);
            QCOMPARE(box(&window, "DBNE_price")->text(), QStringLiteral("1.255"));
            QCOMPARE(box(&window, "DBNumberEditEh1")->text(), QStringLiteral("1.2345"));
            box(&window, "DBE_Remark")->setText(QStringLiteral("只改备注"));
            clickButton(&window, "btnSave");
            QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成！"));
        }
        QCOMPARE(line("BuySlavePrice"), 1.255);
        QCOMPARE(line("BuySlaveMoney"), 125.5);
        QCOMPARE(order(), 125.5);
        QCOMPARE(goods("BuyNowPrice", 1), 1.2345);
        QCOMPARE(goods("LastPrice", 1), 1.3);
        // Still the 20 of init: the amount did not change, so the stock does not move.
        QCOMPARE(goods("GoodsStock", 1), 20.0);
        QCOMPARE(m_rows->value(QStringLiteral("SELECT BuySlaveRemark FROM S_BuySlave WHERE BuySlaveID = ?"), {lineId}).toString(),
                 QStringLiteral("只改备注"));

        TFModiBuyDetail window;
        QVERIFY(window.editLine(QString::number(lineId)));
        showActive(&window);
        const std::pair<const char *, QString> refused[] = {{"DBNE_Amount", QStringLiteral("入库数量不是数字，请检查！")},
                                                            {"DBNE_price", QStringLiteral("进货单价不是数字，请检查！")},
                                                            {"DBNumberEditEh1", QStringLiteral("成本单价不是数字，请检查！")}};
        for (const auto &[name, text] : refused) {
            const QString was = box(&window, name)->text();
            // A comma is refused like letters are, so "1,5" is neither read as 1.5 nor as 15.
            for (const QString &typed : {QStringLiteral("abc"), QStringLiteral("1,5")}) {
                type(&window, name, typed);
                clickButton(&window, "btnSave");
                QCOMPARE(Prompt::lastText(), text);
                QCOMPARE(QApplication::focusWidget(), box(&window, name));
            }
            // Puts the valid text back before the next box is tried; otherwise the wrong text left
            // here could be what the next save complains about.
            type(&window, name, was);
        }
        QCOMPARE(line("BuySlaveAmount"), 100.0);
        box(&window, "DBNE_Amount")->setText(QStringLiteral("１０")); // as a Chinese input method commits it
        box(&window, "DBNumberEditEh1")->clear();
        clickButton(&window, "btnSave");
        QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成！"));
        QCOMPARE(line("BuySlaveAmount"), 10.0);
        QCOMPARE(line("BuySlaveMoney"), 12.55); // 10 × the stored 1.255
        QCOMPARE(order(), 12.55);
        // The amount went from 100 to 10, so 90 leave the stock: 20 - 90 = -70.
        QCOMPARE(goods("GoodsStock", 1), -70.0);
        QCOMPARE(goods("BuyNowPrice", 1), 1.2345);
        // The price box was not touched, so the last price stays 1.3 and does not turn into the
        // line's 1.255, although the line was saved with a new amount.
        QCOMPARE(goods("LastPrice", 1), 1.3);
    }

    // A barcode typed into a box of a saved or an added line is refused by the box's name before
    // anything is stored: the goods keep their price, cost and stock.
    void lineDialogRefusesABarcode_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("message");
        const QString tooBig = QStringLiteral("数字太大了，整数部分最多9位！");
        QTest::newRow("amount of a saved line") << u"DBNE_Amount"_qs << false << u"入库数量"_qs + tooBig;
        QTest::newRow("price of a saved line") << u"DBNE_price"_qs << false << u"进货单价"_qs + tooBig;
        QTest::newRow("cost of a saved line") << u"DBNumberEditEh1"_qs << false << u"成本单价"_qs + tooBig;
        QTest::newRow("amount of an added line") << u"DBNE_Amount"_qs << true << u"入库数量"_qs + tooBig;
        QTest::newRow("price of an added line") << u"DBNE_price"_qs << true << u"进货单价"_qs + tooBig;
    }
    void lineDialogRefusesABarcode()
    {
        QFETCH(QString, name);
        QFETCH(bool, adding);
        QFETCH(QString, message);
        // Taken before the dialog opens and compared after the refusal, which catches a partial
        // write in the rows the snapshot covers.
        const QStringList before = m_rows->snapshot();
        TFModiBuyDetail window;
        openLine(window, adding);
        // Gives the new line a valid amount, so that in the price row the barcode is the figure at
        // fault. In the amount row the barcode replaces this 3.
        if (adding)
            type(&window, "DBNE_Amount", QStringLiteral("3"));
        // Thirteen digits, past the nine allowed before the decimal point.
        type(&window, name.toLatin1().constData(), QStringLiteral("6901234567890"));
        clickButton(&window, "btnSave");
        QCOMPARE(Prompt::lastText(), message);
        QCOMPARE(QApplication::focusWidget(), box(&window, name.toLatin1().constData()));
        QVERIFY(child<QPushButton>(&window, "btnSave")->isEnabled());
        QCOMPARE(m_rows->snapshot(), before);
    }

    // A goods' stored price or cost that is no number shows as stored in the added line's box and
    // is refused there by the box's name, never taken as 0: nothing is stored.
    void lineDialogRefusesAStoredFigureThatIsNoNumber_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored"); // an SQL value
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        const QString notNumber = QStringLiteral("不是数字，请检查！");
        QTest::newRow("price text") << u"LastPrice"_qs << u"'abc'"_qs << u"DBNE_price"_qs << u"进货单价"_qs + notNumber;
        // 9e999 is beyond the range of a double, so the column ends up holding infinity.
        QTest::newRow("price +inf") << u"LastPrice"_qs << u"9e999"_qs << u"DBNE_price"_qs << u"进货单价"_qs + notNumber;
        QTest::newRow("cost text") << u"BuyNowPrice"_qs << u"'abc'"_qs << u"DBNumberEditEh1"_qs << u"成本单价"_qs + notNumber;
        // 1e300 is a finite number, so it gets the message for too many digits and not the one for
        // text that is no number.
        QTest::newRow("cost past any decimal") << u"BuyNowPrice"_qs << u"1e300"_qs << u"DBNumberEditEh1"_qs
                                               << u"成本单价数字太大了，整数部分最多9位！"_qs;
    }
    void lineDialogRefusesAStoredFigureThatIsNoNumber()
    {
        QFETCH(QString, column);
        QFETCH(QString, stored);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QVERIFY(Sql::exec(u"UPDATE S_GoodsLib SET %1 = %2 WHERE GoodsLibId = 1"_qs.arg(column, stored)));
        // Taken after the bad figure is written, so the bad figure itself has to survive the
        // refused save unchanged.
        const QStringList before = m_rows->snapshot();
        TFModiBuyDetail window;
        // Picking goods 1 fills the price and cost boxes from the goods row; the test types the
        // amount alone, so the figure refused is the stored one.
        openLine(window, true);
        type(&window, "DBNE_Amount", QStringLiteral("3"));
        clickButton(&window, "btnSave");
        QCOMPARE(Prompt::lastText(), message);
        QCOMPARE(QApplication::focusWidget(), box(&window, name.toLatin1().constData()));
        QVERIFY(child<QPushButton>(&window, "btnSave")->isEnabled());
        QCOMPARE(m_rows->snapshot(), before);
    }

    // A figure of the saved line, or the goods' cost, hand-edited to no number shows as stored in
    // its box and is refused there by the box's name, never stored as 0: not with a remark alone
    // changed; a number typed over it saves.
    void lineDialogRefusesAStoredLineFigureThatIsNoNumber_data()
    {
        QTest::addColumn<QString>("update"); // SQL, %1 the line's id
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("money"); // of the line after the typed number; -1: what the stock got is unknown, nothing saves
        const QString notNumber = QStringLiteral("不是数字，请检查！");
        // Builds the update with the stored value already in it and leaves %1 open for the line's
        // id, which the test fills in.
        const auto price = [](const char *stored) {
            return u"UPDATE S_BuySlave SET BuySlavePrice = "_qs + QLatin1String(stored) + u" WHERE BuySlaveID = %1"_qs;
        };
        // The typed price of 8 on the line's 10 pieces gives 80.
        QTest::newRow("price text") << price("'abc'") << u"DBNE_price"_qs << u"abc"_qs << u"进货单价"_qs + notNumber
                                    << u"8"_qs << 80.0;
        QTest::newRow("price +inf") << price("9e999") << u"DBNE_price"_qs << u"inf"_qs << u"进货单价"_qs + notNumber
                                    << u"8"_qs << 80.0;
        QTest::newRow("price -inf") << price("-9e999") << u"DBNE_price"_qs << u"-inf"_qs << u"进货单价"_qs + notNumber
                                    << u"8"_qs << 80.0;
        QTest::newRow("price 'inf'") << price("'inf'") << u"DBNE_price"_qs << u"inf"_qs << u"进货单价"_qs + notNumber
                                     << u"8"_qs << 80.0;
        // The old amount is needed to work out how far the stock moves. With "abc" stored there, a
        // valid 4 in the box does not help, and the second save is refused as well.
        QTest::newRow("amount text") << u"UPDATE S_BuySlave SET BuySlaveAmount = 'abc' WHERE BuySlaveID = %1"_qs << u"DBNE_Amount"_qs << u"abc"_qs
                                     << u"入库数量"_qs + notNumber << u"4"_qs << -1.0;
        // The goods row needs no line id, but the test fills %1 in all updates alike, so a
        // condition that holds for a positive id takes it up. Cost is no part of the line's money,
        // which stays 10 × 7.5 = 75.
        QTest::newRow("goods cost text") << u"UPDATE S_GoodsLib SET BuyNowPrice = 'abc' WHERE GoodsLibId = 1 AND %1 > 0"_qs << u"DBNumberEditEh1"_qs << u"abc"_qs
                                         << u"成本单价"_qs + notNumber << u"6"_qs << 75.0;
    }
    void lineDialogRefusesAStoredLineFigureThatIsNoNumber()
    {
        QFETCH(QString, update);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        QFETCH(QString, typed);
        QFETCH(double, money);
        const QByteArray boxName = name.toLatin1();
        const int lineId = savedLine();
        QVERIFY(Sql::exec(update.arg(lineId)));
        const QStringList before = m_rows->snapshot();
        TFModiBuyDetail window;
        openLine(window, false);
        QCOMPARE(box(&window, boxName.constData())->text(), shown);
        // Changes nothing but the remark, so the refusal shows that untouched boxes are checked as
        // well. The text stays in its box and is stored by the later save that succeeds.
        box(&window, "DBE_Remark")->setText(QStringLiteral("只改备注"));
        clickButton(&window, "btnSave");
        QCOMPARE(Prompt::lastText(), message);
        QCOMPARE(QApplication::focusWidget(), box(&window, boxName.constData()));
        QVERIFY(child<QPushButton>(&window, "btnSave")->isEnabled());
        QCOMPARE(m_rows->snapshot(), before);

        type(&window, boxName.constData(), typed);
        clickButton(&window, "btnSave");
        // A negative money marks the row in which the second save has to fail too; the rows are
        // then compared once more and the test ends early.
        if (money < 0) {
            // The save road reads the stored line itself and names its goods.
            QCOMPARE(Prompt::lastText(), QStringLiteral("无法保存。\n\r\n\r商品A1 大号 的") + message);
            QCOMPARE(m_rows->snapshot(), before);
            return;
        }
        QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成！"));
        QCOMPARE(m_rows->number(QStringLiteral("SELECT BuySlaveMoney FROM S_BuySlave WHERE BuySlaveID = ?"), {lineId}), money);
        QCOMPARE(m_rows->value(QStringLiteral("SELECT BuySlaveRemark FROM S_BuySlave WHERE BuySlaveID = ?"), {lineId}).toString(),
                 QStringLiteral("只改备注"));
    }

    // The goods' stock hand-edited to no number is never moved from 0: a line added or changed
    // is refused by the goods' name and nothing changes.
    void lineDialogRefusesAStockThatIsNoNumber_data()
    {
        QTest::addColumn<QString>("stock"); // an SQL value
        QTest::addColumn<bool>("adding");
        QTest::newRow("text, changed 10 to 3") << u"'abc'"_qs << false;
        QTest::newRow("+inf, changed 10 to 3") << u"9e999"_qs << false;
        // The added rows cover a new line, where the stock would move by the whole amount and not
        // by a difference.
        QTest::newRow("-inf, added") << u"-9e999"_qs << true;
        QTest::newRow("text, added") << u"'abc'"_qs << true;
    }
    void lineDialogRefusesAStockThatIsNoNumber()
    {
        QFETCH(QString, stock);
        QFETCH(bool, adding);
        QVERIFY(Sql::exec(u"UPDATE S_GoodsLib SET GoodsStock = %1 WHERE GoodsLibId = 1"_qs.arg(stock)));
        const QStringList before = m_rows->snapshot();
        TFModiBuyDetail window;
        openLine(window, adding);
        type(&window, "DBNE_Amount", QStringLiteral("3"));
        clickButton(&window, "btnSave");
        // The message names the goods and not a box, because stock is no field of this dialog.
        QCOMPARE(Prompt::lastText(), QStringLiteral("无法保存。\n\r\n\r商品A1 大号 的目前库存不是数字，请检查！"));
        QCOMPARE(m_rows->snapshot(), before);
    }

    // A price stored finer than the order's "0.00" shows every stored decimal, so the money shown
    // for a new amount is the money stored, rounded half away from zero.
    void lineDialogShowsTheMoneyItStores_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("shownPrice");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("money");
        // With the price cut to two decimals this would come to 200 × 1.26 = 252.00.
        QTest::newRow("200 at 1.255") << 1.255 << QStringLiteral("1.255") << QStringLiteral("200") << QStringLiteral("251.00");
        // 3 × 1.255 = 3.765 lies exactly halfway and goes up to 3.77. Rounding half to even would
        // give 3.76, and so could plain double arithmetic, as the double nearest to 1.255 is
        // slightly smaller.
        QTest::newRow("3 at 1.255") << 1.255 << QStringLiteral("1.255") << QStringLiteral("3") << QStringLiteral("3.77");
        // 3 × 1.2549 = 3.7647, below the half, so it goes down to 3.76.
        QTest::newRow("3 at 1.2549") << 1.2549 << QStringLiteral("1.2549") << QStringLiteral("3") << QStringLiteral("3.76");
        // A price that fits two decimals is padded to them: 8.1 shows as 8.10.
        QTest::newRow("a price of its format") << 8.1 << QStringLiteral("8.10") << QStringLiteral("3") << QStringLiteral("24.30");
    }
    void lineDialogShowsTheMoneyItStores()
    {
        QFETCH(double, price);
        QFETCH(QString, shownPrice);
        QFETCH(QString, amount);
        QFETCH(QString, money);
        QVERIFY(m_rows->purchase(QStringLiteral("B4"), QStringLiteral("2026-12-03 00:00:00"), 1, 125.5));
        const int lineId = m_rows->purchaseLine(QStringLiteral("B4"), 1, 100, price);
        TFModiBuyDetail window;
        QVERIFY(window.editLine(QString::number(lineId)));
        showActive(&window);
        QCOMPARE(box(&window, "DBNE_price")->text(), shownPrice);
        type(&window, "DBNE_Amount", amount);
        QCOMPARE(box(&window, "DBNumberEditEh4")->text(), money);
        clickButton(&window, "btnSave");
        QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成！"));
        const double stored = m_rows->number(QStringLiteral("SELECT BuySlaveMoney FROM S_BuySlave WHERE BuySlaveID = ?"), {lineId});
        // Compares as decimals, so that the text "251.00" and the stored real 251 count as equal
        // and tiny binary differences in the real do not matter.
        QCOMPARE(Decimal::fromReal(stored, 6), Decimal::parse(money).value());
        QCOMPARE(m_rows->number(QStringLiteral("SELECT BuySlavePrice FROM S_BuySlave WHERE BuySlaveID = ?"), {lineId}), price);
    }

    void lineDialogTypedNumberAndFinePrices()
    {
        TFModiBuyDetail window;
        window.addLine(QStringLiteral("B3"));
        showActive(&window);
        type(&window, "btnGoodsNo", QStringLiteral("XX"));
        // Return starts the lookup of the typed number. It fails with two messages in a fixed
        // order, and the focus goes back to the number box for another try.
        QTest::keyClick(box(&window, "btnGoodsNo"), Qt::Key_Return);
        QCOMPARE(Prompt::history().size(), 2);
        QCOMPARE(Prompt::history().at(0).text, QStringLiteral("该货号不存在！"));
        QCOMPARE(Prompt::history().at(1).text, QStringLiteral("请重新选择商品！"));
        QCOMPARE(QApplication::focusWidget(), box(&window, "btnGoodsNo"));
        clickButton(&window, "btnSave");
        QCOMPARE(Prompt::lastText(), QStringLiteral("请选择入库商品！"));

        // Two goods priced to four decimals, one after the other: both keep their decimals.
        window.setPickedGoodsId(QStringLiteral("2"));
        QCOMPARE(box(&window, "DBNE_price")->text(), QStringLiteral("0.0000"));
        // Picks a second goods in the same dialog, which shows that the number of decimals is
        // still four after a change of goods.
        window.setPickedGoodsId(QStringLiteral("3"));
        QCOMPARE(box(&window, "DBNE_price")->text(), QStringLiteral("0.0000"));
        type(&window, "DBNE_Amount", QStringLiteral("2"));
        type(&window, "DBNE_price", QStringLiteral("1.2345"));
        // 2 × 1.2345 = 2.469, shown as 2.47. The price keeps its four decimals; the money has two.
        QCOMPARE(box(&window, "DBNumberEditEh4")->text(), QStringLiteral("2.47"));
        clickButton(&window, "btnSave");
        QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成！"));
        QVERIFY(window.savedLineId() > 0);
        QCOMPARE(m_rows->number(QStringLiteral("SELECT BuySlavePrice FROM S_BuySlave WHERE BuySlaveID = ?"), {window.savedLineId()}),
                 1.2345);
        // Goods 3 started with a stock of 0, so the new line brings it to 2. The order's total
        // grows from 8 to 8 + 2.47 = 10.47.
        QCOMPARE(goods("GoodsStock", 3), 2.0);
        QCOMPARE(m_rows->number(QStringLiteral("SELECT BuyMoney FROM S_BuyMaster WHERE BuyNo = 'B3'")), 10.47);
    }

    void editorAddsALineThroughTheDialog()
    {
        TFEditGoodsBuy editor;
        QVERIFY(editor.EditState(QStringLiteral("B3")));
        QVERIFY(child<QPushButton>(&editor, "btnPrintOK")->isEnabled());
        // Fills the dialog from inside the callback while appendSavedLine waits for it, then
        // closes it so that the call can return.
        WindowDriver<TFModiBuyDetail> dialog([](TFModiBuyDetail *opened) {
            QCOMPARE(opened->windowTitle(), QStringLiteral("追加入库商品"));
            opened->setPickedGoodsId(QStringLiteral("1"));
            opened->findChild<QLineEdit *>(QStringLiteral("DBNE_Amount"))->setText(QStringLiteral("3"));
            opened->findChild<QLineEdit *>(QStringLiteral("DBNE_price"))->setText(QStringLiteral("7.5"));
            clickButton(opened, "btnSave");
            opened->close();
        });
        editor.appendSavedLine();
        QCOMPARE(dialog.seen(), 1);
        // The editor's own draft has taken in the new line beside the one B3 had, and its total is
        // 8 + 22.5 = 30.5, without the order being opened again.
        QCOMPARE(editor.draft().lines.size(), 2);
        QCOMPARE(editor.draft().buyMoney.toDouble(), 8 + 3 * 7.5);
        QCOMPARE(editor.resultCode(), int(TFEditGoodsBuy::Stored));
    }

    void billsPrintAndMissingTemplateIsToldPerOrder()
    {
        // The folder is made but left empty at first, so the bulk print finds no template.
        QVERIFY(QDir(m_fixture->path()).mkpath(QStringLiteral("Report")));
        {
            // Three listed orders without a template: the message for each.
            TFManGoodsBuy window;
            Prompt::setNextAnswer(Prompt::Yes);
            window.findChild<QAction *>(QStringLiteral("N_printbill"))->trigger();
            QCOMPARE(timesShown(QStringLiteral("不存在报表文件，请到官方网站下载完整版软件安装到原目录。")), 3);
        }
        QVERIFY(QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/Report/BuyBill.html"), m_fixture->file(QStringLiteral("Report/BuyBill.html"))));
        // Sets a total that the lines do not add up to (75 + 20 = 95), so the amount in words
        // proves that the bill prints the order's stored money.
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_BuyMaster SET BuyMoney = 1234.5 WHERE BuyNo = 'B2'")));
        CompanyData company;
        company.companyName = QStringLiteral("东方茶行");
        QVERIFY(CompanyStore::save(Database::connection(), company));
        const QString pdf = m_fixture->file(QStringLiteral("bill.pdf"));
        GridPrinter::setPdfOutput(pdf);
        // Drops the three messages from above; the check for an empty history after printing would
        // fail on them.
        Prompt::clearHistory();
        TFEditGoodsBuy editor;
        QVERIFY(editor.EditState(QStringLiteral("B2")));
        clickButton(&editor, "btnPrintOK");
        QVERIFY2(Prompt::history().isEmpty(), qPrintable(Prompt::lastText()));
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("入库单")), qPrintable(text));
        QVERIFY2(printed(text, QStringLiteral("水厂")), qPrintable(text));
        QVERIFY(printed(text, QStringLiteral("商品A1")));
        QVERIFY(printed(text, QStringLiteral("商品A2")));
        QVERIFY(printed(text, QStringLiteral("75.00")));
        QVERIFY(printed(text, QStringLiteral("20.00")));
        QVERIFY2(printed(text, QStringLiteral("（人民币大写）：") + moneyToChinese(1234.50)), qPrintable(text));
        // On the template's paper, 24 × 14 cm.
        const QString paper = paperDifference(pdf, QSizeF(240, 140));
        QVERIFY2(paper.isEmpty(), qPrintable(paper));
    }

    // An order entered and saved in the editor prints each goods' 规格型号.
    void billOfAnOrderSavedInTheEditorPrintsTheSize()
    {
        QVERIFY(QDir(m_fixture->path()).mkpath(QStringLiteral("Report")));
        QVERIFY(QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/Report/BuyBill.html"), m_fixture->file(QStringLiteral("Report/BuyBill.html"))));
        // StrDef1 is the goods field that the bill prints as the size, and it is set before the
        // goods is picked in the editor.
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_GoodsLib SET StrDef1 = '500克装' WHERE GoodsLibId = 2")));
        TFEditGoodsBuy editor;
        editor.newBuy();
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.editCell(0, PurchaseLinesModel::GoodsNo, QStringLiteral("A2"));
        // The goods may be filled in some time after the number is entered, so this waits for the
        // name to appear before amount and price go into the same row.
        QTRY_COMPARE(editor.linesModel()->index(0, PurchaseLinesModel::GoodsName).data().toString(), QStringLiteral("商品A2"));
        editor.editCell(0, PurchaseLinesModel::Amount, QStringLiteral("6"));
        editor.editCell(0, PurchaseLinesModel::Price, QStringLiteral("3.5"));
        // An order needs a supplier; the first entry of the box will do, as the test does not look
        // at which one is printed.
        child<QComboBox>(&editor, "DBCB_PID")->setCurrentIndex(0);
        QVERIFY(editor.saveBuy());
        const QString pdf = m_fixture->file(QStringLiteral("saved.pdf"));
        GridPrinter::setPdfOutput(pdf);
        Prompt::clearHistory();
        clickButton(&editor, "btnPrintOK");
        QVERIFY2(Prompt::history().isEmpty(), qPrintable(Prompt::lastText()));
        const QString text = pdfText(pdf);
        QVERIFY2(printed(text, QStringLiteral("500克装")), qPrintable(text));
        // 6 × 3.5 = 21.00, the money of the one line.
        QVERIFY(printed(text, QStringLiteral("21.00")));
    }
};

// Supplies main with the application object that the windows need. The .moc include after it is
// required because a class with Q_OBJECT is defined in a .cpp.
QTEST_MAIN(TestPurchaseList)
#include "test_purchase_list.moc"
