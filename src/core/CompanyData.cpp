#include "CompanyData.h"

#include "Sql.h"

#include <QSqlRecord>

namespace CompanyStore {

bool hasRemarkColumn(QSqlDatabase db)
{
    return db.record(QStringLiteral("s_companyName")).indexOf(QStringLiteral("CompanyRemark")) >= 0;
}

bool load(QSqlDatabase db, CompanyData *out)
{
    const auto rows = Sql::rows(db, QStringLiteral("SELECT * FROM s_companyName ORDER BY CompanyNameID LIMIT 1"));
    if (rows.isEmpty())
        return false;
    const QSqlRecord &r = rows.first();
    auto text = [&](const char *field) {
        const int i = r.indexOf(QLatin1String(field));
        return i < 0 ? QString() : r.value(i).toString();
    };
    out->companyName = text("CompanyName");
    out->companyTel = text("CompanyTel");
    out->companyFax = text("CompanyFax");
    out->email = text("StrDef1");
    out->remark = text("CompanyRemark");
    out->companyAddress = text("CompanyAddress");
    return true;
}

bool save(QSqlDatabase db, const CompanyData &d, QString *error)
{
    const bool withRemark = hasRemarkColumn(db);
    QStringList columns{QStringLiteral("CompanyName"), QStringLiteral("CompanyTel"), QStringLiteral("CompanyFax"),
                        QStringLiteral("StrDef1"), QStringLiteral("CompanyAddress")};
    // An emptied edit stores an empty text, not a missing value.
    auto text = [](const QString &s) { return s.isNull() ? QStringLiteral("") : s; };
    QVariantList values{text(d.companyName), text(d.companyTel), text(d.companyFax), text(d.email),
                        text(d.companyAddress)};
    if (withRemark) {
        columns << QStringLiteral("CompanyRemark");
        values << text(d.remark);
    }
    const QVariant id = Sql::scalar(db, QStringLiteral("SELECT MIN(CompanyNameID) FROM s_companyName"));
    SqlResult result;
    if (id.isNull()) {
        result = Sql::exec(db,
                           QStringLiteral("INSERT INTO s_companyName (%1) VALUES (%2)")
                               .arg(columns.join(QLatin1Char(',')), QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                           values);
    } else {
        QStringList sets;
        for (const QString &c : columns)
            sets << c + QStringLiteral(" = ?");
        result = Sql::exec(db, QStringLiteral("UPDATE s_companyName SET %1 WHERE CompanyNameID = ?").arg(sets.join(QLatin1Char(','))),
                           values << id);
    }
    if (!result && error)
        *error = result.error;
    return result.ok;
}

} // namespace CompanyStore
