#pragma once

#include "core/RecordTableModel.h"

// The rows of the waiting and sent mail lists: a paper-clip in the attachment column for a
// mail with attachments, and failed sendings in red.
class MailListModel : public RecordTableModel
{
    Q_OBJECT
public:
    using RecordTableModel::RecordTableModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
