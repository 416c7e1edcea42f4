/*
 * Checks the sales statistics by area and by customer, with the windows reached from them: the
 * sale lines and their chart, the hover panel of goods, moving customers, staging SMS recipients,
 * printing and entering a sale. Each test writes customers and sales through SaleRows into a new
 * fixture database, runs a statistic and compares the grid texts, the footers and the prompts. The
 * clock stands at 2026-03-20, which fixes what the week and year buttons select. Date fields take
 * effect when a statistic runs, so setDates is followed by a press of btnStat wherever the new
 * range is meant to count.
 */
#include "common/Clock.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/Sql.h"
#include "core/ui/ChartKit.h"
#include "core/ui/CoreCommands.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/GridView.h"
#include "core/ui/OptionalDateEdit.h"
#include "core/ui/Prompt.h"
#include "core/ui/TFStatWin.h"
#include "customers/CategoryTree.h"
#include "customers/ui/CustomerCommands.h"
#include "customers/ui/TFSaveAsNode.h"
#include "messaging/ui/TFGroupSend.h"
#include "trade/ui/TFManGoodsSale.h"
#include "trade/ui/TFSateAreaSale.h"
#include "trade/ui/TFSearchCustomSale.h"
#include "trade/ui/TFStatCustomSale.h"
#include "trade/ui/TfrmCustomSaleStat.h"
#include "trade/ui/TradeCommands.h"

#include "PrintedText.h"
#include "SaleFixture.h"
#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {

// Lists one field over all rows, top to bottom. A field that the grid shows is read as its
// formatted text, such as "60.00"; for one without a column, columnOfField gives a negative number
// and the raw record value is used instead.
QStringList column(const RecordTableModel *model, const char *field)
{
    QStringList out;
    const int shown = model->columnOfField(QString::fromLatin1(field));
    for (int row = 0; row < model->rowCount(); ++row)
        out << (shown >= 0 ? model->displayText(row, shown) : model->value(row, QString::fromLatin1(field)).toString());
    return out;
}

// Used mostly to prove that a run stayed silent, by checking that the list is empty.
QStringList promptTexts()
{
    QStringList out;
    for (const Prompt::Shown &shown : Prompt::history())
        out << shown.text;
    return out;
}

} // namespace

// The helpers below check their own SQL. A failed QVERIFY in a helper marks the test as failed but
// returns from the helper only, so the calling test carries on.
class TestCustomerAreaStatistics : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;
    // Writes the test rows over the fixture's connection, so it is created after the data module
    // has started and released before the fixture.
    std::unique_ptr<SaleRows> m_rows;

    // Runs a statement that must succeed and puts the database's error text into the failure
    // message.
    void exec(const QString &sql, const QVariantList &args = {})
    {
        const SqlResult done = Sql::exec(sql, args);
        QVERIFY2(done, qPrintable(done.error));
    }
    // Reads a single number, be it a count(*) or an id.
    int count(const QString &sql, const QVariantList &args = {}) { return Sql::value(Database::connection(), sql, args).value().toInt(); }
    // Inserts the customer through SaleRows and then sets what that insert leaves open: province,
    // city and category. The category is given by name and looked up in S_ClassType, so tests need
    // not know its id. Province is a QVariant so that a test can store NULL and an empty string as
    // two different things.
    void customer(int id, const QString &name, const QString &company, const QString &mobile, const QVariant &province,
                  const QString &city, const QString &category = QStringLiteral("我的客户"))
    {
        QVERIFY(m_rows->customer(id, name, 0, 0, company, {}, mobile));
        exec(QStringLiteral("UPDATE S_CustomInfo SET CustomProvince = ?, CustomCity = ?, NodeId = (SELECT ClassId FROM "
                            "S_ClassType WHERE nodeName = ?) WHERE CustomId = ?"),
             {province, city, category, id});
    }
    // Stores a sale's head only; the goods lines are added separately through m_rows->line where a
    // test needs them. Without paidOn the payment date stays unset.
    void sale(const QString &saleNo, const QString &date, int customId, double money, double received,
              const QVariant &paidOn = {})
    {
        QVERIFY(m_rows->sale(SaleRows::Sale::of(saleNo, date, customId, money, received, paidOn)));
    }
    // Fills the two date fields and nothing more. The statistic keeps its previous range until it
    // is run again, which one of the tests relies on.
    static void setDates(QWidget *window, const QDate &begin, const QDate &end)
    {
        child<OptionalDateEdit>(window, "DE_Begin")->setValue(begin);
        child<OptionalDateEdit>(window, "DE_End")->setValue(end);
    }
    // Gives the middle of a cell in viewport coordinates, as mouseClick on the viewport and
    // hoverAt expect. The rectangle is only meaningful once the grid is laid out, which is why
    // tests using it show the window and wait for it to be exposed.
    static QPoint cellCentre(GridView *grid, int row, const char *field)
    {
        return grid->visualRect(grid->recordModel()->index(row, grid->recordModel()->columnOfField(QLatin1String(field))))
            .center();
    }

private slots:
    // Runs once before the tests. The launcher and the statistic windows open other windows
    // through these registrations.
    void initTestCase()
    {
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
        TradeCommands::registerCommands();
    }
    // The fixture comes first, then the data module on it, and SaleRows last because it takes the
    // open connection.
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        m_rows = std::make_unique<SaleRows>(Database::connection());
        Clock::setFixed(QDateTime(QDate(2026, 3, 20), QTime(10, 0)));
    }
    // The PDF path is a static setting that would outlive the window and point into a folder about
    // to go, so it is reset first. SaleRows then goes before the database it writes to.
    void cleanup()
    {
        GridPrinter::setPdfOutput(QString());
        m_rows.reset();
        m_fixture.reset();
    }

    // 1 in 广东 with three sales, 2 without a province, 3 with an empty one, 4 in 浙江 last year.
    void areaByProvinceAndCity()
    {
        customer(1, QStringLiteral("甲"), {}, {}, QStringLiteral("广东"), QStringLiteral("广州"));
        // A typed null string, stored as NULL; the next customer gets an empty string. The
        // statistic must put both into one row.
        customer(2, QStringLiteral("乙"), {}, {}, QVariant(QMetaType(QMetaType::QString)), QStringLiteral("无省城"));
        customer(3, QStringLiteral("丙"), {}, {}, QStringLiteral(""), QStringLiteral("空省城"));
        customer(4, QStringLiteral("丁"), {}, {}, QStringLiteral("浙江"), QStringLiteral("杭州"));
        // Within 2026 客户 1 has 10 + 20 + 30 = 60 from three sales, and the two customers without a
        // province have 5 + 7 = 12. The 100 of 浙江 lies in 2025, so it shows only when no dates are
        // set.
        sale(QStringLiteral("S1"), QStringLiteral("2026-03-01 00:00:00"), 1, 10, 0);
        sale(QStringLiteral("S2"), QStringLiteral("2026-03-02 00:00:00"), 1, 20, 0);
        sale(QStringLiteral("S3"), QStringLiteral("2026-03-03 00:00:00"), 1, 30, 30, QStringLiteral("2026-03-03 00:00:00"));
        sale(QStringLiteral("S4"), QStringLiteral("2026-03-04 00:00:00"), 2, 5, 0);
        sale(QStringLiteral("S5"), QStringLiteral("2026-03-05 00:00:00"), 3, 7, 0);
        sale(QStringLiteral("S6"), QStringLiteral("2025-05-05 00:00:00"), 4, 100, 0);

        // The launcher presses 统计 before it shows the window: every sale. The driver goes with
        // the launcher's window: alive, it would take the next window of its class, this test's
        // own below, as soon as a busy machine let its timer run before 今年 was pressed.
        {
            TFStatWin launcher;
            QVERIFY(child<QPushButton>(&launcher, "SpeedButton6")->isEnabled());
            QStringList provinces;
            WindowDriver<TFSateAreaSale> opened([&](TFSateAreaSale *window) {
                provinces = column(window->provinceModel(), "province");
                window->close();
            });
            clickButton(&launcher, "SpeedButton6");
            // The window is opened, read and closed inside the click, so the copied province names
            // can be compared straight afterwards.
            QCOMPARE(opened.seen(), 1);
            QCOMPARE(provinces, texts({"浙江", "广东", ""}));
            QVERIFY(promptTexts().isEmpty());
        }

        TFSateAreaSale window;
        window.resize(1000, 600);
        window.show();
        // The clicks below are aimed at cell positions, which need a window that is really on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        child<QToolButton>(&window, "SB_Year")->click(); // 今年
        RecordTableModel *provinces = window.provinceModel();
        // Retries until the rows of 2026 have replaced whatever the list held before.
        QTRY_COMPARE_WITH_TIMEOUT(column(provinces, "province"), texts({"广东", ""}), Patience::ms(20000));
        // Customers are counted once each, however many sales they have: 广东 has one customer with
        // three sales.
        QCOMPARE(column(provinces, "CustomCount"), texts({"1", "2"}));
        QCOMPARE(column(provinces, "saleCount"), texts({"3", "2"}));
        QCOMPARE(column(provinces, "thesaleMoney"), texts({"60.00", "12.00"}));
        // The footer adds up the visible rows: 1 + 2 customers and 60.00 + 12.00 in money.
        QCOMPARE(window.provinceFooter()->cellText(provinces->columnOfField(QStringLiteral("province"))), QStringLiteral("总计"));
        QCOMPARE(window.provinceFooter()->cellText(provinces->columnOfField(QStringLiteral("CustomCount"))), QStringLiteral("3"));
        QCOMPARE(window.provinceFooter()->cellText(provinces->columnOfField(QStringLiteral("thesaleMoney"))), QStringLiteral("72.00"));
        // The first province's cities, under its name.
        QCOMPARE(column(window.cityModel(), "city"), texts({"广州"}));
        QCOMPARE(child<QLabel>(&window, "lblProvince")->text(), QStringLiteral("广东"));

        // A click lists the row's cities: unset and empty provinces alike.
        auto *grid = child<GridView>(&window, "DBGE_province");
        // Row 1 is the row with the empty name, where NULL and empty provinces are merged.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(grid, 1, "province"));
        QCOMPARE(column(window.cityModel(), "city"), texts({"空省城", "无省城"}));
        // The chosen row has no province name, so the label is blank, unlike the generic caption
        // it takes when there is no row at all.
        QCOMPARE(child<QLabel>(&window, "lblProvince")->text(), QString());

        // Dates changed but not applied: the click keeps the last run's range (浙江's sale is 2025).
        setDates(&window, QDate(2025, 1, 1), QDate(2025, 12, 31));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(grid, 0, "province"));
        // Had the click used the 2025 dates from the fields, this list would be empty, since 广东
        // has sales in 2026 only.
        QCOMPARE(column(window.cityModel(), "city"), texts({"广州"}));

        // A range without sales empties the provinces, and with them the last province's cities,
        // their totals and its name.
        setDates(&window, QDate(2024, 1, 1), QDate(2024, 12, 31));
        clickButton(&window, "btnStat");
        // None of the six sales lies in 2024. The model pointer taken earlier is still valid,
        // because the window refills its model instead of replacing it.
        QCOMPARE(provinces->rowCount(), 0);
        QCOMPARE(window.cityModel()->rowCount(), 0);
        for (const char *field : {"CustomCount", "saleCount", "thesaleMoney"})
            QVERIFY2(window.cityFooter()->cellText(window.cityModel()->columnOfField(QLatin1String(field))).isEmpty(), field);
        // With no province chosen the label returns to its plain caption.
        QCOMPARE(child<QLabel>(&window, "lblProvince")->text(), QStringLiteral("省份"));
        QVERIFY(promptTexts().isEmpty());
    }

    // 1 owes -0.004 (not red), 2 owes 5 (red), 3's directory is gone.
    void customerTotalsWithRedRowsAndMissingDirectory()
    {
        customer(1, QStringLiteral("张三"), QStringLiteral("甲公司"), QStringLiteral("13900000001"), {}, {});
        customer(2, QStringLiteral("李四"), {}, {}, {}, {}, QStringLiteral("我的朋友"));
        customer(3, QStringLiteral("王五"), {}, {}, {}, {});
        // Points the customer at a category id that has no row, as if its directory had been
        // deleted.
        exec(QStringLiteral("UPDATE S_CustomInfo SET NodeId = 9999 WHERE CustomId = 3"));
        // Received exceeds the sale by less than half a cent: 10 - 10.004 = -0.004. It must show
        // as 0.00 without a minus sign, and the row must not count as owing.
        sale(QStringLiteral("S1"), QStringLiteral("2026-03-01 00:00:00"), 1, 10, 10.004);
        sale(QStringLiteral("S2"), QStringLiteral("2026-03-02 00:00:00"), 2, 50, 45);
        sale(QStringLiteral("S3"), QStringLiteral("2026-03-02 00:00:00"), 3, 99, 0);

        // The statistic has already run over all dates when the constructor returns, so the model
        // can be read without pressing a button.
        TFStatCustomSale window;
        RecordTableModel *model = window.listModel();
        // 王五 is not listed although his sale of 99 is the largest, because his directory does not
        // exist. The others come with the larger total first, 50 before 10.
        QCOMPARE(column(model, "CustomName"), texts({"李四", "张三"}));
        QCOMPARE(column(model, "nodeName"), texts({"我的朋友", "我的客户"}));
        QCOMPARE(column(model, "sumNotRecieve"), texts({"5.00", "0.00"}));
        // Row 0 is 李四, with 50 - 45 = 5 still to pay.
        QVERIFY(window.owes(0));
        QVERIFY(!window.owes(1));
        // 50 + 10 = 60; the 99 of the customer who is not listed stays out of the total as well.
        QCOMPARE(window.footer()->cellText(model->columnOfField(QStringLiteral("SaleSumMoney"))), QStringLiteral("60.00"));
        QCOMPARE(window.footer()->cellText(model->columnOfField(QStringLiteral("CustomName"))), QStringLiteral("合计"));

        // Without rows the row commands are off; 发短信 and 销售登记 stay on.
        child<QToolButton>(&window, "SB_Week")->click();
        // The week around 20 March 2026 holds none of the sales, which were made on 1 and 2 March.
        QCOMPARE(model->rowCount(), 0);
        // The menu sets its actions just before it appears. Emitting the signal by hand brings
        // them up to date without opening a popup that would have to be closed.
        child<QMenu>(&window, "PM_custom")->aboutToShow();
        QVERIFY(!window.findChild<QAction *>(QStringLiteral("N_detail"))->isEnabled());
        QVERIFY(!window.findChild<QAction *>(QStringLiteral("N_move"))->isEnabled());
        QVERIFY(window.findChild<QAction *>(QStringLiteral("N_sms"))->isEnabled());
        QVERIFY(window.findChild<QAction *>(QStringLiteral("N_sale"))->isEnabled());
        // Called directly, past the disabled action, it must answer with a prompt instead of
        // opening the detail window.
        window.showSaleLines();
        QCOMPARE(Prompt::lastText(), QStringLiteral("not select!"));
    }

    // 打印 prints the list with no title line above it, and the job goes to the queue under the
    // window's name.
    void printsTheListUnderTheWindowsName()
    {
        customer(1, QStringLiteral("张三"), QStringLiteral("甲公司"), {}, {}, {});
        sale(QStringLiteral("S1"), QStringLiteral("2026-03-01 00:00:00"), 1, 10, 10);
        TFStatCustomSale window;
        const QString pdf = m_fixture->file(QStringLiteral("customers.pdf"));
        // Set before the click, so that the print job is written to this file and can be read
        // back.
        GridPrinter::setPdfOutput(pdf);
        clickButton(&window, "BB_print");
        QCOMPARE(pdfTitle(pdf), QStringLiteral("客户销售统计"));
        const QString printed = pdfText(pdf);
        // 序号 is the first column's heading. That the page text begins with it shows that nothing
        // is printed above the table.
        QVERIFY2(printed.trimmed().startsWith(QStringLiteral("序号")) && printed.contains(QStringLiteral("甲公司")),
                 qPrintable(printed));
    }

    // Moving customers works on the current row when nothing is selected, and the SMS command on
    // all selected rows. The totals 30, 20 and 10 fix the row order as 张三, 李四, 王五.
    void moveAndStageTheChosenCustomers()
    {
        customer(1, QStringLiteral("张三"), {}, QStringLiteral("13900000001"), {}, {});
        customer(2, QStringLiteral("李四"), {}, QString(), {}, {});
        customer(3, QStringLiteral("王五"), {}, QStringLiteral("13900000003"), {}, {});
        sale(QStringLiteral("S1"), QStringLiteral("2026-03-01 00:00:00"), 1, 30, 30);
        sale(QStringLiteral("S2"), QStringLiteral("2026-03-02 00:00:00"), 2, 20, 20);
        sale(QStringLiteral("S3"), QStringLiteral("2026-03-02 00:00:00"), 3, 10, 10);
        // A recipient left from an earlier staging, which must be gone when the new ones are
        // staged.
        exec(QStringLiteral("INSERT INTO Temp_Ready_sms (MobileNo, CustomName) VALUES ('13000000000', '旧')"));
        const int friends = count(QStringLiteral("SELECT ClassId FROM S_ClassType WHERE nodeName = '我的朋友'"));

        TFStatCustomSale window;
        window.show();
        GridView *grid = window.grid();
        grid->selectRecordRow(0); // current, none selected
        grid->clearSelection();
        {
            // Chooses the target directory by id and queues the Yes just before the move button
            // asks for confirmation.
            WindowDriver<TFSaveAsNode> chooser([&](TFSaveAsNode *d) {
                d->treeView()->setCurrentIndex(d->treeModel()->indexOfId(friends));
                Prompt::setNextAnswer(Prompt::Yes);
                clickButton(d, "BB_move");
            });
            window.findChild<QAction *>(QStringLiteral("N_move"))->trigger();
            QCOMPARE(chooser.seen(), 1);
        }
        QCOMPARE(Prompt::lastText(), QStringLiteral("操作完成。\n\r\n\r共移动了1条记录。"));
        QCOMPARE(count(QStringLiteral("SELECT NodeId FROM S_CustomInfo WHERE CustomId = 1")), friends);
        // Exactly one customer in the target directory: the move did not reach the rows that were
        // merely listed.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomInfo WHERE NodeId = ?"), {friends}), 1);
        // The list was read again after the move; the order by total is unchanged, so only the
        // first row's category differs.
        QCOMPARE(column(window.listModel(), "nodeName"), texts({"我的朋友", "我的客户", "我的客户"}));

        // 张三 and 李四 (no mobile) chosen: the earlier staged row goes, both are staged.
        grid->selectRecordRow(0);
        // Select without Clear adds row 1 to the selection made on row 0, so two customers are
        // chosen.
        grid->selectionModel()->select(window.listModel()->index(1, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QStringList staged;
        {
            WindowDriver<TFGroupSend> composer([&](TFGroupSend *w) {
                // Read while the composer is open, before it is rejected. In SQL a NULL operand
                // makes the whole || expression NULL, so ifnull keeps a row without a mobile or a
                // directory readable.
                const auto rows = Sql::rows(QStringLiteral("SELECT CustomName || '/' || ifnull(MobileNo, '') || '/' || "
                                                           "ifnull(NodeName, '') FROM Temp_Ready_sms ORDER BY CustomName"));
                for (const QSqlRecord &row : rows)
                    staged << row.value(0).toString();
                w->reject();
            });
            window.findChild<QAction *>(QStringLiteral("N_sms"))->trigger();
            QCOMPARE(composer.seen(), 1);
        }
        // 李四 is staged in spite of having no mobile, with both the number and the directory name
        // empty. 王五 was not selected and is absent, as is the old 13000000000 row.
        QCOMPARE(staged, texts({"张三/13900000001/我的朋友", "李四//"}));
    }

    // 1053.62 + 1083.485 adds up in binary to 2137.1049999…: the total, its footer, the hover
    // panel's goods total and the province's money all show the cent of the exact sum.
    void totalsToTheCent()
    {
        customer(1, QStringLiteral("张三"), QStringLiteral("甲公司"), {}, QStringLiteral("广东"), QStringLiteral("广州"));
        QVERIFY(m_rows->goods(1, QStringLiteral("G1"), 0, 0));
        sale(QStringLiteral("S1"), QStringLiteral("2026-03-01 00:00:00"), 1, 1053.62, 1053.62);
        sale(QStringLiteral("S2"), QStringLiteral("2026-03-02 00:00:00"), 1, 1083.485, 0);
        // One price, so the panel sums both lines into one row.
        QVERIFY(m_rows->line(QStringLiteral("S1"), 1, 1, 10, 1053.62, 0));
        // The exact sum is 2137.105, which rounds to 2137.11; rounding the slightly smaller binary
        // sum would show 2137.10.
        QVERIFY(m_rows->line(QStringLiteral("S2"), 1, 1, 10, 1083.485, 0));

        TFStatCustomSale window;
        window.resize(1100, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        RecordTableModel *model = window.listModel();
        QCOMPARE(column(model, "SaleSumMoney"), texts({"2137.11"}));
        QCOMPARE(window.footer()->cellText(model->columnOfField(QStringLiteral("SaleSumMoney"))), QStringLiteral("2137.11"));
        // Calls the hover handling with a position, so the test does not depend on the real mouse
        // pointer.
        window.hoverAt(cellCentre(window.grid(), 0, "CustomCompany"));
        RecordTableModel *goods = window.goodsPanel()->model();
        QCOMPARE(column(goods, "mySumMoney"), texts({"2137.11"}));

        // Not shown and given no dates: query() alone fills the provinces, here over all sales.
        TFSateAreaSale areas;
        areas.query();
        QCOMPARE(column(areas.provinceModel(), "thesaleMoney"), texts({"2137.11"}));
    }

    // The goods panel appears over the company column and is filled when the pointer reaches
    // another row. The test walks the pointer along a row, to another row and back, and changes
    // the data in between to see whether it is read again.
    void hoverPanelFillsOncePerRow()
    {
        customer(1, QStringLiteral("张三"), QStringLiteral("甲公司"), {}, {}, {});
        customer(2, QStringLiteral("李四"), QStringLiteral("乙公司"), {}, {}, {});
        QVERIFY(m_rows->goods(1, QStringLiteral("G1"), 0, 0));
        QVERIFY(m_rows->goods(2, QStringLiteral("G2"), 0, 0));
        sale(QStringLiteral("S1"), QStringLiteral("2026-02-03 00:00:00"), 1, 100, 100);
        sale(QStringLiteral("S2"), QStringLiteral("2026-03-04 00:00:00"), 1, 100, 100);
        sale(QStringLiteral("S3"), QStringLiteral("2026-03-05 00:00:00"), 2, 10, 10);
        QVERIFY(m_rows->line(QStringLiteral("S1"), 1, 1, 10, 10, 0));
        QVERIFY(m_rows->line(QStringLiteral("S2"), 2, 2, 10, 20, 0));
        // 3 x 1.255 = 3.765, stored as 3.77. The price has three decimals, so a panel that cut
        // prices to the cent would be caught further down.
        QVERIFY(m_rows->line(QStringLiteral("S3"), 1, 3, 1.255, 3.77, 0));

        TFStatCustomSale window;
        window.resize(1100, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        GridView *grid = window.grid();
        TfrmCustomSaleStat *panel = window.goodsPanel();
        QCOMPARE(column(window.listModel(), "CustomName"), texts({"张三", "李四"}));

        // No dates: the customer's first and last sale.
        const QPoint company = cellCentre(grid, 0, "CustomCompany");
        window.hoverAt(company);
        // The panel is one object owned by the window and reused for each row, so the pointer
        // taken above stays good throughout.
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->lblCustomShow->text(), QStringLiteral("甲公司张三"));
        // With no range set, the dates come from this customer's own sales, 3 February and 4
        // March; the sale of 5 March belongs to 李四.
        QCOMPARE(panel->lblSaleDate->text(), QStringLiteral("销售日期：2026-02-03至2026-03-04"));
        QCOMPARE(panel->model()->rowCount(), 2);
        // The panel grows by 15 pixels for each goods row on a fixed 88, so two rows make 118.
        QCOMPARE(panel->height(), 15 * 2 + 88);
        QVERIFY(panel->geometry().bottom() < TFStatCustomSale::panelBottomLimit);
        QCOMPARE(grid->currentRecordRow(), 0);

        // Along the same row nothing is read again, whatever changed meanwhile.
        QVERIFY(m_rows->line(QStringLiteral("S2"), 1, 5, 3, 15, 0));
        // A few pixels further within the same cell, then another column of the same row. Both
        // keep the panel open, and the count of 2 shows that the line just added was not read.
        window.hoverAt(company + QPoint(3, 0));
        window.hoverAt(cellCentre(grid, 0, "CustomName"));
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->model()->rowCount(), 2);

        // Another row outside the company column hides it; the remembered row does not bring it back.
        window.hoverAt(cellCentre(grid, 1, "CustomName"));
        QVERIFY(!panel->isVisible());
        window.hoverAt(company);
        QVERIFY(!panel->isVisible());
        // A different row in the company column fills and shows the panel again.
        window.hoverAt(cellCentre(grid, 1, "CustomCompany"));
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->lblCustomShow->text(), QStringLiteral("乙公司李四"));
        // The price as stored, beside the money worked out from it.
        QCOMPARE(panel->model()->displayText(0, panel->model()->columnOfField(QStringLiteral("saleSlavePrice"))),
                 QStringLiteral("1.255"));

        // 本年: the year's first and last day.
        child<QToolButton>(&window, "SB_Year")->click();
        // The new run of the statistic makes the panel read row 0 afresh. The line added earlier
        // has a price of its own, 3 against 10, and so forms the third row.
        window.hoverAt(cellCentre(grid, 0, "CustomCompany"));
        QCOMPARE(panel->lblSaleDate->text(), QStringLiteral("销售日期：2026-01-01至2026-12-31"));
        QCOMPARE(panel->model()->rowCount(), 3);
    }

    // A line whose money no sum can hold: the statistic of the sales still reads, the panel says
    // its figures could not be read and where to look, with no list and no 合计 under it.
    void hoverPanelOverAnAmountPastAnySum()
    {
        customer(1, QStringLiteral("张三"), QStringLiteral("甲公司"), {}, {}, {});
        QVERIFY(m_rows->goods(1, QStringLiteral("G1"), 0, 0));
        sale(QStringLiteral("S1"), QStringLiteral("2026-02-03 00:00:00"), 1, 100, 100);
        QVERIFY(m_rows->line(QStringLiteral("S1"), 1, 1, 10, 10, 0));
        // Only the goods line is changed. The sale's head keeps its 100, which is why the customer
        // list can still be read.
        exec(QStringLiteral("UPDATE S_SaleSlave SET SaleSlaveMoney = 1e300"));

        TFStatCustomSale window;
        window.resize(1100, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(column(window.listModel(), "CustomName"), texts({"张三"}));
        TfrmCustomSaleStat *panel = window.goodsPanel();
        // The panel must still open, so that the user sees why there are no figures.
        window.hoverAt(cellCentre(window.grid(), 0, "CustomCompany"));
        QVERIFY(panel->isVisible());
        auto *failure = child<QLabel>(panel, "lblFailure");
        QVERIFY(failure->isVisible());
        // 全部 stands for the absence of a date range. The text also names the sale and the goods,
        // so the user can find the amount that stops the sum.
        QCOMPARE(failure->text(), QStringLiteral("该客户的销售数据无法读取：保存的金额超出范围，无法合计（统计日期：全部）。"
                                                 "请检查销售单S1的商品“商品G1”。"));
        // The grid and footer are hidden rather than left empty, since an empty total could be
        // taken for a real result.
        QVERIFY(!panel->grid()->isVisible());
        QVERIFY(!panel->footer()->isVisible());
        QCOMPARE(panel->model()->rowCount(), 0);
        QVERIFY(promptTexts().isEmpty());

        // Mended, the next statistic's hover shows the figures again.
        exec(QStringLiteral("UPDATE S_SaleSlave SET SaleSlaveMoney = 10"));
        clickButton(&window, "btnStat");
        // The same cell as before: running the statistic again is what lets the hover read the row
        // anew, and the panel must switch back from its message to the list.
        window.hoverAt(cellCentre(window.grid(), 0, "CustomCompany"));
        QVERIFY(panel->grid()->isVisible());
        QVERIFY(!failure->isVisible());
        QCOMPARE(column(panel->model(), "mySumMoney"), texts({"10.00"}));
    }

    // Follows the detail command from the statistic to the sale lines, taking over its year range,
    // and checks the list, the footer and what the chart was given. The lines window is then used
    // on its own for unpaid rows and for an empty range.
    void saleLinesWithTheirChart()
    {
        QVERIFY2(Chart::kit(), "the chart module");
        customer(1, QStringLiteral("张三"), QStringLiteral("甲公司"), {}, {}, {});
        QVERIFY(m_rows->goods(1, QStringLiteral("G1"), 0, 0));
        sale(QStringLiteral("S1"), QStringLiteral("2026-03-01 00:00:00"), 1, 25.5, 0);
        // Carries a time of day, to show that the list and the chart work with the date alone.
        sale(QStringLiteral("S2"), QStringLiteral("2026-03-03 09:00:00"), 1, 10, 10, QStringLiteral("2026-03-03 00:00:00"));
        // Lies in 2025, outside the year chosen below, so it must appear in neither the list nor
        // the chart.
        sale(QStringLiteral("S3"), QStringLiteral("2025-03-03 00:00:00"), 1, 10, 10, QStringLiteral("2025-03-03 00:00:00"));
        QVERIFY(m_rows->line(QStringLiteral("S1"), 1, 1, 10, 10, 0));
        // A second line in the same sale: two rows in the list, but one point in the chart.
        QVERIFY(m_rows->line(QStringLiteral("S1"), 1, 1, 15.5, 15.5, 0));
        QVERIFY(m_rows->line(QStringLiteral("S2"), 1, 1, 10, 10, 0));
        QVERIFY(m_rows->line(QStringLiteral("S3"), 1, 1, 10, 10, 0));

        TFStatCustomSale statistic;
        child<QToolButton>(&statistic, "SB_Year")->click();
        WindowDriver<TFSearchCustomSale> lines([](TFSearchCustomSale *window) {
            QCOMPARE(window->windowTitle(), QStringLiteral("客户销售明细查询"));
            // One row for each goods line, newest first: S2's single line, then the two of S1.
            QCOMPARE(column(window->listModel(), "SaleDate"), texts({"2026-03-03", "2026-03-01", "2026-03-01"}));
            QCOMPARE(column(window->listModel(), "CustomShow"), texts({"甲公司张三", "甲公司张三", "甲公司张三"}));
            QCOMPARE(child<QLabel>(window, "lblCount")->text(), QStringLiteral("记录数：3"));
            // 10 + 10 + 15.5 = 35.50, exact in the footer, whereas the chart rounds its values.
            QCOMPARE(window->footer()->cellText(window->listModel()->columnOfField(QStringLiteral("SaleSlaveMoney"))),
                     QStringLiteral("35.50"));
            const Chart::Shown chart = window->chart()->shown();
            QCOMPARE(chart.title, QStringLiteral("销售金额示意图"));
            QCOMPARE(chart.titleColor, QColor(Qt::blue));
            // One point for each day with sales. 2 March had none and gets no point, so the line
            // runs straight from the 1st to the 3rd.
            QCOMPARE(chart.lineDays, (QList<QDate>{QDate(2026, 3, 1), QDate(2026, 3, 3)}));
            QCOMPARE(chart.lineValues, (QList<double>{26, 10})); // 25.50 to the whole yuan
            // The axis ends at the largest rounded day value, 26, not at the unrounded 25.5.
            QCOMPARE(chart.lineMaximum, 26.0);
            QCOMPARE(chart.lineColor, QColor(Qt::red));
            QVERIFY(chart.dateAxis);
            QVERIFY(!chart.linePoints);
            QVERIFY(!chart.legendVisible);
            window->close();
        });
        statistic.findChild<QAction *>(QStringLiteral("N_detail"))->trigger();
        QCOMPARE(lines.seen(), 1);
        QVERIFY(promptTexts().isEmpty());

        // Unpaid lines are red.
        TFSearchCustomSale window;
        window.showCustomSaleLines(QStringLiteral("1"), QDate(2026, 3, 1), QDate(2026, 3, 31));
        // The column shows the payment day of S2 and stays empty for S1, which was never paid.
        QCOMPARE(column(window.listModel(), "SendDate"), texts({"2026-03-03", "", ""}));
        // Rows follow the same order as the list: S2 is paid, and both lines of S1 are marked,
        // although the payment belongs to the sale as a whole.
        QCOMPARE(QList<bool>({window.isUnpaidRow(0), window.isUnpaidRow(1), window.isUnpaidRow(2)}),
                 QList<bool>({false, true, true}));

        // Sales only outside the range: no maximum for the axis.
        window.showCustomSaleLines(QStringLiteral("1"), QDate(2024, 1, 1), QDate(2024, 12, 31));
        QCOMPARE(Prompt::lastText(), QStringLiteral("max data error!"));
        // The earlier three rows are gone too: a run without result empties the list in addition
        // to the prompt.
        QCOMPARE(child<QLabel>(&window, "lblCount")->text(), QStringLiteral("记录数：0"));
    }

    // The summary needs its HTML template in the Report folder below the fixture. The test first
    // prints without it to see the refusal, then copies it in and checks the figures of the
    // finished page.
    void printsTheCustomersGoodsSummary()
    {
        customer(1, QStringLiteral("张三"), QStringLiteral("甲公司"), {}, {}, {});
        QVERIFY(m_rows->goods(1, QStringLiteral("G1"), 0, 0));
        QVERIFY(m_rows->goods(2, QStringLiteral("G2"), 0, 0));
        sale(QStringLiteral("S1"), QStringLiteral("2026-03-01 00:00:00"), 1, 0, 0);
        sale(QStringLiteral("S2"), QStringLiteral("2026-03-02 00:00:00"), 1, 0, 0);
        // Quantities and money add up over both sales: 1.25 + 2.5 = 3.75 pieces of G1 for 10 + 20
        // = 30, beside 1 piece of G2 for 7.
        QVERIFY(m_rows->line(QStringLiteral("S1"), 1, 1.25, 8, 10, 0));
        QVERIFY(m_rows->line(QStringLiteral("S2"), 1, 2.5, 8, 20, 0));
        QVERIFY(m_rows->line(QStringLiteral("S2"), 2, 1, 7, 7, 0));
        // The company's name and address are expected on the printed page.
        exec(QStringLiteral("UPDATE s_CompanyName SET CompanyName = '好运商行', CompanyAddress = '海滨路1号'"));

        TFStatCustomSale window;
        const QString pdf = m_fixture->file(QStringLiteral("sum.pdf"));
        GridPrinter::setPdfOutput(pdf);
        // Holds either way, whether the template was there and got deleted or had never existed;
        // what counts is that it is absent for the next call.
        QVERIFY(QFile::remove(m_fixture->file(QStringLiteral("Report/CustomSaleSum.html")))
                || !QFile::exists(m_fixture->file(QStringLiteral("Report/CustomSaleSum.html"))));
        QVERIFY(!window.printSummary());
        QCOMPARE(Prompt::lastText(), QStringLiteral("不存在报表文件，请到官方网站下载完整版软件安装到原目录。"));

        // QFile::copy does not create folders, so Report must exist before the template is copied.
        // The copy also refuses to overwrite, which the removal above rules out.
        QVERIFY(QDir(m_fixture->path()).mkpath(QStringLiteral("Report")));
        QVERIFY(QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/Report/CustomSaleSum.html"),
                            m_fixture->file(QStringLiteral("Report/CustomSaleSum.html"))));
        // The printed page states the range of the statistic, so the dates are applied with
        // btnStat before printing.
        setDates(&window, QDate(2026, 3, 1), QDate(2026, 3, 31));
        clickButton(&window, "btnStat");
        // The summary is for one customer, the current row.
        window.grid()->selectRecordRow(0);
        QVERIFY(window.printSummary());
        const QString text = pdfText(pdf);
        // Quantities are printed with three decimals and money with two, hence 3.750 beside 30.00.
        for (const char *expected : {"好运商行", "地址：海滨路1号", "甲公司", "2026-03-01至2026-03-31", "G1", "3.750", "30.00", "G2",
                                     "1.000", "7.00"})
            QVERIFY2(printed(text, QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + QLatin1Char('\n') + text));
    }

    // 销售登记 for the current customer: after a save the statistic runs again on that customer
    // and the window closes with 1; an unsaved sale changes nothing.
    void newSaleRunsTheStatisticAgain()
    {
        customer(1, QStringLiteral("张三"), {}, {}, {}, {});
        customer(2, QStringLiteral("李四"), {}, {}, {}, {});
        sale(QStringLiteral("S1"), QStringLiteral("2026-03-01 00:00:00"), 1, 30, 30);
        sale(QStringLiteral("S2"), QStringLiteral("2026-03-02 00:00:00"), 2, 20, 20);
        QStringList asked;
        TFManGoodsSale::SaleEditor editor;
        // Replaces the sale window with a function that notes the customer id it is asked for. The
        // first call returns 2 and stores nothing, like a user who cancels; the second writes a
        // sale of 50 and returns 1 for saved.
        editor.newSale = [&](QWidget *, const QString &customId) {
            asked << customId;
            if (asked.size() == 1)
                return 2;
            return m_rows->sale(SaleRows::Sale::of(QStringLiteral("S3"), QStringLiteral("2026-03-03 00:00:00"),
                                                   customId.toInt(), 50, 0))
                       ? 1
                       : 2;
        };
        // Shared by all windows, so it is set before the command runs and taken out again at the
        // end, as the lambda refers to this test's local variables.
        TFManGoodsSale::setSaleEditor(editor);

        TFStatCustomSale window;
        window.grid()->selectRecordRow(1); // 李四
        window.findChild<QAction *>(QStringLiteral("N_sale"))->trigger();
        window.reject();
        // The first call saved nothing, so the window reports that its caller has nothing to
        // refresh.
        QCOMPARE(window.result(), int(TFStatCustomSale::Unchanged));
        window.findChild<QAction *>(QStringLiteral("N_sale"))->trigger();
        // Both calls were for 李四: the cancelled sale left the current row where it was.
        QCOMPARE(asked, texts({"2", "2"}));
        // The new sale lifts 李四 from 20 to 70, above the 30 of 张三, so the two change places.
        QCOMPARE(column(window.listModel(), "CustomName"), texts({"李四", "张三"}));
        // The current row follows the customer and not the row number: 李四 was in row 1 and is now
        // in row 0.
        QCOMPARE(window.listModel()->value(window.grid()->currentRecordRow(), QStringLiteral("CustomName")).toString(),
                 QStringLiteral("李四"));
        // Two sales for 李四 after the save, still one for 张三.
        QCOMPARE(column(window.listModel(), "totalCount"), texts({"2", "1"}));
        window.reject();
        // Closing is the same reject() as before; the saved sale alone makes the result differ.
        QCOMPARE(window.result(), int(TFStatCustomSale::Changed));
        TFManGoodsSale::setSaleEditor({});
    }
};

// Creates the QApplication and runs the private slots as tests; the .moc file included below
// belongs to the class declared in this source.
QTEST_MAIN(TestCustomerAreaStatistics)
#include "test_customer_area_statistics.moc"
