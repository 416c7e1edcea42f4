#pragma once

#include "Sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Every table's definition, each in exactly one place. Column types keep the old database's
// meaning: a text column keeps its declared length (VARCHAR(n)), long text is TEXT, dates are
// canonical text in a DATETIME column, yes/no is INTEGER 0/1, money and real numbers are REAL.
// Text compares without regard to case, as the old database did.
namespace Schema {

inline const QString templateVersion = QStringLiteral("3.1");
inline const QString currentVersion = QStringLiteral("3.9");
inline const QString templateFileName = QStringLiteral("RovirUVU.emp");
inline const QString databaseFileName = QStringLiteral("RovirUVU.mdb");

// Type clauses for column definitions.
QString autoNumber();
QString text(int length);
QString memo();
QString integer();
QString real();
QString date();
QString yesNo();

struct Column {
    QString name;
    QString type;
};
// stem + first … stem + last, all of one type.
QList<Column> numbered(const QString &stem, int first, int last, const QString &type);

// The tables that come with the template, in creation order.
QStringList templateTables();
// Creates one table (and its indexes) from its definition; the name must be a known table.
SqlResult createTable(QSqlDatabase db, const QString &table);
bool isKnownTable(const QString &table);
// "ALTER TABLE table ADD COLUMN ..." for a column whose definition is written in code.
SqlResult addColumn(QSqlDatabase db, const QString &table, const Column &column);

// Every template table with its first rows, at templateVersion, in one transaction.
SqlResult createTemplate(QSqlDatabase db);

// The declared text length of a column: n for VARCHAR(n), 0 for a text column without a
// length (TEXT), -1 for a column that is not text or does not exist.
int declaredLength(QSqlDatabase db, const QString &table, const QString &column);
// The declared type as the database holds it ("VARCHAR(40)", "INTEGER", ...); empty when missing.
// These catalogue reads fail only on a closed or damaged file: the answer is then "missing", and
// the statement the caller runs next on that file reports the fault.
QString declaredType(QSqlDatabase db, const QString &table, const QString &column);
bool hasTable(QSqlDatabase db, const QString &table);
bool hasColumn(QSqlDatabase db, const QString &table, const QString &column);

// The month list of a statistic is scratch data: each connection gets its own TEMP table, which
// hides the shared one, so two installations on one database file never overwrite each other.
SqlResult ensureTempMonth(QSqlDatabase db);

} // namespace Schema
