#pragma once

#include "customers/CustomerFilter.h"

#include "core/Sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The companies of the customer table per category, for the company view. A row holds its
// category by id (two categories of one name stay apart) and its company as stored, so a
// company without a name (null or empty) lists its customers, and one really named "未知"
// lists its own.
namespace CustomerCompanies {

struct Row
{
    int classId = 0;
    QString nodeName;
    QString company; // empty for customers without a company
    int contactNum = 0;
};

QString unknownName(); // "未知"
QString shownName(const Row &row);

// Every row, by category and company; with a keyword, the rows whose shown name contains it
// (without regard to case; "%" and "_" are plain characters).
Fetched<QList<Row>> rows(QSqlDatabase db, const QString &keyword = {});
// The customers of a row, for S_CustomInfo alone.
CustomerFilter customersOf(const Row &row);

} // namespace CustomerCompanies

// The company names of the customer editor's company picker.
namespace CompanyNames {

// Every non-empty name once, sorted; with a keyword only names holding it exactly (case-sensitive).
Fetched<QStringList> containing(QSqlDatabase db, const QString &keyword = {});
// Names that hold the typed one or are held in it, of another length: the likely spellings of
// the same company.
Fetched<QStringList> similarTo(QSqlDatabase db, const QString &company);

} // namespace CompanyNames
