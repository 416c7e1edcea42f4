#pragma once

#include "core/GridColumn.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSqlDatabase>
#include <QVariantMap>

// The goods of one category (or all) as the batch grid edits them: a copy that the database
// sees only at save(), and then all of it or nothing. Values are written as typed; none of
// the goods editor's checks apply.
class GoodsBatchModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct SaveResult {
        enum class Outcome { Saved, Refused, Failed };
        Outcome outcome = Outcome::Failed;
        QString text; // Refused: the warning; Failed: the database's text
        bool ok() const { return outcome == Outcome::Saved; }
    };

    explicit GoodsBatchModel(QObject *parent = nullptr);

    static QList<GridColumn> gridColumns();

    // -1 for all goods. New rows of a category get it; with all goods they get none.
    bool load(QSqlDatabase db, int goodsTypeId, QString *error = nullptr);
    int goodsTypeId() const { return m_goodsTypeId; }

    bool isChanged() const;
    // Writes every added, changed and deleted row in one transaction. Deleting a goods that
    // sale or purchase lines use is refused before anything is written. On success the grid
    // holds what was written.
    SaveResult save(QSqlDatabase db);

    QVariant value(int row, const QString &field) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex &parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override;

private:
    struct Row {
        QVariantMap loaded;  // empty for an added row
        QVariantMap current;
        bool isNew() const { return loaded.isEmpty(); }
    };

    QList<GridColumn> m_columns;
    QList<Row> m_rows;
    QList<Row> m_deleted; // stored rows taken out of the grid
    int m_goodsTypeId = -1;
};
