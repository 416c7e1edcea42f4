#pragma once

#include "trade/PurchaseDraft.h"

#include <QAbstractTableModel>

#include <functional>

// The lines of the purchase editor's grid, read from and edited into a PurchaseDraft the window
// owns. An edit goes through the window's handler, which applies the rules and looks goods up.
class PurchaseLinesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { No, GoodsNo, GoodsName, Size, Unit, Amount, Price, Cost, Money, Remark, Spacer, ColumnCount };

    using EditHandler = std::function<void(int row, int column, const QString &text)>;

    PurchaseLinesModel(PurchaseDraft *draft, QObject *parent = nullptr);

    void setEditHandler(EditHandler handler) { m_edit = std::move(handler); }
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    void setAmountFormat(const QString &format) { m_amountFormat = format; }
    QString amountFormat() const { return m_amountFormat; }
    // After the draft changed under the model.
    void reload();
    void lineChanged(int row);

    static bool isEditable(int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    QString text(int row, int column) const;

    PurchaseDraft *m_draft;
    EditHandler m_edit;
    QString m_amountFormat = QStringLiteral("0.00");
    bool m_readOnly = false;
};
