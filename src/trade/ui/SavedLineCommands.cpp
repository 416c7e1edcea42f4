/*
 * Adds, changes or deletes one line of a stored sale. Adding and changing prepare the same dialog
 * and then judge it by its exec() result, whereas deleting asks first and goes straight to the
 * database. The return value tells the caller whether there is anything to reload.
 */
#include "SavedLineCommands.h"

#include "TFModiSaleDetail.h"
#include "common/Clock.h"
#include "core/Database.h"
#include "core/ui/Prompt.h"
#include "trade/SavedSaleLines.h"

namespace SavedLineCommands {

int appendLine(QWidget *editor, const QString &saleNo, int priceMode)
{
    TFModiSaleDetail window(editor);
    window.setPriceMode(priceMode);
    window.setWindowTitle(QStringLiteral("追加销售商品"));
    window.addLine(saleNo);
    // Closing the window in any way but Stored gives 0.
    return window.exec() == TFModiSaleDetail::Stored ? window.savedLineId() : 0;
}

bool changeLine(QWidget *editor, int saleSlaveId, int priceMode)
{
    TFModiSaleDetail window(editor);
    window.setPriceMode(priceMode);
    window.setWindowTitle(QStringLiteral("修改已销售商品"));
    // The line has to be loaded before exec(); otherwise the window would open without one.
    if (!window.editLine(QString::number(saleSlaveId)))
        return false;
    return window.exec() == TFModiSaleDetail::Stored;
}

bool deleteLine(QWidget *editor, int saleSlaveId)
{
    if (Prompt::ask(editor, QStringLiteral("确定要删除该条记录？")) != Prompt::Yes)
        return false;
    const auto deleted = SavedSaleLines::deleteLine(Database::connection(), saleSlaveId, Clock::today());
    if (!deleted) {
        Prompt::error(editor, QStringLiteral("删除出错。\n\r\n\r") + deleted.error);
        return false;
    }
    Prompt::info(editor, QStringLiteral("删除完成，库存改变。"));
    return true;
}

} // namespace SavedLineCommands
