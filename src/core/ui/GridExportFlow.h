#pragma once

#include "core/GridExporter.h"

#include <QList>
#include <QString>

class QWidget;

// The export button of a list window: the save dialog, the file written, the user told.
namespace GridExportFlow {

// The save dialog offering the kinds; the chosen name with its kind's extension, or empty when
// the user cancelled.
QString choosePath(QWidget *parent, const QList<GridExporter::Kind> &kinds, GridExporter::Kind *kind);

enum class Then { Report, OpenWorkbookAndReport };

// choosePath, then the columns written under the wait cursor; a failure is shown, a written
// file answered with "导出完成". True when a file was written.
bool run(QWidget *parent, const RecordTableModel &model, const QList<GridColumn> &columns,
         const QList<GridExporter::Kind> &kinds, const QString &sheetName = {}, Then then = Then::Report);

// Opens a written workbook in the desktop's program for it; without one, says where the file
// was written. False in that case.
bool openWorkbook(QWidget *parent, const QString &path);

} // namespace GridExportFlow
