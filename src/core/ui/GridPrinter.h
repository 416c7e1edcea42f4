#pragma once

#include "core/GridColumn.h"

#include <QList>
#include <QString>

class QWidget;
class RecordTableModel;

// Prints a grid's rows as a table, title on top, through the print preview.
namespace GridPrinter {

void preview(QWidget *parent, const RecordTableModel &model, const QList<GridColumn> &columns, const QString &title);
// The same pages into a PDF file; false when it could not be written.
bool printToPdf(const RecordTableModel &model, const QList<GridColumn> &columns, const QString &title,
                const QString &path);

// Test seam: while set, preview() writes this PDF instead of showing a dialog.
void setPdfOutput(const QString &path);
// The file set there, empty when printing goes to the printer; every printing window obeys it.
QString pdfOutput();

} // namespace GridPrinter
