#include "ReportPrinter.h"

#include "GridPrinter.h"
#include "PrintKit.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QScreen>
#include <QTextDocument>

namespace ReportPrinter {

namespace {

constexpr double marginMm = 5;

QPageLayout layoutOf(const QSizeF &pageMm)
{
    return QPageLayout(QPageSize(pageMm, QPageSize::Millimeter), QPageLayout::Portrait,
                       QMarginsF(marginMm, marginMm, marginMm, marginMm), QPageLayout::Millimeter);
}

// A page size of its own keeps QTextDocument from adding its 2 cm margins and page numbers; it is
// laid out at the screen's resolution and scaled onto the printer's page.
void fitTo(QTextDocument &document, const QPageLayout &layout)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96;
    const QRectF area = layout.paintRect(QPageLayout::Inch);
    document.setPageSize(QSizeF(area.width() * dpi, area.height() * dpi));
}

// The template's page is set again at every print: the print dialog puts the paper of the printer
// it chose (US Letter for a PDF file) onto the page, and a bill goes on the paper of its template.
void paint(QWidget *parent, QPagedPaintDevice *printer, QTextDocument &document, const QSizeF &pageMm)
{
    printer->setPageLayout(layoutOf(pageMm));
    Print::tellMissingPaper(parent, printer, pageMm);
    fitTo(document, printer->pageLayout());
    document.print(printer);
}

} // namespace

bool print(QWidget *parent, const ReportTemplate &report, const ReportTemplate::Data &data, Mode mode,
           const QString &title, QString *error)
{
    QString reason;
    Print::Kit *printing = Print::kit(&reason);
    if (!printing) {
        if (error)
            *error = reason;
        return false;
    }
    const QSizeF pageMm = report.pageSizeMm();
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setHtml(report.render(data));
    Print::Job job;
    job.docName = title;
    job.pdfPath = GridPrinter::pdfOutput();
    job.readBack = Print::readBackOf(document);
    if (job.pdfPath.isEmpty() && mode == Mode::Preview) {
        printing->preview(
            parent, title, [&](QPagedPaintDevice *printer) { printer->setPageLayout(layoutOf(pageMm)); },
            [&](QPagedPaintDevice *printer) { paint(parent, printer, document, pageMm); }, job.readBack);
        return true;
    }
    if (job.pdfPath.isEmpty()) {
        job.printerName = printing->defaultPrinter();
        if (job.printerName.isEmpty() && mode == Mode::Print) {
            if (error)
                *error = QStringLiteral("没有默认打印机。");
            return false;
        }
    }
    const std::unique_ptr<QPagedPaintDevice> printer = printing->printer(job);
    printer->setPageLayout(layoutOf(pageMm));
    if (job.pdfPath.isEmpty() && mode == Mode::PrintWithDialog && !printing->choosePrinter(parent, printer.get()))
        return true;
    paint(parent, printer.get(), document, pageMm);
    if (!job.pdfPath.isEmpty() && QFileInfo(job.pdfPath).size() == 0) {
        if (error)
            *error = QStringLiteral("无法写入文件：") + job.pdfPath;
        return false;
    }
    return true;
}

} // namespace ReportPrinter
