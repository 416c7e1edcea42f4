/*
 * Adds an attachment icon, its tooltip and a red text colour to the record rows, and leaves what
 * it does not decide to RecordTableModel.
 */
#include "messaging/ui/MailListModel.h"

#include "messaging/MailQueue.h"

#include <QApplication>
#include <QColor>
#include <QStyle>

QVariant MailListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const bool attachColumn = column(index.column()).field.compare(QLatin1String("showAttach"), Qt::CaseInsensitive) == 0;
    if (attachColumn) {
        // Here 0 means that there are attachments. A null value also turns into 0, so the query
        // has to deliver another number for a mail without any.
        const bool hasAttachments = value(index.row(), QStringLiteral("showAttach")).toInt() == 0;
        // The number itself stays hidden; the cell shows just the icon.
        if (role == Qt::DisplayRole)
            return QVariant();
        if (role == Qt::DecorationRole && hasAttachments)
            return QApplication::style()->standardIcon(QStyle::SP_FileIcon);
        if (role == Qt::ToolTipRole && hasAttachments)
            return QStringLiteral("该邮件包含附件");
    }
    if (role == Qt::ForegroundRole) {
        // A mail of unknown result waits for the user to decide: it stands out like a failure.
        const QString result = value(index.row(), QStringLiteral("isOk")).toString();
        if (result == QStringLiteral("失败") || result == MailQueue::unknownResultText())
            return QColor(Qt::red);
    }
    return RecordTableModel::data(index, role);
}
