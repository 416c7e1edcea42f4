#pragma once

#include "trade/SaleDraft.h"

#include <QAbstractTableModel>

#include <functional>

// The lines of the sale editor's grid, read from and edited into a SaleDraft the window owns.
// An edit goes through the window's handler, which applies the sale's rules and messages.
class SaleLinesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { No, GoodsNo, GoodsName, Size, Unit, Amount, Price, Discount, Money, Points, Remark, LastPrice, ColumnCount };

    using EditHandler = std::function<void(int row, int column, const QString &text)>;

    SaleLinesModel(SaleDraft *draft, QObject *parent = nullptr);

    void setEditHandler(EditHandler handler) { m_edit = std::move(handler); }
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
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

    SaleDraft *m_draft;
    EditHandler m_edit;
    bool m_readOnly = false;
};
