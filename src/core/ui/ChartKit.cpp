/*
 * Gives access to the chart module and prints finished chart images. printPreview opens a preview
 * or, when GridPrinter names a PDF path, writes that file; both ways share setUp and paint, so the
 * page layout is the same.
 */
#include "ChartKit.h"

#include "GridPrinter.h"
#include "PrintKit.h"
#include "common/HelperModule.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

namespace Chart {

namespace {

void setUp(QPagedPaintDevice *printer)
{
    printer->setPageOrientation(QPageLayout::Landscape);
    printer->setPageSize(QPageSize(QPageSize::A4));
}

// On a paper the printer lists, as every printout: the preview shows the page the job gets.
void paint(QWidget *parent, QPagedPaintDevice *printer, const QImage &chart)
{
    Print::tellMissingPaper(parent, printer);
    QPainter painter(printer);
    const QRect page = painter.viewport();
    // The image grows or shrinks to the page and sits at the top, centred across. A 600 x 600
    // chart on a 1000 x 700 page becomes 700 x 700 with 150 free on either side.
    QSize fitted = chart.size().scaled(page.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint(page.x() + (page.width() - fitted.width()) / 2, page.y()), fitted), chart);
}

} // namespace

Kit *kit(QString *error)
{
    // One module object serves the whole run. The cast relies on the factory returning a
    // Chart::Kit.
    static HelperModule module(moduleName, factoryName, "统计图");
    return static_cast<Kit *>(module.object(error));
}

bool printPreview(QWidget *parent, const QImage &chart, const QString &title, QString *error)
{
    Print::Kit *printing = Print::kit(error);
    if (!printing)
        return false;
    const QString pdf = GridPrinter::pdfOutput();
    if (pdf.isEmpty()) {
        // The chart is an image: its PDF holds no text to read back.
        printing->preview(parent, title, setUp, [&](QPagedPaintDevice *printer) { paint(parent, printer, chart); }, {});
        return true;
    }
    {
        Print::Job job;
        job.pdfPath = pdf;
        job.docName = title;
        const std::unique_ptr<QPagedPaintDevice> printer = printing->printer(job);
        setUp(printer.get());
        paint(parent, printer.get(), chart);
    }
    // The printer is destroyed at the end of the block above, before the file is measured. A
    // missing file also has size 0.
    if (QFileInfo(pdf).size() == 0) {
        if (error)
            *error = QStringLiteral("无法写入文件：") + pdf;
        return false;
    }
    return true;
}

} // namespace Chart
