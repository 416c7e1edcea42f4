/*
 * Lists the sheet names of a workbook, or shows a code and then an explanation and returns
 * nothing. Callers need to test only the optional, because a workbook without sheets also gives
 * nothing rather than an empty list.
 */
#include "core/ui/WorkbookPrompts.h"
#include "core/WorkbookReader.h"
#include "core/ui/Prompt.h"

namespace WorkbookPrompts {

std::optional<QStringList> sheetNames(QWidget *owner, const QString &file)
{
    WorkbookReader reader(file);
    if (!reader.isOpen()) {
        Prompt::warn(owner, QStringLiteral("Error code:009"));
        Prompt::warn(owner, QStringLiteral("该文件不是Excel文件！"));
        return std::nullopt;
    }
    if (reader.sheetNames().isEmpty()) {
        Prompt::warn(owner, QStringLiteral("Error code:008"));
        Prompt::warn(owner, QStringLiteral("该Excel文件太简化，请打开重新保存一下。\r\n或者在系统中重新导出。"));
        return std::nullopt;
    }
    return reader.sheetNames();
}

} // namespace WorkbookPrompts
