#pragma once

#include <QAbstractTableModel>

#include <functional>

// The lines grid of an order editor over the draft the window owns: the rows are the draft's
// lines, and an edit goes through the window's handler, which applies the order's rules.
class DraftLinesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using EditHandler = std::function<void(int row, int column, const QString &text)>;

    void setEditHandler(EditHandler handler) { m_edit = std::move(handler); }
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    // After the draft changed under the model.
    void reload();
    void lineChanged(int row);

    int columnCount(const QModelIndex &parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

protected:
    DraftLinesModel(int columnCount, bool (*isEditable)(int column), QObject *parent);

private:
    int m_columnCount;
    bool (*m_isEditable)(int column);
    EditHandler m_edit;
    bool m_readOnly = false;
};
