/*
 * Drives the envelope printing window, its template editor, the customer picker and the launcher
 * entries against a fixture rebuilt for each test. Customers go into S_CustomInfo, their ids into
 * the print queue in S_PrintCoverTemp, and the window then shows and prints that queue. Tests that
 * queue customers directly do so before they create the window. Prints are diverted to PDF files,
 * which are read back as text to check what was printed, or as word boxes to check where. Messages
 * are checked through Prompt, which keeps their history.
 */
#include "core/ui/CoreCommands.h"
#include "customers/ui/CustomerCommands.h"
#include "common/PrintFormTemplate.h"
#include "core/RecordTableModel.h"
#include "core/ui/CommandOpeners.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/GridView.h"
#include "customers/CustomerSearch.h"
#include "customers/ui/TFEditCoverTemplate.h"
#include "customers/ui/TFManNotes.h"
#include "customers/ui/TFPrintCover.h"
#include "customers/ui/TFSearchPerson.h"

#include "PrintedText.h"
#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QAction>
#include <QComboBox>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTableWidget>
#include <QtTest>

namespace {

// The box of the word on the first page, in millimetres.
QRectF wordBox(const QString &pdf, const QString &word)
{
    // An empty rectangle comes back when pdftotext does not start, does not finish in time, or
    // does not list the word.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-l"), QStringLiteral("1"), pdf,
                                             QStringLiteral("-")});
    if (!text.waitForFinished(Patience::ms(30000)))
        return {};
    const QString html = QString::fromUtf8(text.readAllStandardOutput());
    // Captures 1 to 4 are the left, top, right and bottom edges, and 5 is the text as written in
    // the HTML, so a word holding an escaped character such as & would not equal its plain form.
    static const QRegularExpression pattern(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    // PDF lengths are in points, 72 to the inch of 25.4 mm, so an xMin of 144 becomes 50.8 mm.
    const double mm = 25.4 / 72.0;
    for (const QRegularExpressionMatch &m : pattern.globalMatch(html)) {
        // The whole word has to match and the first hit wins. A name printed with a salutation
        // joined to it would be one longer word and would not be found.
        if (m.captured(5) == word)
            return QRectF(QPointF(m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm),
                          QPointF(m.captured(3).toDouble() * mm, m.captured(4).toDouble() * mm));
    }
    return {};
}

// A field the form does not have gives a default-constructed box, not an error.
PrintFormBox boxOf(const PrintFormTemplate &form, const QString &field)
{
    for (const PrintFormBox &box : form.boxes) {
        if (box.field == field)
            return box;
    }
    return {};
}

// Where the text drawn into the box should sit, by the box's alignment, against where it is.
bool sitsInBox(const QRectF &word, const PrintFormBox &box, QString *why)
{
    // Left alignment is the case when neither flag below is set: the left edges are compared. For
    // a centred box at x 100 and 60 wide, 130 is expected, and a word from 121 to 139.5 has its
    // centre at 130.25, which is 0.25 mm off.
    double expected = box.x, actual = word.left();
    // Tested as bits, because the value can combine a horizontal flag with a vertical one.
    if (box.alignment & Qt::AlignRight) {
        expected = box.x + box.width;
        actual = word.right();
    } else if (box.alignment & Qt::AlignHCenter) {
        expected = box.x + box.width / 2;
        actual = word.center().x();
    }
    const double across = std::abs(expected - actual);
    // The vertical flags are not consulted: the middle of the word is measured against the middle
    // of the box.
    const double down = std::abs(box.y + box.height / 2 - word.center().y());
    *why = QStringLiteral("off by %1 mm across, %2 mm down").arg(across).arg(down);
    // Either direction may be off by up to 1 mm, which leaves room for glyph bearings and
    // rounding.
    return across <= 1.0 && down <= 1.0;
}

} // namespace

// Qt Test runs init and cleanup around each test function and each data row, so database and
// template start afresh every time, while m_out and m_prints last as long as the object.
class TestEnvelopeWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;
    // A handle on the connection that init opens; it is valid only between init and cleanup.
    QSqlDatabase db;
    // Kept outside the fixture, so the PDFs are apart from the program's own files; the folder is
    // deleted with this object.
    QTemporaryDir m_out;

    // Returns the id of the new row, which queuePrintCover takes. The company is built from the
    // name (林晓 gives 林晓公司), and post code and mobile number are fixed, since the page test looks
    // for exactly these values.
    int addCustomer(const QString &name, const QString &sex, const QString &position, const QString &address)
    {
        return Sql::insert(db, QStringLiteral("S_CustomInfo"),
                           {{QStringLiteral("NodeId"), 1},
                            {QStringLiteral("CustomName"), name},
                            {QStringLiteral("CustomSex"), sex},
                            {QStringLiteral("CustomPosition"), position},
                            {QStringLiteral("CompanyAddress"), address},
                            {QStringLiteral("CustomCompany"), name + QStringLiteral("公司")},
                            {QStringLiteral("postCode"), QStringLiteral("518000")},
                            {QStringLiteral("mobileNo"), QStringLiteral("13912345678")}})
            .lastInsertId.toInt();
    }
    // -1 keeps a failed query apart from an empty queue, which is 0.
    int queued()
    {
        return Sql::value(db, QStringLiteral("SELECT count(*) FROM S_PrintCoverTemp")).valueOr(-1).toInt();
    }
    // Sends the click on the given button to a new PDF and returns its path even if the window
    // refused to print, so a caller can also check that no file was made.
    QString print(TFPrintCover &window, const char *button)
    {
        // A new number for each print keeps an earlier PDF from being overwritten or mistaken for
        // the result of this one.
        const QString pdf = m_out.filePath(QStringLiteral("covers%1.pdf").arg(++m_prints));
        GridPrinter::setPdfOutput(pdf);
        clickButton(&window, button);
        // The setting is global, so it is undone at once and the next print does not land in this
        // file.
        GridPrinter::setPdfOutput({});
        return pdf;
    }
    int m_prints = 0;

private slots:
    // A failed check in here makes Qt Test skip the test function itself. The folder is created
    // before the copy, as QFile::copy does not create folders.
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        db = Database::connection();
        QDir(m_fixture->path()).mkpath(QStringLiteral("信封"));
        QVERIFY(QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/信封/信封模板.xml"), PrintFormTemplate::envelopePath()));
        // QFile::copy carries over the permissions of the source, so a read-only program folder
        // would leave a template that the editor test could not save.
        QFile(PrintFormTemplate::envelopePath()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    // Runs after a failed test as well, so the PDF setting cannot leak into the next one. The
    // handle is dropped before the fixture, so this copy of the connection does not outlive it.
    void cleanup()
    {
        GridPrinter::setPdfOutput({});
        db = {};
        m_fixture.reset();
    }

    // The salutation is the index set in cxCB_head: 2 goes by sex, 1 takes the position, 0 adds
    // nothing. The expected text is what should follow the name directly, and is empty where
    // nothing should.
    void printsOnePagePerQueuedCustomer_data()
    {
        QTest::addColumn<int>("salutation");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("address");
        const QString address = QStringLiteral("深圳市南山区科技园1号");
        QTest::newRow("miss") << 2 << QStringLiteral("女") << QStringLiteral("小姐") << address;
        QTest::newRow("mister") << 2 << QStringLiteral("男") << QStringLiteral("先生") << address;
        QTest::newRow("no sex: nothing") << 2 << QString() << QString() << address;
        QTest::newRow("position") << 1 << QStringLiteral("女") << QStringLiteral("总经理") << address;
        QTest::newRow("no salutation") << 0 << QStringLiteral("女") << QString() << address;
        // CJK fonts draw these with the glyphs of radicals, which come first in the font.
        QTest::newRow("glyphs shared with radicals")
            << 2 << QStringLiteral("女") << QStringLiteral("小姐") << QStringLiteral("客户入口月日金方手文路1号");
    }
    // The first customer varies with the data row; the second is fixed and proves that each queued
    // customer gets a page, in queue order.
    void printsOnePagePerQueuedCustomer()
    {
        QFETCH(int, salutation);
        QFETCH(QString, sex);
        QFETCH(QString, expected);
        QFETCH(QString, address);
        const int first = addCustomer(QStringLiteral("林晓"), sex, QStringLiteral("总经理"), address);
        const int second = addCustomer(QStringLiteral("王五"), QStringLiteral("男"), QString(), QStringLiteral("广州市天河路2号"));
        QVERIFY(CustomerSearch::queuePrintCover(db, {first, second}));
        TFPrintCover window;
        child<QComboBox>(&window, "cxCB_head")->setCurrentIndex(salutation);
        const QString text = pdfText(print(window, "btnPrintCover"));
        // Form feeds separate the pages, and skipping empty parts drops the piece after a closing
        // one, which would otherwise count as a third page.
        const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 2);
        QString page = pages.at(0);
        // Layout gaps come out as white space in the text. Without them the name and its
        // salutation can be matched as one string, such as 林晓小姐. The untouched page stays in the
        // list for the failure messages.
        page.remove(QRegularExpression(QStringLiteral("\\s")));
        for (const QString &shown : {QStringLiteral("林晓") + expected, address, QStringLiteral("林晓公司"),
                                     QStringLiteral("518000"), QStringLiteral("手机：13912345678")})
            QVERIFY2(page.contains(shown), qPrintable(shown + QStringLiteral(" missing from:\n") + pages.at(0)));
        // The customer has the position 总经理 in every row, so its absence shows that the choice was
        // obeyed. In the "position" row 小姐 and 先生 must be missing; with nothing expected, all
        // three must.
        for (const QString &absent : {QStringLiteral("小姐"), QStringLiteral("先生"), QStringLiteral("总经理")}) {
            if (absent != expected)
                QVERIFY2(!page.contains(absent), qPrintable(absent + QStringLiteral(" printed on:\n") + pages.at(0)));
        }
        QVERIFY(pages.at(1).contains(QStringLiteral("王五")));
    }

    // The template's boxes name 宋体; without a Chinese locale (the tests run under C.UTF-8) the
    // system's fallback for it is the Japanese face.
    void printsInTheSimplifiedChineseFace()
    {
        // Under a Chinese locale the fallback could pick the right face by itself, and the test
        // would prove nothing.
        QVERIFY(!QLocale::system().name().startsWith(QLatin1String("zh")));
        QVERIFY(CustomerSearch::queuePrintCover(
            db, {addCustomer(QStringLiteral("林晓"), QStringLiteral("女"), {}, QStringLiteral("北京市门户路1号"))}));
        TFPrintCover window;
        const QString difference = chineseFaceDifference(print(window, "btnPrintTest"));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // The expected place is read from the template file the window prints from, not written out
    // here, so the test still holds when the template's layout changes.
    void nameSitsInItsTemplateBox()
    {
        QVERIFY(CustomerSearch::queuePrintCover(db, {addCustomer(QStringLiteral("林晓"), QStringLiteral("女"), {}, QStringLiteral("北京"))}));
        TFPrintCover window;
        const QString pdf = print(window, "btnPrintTest");
        const auto form = PrintFormTemplate::load(PrintFormTemplate::envelopePath());
        QVERIFY(form);
        const QRectF word = wordBox(pdf, QStringLiteral("林晓"));
        QVERIFY(!word.isEmpty());
        QString why;
        QVERIFY2(sitsInBox(word, boxOf(*form, QStringLiteral("sjr")), &why), qPrintable(why));
    }

    // The same window makes both prints, so the second one has to pick up what the editor saved in
    // between.
    void boxMovedInTheEditorMovesInTheNextPrint()
    {
        QVERIFY(CustomerSearch::queuePrintCover(db, {addCustomer(QStringLiteral("林晓"), QStringLiteral("女"), {}, QStringLiteral("北京"))}));
        TFPrintCover window;
        // Only the shift against this first print is judged, so the alignment inside the box does
        // not matter: the same word moves with its box.
        const QRectF before = wordBox(print(window, "btnPrintTest"), QStringLiteral("林晓"));
        {
            // The driver has to exist before btnEdit is clicked, because it works on the editor
            // during that click; seen() is checked directly afterwards.
            WindowDriver<TFEditCoverTemplate> editor([](TFEditCoverTemplate *w) {
                auto *table = child<QTableWidget>(w, "tblBoxes");
                for (int row = 0; row < table->rowCount(); ++row) {
                    if (table->item(row, TFEditCoverTemplate::Field)->text() == QStringLiteral("sjr")) {
                        const double x = table->item(row, TFEditCoverTemplate::X)->text().toDouble();
                        // Right by 30 mm here and up by 20 mm below: unequal amounts with opposite
                        // signs, so swapped axes or a wrong sign would show.
                        table->item(row, TFEditCoverTemplate::X)->setText(QString::number(x + 30));
                        const double y = table->item(row, TFEditCoverTemplate::Y)->text().toDouble();
                        table->item(row, TFEditCoverTemplate::Y)->setText(QString::number(y - 20));
                    }
                }
                clickButton(w, "btnSave");
                clickButton(w, "btnClose");
            });
            clickButton(&window, "btnEdit");
            QCOMPARE(editor.seen(), 1);
        }
        // The hint about misplaced text comes first and the save message last, so the history is
        // checked from both ends.
        QVERIFY(Prompt::history().at(0).text.startsWith(QStringLiteral("如果您打印的信封各项内容的位置没有对齐")));
        QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成！"));
        const QRectF after = wordBox(print(window, "btnPrintTest"), QStringLiteral("林晓"));
        QVERIFY(!after.isEmpty());
        // A left edge at 100 should now be at 130, and 130 - 100 - 30 is 0. For the top, 70 should
        // become 50, and 50 - 70 + 20 is 0.
        QVERIFY2(std::abs(after.left() - before.left() - 30) <= 1.0, qPrintable(QString::number(after.left() - before.left())));
        QVERIFY2(std::abs(after.top() - before.top() + 20) <= 1.0, qPrintable(QString::number(after.top() - before.top())));
    }

    // Two customers are queued, yet btnPrintTest makes a single page, whereas btnPrintCover prints
    // the whole queue.
    void testEnvelopePrintsTheFirstRowOnly()
    {
        QVERIFY(CustomerSearch::queuePrintCover(db, {addCustomer(QStringLiteral("林晓"), {}, {}, QStringLiteral("北京")),
                                                     addCustomer(QStringLiteral("王五"), {}, {}, QStringLiteral("上海"))}));
        TFPrintCover window;
        const QStringList pages = pdfText(print(window, "btnPrintTest")).split(u'\f', Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages.at(0).contains(QStringLiteral("林晓")));
    }

    // The row name is the thing that is missing, which completes the name of the test.
    void refusesToPrintWithout_data()
    {
        QTest::addColumn<bool>("customers");
        QTest::addColumn<QString>("message");
        QTest::newRow("customers") << false << QStringLiteral("请添加客户！");
        QTest::newRow("template") << true << QStringLiteral("不存在信封模板文件！");
    }
    void refusesToPrintWithout()
    {
        QFETCH(bool, customers);
        QFETCH(QString, message);
        if (customers)
            QVERIFY(CustomerSearch::queuePrintCover(db, {addCustomer(QStringLiteral("林晓"), {}, {}, QStringLiteral("北京"))}));
        // The template is removed in both rows, so the "customers" row also shows that an empty
        // queue is reported ahead of a missing template.
        QVERIFY(QFile::remove(PrintFormTemplate::envelopePath()));
        TFPrintCover window;
        const QString pdf = print(window, "btnPrintCover");
        QCOMPARE(Prompt::lastText(), message);
        QVERIFY(!QFile::exists(pdf));
    }

    // An address of nothing but blanks counts as invalid, as 空址 with its two spaces shows.
    void clearingInvalidAddressesRemovesTheRedRows()
    {
        QVERIFY(CustomerSearch::queuePrintCover(db, {addCustomer(QStringLiteral("林晓"), {}, {}, QStringLiteral("北京")),
                                                     addCustomer(QStringLiteral("空址"), {}, {}, QStringLiteral("  ")),
                                                     addCustomer(QStringLiteral("王五"), {}, {}, QStringLiteral("上海"))}));
        TFPrintCover window;
        auto *grid = child<GridView>(&window, "DBGE_Wait");
        RecordTableModel *model = grid->recordModel();
        QCOMPARE(model->rowCount(), 3);
        // Reads the text colour from the model, so the window need not be shown or painted.
        const auto red = [&](int row) { return model->index(row, 1).data(Qt::ForegroundRole).value<QBrush>().color() == Qt::red; };
        QVERIFY(!red(0));
        QVERIFY(red(1));
        child<QAction>(&window, "N_ClearInvalid")->trigger();
        QCOMPARE(model->rowCount(), 2);
        // 王五 moves up from row 2 to row 1, so the right row went and the order was kept. The count
        // below shows that the queue table lost it too, not just the grid.
        QCOMPARE(model->value(1, QStringLiteral("CustomName")).toString(), QStringLiteral("王五"));
        QCOMPARE(queued(), 2);

        // N_Delete acts on the selected row, so 林晓 goes and 王五 is left.
        grid->selectRecordRow(0);
        child<QAction>(&window, "N_Delete")->trigger();
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->value(0, QStringLiteral("CustomName")).toString(), QStringLiteral("王五"));
    }

    void closingEmptiesTheQueue()
    {
        QVERIFY(CustomerSearch::queuePrintCover(db, {addCustomer(QStringLiteral("林晓"), {}, {}, QStringLiteral("北京"))}));
        // On the heap, because WA_DeleteOnClose deletes the window once it closes; it must not be
        // touched after the click on btnExit.
        auto *window = new TFPrintCover;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        // Checked before closing, so that the 0 afterwards is due to the close and not to opening
        // the window.
        QCOMPARE(queued(), 1);
        clickButton(window, "btnExit");
        QCOMPARE(queued(), 0);
    }

    void withoutAPrinterItSaysSo()
    {
        // With a real printer the click below would not bring up the warning, and might print a
        // page.
        if (!QPrinterInfo::defaultPrinter().isNull())
            QSKIP("this machine has a printer");
        QVERIFY(CustomerSearch::queuePrintCover(db, {addCustomer(QStringLiteral("林晓"), {}, {}, QStringLiteral("北京"))}));
        TFPrintCover window;
        // Clicked directly and not through print(), which would set a PDF as the output.
        clickButton(&window, "btnPrintTest");
        QCOMPARE(Prompt::history().last().kind, Prompt::Warning);
        QCOMPARE(Prompt::lastText(), QStringLiteral("没有安装打印机，请先安装打印机！"));
    }

    void launcherEntriesOpenTheirWindows()
    {
        // The openers are looked up by name below, so the commands have to be registered first.
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
        {
            // This window is dealt with during the opener call, so its driver is set up
            // beforehand. The notes window is still open when its opener returns, and is searched
            // for among the top-level widgets.
            WindowDriver<TFPrintCover> covers([](TFPrintCover *w) { clickButton(w, "btnExit"); });
            CommandOpeners::get(QStringLiteral("lvTools/打印信封"))(nullptr);
            QCOMPARE(covers.seen(), 1);
        }
        CommandOpeners::get(QStringLiteral("lvTools/日志记事薄"))(nullptr);
        // QPointer turns null when the window is deleted, which the last check relies on.
        QPointer<TFManNotes> notes;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *found = qobject_cast<TFManNotes *>(w); found && found->isVisible())
                notes = found;
        }
        QVERIFY(notes);
        clickButton(notes, "btnClose");
        // The deletion may wait for the event loop, so the check is repeated while events are
        // processed.
        QTRY_VERIFY(notes.isNull()); // frees itself
    }

    void pickerQueuesCustomersInEnvelopeMode()
    {
        addCustomer(QStringLiteral("林晓"), {}, {}, QStringLiteral("北京"));
        addCustomer(QStringLiteral("王五"), {}, {}, QStringLiteral("上海"));
        TFSearchPerson::resetUnitState();
        TFPrintCover window;
        window.show();
        {
            // Both customers are selected and queued inside the picker. The grid of the window
            // that opened it must then show them without being reopened.
            WindowDriver<TFSearchPerson> picker([](TFSearchPerson *w) {
                clickButton(w, "SB_SelectAll");
                clickButton(w, "btnPrintCover");
            });
            clickButton(&window, "btnAddCustom");
            QCOMPARE(picker.seen(), 1);
        }
        QCOMPARE(child<GridView>(&window, "DBGE_Wait")->recordModel()->rowCount(), 2);
    }
};

// The class is declared in a source file, so the moc output has to be included after it.
QTEST_MAIN(TestEnvelopeWindows)
#include "test_envelope_windows.moc"
