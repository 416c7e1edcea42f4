#pragma once

#include "customers/CustomerImport.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class ProgressSink;

// The goods import from a workbook sheet: the fourteen goods fields, the mapping of sheet
// titles to them, the refusals before a start, the check of every row and the insert of all.
namespace GoodsImport {

using FieldType = CustomerImport::FieldType;

struct Field {
    QString label;          // "产品名称"
    QString listName;       // the mapping list's object name, "cbbGoodsName"
    QString column;         // of S_GoodsLib
    FieldType type = FieldType::Text;
    int length = 0;         // characters, for text
    bool required = false;
    QStringList preferred;  // titles preselected, the first present wins
    QString sheetTitle;     // mapped title, or CustomerImport::noTitle()
};

QList<Field> fieldTable();
bool isMapped(const Field &field);
int mappedCount(const QList<Field> &fields);
// Each field to the first of its preferred titles the sheet has; the rest unmapped.
void mapAutomatically(QList<Field> &fields, const QStringList &titles);

struct Sheet {
    QStringList titles;
    QList<QStringList> rows;  // every row as wide as titles
    QList<int> rowNumbers;    // the number the sheet shows for each row
    int columnCount() const { return int(titles.size()); }
};
// Titles from the first row the reader gave (trimmed), the rows below as data.
Sheet sheetOf(const QList<QStringList> &cells, const QList<int> &rowNumbers);

// The refusals before a start, in order; empty when the import may be asked for.
struct Refusal {
    QString text;
    bool focusCategory = false;
};
// With no category to choose from, the refusal also says how to make one.
Refusal checkStart(bool sheetOpen, const Sheet &sheet, bool categoryChosen, const QList<Field> &fields,
                   bool categoriesListed = true);
using CustomerImport::columnCountQuestion;
using CustomerImport::confirmQuestion;
using CustomerImport::noDataMessage;

// Every row checked once; a row whose name, number and unit are all empty is removed from the
// sheet and counted. faults is empty when the sheet may be imported.
struct Checked {
    QString faults;
    int emptyRows = 0;
};
Checked checkRows(const QList<Field> &fields, Sheet &sheet, ProgressSink &progress);

// All rows in sheet order, or none. A number is stored as REAL, a date as "yyyy-MM-dd HH:mm:ss",
// an empty cell as NULL.
struct Imported {
    bool ok = false;
    QString error;
    int imported = 0;
};
Imported importRows(QSqlDatabase db, const QList<Field> &fields, const Sheet &sheet, int goodsTypeId);

QString resultMessage(int sheetRows, int imported, int emptyRows);

} // namespace GoodsImport
