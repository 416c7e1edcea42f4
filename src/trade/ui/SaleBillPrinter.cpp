/*
 * Prints sales and purchases through one path: find the template, read the company texts, build a
 * loader for the kind of bill, then load the report and the bill and print. The two kinds differ
 * only in their loader and template, so printFromEditor and printBatch serve both. From the editor
 * the first failure ends the call with false, while a batch reports it and takes the next number.
 * Failures are shown to the user here, so callers need no message of their own.
 */
#include "SaleBillPrinter.h"

#include "core/Database.h"
#include "core/Session.h"
#include "core/ui/Prompt.h"
#include "core/ui/ShellOpen.h"
#include "trade/BillStyles.h"
#include "trade/PurchaseBill.h"
#include "trade/SaleBill.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>

namespace SaleBillPrinter {

namespace {

// Filled during static initialisation, so missingReportText() must not depend on an application
// object or on another source file's globals.
const QString missingReport = ReportPrinter::missingReportText();
const QString printerTrouble = QStringLiteral("您可能没有正确安装打印机！\r\n");

// The report's file, or empty after telling the user it is missing.
QString reportOf(QWidget *parent, const QString &templateName)
{
    // An empty name stands for the default style. An empty path from reportPath is treated like a
    // file that does not exist.
    const QString path = BillStyles::reportPath(templateName.isEmpty() ? BillStyles::defaultTemplate() : templateName);
    if (path.isEmpty() || !QFile::exists(path)) {
        Prompt::warn(parent, missingReport);
        return {};
    }
    return path;
}

// After a failed read the texts are built from an empty CompanyData, so the caller has to look at
// *error before using them. It is written only on failure and must therefore come in empty.
SaleBill::CompanyTexts company(QString *error)
{
    const auto row = CompanyStore::load(Database::connection());
    if (row.isFailed() && error)
        *error = row.error();
    return SaleBill::companyTexts(row.valueOr(CompanyData()));
}

using BillLoader = std::function<Fetched<ReportTemplate::Data>(const QString &number)>;

// Loading the report, loading the bill and printing share one error text; whichever step fails
// falls through to the single warning at the end.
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
            // A bill that is merely absent brings no error text, so one is made from its number:
            // for 1001 the message ends in 没有记录：1001.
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
    // Checked before a loader is made, so no bill is printed with the blank texts that follow a
    // failed read.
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
    // The company is read once for the whole batch, but its error is repeated for each bill: with
    // the template in place, three numbers and a failed read give three warnings.
    QString error;
    const SaleBill::CompanyTexts texts = company(&error);
    const BillLoader loadBill = loaderFor(texts);
    for (const QString &number : numbers) {
        // Looked up anew for each bill, so a template removed or restored during the batch counts
        // from the next bill on.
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
    // The captures must be copies. printSales passes a temporary user name that is gone once the
    // loader is returned, so a reference to it would dangle by the time a bill is loaded.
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
    // Capturing by reference is enough for this outer function, because printFromEditor calls it
    // before returning.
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
    QString error;
    // Nothing is printed here; the report is loaded for its page size, which the note quotes. If
    // that fails, the folder is not opened.
    const auto report = ReportTemplate::load(path, &error);
    if (!report) {
        Prompt::warn(parent, printerTrouble + error, QStringLiteral("提示"));
        return;
    }
    // There is no report designer here: the template is an HTML file that a text editor changes,
    // and a browser (the desktop's program for .html) would only show it.
    Prompt::info(parent, templateNote(path, report->pageSizeMm()));
    ShellOpen::openFile(QFileInfo(path).absolutePath());
}

QString templateNote(const QString &path, const QSizeF &pageMm)
{
    // One decimal, with a trailing .0 dropped. A page of 210 x 297 mm gives 21 and 29.7 for the
    // centimetres and 210x297 for the meta tag.
    const auto number = [](double value) { return QString::number(value, 'f', 1).remove(QRegularExpression(QStringLiteral("\\.0$"))); };
    const QFileInfo file(path);
    // All six texts go into one arg() call, so a percent sign and digit in a file or folder name
    // are not taken for a place to fill.
    return QStringLiteral("打印模板是HTML文件，请用文本编辑器（不要用浏览器）打开修改：\r\n"
                          "文件：%1\r\n文件夹：%2\r\n\r\n"
                          "纸张宽度和高度分别为%3厘米和%4厘米，由文件开头的 <meta name=\"page-size\" content=\"%5x%6\"> "
                          "设定（宽x高，单位毫米）。\r\n保存文件后再打印即生效。")
        .arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath()), number(pageMm.width() / 10),
             number(pageMm.height() / 10), number(pageMm.width()), number(pageMm.height()));
}

} // namespace SaleBillPrinter
