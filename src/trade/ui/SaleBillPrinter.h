#pragma once

#include "core/ui/ReportPrinter.h"

#include <QSizeF>
#include <QString>
#include <QStringList>

class QWidget;

// Sales and purchases printed as bills from the report templates of Report/, with the
// program's messages.
namespace SaleBillPrinter {

// One sale from the editor, in the given style's report (SaleBill.rmf when empty), with the
// logged-in user as LogUserName. False when nothing was printed.
bool printSale(QWidget *parent, const QString &saleNo, const QString &templateName, ReportPrinter::Mode mode);

// The sales list's batch: every sale in SaleBill.rmf, without a dialog; a failure is shown for
// its sale and the batch goes on.
void printSales(QWidget *parent, const QStringList &saleNos);

// One purchase from the purchase editor in BuyBill.rmf. False when nothing was printed.
bool printPurchase(QWidget *parent, const QString &buyNo, ReportPrinter::Mode mode);
// The purchase list's batch: every order in BuyBill.rmf, without a dialog, as printSales.
void printPurchases(QWidget *parent, const QStringList &buyNos);

// 打印设置: where the report file is, how to change it and its paper size; then its folder opens.
void editTemplate(QWidget *parent, const QString &templateName);
// That note for the file at path with the page it prints on.
QString templateNote(const QString &path, const QSizeF &pageMm);

} // namespace SaleBillPrinter
