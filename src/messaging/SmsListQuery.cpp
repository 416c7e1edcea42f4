/*
 * Puts together the SELECT of a message list from optional conditions and deletes rows by key.
 * Each filter method either adds one condition with its value through add() or leaves the query as
 * it is, and returns the same object so that calls can be chained. sql() and args() are then used
 * as a pair.
 */
#include "messaging/SmsListQuery.h"

#include "core/Sql.h"

SmsListQuery::SmsListQuery(const QString &table)
    : m_table(table)
{
}

// Each condition holds exactly one "?" and is stored with one value, which keeps the placeholders
// in sql() and the values in args() in the same order.
SmsListQuery &SmsListQuery::add(const QString &condition, const QVariant &value)
{
    m_conditions << condition;
    m_args << value;
    return *this;
}

SmsListQuery &SmsListQuery::equals(const QString &column, const QString &value)
{
    const QString trimmed = value.trimmed();
    return trimmed.isEmpty() ? *this : add(column + QStringLiteral(" = ?"), trimmed);
}

SmsListQuery &SmsListQuery::contains(const QString &column, const QString &text)
{
    const QString trimmed = text.trimmed();
    // The ESCAPE clause belongs to the pattern from Sql::containsPattern(): SQLite's LIKE has no
    // escape character unless one is named.
    return trimmed.isEmpty() ? *this
                             : add(column + QStringLiteral(" LIKE ? ESCAPE '\\'"), Sql::containsPattern(trimmed));
}

SmsListQuery &SmsListQuery::from(const QString &column, const std::optional<QDate> &first)
{
    if (!first || !first->isValid())
        return *this;
    return add(column + QStringLiteral(" >= ?"), DbValue::dayStart(*first));
}

SmsListQuery &SmsListQuery::until(const QString &column, const std::optional<QDate> &last)
{
    if (!last || !last->isValid())
        return *this;
    // Comparing with the start of the following day takes in the whole last day: for the 31st the
    // limit is the 1st at midnight, so a message at 23:59:59 on the 31st is still listed.
    return add(column + QStringLiteral(" < ?"), DbValue::dayStart(last->addDays(1)));
}

QString SmsListQuery::sql(const QString &timeColumn, const QString &keyColumn) const
{
    QString sql = QStringLiteral("SELECT * FROM ") + m_table;
    if (!m_conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + m_conditions.join(QStringLiteral(" AND "));
    return sql + QStringLiteral(" ORDER BY ") + timeColumn + QStringLiteral(" DESC, ") + keyColumn
           + QStringLiteral(" DESC");
}

SqlResult SmsListQuery::deleteKeys(QSqlDatabase db, const QString &table, const QString &keyColumn,
                                   const QList<qint64> &ids)
{
    SqlTransaction transaction(db);
    if (!transaction.isActive())
        return SqlResult::failure(transaction.error());
    const QString sql = QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + keyColumn + QStringLiteral(" = ?");
    int removed = 0;
    for (const qint64 id : ids) {
        const SqlResult deleted = Sql::exec(db, sql, {id});
        // Leaves before the commit, so the deletions already made in this transaction are not
        // kept.
        if (!deleted)
            return deleted;
        // Counts rows rather than keys: a key without a row, or one listed twice, adds 0 the
        // second time. An empty list ends as a success with 0.
        removed += deleted.rowsAffected;
    }
    if (!transaction.commit())
        return SqlResult::failure(transaction.error());
    return SqlResult::success(removed);
}
