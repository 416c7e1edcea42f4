#include "SaleBillPrinter.h"

#include "core/Database.h"
#include "core/Session.h"
#include "core/ui/Prompt.h"
#include "core/ui/ShellOpen.h"
#include "trade/BillStyles.h"
#include "trade/PurchaseBill.h"
#include "trade/SaleBill.h"

#include <QFile>

#include <functional>

namespace SaleBillPrinter {

namespace {

const QString missingReport = ReportPrinter::missingReportText();
const QString printerTrouble = QStringLiteral("您可能没有正确安装打印机！\r\n");

// The report's file, or empty after telling the user it is missing.
QString reportOf(QWidget *parent, const QString &templateName)
{
    const QString path = BillStyles::reportPath(templateName.isEmpty() ? BillStyles::defaultTemplate() : templateName);
    if (path.isEmpty() || !QFile::exists(path)) {
        Prompt::warn(parent, missingReport);
        return {};
    }
    return path;
}

SaleBill::CompanyTexts company(QString *error)
{
    const auto row = CompanyStore::load(Database::connection());
    if (row.isFailed() && error)
        *error = row.error();
    return SaleBill::companyTexts(row.valueOr(CompanyData()));
}

using BillLoader = std::function<Fetched<ReportTemplate::Data>(const QString &number)>;

bool printOne(QWidget *parent, const QString &path, const QString &number, const BillLoader &loadBill, ReportPrinter::Mode mode)
{
    QString error;
    const auto report = ReportTemplate::load(path, &error);
    if (report) {
        const auto data = loadBill(number);
        if (data.isFound()) {
            if (ReportPrinter::print(parent, *report, data.value(), mode, number, &error))
                return true;
        } else {
            error = data.isFailed() ? data.error() : QStringLiteral("没有记录：") + number;
        }
    }
    Prompt::warn(parent, printerTrouble + error, QStringLiteral("提示"));
    return false;
}

// One bill of the editor: the template, the company, then the bill.
bool printFromEditor(QWidget *parent, const QString &templateName, const QString &number,
                     const std::function<BillLoader(const SaleBill::CompanyTexts &)> &loaderFor, ReportPrinter::Mode mode)
{
    const QString path = reportOf(parent, templateName);
    if (path.isEmpty())
        return false;
    QString error;
    const SaleBill::CompanyTexts texts = company(&error);
    if (!error.isEmpty()) {
        Prompt::warn(parent, printerTrouble + error, QStringLiteral("提示"));
        return false;
    }
    return printOne(parent, path, number, loaderFor(texts), mode);
}

// A list's batch: each bill says on its own when the template is missing or it fails.
void printBatch(QWidget *parent, const QString &templateName, const QStringList &numbers,
                const std::function<BillLoader(const SaleBill::CompanyTexts &)> &loaderFor)
{
    QString error;
    const SaleBill::CompanyTexts texts = company(&error);
    const BillLoader loadBill = loaderFor(texts);
    for (const QString &number : numbers) {
        const QString path = reportOf(parent, templateName);
        if (path.isEmpty())
            continue;
        if (!error.isEmpty()) {
            Prompt::warn(parent, printerTrouble + error, QStringLiteral("提示"));
            continue;
        }
        printOne(parent, path, number, loadBill, ReportPrinter::Mode::Print);
    }
}

BillLoader saleLoader(SaleBill::Source source, const SaleBill::CompanyTexts &texts, const QString &userName)
{
    return [=](const QString &saleNo) { return SaleBill::load(Database::connection(), saleNo, source, texts, userName); };
}

BillLoader purchaseLoader(const SaleBill::CompanyTexts &texts)
{
    return [=](const QString &buyNo) { return PurchaseBill::load(Database::connection(), buyNo, texts); };
}

} // namespace

bool printSale(QWidget *parent, const QString &saleNo, const QString &templateName, ReportPrinter::Mode mode)
{
    const QString userName = Session::instance()->userName();
    return printFromEditor(parent, templateName, saleNo,
                           [&](const SaleBill::CompanyTexts &texts) { return saleLoader(SaleBill::Source::Editor, texts, userName); },
                           mode);
}

void printSales(QWidget *parent, const QStringList &saleNos)
{
    printBatch(parent, BillStyles::defaultTemplate(), saleNos,
               [](const SaleBill::CompanyTexts &texts) { return saleLoader(SaleBill::Source::List, texts, QString()); });
}

bool printPurchase(QWidget *parent, const QString &buyNo, ReportPrinter::Mode mode)
{
    return printFromEditor(parent, PurchaseBill::templateName(), buyNo, &purchaseLoader, mode);
}

void printPurchases(QWidget *parent, const QStringList &buyNos)
{
    printBatch(parent, PurchaseBill::templateName(), buyNos, &purchaseLoader);
}

void editTemplate(QWidget *parent, const QString &templateName)
{
    const QString path = reportOf(parent, templateName);
    if (path.isEmpty())
        return;
    Prompt::info(parent, QStringLiteral("默认的打印纸宽度和高度分别为24厘米和14厘米（标准打印纸尺寸）。\r\n"
                                        "如果您使用的打印纸张的尺寸、页边距与默认的不同，可使用该功能。\r\n"
                                        "操作方法：文件菜单->页面设置，进行相应的调整，设置完毕后保存\r\n"
                                        "退出即可生效。"));
    if (!ShellOpen::openFile(path))
        Prompt::warn(parent, printerTrouble + QStringLiteral("无法打开文件：") + path, QStringLiteral("提示"));
}

} // namespace SaleBillPrinter
