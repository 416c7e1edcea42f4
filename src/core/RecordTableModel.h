#pragma once

#include "GridColumn.h"
#include "common/Decimal.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSqlDatabase>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

class RecordColumnStore;

// The rows of one statement, read at once (no statement stays open, so none holds a read
// lock; on a shared file in slices short enough for writers to get in between) and kept
// column by column in plain arrays: 100,000 customers take a fraction of
// what a fetched QSqlQueryModel takes. Sorts itself, stably, so clicking one title after
// another sorts by several columns.
class RecordTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct LoadResult {
        bool ok = false;
        QString error;
        explicit operator bool() const { return ok; }
    };

    struct ReadRows; // what a read hands over

    explicit RecordTableModel(QObject *parent = nullptr);
    ~RecordTableModel() override;

    // The shown columns. Without any, every column of the statement shows under its name.
    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const { return m_columns; }
    const GridColumn &column(int column) const { return m_columns.at(column); }
    int columnOfField(const QString &field) const; // -1 when not shown

    // The field that tells rows apart; a reload returns to the row of the same key.
    void setKeyField(const QString &field) { m_keyField = field; }
    QString keyField() const { return m_keyField; }

    // Runs the statement with its values bound and reads every row. On failure the rows
    // already shown stay and the error comes back.
    LoadResult load(QSqlDatabase db, const QString &sql, const QVariantList &args = {});
    LoadResult load(const QString &sql, const QVariantList &args = {}); // this thread's connection
    // The same statement and values again, in the current sort order.
    LoadResult reload();
    // Rows made by the caller instead of a statement, values in the order of fields.
    void setRows(const QStringList &fields, const QList<QVariantList> &rows);
    QString lastError() const { return m_lastError; }
    QString statement() const { return m_sql; }

    // Any field of the statement, shown or not, by name without regard to case; rows are
    // as shown (after sorting). Null for an unknown field or row.
    QVariant value(int row, const QString &field) const;
    QVariantHash rowValues(int row) const;
    // The same by the field's position in the statement, for loops over many rows.
    int fieldPosition(const QString &field) const { return fieldIndex(field); } // -1 when unknown
    QVariant value(int row, int fieldPosition) const;
    bool hasField(const QString &field) const { return fieldIndex(field) >= 0; }
    QStringList fieldNames() const { return m_fieldNames; }

    // What a column shows in a row: the field's value, or the row's number for 序号.
    QVariant valueOf(int row, const GridColumn &column) const;

    QVariant keyOf(int row) const;
    int rowOfKey(const QVariant &key) const; // -1 when not found
    // Takes one shown row out without reading again (the table row is gone already).
    void removeShownRow(int row);

    // Text as the column's format shows it.
    QString displayText(int row, int column) const;
    // Sum over every row, added up exactly; money is rounded to cents. Text that is no number
    // counts 0. NaN where the stored figures cannot be added up (sumText then shows "—").
    double sum(int column) const;
    // The same sum as a decimal; empty where the stored figures cannot be added up.
    std::optional<Decimal> exactSum(int column) const;
    QString sumText(int column) const;

    int sortColumn() const { return m_sortColumn; }
    // The next load keeps the statement's own order instead of the last title clicked.
    void clearSort() { m_sortColumn = -1; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Numbers as numbers, dates and times as their text, other text in Chinese (pinyin) order
    // without regard to case; empty values first when ascending. Equal rows keep their order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Formats a stored value for a column format (also for footers and exports).
    static QString formatValue(const QVariant &value, const GridColumn &column);

signals:
    // A value changed through an editable column, for the window to save.
    void valueEdited(int row, const QString &field, const QVariant &value);

private:
    void adopt(ReadRows &read);
    int fieldIndex(const QString &field) const;
    int storageRow(int row) const { return m_order[size_t(row)]; }
    QVariant cell(int storageRow, int fieldIndex) const;
    void bindColumns();
    void applySort();

    QList<GridColumn> m_columns;
    bool m_columnsGiven = false;
    QList<int> m_columnField; // shown column -> field index, -1 when the statement lacks it
    QString m_keyField;

    QStringList m_fieldNames;
    QHash<QString, int> m_fieldByName; // lower case
    std::vector<std::unique_ptr<RecordColumnStore>> m_stores;
    std::vector<int> m_order; // shown row -> stored row
    int m_rowCount = 0;       // shown rows
    int m_storedRows = 0;     // rows read, removed ones included
    QHash<quint64, QVariant> m_edits; // (stored row << 32 | field) -> edited value

    // By name, not a copy: a copy would keep the file of a switched database open.
    QString m_connection;
    QString m_sql;
    QVariantList m_args;
    QString m_lastError;

    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
