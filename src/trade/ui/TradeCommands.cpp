/*
 * Ties command names to functions that open the trade windows, so that menus and counters can
 * start them without knowing their classes. registerCommands fills the table in CommandOpeners and
 * then calls the two helpers. registerSaleEditor gives the sales list and the customer windows
 * their way to the sale editor, and registerOldSales puts a question before the older sales
 * windows. Most openers here build their window on the stack and run it modally, so the window is
 * gone when the opener returns.
 */
#include "TradeCommands.h"

#include "TFEditGoodsSale.h"
#include "TFGainStat.h"
#include "TFManGoodsBuy.h"
#include "TFManGoodsLib.h"
#include "TFManGoodsSale.h"
#include "TFManIncomeList.h"
#include "TFManPayoutList.h"
#include "TFManPayoutName.h"
#include "TFManProvider.h"
#include "TFPrintExpress.h"
#include "TFCustomSale.h"
#include "TFSearchGoodsSale.h"
#include "TFSearchSale.h"
#include "TFSateAreaSale.h"
#include "TFStatCustomSale.h"
#include "TFStatGoodsSale.h"
#include "TFStatPayout.h"
#include "TFStatPayoutMonth.h"
#include "TFStatSale.h"
#include "TFStatSaleMonth.h"
#include "core/Database.h"
#include "core/ui/CommandOpeners.h"
#include "core/ui/Prompt.h"
#include "core/ui/TFMainFrm.h"
#include "core/ui/TFStatWin.h"
#include "customers/ui/CustomerOpeners.h"
#include "trade/ui/TFSaleList.h"
#include "trade/SaleBook.h"

#include <QApplication>

#include <optional>

namespace TradeCommands {

namespace {

// The sales list; a period of the dashboard's counters, else all sales while they are few.
void openSales(QWidget *main, std::optional<DateRanges::Period> period)
{
    // The wait cursor covers only the building and the first load. It must be restored before
    // exec(), or the user would work in the list under it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TFManGoodsSale list(main);
    // A given period wins. Otherwise the number of sales decides: above allSalesLimit the list
    // starts with this year, at or below it with all sales. A count that cannot be read is taken
    // as 0, so the list then loads everything.
    if (period)
        list.pressPeriod(*period);
    else if (SaleBook::countSales(Database::connection()).valueOr(0) > SaleBook::allSalesLimit)
        list.pressPeriod(DateRanges::Period::ThisYear);
    else
        list.query();
    QApplication::restoreOverrideCursor();
    list.exec(); // the counters hear of changes through the data events
}

// The older service sales, each window only after the user chose them over the sales book.
bool oldSalesWanted(QWidget *owner)
{
    // Only Yes opens the old window; any other answer, such as closing the question, counts as no.
    return Prompt::ask(owner, TFMainFrm::oldSalesQuestion()) == Prompt::Yes;
}

// Works for any window with a constructor that takes the owner and an exec(). Each use, such as
// openOldSales<TFStatSale>, is a plain function that can be registered like the lambdas.
template<typename Window>
void openOldSales(QWidget *main)
{
    if (!oldSalesWanted(main))
        return;
    Window window(main);
    window.exec();
}

void registerOldSales()
{
    using CommandOpeners::set;
    set(QStringLiteral("lvTools/销售记录管理(旧)"), &openOldSales<TFCustomSale>);
    set(QStringLiteral("lvTools/销售记录查询(旧)"), &openOldSales<TFSearchSale>);
    set(QStringLiteral("lvTools/销售记录统计(旧)"), &openOldSales<TFStatSale>);
    // The result tells the caller whether the old sales were shown: false when the user declined,
    // true once the window has been closed again.
    CustomerOpeners::instance().showOldSales = [](QWidget *owner, int customId) {
        if (!oldSalesWanted(owner))
            return false;
        TFCustomSale list(owner);
        list.showSaleHis(customId);
        list.exec();
        return true;
    };
}

void registerSaleEditor()
{
    TFManGoodsSale::SaleEditor saleEditor;
    // The editor's result code is passed on unchanged, so the sales list can tell whether
    // something was saved.
    saleEditor.newSale = [](QWidget *parent, const QString &customId) {
        TFEditGoodsSale editor(parent);
        editor.setWindowTitle(QStringLiteral("商品销售登记"));
        editor.newSale(customId);
        return editor.exec();
    };
    saleEditor.viewSale = [](QWidget *parent, const QString &saleNo) {
        TFEditGoodsSale editor(parent);
        editor.setWindowTitle(QStringLiteral("查看销售登记单"));
        // If the sale cannot be brought into the editor, no window opens and the caller hears
        // Unchanged. The cast gives both returns the type int, which the lambda needs to deduce
        // its result.
        if (!editor.EditState(saleNo))
            return int(TFEditGoodsSale::Unchanged);
        return editor.exec();
    };
    // Handed over only when both functions are filled in. The customer windows below reach the
    // sale editor through TFManGoodsSale::openNewSale.
    TFManGoodsSale::setSaleEditor(saleEditor);

    CustomerOpeners &customers = CustomerOpeners::instance();
    // The return type is written out because nullopt and a summary are different types. No value
    // means the sales could not be read, which is not the same as a customer without sales.
    customers.salesSummary = [](int customId) -> std::optional<CustomerOpeners::SalesSummary> {
        const auto sales = SaleBook::customerSales(Database::connection(), customId);
        if (sales.isFailed())
            return std::nullopt;
        return CustomerOpeners::SalesSummary{SaleBook::customerSalesCaption(sales.value()),
                                             SaleBook::customerSalesHint(sales.value())};
    };
    customers.newSale = &TFManGoodsSale::openNewSale;
    customers.editSalespeople = [](QWidget *owner) {
        TFSaleList list(owner);
        // 1 is QDialog::Accepted, so a list that was merely closed gives false.
        return list.exec() == 1;
    };
    customers.showSales = [](QWidget *owner, const QString &customId, const QString &name) {
        TFManGoodsSale sales(owner);
        sales.showCustomSales(customId, name);
        // True only if something changed in the list, so the caller knows when its own figures are
        // out of date.
        return sales.exec() == TFManGoodsSale::Changed;
    };
}

} // namespace

void registerCommands()
{
    using CommandOpeners::set;
    set(QStringLiteral("LvJxc/商品信息"), [](QWidget *main) {
        TFManGoodsLib catalogue(main);
        catalogue.exec();
    });
    set(QStringLiteral("LvJxc/销售管理"), [](QWidget *main) { openSales(main, std::nullopt); });
    set(QStringLiteral("lblTodaySale"), [](QWidget *main) { openSales(main, DateRanges::Period::Today); });
    set(QStringLiteral("lblWeekSale"), [](QWidget *main) { openSales(main, DateRanges::Period::ThisWeek); });
    set(QStringLiteral("lblMonthSale"), [](QWidget *main) { openSales(main, DateRanges::Period::ThisMonth); });
    set(QStringLiteral("LvJxc/销售登记"), [](QWidget *main) {
        TFEditGoodsSale editor(main);
        editor.setWindowTitle(QStringLiteral("商品销售登记"));
        // The empty customer id starts a sale for which no customer has been chosen yet.
        editor.newSale(QString());
        editor.exec();
    });
    set(QStringLiteral("kwqctrlF9"), &TFEditGoodsSale::quickSale);
    set(QStringLiteral("lvTools/打印快递单"), [](QWidget *main) { TFPrintExpress::open(main, QString(), true); });
    CustomerOpeners::instance().printWaybill = [](QWidget *owner, const QString &customId) {
        // If the owner is itself a waybill window, the customer becomes its receiver and true is
        // returned. With any other owner a separate window opens and the result is false.
        if (auto *waybill = qobject_cast<TFPrintExpress *>(owner)) {
            waybill->setReceiverCustomer(customId);
            return true;
        }
        // A window of its own, not over the picker.
        TFPrintExpress::open(nullptr, customId);
        return false;
    };
    set(QStringLiteral("LvJxc/产品入库"), [](QWidget *main) {
        TFManGoodsBuy purchases(main);
        purchases.exec();
    });
    set(QStringLiteral("LvJxc/供应商信息"), [](QWidget *main) {
        TFManProvider suppliers(main);
        suppliers.exec();
    });
    set(QStringLiteral("lvPayout/支出项目维护"), [](QWidget *main) {
        TFManPayoutName items(main);
        items.exec();
    });
    set(QStringLiteral("lvPayout/支出管理"), [](QWidget *main) {
        TFManPayoutList expenses(main);
        expenses.exec();
    });
    set(QStringLiteral("lvPayout/其它收入管理"), [](QWidget *main) {
        TFManIncomeList income(main);
        income.exec();
    });
    set(QStringLiteral("LvJxc/利润分析"), [](QWidget *main) {
        TFGainStat statistic(main);
        statistic.exec();
    });
    set(QStringLiteral("LvJxc/销售明细查询"), [](QWidget *main) {
        TFSearchGoodsSale lines(main);
        lines.exec();
    });
    set(QStringLiteral("lvPayout/支出项目统计"), [](QWidget *main) {
        TFStatPayout statistic(main);
        statistic.exec();
    });
    set(QStringLiteral("lvPayout/月份支出统计"), [](QWidget *main) {
        TFStatPayoutMonth statistic(main);
        statistic.exec();
    });
    set(TFStatWin::goodsSalesCommand(), [](QWidget *launcher) {
        TFStatGoodsSale statistic(launcher);
        statistic.exec();
    });
    set(TFStatWin::customerSalesCommand(), [](QWidget *launcher) {
        TFStatCustomSale statistic(launcher);
        statistic.exec();
    });
    set(TFStatWin::areaSalesCommand(), [](QWidget *launcher) {
        TFSateAreaSale statistic(launcher);
        // This opener runs the statistic itself before the window shows; for the other statistics
        // nothing but exec() is called here.
        statistic.query();
        statistic.exec();
    });
    set(TFStatWin::monthlySalesCommand(), [](QWidget *launcher) {
        TFStatSaleMonth statistic(launcher);
        statistic.exec();
    });
    registerSaleEditor();
    registerOldSales();
}

} // namespace TradeCommands
