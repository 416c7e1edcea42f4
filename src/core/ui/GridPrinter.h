#pragma once

#include "core/GridColumn.h"

#include <QList>
#include <QString>

class QWidget;
class RecordTableModel;

// Prints a grid's rows as a table, title on top, through the print preview.
namespace GridPrinter {

// title: the line above the table, none when empty. It also names the job in the print queue (and
// the PDF) and the preview, unless jobName does: a list printed without a title line still goes
// out under its window's name.
void preview(QWidget *parent, const RecordTableModel &model, const QList<GridColumn> &columns, const QString &title,
             const QString &jobName = {});
// The same pages into a PDF file; false when it could not be written.
bool printToPdf(const RecordTableModel &model, const QList<GridColumn> &columns, const QString &title,
                const QString &path, const QString &jobName = {});

// Test seam: while set, preview() writes this PDF instead of showing a dialog.
void setPdfOutput(const QString &path);
// The file set there, empty when printing goes to the printer; every printing window obeys it.
QString pdfOutput();

} // namespace GridPrinter
