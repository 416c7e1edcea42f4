/*
 * Drives the sale editor, the sale list and the bill printer over seeded data, sends each print to
 * a PDF and reads its text back to check what the bill carries. Before a test, init() sets up the
 * data module, a fixed clock, the report templates, one saved sale and the PDF path; cleanup()
 * undoes this afterwards. The tests share that sale, 202612090001, and the path in m_pdf, and add
 * further sales where they need them. Prompts are answered and counted through Prompt, so an
 * answer has to be queued before the action that asks.
 */
#include "core/ui/CoreCommands.h"
#include "customers/ui/CustomerCommands.h"
#include "devices/ui/DeviceCommands.h"
#include "messaging/ui/MessagingCommands.h"
#include "trade/ui/TradeCommands.h"
#include "common/Money.h"
#include "common/ReportTemplate.h"
#include "core/CompanyData.h"
#include "core/RecordTableModel.h"
#include "core/ui/GridPrinter.h"
#include "trade/ui/SaleBillPrinter.h"
#include "trade/ui/SaleLinesModel.h"
#include "trade/ui/TFEditGoodsSale.h"
#include "trade/ui/TFManGoodsSale.h"

#include "SaleFixture.h"
#include "PrintedText.h"
#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Compared with the whole text of a prompt and counted, so it must stay character for character
// what the program shows.
const QString missingReport = QStringLiteral("不存在报表文件，请到官方网站下载完整版软件安装到原目录。");

} // namespace

// QtTest runs the private slots as tests, except initTestCase, init and cleanup, which it calls
// around them, and the _data slots, which supply rows to the test of the same name.
class TestSaleBillPrinting : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;
    // Works on the connection opened for the current fixture, so it is made after m_fixture and
    // released before it.
    std::unique_ptr<SaleRows> m_rows;
    QString m_pdf;

    // Puts the shipped templates into the fixture's own Report folder. A test can then delete one,
    // as the missing report test does, without touching the program's files.
    void copyReports()
    {
        QVERIFY(QDir(m_fixture->path()).mkpath(QStringLiteral("Report")));
        // TAVOLI_PROGRAM_DIR has to expand to a string literal, because it is joined to "/Report"
        // at compile time.
        const QDir shipped(QStringLiteral(TAVOLI_PROGRAM_DIR "/Report"));
        const QStringList reports = shipped.entryList({QStringLiteral("*.html")}, QDir::Files);
        // An empty listing would let the loop below copy nothing and still pass, so one known
        // template is required first.
        QVERIFY(reports.contains(QStringLiteral("SmallBill2.html")));
        for (const QString &name : reports)
            QVERIFY(QFile::copy(shipped.filePath(name), m_fixture->file(QStringLiteral("Report/") + name)));
    }

private slots:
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
        QVERIFY(startDataModule(*m_fixture));
        // The date shows up in results: a sale saved during a test is numbered from 2026-12-09.
        Clock::setFixed(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
        copyReports();
        m_rows = std::make_unique<SaleRows>(Database::connection());
        CompanyData company;
        company.companyName = QStringLiteral("东方茶行");
        company.companyAddress = QStringLiteral("长安街1号");
        company.companyTel = QStringLiteral("010-1234");
        company.companyFax = QStringLiteral("010-5678");
        QVERIFY(CompanyStore::save(Database::connection(), company));
        QVERIFY(m_rows->customer(1, QStringLiteral("张三"), 20, 50, QStringLiteral("东方公司"), QStringLiteral("C01")));
        QVERIFY(m_rows->goods(7, QStringLiteral("G7"), 10, 5));
        QVERIFY(m_rows->goods(8, QStringLiteral("G8"), 10, 5));
        QVERIFY(m_rows->sale(SaleRows::Sale::of(QStringLiteral("202612090001"), QStringLiteral("2026-12-09 00:00:00"), 1,
                                                1234.5, 0)));
        // The two lines add up to the total stored with the sale: 100 at 12 is 1200, one at 34.5
        // is 34.5, together 1234.5. Change one figure and the sums expected of the printed bill
        // change too.
        QVERIFY(m_rows->line(QStringLiteral("202612090001"), 7, 100, 12, 1200, 100));
        QVERIFY(m_rows->line(QStringLiteral("202612090001"), 8, 1, 34.5, 34.5, 1));
        m_pdf = m_fixture->file(QStringLiteral("bill.pdf"));
        GridPrinter::setPdfOutput(m_pdf);
    }

    void cleanup()
    {
        // The PDF target is set by a static call and so outlives the fixture whose path it names;
        // it is replaced here before the fixture goes.
        GridPrinter::setPdfOutput(QString());
        m_rows.reset();
        m_fixture.reset();
    }

    void savedSalePrintsAsABill()
    {
        TFEditGoodsSale editor;
        QVERIFY(editor.EditState(QStringLiteral("202612090001")));
        clickButton(&editor, "BB_print");
        QVERIFY2(Prompt::history().isEmpty(), qPrintable(Prompt::lastText()));
        const QString text = pdfText(m_pdf);
        QVERIFY2(printed(text, QStringLiteral("东方茶行")), qPrintable(text));
        QVERIFY2(printed(text, QStringLiteral("地址：长安街1号")), qPrintable(text));
        // The gap between the two numbers is matched as any run of white space, since text
        // extraction does not promise how many blanks or line breaks it puts there.
        QVERIFY(QRegularExpression(QStringLiteral("电话：010-1234\\s+传真：010-5678"))
                    .match(text)
                    .hasMatch());
        // The expected wording comes from moneyToChinese itself, so this checks that the bill
        // carries the amount in words, not that the conversion is right.
        QVERIFY(printed(text, QStringLiteral("（人民币大写）：") + moneyToChinese(1234.50)));
        QVERIFY(printed(text, QStringLiteral("商品G7")));
        QVERIFY(printed(text, QStringLiteral("商品G8")));
        QVERIFY(printed(text, QStringLiteral("1200.00")));
        QVERIFY(printed(text, QStringLiteral("34.50")));
        QVERIFY(printed(text, QStringLiteral("1234.50")));
    }

    // Each shipped style: on its template's paper, its title and 客户 as typed (not radicals or
    // traditional forms that look alike), and a unit price with the decimals stored.
    void everyStyleReadsBackAsPrinted_data()
    {
        QTest::addColumn<QString>("bill");
        QTest::addColumn<QString>("title");
        // False for the styles that have no unit price. The test compares both ways, so a price
        // turning up on such a bill fails as well.
        QTest::addColumn<bool>("pricePrinted");
        QTest::newRow("SaleBill") << "SaleBill.rmf" << "送货单" << true;
        QTest::newRow("SaleBill2") << "SaleBill2.rmf" << "销售单" << true;
        QTest::newRow("SaleBill3") << "SaleBill3.rmf" << "销售合同清单" << true;
        QTest::newRow("SaleBill4") << "SaleBill4.rmf" << "出库单" << false;
        QTest::newRow("SmallBill") << "SmallBill.rmf" << "销售小票" << false;
        QTest::newRow("SmallBill2") << "SmallBill2.rmf" << "销售小票" << true;
    }
    void everyStyleReadsBackAsPrinted()
    {
        QFETCH(QString, bill);
        QFETCH(QString, title);
        QFETCH(bool, pricePrinted);
        QVERIFY(m_rows->sale(SaleRows::Sale::of(QStringLiteral("202612090005"), QStringLiteral("2026-12-09 00:00:00"), 1, 12.34, 0)));
        // 100 pieces at 0.1234 make 12.34. Four decimals show whether the price is cut to two, and
        // "0.1234" does not contain "12.34", so the check on the money cannot be met by the price.
        QVERIFY(m_rows->line(QStringLiteral("202612090005"), 7, 100, 0.1234, 12.34, 100));
        QVERIFY(SaleBillPrinter::printSale(nullptr, QStringLiteral("202612090005"), bill, ReportPrinter::Mode::Print));
        const QString text = pdfText(m_pdf);
        QVERIFY2(text.contains(title), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("东方茶行")));
        QCOMPARE(text.contains(QStringLiteral("0.1234")), pricePrinted);
        QVERIFY(text.contains(QStringLiteral("12.34")));
        QVERIFY2(text.contains(QStringLiteral("客户：")), qPrintable(text));
        // The style's .rmf name is turned into its template's path, for example SaleBill2.rmf into
        // Report/SaleBill2.html, and the PDF's page is measured against the size that template
        // gives.
        const auto report = ReportTemplate::load(
            m_fixture->file(QStringLiteral("Report/") + QFileInfo(bill).completeBaseName() + QStringLiteral(".html")));
        QVERIFY(report);
        const QString paper = paperDifference(m_pdf, report->pageSizeMm());
        QVERIFY2(paper.isEmpty(), qPrintable(paper));
        // Nothing of the CJK radicals blocks: every character reads back as the one typed.
        for (const QChar c : text)
            QVERIFY2(c.unicode() < 0x2E80 || c.unicode() > 0x2FDF, qPrintable(text));
    }

    // One editor goes through both states: the buttons are off while the sale is new and come on
    // once a stored sale is loaded.
    void printingNeedsASavedSale()
    {
        TFEditGoodsSale editor;
        editor.newSale(QStringLiteral("1"));
        QVERIFY(!child<QPushButton>(&editor, "BB_print")->isEnabled());
        QVERIFY(!child<QPushButton>(&editor, "btnPreview")->isEnabled());
        QVERIFY(editor.EditState(QStringLiteral("202612090001")));
        QVERIFY(child<QPushButton>(&editor, "BB_print")->isEnabled());
        QVERIFY(child<QPushButton>(&editor, "btnPreview")->isEnabled());
    }

    // No goods are entered, so saving is refused with a prompt. The count of 1 is the sale stored
    // by init(), which shows that nothing was saved on the way to the refusal.
    void f9OnANewSaleFailingACheckPrintsNothing()
    {
        TFEditGoodsSale editor;
        editor.newSale(QStringLiteral("1"));
        clickButton(&editor, "BB_savePrint");
        QVERIFY(!Prompt::history().isEmpty());
        QVERIFY(!QFile::exists(m_pdf));
        QCOMPARE(m_rows->number(QStringLiteral("SELECT COUNT(*) FROM S_SaleMaster")), 1.0);
    }

    void f9SavesQuietlyThenPrints()
    {
        TFEditGoodsSale editor;
        editor.newSale(QStringLiteral("1"));
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.editCell(0, SaleLinesModel::GoodsNo, QStringLiteral("G8"));
        // The goods' name is filled in after the number is typed, perhaps not at once, so the test
        // waits for it before entering the amount.
        QTRY_COMPARE(editor.linesModel()->index(0, SaleLinesModel::GoodsName).data().toString(), QStringLiteral("商品G8"));
        editor.editCell(0, SaleLinesModel::Amount, QStringLiteral("2"));
        clickButton(&editor, "BB_savePrint");
        QStringList shown;
        for (const Prompt::Shown &prompt : Prompt::history())
            shown << prompt.text;
        // Joining the texts puts any unexpected prompt into the failure message instead of a bare
        // "not empty".
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(u'|')));
        QCOMPARE(timesShown(QStringLiteral("保存完成！")), 0);
        // The number is the fixed date followed by the next serial after the 0001 already stored
        // for that day.
        QCOMPARE(editor.currentSaleNo(), QStringLiteral("202612090002"));
        const QString text = pdfText(m_pdf);
        QVERIFY2(printed(text, QStringLiteral("202612090002")), qPrintable(text));
        QVERIFY(printed(text, QStringLiteral("商品G8")));
    }

    void f9OnASavedSalePrintsTheChosenStyle()
    {
        {
            // The inner block destroys this editor before the next one is built, so the style
            // found there must have been kept outside the window.
            TFEditGoodsSale editor;
            QVERIFY(editor.EditState(QStringLiteral("202612090001")));
            editor.show();
            // A key press is handled as a shortcut only in an active window, so being exposed
            // would not be enough here.
            QVERIFY(QTest::qWaitForWindowActive(&editor));
            auto *styles = child<QComboBox>(&editor, "cbbRPStyle");
            QCOMPARE(styles->count(), 6);
            styles->setCurrentIndex(5);
            // QComboBox emits activated only for a choice made by the user; setCurrentIndex()
            // alone would not reach code listening for it.
            emit styles->activated(5);
            QCOMPARE(styles->currentText(), QStringLiteral("小票2"));
            QTest::keyClick(&editor, Qt::Key_F9);
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_pdf), Patience::ms(20000));
            const QString text = pdfText(m_pdf);
            QVERIFY2(printed(text, QStringLiteral("谢谢惠顾")), qPrintable(text)); // the receipt's last line
            // The signature line belongs to a larger bill style; its absence shows that the
            // receipt was printed and not the default.
            QVERIFY(!printed(text, QStringLiteral("收货人签字")));
        }
        TFEditGoodsSale next;
        next.newSale(QStringLiteral("1"));
        QCOMPARE(child<QComboBox>(&next, "cbbRPStyle")->currentIndex(), 5);
    }

    void missingReportIsToldForEverySaleOfTheBatch_data()
    {
        QTest::addColumn<bool>("reportThere");
        QTest::newRow("report missing") << false;
        QTest::newRow("report there") << true;
    }

    // Two sales are added to the one from init(), so the batch holds three. Without the template
    // the message must come three times, once for each sale, after a single question; with it the
    // message never comes and a PDF is left.
    void missingReportIsToldForEverySaleOfTheBatch()
    {
        QFETCH(bool, reportThere);
        QVERIFY(m_rows->sale(SaleRows::Sale::of(QStringLiteral("202612080001"), QStringLiteral("2026-12-08 00:00:00"), 1, 12, 0)));
        QVERIFY(m_rows->line(QStringLiteral("202612080001"), 7, 1, 12, 12, 1));
        QVERIFY(m_rows->sale(SaleRows::Sale::of(QStringLiteral("202612010001"), QStringLiteral("2026-12-01 00:00:00"), 1, 12, 0)));
        QVERIFY(m_rows->line(QStringLiteral("202612010001"), 7, 1, 12, 12, 1));
        if (!reportThere)
            QVERIFY(QFile::remove(m_fixture->file(QStringLiteral("Report/SaleBill.html"))));
        TFManGoodsSale list;
        list.query();
        QCOMPARE(list.listModel()->rowCount(), 3);
        // Queued before the trigger, because the question is asked while the action runs.
        Prompt::setNextAnswer(Prompt::Yes);
        list.findChild<QAction *>(QStringLiteral("N_printBill"))->trigger();
        QCOMPARE(timesShown(QStringLiteral("确定要打印上图所示的所有销售单吗？")), 1);
        QCOMPARE(timesShown(missingReport), reportThere ? 0 : 3);
        QCOMPARE(QFile::exists(m_pdf), reportThere);
        if (reportThere) {
            // One PDF per job: the last of the list is left.
            const QString last = list.listModel()->value(2, QStringLiteral("SaleNo")).toString();
            QVERIFY(printed(pdfText(m_pdf), last));
        }
    }

    void emptyListPrintsNoBills()
    {
        // Only the sale headers are removed; that is enough to leave the list without a row.
        QVERIFY(Sql::exec(QStringLiteral("DELETE FROM S_SaleMaster")));
        TFManGoodsSale list;
        list.query();
        list.findChild<QAction *>(QStringLiteral("N_printBill"))->trigger();
        QCOMPARE(Prompt::lastText(), QStringLiteral("没有记录。"));
        QCOMPARE(Prompt::pendingAnswers(), 0);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so moc's output is included after it; without that
// its meta-object code would be missing at link time.
QTEST_MAIN(TestSaleBillPrinting)
#include "test_sale_bill_printing.moc"
