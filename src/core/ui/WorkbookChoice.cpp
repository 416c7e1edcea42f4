/*
 * Keeps track of the file and sheet an import window holds and drives the reading of them. open
 * drops the old choice, fills the sheet box and reads the first sheet; later changes in the box
 * lead to readCurrent again. The results go out through the three callbacks, and the sheet counts
 * as held only once the window has accepted its cells.
 */
#include "WorkbookChoice.h"

#include "Prompt.h"
#include "WorkbookOpenFlow.h"

#include <QComboBox>
#include <QSignalBlocker>

WorkbookChoice::WorkbookChoice(QWidget *window, QComboBox *sheets, Take take, Failed failed, Clear clear)
    : QObject(window),
      m_window(window),
      m_sheets(sheets),
      m_take(std::move(take)),
      m_failed(std::move(failed)),
      m_clear(std::move(clear))
{
    connect(m_sheets, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_file.isEmpty())
            readCurrent();
    });
}

void WorkbookChoice::chooseFile()
{
    const QString file = WorkbookOpenFlow::chooseFile(m_window);
    if (!file.isEmpty())
        open(file);
}

void WorkbookChoice::open(const QString &file)
{
    forget();
    // While the file is empty, changes in the box read nothing, so a file that fails to open
    // cannot bring the earlier one back.
    m_file.clear();
    {
        // Filling the box changes its index. The signal is held back so that the first sheet is
        // read once, by the call below.
        const QSignalBlocker quiet(m_sheets);
        if (!WorkbookOpenFlow::offerSheets(m_window, file, m_sheets))
            return;
    }
    m_file = file;
    readCurrent();
}

void WorkbookChoice::readCurrent()
{
    if (m_file.isEmpty() || m_sheets->currentIndex() < 0)
        return;
    Cells cells;
    cells.sheet = m_sheets->currentText();
    QString failure;
    if (!WorkbookOpenFlow::readSheet(m_file, cells.sheet, &cells.rows, &cells.rowNumbers, &failure)) {
        // Only the sheet is given up; m_file stays, so the user can pick another sheet of the same
        // workbook.
        forget();
        m_failed(failure);
        return;
    }
    if (!m_take(cells)) {
        forget();
        return;
    }
    m_sheet = cells.sheet;
    m_taken = true;
}

void WorkbookChoice::forget()
{
    m_sheet.clear();
    m_taken = false;
    m_clear();
}

WorkbookChoice::Failed WorkbookChoice::warnCannotOpen(QWidget *window)
{
    return [window](const QString &reason) {
        Prompt::warn(window, QStringLiteral("打开Excel文件失败。\n\r请确定该Excel文件是否有效，并检查工作表名是否为sheet1")
                                 + QStringLiteral("\r\n\r\n") + reason);
    };
}
