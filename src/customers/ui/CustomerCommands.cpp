#include "CustomerCommands.h"
#include "MemberLookup.h"
#include "TFFeeStat.h"
#include "TFImportNokiaPB.h"
#include "TFStatCard.h"

#include "CustomerOpeners.h"
#include "OrderCapture.h"
#include "TFCnCal.h"
#include "TFCompanyUser.h"
#include "TFCustomHistory.h"
#include "TFEditPerson.h"
#include "TFImportBuyer.h"
#include "TFManNotes.h"
#include "TFManPerson.h"
#include "TFManType.h"
#include "TFNewImport.h"
#include "TFPrintCover.h"
#include "TFSearchHistory.h"
#include "TFSearchPerson.h"
#include "TFStateCustomType.h"
#include "common/Clock.h"
#include "core/DashboardCounters.h"
#include "core/MainWindowTexts.h"
#include "core/ui/CommandOpeners.h"
#include "core/ui/CoreOpeners.h"
#include "core/ui/TFMainFrm.h"
#include "core/ui/TFStatWin.h"

#include <QApplication>

namespace CustomerCommands {

namespace {

// The customer search of the launcher and F3: the picker in its plain role; the group mail or
// the envelopes it asked for follow it.
void openCustomerSearch(QWidget *main, QWidget *owner)
{
    bool groupEmail = false;
    bool printCovers = false;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        TFSearchPerson search(owner);
        QApplication::restoreOverrideCursor();
        search.exec();
        groupEmail = search.groupEmailRequested();
        printCovers = search.printCoversRequested();
    }
    // Only once the picker is gone: the composer's own 添加客户 opens a picker of its own.
    if (groupEmail) {
        if (const auto &compose = CustomerOpeners::instance().composeGroupMail)
            compose(main);
    }
    if (auto *frame = qobject_cast<TFMainFrm *>(main); frame && printCovers)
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

} // namespace

void registerCommands()
{
    using CommandOpeners::set;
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
        editor.startInDefaultCategory(main);
        editor.exec();
    });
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
    set(QStringLiteral("N_InputCardSN"), &MemberLookup::inputCardNo);
    set(QStringLiteral("kwqhotkeyF6"), &MemberLookup::inputCardNo);
    set(QStringLiteral("lvManCustom/会员制客户收入统计"), [](QWidget *main) {
        TFFeeStat fees(main);
        fees.exec();
    });
    CoreOpeners::instance().lookupCardNo = &MemberLookup::lookupCardNo;
    set(TFStatWin::cardCommand(), [](QWidget *launcher) {
        TFStatCard statistics(launcher);
        statistics.exec();
    });
    set(QStringLiteral("kwqctrlF2"), &OrderCapture::capturePageText);
    set(QStringLiteral("N_ReadOrder"), &OrderCapture::capturePageText);
    set(QStringLiteral("N_ImportTaobaoB"), [](QWidget *) {
        TFImportBuyer importer;
        importer.exec();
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

    CustomerOpeners::instance().importPhoneBook = [](QWidget *owner, int phoneKind) {
        TFImportNokiaPB importer(owner);
        importer.setPhoneKind(phoneKind);
        importer.exec();
    };

    CoreOpeners::instance().printCovers = [](QWidget *owner) {
        TFPrintCover covers(owner);
        return covers.exec();
    };
}

} // namespace CustomerCommands
