/*
 * Sends a receipt, a form, a grid and a chart through their printing code into PDF files and
 * examines the fonts, text and page size of the result. Which printing code runs is chosen by a
 * Path value in the data rows, so one test body covers several printouts. Two settings steer the
 * printing from outside: the PDF file to write, and a function that answers for the printer's
 * papers. Both outlast a test, so cleanup() empties them. Prompts are recorded and read back from
 * a history that init() clears. The program has its own main(), because the screen must be chosen
 * before the application object exists.
 */
#include "common/PrintFormTemplate.h"
#include "common/ReportTemplate.h"
#include "core/RecordTableModel.h"
#include "core/ui/ChartKit.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/PrintFormPainter.h"
#include "core/ui/PrintKit.h"
#include "core/ui/Prompt.h"
#include "core/ui/ReportPrinter.h"
#include "core/ui/ShowHook.h"

#include "PrintedText.h"
#include "WindowDriver.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

namespace {

// The values also go into file names as numbers: Report is 0, so its page in the faces test is
// faces-0.pdf, and Form's is faces-1.pdf.
enum class Path { Report, Form, Grid, PreviewedGrid, Chart, PreviewedChart };

// 户 and 戸 are drawn with the glyph of the radical ⼾ in the simplified Chinese and the Japanese
// face respectively.
const QString simplified = QStringLiteral("客户户口");
const QString japanese = QStringLiteral("戸籍戸口");

// Millimetres, like the page. A box at y 5 ends at 17, so a second one at 25 does not overlap it
// and still ends, at 37, inside the page of 60.
PrintFormBox box(const QString &text, const QString &font, double y)
{
    PrintFormBox out;
    out.text = text;
    out.x = 5;
    out.y = y;
    out.width = 100;
    out.height = 12;
    out.font = font;
    out.size = 14;
    return out;
}

// Wider than high, and of a size that neither A4 nor Letter matches, so a printer listing just one
// of those lacks this paper.
PrintFormTemplate form(const QList<PrintFormBox> &boxes)
{
    PrintFormTemplate out;
    out.pageWidth = 120;
    out.pageHeight = 60;
    out.boxes = boxes;
    return out;
}

// The page-size entry sets the paper to 80×200 mm, a receipt roll's shape; the paper prompts quote
// these two numbers.
ReportTemplate report(const QString &body)
{
    return ReportTemplate::fromText(QStringLiteral("<html><head><meta charset=\"utf-8\">"
                                                   "<meta name=\"page-size\" content=\"80x200\"></head><body>")
                                    + body + QStringLiteral("</body></html>"));
}

// A list of two customers printed as a grid.
struct Grid {
    Grid()
    {
        model.setColumns(columns);
        model.setRows({QStringLiteral("CustomName")}, {{QStringLiteral("张三")}, {QStringLiteral("户外用品店")}});
    }
    // Initialised before the constructor's body runs, which passes it to the model. The printer is
    // later given this same list, so model and printout agree on the columns.
    const QList<GridColumn> columns{GridColumn::text(QStringLiteral("CustomName"), QStringLiteral("客户"))};
    RecordTableModel model;
};

// Prints the grid from its preview, through the print dialog into pdf.
void printFromThePreview(const Grid &grid, const QString &pdf)
{
    WindowDriver<QDialog> dialogs(printingFromThePreview(pdf));
    GridPrinter::preview(nullptr, grid.model, grid.columns, QStringLiteral("客户"));
    // A failed QCOMPARE returns from this helper alone. The calling slot goes on to its own
    // checks, though the test is already marked as failed.
    QCOMPARE(dialogs.seen(), 2);
}

// A statistic's chart: a picture with a bar on it.
QImage chartPicture()
{
    QImage chart(400, 300, QImage::Format_RGB32);
    chart.fill(Qt::white);
    chart.setPixelColor(200, 150, Qt::red);
    return chart;
}

// The one paper listed is also the default, so there is a single paper the printing code can fall
// back to.
PaperCheck::Printer onlyPaper(const QString &printer, const PaperCheck::Paper &paper)
{
    PaperCheck::Printer out;
    out.name = printer;
    out.papers = {paper};
    out.defaultPaper = paper;
    return out;
}

} // namespace

// Lets addColumn() and QFETCH carry a Path in a QVariant. The macro has to stand at global scope,
// after the enum and before the first use.
Q_DECLARE_METATYPE(Path)

// What every printout shares: the Chinese face, text that reads back as typed in each font, and a
// word before a page goes onto paper the printer does not have.
class TestPrintouts : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { Prompt::setRecording(true); }
    // Runs before each data row too, so a count of prompts belongs to one row.
    void init() { Prompt::clearHistory(); }
    // Runs even when a check has failed and left the slot early, so neither setting reaches the
    // next row. A clearing line at the end of the slot would be skipped in that case.
    void cleanup()
    {
        GridPrinter::setPdfOutput({});
        Print::setPapersOf({});
    }

    // The PDF writer names 户's glyph in the SC face and 戸's in the JP face by the same radical.
    void twoFacesReadBackAsTyped_data()
    {
        QTest::addColumn<Path>("path");
        QTest::newRow("print form") << Path::Form;
        QTest::newRow("report") << Path::Report;
    }
    void twoFacesReadBackAsTyped()
    {
        QFETCH(Path, path);
        const QString pdf = m_dir.filePath(QStringLiteral("faces-%1.pdf").arg(int(path)));
        // GridPrinter holds the output file, but forms, reports and charts follow it as well.
        GridPrinter::setPdfOutput(pdf);
        if (path == Path::Form) {
            const PrintFormTemplate twoFaces = form({box(simplified, QStringLiteral("Noto Sans CJK SC"), 5),
                                                     box(japanese, QStringLiteral("Noto Sans CJK JP"), 25)});
            QCOMPARE(PrintFormPainter::print(nullptr, twoFaces, {{}}, QStringLiteral("两种字体")),
                     PrintFormPainter::Outcome::Printed);
        } else {
            const ReportTemplate twoFaces = report(QStringLiteral("<p style=\"font-family: 'Noto Sans CJK SC'\">") + simplified
                                                   + QStringLiteral("</p><p style=\"font-family: 'Noto Sans CJK JP'\">")
                                                   + japanese + QStringLiteral("</p>"));
            QString error;
            QVERIFY2(ReportPrinter::print(nullptr, twoFaces, {}, ReportPrinter::Mode::Print, QStringLiteral("两种字体"), &error),
                     qPrintable(error));
        }
        const QString fonts = pdfFonts(pdf);
        // Both faces must be in the file. If one had stood in for the other, the text could still
        // read back correctly without the case of two faces being tested.
        QVERIFY2(fonts.contains(QLatin1String("CJKsc")) && fonts.contains(QLatin1String("CJKjp")), qPrintable(fonts));
        const QString text = pdfText(pdf);
        const QString difference = readBackDifference(simplified + japanese, text);
        QVERIFY2(difference.isEmpty(), qPrintable(difference + text));
    }

    // Without a Chinese locale (the tests run under C.UTF-8) the system's fallback for Chinese is
    // the Japanese face.
    void chineseInTheSimplifiedFace_data()
    {
        QTest::addColumn<Path>("path");
        QTest::newRow("grid") << Path::Grid;
        QTest::newRow("print form in 宋体") << Path::Form;
    }
    void chineseInTheSimplifiedFace()
    {
        QFETCH(Path, path);
        // A precondition, not a result: under a Chinese locale the system's fallback could be the
        // right face by itself, and the test would pass without the program's help.
        QVERIFY(!QLocale::system().name().startsWith(QLatin1String("zh")));
        const QString pdf = m_dir.filePath(QStringLiteral("face-%1.pdf").arg(int(path)));
        if (path == Path::Grid) {
            Grid grid;
            QVERIFY(GridPrinter::printToPdf(grid.model, grid.columns, QStringLiteral("客户资料"), pdf));
        } else {
            GridPrinter::setPdfOutput(pdf);
            QCOMPARE(PrintFormPainter::print(nullptr, form({box(simplified, QStringLiteral("宋体"), 5)}),
                                             {{}}, QStringLiteral("宋体")),
                     PrintFormPainter::Outcome::Printed);
        }
        const QString difference = chineseFaceDifference(pdf);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // Every way onto paper asks the printer for its paper before it prints, and prints on one the
    // printer lists.
    void paperThePrinterLacks_data()
    {
        QTest::addColumn<Path>("path");
        QTest::addColumn<bool>("lettersOnly");
        QTest::addColumn<bool>("keepsA4"); // the driver refuses the page and keeps A4, listed or not
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSizeF>("paper"); // the page the job went out on
        const QString a4 = QStringLiteral("将用A4纸（210×297毫米）打印。");
        const QString letter = QStringLiteral("将用Letter纸（215.9×279.4毫米）打印。");
        // The same sheets turned on their side. Whatever paper replaces the wanted one, the
        // printout keeps its direction: the form of 120×60 goes across, the receipt of 80×200
        // upright.
        const QSizeF a4Across(297, 210);
        const QSizeF letterUp(215.9, 279.4);
        const QSizeF letterAcross(279.4, 215.9);
        // The prompt is made of two parts: the paper the printer lacks, in the size the printout
        // wanted, and the paper used in its place.
        QTest::newRow("receipt on A4") << Path::Report << false << false
                                       << QStringLiteral("打印机“办公室”没有80×200毫米的纸张，") + a4 << QSizeF(210, 297);
        QTest::newRow("form on A4") << Path::Form << false << false << QStringLiteral("打印机“办公室”没有120×60毫米的纸张，") + a4
                                    << a4Across;
        QTest::newRow("receipt on Letter, A4 kept")
            << Path::Report << true << true << QStringLiteral("打印机“办公室”没有80×200毫米的纸张，") + letter << letterUp;
        QTest::newRow("form on Letter, A4 kept")
            << Path::Form << true << true << QStringLiteral("打印机“办公室”没有120×60毫米的纸张，") + letter << letterAcross;
        QTest::newRow("grid on Letter") << Path::Grid << true << false
                                        << QStringLiteral("打印机“办公室”没有297×210毫米的纸张，") + letter << letterAcross;
        QTest::newRow("grid from the preview on Letter")
            << Path::PreviewedGrid << true << false << QStringLiteral("打印机“办公室”没有297×210毫米的纸张，") + letter
            << letterAcross;
        // No prompt is expected: the grid wants 297×210 and the printer lists 210×297, the same
        // sheet turned.
        QTest::newRow("grid on A4") << Path::Grid << false << false << QString() << a4Across;
        QTest::newRow("chart on Letter") << Path::Chart << true << false
                                         << QStringLiteral("打印机“办公室”没有297×210毫米的纸张，") + letter << letterAcross;
        QTest::newRow("chart from the preview on Letter")
            << Path::PreviewedChart << true << false << QStringLiteral("打印机“办公室”没有297×210毫米的纸张，") + letter
            << letterAcross;
        QTest::newRow("chart on A4") << Path::Chart << false << false << QString() << a4Across;
    }
    void paperThePrinterLacks()
    {
        QFETCH(Path, path);
        QFETCH(bool, lettersOnly);
        QFETCH(bool, keepsA4);
        QFETCH(QString, text);
        QFETCH(QSizeF, paper);
        const PaperCheck::Paper listed = lettersOnly ? PaperCheck::Paper{QStringLiteral("Letter"), {215.9, 279.4}}
                                                     : PaperCheck::Paper{QStringLiteral("A4"), {210, 297}};
        int asked = 0;
        int previewAsked = 0;
        // Answers in place of a printer. The function refers to this slot's locals, so it must not
        // be called once the slot has returned; cleanup() replaces it before another row prints.
        Print::setPapersOf([&](QPagedPaintDevice *device) {
            // The preview draws into a QPicture, whose paint engine has the type Picture; the job
            // itself is drawn on another kind of device. That tells the two sorts of question
            // apart.
            ++(device->paintEngine()->type() == QPaintEngine::Picture ? previewAsked : asked);
            // Changes the page while the printing code is asking. These rows still expect Letter
            // in the PDF, so the page has to be set from the answer; a size set before the
            // question would be lost here.
            if (keepsA4)
                device->setPageSize(QPageSize(QPageSize::A4));
            return onlyPaper(QStringLiteral("办公室"), listed);
        });
        // Named by the row's tag, since several rows share a path: Grid alone stands in two rows
        // that differ in the printer's paper.
        const QString pdf = m_dir.filePath(QStringLiteral("paper-%1.pdf").arg(QString::fromLatin1(QTest::currentDataTag())));
        Grid grid;
        switch (path) {
        case Path::Report: {
            GridPrinter::setPdfOutput(pdf);
            QString error;
            QVERIFY2(ReportPrinter::print(nullptr, report(QStringLiteral("<p>客户</p>")), {}, ReportPrinter::Mode::Print,
                                          QStringLiteral("小票"), &error),
                     qPrintable(error));
            break;
        }
        case Path::Form:
            GridPrinter::setPdfOutput(pdf);
            QCOMPARE(PrintFormPainter::print(nullptr, form({box(simplified, QStringLiteral("宋体"), 5)}), {{}},
                                             QStringLiteral("信封")),
                     PrintFormPainter::Outcome::Printed);
            break;
        case Path::Grid:
            QVERIFY(GridPrinter::printToPdf(grid.model, grid.columns, QStringLiteral("客户"), pdf));
            break;
        case Path::PreviewedGrid:
            printFromThePreview(grid, pdf);
            break;
        case Path::Chart: {
            GridPrinter::setPdfOutput(pdf);
            QString error;
            // With an output file set, no preview window opens and no driver is needed; the row
            // for the preview leaves the file unset and works the windows.
            QVERIFY2(Chart::printPreview(nullptr, chartPicture(), QStringLiteral("统计图"), &error), qPrintable(error));
            break;
        }
        case Path::PreviewedChart: {
            WindowDriver<QDialog> dialogs(printingFromThePreview(pdf));
            QVERIFY(Chart::printPreview(nullptr, chartPicture(), QStringLiteral("统计图")));
            QCOMPARE(dialogs.seen(), 2);
            break;
        }
        }
        QVERIFY(QFileInfo(pdf).size() > 0);
        // Once before the pages went out; the preview's own drawing asks too, to show that paper,
        // but goes onto no paper and says nothing.
        QCOMPARE(asked, 1);
        // Holds in both directions: the preview paths must have asked while drawing, and the
        // direct ones must not have drawn a preview at all.
        QCOMPARE(previewAsked > 0, path == Path::PreviewedGrid || path == Path::PreviewedChart);
        QCOMPARE(Prompt::history().size(), text.isEmpty() ? 0 : 1);
        if (!text.isEmpty()) {
            QCOMPARE(Prompt::lastText(), text);
        }
        // The size is measured in the finished file, so a prompt that names the right paper is not
        // enough if the page itself went out in another size.
        const QString difference = paperDifference(pdf, paper);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // A PDF file has every paper.
    void noWordForAFile()
    {
        const QString pdf = m_dir.filePath(QStringLiteral("file.pdf"));
        // No paper function is set here, unlike in the test above. The report still wants 80×200,
        // which would bring a prompt on a printer that lacks it.
        GridPrinter::setPdfOutput(pdf);
        QString error;
        QVERIFY2(ReportPrinter::print(nullptr, report(QStringLiteral("<p>客户</p>")), {}, ReportPrinter::Mode::Print,
                                      QStringLiteral("小票"), &error),
                 qPrintable(error));
        QVERIFY(QFileInfo(pdf).size() > 0);
        QVERIFY(Prompt::history().isEmpty());
    }

    // Every preview opens whole on the smallest screen, tall enough to show its page, with its print
    // button on the bar, not behind "»".
    void previewShowsAPageAndItsPrintButton_data()
    {
        QTest::addColumn<Path>("path");
        QTest::newRow("grid") << Path::Grid;
        QTest::newRow("bill") << Path::Report;
        QTest::newRow("waybill") << Path::Form;
    }
    void previewShowsAPageAndItsPrintButton()
    {
        QFETCH(Path, path);
        QString faults;
        // Faults are collected as text and checked after the preview has closed. A failing QVERIFY
        // in here would return before reject() and leave the preview open, with the call that
        // opened it still waiting.
        WindowDriver<QDialog> preview([&](QDialog *window) {
            // The driver calls this for dialogs in general; those that are not a print preview are
            // left alone.
            if (!window->inherits("QPrintPreviewDialog"))
                return;
            auto *bar = window->findChild<QToolBar *>();
            QAction *print = previewPrintAction(window);
            // A tool bar hides the buttons it has no room for and offers them behind its arrow, so
            // the action existing proves nothing; its widget has to be visible. With no print
            // action the button stays null and the wait below ends in a fault.
            QWidget *button = print ? bar->widgetForAction(print) : nullptr;
            // The bar lays itself out once shown.
            QTest::qWait(0);
            if (!QTest::qWaitFor([&] { return button && button->isVisible(); }, Patience::ms(5000)))
                faults += QStringLiteral("print hidden: bar %1 wide in a window %2 wide; ").arg(bar->width()).arg(window->width());
            // The frame is compared, title bar and borders included, with the part of the screen
            // left free for windows. One edge outside is a fault.
            const QRect area = window->screen()->availableGeometry();
            if (!area.contains(window->frameGeometry()))
                faults += QStringLiteral("window %1,%2 %3x%4 off the screen; ")
                              .arg(window->x())
                              .arg(window->y())
                              .arg(window->width())
                              .arg(window->height());
            if (window->height() <= 400)
                faults += QStringLiteral("a strip %1 px high; ").arg(window->height());
            // Closes the preview without printing, so that the call that opened it can return.
            window->reject();
        });
        Grid grid;
        switch (path) {
        case Path::Grid:
            GridPrinter::preview(nullptr, grid.model, grid.columns, QStringLiteral("客户"));
            break;
        case Path::Report:
            QVERIFY(ReportPrinter::print(nullptr, report(QStringLiteral("<p>客户</p>")), {}, ReportPrinter::Mode::Preview,
                                         QStringLiteral("送货单")));
            break;
        default:
            // Printed is the outcome expected of a preview that was shown, although the driver
            // closes it without printing.
            QCOMPARE(PrintFormPainter::preview(nullptr, form({box(simplified, QStringLiteral("宋体"), 5)}), {{}},
                                               QStringLiteral("快递单")),
                     PrintFormPainter::Outcome::Printed);
        }
        // Without this, a preview that never opened would leave the fault text empty and pass.
        QCOMPARE(preview.seen(), 1);
        QVERIFY2(faults.isEmpty(), qPrintable(faults));
    }
};

// Previews open on the smallest screen the program is made for, placed as the program places
// every window.
int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set first. The offscreen plugin reads its screen from the named file; the path is joined
    // from adjacent string literals when compiling.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" TAVOLI_TESTS_DIR "/app/screen-1024x768.json");
    QApplication app(argc, argv);
    // QTEST_MAIN would set this attribute too; a main() written by hand has to do it itself.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // Installed before the tests run, so that it is in place when the first preview opens.
    ShowHook::install();
    TestPrintouts test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_printouts.moc"
