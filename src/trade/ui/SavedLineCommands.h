#pragma once

#include <QString>

class QWidget;

// The three commands of the sale editor's lines popup on a saved sale. Each stores its change
// at once; the editor then reloads its lines and goes to the line returned.
namespace SavedLineCommands {

// 追加销售商品: the line window in add mode. The new line's SaleSlaveID, 0 when none was stored.
int appendLine(QWidget *editor, const QString &saleNo, int priceMode);
// 修改已销售商品: the line window on that line. True when the line was stored.
bool changeLine(QWidget *editor, int saleSlaveId, int priceMode);
// 删除已销售商品: asks "确定要删除该条记录？" and deletes the line. True when it was deleted.
bool deleteLine(QWidget *editor, int saleSlaveId);

} // namespace SavedLineCommands
