#pragma once

#include "core/ui/MarkedRowModel.h"

#include <QList>
#include <QString>

class GridView;
class QWidget;

// What the two contact-record windows (the browser by customer, the search) share.
namespace HistoryGrids {

// The record grid's layout, shared by both windows, and the search's reminder grid's.
inline const QString recordLayoutFile = QStringLiteral("GLCustomHis.ini");
inline const QString reminderLayoutFile = QStringLiteral("GLCustomHis1.ini");
inline const QString layoutSection = QStringLiteral("Sec_his");

GridColumn textColumn(const char *field, const char16_t *title);

// Contact records with the unhandled ones in red; a column may leave out a value equal to the
// one on the row above, so a day's records read as one group.
class RecordsModel : public MarkedRowModel
{
    Q_OBJECT
public:
    explicit RecordsModel(QObject *parent = nullptr);

    void setUnrepeatedField(const QString &field) { m_unrepeated = field; }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QString m_unrepeated;
};

// After "确定要删除所选记录吗？" the records selected in the grid go with their follow-up
// reminders, all or none. Nothing happens without a current row or without a selected row.
// True when records were deleted.
bool deleteSelected(QWidget *parent, GridView *grid);

// The single SMS composer over the mobiles of the given rows (distinct, in row order).
void sendSms(QWidget *owner, const RecordTableModel *model, const QList<int> &rows);

} // namespace HistoryGrids
