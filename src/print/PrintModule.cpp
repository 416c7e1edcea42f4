// The print module: QtPrintSupport behind Print::Kit, opened through Print::kit() when something
// is first printed.
#include "core/ui/PrintKit.h"
#include "print/PdfToUnicode.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QPageLayout>
#include <QPaintEngine>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QToolBar>

#include <optional>
#include <utility>

namespace {

// A printer whose PDF, once written, reads back as the characters printed: the painter has
// closed the file before the printer goes.
class Printer : public QPrinter
{
public:
    explicit Printer(const Print::ReadBack &readBack) : QPrinter(QPrinter::HighResolution), m_readBack(readBack) {}
    ~Printer() override
    {
        if (outputFormat() == QPrinter::PdfFormat && !outputFileName().isEmpty())
            PdfToUnicode::mendFile(outputFileName(), m_readBack);
    }

private:
    Print::ReadBack m_readBack;
};

PaperCheck::Paper paperOf(const QPageSize &size)
{
    return {size.name(), size.size(QPageSize::Millimeter)};
}

bool samePaper(const QPageLayout &a, const QPageLayout &b)
{
    return a.pageSize().isEquivalentTo(b.pageSize()) && a.orientation() == b.orientation();
}

// The preview opens tall enough to show a page and as wide as its tool bar, within the screen, so
// that its print button is not hidden behind the bar's "»"; where the screen is narrower, print
// moves to the front of the bar.
void fitPreview(QPrintPreviewDialog &dialog)
{
    const QScreen *screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(), dialog.size());
    auto *bar = dialog.findChild<QToolBar *>();
    const QMargins margins = dialog.layout() ? dialog.layout()->contentsMargins() : QMargins();
    const int wanted = bar ? bar->sizeHint().width() + margins.left() + margins.right() : 0;
    // Its own size is a strip as high as its bar, the page in it a few per cent of its size; a
    // tenth of the height is left for the frame the window manager adds.
    dialog.resize(qMin(area.width(), qMax(wanted, area.width() * 3 / 4)), area.height() * 9 / 10);
    if (!bar || wanted <= area.width())
        return;
    const QString print = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    const QList<QAction *> actions = bar->actions();
    for (QAction *action : actions) {
        if (action->text() == print && action != actions.first()) {
            bar->removeAction(action);
            bar->insertAction(actions.first(), action);
            break;
        }
    }
}

class QtKit : public Print::Kit
{
public:
    QString defaultPrinter() override { return QPrinterInfo::defaultPrinter().printerName(); }

    std::unique_ptr<QPagedPaintDevice> printer(const Print::Job &job) override
    {
        auto printer = std::make_unique<Printer>(job.readBack);
        if (job.pdfPath.isEmpty()) {
            printer->setPrinterName(job.printerName);
        } else {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(job.pdfPath);
        }
        printer->setDocName(job.docName);
        printer->setFullPage(job.fullPage);
        return printer;
    }

    void preview(QWidget *parent, const QString &title, const Print::PrinterStep &setUp, const Print::PrinterStep &paint,
                 const Print::ReadBack &readBack) override
    {
        Printer printer(readBack);
        printer.setDocName(title);
        setUp(&printer);
        QPrintPreviewDialog dialog(&printer, parent);
        dialog.setWindowTitle(title);
        fitPreview(dialog);
        // The preview draws on the paper the job will use, which the printer then holds. The job
        // starts again from the page the preview started from, so that it tells the user of a
        // paper the printer lacks; unless the print dialog chose another paper.
        std::optional<std::pair<QPageLayout, QPageLayout>> previewed; // before and after drawing
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *target) {
            const QPaintEngine *engine = target->paintEngine();
            const bool previewing = engine && engine->type() == QPaintEngine::Picture;
            if (!previewing && previewed && samePaper(target->pageLayout(), previewed->second))
                target->setPageLayout(previewed->first);
            const QPageLayout before = target->pageLayout();
            paint(target);
            if (previewing)
                previewed = {before, target->pageLayout()};
        });
        dialog.exec();
    }

    bool choosePrinter(QWidget *parent, QPagedPaintDevice *printer) override
    {
        // Every printer handed out by printer() is a QPrinter.
        QPrintDialog dialog(static_cast<QPrinter *>(printer), parent);
        return dialog.exec() == QDialog::Accepted;
    }

    std::optional<PaperCheck::Printer> printerPapers(QPagedPaintDevice *device) override
    {
        const auto *printer = static_cast<QPrinter *>(device);
        if (printer->outputFormat() != QPrinter::NativeFormat || printer->printerName().isEmpty())
            return std::nullopt;
        const QPrinterInfo info = QPrinterInfo::printerInfo(printer->printerName());
        if (info.isNull())
            return std::nullopt;
        PaperCheck::Printer papers;
        papers.name = info.printerName();
        for (const QPageSize &size : info.supportedPageSizes())
            papers.papers << paperOf(size);
        papers.defaultPaper = paperOf(info.defaultPageSize());
        papers.customSizes = info.supportsCustomPageSizes();
        papers.minimumMm = info.minimumPhysicalPageSize().size(QPageSize::Millimeter);
        papers.maximumMm = info.maximumPhysicalPageSize().size(QPageSize::Millimeter);
        return papers;
    }
};

} // namespace

extern "C" Q_DECL_EXPORT Print::Kit *tavoliPrintKit()
{
    static QtKit kit;
    return &kit;
}
