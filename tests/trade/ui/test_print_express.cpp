/*
 * Drives the express waybill window and judges it by its prompts, by the files it leaves and by
 * the PDF it prints, read back with pdftotext and helpers. Before a test runs, a new fixture gets
 * a copy of the shipped sample form, and printing is pointed at a PDF in that fixture. The
 * printing tests choose the form, fill the window and click its print button, then look at what
 * came out. Two of them switch the direct PDF output off again, so that the same click goes
 * through the preview and the print dialog. The output path and the printer papers are shared by
 * the whole process, so they are put back after each test.
 */
#include "core/ui/CoreCommands.h"
#include "customers/ui/CustomerCommands.h"
#include "devices/ui/DeviceCommands.h"
#include "messaging/ui/MessagingCommands.h"
#include "trade/ui/TradeCommands.h"
#include "common/PrintFormTemplate.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/PrintKit.h"
#include "trade/Waybill.h"
#include "trade/ui/TFPrintExpress.h"
#include "customers/CategoryTree.h"
#include "customers/ui/CustomerListModel.h"
#include "customers/ui/TFSearchPerson.h"
#include "core/Sql.h"

#include "PrintedText.h"
#include "WindowDriver.h"
#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

// The box of the word on the first page, in millimetres.
QRectF wordBox(const QString &pdf, const QString &word)
{
    // The -bbox option writes an HTML list of words with their corners, -l 1 stops after the first
    // page, and the final dash sends the result to standard output.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-l"), QStringLiteral("1"), pdf,
                                             QStringLiteral("-")});
    // A missing pdftotext or a timeout gives a null rectangle, the same as a word not found;
    // callers check isValid().
    if (!text.waitForFinished(Patience::ms(30000)))
        return {};
    const QString html = QString::fromUtf8(text.readAllStandardOutput());
    static const QRegularExpression pattern(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    // pdftotext measures in points, 72 to the inch, while the form's boxes are in millimetres: 144
    // points become 50.8 mm.
    const double mm = 25.4 / 72.0;
    for (const QRegularExpressionMatch &m : pattern.globalMatch(html)) {
        // The whole word has to match, and the first match wins. A text that the page breaks into
        // two words is therefore not found.
        if (m.captured(5) == word)
            return QRectF(QPointF(m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm),
                          QPointF(m.captured(3).toDouble() * mm, m.captured(4).toDouble() * mm));
    }
    return {};
}

} // namespace

class TestPrintExpress : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;
    // Set anew for each test. Whether this file exists also tells if anything was printed at all.
    QString m_pdf;
    // Serves both as the file name of the form and as the text looked up in the window's form
    // list.
    const QString m_sample = QStringLiteral("示例快递单.xml");

private slots:
    void initTestCase()
    {
        // QtTest calls this slot once, before the first init(), so the commands are registered
        // once for the run and not again for each test.
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
        DeviceCommands::registerCommands();
        MessagingCommands::registerCommands();
        TradeCommands::registerCommands();
    }

    // Runs before each test and before each data row; if a check fails here, QtTest skips that
    // test's body.
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        // mkdir() returns false when the folder is already there, so this also requires a fixture
        // that starts without one. It comes before the copy because QFile::copy creates no
        // folders.
        QVERIFY(QDir(m_fixture->path()).mkdir(QStringLiteral("快递单")));
        // Tests work on this copy, so deletingTheChosenForm() removes it and not the shipped form.
        QVERIFY(QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/快递单/") + m_sample, Waybill::formPath(m_sample)));
        m_pdf = m_fixture->file(QStringLiteral("waybill.pdf"));
        GridPrinter::setPdfOutput(m_pdf);
    }

    // QtTest calls this after a failed test too, so a redirected output or a pretended printer
    // does not leak into the next one.
    void cleanup()
    {
        GridPrinter::setPdfOutput(QString());
        // The callback set by previewOnThePaperOfTheJob() refers to a local variable of that test,
        // so it has to be replaced before another test prints.
        Print::setPapersOf({});
        m_fixture.reset();
    }

    void shippedFormHasEveryField()
    {
        const auto form = PrintFormTemplate::load(Waybill::formPath(m_sample));
        QVERIFY(form);
        QStringList fields;
        for (const PrintFormBox &box : form->boxes) {
            fields << box.field;
            QVERIFY(box.x + box.width <= form->pageWidth && box.y + box.height <= form->pageHeight);
        }
        // The count catches an extra or repeated box, which the search by name below would let
        // through.
        QCOMPARE(fields.size(), 16);
        for (const QString &field : Waybill::fieldNames())
            QVERIFY2(fields.contains(field), qPrintable(field));
    }

    void recipientPrintsInItsBox_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("company");
        QTest::newRow("plain") << QStringLiteral("西湖路1号") << QStringLiteral("西湖茶庄");
        // CJK fonts draw these with the glyphs of radicals, which come first in the font.
        QTest::newRow("glyphs shared with radicals") << QStringLiteral("入户月日路1号") << QStringLiteral("金方手文客户部");
    }
    void recipientPrintsInItsBox()
    {
        QFETCH(QString, address);
        QFETCH(QString, company);
        TFPrintExpress window;
        auto *list = child<QComboBox>(&window, "CB_BillList");
        // Nothing is chosen at first, as the new fixture has no remembered form.
        QCOMPARE(list->currentIndex(), -1);
        list->setCurrentIndex(list->findText(m_sample));
        window.setReceiver(QStringLiteral("王小明"), QStringLiteral("杭州"), QStringLiteral("浙江"), QStringLiteral("杭州"),
                           address, company, QStringLiteral("0571-1234"), QStringLiteral("13900000000"));
        // With the PDF output set in init(), the job is written without a dialog, so no
        // WindowDriver is needed here.
        clickButton(&window, "bb_beginprepare");
        QVERIFY2(Prompt::history().isEmpty(), qPrintable(Prompt::lastText()));
        const auto form = PrintFormTemplate::load(Waybill::formPath(m_sample));
        QVERIFY(form);
        PrintFormBox box;
        for (const PrintFormBox &b : form->boxes) {
            if (b.field == QStringLiteral("sjrxm"))
                box = b;
        }
        const QRectF word = wordBox(m_pdf, QStringLiteral("王小明"));
        QVERIFY2(word.isValid(), "the name is not on the page");
        // One millimetre of tolerance on each side: a box from 40 to 70 mm accepts a word lying
        // between 39 and 71 mm.
        const QRectF area = QRectF(box.x, box.y, box.width, box.height).adjusted(-1, -1, 1, 1);
        QVERIFY2(area.contains(word), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(word.x()).arg(word.y()).arg(word.width()).arg(word.height())));
        // Found only if the number is printed in one piece on the first page.
        QVERIFY(wordBox(m_pdf, QStringLiteral("13900000000")).isValid());
        const QString text = pdfText(m_pdf);
        // An empty difference means that the window's fields were found in the PDF's text;
        // otherwise the message shows the difference followed by the whole text.
        const QString difference = readBackDifference(window.fieldTexts().join(u' '), text);
        QVERIFY2(difference.isEmpty(), qPrintable(difference + text));
    }

    // From the preview's print button through the print dialog, whose first printer offers its
    // own paper: the waybill still comes out on its form's paper, in the simplified Chinese face,
    // and goes to the queue under its form's name.
    void printedFromThePreviewOnItsPaper()
    {
        // Undoes the setting made in init(), so that the click opens the preview instead of
        // writing m_pdf.
        GridPrinter::setPdfOutput(QString());
        const QString pdf = m_fixture->file(QStringLiteral("previewed.pdf"));
        // Has to exist before the click, because both dialogs open and close within it, as the
        // count right after it shows.
        WindowDriver<QDialog> dialogs(printingFromThePreview(pdf));
        TFPrintExpress window;
        auto *list = child<QComboBox>(&window, "CB_BillList");
        list->setCurrentIndex(list->findText(m_sample));
        window.setReceiver(QStringLiteral("王小明"), QStringLiteral("杭州"), QStringLiteral("浙江"), QStringLiteral("杭州"),
                           QStringLiteral("入户路1号"), QStringLiteral("西湖茶庄"), QStringLiteral("0571-1234"),
                           QStringLiteral("13900000000"));
        clickButton(&window, "bb_beginprepare");
        // The preview and the print dialog it opens.
        QCOMPARE(dialogs.seen(), 2);
        QVERIFY2(Prompt::history().isEmpty(), qPrintable(Prompt::lastText()));
        QCOMPARE(pdfTitle(pdf), QStringLiteral("示例快递单"));
        const QString paper = paperDifference(pdf, QSizeF(230, 127));
        QVERIFY2(paper.isEmpty(), qPrintable(paper));
        const QString face = chineseFaceDifference(pdf);
        QVERIFY2(face.isEmpty(), qPrintable(face));
        const QString text = pdfText(pdf);
        const QString difference = readBackDifference(window.fieldTexts().join(u' '), text);
        QVERIFY2(difference.isEmpty(), qPrintable(difference + text));
    }

    // A default printer without the form's paper: the preview shows the paper the job goes out
    // on, turned as the job turns it, so the receiver's mobile is whole in both.
    void previewOnThePaperOfTheJob()
    {
        GridPrinter::setPdfOutput(QString());
        // Upright, Letter is 215.9 mm wide, too narrow for the form's 230 mm; turned, its 279.4 by
        // 215.9 mm hold the form's 230 by 127 mm.
        const PaperCheck::Paper letter{QStringLiteral("Letter"), {215.9, 279.4}};
        // Gives the same answer for whatever device is asked about: a printer whose only paper,
        // and default, is Letter.
        Print::setPapersOf([&](QPagedPaintDevice *) {
            PaperCheck::Printer printer;
            printer.name = QStringLiteral("办公室");
            printer.papers = {letter};
            printer.defaultPaper = letter;
            return std::optional(printer);
        });
        const QString pdf = m_fixture->file(QStringLiteral("letter.pdf"));
        const auto printing = printingFromThePreview(pdf);
        QRectF previewedMm;
        // Wraps the usual driver to note the preview's page first. fullRect() follows the page's
        // orientation and ignores the margins, so it can be compared with the PDF's page.
        WindowDriver<QDialog> dialogs([&](QDialog *window) {
            // Read before its print button sends the job through the same printer.
            if (auto *preview = qobject_cast<QPrintPreviewDialog *>(window))
                previewedMm = preview->printer()->pageLayout().fullRect(QPageLayout::Millimeter);
            // Both dialogs have to be passed on, or the preview would not be told to print and the
            // job would not be made.
            printing(window);
        });
        TFPrintExpress window;
        auto *list = child<QComboBox>(&window, "CB_BillList");
        list->setCurrentIndex(list->findText(m_sample));
        window.setReceiver(QStringLiteral("王小明"), QStringLiteral("杭州"), QStringLiteral("浙江"), QStringLiteral("杭州"),
                           QStringLiteral("西湖路1号"), QStringLiteral("西湖茶庄"), QStringLiteral("0571-1234"),
                           QStringLiteral("13900000000"));
        clickButton(&window, "bb_beginprepare");
        QCOMPARE(dialogs.seen(), 2);
        // Told once, when the job went.
        QCOMPARE(Prompt::history().size(), 1);
        QCOMPARE(Prompt::lastText(), QStringLiteral("打印机“办公室”没有230×127毫米的纸张，将用Letter纸（215.9×279.4毫米）打印。"));
        const QSizeF job = pdfPageMm(pdf);
        // Width and height are swapped against the paper's own size, so this passes only if the
        // job was turned.
        const QString across = paperDifference(pdf, QSizeF(279.4, 215.9));
        QVERIFY2(across.isEmpty(), qPrintable(across));
        // Compares the job's page with the page noted from the preview, so the two cannot differ
        // in size or direction.
        const QString previewed = paperDifference(pdf, previewedMm.size());
        QVERIFY2(previewed.isEmpty(), qPrintable(QStringLiteral("previewed on %1 x %2 mm, ").arg(previewedMm.width()).arg(previewedMm.height()) + previewed));
        const auto form = PrintFormTemplate::load(Waybill::formPath(m_sample));
        QVERIFY(form);
        QRectF mobileBox;
        for (const PrintFormBox &box : form->boxes) {
            if (box.field == QStringLiteral("sjrsj"))
                mobileBox = QRectF(box.x, box.y, box.width, box.height);
        }
        QVERIFY(mobileBox.isValid());
        // The form's box is checked against the previewed page, and further down the printed word
        // against the job's page; a box ending beyond 215.9 mm would fail on upright Letter.
        QVERIFY2(QRectF(QPointF(), previewedMm.size()).contains(mobileBox),
                 qPrintable(QStringLiteral("the mobile's box ends at %1 mm on a page %2 mm wide").arg(mobileBox.right()).arg(previewedMm.width())));
        const QRectF mobile = wordBox(pdf, QStringLiteral("13900000000"));
        QVERIFY2(mobile.isValid(), "the mobile is not on the page");
        QVERIFY2(QRectF(QPointF(), job).contains(mobile), qPrintable(QStringLiteral("the mobile ends at %1 mm").arg(mobile.right())));
    }

    void recipientTelephoneLength_data()
    {
        // The two lengths on either side of the limit: 30 still prints, 31 is refused.
        QTest::addColumn<int>("length");
        QTest::newRow("30 bytes") << 30;
        QTest::newRow("31 bytes") << 31;
    }

    void recipientTelephoneLength()
    {
        QFETCH(int, length);
        TFPrintExpress window;
        auto *list = child<QComboBox>(&window, "CB_BillList");
        list->setCurrentIndex(list->findText(m_sample));
        // Digits take one byte each, so the length in characters is also the length in bytes.
        child<QLineEdit>(&window, "cxTE_sjrdh")->setText(QString(length, u'8'));
        clickButton(&window, "bb_beginprepare");
        if (length > 30)
            QCOMPARE(Prompt::lastText(), QStringLiteral("收件人电话太长了，可能超出了打印长度，请检查。"));
        else
            QVERIFY(Prompt::history().isEmpty());
        // The refusal comes before printing, so the longer number must leave no PDF behind.
        QCOMPARE(QFile::exists(m_pdf), length <= 30);
    }

    void changedSenderIsRemembered()
    {
        {
            TFPrintExpress window;
            auto *list = child<QComboBox>(&window, "CB_BillList");
            list->setCurrentIndex(list->findText(m_sample));
            // Qt emits activated() only for a choice made by the user, not for setCurrentIndex(),
            // so the test emits it to have the form count as picked.
            emit list->activated(list->currentIndex());
            child<QLineEdit>(&window, "cxTE_fjrdz")->setText(QStringLiteral("中关村大街1号"));
            child<QLineEdit>(&window, "cxTE_fjrxm")->setText(QStringLiteral("李雷"));
            // Typing alone stores nothing; the sender's file appears with the print click.
            QVERIFY(!QFile::exists(Waybill::shipperPath()));
            clickButton(&window, "bb_beginprepare");
            QVERIFY(QFile::exists(Waybill::shipperPath()));
        }
        // The first window is already destroyed, so these values can only come from what it
        // stored.
        TFPrintExpress again;
        QCOMPARE(child<QLineEdit>(&again, "cxTE_fjrdz")->text(), QStringLiteral("中关村大街1号"));
        QCOMPARE(child<QLineEdit>(&again, "cxTE_fjrxm")->text(), QStringLiteral("李雷"));
        QCOMPARE(child<QComboBox>(&again, "CB_BillList")->currentText(), m_sample);
    }

    void aStoredFormThatIsGoneLeavesNoChoice()
    {
        // Remembers a form that has no file in the folder. The list then holds just the sample,
        // and the window must not fall back on it.
        Waybill::rememberForm(QStringLiteral("已删除.xml"));
        TFPrintExpress window;
        QCOMPARE(child<QComboBox>(&window, "CB_BillList")->count(), 1);
        QCOMPARE(child<QComboBox>(&window, "CB_BillList")->currentIndex(), -1);
        clickButton(&window, "bb_beginprepare");
        QCOMPARE(Prompt::lastText(), QStringLiteral("请选择快递单模板！"));
        QVERIFY(!QFile::exists(m_pdf));
    }

    void pickerHandsTheCustomerToItsWaybill()
    {
        // The new category's id is bound to the customer's NodeId below, so that the customer
        // belongs to an existing category.
        const int node = CategoryStore::add(Database::connection(), QStringLiteral("客户"), 0).lastInsertId.toInt();
        QVERIFY(Sql::exec(QStringLiteral("INSERT INTO S_CustomInfo (CustomId, NodeId, CustomName, CustomCity, CustomProvince, "
                                         "CompanyAddress, CustomCompany, ContactTel, mobileNo) VALUES (3, ?, '王五', '杭州', "
                                         "'浙江', '西湖路1号', '西湖茶庄', '0571-1', '139')"),
                          {node}));
        TFPrintExpress window;
        window.showSelectCustomer();
        QVERIFY(child<QWidget>(&window, "SB_SelectCustom")->isEnabled());
        TFSearchPerson::resetUnitState();
        TFSearchPerson picker(&window);
        QVERIFY2(picker.listModel()->rowCount() == 1, qPrintable(QString::number(picker.listModel()->rowCount())));
        picker.selectCustomer(QStringLiteral("3"));
        // The menu is never opened here, so its signal is emitted by hand to let the actions be
        // updated before isEnabled() is read.
        emit picker.findChild<QMenu *>(QStringLiteral("PM_list"))->aboutToShow();
        auto *express = picker.findChild<QAction *>(QStringLiteral("N_PrintExpress"));
        QVERIFY(express->isEnabled());
        express->trigger();
        // Skips the sender's fields; the rest come in the order of setReceiver()'s arguments, with
        // the city appearing twice.
        QCOMPARE(window.fieldTexts().mid(Waybill::senderFields),
                 (QStringList{QStringLiteral("王五"), QStringLiteral("杭州"), QStringLiteral("浙江"), QStringLiteral("杭州"),
                              QStringLiteral("西湖路1号"), QStringLiteral("西湖茶庄"), QStringLiteral("0571-1"),
                              QStringLiteral("139")}));
        QVERIFY(Prompt::history().isEmpty());
    }

    void deletingTheChosenForm()
    {
        TFPrintExpress window;
        // With no form chosen, the action only asks for one and deletes nothing.
        window.findChild<QAction *>(QStringLiteral("N_delete"))->trigger();
        QCOMPARE(Prompt::lastText(), QStringLiteral("请选择要删除的快递单模板！"));
        auto *list = child<QComboBox>(&window, "CB_BillList");
        list->setCurrentIndex(list->findText(m_sample));
        // The answer has to be set beforehand, because the question is asked while trigger() is
        // running.
        Prompt::setNextAnswer(Prompt::Yes);
        window.findChild<QAction *>(QStringLiteral("N_delete"))->trigger();
        QCOMPARE(Prompt::lastText(), QStringLiteral("删除完成。"));
        QCOMPARE(list->count(), 0);
        QVERIFY(!QFile::exists(Waybill::formPath(m_sample)));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below it; without
// that its meta-object code would be missing at link time.
QTEST_MAIN(TestPrintExpress)
#include "test_print_express.moc"
