#include "CommandOpeners.h"

#include "TFChangePass.h"
#include "TFEditComapny.h"
#include "TFMainFrm.h"
#include "TFManUserRight.h"
#include "TFStatWin.h"
#include "TFabout.h"
#include "Prompt.h"
#include "common/Clock.h"
#include "core/MainWindowTexts.h"
#include "customers/ui/TFCnCal.h"
#include "customers/ui/TFEditPerson.h"
#include "devices/DeviceHub.h"
#include "devices/ui/PhoneDataCommands.h"
#include "devices/ui/TFComSetup.h"
#include "devices/ui/TFSmsState.h"
#include "customers/ui/TFManNotes.h"
#include "customers/ui/TFManPerson.h"
#include "customers/ui/TFPrintCover.h"
#include "customers/ui/TFCustomHistory.h"
#include "customers/ui/TFSearchHistory.h"
#include "customers/ui/TFSearchPerson.h"
#include "core/DashboardCounters.h"
#include "core/Database.h"
#include "customers/ui/OrderCapture.h"
#include "customers/ui/TFImportBuyer.h"
#include "customers/ui/TFNewImport.h"
#include "customers/ui/TFCompanyUser.h"
#include "customers/ui/TFManType.h"
#include "customers/ui/TFStateCustomType.h"
#include "trade/SaleBook.h"
#include "trade/ui/TFEditGoodsSale.h"
#include "trade/ui/TFManGoodsLib.h"
#include "trade/ui/TFManGoodsSale.h"
#include "messaging/ui/MailComposerOpeners.h"
#include "messaging/ui/SmsComposerOpeners.h"
#include "messaging/ui/TFAlreadyEmail.h"
#include "messaging/ui/TFManEmailAcount.h"
#include "messaging/ui/TFWaitEmail.h"

#include <QApplication>
#include <QHash>

#include <optional>

namespace CommandOpeners {

namespace {

QHash<QString, Opener> &openers()
{
    static QHash<QString, Opener> table;
    return table;
}

// The customer search of the launcher and F3: the picker in its plain role, the main window's
// envelope and group-mail requests cleared before and read after it.
void openCustomerSearch(QWidget *main, QWidget *owner)
{
    TFSearchPerson::setBookFlag(0);
    TFSearchPerson::setPrintCover(0);
    TFSearchPerson::setGroupEmailFlag(0);
    if (auto *frame = qobject_cast<TFMainFrm *>(main)) {
        frame->setIsPrintCover(false);
        frame->setIsGroupEmail(false);
    }
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        TFSearchPerson search(owner);
        QApplication::restoreOverrideCursor();
        search.exec();
    }
    // Only once the picker is gone: the composer's own 添加客户 opens a picker of its own.
    if (TFSearchPerson::groupEmailFlag() == 1)
        MailComposerOpeners::openGroupMail(main);
    if (auto *frame = qobject_cast<TFMainFrm *>(main); frame && frame->getIsPrintCover())
        frame->NowPrintCover();
}

// The dashboard's new-customer counters list the customers registered in their period.
void openNewCustomers(DashboardCounters::PeriodKind kind)
{
    const DashboardCounters::Period period = DashboardCounters::period(kind, Clock::today());
    CustomerSearchBoxes registered;
    registered.registeredFrom = period.first;
    registered.registeredTo = period.last;
    TFSearchPerson search;
    search.showCustomers(CustomerFilter::all().searched(registered, {}));
    search.exec();
}

// The dashboard's contact counters search the records registered in their period.
void openContactRecords(QWidget *main, DashboardCounters::PeriodKind kind)
{
    const DashboardCounters::Period period = DashboardCounters::period(kind, Clock::today());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TFSearchHistory search(main);
    search.searchPeriod(period.first, period.last);
    QApplication::restoreOverrideCursor();
    search.exec();
}

// The sales list; a period of the dashboard's counters, else all sales while they are few.
void openSales(QWidget *main, std::optional<DateRanges::Period> period)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TFManGoodsSale list(main);
    if (period)
        list.pressPeriod(*period);
    else if (SaleBook::countSales(Database::connection()).valueOr(0) > SaleBook::allSalesLimit)
        list.pressPeriod(DateRanges::Period::ThisYear);
    else
        list.query();
    QApplication::restoreOverrideCursor();
    list.exec(); // the counters hear of changes through the data events
}

} // namespace

void set(const QString &name, Opener opener)
{
    openers().insert(name, std::move(opener));
}

void remove(const QString &name)
{
    openers().remove(name);
}

bool has(const QString &name)
{
    return bool(openers().value(name));
}

Opener get(const QString &name)
{
    return openers().value(name);
}

void registerBuiltWindows()
{
    static bool done = false;
    if (done)
        return;
    done = true;

    set(QStringLiteral("N_UserRight"), [](QWidget *main) { (new TFManUserRight(main))->open(); });
    set(QStringLiteral("N_changePass"), [](QWidget *main) { (new TFChangePass(main))->open(); });
    set(QStringLiteral("N_companyName"), [](QWidget *) {
        TFEditComapny editor;
        editor.exec();
    });
    set(QStringLiteral("N_about"), [](QWidget *) {
        TFabout about;
        about.exec();
    });
    set(QStringLiteral("lvTools/万年历"), [](QWidget *) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        auto *calendar = new TFCnCal(nullptr);
        calendar->setAttribute(Qt::WA_DeleteOnClose);
        QApplication::restoreOverrideCursor();
        calendar->show();
        calendar->setDate(Clock::today());
    });
    set(QStringLiteral("kwqhotkeyF2"), [](QWidget *main) {
        TFEditPerson editor(main);
        editor.setWindowTitle(QStringLiteral("添加客户"));
        int classId = 0;
        QString nodeName;
        auto *frame = qobject_cast<TFMainFrm *>(main);
        if (!frame || !frame->getDefaultNode(classId, nodeName))
            classId = 0; // the editor then asks for a category
        editor.startNewCustomer(classId);
        editor.exec();
    });
    set(QStringLiteral("N_comSetup"), [](QWidget *main) {
        TFComSetup setup(main);
        setup.setWindowTitle(QStringLiteral("通讯设置") + MainWindowTexts::titleSuffix());
        setup.exec();
    });
    set(QStringLiteral("N_TestLink"), [](QWidget *main) {
        TFSmsState *hubWindow = TFSmsState::instance();
        if (hubWindow && hubWindow->hub()->LinkCom())
            Prompt::info(main, QStringLiteral("连接成功。"));
        else
            Prompt::warn(main, QStringLiteral("连接失败！\r请检查端口设置、手机设置等。"));
    });
    set(QStringLiteral("N_SimBook"), &PhoneDataCommands::openPhoneBook);
    set(QStringLiteral("lvSMS/下载短信息"), &PhoneDataCommands::downloadSms);
    set(QStringLiteral("lvManCustom/客户资料维护"), [](QWidget *main) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        auto *list = new TFManPerson(main);
        list->setAttribute(Qt::WA_DeleteOnClose);
        QApplication::restoreOverrideCursor();
        list->open();
    });
    set(QStringLiteral("lvManCustom/客户资料查询"), [](QWidget *main) { openCustomerSearch(main, nullptr); });
    set(QStringLiteral("kwqhotkeyF3"), [](QWidget *main) { openCustomerSearch(main, main); });
    set(QStringLiteral("lblTodayCustom"), [](QWidget *) { openNewCustomers(DashboardCounters::PeriodKind::Today); });
    set(QStringLiteral("lblWeekCustom"), [](QWidget *) { openNewCustomers(DashboardCounters::PeriodKind::Week); });
    set(QStringLiteral("lblMonthCustom"), [](QWidget *) { openNewCustomers(DashboardCounters::PeriodKind::Month); });
    set(QStringLiteral("lvManCustom/交流记录管理"), [](QWidget *main) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        auto *browser = new TFCustomHistory(main);
        browser->setAttribute(Qt::WA_DeleteOnClose);
        browser->setWindowTitle(QStringLiteral("客户交流记录") + MainWindowTexts::titleSuffix());
        QApplication::restoreOverrideCursor();
        browser->open();
    });
    set(QStringLiteral("lvManCustom/交流记录查询"), [](QWidget *main) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        auto *search = new TFSearchHistory(main);
        search->setAttribute(Qt::WA_DeleteOnClose);
        search->setWindowTitle(QStringLiteral("查询客户交流记录") + MainWindowTexts::titleSuffix());
        QApplication::restoreOverrideCursor();
        search->open();
    });
    set(QStringLiteral("lblTodayHis"), [](QWidget *main) { openContactRecords(main, DashboardCounters::PeriodKind::Today); });
    set(QStringLiteral("lblWeekHis"), [](QWidget *main) { openContactRecords(main, DashboardCounters::PeriodKind::Week); });
    set(QStringLiteral("lblMonthHis"), [](QWidget *main) { openContactRecords(main, DashboardCounters::PeriodKind::Month); });
    set(QStringLiteral("lvManCustom/客户类型设置"), [](QWidget *main) {
        TFManType types(main);
        types.exec();
    });
    set(QStringLiteral("lvManCustom/客户类型统计"), [](QWidget *main) {
        TFStateCustomType counts(main);
        counts.btnStatClick();
        counts.exec();
    });
    set(QStringLiteral("lvManCustom/按企业分类"), [](QWidget *main) {
        TFCompanyUser companies(main);
        companies.exec();
    });
    set(QStringLiteral("N_import"), [](QWidget *main) {
        TFNewImport wizard(main);
        TFNewImport::setCurrent(&wizard);
        wizard.exec(); // the main window counts the customers again on the change the import reports
    });
    set(QStringLiteral("kwqctrlF2"), &OrderCapture::capturePageText);
    set(QStringLiteral("N_ReadOrder"), &OrderCapture::capturePageText);
    set(QStringLiteral("N_ImportTaobaoB"), [](QWidget *) {
        TFImportBuyer importer;
        importer.exec();
    });
    set(QStringLiteral("LvJxc/商品信息"), [](QWidget *main) {
        TFManGoodsLib catalogue(main);
        catalogue.exec();
    });
    set(QStringLiteral("LvJxc/销售管理"), [](QWidget *main) { openSales(main, std::nullopt); });
    set(QStringLiteral("lblTodaySale"), [](QWidget *main) { openSales(main, DateRanges::Period::Today); });
    set(QStringLiteral("lblWeekSale"), [](QWidget *main) { openSales(main, DateRanges::Period::ThisWeek); });
    set(QStringLiteral("lblMonthSale"), [](QWidget *main) { openSales(main, DateRanges::Period::ThisMonth); });
    set(QStringLiteral("N_EmailSetup"), [](QWidget *main) {
        TFManEmailAcount accounts(main);
        accounts.exec();
    });
    set(QStringLiteral("lvEmail/待发邮件"), [](QWidget *main) {
        TFWaitEmail list(main);
        list.exec();
    });
    set(QStringLiteral("lvEmail/已发邮件"), [](QWidget *main) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        auto *list = new TFAlreadyEmail(main);
        list->setAttribute(Qt::WA_DeleteOnClose);
        QApplication::restoreOverrideCursor();
        list->open();
    });
    set(QStringLiteral("LvJxc/销售统计"), [](QWidget *) {
        TFStatWin window;
        window.exec();
    });
    set(QStringLiteral("lvTools/打印信封"), [](QWidget *main) {
        if (auto *frame = qobject_cast<TFMainFrm *>(main)) {
            frame->NowPrintCover();
            return;
        }
        TFPrintCover covers;
        covers.exec();
    });
    set(QStringLiteral("lvTools/日志记事薄"), [](QWidget *main) {
        auto *notebook = new TFManNotes(main);
        notebook->setAttribute(Qt::WA_DeleteOnClose);
        notebook->show();
    });
    set(QStringLiteral("LvJxc/销售登记"), [](QWidget *main) {
        TFEditGoodsSale editor(main);
        editor.setWindowTitle(QStringLiteral("商品销售登记"));
        editor.newSale(QString());
        editor.exec();
    });
    set(QStringLiteral("kwqctrlF9"), &TFEditGoodsSale::quickSale);
    TFManGoodsSale::SaleEditor saleEditor;
    saleEditor.newSale = [](QWidget *parent, const QString &customId) {
        TFEditGoodsSale editor(parent);
        editor.setWindowTitle(QStringLiteral("商品销售登记"));
        editor.newSale(customId);
        return editor.exec();
    };
    saleEditor.viewSale = [](QWidget *parent, const QString &saleNo) {
        TFEditGoodsSale editor(parent);
        editor.setWindowTitle(QStringLiteral("查看销售登记单"));
        if (!editor.EditState(saleNo))
            return int(TFEditGoodsSale::Unchanged);
        return editor.exec();
    };
    TFManGoodsSale::setSaleEditor(saleEditor);
    set(QStringLiteral("lvEmail/单条发送邮件"), &MailComposerOpeners::openNewMail);
    set(QStringLiteral("lvEmail/批量发送邮件"), &MailComposerOpeners::openGroupMail);
    set(QStringLiteral("lvSMS/单条发送短信"), &SmsComposerOpeners::openSingle);
    set(QStringLiteral("lvSMS/按组群发短信"), &SmsComposerOpeners::openGroup);
}

} // namespace CommandOpeners
