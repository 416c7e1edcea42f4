// The print module: QtPrintSupport behind Print::Kit, opened through Print::kit() when something
// is first printed.
#include "core/ui/PrintKit.h"
#include "print/PdfToUnicode.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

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
        setUp(&printer);
        QPrintPreviewDialog dialog(&printer, parent);
        dialog.setWindowTitle(title);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                         [&](QPrinter *target) { paint(target); });
        dialog.exec();
    }

    bool choosePrinter(QWidget *parent, QPagedPaintDevice *printer) override
    {
        // Every printer handed out by printer() is a QPrinter.
        QPrintDialog dialog(static_cast<QPrinter *>(printer), parent);
        return dialog.exec() == QDialog::Accepted;
    }
};

} // namespace

extern "C" Q_DECL_EXPORT Print::Kit *tavoliPrintKit()
{
    static QtKit kit;
    return &kit;
}
