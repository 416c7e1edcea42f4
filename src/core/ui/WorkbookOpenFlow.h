#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QWidget;

// The first steps of every workbook import: the file opened, its sheets named, a sheet read.
namespace WorkbookOpenFlow {

// The open dialog offering .xls and .xlsx; empty when the user cancelled.
QString chooseFile(QWidget *parent);

// The sheets of the workbook; empty, with the user told why, when the file is no workbook or
// has no sheet.
QStringList sheetNames(QWidget *parent, const QString &file);
// The sheet box lists the sheets of the workbook, the first chosen; emptied and disabled, and
// false, when there are none.
bool offerSheets(QWidget *parent, const QString &file, QComboBox *sheets);

// The sheet's rows (and their sheet numbers) read under the wait cursor; false with the
// reader's reason in error.
bool readSheet(const QString &file, const QString &sheet, QList<QStringList> *rows, QList<int> *rowNumbers,
               QString *error);

} // namespace WorkbookOpenFlow
