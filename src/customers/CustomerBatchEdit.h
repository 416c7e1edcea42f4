#pragma once

#include "core/GridColumn.h"
#include "core/Sql.h"

#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

// The pending edits of the batch edit grid: changed values and deleted customers, kept until
// a save writes all of them in one transaction. A failed save writes nothing and keeps every
// edit, so the user can put the fault right and save again.
class CustomerBatchEdit
{
public:
    // The grid's columns; the read-only ones are the dates the program keeps itself.
    static QList<GridColumn> columns();
    // "销售价类型": 0 retail, 1 wholesale.
    static QStringList priceTypeNames();
    static QString priceTypeName(const QVariant &stored);
    static QVariant priceTypeOf(const QString &name);

    // A value as the grid's editor gives it, in its stored form; an error text for a value
    // the column cannot hold (a date that is no date). Only editable columns are accepted.
    static Fetched<QVariant> storedValue(const QString &field, const QVariant &typed);

    void setValue(int customId, const QString &field, const QVariant &stored);
    void markDeleted(int customId);
    bool isEmpty() const { return m_changes.isEmpty() && m_deleted.isEmpty(); }
    QList<int> deleted() const { return m_deleted; }
    QVariant pendingValue(int customId, const QString &field) const;

    struct Outcome
    {
        bool ok = false;
        QString error;      // the database's text
        QStringList refusals; // customers with sales, which stay
    };
    // Changes first, then deletions through the customer deletion (sales keep their customer);
    // a refusal or a failure rolls everything back. The pending edits stay until clear().
    Outcome save(QSqlDatabase db) const;
    void clear();

private:
    QMap<int, SqlValues> m_changes; // by CustomId, fields in the order first edited
    QList<int> m_deleted;
};
