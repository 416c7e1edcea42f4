/*
 * Supplies contact-record grids with their row model, a confirmed deletion and an SMS composer.
 * The model marks rows whose isDone is false and uses CHistoryID as its key; deleteSelected reads
 * that key back from the selected rows, so it needs a grid whose model is keyed by the record id.
 */
#include "HistoryGrids.h"

#include "core/Database.h"
#include "core/Sql.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "customers/ContactHistory.h"
#include "messaging/ui/TFSendOneSms.h"

#include <QLineEdit>

namespace HistoryGrids {

GridColumn textColumn(const char *field, const char16_t *title)
{
    return GridColumn::text(QString::fromLatin1(field), QString::fromUtf16(title));
}

RecordsModel::RecordsModel(QObject *parent)
    : MarkedRowModel(parent)
{
    setKeyField(QStringLiteral("CHistoryID"));
    setMarked([](const MarkedRowModel &m, int row) { return !DbValue::toBool(m.value(row, QStringLiteral("isDone"))); });
}

// Blanks a repeated value for display only; other roles still go to the base class. The comparison
// uses displayText, not this method's own result, so three equal days in a row show one and two
// blanks; against the blanked row above, the third would show again.
QVariant RecordsModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DisplayRole && index.row() > 0 && !m_unrepeated.isEmpty()
        && column(index.column()).field.compare(m_unrepeated, Qt::CaseInsensitive) == 0) {
        const QString text = displayText(index.row(), index.column());
        if (text == displayText(index.row() - 1, index.column()))
            return QString();
    }
    return MarkedRowModel::data(index, role);
}

bool deleteSelected(QWidget *parent, GridView *grid)
{
    const RecordTableModel *model = grid->recordModel();
    if (grid->currentRecordRow() < 0)
        return false;
    const QList<int> rows = grid->selectedRecordRows();
    if (rows.isEmpty())
        return false;
    if (Prompt::ask(parent, QStringLiteral("确定要删除所选记录吗？")) != Prompt::Yes)
        return false;
    QList<int> ids;
    for (int row : rows)
        ids << model->keyOf(row).toInt();
    const SqlResult removed = ContactHistory::remove(Database::connection(), ids);
    if (!removed) {
        Prompt::error(parent, removed.error, QStringLiteral("警告"));
        return false;
    }
    return true;
}

void sendSms(QWidget *owner, const RecordTableModel *model, const QList<int> &rows)
{
    QStringList mobiles;
    for (int row : rows) {
        const QString mobile = model->value(row, QStringLiteral("mobileNo")).toString().trimmed();
        // Numbers are compared after trimming: "138", " 138 " and an empty value give just "138".
        // The composer opens even when no number is left.
        if (!mobile.isEmpty() && !mobiles.contains(mobile))
            mobiles << mobile;
    }
    TFSendOneSms sms(owner);
    sms.addressTo(mobiles.join(QLatin1Char(';')));
    sms.exec();
}

} // namespace HistoryGrids
