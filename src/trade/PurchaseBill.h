#pragma once

#include "common/ReportTemplate.h"
#include "core/Sql.h"
#include "trade/SaleBill.h"

#include <QSqlDatabase>
#include <QString>

// What a purchase bill (BuyBill) prints: the order with its supplier as the master row, its lines
// with their goods as the detail rows, and CompanyName, CompanyAddress, CompanyTel and HZMoney
// (from BuyMoney).
namespace PurchaseBill {

inline QString templateName() { return QStringLiteral("BuyBill.rmf"); }

// NotFound when the order or its supplier is gone.
Fetched<ReportTemplate::Data> load(QSqlDatabase db, const QString &buyNo, const SaleBill::CompanyTexts &company);

} // namespace PurchaseBill
