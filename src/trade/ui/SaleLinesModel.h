#pragma once

#include "DraftLinesModel.h"

#include "trade/SaleDraft.h"

// The lines of the sale editor's grid, read from and edited into a SaleDraft the window owns.
// An edit goes through the window's handler, which applies the sale's rules and messages.
class SaleLinesModel : public DraftLinesModel
{
    Q_OBJECT
public:
    enum Column { No, GoodsNo, GoodsName, Size, Unit, Amount, Price, Discount, Money, Points, Remark, LastPrice, ColumnCount };

    SaleLinesModel(SaleDraft *draft, QObject *parent = nullptr);

    static bool isEditable(int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString text(int row, int column) const;

    SaleDraft *m_draft;
};
