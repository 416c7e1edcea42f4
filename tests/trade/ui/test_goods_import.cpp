/*
 * Tests the goods import window and its row checker against real workbook files. Each workbook
 * test writes a file from JSON, sets the prompt answers, clicks the window's own button, then
 * compares the prompt history, the recorded file openings and S_GoodsLib. Every test starts on a
 * new fixture with no goods and one added category, whose id selects it in the window. Answers
 * must be set before the click, because the prompts come up while the click is still being
 * handled. The cell checks skip window and workbook and call GoodsImport directly.
 */
#include "trade/GoodsTypes.h"
#include "trade/ui/TFGoodsImport.h"

#include "common/AppPaths.h"
#include "core/ProgressSink.h"
#include "core/ui/ShellOpen.h"
#include "core/Sql.h"
#include "trade/GoodsImport.h"
#include "SchemaFixture.h"
#include "WindowFixture.h"
#include "WorkbookCells.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QWheelEvent>
#include <QtTest>

namespace {

// A sheet of the four required titles and a price per row; empty price cells are left out.
QByteArray sheetJson(const QStringList &prices)
{
    // Opens the row list and closes only the title row; the return adds the closing brackets of
    // row list, sheet and workbook, so an empty price list still gives a sheet with titles.
    QByteArray rows = R"([["货号", "产品名称", "单位", "零售单价"])";
    // The price goes in as raw JSON: 1 becomes a number cell, while a text cell has to bring its
    // own quotes, as in "\"abc\"". The first price belongs to G1, on sheet row 2 below the titles.
    for (int i = 0; i < prices.size(); ++i)
        rows += QStringLiteral(R"(, ["G%1", "商品%1", "个", %2])").arg(i + 1).arg(prices.at(i)).toUtf8();
    return "[[\"商品\", " + rows + "]]]";
}

// "a|b|c" as a list.
QStringList cells(const char *joined)
{
    // Empty parts are kept, so "a|G1|个|1|" gives five cells with an empty date, and each value
    // stays under its title.
    return QString::fromUtf8(joined).split(u'|');
}

} // namespace

// The goods import from workbooks written by openpyxl and xlwt to the goods it stores.
class TestGoodsImport : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<WindowFixture> m_fixture;
    // Fetched anew in init, after the data module of that test has started.
    QSqlDatabase db;
    // Id of the category "饮料" that init inserts; the category box is searched by this value, not
    // by its text.
    int m_type = 0;

    // Counts goods of every category. Since init empties the table, 0 means the test stored
    // nothing.
    int goodsCount() { return Sql::value(db, QStringLiteral("SELECT count(*) FROM S_GoodsLib")).value().toInt(); }
    // Opens the file, picks the category and starts, answering every question Yes.
    void run(TFGoodsImport &window, const QString &path)
    {
        window.openFile(path);
        auto *category = window.findChild<QComboBox *>(QStringLiteral("DBLTV_cat"));
        // An id that is not in the box gives index -1, which clears the selection; the next check
        // turns that into a failure. A failed QVERIFY leaves only this helper, and the calling
        // test goes on.
        category->setCurrentIndex(category->findData(m_type));
        QVERIFY(category->currentIndex() >= 0);
        // A full import shows the column question, the confirmation and the closing count, so
        // three answers are set before the click.
        for (int i = 0; i < 3; ++i)
            Prompt::setNextAnswer(Prompt::Yes);
        window.findChild<QPushButton *>(QStringLiteral("btnBeginImport"))->click();
    }
    // Oldest prompt first, counted from the last clearHistory, so at(0) is the first one a test
    // caused.
    QStringList texts()
    {
        QStringList out;
        for (const Prompt::Shown &shown : Prompt::history())
            out << shown.text;
        return out;
    }

private slots:
    // The data module must be up before the connection is fetched, and the history is cleared last
    // so that no prompt from the setup shifts the positions the tests read.
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        ShellOpen::setRecording(true);
        ShellOpen::clear();
        db = Database::connection();
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_GoodsLib")));
        m_type = Sql::insert(db, QStringLiteral("S_GoodsType"), {{QStringLiteral("TypeName"), QStringLiteral("饮料")}})
                     .lastInsertId.toInt();
        Prompt::clearHistory();
    }
    // Qt Test runs this after a failed test too, so recording never stays on. The windows are
    // locals of the tests and are gone before the fixture is released.
    void cleanup()
    {
        ShellOpen::setRecording(false);
        m_fixture.reset();
    }

    // Shared rows: the data functions of the tests forward here, so each runs once per file
    // format. Qt Test does not run slots ending in _data as tests.
    void format_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("xlsx") << u"商品.xlsx"_qs;
        QTest::newRow("xls") << u"商品.xls"_qs;
    }

    // Titles that are the labels map by themselves; preferred titles win; a barcode keeps its
    // digits, a date cell becomes a stored date, an empty stock stays empty until the
    // catalogue fills it; a blank row between rows is never seen, rows of spaces are dropped.
    void importsTheSheetIntact_data() { format_data(); }
    void importsTheSheetIntact()
    {
        QFETCH(QString, name);
        // Each sheet is a name and its rows, null being a cell without a value. Both 产品名称 and 品名规格
        // could supply the name, and "旧名" in the first shows which one was taken. The second price
        // is text, "4", and must pass as a number.
        const QByteArray json = R"([["商品", [
            ["货号", "产品名称", "品名规格", "单位", "零售单价", "条码", "上架日期", "库存单价", "目前库存"],
            ["A1", "旧名", "可乐 330ml", "罐", 3.5, 6901234567890, {"date": "2024-03-05", "format": "yyyy/m/d"}, 2.25, null],
            [null, null, null, null, null, null, null, null, null],
            ["A2", "旧名", "雪碧 500ml", "瓶", "4", null, null, null, 12],
            [" ", " ", " ", " ", null, null, null, null, null]]]])";
        QVERIFY(writeWorkbook(m_fixture->file(name), json));
        TFGoodsImport window;
        run(window, m_fixture->file(name));
        QCOMPARE(window.result(), 1);
        const QStringList shown = texts();
        // Nine columns, eight fields mapped ("旧名" is left over).
        QCOMPARE(shown.at(0), QStringLiteral("Excel文件共9列，而您选择与系统对\r\n\r\n应的字段是8个，继续吗？"));
        QCOMPARE(shown.at(1), QStringLiteral("确实要将Excel文件中的8列导入到目录\"饮料\"中去吗？\r\n\r\n工作表：商品"));
        // The three records are A1, A2 and the row of spaces; the row of nulls is not counted. One
        // of the three is dropped as empty, which leaves two.
        QCOMPARE(shown.last(),
                 QStringLiteral("Excel文件共有记录3条。\r\n\r\n导入的有效记录2条。\r\n\r\n删除的空记录1条。"));
        // The order puts A1 at 0 and A2 at 1. The value() positions below follow this select list,
        // so a column added in the middle shifts them.
        const auto rows = Sql::rows(db, QStringLiteral("SELECT GoodsNo, GoodsName, GoodsUnit, GoodsPrice, GoodsBar, BeginUpDate, "
                                                       "lastPrice, GoodsStock, GoodsTypeId FROM S_GoodsLib ORDER BY GoodsNo"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).value(1).toString(), QStringLiteral("可乐 330ml"));
        QCOMPARE(rows.at(0).value(3).toDouble(), 3.5);
        // Compared as text, because a numeric cell turned into exponent form would lose the
        // barcode.
        QCOMPARE(rows.at(0).value(4).toString(), QStringLiteral("6901234567890"));
        // The cell's display format yyyy/m/d has no influence; the date is stored in ISO order
        // with a midnight time.
        QCOMPARE(rows.at(0).value(5).toString(), QStringLiteral("2024-03-05 00:00:00"));
        QCOMPARE(rows.at(0).value(6).toDouble(), 2.25);
        // NULL and not 0: the sheet gave no stock for A1.
        QVERIFY(rows.at(0).value(7).isNull());
        QCOMPARE(rows.at(1).value(7).toDouble(), 12.0);
        QVERIFY(rows.at(1).value(4).isNull());
        QCOMPARE(rows.at(1).value(8).toInt(), m_type);
    }

    // Any fault stops the import; the report names the row the sheet shows, later fields first.
    void faultsAreReportedByTheSheetsRows_data() { format_data(); }
    void faultsAreReportedByTheSheetsRows()
    {
        QFETCH(QString, name);
        QStringList prices;
        for (int i = 0; i < 10; ++i)
            prices << QStringLiteral("1");
        // Only the first of ten rows is bad, so a goods count of 0 proves that the nine good rows
        // were held back as well.
        prices[0] = QStringLiteral("\"abc\"");
        QVERIFY(writeWorkbook(m_fixture->file(name), sheetJson(prices)));
        TFGoodsImport window;
        run(window, m_fixture->file(name));
        // The preview numbers its rows as the sheet and the fault list do.
        auto *preview = window.findChild<QTableWidget *>(QStringLiteral("DBGE_list"));
        // The titles take sheet row 1, so the first goods row is 2 and the tenth is 11.
        QCOMPARE(preview->verticalHeaderItem(0)->text(), QStringLiteral("2"));
        QCOMPARE(preview->verticalHeaderItem(9)->text(), QStringLiteral("11"));
        QCOMPARE(window.result(), 0);
        QCOMPARE(goodsCount(), 0);
        QCOMPARE(Prompt::lastText(), QStringLiteral("EXCEL数据有错误！请检查。"));
        const QString path = AppPaths::file(QStringLiteral("ErrorInfo.txt"));
        // Comparing the whole list also proves that the file was opened exactly once.
        QCOMPARE(ShellOpen::opened(), QList<QUrl>{QUrl::fromLocalFile(path)});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Read without text mode, so the CRLF line ends are compared as written. The fault quotes
        // the sheet's own title, 零售单价.
        QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("第2行：\r\n零售单价不是数字:abc\r\n"));
    }

    // A desktop with no program for the list: the message says where it is.
    void aFaultListNoProgramOpensIsShownWhereItIs()
    {
        // Replaces the recording mode set by init: an opening now counts as failed. The next init
        // puts the usual mode back.
        ShellOpen::setRecording(true, false);
        QVERIFY(writeWorkbook(m_fixture->file(u"错.xlsx"_qs), sheetJson({QStringLiteral("\"abc\"")})));
        TFGoodsImport window;
        run(window, m_fixture->file(u"错.xlsx"_qs));
        QCOMPARE(goodsCount(), 0);
        const QString path = AppPaths::file(QStringLiteral("ErrorInfo.txt"));
        QVERIFY(QFile::exists(path));
        QVERIFY2(Prompt::lastText().startsWith(QStringLiteral("错误信息已写入文件。\n文件：ErrorInfo.txt\n文件夹：")
                                               + QDir::toNativeSeparators(QFileInfo(path).absolutePath())),
                 qPrintable(Prompt::lastText()));
    }

    // A fault list that cannot be written is said, not opened stale.
    void anUnwritableFaultListIsSaid()
    {
        // A folder of that name blocks writing whatever rights the test runs with, which a
        // read-only file would not. If a file already stood there, mkpath would fail and the test
        // would stop here.
        QVERIFY(QDir().mkpath(AppPaths::file(QStringLiteral("ErrorInfo.txt")))); // a folder in its place
        QVERIFY(writeWorkbook(m_fixture->file(u"错.xlsx"_qs), sheetJson({QStringLiteral("\"abc\"")})));
        TFGoodsImport window;
        run(window, m_fixture->file(u"错.xlsx"_qs));
        QCOMPARE(goodsCount(), 0);
        QVERIFY(ShellOpen::opened().isEmpty());
        QVERIFY(Prompt::lastText().startsWith(QStringLiteral("无法写入错误信息文件：")));
    }

    // Without any goods category the refusal says where to make one.
    void noCategoryYetSaysHowToMakeOne()
    {
        // Done before the window is built, so it finds no category however early it loads them.
        // run() cannot be used here, as its category check would fail.
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_GoodsType")));
        QVERIFY(writeWorkbook(m_fixture->file(u"商品.xlsx"_qs), R"([["商品", [["货号", "产品名称", "单位", "零售单价"], ["G1", "可乐", "罐", 3]]]])"));
        TFGoodsImport window;
        window.openFile(m_fixture->file(u"商品.xlsx"_qs));
        window.findChild<QPushButton *>(QStringLiteral("btnBeginImport"))->click();
        QCOMPARE(Prompt::lastText(), QStringLiteral("请选择要导入的目录！\r\n") + GoodsTypes::noneYetText());
        QCOMPARE(goodsCount(), 0);
    }

    // Goes through the refusals in the order the window checks them: file, category, required
    // column, then the question about unmapped columns. Each step cures the previous refusal
    // before the next click, and one window serves throughout, so the category chosen midway still
    // holds for the later files.
    void refusesBeforeAsking()
    {
        TFGoodsImport window;
        window.findChild<QPushButton *>(QStringLiteral("btnBeginImport"))->click();
        QCOMPARE(Prompt::lastText(), QStringLiteral("请选择要导入的Excel文件！"));
        QVERIFY(writeWorkbook(m_fixture->file(u"少列.xlsx"_qs),
                              R"([["商品", [["货号", "产品名称", "零售单价"], ["G1", "可乐", 3]]]])"));
        window.openFile(m_fixture->file(u"少列.xlsx"_qs));
        QCOMPARE(window.countText(), QStringLiteral("共1条记录"));
        window.findChild<QPushButton *>(QStringLiteral("btnBeginImport"))->click();
        QCOMPARE(Prompt::lastText(), QStringLiteral("请选择要导入的目录！"));
        auto *category = window.findChild<QComboBox *>(QStringLiteral("DBLTV_cat"));
        category->setCurrentIndex(category->findData(m_type));
        window.findChild<QPushButton *>(QStringLiteral("btnBeginImport"))->click();
        QCOMPARE(Prompt::lastText(), QStringLiteral("Excel文件必须有单位列。"));
        // Twelve columns and four fields mapped: No to the question stops.
        QVERIFY(writeWorkbook(m_fixture->file(u"多列.xlsx"_qs),
                              R"([["商品", [["货号", "产品名称", "单位", "零售单价", "a", "b", "c", "d", "e", "f", "g", "h"],
                                            ["G1", "可乐", "罐", 3, 1, 1, 1, 1, 1, 1, 1, 1]]]])"));
        window.openFile(m_fixture->file(u"多列.xlsx"_qs));
        // After No, no further prompt may follow, which is why the question is still the last
        // text.
        Prompt::setNextAnswer(Prompt::No);
        window.findChild<QPushButton *>(QStringLiteral("btnBeginImport"))->click();
        QCOMPARE(Prompt::lastText(), QStringLiteral("Excel文件共12列，而您选择与系统对\r\n\r\n应的字段是4个，继续吗？"));
        QCOMPARE(goodsCount(), 0);
        // A path that does not exist gets the same message as a file of another kind.
        window.openFile(m_fixture->file(u"missing.xlsx"_qs));
        QCOMPARE(Prompt::lastText(), QStringLiteral("该文件不是Excel文件！"));
        // Nothing of the earlier file is left to import.
        QCOMPARE(window.countText(), QStringLiteral("共0条记录"));
        window.findChild<QPushButton *>(QStringLiteral("btnBeginImport"))->click();
        QCOMPARE(Prompt::lastText(), QStringLiteral("请选择要导入的Excel文件！"));
        QCOMPARE(goodsCount(), 0);
    }

    // A sheet chosen with the keys or the wheel is read at once and is the one imported; the
    // question names it. A file that fails to open in between leaves nothing to import.
    void importsTheSheetChosenWithoutTheDropDown()
    {
        // The sheets hold one and two records, so the count text alone tells which of them was
        // read.
        const QString path = m_fixture->file(u"两表.xlsx"_qs);
        QVERIFY(writeWorkbook(path, R"([["旧", [["货号", "产品名称", "单位", "零售单价"], ["O1", "旧货", "个", 1]]],
                                          ["新", [["货号", "产品名称", "单位", "零售单价"], ["N1", "新货", "个", 2],
                                                  ["N2", "新货二", "个", 3]]]])"));
        TFGoodsImport window;
        // The window must be visible before the box can take keyboard focus.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *category = window.findChild<QComboBox *>(QStringLiteral("DBLTV_cat"));
        category->setCurrentIndex(category->findData(m_type));
        auto *sheets = window.findChild<QComboBox *>(QStringLiteral("cbbSheetName"));
        auto *begin = window.findChild<QPushButton *>(QStringLiteral("btnBeginImport"));

        window.openFile(path);
        QCOMPARE(window.countText(), QStringLiteral("共1条记录"));
        sheets->setFocus();
        QTest::keyClick(sheets, Qt::Key_Down);
        QCOMPARE(sheets->currentText(), QStringLiteral("新"));
        QCOMPARE(window.countText(), QStringLiteral("共2条记录"));
        // A delta of +120 is one wheel notch upwards, which moves the closed box to the previous
        // entry, from "新" back to "旧". sendEvent returns only after the event is handled, so the
        // checks can follow directly.
        QWheelEvent up(QPointF(5, 5), sheets->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(sheets, &up);
        QCOMPARE(sheets->currentText(), QStringLiteral("旧"));
        QCOMPARE(window.countText(), QStringLiteral("共1条记录"));

        // The category is still chosen, so the refusal below can only come from the file.
        window.openFile(m_fixture->file(u"missing.xlsx"_qs));
        begin->click();
        QCOMPARE(Prompt::lastText(), QStringLiteral("请选择要导入的Excel文件！"));
        QCOMPARE(goodsCount(), 0);

        // Opening again starts at the first sheet, so one key press reaches "新".
        window.openFile(path);
        QTest::keyClick(sheets, Qt::Key_Down);
        Prompt::clearHistory();
        // One answer is enough: four columns and four mapped fields raise no column question, and
        // the confirmation comes first.
        Prompt::setNextAnswer(Prompt::Yes);
        begin->click();
        QCOMPARE(texts().value(0), QStringLiteral("确实要将Excel文件中的4列导入到目录\"饮料\"中去吗？\r\n\r\n工作表：新"));
        QCOMPARE(window.result(), 1);
        QCOMPARE(Sql::value(db, QStringLiteral("SELECT group_concat(GoodsNo) FROM (SELECT GoodsNo FROM S_GoodsLib ORDER BY GoodsNo)"))
                     .value()
                     .toString(),
                 QStringLiteral("N1,N2"));
    }

    // The cell checks, row by row, without a workbook.
    void cellFaults_data()
    {
        QTest::addColumn<QStringList>("row"); // name, number, unit, price, date
        QTest::addColumn<QString>("faults");
        QTest::addColumn<int>("emptyRows");
        const QString longName(126, u'名');
        // The name is too long, and the report quotes its first 50 characters followed by an
        // ellipsis.
        QTest::newRow("126 characters") << QStringList{longName} + cells("G1|个|1|")
                                        << QStringLiteral("第7行：\r\n品名超过长度：") + longName.left(50) + u'…'
                                               + QStringLiteral("\r\n")
                                        << 0;
        QTest::newRow("group separator") << cells("a|G1|个|1,000|")
                                         << QStringLiteral("第7行：\r\n售价不是数字:1,000\r\n") << 0;
        QTest::newRow("exponent") << cells("a|G1|个|1e3|") << QString() << 0;
        QTest::newRow("bad date, two faults") << cells("a|G1|个|x|2024-13-01")
                                              << QStringLiteral("第7行：\r\n上架日期格式错误:2024-13-01\r\n售价不是数字:x\r\n") << 0;
        // Name, number and unit are blank, so the row counts as empty, yet its bad price is still
        // reported: the two results do not exclude each other.
        QTest::newRow("empty row with a fault") << cells("|||abc|")
                                                << QStringLiteral("第7行：\r\n售价不是数字:abc\r\n") << 1;
        QTest::newRow("good") << cells("a|G1|个|-1.50|2024/3/5 9:30") << QString() << 0;
        // The goods editor's limits, and its reason: nine whole digits either way.
        QTest::newRow("13-digit barcode as the price") << cells("a|G1|个|6901234567890|")
                                                       << QStringLiteral("第7行：\r\n售价数字太大了，整数部分最多9位:6901234567890\r\n") << 0;
        QTest::newRow("ten digits below zero") << cells("a|G1|个|-1000000000|")
                                               << QStringLiteral("第7行：\r\n售价数字太大了，整数部分最多9位:-1000000000\r\n") << 0;
        // The size is taken from the value, not from the written text: 1e10 is only four
        // characters long but stands for 10000000000. 1e3 above passes, being 1000.
        QTest::newRow("ten digits written with an exponent") << cells("a|G1|个|1e10|")
                                                             << QStringLiteral("第7行：\r\n售价数字太大了，整数部分最多9位:1e10\r\n") << 0;
        // The largest magnitude in nine whole digits passes; the case of -1000000000 above is the
        // next whole number and fails.
        QTest::newRow("nine digits and six places") << cells("a|G1|个|-999999999.999999|") << QString() << 0;
        QTest::newRow("a long price quoted") << QStringList{QStringLiteral("a"), QStringLiteral("G1"), QStringLiteral("个"), QString(60, u'x'), QString()}
                                             << QStringLiteral("第7行：\r\n售价不是数字:") + QString(50, u'x') + u'…'
                                                    + QStringLiteral("\r\n")
                                             << 0;
    }
    void cellFaults()
    {
        QFETCH(QStringList, row);
        QFETCH(QString, faults);
        QFETCH(int, emptyRows);
        QList<GoodsImport::Field> fields = GoodsImport::fieldTable();
        // The numbers are the sheet rows of the titles and of the data row. The gap between 3 and
        // 7 shows that reports use these numbers and not the position in the list.
        GoodsImport::Sheet sheet = GoodsImport::sheetOf({cells("品名|货号|单位|售价|上架"), row}, {3, 7});
        GoodsImport::mapAutomatically(fields, sheet.titles);
        for (GoodsImport::Field &field : fields) {
            // Column names and titles stand in the same order, so the position found is also that
            // of the title: GoodsPrice is at 3 and gets 售价. Fields outside these five give -1 and
            // keep what the automatic mapping made of them.
            const int at = int(cells("GoodsName|GoodsNo|GoodsUnit|GoodsPrice|BeginUpDate").indexOf(field.column));
            if (at >= 0)
                field.sheetTitle = sheet.titles.at(at);
        }
        SilentProgress progress;
        const GoodsImport::Checked checked = GoodsImport::checkRows(fields, sheet, progress);
        QCOMPARE(checked.faults, faults);
        QCOMPARE(checked.emptyRows, emptyRows);
    }

    // A failure part way stores nothing.
    void aFailedInsertStoresNothing()
    {
        QStringList prices;
        for (int i = 0; i < 600; ++i)
            prices << QStringLiteral("2");
        QVERIFY(writeWorkbook(m_fixture->file(u"多.xlsx"_qs), sheetJson(prices)));
        // The trigger counts before each insert, so 499 rows go in and the 500th is refused. ABORT
        // undoes only the failing statement, so a final count of 0 needs the import to roll back
        // the rest. A TEMP trigger exists only on its own connection, so the import has to use the
        // same one as db.
        QVERIFY(Sql::exec(db, QStringLiteral("CREATE TEMP TRIGGER fail500 BEFORE INSERT ON S_GoodsLib "
                                             "WHEN (SELECT count(*) FROM S_GoodsLib) >= 499 "
                                             "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
        TFGoodsImport window;
        run(window, m_fixture->file(u"多.xlsx"_qs));
        QCOMPARE(window.result(), 0);
        QVERIFY(Prompt::lastText().startsWith(QStringLiteral("保存出错！\r\n")));
        QCOMPARE(goodsCount(), 0);
    }
};

// Creates the QApplication the widgets need and runs the slots. The moc include after it is
// required because a class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestGoodsImport)
#include "test_goods_import.moc"
