/*
 * Takes a grid's rows from the user's choice of a file name to a written file and a closing
 * message. run gets name and kind from choosePath, writes, then shows the failure or reports
 * success, opening a workbook first where that was asked for. Its result tells whether a file was
 * written, not whether it could be opened.
 */
#include "GridExportFlow.h"

#include "FileDialog.h"
#include "Prompt.h"
#include "ShellOpen.h"
#include "WaitCursor.h"

#include <QDir>

namespace GridExportFlow {

QString choosePath(QWidget *parent, const QList<GridExporter::Kind> &kinds, GridExporter::Kind *kind)
{
    QString filter;
    const QString chosen = FileDialog::getSaveFileName(parent, QStringLiteral("导出文件"), {},
                                                       GridExporter::fileFilter(kinds), &filter);
    if (chosen.isEmpty())
        return {};
    *kind = GridExporter::kindOfChoice(chosen, filter, kinds);
    return GridExporter::withExtension(chosen, *kind);
}

bool run(QWidget *parent, const RecordTableModel &model, const QList<GridColumn> &columns,
         const QList<GridExporter::Kind> &kinds, const QString &sheetName, Then then)
{
    GridExporter::Kind kind = GridExporter::Kind::Workbook;
    const QString path = choosePath(parent, kinds, &kind);
    if (path.isEmpty())
        return false;
    // Declared outside the block so that the result outlives the wait cursor, which ends before
    // any message is shown.
    GridExporter::Result written;
    {
        WaitCursor wait;
        written = GridExporter::write(model, columns, kind, path, sheetName);
    }
    if (!written.ok) {
        Prompt::error(parent, written.error);
        return false;
    }
    // When openWorkbook returns false it has already told the user where the file lies, so the
    // second message is left out; the file exists, hence true.
    if (then == Then::OpenWorkbookAndReport && kind == GridExporter::Kind::Workbook && !openWorkbook(parent, written.path))
        return true;
    Prompt::info(parent, QStringLiteral("导出完成"));
    return true;
}

bool openWorkbook(QWidget *parent, const QString &path)
{
    if (ShellOpen::openFile(path))
        return true;
    // The file is there: only the program to show it is missing.
    Prompt::info(parent, QStringLiteral("导出完成，文件保存在：\n") + QDir::toNativeSeparators(path)
                             + QStringLiteral("\n\n本机没有能打开Excel文件的程序。"));
    return false;
}

} // namespace GridExportFlow
