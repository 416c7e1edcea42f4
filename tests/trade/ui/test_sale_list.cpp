/*
 * Runs the sale list window, the customer editor and the registered command openers against real
 * database rows, and checks both what they show and what they store. Before each test, init()
 * starts the data module, fixes the clock and inserts the same four sales, so totals, row numbers
 * and date ranges are exact values. Tests click the real buttons, while answers to prompts and
 * file dialogs are queued beforehand and windows opened by a click are handled by a WindowDriver.
 * Prompt history, editor hooks and the PDF target are static, so they must be cleared or set back
 * where a later check depends on them.
 */
#include "core/ui/CoreCommands.h"
#include "customers/ui/CustomerCommands.h"
#include "devices/ui/DeviceCommands.h"
#include "messaging/ui/MessagingCommands.h"
#include "trade/ui/TradeCommands.h"
#include "common/AppPaths.h"
#include "common/Clock.h"
#include "core/RecordTableModel.h"
#include "core/Sql.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/CommandOpeners.h"
#include "core/ui/FileDialog.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/GridView.h"
#include "core/ui/OptionalDateEdit.h"
#include "core/ui/Prompt.h"
#include "customers/ui/TFEditPerson.h"
#include "trade/ui/TFEditGoodsSale.h"
#include "trade/ui/TFManGoodsSale.h"
#include "trade/ui/TfrmSaleDetail.h"

#include "PrintedText.h"
#include "SaleFixture.h"
#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Reads the sale numbers in the model's record order, which is not the order on screen once the
// grid has been sorted.
QStringList listed(TFManGoodsSale *window)
{
    QStringList out;
    for (int row = 0; row < window->listModel()->rowCount(); ++row)
        out << window->listModel()->value(row, QStringLiteral("SaleNo")).toString();
    return out;
}

// Goes through the model's key lookup, so a test names a sale by its number and stays correct when
// rows are inserted or removed.
void selectSale(TFManGoodsSale *window, const QString &saleNo)
{
    window->grid()->selectRecordRow(window->listModel()->rowOfKey(saleNo));
}

} // namespace

class TestSaleList : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;
    // Works on the connection that the data module opens, so it is created after m_fixture and
    // released before it.
    std::unique_ptr<SaleRows> m_rows;

    // Two customers; three sales this December, one of them unpaid and one without costs, and one
    // last year.
    void fill()
    {
        SaleRows &rows = *m_rows;
        // Customer 1 starts with 20 points, and the company name differs from the personal name so
        // that a filter can match on the company alone.
        QVERIFY(rows.customer(1, QStringLiteral("张三"), 20, 50, QStringLiteral("东方公司"), QStringLiteral("C01")));
        QVERIFY(rows.customer(2, QStringLiteral("李四"), 10, 30, {}, QStringLiteral("C02")));
        QVERIFY(rows.goods(7, QStringLiteral("G7"), 10, 5));
        QVERIFY(rows.goods(8, QStringLiteral("G8"), 10, 5));
        // The last three values are the sale money, the money received and the payment date. This
        // sale has 30 of 30 received and so owes nothing.
        auto paid = SaleRows::Sale::of(QStringLiteral("202612010001"), QStringLiteral("2026-12-01 00:00:00"), 1, 30, 30,
                            QStringLiteral("2026-12-01 00:00:00"));
        paid.profit = 12;
        paid.fees = 5;
        // Has 20 of 50.5 received, which leaves 30.5 owed. It is the only sale with an open
        // amount, so the unpaid filter, the red rows and the second footer all hang on it.
        auto unpaid = SaleRows::Sale::of(QStringLiteral("202612080001"), QStringLiteral("2026-12-08 00:00:00"), 2, 50.5, 20);
        auto uncosted = SaleRows::Sale::of(QStringLiteral("202612090001"), QStringLiteral("2026-12-09 00:00:00"), 1, 20, 20,
                                QStringLiteral("2026-12-09 00:00:00"));
        // This flag is what turns the sale's row dark green in the list.
        uncosted.allCosted = 0;
        auto old = SaleRows::Sale::of(QStringLiteral("202512310001"), QStringLiteral("2025-12-31 00:00:00"), 2, 10, 10,
                           QStringLiteral("2025-12-31 00:00:00"));
        for (const auto &sale : {paid, unpaid, uncosted, old})
            QVERIFY(rows.sale(sale));
        // Deleting this sale has to give back the 3 pieces of goods 7 and take away the 6 points
        // entered here.
        QVERIFY(rows.line(paid.saleNo, 7, 3, 10, 30, 6));
        QVERIFY(rows.line(unpaid.saleNo, 7, 2, 10, 20, 2));
        // The two line amounts, 20 and 30.5, add up to the 50.5 on the sale itself.
        QVERIFY(rows.line(unpaid.saleNo, 8, 3, 10.5, 30.5, 3));
        QVERIFY(rows.line(uncosted.saleNo, 8, 2, 10, 20, 0, 0));
        QVERIFY(rows.fee(paid.saleNo, 5));
    }

private slots:
    // The program registers every window library's openers before its first window.
    void initTestCase()
    {
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
        DeviceCommands::registerCommands();
        MessagingCommands::registerCommands();
        TradeCommands::registerCommands();
    }

    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        // The connection used on the next line exists only once the data module has started.
        QVERIFY(startDataModule(*m_fixture));
        m_rows = std::make_unique<SaleRows>(Database::connection());
        // Today is Wednesday 2026-12-09 for the windows under test. The week, month and previous
        // year buttons, the payment date and the list of today's sales are all checked against
        // this day, so moving it changes many expected values.
        Clock::setFixed(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
        // A QVERIFY that fails in fill() returns only from fill(), but the failure is recorded and
        // Qt Test then skips the test function.
        fill();
    }
    void cleanup()
    {
        // The editor is static and outlives the window, and some tests register lambdas that refer
        // to their own local variables. Dropping it here keeps a later test from calling into
        // variables that are gone.
        TFManGoodsSale::setSaleEditor({});
        m_rows.reset();
        m_fixture.reset();
    }

    void listsFiltersAndColours()
    {
        TFManGoodsSale window;
        window.query();
        // Newest sale first. Later tests rely on this order when they speak of row 0 or row 1.
        QCOMPARE(listed(&window), (QStringList{QStringLiteral("202612090001"), QStringLiteral("202612080001"),
                                              QStringLiteral("202612010001"), QStringLiteral("202512310001")}));
        QCOMPARE(child<QLabel>(&window, "lblCount")->text(), QStringLiteral("记录数：4"));
        // Money received over all four sales: 30 + 20 + 20 + 10.
        QCOMPARE(child<QLabel>(&window, "lblFooterRecieve")->text(), QStringLiteral("80.00"));
        QCOMPARE(child<QLabel>(&window, "lblFooterNotRecieve")->text(), QStringLiteral("30.50"));
        // The second argument says whether the row is selected. An invalid colour means the list
        // sets none of its own, while the red of an unpaid sale stays even under the selection.
        QCOMPARE(window.rowTextColour(0, false), QColor(Qt::darkGreen));
        QVERIFY(!window.rowTextColour(0, true).isValid()); // green yields to the selection
        QCOMPARE(window.rowTextColour(1, true), QColor(Qt::red));
        const int profit = window.listModel()->columnOfField(QStringLiteral("grossProfit"));
        QCOMPARE(window.listModel()->displayText(2, profit), QStringLiteral("7.00")); // 12 profit less 5 fees

        // Enter in a filter box queries.
        auto *name = child<QLineEdit>(&window, "edtCustomName");
        // Matches the company 东方公司 and not the name 张三, so the box searches both customer 1's
        // sales out by company.
        name->setText(QStringLiteral("东方"));
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(listed(&window), (QStringList{QStringLiteral("202612090001"), QStringLiteral("202612010001")}));
        // The filters add up. With 东方 still in the box, the unpaid sale of customer 2 would be
        // filtered out and the next list would be empty.
        name->clear();

        child<QCheckBox>(&window, "chkNotRecieve")->click();
        QCOMPARE(listed(&window), QStringList{QStringLiteral("202612080001")});
        for (int row = 0; row < window.listModel()->rowCount(); ++row)
            QCOMPARE(window.rowTextColour(row, false), QColor(Qt::red));
    }

    void dateButtonsKeepTheCustomerOfShowCustomSales()
    {
        TFManGoodsSale window;
        // Sets the customer filter and the title and runs the query itself, so no query() call
        // follows.
        window.showCustomSales(QStringLiteral("1"), QStringLiteral("张三"));
        QCOMPARE(window.windowTitle(), QStringLiteral("商品销售记录(客户姓名：张三)"));
        QCOMPARE(listed(&window), (QStringList{QStringLiteral("202612090001"), QStringLiteral("202612010001")}));
        // The week runs from Monday the 7th to Sunday the 13th. Customer 1's sale of 1 December
        // drops out, and customer 2's sale of the 8th stays out although its date fits, which
        // shows that the customer filter is still in force.
        child<QToolButton>(&window, "SB_Week")->click();
        QCOMPARE(window.beginDate()->value(), QDate(2026, 12, 7));
        QCOMPARE(window.endDate()->value(), QDate(2026, 12, 13));
        QCOMPARE(listed(&window), QStringList{QStringLiteral("202612090001")});
        child<QToolButton>(&window, "SB_PreYear")->click();
        QCOMPARE(listed(&window), QStringList{}); // last year's sale is the other customer's
        QCOMPARE(window.customFilterId(), QStringLiteral("1"));
    }

    void newAndViewedSalesGoThroughTheEditor()
    {
        TFManGoodsSale window;
        window.showCustomSales(QStringLiteral("2"), QStringLiteral("李四"));
        QVERIFY(!child<QPushButton>(&window, "BB_append")->isEnabled()); // no editor registered
        QVERIFY(!child<QPushButton>(&window, "BB_view")->isEnabled());

        QStringList calls;
        TFManGoodsSale::SaleEditor editor;
        // Stores a real row before returning 1, so the list can show the sale only by querying the
        // database again. A failed insert returns 2 instead.
        editor.newSale = [&](QWidget *, const QString &customId) {
            calls << QStringLiteral("new:") + customId;
            return m_rows->sale(SaleRows::Sale::of(QStringLiteral("202612090009"), QStringLiteral("2026-12-09 00:00:00"),
                                                   customId.toInt(), 5, 5, QStringLiteral("2026-12-09 00:00:00")))
                       ? 1
                       : 2;
        };
        editor.viewSale = [&](QWidget *, const QString &saleNo) {
            calls << QStringLiteral("view:") + saleNo;
            return saleNo == QLatin1String("202512310001") ? 1 : 2;
        };
        TFManGoodsSale::setSaleEditor(editor);
        // The buttons take their state from the editor and the current row, so the list is queried
        // again after the editor is registered.
        window.query();
        QVERIFY(child<QPushButton>(&window, "BB_view")->isEnabled());
        clickButton(&window, "BB_append");
        // The new sale shows up without a query() from the test, because the click itself led to
        // the reload, still limited to customer 2.
        QCOMPARE(listed(&window), (QStringList{QStringLiteral("202612090009"), QStringLiteral("202612080001"),
                                              QStringLiteral("202512310001")}));
        selectSale(&window, QStringLiteral("202512310001"));
        // The amounts are 5, 50.5 and 10, so sorting moves the chosen sale from third to second
        // place on screen. The view must still open that sale and leave it current, which fails if
        // screen rows and record rows are mixed up.
        window.grid()->sortByTitle(window.listModel()->columnOfField(QStringLiteral("SaleMoney")));
        clickButton(&window, "BB_view");
        QCOMPARE(window.listModel()->value(window.grid()->currentRecordRow(), QStringLiteral("SaleNo")).toString(),
                 QStringLiteral("202512310001"));
        QCOMPARE(calls, (QStringList{QStringLiteral("new:2"), QStringLiteral("view:202512310001")}));
        window.reject();
        // The result tells the caller that sales were changed while the list was open.
        QCOMPARE(window.result(), int(TFManGoodsSale::Changed));
    }

    void markPaidAsksWithTheOwedAmount()
    {
        TFManGoodsSale window;
        window.query();
        selectSale(&window, QStringLiteral("202612010001"));
        QVERIFY(!child<QPushButton>(&window, "BB_setPay")->isEnabled()); // paid already
        selectSale(&window, QStringLiteral("202612080001"));
        // The answer has to be queued before the click, because the prompt is raised and answered
        // while the click is being handled.
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(&window, "BB_setPay");
        QCOMPARE(Prompt::history().at(0).text, QStringLiteral("确定要将该销售单设置为已收款吗？\r\n\r\n收款：30.5"));
        QCOMPARE(m_rows->number(QStringLiteral("SELECT NOTRECIEVEMONEY FROM S_SaleMaster WHERE SaleNo = '202612080001'")), 0.0);
        // The payment date is the fixed clock's day with the time set to midnight, not 10:00.
        QCOMPARE(m_rows->value(QStringLiteral("SELECT SendDate FROM S_SaleMaster WHERE SaleNo = '202612080001'")).toString(),
                 QStringLiteral("2026-12-09 00:00:00"));
        QCOMPARE(window.grid()->currentRecordRow(), 1); // the same row again
        QVERIFY(!child<QPushButton>(&window, "BB_setPay")->isEnabled());
        // The footer drops to zero because this was the only sale with money owed.
        QCOMPARE(child<QLabel>(&window, "lblFooterNotRecieve")->text(), QStringLiteral("0.00"));
        window.reject();
        QCOMPARE(window.result(), int(TFManGoodsSale::Changed));
    }

    void deleteReportsAndRefreshes()
    {
        TFManGoodsSale window;
        window.query();
        selectSale(&window, QStringLiteral("202612010001"));
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(&window, "BB_delete");
        QCOMPARE(Prompt::history().at(0).text, QStringLiteral("确定要删除所选记录吗？"));
        QCOMPARE(Prompt::lastText(), QStringLiteral("删除完成，库存改变，积分改变。"));
        QCOMPARE(window.listModel()->rowCount(), 3);
        QCOMPARE(child<QLabel>(&window, "lblCount")->text(), QStringLiteral("记录数：3"));
        // 20 points less the 6 of the deleted line.
        QCOMPARE(m_rows->number(QStringLiteral("SELECT NowPoint FROM S_CustomInfo WHERE CustomId = 1")), 14.0);
        // 10 in stock plus the 3 pieces of the deleted line.
        QCOMPARE(m_rows->number(QStringLiteral("SELECT GoodsStock FROM S_GoodsLib WHERE GoodsLibId = 7")), 13.0);
    }

    void failedDeleteShowsTheErrorAndKeepsTheList()
    {
        TFManGoodsSale window;
        window.query();
        // Makes deletes from the line table fail with the disk-full text looked for below.
        QVERIFY(m_rows->failOn(QStringLiteral("DELETE"), QStringLiteral("S_SaleSlave")));
        // Compared again after the click, so a delete that fails halfway must leave no partial
        // change behind in the rows, not merely show an error.
        const QStringList before = m_rows->snapshot();
        selectSale(&window, QStringLiteral("202612080001"));
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(&window, "BB_delete");
        QVERIFY(Prompt::lastText().startsWith(QStringLiteral("无法删除。\n\r\n\r")));
        QVERIFY(Prompt::lastText().contains(QStringLiteral("磁盘已满")));
        QCOMPARE(m_rows->snapshot(), before);
        QCOMPARE(window.listModel()->rowCount(), 4);
        window.reject();
        QCOMPARE(window.result(), int(TFManGoodsSale::Unchanged));
    }

    void hoverShowsTheLinesOverTheCustomerColumnOnly()
    {
        TFManGoodsSale window;
        window.resize(1100, 700);
        window.show();
        // The cell positions used below come from the grid's real layout, so the window has to be
        // on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.query();
        GridView *grid = window.grid();
        const int customer = window.listModel()->columnOfField(QStringLiteral("CustomShow"));
        const QRect unpaidCell = grid->visualRect(window.listModel()->index(1, customer));
        // The point is in the coordinates of the grid's viewport, the same ones visualRect()
        // returns.
        window.hoverAt(unpaidCell.center());
        TfrmSaleDetail *detail = window.saleDetail();
        QVERIFY(detail->isVisible());
        QCOMPARE(detail->model()->rowCount(), 2);
        // The preview grows by 15 pixels for each sale line on top of a fixed 88, so two lines
        // give 118.
        QCOMPARE(detail->height(), 15 * 2 + 88);
        QCOMPARE(detail->lblCustomShow->text(), QStringLiteral("李四"));
        QCOMPARE(detail->lblSaleDate->text(), QStringLiteral("销售日期：2026-12-08"));
        QCOMPARE(detail->model()->displayText(1, 0), QStringLiteral("2"));
        QVERIFY(detail->geometry().bottom() < TFManGoodsSale::previewBottomLimit);
        QCOMPARE(grid->currentRecordRow(), 0); // the list's row does not move

        const QRect otherColumn = grid->visualRect(window.listModel()->index(2, 0));
        window.hoverAt(otherColumn.center());
        QVERIFY(!detail->isVisible());
        window.hoverAt(grid->visualRect(window.listModel()->index(0, customer)).center());
        QVERIFY(detail->isVisible());
        QCOMPARE(detail->model()->rowCount(), 1);
        window.hoverAt(QPoint(5, grid->viewport()->height() - 2)); // past the last row
        QVERIFY(!detail->isVisible());
    }

    void csvExportAddsItsExtension()
    {
        TFManGoodsSale window;
        window.query();
        // The typed name has no extension; the chosen filter decides that .csv is added.
        const QString typed = m_fixture->file(QStringLiteral("销售单"));
        FileDialog::setNextFileName(typed);
        FileDialog::setNextFilter(QStringLiteral("CSV文件(*.csv)"));
        clickButton(&window, "BB_export");
        QVERIFY(QFile::exists(typed + QStringLiteral(".csv")));
        QCOMPARE(Prompt::lastText(), QStringLiteral("导出完成"));
        QFile csv(typed + QStringLiteral(".csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // Five line breaks for five lines means that the last sale's line ends with one too.
        QCOMPARE(csv.readAll().count('\n'), 5); // titles and four sales
    }

    void printsTheListUnderItsDates()
    {
        TFManGoodsSale window;
        // The button sets the dates to the whole month and queries, and the printed title is built
        // from those dates.
        child<QToolButton>(&window, "SB_Month")->click();
        const QString pdf = m_fixture->file(QStringLiteral("list.pdf"));
        GridPrinter::setPdfOutput(pdf);
        window.findChild<QAction *>(QStringLiteral("N_printList"))->trigger();
        // The PDF target is static, so it is set back straight after printing.
        GridPrinter::setPdfOutput(QString());
        QProcess text;
        // The pdftotext program must be installed on the machine. The final dash sends the text to
        // standard output, where it is read below.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(Patience::ms(30000)));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(printed.contains(QStringLiteral("2026-12-01至2026-12-31销售单列表")), qPrintable(printed));
        QCOMPARE(pdfTitle(pdf), QStringLiteral("2026-12-01至2026-12-31销售单列表"));
        QVERIFY(printed.contains(QStringLiteral("30.50"))); // the unpaid sale of the month
        QVERIFY(!printed.contains(QStringLiteral("2025-1"))); // last year's is not listed
        QVERIFY(window.findChild<QAction *>(QStringLiteral("N_printBill"))->isEnabled());
    }

    // Without dates the list is every sale's: its title hangs on no bare 至.
    void printsTheWholeListUnderItsNameAlone()
    {
        TFManGoodsSale window;
        window.beginDate()->clear();
        window.endDate()->clear();
        window.query();
        const QString pdf = m_fixture->file(QStringLiteral("all.pdf"));
        GridPrinter::setPdfOutput(pdf);
        window.findChild<QAction *>(QStringLiteral("N_printList"))->trigger();
        GridPrinter::setPdfOutput(QString());
        QCOMPARE(pdfTitle(pdf), QStringLiteral("销售单列表"));
        const QString printed = pdfText(pdf);
        QVERIFY2(printed.trimmed().startsWith(QStringLiteral("销售单列表")), qPrintable(printed));
    }

    void profitHiddenWithoutTheRight()
    {
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_User SET L10 = 1")));
        // The rights are read from the user's row into the data module, so they must be loaded
        // after the update and before the window is built.
        QVERIFY(DM_ADOConn().loadUserRights(Sql::scalar(QStringLiteral("SELECT MIN(User_Id) FROM S_User")).toInt()));
        TFManGoodsSale window;
        // No query has run yet, so the column is already hidden when the window is constructed.
        QVERIFY(window.grid()->isColumnHidden(window.listModel()->columnOfField(QStringLiteral("grossProfit"))));
        QVERIFY(!window.grid()->isColumnHidden(window.listModel()->columnOfField(QStringLiteral("SaleMoney"))));
    }

    void changedLayoutIsOfferedAtClosing()
    {
        {
            // This block destroys the first window before the second is built, so the second can
            // know the layout only from the saved file.
            TFManGoodsSale window;
            window.query();
            window.grid()->setColumnHidden(window.listModel()->columnOfField(QStringLiteral("ContactTel")), true);
            Prompt::setNextAnswer(Prompt::Yes);
            window.reject();
            QCOMPARE(Prompt::lastText(), QStringLiteral("列表布局已经改变，保存当前布局吗？"));
        }
        QVERIFY(QFile::exists(AppPaths::file(TFManGoodsSale::layoutFileName())));
        // Removes the first window's question, so that the empty history at the end speaks for the
        // second window alone.
        Prompt::clearHistory();
        TFManGoodsSale again;
        again.query(); // a query is no change of the user's
        QVERIFY(again.grid()->isColumnHidden(again.listModel()->columnOfField(QStringLiteral("ContactTel"))));
        again.reject();
        QVERIFY(Prompt::history().isEmpty());
    }

    void customerEditorCountsAndListsTheCustomersSales()
    {
        TFEditPerson editor;
        QVERIFY(editor.EditState(QStringLiteral("1")));
        auto *sales = child<QPushButton>(&editor, "SB_NewSale");
        // Customer 1 has two sales, 30 and 20.
        QCOMPARE(sales->text(), QStringLiteral("销售记录(2笔50元)"));
        QCOMPARE(sales->toolTip(), QStringLiteral("销售记录一共2笔，总计50元"));
        QStringList seen;
        // Unsaved typing first: the list would reload it away.
        auto *name = child<QLineEdit>(&editor, "DBE_name");
        name->setFocus();
        // Puts the cursor at the end so that X is appended. The later Backspace then restores the
        // exact stored name, and the editor has no unsaved change left.
        name->end(false);
        QTest::keyClicks(name, QStringLiteral("X"));
        {
            // If the list did open, the driver would close it and count it, so the test would fail
            // on the count instead of waiting on an open window.
            WindowDriver<TFManGoodsSale> list([&](TFManGoodsSale *window) { window->reject(); });
            sales->click();
            QCOMPARE(list.seen(), 0);
        }
        QCOMPARE(Prompt::lastText(), QStringLiteral("请先保存！"));
        QTest::keyClick(name, Qt::Key_Backspace);
        {
            WindowDriver<TFManGoodsSale> list([&](TFManGoodsSale *window) {
                seen << window->windowTitle() << listed(window).join(QLatin1Char(','));
                selectSale(window, QStringLiteral("202612010001"));
                Prompt::setNextAnswer(Prompt::Yes);
                clickButton(window, "BB_delete");
                // Deleting the sale leaves 20 - 6 = 14 points. Writing 9 directly gives a value
                // that the editor can show only by reading the row again after the list closes.
                Sql::exec(Database::connection(), QStringLiteral("UPDATE S_CustomInfo SET NowPoint = 9 WHERE CustomId = 1"));
                window->reject();
            });
            sales->click();
        }
        QCOMPARE(seen, (QStringList{QStringLiteral("商品销售记录(客户姓名：张三)"), QStringLiteral("202612090001,202612010001")}));
        // Only the sale of 20 remains after the sale of 30 is deleted.
        QCOMPARE(sales->text(), QStringLiteral("销售记录(1笔20元)")); // recounted after the change
        QCOMPARE(child<QLineEdit>(&editor, "DBNumberEditEh1")->text().toDouble(), 9.0); // and the row read again
    }

    // 销售登记 in the editor: refused over unsaved changes, else a new sale for this customer,
    // after which the editor shows the stored row again.
    void customerEditorEntersASaleForTheCustomer()
    {
        QStringList calls;
        TFManGoodsSale::SaleEditor hooks;
        hooks.newSale = [&](QWidget *, const QString &customId) {
            calls << customId;
            // Changes the stored points from 20 to 7 behind the editor's back, so the 7 checked at
            // the end proves that the row was read again.
            Sql::exec(Database::connection(), QStringLiteral("UPDATE S_CustomInfo SET NowPoint = 7 WHERE CustomId = ?"),
                      {customId.toInt()});
            return 1;
        };
        TFManGoodsSale::setSaleEditor(hooks);
        TFEditPerson editor;
        QVERIFY(editor.EditState(QStringLiteral("1")));
        auto *saleLog = child<QPushButton>(&editor, "btnSaleLog");
        QVERIFY(saleLog->isEnabled());
        auto *name = child<QLineEdit>(&editor, "DBE_name");
        name->setFocus();
        name->end(false);
        QTest::keyClicks(name, QStringLiteral("X"));
        saleLog->click();
        QCOMPARE(Prompt::history().value(0).text, QStringLiteral("请先保存！"));
        QVERIFY(calls.isEmpty());
        QTest::keyClick(name, Qt::Key_Backspace);
        // Clears the refusal, so that the empty history below shows the second click raised no
        // prompt.
        Prompt::clearHistory();
        saleLog->click();
        QCOMPARE(calls, QStringList{QStringLiteral("1")});
        QVERIFY(Prompt::history().isEmpty());
        QCOMPARE(child<QLineEdit>(&editor, "DBNumberEditEh1")->text().toDouble(), 7.0);
        TFManGoodsSale::setSaleEditor({});
    }

    void mainWindowOpensAllSalesOrThisYear()
    {
        // Registered again because cleanup() empties the sale editor after each test, and the last
        // part of this test needs the registered one.
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
        DeviceCommands::registerCommands();
        MessagingCommands::registerCommands();
        TradeCommands::registerCommands();
        QVERIFY(CommandOpeners::has(QStringLiteral("LvJxc/销售管理")));
        QVERIFY(CommandOpeners::has(QStringLiteral("lblWeekSale")));
        QStringList seen;
        {
            // One driver serves all three openings. It notes the begin date, or "all" when there
            // is none, together with the number of rows, and then closes the window so that the
            // opener can return.
            WindowDriver<TFManGoodsSale> list([&](TFManGoodsSale *window) {
                const QDate begin = window->beginDate()->value();
                seen << (begin.isValid() ? begin.toString(Qt::ISODate) : QStringLiteral("all")) + QLatin1Char('|') + QString::number(window->listModel()->rowCount());
                window->reject();
            });
            CommandOpeners::get(QStringLiteral("LvJxc/销售管理"))(nullptr);
            CommandOpeners::get(QStringLiteral("lblTodaySale"))(nullptr);
            // Past ten thousand sales the list starts with this year's.
            QVERIFY(Sql::exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                                             "INSERT INTO S_SaleMaster (SaleNo, SaleDate, CustomID, SaleMoney) "
                                             "SELECT '2020' || printf('%08d', i), '2020-01-01 00:00:00', 1, 1 FROM n")));
            CommandOpeners::get(QStringLiteral("LvJxc/销售管理"))(nullptr);
        }
        {
            // The registered sale editor shows a stored sale.
            TFManGoodsSale window;
            window.query();
            QString caption;
            // The caption is taken while the editor is open, since the window may not be used
            // after the click has returned.
            WindowDriver<TFEditGoodsSale> editor([&](TFEditGoodsSale *opened) {
                caption = opened->windowTitle();
                opened->reject();
            });
            selectSale(&window, QStringLiteral("202612080001"));
            clickButton(&window, "BB_view");
            QCOMPARE(caption, QStringLiteral("查看销售登记单"));
        }
        // First all four sales without a begin date, then the single sale of today, then the three
        // December sales counted from 1 January.
        QCOMPARE(seen, (QStringList{QStringLiteral("all|4"), QStringLiteral("2026-12-09|1"), QStringLiteral("2026-01-01|3")}));
    }
};

// Supplies main() with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestSaleList)
#include "test_sale_list.moc"
