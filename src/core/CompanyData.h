#pragma once

#include "Sql.h"

#include <QSqlDatabase>
#include <QString>

// The one row of s_companyName: the banner of the main window and the head of printed bills.
struct CompanyData {
    QString companyName;
    QString companyTel;
    QString companyFax;
    QString email;   // StrDef1, also the backup mailbox
    QString remark;  // CompanyRemark, where the table has that column
    QString companyAddress;
};

// The company lines of a printed bill or receipt: "地址：…", "电话：…   " and "传真：…", each
// empty when the company has none.
struct CompanyBillTexts {
    QString name;
    QString address;
    QString telephone;
    QString fax;
};

namespace CompanyStore {

CompanyBillTexts billTexts(const CompanyData &company);

// NotFound when the table has no row (the banner keeps its design text then).
Fetched<CompanyData> load(QSqlDatabase db);
// Updates the first row, or adds one when the table is empty. Error text on failure.
bool save(QSqlDatabase db, const CompanyData &data, QString *error = nullptr);
// Older databases were made without CompanyRemark; the editor offers it only where it exists.
bool hasRemarkColumn(QSqlDatabase db);

} // namespace CompanyStore
