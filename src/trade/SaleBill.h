#pragma once

#include "common/ReportTemplate.h"
#include "core/CompanyData.h"
#include "core/Sql.h"

#include <QSqlDatabase>
#include <QString>

// What a sale's bill prints: the sale with its customer as the master row, its lines with their
// goods as the detail rows, and the variables CompanyName, CompanyAddress, CompanyTel, HZMoney
// and, from the editor, LogUserName.
namespace SaleBill {

// The editor's bill reads every customer column, the sales list's batch only a few.
enum class Source { Editor, List };

using CompanyTexts = CompanyBillTexts;
inline CompanyTexts companyTexts(const CompanyData &company)
{
    return CompanyStore::billTexts(company);
}

// "（人民币大写）：" and the amount in capitals, rounded to the cent; empty when it is no number.
QString capitalAmount(const QVariant &saleMoney);

// A bill's data: the master and detail rows (columns by lower-case name, a repeated column's
// first value), CompanyName, CompanyAddress, CompanyTel (telephone then fax) and HZMoney from the
// master's column moneyColumn (lower case).
ReportTemplate::Data billData(const QList<QSqlRecord> &master, const QList<QSqlRecord> &detail, const CompanyTexts &company,
                              const QString &moneyColumn);

// NotFound when the sale or its customer is gone. userName is set as LogUserName when not empty.
Fetched<ReportTemplate::Data> load(QSqlDatabase db, const QString &saleNo, Source source, const CompanyTexts &company,
                                   const QString &userName = {});

} // namespace SaleBill
