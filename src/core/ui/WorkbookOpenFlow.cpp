/*
 * Carries out the steps of a workbook import: choosing the file, listing its sheets and reading
 * one. offerSheets relies on sheetNames, which does the warning, and turns an empty list into
 * false. Listing and reading each open a reader of their own, so no open workbook is kept between
 * the two.
 */
#include "WorkbookOpenFlow.h"

#include "FileDialog.h"
#include "Prompt.h"
#include "WaitCursor.h"
#include "core/WorkbookReader.h"

#include <QComboBox>

namespace WorkbookOpenFlow {

QString chooseFile(QWidget *parent)
{
    return FileDialog::getOpenFileName(parent, QStringLiteral("请选择要导入的Excel文件"), {},
                                       QStringLiteral("Excel文件 (*.xls);;Excel2007文件(*.xlsx)"));
}

bool offerSheets(QWidget *parent, const QString &file, QComboBox *sheets)
{
    // Emptied and disabled before the file is tried, so the early return leaves the box in that
    // state.
    sheets->clear();
    sheets->setEnabled(false);
    const QStringList names = sheetNames(parent, file);
    if (names.isEmpty())
        return false;
    sheets->addItems(names);
    sheets->setCurrentIndex(0);
    sheets->setEnabled(true);
    return true;
}

QStringList sheetNames(QWidget *parent, const QString &file)
{
    WorkbookReader reader(file);
    if (!reader.isOpen()) {
        Prompt::warn(parent, QStringLiteral("Error code:009"));
        Prompt::warn(parent, QStringLiteral("该文件不是Excel文件！"));
        return {};
    }
    if (reader.sheetNames().isEmpty()) {
        Prompt::warn(parent, QStringLiteral("Error code:008"));
        Prompt::warn(parent, QStringLiteral("该Excel文件太简化，请打开重新保存一下。\r\n或者在系统中重新导出。"));
    }
    // Also reached after the second pair of warnings, with an empty list, which callers take as
    // failure.
    return reader.sheetNames();
}

bool readSheet(const QString &file, const QString &sheet, QList<QStringList> *rows, QList<int> *rowNumbers,
               QString *error)
{
    // Restores the cursor when the function returns, on success and on failure alike.
    WaitCursor wait;
    WorkbookReader reader(file);
    if (reader.readSheet(sheet, rows, rowNumbers))
        return true;
    *error = reader.error();
    return false;
}

} // namespace WorkbookOpenFlow
