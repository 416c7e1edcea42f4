/*
 * Runs SQL with bound parameters on an SQLite connection and hands back results that carry the
 * error text. The functions in Sql prepare their statement anew on each call through one shared
 * helper, while SqlStatements keeps prepared statements for loops that repeat them. Insert and
 * update first look up the table and column names in the database and build the statement from its
 * spelling. SqlTransaction begins in its constructor and rolls back in its destructor unless
 * commit() succeeded. DbValue converts dates and flags to and from their stored form.
 */
#include "Sql.h"

#include "Database.h"
#include "common/Money.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

#include <sqlite3.h>

namespace {

// Values are bound by position, so args must follow the order of the question marks in sql. A null
// error pointer is allowed; the caller then learns only that it failed.
bool prepareAndRun(QSqlQuery &query, const QString &sql, const QVariantList &args, QString *error)
{
    // Has to be set before the statement runs; it spares Qt from caching rows that are read just
    // once, front to back.
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        if (error)
            *error = Database::errorText(query.lastError().text());
        return false;
    }
    for (const QVariant &arg : args)
        query.addBindValue(arg);
    if (!query.exec()) {
        if (error)
            *error = Database::errorText(query.lastError().text());
        return false;
    }
    return true;
}

QString noConnection()
{
    return QStringLiteral("数据库没有连接。");
}

// The name as the database spells it, or empty when it has no such table or column.
QString knownTable(QSqlDatabase db, const QString &table)
{
    const QStringList tables = db.tables(QSql::Tables);
    for (const QString &name : tables) {
        if (name.compare(table, Qt::CaseInsensitive) == 0)
            return name;
    }
    return {};
}

// "col1, col2" and the values, or an error naming the first unknown name.
bool checkedColumns(QSqlDatabase db, const QString &table, const SqlValues &values, QString *tableName,
                    QStringList *columns, QVariantList *args, QString *error)
{
    if (!db.isOpen()) {
        *error = noConnection();
        return false;
    }
    *tableName = knownTable(db, table);
    if (tableName->isEmpty()) {
        *error = QStringLiteral("没有这个表：") + table;
        return false;
    }
    if (values.isEmpty()) {
        *error = QStringLiteral("没有要保存的列。");
        return false;
    }
    const QSqlRecord fields = db.record(*tableName);
    for (const auto &[column, value] : values) {
        // The lookup ignores case, so "name" finds a column "Name".
        const int index = fields.indexOf(column);
        if (index < 0) {
            *error = QStringLiteral("表 %1 没有这个列：%2").arg(*tableName, column);
            return false;
        }
        // The database's own spelling goes into the statement, not the caller's text. Columns and
        // args grow together, which keeps each value at the position of its question mark.
        columns->append(fields.fieldName(index));
        args->append(value);
    }
    return true;
}

// Double quotes let a name that is an SQL keyword or contains a space stand in a statement.
QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

namespace Sql {

Fetched<QSqlRecord> record(QSqlDatabase db, const QString &sql, const QVariantList &args)
{
    if (!db.isOpen())
        return Fetched<QSqlRecord>::failed(noConnection());
    QSqlQuery query(db);
    QString error;
    if (!prepareAndRun(query, sql, args, &error))
        return Fetched<QSqlRecord>::failed(error);
    // next() is false both at the end of the rows and on a failed read; only lastError() tells the
    // two apart.
    if (!query.next())
        return query.lastError().isValid() ? Fetched<QSqlRecord>::failed(Database::errorText(query.lastError().text()))
                                           : Fetched<QSqlRecord>::notFound();
    return Fetched<QSqlRecord>::found(query.record());
}

Fetched<QVariant> value(QSqlDatabase db, const QString &sql, const QVariantList &args)
{
    const Fetched<QSqlRecord> row = record(db, sql, args);
    if (row.isFailed())
        return Fetched<QVariant>::failed(row.error());
    if (row.isNotFound())
        return Fetched<QVariant>::notFound();
    // A row whose first column is NULL still counts as found, with a null value; not found means
    // there was no row.
    return Fetched<QVariant>::found(row.value().value(0));
}

Fetched<QList<QSqlRecord>> select(QSqlDatabase db, const QString &sql, const QVariantList &args)
{
    using Answer = Fetched<QList<QSqlRecord>>;
    if (!db.isOpen())
        return Answer::failed(noConnection());
    QSqlQuery query(db);
    QString error;
    if (!prepareAndRun(query, sql, args, &error))
        return Answer::failed(error);
    QList<QSqlRecord> out;
    while (query.next())
        out.append(query.record());
    // A read that breaks off half-way (a damaged page) must not pass for a shorter list.
    if (query.lastError().isValid())
        return Answer::failed(Database::errorText(query.lastError().text()));
    // An empty list is reported as not found, so a found answer has at least one row.
    return out.isEmpty() ? Answer::notFound() : Answer::found(std::move(out));
}

SqlResult insert(QSqlDatabase db, const QString &table, const SqlValues &values)
{
    SqlResult result;
    QString tableName;
    QStringList columns;
    QVariantList args;
    if (!checkedColumns(db, table, values, &tableName, &columns, &args, &result.error))
        return result;
    QStringList quotedColumns;
    for (const QString &column : std::as_const(columns))
        quotedColumns.append(quoted(column));
    // One mark for each column: for Name and Price the statement ends in ("Name", "Price") VALUES
    // (?, ?).
    QStringList marks;
    marks.fill(QStringLiteral("?"), columns.size());
    return exec(db,
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(quoted(tableName), quotedColumns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                args);
}

// Writes all rows or none: an early return destroys the transaction, which rolls back the rows
// already inserted. SQLite does not nest BEGIN, so a call inside an open transaction fails with
// the error of the begin and writes nothing.
SqlResult insertAll(QSqlDatabase db, const QString &table, const QList<SqlValues> &rows)
{
    SqlTransaction transaction(db);
    SqlResult written;
    if (!transaction.isActive()) {
        written.error = transaction.error();
        return written;
    }
    for (const SqlValues &row : rows) {
        written = insert(db, table, row);
        if (!written)
            return written;
    }
    if (!transaction.commit()) {
        SqlResult failed;
        failed.error = transaction.error();
        return failed;
    }
    // An empty list gets here without any insert and counts as a success with 0 rows. Otherwise
    // the total replaces the count of the last single insert.
    written.ok = true;
    written.rowsAffected = int(rows.size());
    return written;
}

// An empty where leaves out the condition, so every row of the table is changed.
SqlResult update(QSqlDatabase db, const QString &table, const SqlValues &values, const QString &where,
                 const QVariantList &whereArgs)
{
    SqlResult result;
    QString tableName;
    QStringList columns;
    QVariantList args;
    if (!checkedColumns(db, table, values, &tableName, &columns, &args, &result.error))
        return result;
    QStringList sets;
    for (const QString &column : std::as_const(columns))
        sets.append(quoted(column) + QStringLiteral(" = ?"));
    QString sql = QStringLiteral("UPDATE %1 SET %2").arg(quoted(tableName), sets.join(QStringLiteral(", ")));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    // The SET marks come before those of the WHERE text, so the new values must be bound first and
    // whereArgs after them.
    return exec(db, sql, args + whereArgs);
}

SqlResult exec(QSqlDatabase db, const QString &sql, const QVariantList &args)
{
    SqlResult result;
    if (!db.isOpen()) {
        result.error = noConnection();
        return result;
    }
    QSqlQuery query(db);
    if (!prepareAndRun(query, sql, args, &result.error))
        return result;
    result.ok = true;
    result.rowsAffected = query.numRowsAffected();
    result.lastInsertId = query.lastInsertId();
    return result;
}

SqlResult exec(const QString &sql, const QVariantList &args)
{
    return exec(Database::connection(), sql, args);
}

// A failed statement, a result without rows and a stored NULL all come back as a null value.
// Callers who must tell them apart use value().
QVariant scalar(QSqlDatabase db, const QString &sql, const QVariantList &args, QString *error)
{
    if (!db.isOpen()) {
        if (error)
            *error = noConnection();
        return {};
    }
    QSqlQuery query(db);
    if (!prepareAndRun(query, sql, args, error))
        return {};
    return query.next() ? query.value(0) : QVariant();
}

QVariant scalar(const QString &sql, const QVariantList &args, QString *error)
{
    return scalar(Database::connection(), sql, args, error);
}

// An empty list can mean no rows or a failed statement; select() gives separate answers for these.
QList<QSqlRecord> rows(QSqlDatabase db, const QString &sql, const QVariantList &args, QString *error)
{
    QList<QSqlRecord> out;
    if (!db.isOpen()) {
        if (error)
            *error = noConnection();
        return out;
    }
    QSqlQuery query(db);
    if (!prepareAndRun(query, sql, args, error))
        return out;
    while (query.next())
        out.append(query.record());
    return out;
}

QList<QSqlRecord> rows(const QString &sql, const QVariantList &args, QString *error)
{
    return rows(Database::connection(), sql, args, error);
}

// Builds a LIKE pattern that finds text literally: 50%_a becomes %50\%\_a%. SQLite has no escape
// character by default, so the statement must add ESCAPE '\' for this to work.
QString containsPattern(const QString &text)
{
    QString escaped = text;
    // Backslashes go first; later, the ones added before % and _ would be doubled as well.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('%'), QLatin1String("\\%"));
    escaped.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

} // namespace Sql

SqlResult execSQL(const QString &sql, const QVariantList &args)
{
    return Sql::exec(sql, args);
}

SqlTransaction::SqlTransaction(QSqlDatabase db)
    : m_db(db)
{
    // IMMEDIATE takes the write lock at once, so a database locked by another writer shows up here
    // and not at the first write in the middle of the work. When it fails, m_active stays false,
    // and commit() and rollback() do nothing.
    const SqlResult begun = Sql::exec(m_db, QStringLiteral("BEGIN IMMEDIATE"));
    m_active = begun.ok;
    m_error = begun.error;
}

// A kept statement with its SQL text, which is the key run() finds it by.
struct SqlStatements::Prepared {
    QString sql;
    QSqlQuery query;
};

SqlStatements::SqlStatements(QSqlDatabase db) : m_db(db) {}

// Defined here because destroying the kept statements needs the full definition of Prepared.
SqlStatements::~SqlStatements() = default;

// Finds or prepares the statement for exactly this text, binds args and runs it. The pointer
// returned belongs to m_prepared, and the caller must call finish() on the query once it has read
// what it needs. On failure the result is null and error is set.
SqlStatements::Prepared *SqlStatements::run(const QString &sql, const QVariantList &args, QString *error)
{
    if (!m_db.isOpen()) {
        *error = noConnection();
        return nullptr;
    }
    // A loop's handful: a list is quicker to look through than a hash to build keys for.
    auto found = std::find_if(m_prepared.begin(), m_prepared.end(), [&](const auto &p) { return p->sql == sql; });
    if (found == m_prepared.end()) {
        auto fresh = std::make_unique<Prepared>(Prepared{sql, QSqlQuery(m_db)});
        fresh->query.setForwardOnly(true);
        if (!fresh->query.prepare(sql)) {
            *error = Database::errorText(fresh->query.lastError().text());
            return nullptr;
        }
        // Kept only after a successful prepare, so a text that failed is prepared again on its
        // next use.
        m_prepared.push_back(std::move(fresh));
        found = m_prepared.end() - 1;
    }
    QSqlQuery &query = (*found)->query;
    for (const QVariant &arg : args)
        query.addBindValue(arg);
    if (!query.exec()) {
        *error = Database::errorText(query.lastError().text());
        // Resets the statement but keeps it prepared, so the next call with the same text can run
        // it again.
        query.finish();
        return nullptr;
    }
    return found->get();
}

SqlResult SqlStatements::exec(const QString &sql, const QVariantList &args)
{
    SqlResult result;
    Prepared *prepared = run(sql, args, &result.error);
    if (!prepared)
        return result;
    result.ok = true;
    // Both values must be read before finish(): an inactive query reports -1 rows and no id.
    result.rowsAffected = prepared->query.numRowsAffected();
    result.lastInsertId = prepared->query.lastInsertId();
    prepared->query.finish();
    return result;
}

Fetched<QSqlRecord> SqlStatements::record(const QString &sql, const QVariantList &args)
{
    QString error;
    Prepared *prepared = run(sql, args, &error);
    if (!prepared)
        return Fetched<QSqlRecord>::failed(error);
    QSqlQuery &query = prepared->query;
    const bool found = query.next();
    const Fetched<QSqlRecord> answer = found                         ? Fetched<QSqlRecord>::found(query.record())
                                       : query.lastError().isValid() ? Fetched<QSqlRecord>::failed(
                                             Database::errorText(query.lastError().text()))
                                                                     : Fetched<QSqlRecord>::notFound();
    // Only after the answer has been built, since finish() gives up the current row. A SELECT left
    // open would keep its read lock on the database.
    query.finish();
    return answer;
}

bool SqlTransaction::isOpen(QSqlDatabase db)
{
    sqlite3 *connection = Database::sqliteHandle(db);
    // SQLite turns autocommit off between BEGIN and the end of the transaction, so this also sees
    // one that was begun by other code on the same connection. Without a handle the answer is
    // false.
    return connection && sqlite3_get_autocommit(connection) == 0;
}

SqlTransaction::~SqlTransaction()
{
    rollback();
}

bool SqlTransaction::commit()
{
    if (!m_active)
        return false;
    const SqlResult done = Sql::exec(m_db, QStringLiteral("COMMIT"));
    if (!done) {
        m_error = done.error;
        // SQLite can leave the transaction open after a failed COMMIT, for instance when the
        // database is busy. The rollback ends it and leaves m_error with the reason for the failed
        // commit.
        rollback();
        return false;
    }
    m_active = false;
    return true;
}

void SqlTransaction::rollback()
{
    if (!m_active)
        return;
    Sql::exec(m_db, QStringLiteral("ROLLBACK"));
    // Cleared whatever ROLLBACK returned, so the destructor does not try a second time.
    m_active = false;
}

namespace DbValue {

QVariant dateTime(const QDateTime &moment)
{
    // A null string is bound as SQL NULL, so an invalid moment is stored as NULL and not as empty
    // text.
    if (!moment.isValid())
        return QVariant(QMetaType::fromType<QString>());
    return moment.toString(QLatin1String(dateTimeFormat));
}

QVariant date(const QDate &day)
{
    if (!day.isValid())
        return QVariant(QMetaType::fromType<QString>());
    return dayStart(day);
}

QDateTime toDateTime(const QVariant &stored)
{
    if (stored.isNull())
        return {};
    if (stored.metaType().id() == QMetaType::QDateTime)
        return stored.toDateTime();
    const QString text = stored.toString().trimmed();
    QDateTime moment = QDateTime::fromString(text, QLatin1String(dateTimeFormat));
    if (!moment.isValid()) {
        const QDate day = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        // Only a bare date is accepted this way: "2024-03-05" becomes midnight of that day. Longer
        // text that does not fit the format stays invalid, even if it starts with a date.
        if (day.isValid() && text.size() == 10)
            moment = day.startOfDay();
    }
    return moment;
}

QDate toDate(const QVariant &stored)
{
    return toDateTime(stored).date();
}

int boolean(bool value)
{
    return value ? 1 : 0;
}

bool toBool(const QVariant &stored)
{
    if (stored.isNull())
        return false;
    const QString text = stored.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("yes"))
        return true;
    // Numbers and numeric text are true unless 0, so 1 and -1 both count. Other words, such as
    // "on", convert to 0 and give false.
    return stored.toLongLong() != 0;
}

double money(double amount)
{
    return roundMoney(amount);
}

// Gives 2024-03-05 as "2024-03-05 00:00:00". Year first and zero-padded, such texts sort in time
// order, so they can serve as bounds in comparisons. The day must be valid, which date() checks
// before calling.
QString dayStart(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

} // namespace DbValue
