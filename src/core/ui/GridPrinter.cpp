#include "GridPrinter.h"

#include "core/GridExporter.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

namespace GridPrinter {

namespace {

QString pdfTarget;

void render(QPrinter *printer, const RecordTableModel &model, const QList<GridColumn> &columns, const QString &title)
{
    QTextDocument document;
    QFont font = document.defaultFont();
    font.setPointSize(8);
    document.setDefaultFont(font);
    QString page = GridExporter::htmlPage(model, columns, title);
    // The title above the table, as the printed list shows it.
    page.replace(QStringLiteral("<body>"), QStringLiteral("<body><h3>") + title.toHtmlEscaped() + QStringLiteral("</h3>"));
    document.setHtml(page);
    document.print(printer);
}

void setUp(QPrinter &printer)
{
    // Wide grids read better across the page.
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageSize(QPageSize(QPageSize::A4));
}

} // namespace

void preview(QWidget *parent, const RecordTableModel &model, const QList<GridColumn> &columns, const QString &title)
{
    if (!pdfTarget.isEmpty()) {
        printToPdf(model, columns, title, pdfTarget);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(title);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&](QPrinter *target) { render(target, model, columns, title); });
    dialog.exec();
}

bool printToPdf(const RecordTableModel &model, const QList<GridColumn> &columns, const QString &title,
                const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    render(&printer, model, columns, title);
    return QFileInfo(path).size() > 0;
}

void setPdfOutput(const QString &path)
{
    pdfTarget = path;
}

QString pdfOutput()
{
    return pdfTarget;
}

} // namespace GridPrinter
