#pragma once

#include "common/ReportTemplate.h"

#include <QString>

class QWidget;

// Prints a filled report of Report/ on a page of the template's size: in the print preview
// (zoom, print, page setup), through the print dialog, or straight to the default printer. While
// GridPrinter's PDF seam is set every mode writes that PDF instead, without a dialog.
namespace ReportPrinter {

enum class Mode { Preview, PrintWithDialog, Print };

// False with the reason when the report could not be printed; a cancelled dialog is no error.
bool print(QWidget *parent, const ReportTemplate &report, const ReportTemplate::Data &data, Mode mode,
           const QString &title, QString *error = nullptr);

} // namespace ReportPrinter
