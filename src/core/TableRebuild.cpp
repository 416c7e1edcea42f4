/*
 * A column's type is changed by building a second table under a scratch name, copying the rows,
 * dropping the old table and giving its name to the new one. Everything that the drop would take
 * away, namely the column definitions, the AUTOINCREMENT counter and the index texts, is read
 * beforehand. Each statement runs only if the one before it succeeded. Nothing is undone here
 * after a failure, so the caller has to roll back.
 */
#include "TableRebuild.h"

#include <QSqlRecord>
#include <QStringList>

namespace TableRebuild {

namespace {

// Follows SQLite's order of affinity rules, where INT wins over the text names: VARCHAR(50) gives
// true, while a type holding both CHAR and INT gives false.
bool hasTextAffinity(const QString &declared)
{
    const QString upper = declared.toUpper();
    return !upper.contains(QLatin1String("INT"))
        && (upper.contains(QLatin1String("CHAR")) || upper.contains(QLatin1String("TEXT"))
            || upper.contains(QLatin1String("CLOB")));
}

SqlResult failure(const QString &error)
{
    SqlResult result;
    result.error = error;
    return result;
}

} // namespace

SqlResult changeColumnType(QSqlDatabase db, const QString &table, const QString &column, const QString &newType)
{
    const auto master = Sql::record(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                                                      "AND name = ? COLLATE NOCASE"), {table});
    if (!master)
        return failure(master.isFailed() ? master.error() : QStringLiteral("no such table: %1").arg(table));
    // The lookup ignores case, but the later comparisons with tbl_name and sqlite_sequence do not,
    // so the stored spelling is used from here on.
    const QString tableName = master.value().value(0).toString();
    const bool autoIncrement = master.value().value(1).toString().contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);

    const auto columns = Sql::select(db, QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk "
                                                        "FROM pragma_table_info(?) ORDER BY cid"),
                                     {tableName});
    if (!columns)
        return failure(columns.isFailed() ? columns.error() : QStringLiteral("no such table: %1").arg(tableName));
    const QList<QSqlRecord> &info = columns.value();

    QStringList definitions;
    QStringList names;
    bool found = false;
    for (const QSqlRecord &row : info) {
        const QString name = row.value(0).toString();
        QString definition = QStringLiteral("\"%1\" ").arg(name);
        if (name.compare(column, Qt::CaseInsensitive) == 0) {
            found = true;
            // newType is all that follows the name: the column's old NOT NULL, default or key is
            // not carried over and must be part of newType if wanted.
            definition += newType;
        } else {
            const QString declared = row.value(1).toString();
            definition += declared;
            if (hasTextAffinity(declared))
                definition += QStringLiteral(" COLLATE NOCASE");
            if (row.value(2).toInt())
                definition += QStringLiteral(" NOT NULL");
            // The default comes back as SQL text, and the parentheses let it be an expression as
            // well as a literal. An INTEGER column Qty that is not null with default 0 becomes
            // "Qty" INTEGER NOT NULL DEFAULT (0).
            if (!row.value(3).isNull())
                definition += QStringLiteral(" DEFAULT (%1)").arg(row.value(3).toString());
            // pk is the column's place in the key, counted from 1, and 0 outside it. Writing the
            // key at the column fits a key of a single column.
            if (row.value(4).toInt()) {
                definition += QStringLiteral(" PRIMARY KEY");
                if (autoIncrement)
                    definition += QStringLiteral(" AUTOINCREMENT");
            }
        }
        definitions.append(definition);
        names.append(QStringLiteral("\"%1\"").arg(name));
    }
    if (!found)
        return failure(QStringLiteral("no such column: %1.%2").arg(tableName, column));

    // sqlite_sequence exists only once some table counts with AUTOINCREMENT.
    QVariant counter;
    // Read before the drop, because SQLite removes a table's sqlite_sequence row along with the
    // table.
    if (autoIncrement) {
        const auto seq = Sql::value(db, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {tableName});
        if (seq.isFailed())
            return failure(seq.error());
        counter = seq.value();
    }
    // Indexes that SQLite makes itself for keys and unique constraints have no SQL text and cannot
    // be created by hand, so they are left out.
    const auto indexList = Sql::select(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' "
                                                          "AND tbl_name = ? AND sql IS NOT NULL"), {tableName});
    if (indexList.isFailed())
        return failure(indexList.error());
    const QList<QSqlRecord> &indexes = indexList.value();

    const QString scratch = QStringLiteral("tavoli_rebuild_") + tableName;
    const QString columnList = names.join(QStringLiteral(", "));
    SqlResult result = Sql::exec(db, QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(scratch, definitions.join(QStringLiteral(", "))));
    // The same column list stands on both sides, so each value lands in its own column and takes
    // the affinity declared there.
    if (result)
        result = Sql::exec(db, QStringLiteral("INSERT INTO \"%1\" (%2) SELECT %2 FROM \"%3\"").arg(scratch, columnList, tableName));
    if (result)
        result = Sql::exec(db, QStringLiteral("DROP TABLE \"%1\"").arg(tableName));
    if (result)
        result = Sql::exec(db, QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%2\"").arg(scratch, tableName));
    // Ids live on in files and lists: the counter must not fall back to the highest id left.
    if (result && !counter.isNull()) {
        // With a counter of 120 and a highest id of 90, the copy leaves the new counter at 90, and
        // max() lifts it back to 120.
        result = Sql::exec(db, QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"), {counter, tableName});
        // No row touched means the table has no counter entry yet, so one is added.
        if (result && result.rowsAffected == 0)
            result = Sql::exec(db, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {tableName, counter});
    }
    // The index texts name the original table, so they can run only after the rename.
    for (const QSqlRecord &index : indexes) {
        if (!result)
            break;
        result = Sql::exec(db, index.value(0).toString());
    }
    return result;
}

} // namespace TableRebuild
