/*
 * Turns form templates, measured in millimetres, into printed pages. print() and the preview's
 * callback both go through paintPages, which sets the page, settles the paper and calls paintPage
 * for each set of values. paintPage itself needs only a painter and a scale. The read-back map is
 * built beforehand from the same box texts and fonts, so a change to either must reach both paths.
 */
#include "PrintFormPainter.h"

#include "GridPrinter.h"
#include "PrintKit.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

namespace PrintFormPainter {

namespace {

QRectF boxRect(const PrintFormBox &box, double dotsPerMm)
{
    return {box.x * dotsPerMm, box.y * dotsPerMm, box.width * dotsPerMm, box.height * dotsPerMm};
}

QFont boxFont(const PrintFormBox &box, double dotsPerMm)
{
    // The size counts 72 to the inch: 12 at 300 dpi (11.81 dots to the millimetre) is 4.23 mm, so
    // 50 pixels. At least 1, as Qt refuses a pixel size of zero.
    QFont font = Print::withChineseFace(QFont(box.font));
    // Sized in the page's own measure, so the preview and the printer agree.
    font.setPixelSize(qMax(1, qRound(box.size * 25.4 / 72.0 * dotsPerMm)));
    return font;
}

} // namespace

void paintPage(QPainter &painter, const PrintFormTemplate &form, const QHash<QString, QString> &values,
               double dotsPerMm, bool frames)
{
    painter.save();
    for (const PrintFormBox &box : form.boxes) {
        const QRectF rect = boxRect(box, dotsPerMm);
        // Drawn before the text is looked at, so that empty boxes show their frame too. Pen width
        // 0 stays one pixel wide at any scale.
        if (frames) {
            painter.setPen(QPen(Qt::gray, 0, Qt::DashLine));
            painter.drawRect(rect);
        }
        const QString text = PrintFormTemplate::textOf(box, values);
        if (text.isEmpty())
            continue;
        painter.setPen(Qt::black);
        painter.setFont(boxFont(box, dotsPerMm));
        if (box.pitch <= 0) {
            painter.drawText(rect, int(box.alignment) | Qt::TextSingleLine, text);
            continue;
        }
        // With a pitch each character is centred in its own cell, to meet preprinted squares: at x
        // 20 and pitch 5 the cells start at 20, 25 and 30 mm. The box's alignment is not used
        // here.
        const double cell = box.pitch * dotsPerMm;
        for (int i = 0; i < text.size(); ++i) {
            const QRectF square(rect.left() + i * cell, rect.top(), cell, rect.height());
            painter.drawText(square, Qt::AlignCenter, text.at(i));
        }
    }
    painter.restore();
}

namespace {

// The form's page, origin at the paper's corner.
void setUp(QPagedPaintDevice *printer, const PrintFormTemplate &form)
{
    const QSizeF size(form.pageWidth, form.pageHeight);
    QPageLayout layout(QPageSize(size, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF());
    // In this mode the origin is the paper's corner, which the box positions count from.
    layout.setMode(QPageLayout::FullPageMode);
    printer->setPageLayout(layout);
}

// The form's page is set again at every print: the print dialog of the preview puts the paper of
// the printer it chose onto the page, and a waybill goes on the paper of its form.
bool paintPages(QWidget *parent, QPagedPaintDevice *printer, const PrintFormTemplate &form,
                const QList<QHash<QString, QString>> &pages)
{
    setUp(printer, form);
    // Comes after setUp, whose page it may replace, and before painting begins. The form's size is
    // passed because the printer may have kept another page than the one just set.
    Print::tellMissingPaper(parent, printer, QSizeF(form.pageWidth, form.pageHeight));
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    const double dotsPerMm = printer->logicalDpiX() / 25.4;
    for (int i = 0; i < pages.size(); ++i) {
        // Called only between pages, so that no blank page follows the last.
        if (i > 0 && !printer->newPage())
            return false;
        paintPage(painter, form, pages.at(i), dotsPerMm);
    }
    return painter.end();
}

Print::ReadBack readBackOf(const PrintFormTemplate &form, const QList<QHash<QString, QString>> &pages)
{
    QList<Print::Drawn> drawn;
    for (const QHash<QString, QString> &values : pages) {
        // The scale of 1 does no harm, as a font's glyphs do not depend on its size. Near sizes
        // even fall together, 11 and 12 both giving 4 pixels, which saves layouts.
        for (const PrintFormBox &box : form.boxes)
            drawn.append({PrintFormTemplate::textOf(box, values), boxFont(box, 1)});
    }
    return Print::readBackOf(drawn);
}

} // namespace

Outcome print(QWidget *parent, const PrintFormTemplate &form, const QList<QHash<QString, QString>> &pages,
              const QString &jobName)
{
    Print::Kit *printing = Print::kit();
    if (!printing)
        return Outcome::Failed;
    Print::Job job;
    job.pdfPath = GridPrinter::pdfOutput();
    // The default printer is looked up only without a PDF path, so writing a PDF works where no
    // printer exists.
    if (job.pdfPath.isEmpty()) {
        job.printerName = printing->defaultPrinter();
        if (job.printerName.isEmpty())
            return Outcome::NoPrinter;
    }
    job.docName = jobName;
    job.fullPage = true;
    job.readBack = readBackOf(form, pages);
    const std::unique_ptr<QPagedPaintDevice> printer = printing->printer(job);
    // The job ends when printer is destroyed on return, after the outcome is settled: Printed
    // means that the painting succeeded.
    return paintPages(parent, printer.get(), form, pages) ? Outcome::Printed : Outcome::Failed;
}

Outcome preview(QWidget *parent, const PrintFormTemplate &form, const QList<QHash<QString, QString>> &pages,
                const QString &title)
{
    if (!GridPrinter::pdfOutput().isEmpty())
        return print(parent, form, pages, title);
    Print::Kit *printing = Print::kit();
    if (!printing)
        return Outcome::Failed;
    // The lambdas hold references to the caller's form and pages, which works because the preview
    // is modal and returns only when closed.
    printing->preview(
        parent, title, [&](QPagedPaintDevice *printer) { setUp(printer, form); },
        [&](QPagedPaintDevice *printer) { paintPages(parent, printer, form, pages); }, readBackOf(form, pages));
    // Says only that the preview ran; whether the user printed from it, or a page failed to paint,
    // is not passed back.
    return Outcome::Printed;
}

} // namespace PrintFormPainter
