#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <memory>
#include <utility>
#include <vector>

// Bound-parameter statements. Values always travel as parameters ("?" placeholders);
// no text from a user, a file, a device or the network is ever pasted into SQL.
struct SqlResult {
    bool ok = false;
    QString error;
    int rowsAffected = 0;
    QVariant lastInsertId;
    explicit operator bool() const { return ok; }

    static SqlResult success(int rowsAffected = 0)
    {
        SqlResult result;
        result.ok = true;
        result.rowsAffected = rowsAffected;
        return result;
    }
    static SqlResult failure(const QString &error)
    {
        SqlResult result;
        result.error = error;
        return result;
    }
};

// The answer of a read: a value, no row at all, or a failed statement with its error text, so
// a failure never reads as "no row".
template<typename T>
class Fetched
{
public:
    enum class State { Found, NotFound, Failed };

    static Fetched found(T value) { return Fetched(State::Found, std::move(value), {}); }
    static Fetched notFound(T empty = T()) { return Fetched(State::NotFound, std::move(empty), {}); }
    static Fetched failed(const QString &error) { return Fetched(State::Failed, T(), error); }

    State state() const { return m_state; }
    bool isFound() const { return m_state == State::Found; }
    bool isNotFound() const { return m_state == State::NotFound; }
    bool isFailed() const { return m_state == State::Failed; }
    explicit operator bool() const { return isFound(); }

    // A temporary's value and error are handed over, never referred to: a loop over
    // Sql::select(...).value() would otherwise walk a list freed before its first row.
    const T &value() const & { return m_value; }
    T value() && { return std::move(m_value); }
    T value() const && { return m_value; }
    T valueOr(const T &fallback) const { return isFound() ? m_value : fallback; }
    const QString &error() const & { return m_error; }
    QString error() && { return std::move(m_error); }
    QString error() const && { return m_error; }

private:
    Fetched(State state, T value, const QString &error)
        : m_state(state), m_value(std::move(value)), m_error(error)
    {
    }
    State m_state;
    T m_value;
    QString m_error;
};

// Column names and their values, in the statement's column order.
using SqlValues = QList<QPair<QString, QVariant>>;

namespace Sql {

// First column of the first row.
Fetched<QVariant> value(QSqlDatabase db, const QString &sql, const QVariantList &args = {});
// The first row.
Fetched<QSqlRecord> record(QSqlDatabase db, const QString &sql, const QVariantList &args = {});
// Every row at once; NotFound (with an empty list) when there is none.
Fetched<QList<QSqlRecord>> select(QSqlDatabase db, const QString &sql, const QVariantList &args = {});

// One row into table, or the rows of table that where (a condition written in code, with "?"
// for whereArgs) picks. Table and column names must exist in the database: a name that does
// not is refused before any SQL runs.
SqlResult insert(QSqlDatabase db, const QString &table, const SqlValues &values);
SqlResult update(QSqlDatabase db, const QString &table, const SqlValues &values, const QString &where,
                 const QVariantList &whereArgs = {});
// Every row into table in one transaction: all of them or, on a failure, none.
SqlResult insertAll(QSqlDatabase db, const QString &table, const QList<SqlValues> &rows);

SqlResult exec(QSqlDatabase db, const QString &sql, const QVariantList &args = {});
// Runs on this thread's connection.
SqlResult exec(const QString &sql, const QVariantList &args = {});

// These two read a failure as "no row": use value, record or select, which tell them apart.
// First column of the first row; a null QVariant when there is no row or on error.
QVariant scalar(QSqlDatabase db, const QString &sql, const QVariantList &args = {}, QString *error = nullptr);
QVariant scalar(const QString &sql, const QVariantList &args = {}, QString *error = nullptr);

// Every row at once, so no statement keeps a read lock open.
QList<QSqlRecord> rows(QSqlDatabase db, const QString &sql, const QVariantList &args = {}, QString *error = nullptr);
QList<QSqlRecord> rows(const QString &sql, const QVariantList &args = {}, QString *error = nullptr);

// A LIKE pattern that finds the text anywhere, "%", "_" and "\" taken as themselves
// (with ESCAPE '\').
QString containsPattern(const QString &text);

} // namespace Sql

// The data module's one-statement helper: runs one statement on this thread's connection.
SqlResult execSQL(const QString &sql, const QVariantList &args = {});

// A write transaction that rolls back unless committed. It takes the write lock at its start
// (BEGIN IMMEDIATE): SQLite cannot wait for a writer once a transaction holds a read lock, so
// one that read first would fail at once with "database is locked" instead of waiting its turn.
class SqlTransaction
{
public:
    explicit SqlTransaction(QSqlDatabase db);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction &) = delete;
    SqlTransaction &operator=(const SqlTransaction &) = delete;

    bool isActive() const { return m_active; }
    const QString &error() const { return m_error; }
    bool commit();
    void rollback();

    // True while the connection is inside a transaction (BEGIN without COMMIT), so a step of
    // a larger save can join it instead of beginning its own.
    static bool isOpen(QSqlDatabase db);

private:
    QSqlDatabase m_db;
    bool m_active = false;
    QString m_error;
};

// The few statements a loop runs for every row, each prepared once on its connection and run
// again with new values: preparing costs a loop of short writes more than running them. Each
// statement is finished after its call, so no read lock outlives it. Lives no longer than the
// connection.
class SqlStatements
{
public:
    explicit SqlStatements(QSqlDatabase db);
    ~SqlStatements();
    SqlStatements(const SqlStatements &) = delete;
    SqlStatements &operator=(const SqlStatements &) = delete;

    SqlResult exec(const QString &sql, const QVariantList &args = {});
    // The first row, as Sql::record.
    Fetched<QSqlRecord> record(const QString &sql, const QVariantList &args = {});

private:
    struct Prepared;
    Prepared *run(const QString &sql, const QVariantList &args, QString *error);

    QSqlDatabase m_db;
    std::vector<std::unique_ptr<Prepared>> m_prepared;
};

// Stored forms of values: dates and times as "yyyy-MM-dd HH:mm:ss" text (midnight for a date
// alone) so text order is time order; yes/no as 0/1; money rounded to cents.
namespace DbValue {

QVariant dateTime(const QDateTime &moment);   // null for an invalid moment
QVariant date(const QDate &day);              // the day at 00:00:00; null for an invalid day
QDateTime toDateTime(const QVariant &stored); // invalid for null or unreadable text
QDate toDate(const QVariant &stored);
int boolean(bool value);
bool toBool(const QVariant &stored);
double money(double amount);

// Bounds of a day range on a timestamp column: >= dayStart(first) and < dayStart(last + 1).
QString dayStart(const QDate &day);

inline constexpr const char *dateTimeFormat = "yyyy-MM-dd HH:mm:ss";

} // namespace DbValue
