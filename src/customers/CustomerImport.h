#pragma once

#include "core/Sql.h"

#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

// The customer import from a workbook sheet: the table of importable fields, the mapping of
// sheet titles to them, the check pass and the insert.
namespace CustomerImport {

enum class FieldType { Text, Date, Number };

struct Field {
    int index = 0;        // 1-based row of the field table
    QString caption;      // shown to the user
    QString column;       // of S_CustomInfo
    FieldType type = FieldType::Text;
    int length = 0;       // characters; 0 for dates and numbers
    QString sheetTitle;   // mapped sheet title, or noTitle()
};

// The entry of an unmapped field.
QString noTitle();

// Cell checks every workbook import shares; each fault line starts with the sheet's title. Title
// and text are quoted as WorkbookReader::quote cuts them.
// title, the fault's words, then text.
QString faultLine(const QString &title, const QString &fault, const QString &text);
QString tooLongLine(const QString &title, const QString &text);
QString notNumberLine(const QString &title, const QString &text);
QString tooBigLine(const QString &title, const QString &text);
QString badDateLine(const QString &title, const QString &text);
// A later field's line goes before the earlier ones.
void addFaultLine(QString &faults, const QString &line);
// "第" + the row the sheet shows + "行：" and the row's lines.
QString rowFaults(int sheetRow, const QString &faults);
// "yyyy-M-d" or "yyyy/M/d" (how the reader gives a date cell), optionally with " H:mm" or " H:mm:ss".
QDateTime parseDateTime(const QString &text);
QString typeText(FieldType type);
bool isMapped(const Field &field);

// The 45 importable fields, the lengths of six of them as the database declares them and the
// captions of the user's own fields.
QList<Field> fieldTable(QSqlDatabase db);

struct Sheet {
    QStringList titles;
    QList<QStringList> rows; // every row as wide as titles
};

// Titles from the first row (trimmed), data from the rows below that are not blank. On a
// refusal `message` says why and `sheet` stays empty.
struct Loaded {
    Sheet sheet;
    QString message;
    bool ok() const { return message.isEmpty(); }
};
Loaded loadSheet(const QList<QStringList> &cells);
QString noDataMessage();

// Maps every field to the first title equal to its caption or its column; the rest to noTitle().
void mapAutomatically(QList<Field> &fields, const QStringList &titles);

// The merge asked for: each row's target becomes "title:text" of every merged column joined by
// CR LF; then the memo field is mapped to the target. A merge that would take the sheet past
// the bound on a sheet's text is refused: the text says so, naming the sheet, and nothing changes.
QString mergeColumns(Sheet &sheet, QList<Field> &fields, const QStringList &merged, const QString &target,
                     const QString &sheetName);

// Each refusal as the text to show; empty when the mapping allows an import.
struct Refusal {
    QString text;
    bool warningCaption = false; // "警告" rather than "提示"
};
Refusal checkMapping(const QList<Field> &fields, bool skipSameMobile, bool skipSameNameAndTel);
int mappedCount(const QList<Field> &fields);
// Asked when the sheet has another number of columns than fields are mapped, then before the import.
QString columnCountQuestion(int columns, int mapped);
// The sheet is named: the box may show another than the user last looked at.
QString confirmQuestion(int mapped, const QString &category, const QString &sheet);

// Removes rows whose mapped cells are all blank; returns the fault list ("" when none) and
// the number of rows removed.
struct Checked {
    QString faults;
    int emptyRows = 0;
};
Checked checkRows(const QList<Field> &fields, Sheet &sheet);

// Writes the fault list as UTF-8 with CR LF line ends.
bool writeFaults(const QString &path, const QString &faults);

struct Imported {
    bool ok = false;
    QString error;
    int imported = 0;
    int duplicates = 0;
};
// The positions of the keys (one a row) for which condition holds, all keys going to SQLite as
// one bound JSON array: a statement per row would cost more than the inserts. The condition is
// fixed text of ours and reads its row's key as k.value.
Fetched<QSet<int>> keysFound(QSqlDatabase db, const QString &condition, const QJsonArray &keys);

// New customers as values of `columns` (names of S_CustomInfo fixed in code, never input).
struct NewCustomers {
    QStringList columns;
    QList<QVariantList> rows;
};
// The indexes of the rows a stored customer already has.
using DuplicateLookup = std::function<Fetched<QSet<int>>(QSqlDatabase db)>;
// Inserts the rows that are not duplicates in one write transaction and announces them: a
// failure writes none. Duplicates are looked up inside the transaction, before any insert.
Imported insertCustomers(QSqlDatabase db, const NewCustomers &customers, const DuplicateLookup &duplicates);

// Tests every row against the customers already stored, then inserts the rest in one
// transaction: a failure writes none of them.
Imported importRows(QSqlDatabase db, const QList<Field> &fields, const Sheet &sheet, int classId,
                    bool skipSameMobile, bool skipSameNameAndTel);

QString resultMessage(int validated, const Imported &imported, int emptyRows);

} // namespace CustomerImport
