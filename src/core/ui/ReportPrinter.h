#pragma once

#include "common/ReportTemplate.h"

#include <QString>

class QWidget;

// Prints a filled report of Report/ on a page of the template's size: in the print preview
// (zoom, print, page setup), through the print dialog, or straight to the default printer. While
// GridPrinter's PDF seam is set every mode writes that PDF instead, without a dialog.
namespace ReportPrinter {

enum class Mode { Preview, PrintWithDialog, Print };

// The message when a report's template is not beside the program.
inline QString missingReportText() { return QStringLiteral("不存在报表文件，请到官方网站下载完整版软件安装到原目录。"); }

// False with the reason when the report could not be printed; a cancelled dialog is no error.
bool print(QWidget *parent, const ReportTemplate &report, const ReportTemplate::Data &data, Mode mode,
           const QString &title, QString *error = nullptr);

} // namespace ReportPrinter
