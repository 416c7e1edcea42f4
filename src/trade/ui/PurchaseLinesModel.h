#pragma once

#include "DraftLinesModel.h"

#include "trade/PurchaseDraft.h"

// The lines of the purchase editor's grid, read from and edited into a PurchaseDraft the window
// owns. An edit goes through the window's handler, which applies the rules and looks goods up.
class PurchaseLinesModel : public DraftLinesModel
{
    Q_OBJECT
public:
    enum Column { No, GoodsNo, GoodsName, Size, Unit, Amount, Price, Cost, Money, Remark, Spacer, ColumnCount };

    PurchaseLinesModel(PurchaseDraft *draft, QObject *parent = nullptr);

    void setAmountFormat(const QString &format) { m_amountFormat = format; }
    QString amountFormat() const { return m_amountFormat; }

    static bool isEditable(int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString text(int row, int column) const;

    PurchaseDraft *m_draft;
    QString m_amountFormat = QStringLiteral("0.00");
};
