#include "SaleBillPrinter.h"

#include "core/Database.h"
#include "core/Session.h"
#include "core/ui/Prompt.h"
#include "core/ui/ShellOpen.h"
#include "trade/BillStyles.h"
#include "trade/SaleBill.h"

#include <QFile>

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

bool printOne(QWidget *parent, const QString &path, const QString &saleNo, SaleBill::Source source,
              const SaleBill::CompanyTexts &texts, const QString &userName, ReportPrinter::Mode mode)
{
    QString error;
    const auto report = ReportTemplate::load(path, &error);
    if (report) {
        const auto data = SaleBill::load(Database::connection(), saleNo, source, texts, userName);
        if (data.isFound()) {
            if (ReportPrinter::print(parent, *report, data.value(), mode, saleNo, &error))
                return true;
        } else {
            error = data.isFailed() ? data.error() : QStringLiteral("没有记录：") + saleNo;
        }
    }
    Prompt::warn(parent, printerTrouble + error, QStringLiteral("提示"));
    return false;
}

} // namespace

bool printSale(QWidget *parent, const QString &saleNo, const QString &templateName, ReportPrinter::Mode mode)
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
    return printOne(parent, path, saleNo, SaleBill::Source::Editor, texts, Session::instance()->userName(), mode);
}

void printSales(QWidget *parent, const QStringList &saleNos)
{
    QString error;
    const SaleBill::CompanyTexts texts = company(&error);
    for (const QString &saleNo : saleNos) {
        const QString path = reportOf(parent, BillStyles::defaultTemplate());
        if (path.isEmpty())
            continue;
        if (!error.isEmpty()) {
            Prompt::warn(parent, printerTrouble + error, QStringLiteral("提示"));
            continue;
        }
        printOne(parent, path, saleNo, SaleBill::Source::List, texts, QString(), ReportPrinter::Mode::Print);
    }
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
