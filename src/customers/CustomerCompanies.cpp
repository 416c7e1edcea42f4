/*
 * Reads company names from the customer table for two uses. CustomerCompanies groups the customers
 * by category and company, gives nameless companies a display name, and turns a row back into a
 * filter for its customers. CompanyNames lists distinct names, either those containing a keyword
 * or those resembling a typed name; both build their own SQL and share names() to run it.
 */
#include "customers/CustomerCompanies.h"

#include <QSqlRecord>

namespace CustomerCompanies {

QString unknownName()
{
    return QStringLiteral("未知");
}

// For display only: the row itself keeps the empty company, which customersOf() needs to find
// these customers.
QString shownName(const Row &row)
{
    return row.company.isEmpty() ? unknownName() : row.company;
}

Fetched<QList<Row>> rows(QSqlDatabase db, const QString &keyword)
{
    // Null and empty companies form one row; names compare without regard to case, as the
    // customer list compares them.
    QString sql = QStringLiteral(
        "SELECT ClassId, nodeName, company, contactNum FROM ("
        "SELECT S_ClassType.ClassId, S_ClassType.nodeName, coalesce(S_CustomInfo.CustomCompany, '') AS company, "
        "count(*) AS contactNum FROM S_CustomInfo JOIN S_ClassType ON S_CustomInfo.NodeId = S_ClassType.ClassId "
        "GROUP BY S_ClassType.ClassId, coalesce(S_CustomInfo.CustomCompany, '') COLLATE NOCASE)");
    QVariantList args;
    const QString x = keyword.trimmed();
    if (!x.isEmpty()) {
        sql += QStringLiteral(" WHERE (CASE WHEN length(company) = 0 THEN ? ELSE company END) LIKE ? ESCAPE '\\'");
        args << unknownName() << CustomerFilter::containsPattern(x);
    }
    // ClassId comes second so that the rows of two categories with the same name do not mix.
    sql += QStringLiteral(" ORDER BY nodeName, ClassId, company");
    const auto found = Sql::select(db, sql, args);
    if (found.isFailed())
        return Fetched<QList<Row>>::failed(found.error());
    QList<Row> out;
    for (const QSqlRecord &row : found.value())
        out << Row{row.value(0).toInt(), row.value(1).toString(), row.value(2).toString(), row.value(3).toInt()};
    return Fetched<QList<Row>>::found(out);
}

CustomerFilter customersOf(const Row &row)
{
    return CustomerFilter::company(row.classId, row.company);
}

} // namespace CustomerCompanies

namespace CompanyNames {

namespace {

Fetched<QStringList> names(QSqlDatabase db, const QString &sql, const QVariantList &args)
{
    const auto found = Sql::select(db, sql, args);
    if (found.isFailed())
        return Fetched<QStringList>::failed(found.error());
    QStringList out;
    for (const QSqlRecord &row : found.value())
        out << row.value(0).toString();
    return Fetched<QStringList>::found(out);
}

} // namespace

Fetched<QStringList> containing(QSqlDatabase db, const QString &keyword)
{
    // The length of a NULL is NULL, so this condition drops missing names as well as empty ones.
    QString sql = QStringLiteral("SELECT DISTINCT CustomCompany FROM S_CustomInfo WHERE length(CustomCompany) > 0");
    QVariantList args;
    const QString x = keyword.trimmed();
    if (!x.isEmpty()) {
        sql += QStringLiteral(" AND instr(CustomCompany, ?) > 0");
        args << x;
    }
    return names(db, sql + QStringLiteral(" ORDER BY CustomCompany"), args);
}

// Looks for containment both ways: "Acme" finds "Acme Ltd" and also "Acm". A name that contains or
// is contained in the typed one at equal length is the typed name itself, which the length test
// leaves out.
Fetched<QStringList> similarTo(QSqlDatabase db, const QString &company)
{
    return names(db,
                 QStringLiteral("SELECT DISTINCT CustomCompany FROM S_CustomInfo WHERE length(CustomCompany) > 0 "
                                "AND (instr(CustomCompany, ?) > 0 OR instr(?, CustomCompany) > 0) "
                                "AND length(CustomCompany) <> ? ORDER BY CustomCompany"),
                 {company, company, int(company.size())});
}

} // namespace CompanyNames
