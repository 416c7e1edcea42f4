/*
 * Makes test databases at several stages and turns their structure into maps and lists that can be
 * compared. The databases share one file name in the given folder, so making one replaces the
 * previous one there. actualSchema() and actualUniqueIndexes() read a live database, while
 * expectedSchema() reads the checked-in text file; both sides use lower-case names and the same
 * type notation, so a test can compare them directly.
 */
#pragma once

#include "core/Database.h"
#include "core/Schema.h"
#include "core/SchemaUpgrade.h"
#include "core/Sql.h"
#include "core/TDM_ADOConn.h"

#include "TestSupport.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTextStream>

// A database made from the template the build put beside the program.
inline QString databaseFromTemplate(const TempProgramFolder &folder)
{
    const QString path = folder.file(QStringLiteral("RovirUVU.mdb"));
    // QFile::copy does not overwrite, so a file left from an earlier call has to go first.
    QFile::remove(path);
    if (!QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), path))
        return {};
    // The copy takes over the template's permissions, and a read-only template would give a
    // database that cannot be written.
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// A database holding only the base tables, as the template was before the build upgraded it:
// where the upgrade steps start.
inline QString databaseFromBaseTemplate(const TempProgramFolder &folder)
{
    const QString path = folder.file(QStringLiteral("RovirUVU.mdb"));
    QFile::remove(path);
    {
        // A zero-length file is a valid empty SQLite database. The inner block closes it before
        // the connection opens it.
        QFile empty(path);
        if (!empty.open(QIODevice::WriteOnly))
            return {};
    }
    const QString name = QStringLiteral("base-template");
    if (!Database::openNamed(name, path, Database::Journal::Rollback))
        return {};
    // Passing false fetches the connection without opening it again. The handle is a temporary
    // that is gone after this statement, so none is left here when the connection is closed on the
    // next line, which happens on success and failure alike.
    const bool made = Schema::createTemplate(QSqlDatabase::database(name, false)).ok;
    Database::closeNamed(name);
    return made ? path : QString();
}

// The data module started, as the program starts it, on a fresh database from the template.
inline bool startDataModule(const TempProgramFolder &folder)
{
    return !databaseFromTemplate(folder).isEmpty() && DM_ADOConn().DataModuleCreate().ok;
}

// A database from the template brought up to date, as this thread's connection; closed on failure.
inline QSqlDatabase openUpgradedDatabase(const TempProgramFolder &folder)
{
    const QString path = databaseFromTemplate(folder);
    if (path.isEmpty() || !Database::open(path))
        return {};
    QSqlDatabase db = Database::connection();
    return SchemaUpgrade::run(db).ok ? db : QSqlDatabase();
}

// table (lower case) -> column (lower case) -> type as the expected list writes it.
using SchemaMap = QMap<QString, QMap<QString, QString>>;

inline SchemaMap actualSchema(QSqlDatabase db)
{
    SchemaMap out;
    const auto tables = Sql::rows(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                                                     "AND name NOT LIKE 'sqlite_%'"));
    for (const QSqlRecord &table : tables) {
        const QString name = table.value(0).toString();
        const bool autoIncrement = table.value(1).toString().contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
        QMap<QString, QString> columns;
        for (const QSqlRecord &col : Sql::rows(db, QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"), {name})) {
            QString type = col.value(1).toString();
            // pk is 0 for an ordinary column, else its place in the primary key. A key column of
            // type INTEGER becomes "AUTONUMBER" or "INTEGER key", and in a composite key each part
            // gets the " key" suffix.
            if (col.value(2).toInt())
                type = autoIncrement ? QStringLiteral("AUTONUMBER") : type + QStringLiteral(" key");
            columns.insert(col.value(0).toString().toLower(), type);
        }
        out.insert(name.toLower(), columns);
    }
    return out;
}

// The checked-in list; "[unique indexes]" lines go to uniqueIndexes as "table column".
inline SchemaMap expectedSchema(QStringList *uniqueIndexes = nullptr, QStringList *lookupIndexes = nullptr)
{
    SchemaMap out;
    QFile file(QStringLiteral(TAVOLI_TESTS_DIR "/core/expected_schema.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    QTextStream in(&file);
    QString table;
    // Matches a numbered run of columns: "f{1..3} TEXT" stands for f1, f2 and f3, both ends
    // included.
    static const QRegularExpression range(QStringLiteral("^(\\w*)\\{(\\d+)\\.\\.(\\d+)\\}$"));
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // A bracketed line starts a section, and the lines after it belong to that table or index
        // list until the next one.
        if (line.startsWith(QLatin1Char('['))) {
            table = line.mid(1, line.size() - 2);
            continue;
        }
        // Splits at the first space only, so a type such as "INTEGER key" stays whole.
        const int space = int(line.indexOf(QLatin1Char(' ')));
        const QString name = line.left(space);
        const QString type = line.mid(space + 1);
        // Index lines are skipped even when the caller passed no list for them, or they would end
        // up in the map as columns of a table.
        if (table == QLatin1String("unique indexes")) {
            if (uniqueIndexes)
                uniqueIndexes->append(line.toLower());
            continue;
        }
        if (table == QLatin1String("lookup indexes")) {
            if (lookupIndexes)
                lookupIndexes->append(line.toLower());
            continue;
        }
        const QRegularExpressionMatch match = range.match(name);
        if (match.hasMatch()) {
            for (int n = match.captured(2).toInt(); n <= match.captured(3).toInt(); ++n)
                out[table.toLower()].insert((match.captured(1) + QString::number(n)).toLower(), type);
        } else {
            out[table.toLower()].insert(name.toLower(), type);
        }
    }
    return out;
}

inline QStringList actualUniqueIndexes(QSqlDatabase db, bool unique = true)
{
    QStringList out;
    // Origin 'c' keeps indexes made by CREATE INDEX and leaves out those SQLite makes for UNIQUE
    // and PRIMARY KEY constraints. With unique false it lists the non-unique ones instead. An
    // index over two columns gives two entries, and there is no ORDER BY, so sort before
    // comparing.
    const auto indexes = Sql::rows(db, QStringLiteral("SELECT m.tbl_name, i.name FROM sqlite_master m, pragma_index_list(m.tbl_name) l, "
                                                      "pragma_index_info(l.name) i WHERE m.type = 'table' AND l.\"unique\" = %1 "
                                                      "AND l.origin = 'c'").arg(unique ? 1 : 0));
    for (const QSqlRecord &row : indexes)
        out.append((row.value(0).toString() + QLatin1Char(' ') + row.value(1).toString()).toLower());
    return out;
}
