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

void setUp(QPagedPaintDevice *printer, const QSizeF &pageMm)
{
    printer->setPageLayout(QPageLayout(QPageSize(pageMm, QPageSize::Millimeter), QPageLayout::Portrait,
                                       QMarginsF(marginMm, marginMm, marginMm, marginMm), QPageLayout::Millimeter));
}

void paint(QPagedPaintDevice *printer, const QString &html)
{
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setHtml(html);
    // A page size of its own keeps QTextDocument from adding its 2 cm margins and page numbers;
    // it is laid out at the screen's resolution and scaled onto the printer's page.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96;
    const QRectF area = printer->pageLayout().paintRect(QPageLayout::Inch);
    document.setPageSize(QSizeF(area.width() * dpi, area.height() * dpi));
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
    const QString html = report.render(data);
    const QSizeF pageMm = report.pageSizeMm();
    Print::Job job;
    job.docName = title;
    job.pdfPath = GridPrinter::pdfOutput();
    if (job.pdfPath.isEmpty() && mode == Mode::Preview) {
        printing->preview(
            parent, title, [&](QPagedPaintDevice *printer) { setUp(printer, pageMm); },
            [&](QPagedPaintDevice *printer) { paint(printer, html); });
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
    setUp(printer.get(), pageMm);
    if (job.pdfPath.isEmpty() && mode == Mode::PrintWithDialog && !printing->choosePrinter(parent, printer.get()))
        return true;
    paint(printer.get(), html);
    if (!job.pdfPath.isEmpty() && QFileInfo(job.pdfPath).size() == 0) {
        if (error)
            *error = QStringLiteral("无法写入文件：") + job.pdfPath;
        return false;
    }
    return true;
}

} // namespace ReportPrinter
