/*
 * Turns a grid's model and columns into an HTML text document and sends it to the print preview or
 * into a PDF file. Both ways run the same steps, so their pages match: fill() builds the document,
 * setUp() chooses the page, paint() prints it. While pdfTarget holds a path, preview() hands its
 * work to printToPdf(); the path is shared by the whole process and stays until it is set to
 * empty.
 */
#include "GridPrinter.h"

#include "PrintKit.h"
#include "Prompt.h"
#include "core/GridExporter.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QTextDocument>

namespace GridPrinter {

namespace {

QString pdfTarget;

// The pages as one document, title on top as the printed list shows it.
void fill(QTextDocument &document, const RecordTableModel &model, const QList<GridColumn> &columns, const QString &title)
{
    QFont font = Print::withChineseFace(document.defaultFont());
    font.setPointSize(8);
    document.setDefaultFont(font);
    QString page = GridExporter::htmlPage(model, columns, title);
    // The heading goes in right after the literal body tag, so htmlPage() has to write that tag
    // bare, without attributes. Escaping keeps an ampersand or angle bracket in the title as plain
    // text.
    if (!title.isEmpty())
        page.replace(QStringLiteral("<body>"), QStringLiteral("<body><h3>") + title.toHtmlEscaped() + QStringLiteral("</h3>"));
    document.setHtml(page);
}

QString nameOf(const QString &title, const QString &jobName)
{
    return jobName.isEmpty() ? title : jobName;
}

void setUp(QPagedPaintDevice *printer)
{
    // Wide grids read better across the page.
    printer->setPageOrientation(QPageLayout::Landscape);
    printer->setPageSize(QPageSize(QPageSize::A4));
}

// On the paper the print dialog chose: the rows flow onto any page.
void paint(QWidget *parent, QPagedPaintDevice *printer, QTextDocument &document)
{
    Print::tellMissingPaper(parent, printer);
    document.print(printer);
}

} // namespace

void preview(QWidget *parent, const RecordTableModel &model, const QList<GridColumn> &columns, const QString &title,
             const QString &jobName)
{
    if (!pdfTarget.isEmpty()) {
        printToPdf(model, columns, title, pdfTarget, jobName);
        return;
    }
    QString error;
    Print::Kit *printing = Print::kit(&error);
    if (!printing) {
        Prompt::error(parent, error);
        return;
    }
    QTextDocument document;
    fill(document, model, columns, title);
    // The callback borrows document and parent by reference, so it is valid only until this
    // function returns.
    printing->preview(
        parent, nameOf(title, jobName), setUp, [&](QPagedPaintDevice *target) { paint(parent, target, document); },
        Print::readBackOf(document));
}

bool printToPdf(const RecordTableModel &model, const QList<GridColumn> &columns, const QString &title,
                const QString &path, const QString &jobName)
{
    Print::Kit *printing = Print::kit();
    if (!printing)
        return false;
    QTextDocument document;
    fill(document, model, columns, title);
    {
        // The block ends the printer's life before the size is read below, because the PDF is
        // complete only once its device is closed.
        Print::Job job;
        job.pdfPath = path;
        job.docName = nameOf(title, jobName);
        job.readBack = Print::readBackOf(document);
        const std::unique_ptr<QPagedPaintDevice> printer = printing->printer(job);
        setUp(printer.get());
        paint(nullptr, printer.get(), document);
    }
    // QFileInfo gives size 0 for a file that does not exist, so a missing and an empty file both
    // return false.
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
