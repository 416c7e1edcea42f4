#pragma once

#include "core/Sql.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <optional>

// The statement of an SMS list window: conditions in the order added, the first after
// " WHERE ", the rest after " AND ", every value bound. A box left blank adds nothing; a
// "contains" box takes "%" and "_" as themselves.
class SmsListQuery
{
public:
    explicit SmsListQuery(const QString &table);

    SmsListQuery &equals(const QString &column, const QString &value);
    SmsListQuery &contains(const QString &column, const QString &text);
    // Whole days: from the first day's 00:00:00, up to but not including the next day after last.
    SmsListQuery &from(const QString &column, const std::optional<QDate> &first);
    SmsListQuery &until(const QString &column, const std::optional<QDate> &last);

    // Newest first by the time column, then by the key, so equal times keep one order.
    QString sql(const QString &timeColumn, const QString &keyColumn) const;
    const QVariantList &args() const { return m_args; }

    // Deletes the rows of these keys in one transaction: all of them or none. The table and key
    // are the caller's own names, never text from outside.
    static SqlResult deleteKeys(QSqlDatabase db, const QString &table, const QString &keyColumn,
                                const QList<qint64> &ids);

private:
    SmsListQuery &add(const QString &condition, const QVariant &value);

    QString m_table;
    QStringList m_conditions;
    QVariantList m_args;
};
