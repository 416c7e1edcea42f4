/*
 * Checks the window that lists sale lines: which lines it finds, their order, sums and colours,
 * its printing and export, its stored column layout, and the ways other windows open it. Before
 * each test init() stores four sales with six lines, of which five can be listed. Expected lists
 * are written as "SaleNo/GoodsNo" in grid order, so a change to the stored data shifts row numbers
 * and sums throughout. Windows opened by an action are met by a WindowDriver built beforehand,
 * whose handler checks or fills them in.
 */
#include "common/AppPaths.h"
#include "common/Clock.h"
#include "core/GridLayoutFile.h"
#include "core/RecordTableModel.h"
#include "core/Sql.h"
#include "core/ui/CommandOpeners.h"
#include "core/ui/CoreCommands.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/GridView.h"
#include "core/ui/OptionalDateEdit.h"
#include "core/ui/Prompt.h"
#include "customers/ui/CustomerCommands.h"
#include "customers/ui/TFEditPerson.h"
#include "trade/ui/StatChartPane.h"
#include "trade/ui/TFEditGoodsLib.h"
#include "trade/ui/TFManGoodsLib.h"
#include "trade/ui/TFModiCost.h"
#include "trade/ui/TFSearchGoodsSale.h"
#include "trade/ui/TfrmSaleDetail.h"
#include "trade/ui/TFStatGoodsSale.h"
#include "trade/ui/TFStatSaleMonth.h"
#include "trade/ui/TradeCommands.h"

#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// "SaleNo/GoodsNo" of each listed line, in the grid's order.
QStringList lines(const RecordTableModel *model)
{
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->value(row, QStringLiteral("SaleNo")).toString() + QLatin1Char('/')
                + model->value(row, QStringLiteral("GoodsNo")).toString();
    return out;
}

// Texts of the recorded prompts, oldest first. Comparing the whole list also catches a prompt that
// should not have come.
QStringList promptTexts()
{
    QStringList out;
    for (const Prompt::Shown &shown : Prompt::history())
        out << shown.text;
    return out;
}

// Looks the column up by its field name, so the tests do not depend on the order in which the
// model holds its columns.
int columnOf(const TFSearchGoodsSale &window, const char *field)
{
    return window.listModel()->columnOfField(QString::fromLatin1(field));
}

// Only fills the box; the list stays as it is until a button runs the query.
void setBox(QWidget *window, const char *name, const QString &text)
{
    child<QLineEdit>(window, name)->setText(text);
}

// Compared by exact value with the colour the window gives to a line without a cost.
const QColor green(0x00, 0x80, 0x00);

} // namespace

class TestSaleDetailWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;

    // Runs one statement with its values bound to the question marks. On failure the database's
    // own error becomes the test's message.
    void exec(const QString &sql, const QVariantList &args = {})
    {
        const SqlResult done = Sql::exec(sql, args);
        QVERIFY2(done, qPrintable(done.error));
    }
    // paidOn is stored in SendDate; a null QVariant leaves it NULL, which the list treats as
    // unpaid.
    void sale(const QString &saleNo, const QString &date, int customId, const QVariant &paidOn)
    {
        exec(QStringLiteral("INSERT INTO S_SaleMaster (SaleNo, SaleDate, CustomID, SendDate, StrDef1) VALUES (?, ?, ?, ?, '0.00')"),
             {saleNo, date, customId, paidOn});
    }
    // The price is worked out as money / amount, so the amount must not be zero: 2 pieces for 20
    // give a price of 10. The cost goes to srefDef1, where both NULL and 0 count as no cost.
    void line(const QString &saleNo, int goodsId, double amount, double money, const QVariant &cost)
    {
        exec(QStringLiteral("INSERT INTO S_SaleSlave (SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlavePrice, SaleSlaveMoney, "
                            "srefDef1) VALUES (?, ?, ?, ?, ?, ?)"),
             {saleNo, goodsId, amount, money / amount, money, cost});
    }
    // Sets one forbidding flag and loads the rights again. The UPDATE has no WHERE, so the flag
    // holds for whichever user has the lowest id. A column name cannot be a bound value, hence the
    // arg().
    static void loginWith(const QString &forbidden)
    {
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_User SET %1 = 1").arg(forbidden)));
        QVERIFY(DM_ADOConn().loadUserRights(Sql::scalar(QStringLiteral("SELECT MIN(User_Id) FROM S_User")).toInt()));
    }
    // Titles of the hidden columns, in the model's order and not in the order seen on screen.
    static QStringList hiddenTitles(const TFSearchGoodsSale &window)
    {
        QStringList hidden;
        for (int c = 0; c < window.listModel()->columnCount(); ++c) {
            if (window.grid()->isColumnHidden(c))
                hidden << window.listModel()->column(c).title;
        }
        return hidden;
    }

private slots:
    void initTestCase()
    {
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
        TradeCommands::registerCommands();
    }
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        // Today's date decides what the period buttons mean: with 20 March 2026 this month is
        // March and the previous one February.
        Clock::setFixed(QDateTime(QDate(2026, 3, 20), QTime(10, 0)));
        // The second customer has neither company nor address, so the list also has to cope with
        // NULL in both.
        exec(QStringLiteral("INSERT INTO S_CustomInfo (CustomId, NodeId, CustomName, CustomCompany, companyAddress) VALUES "
                            "(1, 0, '张三', '甲公司', '人民路1号'), (2, 0, '李四', NULL, NULL)"));
        // The first name holds a real percent sign, which the filter test searches for. The names
        // of A1 and A2 share their last characters, so only a longer text tells them apart.
        exec(QStringLiteral("INSERT INTO S_GoodsLib (GoodsLibId, GoodsTypeId, GoodsNo, GoodsName, StrDef1, GoodsUnit, GoodsPrice, "
                            "GoodsStock, LastPrice, BuyNowPrice) VALUES (1, 1, 'A1', '100%棉T恤', '大', '件', 20, 0, 5, 5), "
                            "(2, 1, 'A2', '纯棉T恤', '', '件', 20, 0, 5, 5), (3, 1, 'B1', '茶杯', '', '个', 12, 0, 2, 2)"));
        // Paid, with one line that has a cost and one whose cost is 0.
        sale(QStringLiteral("S1"), QStringLiteral("2026-03-01 09:00:00"), 1, QStringLiteral("2026-03-01 00:00:00"));
        line(QStringLiteral("S1"), 1, 2, 20, 5);
        line(QStringLiteral("S1"), 2, 1, 8, 0);
        sale(QStringLiteral("S2"), QStringLiteral("2026-03-15 00:00:00"), 2, QVariant()); // unpaid
        // Here the cost is NULL and not 0, so that both ways of having no cost are present.
        line(QStringLiteral("S2"), 3, 1, 12, QVariant());
        line(QStringLiteral("S2"), 1, 1, 10, 4);
        sale(QStringLiteral("S3"), QStringLiteral("2026-03-10 00:00:00"), 9, QVariant()); // its customer is gone
        // This line has no cost, falls in March and is of goods 1, so it would show up in several
        // lists below if a sale without its customer were let in.
        line(QStringLiteral("S3"), 1, 1, 99, 0);
        // The only sale outside March, used to tell whether a date range was applied.
        sale(QStringLiteral("S4"), QStringLiteral("2026-02-10 00:00:00"), 1, QStringLiteral("2026-02-10 00:00:00"));
        line(QStringLiteral("S4"), 3, 3, 30, 2);
    }
    void cleanup()
    {
        GridPrinter::setPdfOutput(QString());
        m_fixture.reset();
    }

    void listsEveryLineWithItsMarks()
    {
        TFSearchGoodsSale window;
        RecordTableModel *model = window.listModel();
        // The latest sale comes first, and the lines of one sale stay in the order they were
        // stored. S3 is absent because customer 9 does not exist.
        QCOMPARE(lines(model), texts({"S2/B1", "S2/A1", "S1/A1", "S1/A2", "S4/B1"}));
        QCOMPARE(child<QLabel>(&window, "lblCount")->text(), QStringLiteral("记录数：5"));
        // The amounts are 1 + 1 + 2 + 1 + 3 = 8 and the money is 12 + 10 + 20 + 8 + 30 = 80. With
        // the line of S3 they would be 9 and 179.
        QCOMPARE(window.footer()->cellText(columnOf(window, "SaleSlaveAmount")), QStringLiteral("8.00"));
        QCOMPARE(window.footer()->cellText(columnOf(window, "SaleSlaveMoney")), QStringLiteral("80.00"));
        QCOMPARE(model->displayText(2, columnOf(window, "CustomShow")), QStringLiteral("甲公司张三"));
        QCOMPARE(model->displayText(2, columnOf(window, "companyAddress")), QStringLiteral("人民路1号"));
        QCOMPARE(model->displayText(2, columnOf(window, "StrDef1")), QStringLiteral("大"));

        // The unpaid sale's line without a cost is green, its other line red; a paid line keeps
        // the grid's colours, unless it has no cost. Selected, a line without a cost is set apart.
        QCOMPARE(window.lineTextColour(0, false), green);
        // Rows 0 and 1 both belong to unpaid S2. Row 0 also lacks a cost, and green then wins over
        // red.
        QCOMPARE(window.lineTextColour(1, false), QColor(Qt::red));
        QCOMPARE(window.lineTextColour(1, true), QColor(Qt::red));
        // An invalid QColor means that the window sets no colour of its own for this line.
        QVERIFY(!window.lineTextColour(2, false).isValid());
        QCOMPARE(window.lineTextColour(3, false), green);
        QVERIFY(window.lineTextColour(3, true) != green);

        const QString pdf = m_fixture->file(QStringLiteral("list.pdf"));
        GridPrinter::setPdfOutput(pdf);
        // Narrows the list to March before printing. The heading takes its dates from this period,
        // and the export further down has four lines instead of five.
        window.pressPeriod(DateRanges::Period::ThisMonth);
        clickButton(&window, "BB_print");
        // pdftotext writes to standard output when given "-" as its target. The tool has to be
        // installed where the tests run.
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(Patience::ms(30000)));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(printed.contains(QStringLiteral("2026-03-01至2026-03-31商品销售明细列表")), qPrintable(printed));

        // Exported as a web page, its extension added by the chosen kind.
        const QString typed = m_fixture->file(QStringLiteral("明细"));
        // Both answers are queued before the click, since the dialog asks while the export runs.
        // The name has no extension, and the file is then found under .htm, the first pattern of
        // the chosen filter.
        FileDialog::setNextFileName(typed);
        FileDialog::setNextFilter(QStringLiteral("HTML网页(*.htm *.html)"));
        clickButton(&window, "BB_export");
        QCOMPARE(Prompt::lastText(), QStringLiteral("导出完成"));
        QFile page(typed + QStringLiteral(".htm"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(page.readAll());
        QCOMPARE(html.count(QStringLiteral("<tr")), 1 + 4); // titles and the month's lines
        QVERIFY(html.contains(QStringLiteral("100%棉T恤")) && html.contains(QStringLiteral("成本单价")));
    }

    // A price and a cost stored finer than two decimals are shown as stored, beside the money
    // worked from them, in the list and in the sale's hover panel.
    void aFinePriceIsShownWhole()
    {
        // Inserted directly because line() would derive the price from the money: 3.77 / 3 is
        // about 1.2567, not 1.255. Three at 1.255 make 3.765, stored rounded as 3.77.
        exec(QStringLiteral("INSERT INTO S_SaleSlave (SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlavePrice, SaleSlaveMoney, "
                            "srefDef1) VALUES ('S1', 3, 3, 1.255, 3.77, 1.255)"));
        TFSearchGoodsSale window;
        RecordTableModel *model = window.listModel();
        const int row = int(lines(model).indexOf(QStringLiteral("S1/B1")));
        QVERIFY(row >= 0);
        QCOMPARE(model->displayText(row, columnOf(window, "SaleSlavePrice")), QStringLiteral("1.255"));
        QCOMPARE(model->displayText(row, columnOf(window, "SaleSlaveMoney")), QStringLiteral("3.77"));
        QCOMPARE(model->displayText(row, columnOf(window, "SaleSlaveAmount")), QStringLiteral("3.00"));
        QCOMPARE(model->displayText(row, columnOf(window, "srefDef1")), QStringLiteral("1.255"));
        const int other = int(lines(model).indexOf(QStringLiteral("S2/B1")));
        // A whole price still gets two decimals, so showing finer ones must not strip the usual
        // zeros.
        QCOMPARE(model->displayText(other, columnOf(window, "SaleSlavePrice")), QStringLiteral("12.00"));

        // The panel has its own model, so the display of the price has to be checked there as
        // well.
        TfrmSaleDetail hover;
        QVERIFY(hover.showSale(QStringLiteral("S1")) > 0);
        const int price = hover.model()->columnOfField(QStringLiteral("SaleSlavePrice"));
        QStringList prices;
        for (int shown = 0; shown < hover.model()->rowCount(); ++shown)
            prices << hover.model()->displayText(shown, price);
        QVERIFY2(prices.contains(QStringLiteral("1.255")), qPrintable(prices.join(u' ')));
    }

    void filtersClearAndLinesWithoutCost()
    {
        TFSearchGoodsSale window;
        RecordTableModel *model = window.listModel();
        // The typed percent sign must be searched for as a character. Taken as an SQL wildcard it
        // would match all five lines instead of the two of A1.
        setBox(&window, "edtGoodsName", QStringLiteral("%"));
        clickButton(&window, "btnStat");
        QCOMPARE(lines(model), texts({"S2/A1", "S1/A1"}));
        setBox(&window, "edtGoodsName", QString());
        setBox(&window, "edtCustomName", QStringLiteral("张"));
        // The customer filter drops S2 and the month drops S4, so only the lines of S1 are left.
        clickButton(&window, "SB_Month");
        QCOMPARE(lines(model), texts({"S1/A1", "S1/A2"}));
        QCOMPARE(child<QLabel>(&window, "lblCount")->text(), QStringLiteral("记录数：2"));

        // Every line without a cost, whatever the dates and filters say.
        clickButton(&window, "SB_PreMonth");
        // The customer box still holds its text: a period button changes the dates and keeps the
        // other filters.
        QCOMPARE(lines(model), texts({"S4/B1"}));
        child<QMenu>(&window, "PM_list")->findChild<QAction *>(QStringLiteral("N_showGreen"))->trigger();
        // S2/B1 belongs to another customer and both lines lie outside February, so neither the
        // boxes nor the dates were applied.
        QCOMPARE(lines(model), texts({"S2/B1", "S1/A2"}));

        clickButton(&window, "btnClear");
        // Clearing empties the boxes and also runs the query again; no further click is needed to
        // get all lines back.
        QCOMPARE(lines(model), texts({"S2/B1", "S2/A1", "S1/A1", "S1/A2", "S4/B1"}));
        QVERIFY(child<OptionalDateEdit>(&window, "DE_Begin")->isEmpty());
        QVERIFY(child<QLineEdit>(&window, "edtCustomName")->text().isEmpty());

        // Nothing found: no line to act on.
        setBox(&window, "edtMobile", QStringLiteral("000"));
        clickButton(&window, "btnStat");
        QCOMPARE(model->rowCount(), 0);
        // The menu sets its actions' state when it is about to open, so the signal is sent by hand
        // before looking at them.
        emit window.listMenu()->aboutToShow();
        QVERIFY(!window.findChild<QAction *>(QStringLiteral("N_customer"))->isEnabled());
        QVERIFY(!window.findChild<QAction *>(QStringLiteral("N_viewSale"))->isEnabled());
    }

    void goodsLinesLastUntilTheNextQuery()
    {
        // The dates handed over appear in the window's boxes, while the goods themselves are a
        // restriction outside them.
        TFSearchGoodsSale window;
        window.showGoodsSales(1, QDate(2026, 3, 1), QDate(2026, 3, 31));
        QCOMPARE(lines(window.listModel()), texts({"S2/A1", "S1/A1"}));
        QCOMPARE(child<OptionalDateEdit>(&window, "DE_Begin")->value(), QDate(2026, 3, 1));
        QCOMPARE(child<OptionalDateEdit>(&window, "DE_End")->value(), QDate(2026, 3, 31));
        // Row 1 is S1/A1, whose customer does have an address stored; a list opened for one goods
        // leaves that column blank.
        QVERIFY(window.listModel()->displayText(1, columnOf(window, "companyAddress")).isEmpty());

        // 查询 lists by the window's own boxes: the goods restriction is gone.
        setBox(&window, "edtCustomName", QStringLiteral("张"));
        clickButton(&window, "btnStat");
        // S1/A2 is back because the goods restriction has ended, but S4 stays out because the
        // March dates are still in the boxes.
        QCOMPARE(lines(window.listModel()), texts({"S1/A1", "S1/A2"}));
    }

    void reloadsKeepTheLayoutAndYesSavesIt()
    {
        const QString file = AppPaths::file(TFSearchGoodsSale::layoutFileName());
        // Written before the window is built, so that it opens with this layout: the name 150 wide
        // and placed ahead of the date.
        QVERIFY(GridLayoutFile::write(file, TFSearchGoodsSale::layoutSection(),
                                      {{QStringLiteral("GoodsName"), 150, false}, {QStringLiteral("SaleDate"), 90, false}}));
        {
            TFSearchGoodsSale window;
            window.show();
            QHeaderView *header = window.grid()->horizontalHeader();
            const int name = columnOf(window, "GoodsName");
            QCOMPARE(header->sectionSize(name), 150);
            QVERIFY(header->visualIndex(name) < header->visualIndex(columnOf(window, "SaleDate")));
            // Each of these calls loads the list again in a different way; none of them may reset
            // the widths or the order.
            clickButton(&window, "btnStat");
            clickButton(&window, "SB_Today");
            clickButton(&window, "btnClear");
            window.showWithoutCost();
            window.showGoodsSales(3);
            QCOMPARE(header->sectionSize(name), 150);
            window.close();
            // An unchanged layout must close without a question. It also leaves the history empty
            // for the exact comparison made after the second window.
            QVERIFY2(promptTexts().isEmpty(), qPrintable(promptTexts().join(QLatin1Char('|'))));
        }
        {
            TFSearchGoodsSale window;
            window.show();
            window.grid()->horizontalHeader()->resizeSection(columnOf(window, "GoodsName"), 210);
            // The question comes from within close(), so the answer has to be waiting by then.
            Prompt::setNextAnswer(Prompt::Yes);
            window.close();
            QCOMPARE(promptTexts(), texts({"列表布局已经改变，保存当前布局吗？"}));
        }
        // A fresh window proves that the width of 210 was stored, and not merely kept by the
        // window that was resized.
        TFSearchGoodsSale window;
        QCOMPARE(window.grid()->horizontalHeader()->sectionSize(columnOf(window, "GoodsName")), 210);
    }

    void costColumnHiddenWithoutTheRight()
    {
        // The stored layout names the cost column, so it would be shown if the layout alone
        // decided. With the right in place no column is hidden, not even those the layout leaves
        // out.
        QVERIFY(GridLayoutFile::write(AppPaths::file(TFSearchGoodsSale::layoutFileName()), TFSearchGoodsSale::layoutSection(),
                                      {{QStringLiteral("srefDef1"), 80, false}}));
        {
            TFSearchGoodsSale allowed;
            QVERIFY(hiddenTitles(allowed).isEmpty());
        }
        loginWith(QStringLiteral("L6"));
        TFSearchGoodsSale window;
        window.show();
        QCOMPARE(hiddenTitles(window), texts({"成本单价"}));
        clickButton(&window, "btnStat");
        // The query runs again to make sure that a reload does not bring the column back.
        QCOMPARE(hiddenTitles(window), texts({"成本单价"}));
        window.close();
        // A column hidden for want of the right does not count as a changed layout, so closing
        // asks nothing.
        QVERIFY(promptTexts().isEmpty());
    }

    void actionsOnALine()
    {
        TFSearchGoodsSale window;
        window.show();
        GridView *grid = window.grid();
        grid->selectRecordRow(3); // S1/A2, sold without a cost
        {
            // Built before the double click so that it can meet the window that opens; seen() then
            // proves that exactly one came.
            WindowDriver<TFEditPerson> editor([](TFEditPerson *person) {
                QCOMPARE(person->windowTitle(), QStringLiteral("查看客户资料"));
                person->close();
            });
            emit grid->doubleClicked(window.listModel()->index(3, 0));
            QCOMPARE(editor.seen(), 1);
        }

        // The goods' cost corrected from here: the lines again, on the same sale, the result 1.
        grid->selectRecordRow(4); // S4/B1
        // The selection moves to another sale and back, so the correction starts from S1/A2 as a
        // newly chosen row.
        grid->selectRecordRow(3);
        WindowDriver<TFModiCost> correction([](TFModiCost *dialog) {
            child<QLineEdit>(dialog, "edtCost")->setText(QStringLiteral("3"));
            clickButton(dialog, "btnModi");
        });
        // The correction asks before it writes. Only S1 holds goods A2, hence one updated sale in
        // the closing message.
        Prompt::setNextAnswer(Prompt::Yes);
        window.findChild<QAction *>(QStringLiteral("N_modiCost"))->trigger();
        QCOMPARE(correction.seen(), 1);
        QCOMPARE(promptTexts().last(), QStringLiteral("操作完成，更新的销售单数：1"));
        QCOMPARE(window.resultCode(), int(TFSearchGoodsSale::Changed));
        const int row = grid->currentRecordRow();
        QCOMPARE(window.listModel()->value(row, QStringLiteral("SaleNo")).toString(), QStringLiteral("S1"));
        QCOMPARE(lines(window.listModel()).at(3), QStringLiteral("S1/A2"));
        // S1 is paid and the line now has a cost, so neither green nor red applies any longer.
        QVERIFY(!window.lineTextColour(3, false).isValid());
        window.close();
        // The result is checked once more after closing, because closing must not replace Changed
        // with an ordinary outcome.
        QCOMPARE(window.result(), int(TFSearchGoodsSale::Changed));
    }

    void openedOnTheRightLines()
    {
        // The launcher's entry: every line.
        const QString command = QStringLiteral("LvJxc/销售明细查询");
        QVERIFY(CommandOpeners::has(command));
        {
            WindowDriver<TFSearchGoodsSale> list([](TFSearchGoodsSale *window) {
                QCOMPARE(window->listModel()->rowCount(), 5);
                window->close();
            });
            // Called without a parent window.
            CommandOpeners::get(command)(nullptr);
            QCOMPARE(list.seen(), 1);
        }
        // Builds a handler that compares lines and dates and then closes the window. The inner
        // lambda copies its values with [=], because it runs after expectLines has returned and
        // its reference parameters are gone. Dates left out are null and so require empty date
        // boxes.
        const auto expectLines = [](const QStringList &expected, const QDate &begin = {}, const QDate &end = {}) {
            return [=](TFSearchGoodsSale *window) {
                QCOMPARE(lines(window->listModel()), expected);
                QCOMPARE(child<OptionalDateEdit>(window, "DE_Begin")->value(), begin);
                QCOMPARE(child<OptionalDateEdit>(window, "DE_End")->value(), end);
                window->close();
            };
        };
        // The catalogue's 查看销售明细, on its current goods.
        {
            TFManGoodsLib catalogue;
            catalogue.search();
            const int row = catalogue.listModel()->rowOfKey(1);
            QVERIFY(row >= 0);
            child<GridView>(&catalogue, "DBGE_list")->selectRecordRow(row);
            // The action is enabled or disabled as the menu opens, so this comes before it is
            // tested and triggered.
            emit child<QMenu>(&catalogue, "PM_Goods")->aboutToShow();
            QAction *detail = catalogue.findChild<QAction *>(QStringLiteral("N_SaleDetail"));
            QVERIFY(detail->isEnabled());
            WindowDriver<TFSearchGoodsSale> list(expectLines(texts({"S2/A1", "S1/A1"})));
            detail->trigger();
            QCOMPARE(list.seen(), 1);
        }
        // The goods editor's 销售明细, for a stored goods only.
        {
            TFEditGoodsLib editor;
            editor.EditState(QStringLiteral("3"));
            // S4 is from February, so its presence shows that the editor passes no date limits.
            WindowDriver<TFSearchGoodsSale> list(expectLines(texts({"S2/B1", "S4/B1"})));
            clickButton(&editor, "SBSaleList");
            QCOMPARE(list.seen(), 1);
        }
        // 商品销售统计's double click: the row's goods in the dates of its last run.
        {
            TFStatGoodsSale statistic;
            statistic.pressPeriod(DateRanges::Period::ThisMonth);
            // Finds the row by goods id, so the test does not rely on how the statistic is sorted;
            // -1 stands for not found and fails the check that follows.
            const int row = [&] {
                for (int r = 0; r < statistic.listModel()->rowCount(); ++r) {
                    if (statistic.listModel()->value(r, QStringLiteral("GoodsLibId")).toInt() == 1)
                        return r;
                }
                return -1;
            }();
            QVERIFY(row >= 0);
            statistic.grid()->selectRecordRow(row);
            // Goods 1 as in the catalogue case, but now with March in the date boxes, taken over
            // from the statistic's period.
            WindowDriver<TFSearchGoodsSale> list(
                expectLines(texts({"S2/A1", "S1/A1"}), QDate(2026, 3, 1), QDate(2026, 3, 31)));
            emit statistic.grid()->doubleClicked(statistic.listModel()->index(row, 1));
            QCOMPARE(list.seen(), 1);
        }
        // 月份销售统计's 查看明细: the month's lines of the goods by name, under its own caption.
        {
            TFStatSaleMonth statistic;
            statistic.goodsName()->setText(QStringLiteral("纯棉T恤"));
            statistic.pressPeriod(DateRanges::Period::ThisYear);
            // Rows count from 0, so row 2 is the third month of the year, which the dates from 1
            // to 31 March confirm.
            statistic.pane()->grid()->selectRecordRow(2);
            WindowDriver<TFSearchGoodsSale> list([](TFSearchGoodsSale *window) {
                QCOMPARE(window->windowTitle(), QStringLiteral("查看销售明细"));
                // Here the goods are passed on as text in the name box. The full name fits A2
                // alone, so S1/A1 from the same month is not listed.
                QCOMPARE(child<QLineEdit>(window, "edtGoodsName")->text(), QStringLiteral("纯棉T恤"));
                QCOMPARE(child<OptionalDateEdit>(window, "DE_Begin")->value(), QDate(2026, 3, 1));
                QCOMPARE(child<OptionalDateEdit>(window, "DE_End")->value(), QDate(2026, 3, 31));
                QCOMPARE(lines(window->listModel()), texts({"S1/A2"}));
                window->close();
            });
            clickButton(&statistic, "BB_view");
            QCOMPARE(list.seen(), 1);
        }
    }
};

// QTEST_MAIN defines main(), so these tests are built as a program of their own.
QTEST_MAIN(TestSaleDetailWindow)
#include "test_sale_detail_window.moc"
