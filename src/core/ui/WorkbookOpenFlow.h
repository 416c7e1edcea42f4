#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// The first steps of every workbook import: the file opened, its sheets named, a sheet read.
namespace WorkbookOpenFlow {

// The sheets of the workbook; empty, with the user told why, when the file is no workbook or
// has no sheet.
QStringList sheetNames(QWidget *parent, const QString &file);

// The sheet's rows (and their sheet numbers) read under the wait cursor; false with the
// reader's reason in error.
bool readSheet(const QString &file, const QString &sheet, QList<QStringList> *rows, QList<int> *rowNumbers,
               QString *error);

} // namespace WorkbookOpenFlow
