/*
 * Loads and saves the company's details and turns them into labelled texts for a bill. load() and
 * save() both work on the s_companyName row with the lowest CompanyNameID, and save() inserts a
 * row when the table is empty. A successful save emits settingsChanged, so listeners hear only of
 * stored data.
 */
#include "CompanyData.h"

#include "DataEvents.h"
#include "Sql.h"

#include <QSqlRecord>

namespace CompanyStore {

bool hasRemarkColumn(QSqlDatabase db)
{
    // For a table that cannot be found record() is empty, so the answer is false.
    return db.record(QStringLiteral("s_companyName")).indexOf(QStringLiteral("CompanyRemark")) >= 0;
}

Fetched<CompanyData> load(QSqlDatabase db)
{
    // SELECT * also works on a table without CompanyRemark, where naming that column would fail
    // the query; text() then yields an empty string for it.
    const auto row = Sql::record(db, QStringLiteral("SELECT * FROM s_companyName ORDER BY CompanyNameID LIMIT 1"));
    if (!row)
        return row.isFailed() ? Fetched<CompanyData>::failed(row.error()) : Fetched<CompanyData>::notFound();
    const QSqlRecord &r = row.value();
    auto text = [&](const char *field) {
        const int i = r.indexOf(QLatin1String(field));
        return i < 0 ? QString() : r.value(i).toString();
    };
    CompanyData out;
    out.companyName = text("CompanyName");
    out.companyTel = text("CompanyTel");
    out.companyFax = text("CompanyFax");
    out.email = text("StrDef1");
    out.remark = text("CompanyRemark");
    out.companyAddress = text("CompanyAddress");
    return Fetched<CompanyData>::found(out);
}

bool save(QSqlDatabase db, const CompanyData &d, QString *error)
{
    // An emptied edit stores an empty text, not a missing value.
    auto text = [](const QString &s) { return s.isNull() ? QStringLiteral("") : s; };
    SqlValues values{{QStringLiteral("CompanyName"), text(d.companyName)},
                     {QStringLiteral("CompanyTel"), text(d.companyTel)},
                     {QStringLiteral("CompanyFax"), text(d.companyFax)},
                     {QStringLiteral("StrDef1"), text(d.email)},
                     {QStringLiteral("CompanyAddress"), text(d.companyAddress)}};
    // Naming a column the table lacks would fail the whole statement, so the remark is left out
    // there.
    if (hasRemarkColumn(db))
        values.append({QStringLiteral("CompanyRemark"), text(d.remark)});
    // MIN over an empty table still returns one row, holding NULL. So NULL means insert, and a
    // failed query must be ruled out first.
    const auto id = Sql::value(db, QStringLiteral("SELECT MIN(CompanyNameID) FROM s_companyName"));
    SqlResult result;
    if (id.isFailed())
        result.error = id.error();
    else if (id.value().isNull())
        result = Sql::insert(db, QStringLiteral("s_companyName"), values);
    else
        result = Sql::update(db, QStringLiteral("s_companyName"), values, QStringLiteral("CompanyNameID = ?"), {id.value()});
    if (!result) {
        if (error)
            *error = result.error;
        return false;
    }
    emit DataEvents::instance()->settingsChanged();
    return true;
}

CompanyBillTexts billTexts(const CompanyData &company)
{
    CompanyBillTexts texts;
    texts.name = company.companyName;
    // An empty field leaves its text empty, so no label is printed without a value.
    if (!company.companyAddress.isEmpty())
        texts.address = QStringLiteral("地址：") + company.companyAddress;
    if (!company.companyTel.isEmpty())
        texts.telephone = QStringLiteral("电话：") + company.companyTel + QStringLiteral("   ");
    if (!company.companyFax.isEmpty())
        texts.fax = QStringLiteral("传真：") + company.companyFax;
    return texts;
}

} // namespace CompanyStore
