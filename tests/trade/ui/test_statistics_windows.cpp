/*
 * Drives the trade statistics windows as a user would, by setting dates and clicking buttons, and
 * compares what they then show with rows the tests stored themselves. Each test starts from a new
 * book with one customer and a clock standing at 20 March 2026, so a window opened over today,
 * this month or this year has known dates. Helpers at the top read back grids, footers, labels,
 * charts and printed PDFs as text. Database, clock, printer, file dialog and prompt state is
 * shared through static calls, so init() and cleanup() set it up and put it back in a set order.
 */
#include "common/Clock.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/Sql.h"
#include "core/ui/ChartKit.h"
#include "core/ui/CommandOpeners.h"
#include "core/ui/CoreCommands.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/GridView.h"
#include "core/ui/OptionalDateEdit.h"
#include "core/ui/FileDialog.h"
#include "core/ui/Prompt.h"
#include "core/ui/ShellOpen.h"
#include "core/ui/TFStatWin.h"
#include "customers/ui/CustomerCommands.h"
#include "trade/ui/StatChartPane.h"
#include "trade/ui/TFGainStat.h"
#include "trade/ui/TFManGoodsLib.h"
#include "trade/ui/TFManPayoutList.h"
#include "trade/ui/TFSateAreaSale.h"
#include "trade/ui/TFSearchCustomSale.h"
#include "trade/ui/TFStatCustomSale.h"
#include "trade/ui/TFStatGoodsSale.h"
#include "trade/ui/TFStatPayout.h"
#include "trade/ui/TFStatPayoutMonth.h"
#include "trade/ui/TFStatSale.h"
#include "trade/ui/TFStatSaleMonth.h"
#include "trade/ui/TradeCommands.h"

#include "LockHolder.h"
#include "Patience.h"
#include "SaleFixture.h"
#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The texts pile up over a test until Prompt::clearHistory(), so comparing this list with a single
// text also proves that the steps before it raised no message.
QStringList promptTexts()
{
    QStringList out;
    for (const Prompt::Shown &shown : Prompt::history())
        out << shown.text;
    return out;
}

// Gives the displayed text where the field has a grid column and the raw value where
// columnOfField() finds none. An amount therefore comes back formatted, such as 30.00, as long as
// its column is shown.
QStringList column(const RecordTableModel *model, const char *field)
{
    QStringList out;
    const int shown = model->columnOfField(QString::fromLatin1(field));
    for (int row = 0; row < model->rowCount(); ++row)
        out << (shown >= 0 ? model->displayText(row, shown) : model->value(row, QString::fromLatin1(field)).toString());
    return out;
}

// Looks the column up by field name, so the checks do not depend on the order of the columns in
// the grid.
QString footerOf(const StatChartPane *pane, const char *field)
{
    return pane->footer()->cellText(pane->model()->columnOfField(QString::fromLatin1(field)));
}

// A picture with more than one colour: something was drawn on the white.
bool drawn(const QImage &image)
{
    // A null image has no pixel (0, 0) to compare with, so it counts as not drawn before the first
    // pixel is read.
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(0, 0);
    // Looks at every third pixel both ways, which for the 400 by 300 pie is 134 by 100 points
    // instead of 120,000. Bars and pie slices are wide enough for that; a line one pixel wide
    // could fall between the points.
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

// Each label of the bars inside the picture and clear of the others.
bool labelsApart(const Chart::Shown &chart, const QRectF &picture)
{
    // Compares each box with the one before it, which is enough for labels that run along an axis
    // in order. An empty list passes, so callers first compare the label texts with the ones they
    // expect.
    for (qsizetype i = 0; i < chart.axisLabelBoxes.size(); ++i) {
        const QRectF box = chart.axisLabelBoxes.at(i);
        if (!picture.contains(box) || (i > 0 && chart.axisLabelBoxes.at(i - 1).intersects(box)))
            return false;
    }
    return true;
}

// Failure text for labelsApart(): a box at (10, 200) that is 20 wide and 12 high reads 10,200
// 20x12.
QString boxesText(const Chart::Shown &chart)
{
    QStringList out;
    for (const QRectF &box : chart.axisLabelBoxes)
        out << QStringLiteral("%1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height());
    return out.join(QLatin1Char(' '));
}

// Every figure a statistic window shows: its grids' rows, its footers' cells, its labels.
struct ShownState {
    // The keys are the addresses of the window's own objects, used as identities and not followed.
    // Two snapshots can be matched key by key as long as both were taken from the same living
    // window.
    QHash<const QObject *, QStringList> rows;
    QHash<const QObject *, QStringList> footers;
    QHash<const QObject *, QString> labels;
};

// Finds the parts by type among the window's children at any depth, so one function serves every
// window under test without knowing its layout.
ShownState shownState(const QWidget *window)
{
    ShownState out;
    for (const RecordTableModel *model : window->findChildren<RecordTableModel *>()) {
        // The operator makes the entry even for a model without rows, so an empty grid is present
        // in the snapshot with an empty list.
        QStringList &rows = out.rows[model];
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int shown = 0; shown < model->columnCount(); ++shown)
                cells << model->displayText(row, shown);
            rows << cells.join(QLatin1Char('|'));
        }
    }
    for (const GridFooter *footer : window->findChildren<GridFooter *>()) {
        // Twenty cells are read whatever the number of columns, which gives the lists of every
        // snapshot the same length. A test can then compare two of them index by index.
        for (int column = 0; column < 20; ++column)
            out.footers[footer] << footer->cellText(column);
    }
    for (const QLabel *label : window->findChildren<QLabel *>())
        out.labels.insert(label, label->text());
    return out;
}

// Runs pdftotext, where -layout keeps the columns in place and the last dash sends the text to
// standard output. Poppler or Xpdf's tool must therefore be on the path of the machine that runs
// the tests.
QString pdfText(const QString &pdf)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Also false when the program could not be started. The empty text then fails a check that
    // something was printed, so callers should pair a check for absent text with one for present
    // text.
    if (!text.waitForFinished(Patience::ms(30000)))
        return {};
    return QString::fromUtf8(text.readAllStandardOutput());
}

} // namespace

// Qt Test runs initTestCase() once, and init() and cleanup() around each test and each row of a
// _data() table, so no test sees rows stored by another. The private helpers write straight to the
// tables, and the windows under test then read them.
class TestStatisticsWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;
    // Holds a database connection, so it has to go before the fixture does. Being declared after
    // m_fixture, it is also destroyed first if cleanup() has not run.
    std::unique_ptr<SaleRows> m_rows;
    // A path inside the fixture's folder, with no file there until a test prints. Tests hand it to
    // GridPrinter::setPdfOutput() and remove the file between prints, so that its existence tells
    // whether the last step printed.
    QString m_pdf;

    // A failed QVERIFY2 leaves this helper but not the test that called it: the test is marked as
    // failed and goes on with its next line. The first failure in the log is thus the one to read.
    void exec(const QString &sql, const QVariantList &args = {})
    {
        const SqlResult done = Sql::exec(sql, args);
        QVERIFY2(done, qPrintable(done.error));
    }
    // The size goes into StrDef1, which the windows show next to the name. The type, unit, prices
    // and stock are the same for all goods here, so tests tell goods apart by number, name and
    // size.
    void goods(int id, const QString &no, const QString &name, const QString &size)
    {
        exec(QStringLiteral("INSERT INTO S_GoodsLib (GoodsLibId, GoodsTypeId, GoodsNo, GoodsName, StrDef1, GoodsUnit, GoodsPrice, "
                            "GoodsStock, LastPrice, BuyNowPrice) VALUES (?, 1, ?, ?, ?, '个', 12, 0, 1, 1)"),
             {id, no, name, size});
    }
    // Leaving paidOn out passes an invalid QVariant, which makes the sale an unpaid one. The
    // amounts of line() are not added to SaleMoney; a test whose window reads that column updates
    // it afterwards.
    void sale(const QString &saleNo, const QString &date, const QVariant &paidOn = {})
    {
        QVERIFY(m_rows->sale(SaleRows::Sale::of(saleNo, date, 1, 0, 0, paidOn)));
    }
    // The money is for the whole line and the cost is for one piece. An amount of 3 with money 30
    // and cost 4 has a profit of 30 - 3 x 4 = 18. A QVariant() as cost stores NULL, which is not
    // the same as a cost of 0.
    void line(const QString &saleNo, int goodsId, double amount, double money, const QVariant &cost)
    {
        exec(QStringLiteral("INSERT INTO S_SaleSlave (SaleNo, GoodsLibId, SaleSlaveAmount, SaleSlavePrice, SaleSlaveMoney, "
                            "srefDef1) VALUES (?, ?, ?, 0, ?, ?)"),
             {saleNo, goodsId, amount, money, cost});
    }
    void expense(const QString &date, const QString &item, double money)
    {
        exec(QStringLiteral("INSERT INTO S_PayoutList (PayoutDate, PayoutName, PayoutMoney) VALUES (?, ?, ?)"), {date, item, money});
    }
    // Serves windows whose boxes are called DE_Begin and DE_End; TFStatSale names its own
    // differently and is set by hand. The callers click the button themselves afterwards to run
    // the statistic.
    static void setDates(QWidget *window, const QDate &begin, const QDate &end)
    {
        child<OptionalDateEdit>(window, "DE_Begin")->setValue(begin);
        child<OptionalDateEdit>(window, "DE_End")->setValue(end);
    }

private slots:
    void initTestCase()
    {
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
        TradeCommands::registerCommands();
        // Later tests call Chart::kit()->render() without checking the pointer. A failure here
        // makes Qt Test skip the whole class, so they are not reached without a kit.
        QVERIFY2(Chart::kit(), "the chart module");
    }
    void init()
    {
        // The order matters: the fixture comes first, then the data module on it, and the rows
        // helper last because it takes the connection that the data module opened.
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        m_rows = std::make_unique<SaleRows>(Database::connection());
        // The expected dates rest on this moment: today is 2026-03-20, this month runs from 03-01
        // to 03-31, the previous month is February and this year ends on 2026-12-31. It has to be
        // set before a window is made, since windows read the date at creation.
        Clock::setFixed(QDateTime(QDate(2026, 3, 20), QTime(10, 0)));
        QVERIFY(m_rows->customer(1, QStringLiteral("张三"), 0, 0));
        m_pdf = m_fixture->file(QStringLiteral("out.pdf"));
        // Openings are recorded instead of handed to the desktop, so a test can compare
        // ShellOpen::opened() with the file it expects.
        ShellOpen::setRecording(true);
        ShellOpen::clear();
    }
    void cleanup()
    {
        // The output path is a static setting that outlives the test, and it points into a folder
        // that belongs to this test's fixture. It is emptied before the fixture goes.
        GridPrinter::setPdfOutput(QString());
        ShellOpen::clear();
        m_rows.reset();
        m_fixture.reset();
    }

    // Checks the ways in: the command names, the launcher's buttons and the goods list's menu. The
    // goods list has to pass the row's name and size on to the monthly statistic.
    void launchersOpenTheStatistics()
    {
        for (const QString &name : {QStringLiteral("LvJxc/利润分析"), QStringLiteral("lvPayout/支出项目统计"),
                                    QStringLiteral("lvPayout/月份支出统计")})
            QVERIFY2(CommandOpeners::has(name), qPrintable(name));
        TFStatWin launcher;
        QVERIFY(child<QPushButton>(&launcher, "SpeedButton1")->isEnabled());
        QVERIFY(child<QPushButton>(&launcher, "SpeedButton3")->isEnabled());
        QVERIFY(child<QPushButton>(&launcher, "SpeedButton2")->isEnabled());
        // The driver has to exist before the click, as its callback closes the window that the
        // click opens. seen() then proves that exactly one window of this type came up; the same
        // pattern returns in the tests below.
        WindowDriver<TFStatGoodsSale> goodsSales([](TFStatGoodsSale *window) { window->close(); });
        clickButton(&launcher, "SpeedButton1");
        QCOMPARE(goodsSales.seen(), 1);

        // The goods list's 月份销售统计 runs this year for its row's goods.
        goods(1, QStringLiteral("A1"), QStringLiteral("茶杯"), QStringLiteral("大"));
        sale(QStringLiteral("S1"), QStringLiteral("2026-02-03 00:00:00"));
        line(QStringLiteral("S1"), 1, 1, 10, 1);
        TFManGoodsLib catalogue;
        catalogue.search();
        QCOMPARE(catalogue.listModel()->rowCount(), 1);
        child<GridView>(&catalogue, "DBGE_list")->selectRecordRow(0);
        // Calling the signal emits it, so whatever prepares the menu runs without a popup on the
        // screen. The action's enabled state is read after that.
        child<QMenu>(&catalogue, "PM_Goods")->aboutToShow();
        QAction *monthly = catalogue.findChild<QAction *>(QStringLiteral("N_MonthSale"));
        QVERIFY(monthly->isEnabled());
        WindowDriver<TFStatSaleMonth> months([](TFStatSaleMonth *window) {
            QCOMPARE(window->goodsName()->text(), QStringLiteral("茶杯"));
            QCOMPARE(window->goodsSize()->text(), QStringLiteral("大"));
            QCOMPARE(window->pane()->model()->rowCount(), 12);
            QCOMPARE(footerOf(window->pane(), "totoalMoney1"), QStringLiteral("10.00"));
            window->close();
        });
        monthly->trigger();
        QCOMPARE(months.seen(), 1);
        QVERIFY(promptTexts().isEmpty());
    }

    // Sales are 50 and cost is 2 x 15 = 30, so the gross profit is 20. The expense of 5 leaves a
    // gain of 15, which is 30% of 50. Of the 20 received, 15 remain after the same expense. With
    // the unpaid sale left out, the gain is 0 - 0 - 5 = -5, and the rate reads 0 because there are
    // no sales to divide by.
    void profitFollowsTheUnpaidBox()
    {
        goods(1, QStringLiteral("A1"), QStringLiteral("茶杯"), QString());
        sale(QStringLiteral("S1"), QStringLiteral("2026-03-20 09:00:00"));
        line(QStringLiteral("S1"), 1, 2, 50, 15);
        exec(QStringLiteral("INSERT INTO S_RECIEVELIST (SaleNo, RECIEVEDATE, RECIEVEMONEY) VALUES ('S1', '2026-03-20 00:00:00', 20)"));
        expense(QStringLiteral("2026-03-20 00:00:00"), QStringLiteral("水电"), 5);

        TFGainStat window; // today, at creation
        const auto shown = [&](const char *name) { return child<QLineEdit>(&window, name)->text(); };
        QCOMPARE(shown("edtSaleMoney"), QStringLiteral("50.00"));
        QCOMPARE(shown("edtBuyMoney"), QStringLiteral("30.00"));
        QCOMPARE(shown("edtGrossProfit"), QStringLiteral("20.00"));
        QCOMPARE(shown("edtGainMoney"), QStringLiteral("15.00"));
        QCOMPARE(shown("edtGainRate"), QStringLiteral("30%"));
        QCOMPARE(shown("edtRemain"), QStringLiteral("15.00"));
        // Ticked, the unpaid sale leaves sales and cost; its receipt stays.
        child<QCheckBox>(&window, "chkNotPay")->click();
        QCOMPARE(shown("edtSaleMoney"), QStringLiteral("0.00"));
        QCOMPARE(shown("edtBuyMoney"), QStringLiteral("0.00"));
        QCOMPARE(shown("edtGainRate"), QStringLiteral("0"));
        QCOMPARE(shown("edtGainMoney"), QStringLiteral("-5.00"));
        QCOMPARE(shown("edtInputMoney"), QStringLiteral("20.00"));
        // Another period.
        clickButton(&window, "SB_PreMonth");
        // The button moves the dates to February and runs the statistic at once. The expense of 5
        // was on 20 March, so it drops out.
        QCOMPARE(shown("edtPayout"), QStringLiteral("0.00"));
    }

    // A stored amount past any sum: the statistic says in words where to look and shows no figure,
    // never the driver's text.
    void profitOverAnAmountPastAnySum()
    {
        goods(1, QStringLiteral("A1"), QStringLiteral("茶杯"), QString());
        sale(QStringLiteral("S1"), QStringLiteral("2026-03-20 09:00:00"));
        line(QStringLiteral("S1"), 1, 2, 50, 15);
        // 1e300 is still a finite double, and so is twice that amount. The refusal therefore has
        // to come from the limit on sums, not from a value that became infinite.
        exec(QStringLiteral("UPDATE S_SaleSlave SET srefDef1 = 1e300"));

        TFGainStat window; // today, at creation
        // The statistic runs while the window is being constructed, so the message is already in
        // the history here. It gives the period, the sale number and the goods' name.
        QCOMPARE(promptTexts(), texts({"保存的金额超出范围，无法合计（统计日期：2026-03-20至2026-03-20）。"
                                       "请检查销售单S1的商品“茶杯”。"}));
        for (const char *field : {"edtSaleMoney", "edtBuyMoney", "edtGrossProfit", "edtGainMoney", "edtStockMoney"})
            QVERIFY2(child<QLineEdit>(&window, field)->text().isEmpty(), field);
    }

    // A run that fails after one that read leaves none of the earlier figures under the new dates.
    void profitClearsItsFiguresWhenASumFails()
    {
        goods(1, QStringLiteral("A1"), QStringLiteral("茶杯"), QString());
        sale(QStringLiteral("S1"), QStringLiteral("2026-03-20 09:00:00"));
        line(QStringLiteral("S1"), 1, 2, 50, 15);
        TFGainStat window; // today, at creation
        QCOMPARE(child<QLineEdit>(&window, "edtSaleMoney")->text(), QStringLiteral("50.00"));
        // The row changes behind the open window, whose boxes still hold the good figures until
        // the next click. That is the state in which stale numbers could survive.
        exec(QStringLiteral("UPDATE S_SaleSlave SET srefDef1 = 1e300"));
        clickButton(&window, "btnStat");
        QVERIFY(Prompt::lastText().startsWith(QStringLiteral("保存的金额超出范围，无法合计")));
        // The expenses do not depend on the broken cost, yet their box has to be empty too: one
        // failing sum takes the whole run with it.
        for (const char *field : {"edtSaleMoney", "edtBuyMoney", "edtGrossProfit", "edtIncome", "edtPayout", "edtInputMoney",
                                  "edtGainMoney", "edtGainRate", "edtRemain", "edtStockMoney"})
            QVERIFY2(child<QLineEdit>(&window, field)->text().isEmpty(), field);
    }

    // A month the sums fail on, run after a month that read: none of the good month's rows, totals
    // or best items stay beside the explanation.
    void salesStatisticsClearWhenASumFails_data()
    {
        QTest::addColumn<bool>("perCustomer");
        QTest::newRow("商品销售统计") << false;
        QTest::newRow("客户销售统计") << true;
    }
    void salesStatisticsClearWhenASumFails()
    {
        QFETCH(bool, perCustomer);
        goods(1, QStringLiteral("A1"), QStringLiteral("茶杯"), QStringLiteral("大"));
        // The class is looked up by name, so the test does not rely on the id that the schema gave
        // it.
        exec(QStringLiteral("UPDATE S_CustomInfo SET NodeId = (SELECT ClassId FROM S_ClassType WHERE nodeName = '我的客户')"));
        sale(QStringLiteral("S1"), QStringLiteral("2026-02-10 00:00:00"));
        line(QStringLiteral("S1"), 1, 3, 30, 4);
        sale(QStringLiteral("S2"), QStringLiteral("2026-07-10 00:00:00"));
        line(QStringLiteral("S2"), 1, 1, 1e300, 4);
        // Copies the line's money into the sale's head, 30 for S1 and 1e300 for S2, so both tables
        // agree whichever one a window sums. The plain subquery suits sales with a single line;
        // the next test has two lines and uses total().
        exec(QStringLiteral("UPDATE S_SaleMaster SET SaleMoney = (SELECT SaleSlaveMoney FROM S_SaleSlave "
                            "WHERE S_SaleSlave.SaleNo = S_SaleMaster.SaleNo)"));

        // The two windows are separate classes, so the model and footer are fetched while the
        // exact type is known. From there on the test works through QDialog, which also owns the
        // window.
        std::unique_ptr<QDialog> window;
        RecordTableModel *model = nullptr;
        GridFooter *footer = nullptr;
        if (perCustomer) {
            auto *customers = new TFStatCustomSale;
            model = customers->listModel();
            footer = customers->footer();
            window.reset(customers);
        } else {
            auto *goodsSold = new TFStatGoodsSale;
            model = goodsSold->listModel();
            footer = goodsSold->footer();
            window.reset(goodsSold);
        }
        setDates(window.get(), QDate(2026, 2, 1), QDate(2026, 2, 28));
        clickButton(window.get(), "btnStat");
        QCOMPARE(model->rowCount(), 1);
        const int money = model->columnOfField(QStringLiteral("SaleSumMoney"));
        QCOMPARE(footer->cellText(money), QStringLiteral("30.00"));

        // Drops whatever February's run left, so the count of one message below belongs to July's
        // run alone.
        Prompt::clearHistory();
        setDates(window.get(), QDate(2026, 7, 1), QDate(2026, 7, 31));
        clickButton(window.get(), "btnStat");
        QCOMPARE(promptTexts().size(), 1);
        QVERIFY2(Prompt::lastText().startsWith(QStringLiteral("保存的金额超出范围，无法合计（统计日期：2026-07-01至2026-07-31）")),
                 qPrintable(Prompt::lastText()));
        QCOMPARE(model->rowCount(), 0);
        // No total at all: July's sales are not 0.
        for (int column = 0; column < model->columnCount(); ++column) {
            // The caption 合计 may stay in the footer. A 0.00 may not, since it would claim that
            // July had no sales.
            const QString total = footer->cellText(column);
            QVERIFY2(total.isEmpty() || total == QStringLiteral("合计"), qPrintable(total));
        }
        // Covers whichever of the three labels the window has; a window without them passes this
        // loop with nothing to check.
        for (const QLabel *best : window->findChildren<QLabel *>(QRegularExpression(QStringLiteral("^lbl(BenMoney|SaleMoney|SaleNum)$"))))
            QVERIFY2(best->text().isEmpty(), qPrintable(best->objectName()));
    }

    // The other statistics that sum through the exact aggregates, the same way: a good month, then
    // a month whose sums fail. No row, sum, label or chart value of either month stays beside the
    // explanation (客户销售明细查询's lines read, its chart's sums fail: the lines go too), and the
    // explanation names where the amount is stored.
    void statisticsClearEveryFigureWhenASumFails_data()
    {
        // The rows hold class names, which the test turns into windows. A new row needs its own
        // branch there: a name that matches no branch ends up as TFStatSaleMonth.
        QTest::addColumn<QString>("window");
        QTest::newRow("服务销售统计") << QStringLiteral("TFStatSale");
        QTest::newRow("省份销售统计") << QStringLiteral("TFSateAreaSale");
        QTest::newRow("支出项目统计") << QStringLiteral("TFStatPayout");
        QTest::newRow("月份支出统计") << QStringLiteral("TFStatPayoutMonth");
        QTest::newRow("月份销售统计") << QStringLiteral("TFStatSaleMonth");
        QTest::newRow("客户销售明细查询") << QStringLiteral("TFSearchCustomSale");
    }
    void statisticsClearEveryFigureWhenASumFails()
    {
        QFETCH(QString, window);
        // Made over an empty book: what it shows at first is no month's.
        std::unique_ptr<QDialog> shown;
        Chart::View *chart = nullptr;
        // Hides how a window is run, so the steps below are the same for all of them whether it
        // takes two date boxes and a button or a direct call.
        std::function<void(const QDate &, const QDate &)> run;
        // Reads shown.get() when it is called, so the window has to be in shown first; called
        // earlier it would keep a null pointer. The names are kept as plain pointers, which is
        // fine for string literals because they last as long as the program.
        const auto byDates = [&](const char *begin, const char *end, const char *button) {
            QDialog *dialog = shown.get();
            run = [dialog, begin, end, button](const QDate &from, const QDate &to) {
                child<OptionalDateEdit>(dialog, begin)->setValue(from);
                child<OptionalDateEdit>(dialog, end)->setValue(to);
                clickButton(dialog, button);
            };
        };
        if (window == QLatin1String("TFStatSale")) {
            shown.reset(new TFStatSale);
            byDates("DTP_begin", "DTP_end", "BB_find");
        } else if (window == QLatin1String("TFSateAreaSale")) {
            shown.reset(new TFSateAreaSale);
            byDates("DE_Begin", "DE_End", "btnStat");
        } else if (window == QLatin1String("TFSearchCustomSale")) {
            auto *lines = new TFSearchCustomSale;
            shown.reset(lines);
            chart = lines->chart();
            run = [lines](const QDate &from, const QDate &to) { lines->showCustomSaleLines(QStringLiteral("1"), from, to); };
        } else {
            // The casts give the branches of the conditional one common type, since pointers to
            // sibling classes do not convert to each other. The last branch converts to the base
            // by itself.
            StatChartDialog *dialog = window == QLatin1String("TFStatPayout")        ? static_cast<StatChartDialog *>(new TFStatPayout)
                                      : window == QLatin1String("TFStatPayoutMonth") ? static_cast<StatChartDialog *>(new TFStatPayoutMonth)
                                                                                     : new TFStatSaleMonth;
            shown.reset(dialog);
            chart = dialog->pane()->chart();
            byDates("DE_Begin", "DE_End", "btnStat");
        }
        QVERIFY(run);
        QVERIFY(promptTexts().isEmpty());
        // Taken before a sale or expense is stored, this tells fixed captions from figures later
        // on: a label that reads the same here and after the good month is treated as a caption.
        const ShownState empty = shownState(shown.get());

        goods(1, QStringLiteral("A1"), QStringLiteral("茶杯"), QStringLiteral("大"));
        exec(QStringLiteral("UPDATE S_CustomInfo SET NodeId = (SELECT ClassId FROM S_ClassType WHERE nodeName = '我的客户'), "
                            "CustomProvince = '广东', CustomCity = '广州'"));
        // total() adds up the lines of a sale and gives 0.0 where there are none, where sum()
        // would give NULL. It updates every sale, so it is called again once S2 has its lines.
        const auto saleMoney = [this] {
            exec(QStringLiteral("UPDATE S_SaleMaster SET SaleMoney = (SELECT total(SaleSlaveMoney) FROM S_SaleSlave "
                                "WHERE S_SaleSlave.SaleNo = S_SaleMaster.SaleNo)"));
        };
        sale(QStringLiteral("S1"), QStringLiteral("2026-03-10 00:00:00"));
        line(QStringLiteral("S1"), 1, 3, 30.25, 4);
        saleMoney();
        // The same 30.25 goes into the sale line, the expenses and S_CustomSale, so each window
        // finds it in the table it reads and one expected total fits them all. The quarter is
        // exact in binary, so no rounding can blur it.
        expense(QStringLiteral("2026-03-10 00:00:00"), QStringLiteral("水电"), 30.25);
        exec(QStringLiteral("INSERT INTO S_CustomSale (CustomId, SaleDate, SaleMoney, InfactMoney) "
                            "VALUES (1, '2026-03-10 00:00:00', 30.25, 30.25)"));
        run(QDate(2026, 3, 1), QDate(2026, 3, 31));
        QCOMPARE(promptTexts(), QStringList());
        const ShownState good = shownState(shown.get());
        // Without this proof the test could pass on a window that showed nothing in either month.
        // contains() on a string list compares whole cells, so 130.25 would not count.
        bool summed = false;
        for (const QStringList &cells : good.footers)
            summed = summed || cells.contains(QStringLiteral("30.25"));
        QVERIFY2(summed, "the good month's total");
        const Chart::Shown goodChart = chart ? chart->shown() : Chart::Shown();
        QVERIFY(!chart || !goodChart.barValues.isEmpty() || !goodChart.lineValues.isEmpty());

        // A stored amount past any sum in July.
        sale(QStringLiteral("S2"), QStringLiteral("2026-07-10 00:00:00"));
        line(QStringLiteral("S2"), 1, 1, 5, 4);
        line(QStringLiteral("S2"), 1, 1, 1e300, 4);
        saleMoney();
        expense(QStringLiteral("2026-07-10 00:00:00"), QStringLiteral("水电"), 1e300);
        exec(QStringLiteral("INSERT INTO S_CustomSale (CustomId, SaleDate, SaleMoney, InfactMoney) "
                            "VALUES (1, '2026-07-10 00:00:00', 1e300, 1e300)"));
        run(QDate(2026, 7, 1), QDate(2026, 7, 31));
        // The history was empty after the good month, so one entry means that the failing run
        // spoke once, not once for each sum or chart.
        QCOMPARE(promptTexts().size(), 1);
        QVERIFY2(Prompt::lastText().startsWith(QStringLiteral("保存的金额超出范围，无法合计（统计日期：2026-07-01至2026-07-31）")),
                 qPrintable(Prompt::lastText()));
        // This ending is the general advice to look through the period's records. It must not
        // appear here, because the broken amount sits in one record that the message can point to.
        QVERIFY2(!Prompt::lastText().endsWith(QStringLiteral("请检查这段日期内的销售和收支记录。")), qPrintable(Prompt::lastText()));

        const ShownState failed = shownState(shown.get());
        for (auto grid = failed.rows.cbegin(); grid != failed.rows.cend(); ++grid)
            QVERIFY2(grid.value().isEmpty(), qPrintable(grid.value().join(u'\n')));
        for (const QStringList &cells : failed.footers) {
            // Refuses any digit, 0.00 included, while words such as the caption may stay.
            for (const QString &sum : cells)
                QVERIFY2(!sum.contains(QRegularExpression(QStringLiteral("\\d"))), qPrintable(sum));
        }
        for (auto grid = good.rows.cbegin(); grid != good.rows.cend(); ++grid) {
            for (const QString &row : grid.value())
                QVERIFY2(!failed.rows.value(grid.key()).contains(row), qPrintable(row));
        }
        for (auto footer = good.footers.cbegin(); footer != good.footers.cend(); ++footer) {
            for (qsizetype column = 0; column < footer.value().size(); ++column) {
                // Indexing the failed snapshot is in range because both snapshots come from the
                // same footers and hold twenty cells for each.
                const QString sum = footer.value().at(column);
                QVERIFY2(!sum.contains(QRegularExpression(QStringLiteral("\\d"))) || failed.footers.value(footer.key()).at(column) != sum,
                         qPrintable(sum));
            }
        }
        // A label the good month filled (a count, the province) shows it no more.
        for (auto label = good.labels.cbegin(); label != good.labels.cend(); ++label) {
            // Only labels that the good month changed are checked. A record count that went from
            // one number to another has to differ again after the failure, while a plain caption
            // is left alone.
            if (label.value() != empty.labels.value(label.key()))
                QVERIFY2(failed.labels.value(label.key()) != label.value(), qPrintable(label.value()));
        }
        if (chart) {
            const Chart::Shown after = chart->shown();
            QVERIFY(after.barValues.isEmpty() && after.pieValues.isEmpty() && after.lineValues.isEmpty());
            QVERIFY2(after.barLabels.isEmpty() && after.axisLabels.isEmpty(), qPrintable(after.barLabels.join(u' ')));
            QVERIFY2(!after.title.contains(QRegularExpression(QStringLiteral("\\d"))), qPrintable(after.title));
        }
    }

    // Another station keeps the book locked past the wait: every statistic says so in the
    // program's words, never the driver's, and shows none of its last run's figures.
    void statisticsTellALockInChinese_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("利润统计") << QStringLiteral("TFGainStat");
        QTest::newRow("商品销售统计") << QStringLiteral("TFStatGoodsSale");
        QTest::newRow("客户销售统计") << QStringLiteral("TFStatCustomSale");
        QTest::newRow("省份销售统计") << QStringLiteral("TFSateAreaSale");
        QTest::newRow("支出项目统计") << QStringLiteral("TFStatPayout");
        QTest::newRow("月份支出统计") << QStringLiteral("TFStatPayoutMonth");
        QTest::newRow("月份销售统计") << QStringLiteral("TFStatSaleMonth");
        QTest::newRow("服务销售统计") << QStringLiteral("TFStatSale");
        QTest::newRow("客户销售明细查询") << QStringLiteral("TFSearchCustomSale");
    }
    void statisticsTellALockInChinese()
    {
        QFETCH(QString, window);
        goods(1, QStringLiteral("A1"), QStringLiteral("茶杯"), QStringLiteral("大"));
        exec(QStringLiteral("UPDATE S_CustomInfo SET NodeId = (SELECT ClassId FROM S_ClassType WHERE nodeName = '我的客户'), "
                            "CustomProvince = '广东', CustomCity = '广州'"));
        sale(QStringLiteral("S1"), QStringLiteral("2026-03-10 00:00:00"));
        line(QStringLiteral("S1"), 1, 3, 30.25, 4);
        // S1 is the only sale in the book, so the update needs no condition.
        exec(QStringLiteral("UPDATE S_SaleMaster SET SaleMoney = 30.25"));
        expense(QStringLiteral("2026-03-10 00:00:00"), QStringLiteral("水电"), 30.25);
        exec(QStringLiteral("INSERT INTO S_CustomSale (CustomId, SaleDate, SaleMoney, InfactMoney) "
                            "VALUES (1, '2026-03-10 00:00:00', 30.25, 30.25)"));
        // A shared book: a station writing its pages keeps readers out.
        const QString path = Database::filePath();
        // Fifty milliseconds make the blocked run give up quickly. The guard on the next line sets
        // the override back to 0 even when a failed check leaves the test early, so later tests
        // keep the normal wait.
        Database::setBusyTimeoutOverride(50);
        const auto restoreTimeout = qScopeGuard([] { Database::setBusyTimeoutOverride(0); });
        // Every connection has to be closed before the book is reopened with a rollback journal.
        // In SQLite's WAL mode readers go on beside a writer, and the lock would not be felt.
        // m_rows is null from here on, so all rows have to be stored above this line.
        m_rows.reset(); // its connection goes
        Database::closeAll();
        QVERIFY(Database::open(path, Database::Journal::Rollback));

        std::unique_ptr<QWidget> shown;
        std::function<void()> run;
        // Here the window comes in as an argument: shown takes ownership and run keeps the plain
        // pointer, so run may be called only while shown lives.
        const auto byButton = [&](QWidget *made, const char *button) {
            shown.reset(made);
            run = [made, button] {
                setDates(made, QDate(2026, 3, 1), QDate(2026, 3, 31));
                clickButton(made, button);
            };
        };
        if (window == QLatin1String("TFGainStat"))
            byButton(new TFGainStat, "btnStat");
        else if (window == QLatin1String("TFStatGoodsSale"))
            byButton(new TFStatGoodsSale, "btnStat");
        else if (window == QLatin1String("TFStatCustomSale"))
            byButton(new TFStatCustomSale, "btnStat");
        else if (window == QLatin1String("TFSateAreaSale"))
            byButton(new TFSateAreaSale, "btnStat");
        else if (window == QLatin1String("TFStatPayout"))
            byButton(new TFStatPayout, "btnStat");
        else if (window == QLatin1String("TFStatPayoutMonth"))
            byButton(new TFStatPayoutMonth, "btnStat");
        else if (window == QLatin1String("TFStatSaleMonth"))
            byButton(new TFStatSaleMonth, "btnStat");
        if (window == QLatin1String("TFStatSale")) {
            auto *made = new TFStatSale;
            shown.reset(made);
            run = [made] {
                child<OptionalDateEdit>(made, "DTP_begin")->setValue(QDate(2026, 3, 1));
                child<OptionalDateEdit>(made, "DTP_end")->setValue(QDate(2026, 3, 31));
                clickButton(made, "BB_find");
            };
        } else if (window == QLatin1String("TFSearchCustomSale")) {
            auto *made = new TFSearchCustomSale;
            shown.reset(made);
            run = [made] { made->showCustomSaleLines(QStringLiteral("1"), QDate(2026, 3, 1), QDate(2026, 3, 31)); };
        }
        // A data row whose name matches none of the branches leaves run empty, and calling it
        // would throw. This check turns that into a readable failure.
        QVERIFY(run);
        // The first run happens without the lock, so that the window has figures which the second
        // run must clear away.
        run();
        QCOMPARE(promptTexts(), QStringList());
        bool summed = false;
        for (const QStringList &cells : shownState(shown.get()).footers)
            summed = summed || cells.contains(QStringLiteral("30.25"));
        // The profit window shows its sums in edit boxes, not in a grid footer, so both places are
        // searched for the total.
        for (const QLineEdit *box : shown->findChildren<QLineEdit *>())
            summed = summed || box->text() == QStringLiteral("30.25");
        QVERIFY2(summed, "the month's total");

        // BEGIN EXCLUSIVE on a rollback journal keeps other connections from reading for as long
        // as the transaction stays open, which is what a second station does while it writes.
        LockHolder other(path, Database::Journal::Rollback, Patience::ms(60000),
                         QStringLiteral("UPDATE s_DBInfo SET UserDefField2 = 'other station'"), QStringLiteral("BEGIN EXCLUSIVE"));
        // Releases the lock on each way out, including a failed check. It is declared last, so it
        // runs before the holder, the window and the timeout guard are taken down.
        const auto release = qScopeGuard([&] { other.release(); });
        // Waiting for held or done ends the wait at once if the holder gave up, instead of after
        // ten seconds. The next line then insists that the lock is really there.
        QTRY_VERIFY_WITH_TIMEOUT(other.held() || other.done(), Patience::ms(10000));
        QVERIFY(other.held());
        run();
        QCOMPARE(promptTexts(), QStringList{Database::lockedText()});
        const ShownState failed = shownState(shown.get());
        for (const QStringList &rows : failed.rows)
            QVERIFY2(rows.isEmpty(), qPrintable(rows.join(u'\n')));
        for (const QStringList &cells : failed.footers)
            QVERIFY2(!cells.contains(QStringLiteral("30.25")), qPrintable(cells.join(u'|')));
        for (const QLineEdit *box : shown->findChildren<QLineEdit *>())
            QVERIFY2(box->text() != QStringLiteral("30.25"), qPrintable(box->objectName()));
    }

    // Over all dates 房租 adds up to 900 + 1 = 901, and the three items to 901 + 30 + 12.5 = 943.50.
    // Once this year is chosen, the 1 from 2025 is gone and the chart shows 900.
    void expenseItemsChartAndDrillDown()
    {
        expense(QStringLiteral("2026-03-02 00:00:00"), QStringLiteral("水电"), 30);
        expense(QStringLiteral("2026-03-05 00:00:00"), QStringLiteral("水电费"), 12.5);
        expense(QStringLiteral("2026-03-06 00:00:00"), QStringLiteral("房租"), 900);
        expense(QStringLiteral("2025-03-06 00:00:00"), QStringLiteral("房租"), 1);

        TFStatPayout window; // every expense at creation
        StatChartPane *pane = window.pane();
        QCOMPARE(column(pane->model(), "payoutname"), texts({"房租", "水电", "水电费"}));
        QCOMPARE(column(pane->model(), "totalMoney"), texts({"901.00", "30.00", "12.50"}));
        QCOMPARE(footerOf(pane, "totalMoney"), QStringLiteral("943.50"));
        QCOMPARE(child<QLabel>(&window, "lblCount")->text(), QStringLiteral("记录数：3"));

        clickButton(&window, "SB_ThisYear");
        Chart::Shown chart = pane->chart()->shown();
        QCOMPARE(chart.title, QStringLiteral("2026-01-01至2026-12-31支出项目统计"));
        QCOMPARE(chart.barLabels, texts({"房租", "水电", "水电费"}));
        QCOMPARE(chart.barValues, (QList<double>{900, 30, 12.5}));
        QCOMPARE(chart.pieValues, (QList<double>{900, 30, 12.5}));
        QVERIFY(chart.barVisible && !chart.pieVisible);
        QCOMPARE(chart.barMarks, texts({"900", "30", "12.5"}));
        QCOMPARE(chart.barColor, QColor(Qt::red));
        QCOMPARE(chart.pieColor, QColor(Qt::green));
        QVERIFY(!chart.legendVisible);
        QCOMPARE(chart.axes, 0);
        // The pie stays chosen over the next run.
        child<QRadioButton>(&window, "rbPie")->click();
        clickButton(&window, "SB_Month");
        chart = pane->chart()->shown();
        QVERIFY(chart.pieVisible && !chart.barVisible && chart.pieMarks);
        // March's expenses are 900 + 30 + 12.5 = 942.5, and 900 / 942.5 is 95.49%, shown with one
        // decimal as 95.5.
        QCOMPARE(chart.pieLabels.first(), QStringLiteral("房租 95.5%"));
        QVERIFY(drawn(pane->chart()->image(QSize(400, 300))));

        // The drill-down of 水电 lists every item containing it, in the same dates.
        pane->grid()->selectRecordRow(1);
        WindowDriver<TFManPayoutList> list([](TFManPayoutList *expenses) {
            QCOMPARE(expenses->windowTitle(), QStringLiteral("查看支出明细"));
            QCOMPARE(expenses->beginDate()->value(), QDate(2026, 3, 1));
            QCOMPARE(expenses->listModel()->rowCount(), 2);
            expenses->close();
        });
        clickButton(&window, "BB_view");
        QCOMPARE(list.seen(), 1);

        // Sends the print to a file instead of a printer; the text read back has to carry the
        // period in its title and the amounts with two decimals.
        GridPrinter::setPdfOutput(m_pdf);
        clickButton(&window, "BB_print");
        const QString printed = pdfText(m_pdf);
        QVERIFY2(printed.contains(QStringLiteral("2026-03-01至2026-03-31支出项目统计")), qPrintable(printed));
        QVERIFY(printed.contains(QStringLiteral("900.00")));
    }

    void monthlyExpensesKeepEveryMonth()
    {
        expense(QStringLiteral("2026-01-20 00:00:00"), QStringLiteral("水电"), 30);
        expense(QStringLiteral("2026-03-10 18:00:00"), QStringLiteral("水电费"), 12.5);
        expense(QStringLiteral("2026-03-11 00:00:00"), QStringLiteral("水电"), 7);
        expense(QStringLiteral("2026-03-05 00:00:00"), QStringLiteral("房租"), 900);

        TFStatPayoutMonth window; // this year at creation
        StatChartPane *pane = window.pane();
        QCOMPARE(pane->model()->rowCount(), 12);
        child<QLineEdit>(&window, "edtPayoutName")->setText(QStringLiteral(" 水电 "));
        // The spaces around 水电 are ignored and the name matches as a part, so 水电费 counts and 房租
        // does not. 20 January lies inside the dates. 10 March at 18:00 counts because the last
        // day is taken whole, and the 7 of 11 March does not. February has no expense but keeps
        // its row, and the total is 30 + 12.5 = 42.50.
        setDates(&window, QDate(2026, 1, 15), QDate(2026, 3, 10));
        clickButton(&window, "btnStat");
        QCOMPARE(column(pane->model(), "TempMonthId"), texts({"2026-01", "2026-02", "2026-03"}));
        QCOMPARE(column(pane->model(), "totoalMoney1"), texts({"30.00", "0.00", "12.50"}));
        QCOMPARE(footerOf(pane, "totoalMoney1"), QStringLiteral("42.50"));
        const Chart::Shown chart = pane->chart()->shown();
        QCOMPARE(chart.title, QStringLiteral("2026-01-15至2026-03-10水电月份支出统计图"));
        QCOMPARE(chart.pieValues, (QList<double>{30, 0, 12.5}));

        // One day still gives a row for its month, although nothing was spent in it. That leaves a
        // row to open below, where the dates widen from the 9th to the whole of February, the 1st
        // to the 28th.
        setDates(&window, QDate(2026, 2, 9), QDate(2026, 2, 9));
        clickButton(&window, "btnStat");
        QCOMPARE(column(pane->model(), "TempMonthId"), texts({"2026-02"}));

        // The month's drill-down: its first and last day, the item remembered.
        pane->grid()->selectRecordRow(0);
        WindowDriver<TFManPayoutList> list([](TFManPayoutList *expenses) {
            QCOMPARE(expenses->beginDate()->value(), QDate(2026, 2, 1));
            QCOMPARE(expenses->endDate()->value(), QDate(2026, 2, 28));
            QCOMPARE(expenses->itemFilter()->text(), QStringLiteral("水电"));
            expenses->close();
        });
        clickButton(&window, "BB_view");
        QCOMPARE(list.seen(), 1);

        // Refused: none of the last run's months, totals or bars stay under the message.
        child<OptionalDateEdit>(&window, "DE_End")->clear();
        clickButton(&window, "btnStat");
        QCOMPARE(promptTexts(), texts({"请选择支出日期。"}));
        QCOMPARE(pane->model()->rowCount(), 0);
        QVERIFY(footerOf(pane, "totoalMoney1").isEmpty());
        QCOMPARE(pane->countLabel()->text(), QStringLiteral("记录数："));
        QVERIFY(pane->chart()->shown().barValues.isEmpty());
    }

    void monthlySalesOfGoodsPickedOrMissing()
    {
        goods(1, QStringLiteral("A1"), QStringLiteral("茶杯"), QStringLiteral("大"));
        goods(2, QStringLiteral("A2"), QStringLiteral("茶杯"), QStringLiteral("小"));
        sale(QStringLiteral("S1"), QStringLiteral("2026-02-03 00:00:00"));
        line(QStringLiteral("S1"), 1, 1, 10, 1);
        line(QStringLiteral("S1"), 2, 1, 5.5, 1);

        // Opens over this year with no goods chosen, so both sizes count: 10 + 5.5 = 15.50.
        TFStatSaleMonth window;
        window.show();
        StatChartPane *pane = window.pane();
        QCOMPARE(footerOf(pane, "totoalMoney1"), QStringLiteral("15.50"));
        QCOMPARE(pane->chart()->shown().title, QStringLiteral("2026-01-01至2026-12-31 销售统计图 (总计：15.50元)"));
        QCOMPARE(pane->chart()->widget()->toolTip(), QStringLiteral("右键可导出统计图"));

        // Picked from the label: the goods' three texts, then the statistic.
        WindowDriver<TFManGoodsLib> picker([](TFManGoodsLib *catalogue) {
            catalogue->search();
            auto *grid = child<GridView>(catalogue, "DBGE_list");
            // Does not assume how the catalogue sorts: if the first of the two rows is not A2, the
            // second one is. The row is selected before the signal because the double click is
            // sent with the grid's current index.
            const int row = catalogue->listModel()->value(0, QStringLiteral("GoodsNo")).toString() == QStringLiteral("A2") ? 0 : 1;
            grid->selectRecordRow(row);
            emit grid->doubleClicked(grid->currentIndex());
        });
        QTest::mouseClick(child<QLabel>(&window, "lblGoodsNo"), Qt::LeftButton);
        QCOMPARE(picker.seen(), 1);
        QCOMPARE(window.goodsNo()->text(), QStringLiteral("A2"));
        QCOMPARE(footerOf(pane, "totoalMoney1"), QStringLiteral("5.50"));
        QCOMPARE(pane->chart()->shown().title, QStringLiteral("2026-01-01至2026-12-31 茶杯小销售统计图 (总计：5.50元)"));

        // A name alone counts both sizes; a name that matches nothing warns and shows a year of zeros.
        window.goodsNo()->clear();
        window.goodsSize()->clear();
        clickButton(&window, "btnStat");
        QCOMPARE(footerOf(pane, "totoalMoney1"), QStringLiteral("15.50"));
        // Goods names have to match in full: 茶 is part of 茶杯 and still counts as unknown. This
        // differs from the expense filter, which also accepts a part of the item's name.
        window.goodsName()->setText(QStringLiteral("茶"));
        clickButton(&window, "btnStat");
        QCOMPARE(promptTexts(), texts({"该商品不存在。"}));
        QCOMPARE(column(pane->model(), "totoalMoney1"), QStringList(12, QStringLiteral("0.00")));
        // An empty month: nothing in the bar, 0 in the pie.
        const Chart::Shown chart = pane->chart()->shown();
        QCOMPARE(chart.pieValues, QList<double>(12, 0.0));
        QCOMPARE(chart.barMarks, QStringList(12, QString()));
        QVERIFY(child<QPushButton>(&window, "BB_view")->isEnabled());

        GridPrinter::setPdfOutput(m_pdf);
        clickButton(&window, "BB_printChart");
        QVERIFY(QFileInfo(m_pdf).size() > 0);

        // Refused for an empty date box: the year's months and their total go with the run.
        window.goodsName()->clear();
        clickButton(&window, "btnStat");
        QCOMPARE(footerOf(pane, "totoalMoney1"), QStringLiteral("15.50"));
        Prompt::clearHistory();
        child<OptionalDateEdit>(&window, "DE_Begin")->clear();
        clickButton(&window, "btnStat");
        QCOMPARE(promptTexts(), texts({"请选择销售日期。"}));
        QCOMPARE(pane->model()->rowCount(), 0);
        QVERIFY(footerOf(pane, "totoalMoney1").isEmpty());
        QVERIFY(pane->chart()->shown().pieValues.isEmpty());
        QVERIFY(!pane->chart()->shown().title.contains(QStringLiteral("15.50")));
    }

    void chartsOfEveryGoodsGoToOneDocument()
    {
        goods(1, QStringLiteral("A3"), QStringLiteral("茶盘"), QString());
        goods(2, QStringLiteral("A1"), QStringLiteral("茶杯"), QStringLiteral("大"));
        goods(3, QStringLiteral("A2"), QStringLiteral("茶壶"), QString());
        sale(QStringLiteral("S1"), QStringLiteral("2026-02-03 00:00:00"));
        line(QStringLiteral("S1"), 2, 1, 10, 1);

        TFStatSaleMonth window;
        window.resize(900, 500);
        window.show();
        // The layout has to be settled before the chart's size is read, since the exported
        // pictures are expected to measure exactly that many pixels.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QSize size = window.pane()->chart()->widget()->size();
        const QString chosen = m_fixture->file(QStringLiteral("图表.docx"));
        FileDialog::setNextFileName(chosen);
        const QString path = window.exportAllGoods();
        QCOMPARE(path, chosen);
        QCOMPARE(ShellOpen::opened(), QList<QUrl>{QUrl::fromLocalFile(path)});
        // The export goes through the goods one after another, and the window's own filter has to
        // be as empty afterwards as it was before.
        QVERIFY(window.goodsName()->text().isEmpty());

        QProcess reader;
        // The macro is a string literal that the build passes in, joined with the script's name
        // when compiling. The script prints one line for each picture, with its type and size.
        reader.start(systemPython(), {QStringLiteral(TAVOLI_PEERS_DIR "/docx_pictures.py"), path});
        QVERIFY(reader.waitForFinished(Patience::ms(60000)));
        QCOMPARE(reader.exitCode(), 0);
        const QString picture = QStringLiteral("image/png %1x%2").arg(size.width()).arg(size.height());
        // Three goods give four pictures, one more than there are goods. Two of the goods have no
        // sales, so an item is not left out for having nothing to show.
        QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 QStringList(4, picture));
        QFile::remove(path);

        // One chart alone, on a desktop with no program for it: the message says where it went.
        ShellOpen::setRecording(true, false);
        FileDialog::setNextFileName(chosen);
        const QString one = window.exportChart();
        QVERIFY(QFileInfo(one).size() > 0);
        QVERIFY2(Prompt::lastText().contains(QStringLiteral("文件：图表.docx\n文件夹：") + QDir::toNativeSeparators(m_fixture->path())),
                 qPrintable(Prompt::lastText()));
        // The same path is used again below, so the file has to be gone for the cancelled export
        // to prove that it wrote nothing.
        QFile::remove(one);
        ShellOpen::setRecording(true);

        // Cancelled: no file.
        Prompt::clearHistory();
        FileDialog::setNextFileName(QString());
        QVERIFY(window.exportChart().isEmpty());
        QVERIFY(!QFile::exists(chosen));

        // No goods: told so, no file.
        exec(QStringLiteral("DELETE FROM S_GoodsLib"));
        ShellOpen::clear();
        QVERIFY(window.exportAllGoods().isEmpty());
        QCOMPARE(promptTexts(), texts({"没有产品"}));
        QVERIFY(ShellOpen::opened().isEmpty());
    }

    // The months of a year under their bars, whole and apart, at the window's opening size and in
    // the pictures of the Word export, down to the chart's smallest size.
    void monthLabelsWholeOnScreenAndInTheExport()
    {
        goods(1, QStringLiteral("A1"), QStringLiteral("茶杯"), QString());
        sale(QStringLiteral("S1"), QStringLiteral("2026-10-03 00:00:00"));
        line(QStringLiteral("S1"), 1, 1, 10, 1);
        QStringList months;
        for (int month = 1; month <= 12; ++month)
            months << QString::number(month) + QStringLiteral("月");

        TFStatSaleMonth window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Chart::View *chart = window.pane()->chart();
        QCOMPARE(chart->shown().barLabels, months);
        // The texts given to the chart are there at once, but the labels drawn on the axis are
        // polled because they may settle after the window is exposed. They are compared before
        // their boxes, as labelsApart() accepts an empty list.
        QTRY_COMPARE(chart->shown().axisLabels, months);
        QTRY_VERIFY2(labelsApart(chart->shown(), QRectF(QPointF(0, 0), chart->widget()->size())),
                     qPrintable(boxesText(chart->shown())));
        // The pictures are rendered from made-up data of twelve equal bars, without the database
        // or the window, so size is the one thing that changes between the rounds.
        for (const QSize &size : {chart->widget()->size(), QSize(320, 220), QSize(1200, 500)}) {
            Chart::Data data;
            data.labels = months;
            data.barValues = QList<std::optional<double>>(12, 1234.5);
            data.pieValues = QList<double>(12, 1234.5);
            Chart::Shown drawn;
            QVERIFY(!Chart::kit()->render(data, Chart::Kind::Bar, size, &drawn).isNull());
            QCOMPARE(drawn.axisLabels, months);
            QVERIFY2(labelsApart(drawn, QRectF(QPointF(0, 0), size)), qPrintable(boxesText(drawn)));
        }
    }

    // The Word export's file dialog opens in the documents folder, which a new account may not
    // have yet, rather than in the working folder.
    void wordExportOffersTheDocumentsFolder()
    {
        TFStatSaleMonth window;
        QTemporaryDir home;
        // The guard puts HOME back before the temporary folder is removed, as locals are destroyed
        // in reverse order. Later tests then do not look into a folder that no longer exists.
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toLocal8Bit());
        const auto restoreHome = qScopeGuard([&] { qputenv("HOME", oldHome); });
        const QString documents = QDir(home.path()).filePath(QStringLiteral("Documents"));
        QString offered;
        // With recording off a real file dialog opens, which is what the driver below waits for.
        // Its folder has to be read inside the callback, before the dialog is rejected and gone.
        FileDialog::setRecording(false);
        WindowDriver<QFileDialog> dialog([&](QFileDialog *files) {
            offered = files->directory().absolutePath();
            files->reject();
        });
        QVERIFY(window.exportChart().isEmpty());
        QCOMPARE(dialog.seen(), 1);
        QCOMPARE(offered, documents);
    }

    // Three different goods win the three labels: the small cup earns most with 50 - 10 = 40, the
    // pot brings in most money with 80, and the large cup sells most with 3 pieces. The pot has no
    // cost, so its profit cell stays empty and its 80 is not taken for a profit. Goods without a
    // size are named without brackets.
    void goodsSalesWithChampionsAndSummary()
    {
        goods(1, QStringLiteral("A1"), QStringLiteral("茶杯"), QStringLiteral("大"));
        goods(2, QStringLiteral("A2"), QStringLiteral("茶杯"), QStringLiteral("小"));
        goods(3, QStringLiteral("B1"), QStringLiteral("茶壶"), QString());
        sale(QStringLiteral("S1"), QStringLiteral("2026-03-01 00:00:00"));
        line(QStringLiteral("S1"), 1, 3, 30, 4);
        line(QStringLiteral("S1"), 2, 1, 50, 10);
        line(QStringLiteral("S1"), 3, 1, 80, QVariant()); // without a cost

        TFStatGoodsSale window;
        RecordTableModel *model = window.listModel();
        QCOMPARE(column(model, "GoodsNo"), texts({"A1", "A2", "B1"}));
        QCOMPARE(column(model, "BenMoney"), texts({"18.00", "40.00", ""}));
        QCOMPARE(window.footer()->cellText(model->columnOfField(QStringLiteral("SaleSumMoney"))), QStringLiteral("160.00"));
        QCOMPARE(child<QLabel>(&window, "lblBenMoney")->text(), QStringLiteral("茶杯(小)"));
        QCOMPARE(child<QLabel>(&window, "lblSaleMoney")->text(), QStringLiteral("茶壶"));
        QCOMPARE(child<QLabel>(&window, "lblSaleNum")->text(), QStringLiteral("茶杯(大)"));

        // Without dates the printed title is the statistic's alone, no bare 至 before it.
        child<OptionalDateEdit>(&window, "DE_Begin")->clear();
        child<OptionalDateEdit>(&window, "DE_End")->clear();
        clickButton(&window, "btnStat");
        GridPrinter::setPdfOutput(m_pdf);
        clickButton(&window, "BB_print");
        const QString titled = pdfText(m_pdf);
        QVERIFY2(titled.contains(QStringLiteral("商品销售统计")) && !titled.contains(QStringLiteral("至商品销售统计")), qPrintable(titled));
        QFile::remove(m_pdf);

        // Without the template: the message, nothing printed.
        GridPrinter::setPdfOutput(m_pdf);
        // The fixture's folder has no Report folder yet, so the template cannot be found. The
        // summary has to return false and leave no half-made file behind.
        QVERIFY(!window.showSummary());
        QCOMPARE(promptTexts(), texts({"不存在报表文件，请到官方网站下载完整版软件安装到原目录。"}));
        QVERIFY(!QFile::exists(m_pdf));

        // QFile::copy() does not create folders, so the target folder is made first.
        QVERIFY(QDir(m_fixture->path()).mkpath(QStringLiteral("Report")));
        QVERIFY(QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/Report/GoodsSaleSum.html"),
                            m_fixture->file(QStringLiteral("Report/GoodsSaleSum.html"))));
        // The boxes were emptied above, and the summary prints both dates, so they are filled in
        // and the statistic is run again before it is called.
        setDates(&window, QDate(2026, 3, 1), QDate(2026, 3, 31));
        clickButton(&window, "btnStat");
        QVERIFY(window.showSummary());
        const QString printed = pdfText(m_pdf);
        QVERIFY2(printed.contains(QStringLiteral("2026-03-01")) && printed.contains(QStringLiteral("2026-03-31")), qPrintable(printed));
        QCOMPARE(printed.count(QStringLiteral("茶杯")), 1); // one master row for both sizes
        for (const char *row : {"A1", "A2", "B1", "18.00", "40.00"})
            QVERIFY2(printed.contains(QLatin1String(row)), row);

        // No rows, no summary.
        QFile::remove(m_pdf);
        // Today is 20 March and the only sale was on the 1st, so the grid is empty. The PDF was
        // removed just before, so a file found below could only come from this call.
        clickButton(&window, "SB_Today");
        QCOMPARE(model->rowCount(), 0);
        QVERIFY(child<QLabel>(&window, "lblSaleNum")->text().isEmpty());
        QVERIFY(!window.showSummary());
        QVERIFY(!QFile::exists(m_pdf));
    }
};

// Provides main() with a QApplication, which the widgets need. The moc file is included because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestStatisticsWindows)
#include "test_statistics_windows.moc"
