/*
 * Ties command names and the customer windows' hooks to the windows of the devices.
 * registerCommands stores functions in CommandOpeners, CustomerOpeners and RecorderDocking and
 * then lets WifiPhoneOpeners add its own; no window is built until one of them is called. The
 * functions ask DeviceService for its instance or hub at that moment, so they follow its current
 * state. Windows run with exec mostly live on the stack, while those shown with open are on the
 * heap because open returns at once.
 */
#include "DeviceCommands.h"

#include "PhoneDataCommands.h"
#include "TFCardPass.h"
#include "TFComSetup.h"
#include "TFDialUp.h"
#include "TFRecordCall.h"
#include "TFSaveMoney.h"
#include "TFSearchTel.h"
#include "TFTELFrom.h"
#include "TFuploadNokiaPB.h"
#include "WifiPhoneOpeners.h"
#include "core/MainWindowTexts.h"
#include "core/ui/CommandOpeners.h"
#include "core/ui/Prompt.h"
#include "core/ui/WaitCursor.h"
#include "customers/ui/CustomerOpeners.h"
#include "customers/ui/RecorderDocking.h"
#include "customers/ui/TFEditPerson.h"
#include "devices/DeviceService.h"

namespace DeviceCommands {

namespace {

// Builds the window without showing it, so the caller can fill it first.
TFSearchTel *openCallLog(QWidget *owner)
{
    auto *log = new TFSearchTel(owner);
    log->setWindowTitle(QStringLiteral("来去电查询") + MainWindowTexts::titleSuffix());
    return log;
}

// Today's calls of one direction of the list, for the dashboard's call counters.
void openTodayCalls(QWidget *main, int directionIndex)
{
    // The list is filled before the window opens, so it does not appear with other calls first.
    TFSearchTel *log = openCallLog(main);
    log->showTodayCalls(directionIndex);
    log->open();
}

} // namespace

void registerCommands()
{
    using CommandOpeners::set;
    set(QStringLiteral("N_comSetup"), [](QWidget *main) {
        TFComSetup setup(main);
        setup.setWindowTitle(QStringLiteral("通讯设置") + MainWindowTexts::titleSuffix());
        setup.exec();
    });
    set(QStringLiteral("N_TestLink"), [](QWidget *main) {
        // A service that does not exist yet counts as a failed connection.
        DeviceService *devices = DeviceService::instance();
        if (devices && devices->linkPhone())
            Prompt::info(main, QStringLiteral("连接成功。"));
        else
            Prompt::warn(main, QStringLiteral("连接失败！\r请检查端口设置、手机设置等。"));
    });
    set(QStringLiteral("N_SimBook"), &PhoneDataCommands::openPhoneBook);
    set(QStringLiteral("lvSMS/下载短信息"), &PhoneDataCommands::downloadSms);
    set(QStringLiteral("lvManCustom/来电查询"), [](QWidget *main) {
        TFSearchTel *log = nullptr;
        {
            // The inner block ends the wait cursor before the window opens; otherwise it would
            // stay during open.
            WaitCursor busy;
            log = openCallLog(main);
        }
        log->open();
    });
    set(QStringLiteral("lblTodayTel"), [](QWidget *main) { openTodayCalls(main, 1); });
    set(QStringLiteral("lblTodayCall"), [](QWidget *main) { openTodayCalls(main, 2); });
    set(QStringLiteral("lvTools/电话手机来路查询"), [](QWidget *main) {
        // On the stack it would be destroyed as soon as open returned.
        auto *origin = new TFTELFrom(main);
        origin->open();
    });
    CustomerOpeners::instance().callsOf = [](QWidget *owner, int customId) {
        TFSearchTel *log = nullptr;
        {
            // The block also covers the loading of the customer's calls. It must end before exec,
            // which blocks until the window is closed.
            WaitCursor busy;
            log = new TFSearchTel(owner);
            log->showCustomerCalls(customId);
        }
        log->exec();
    };

    CustomerOpeners &customers = CustomerOpeners::instance();
    RecorderDocking::set([](TFEditPerson *editor, const RecorderDocking::Call &call) {
        // One recorder at a time: an earlier one stops and saves its call as it goes.
        delete TFRecordCall::instance();
        auto *recorder = new TFRecordCall(editor);
        // The recorder is docked after its call record was added. On failure it is deleted here,
        // and false tells the caller that nothing was docked.
        if (!recorder->addCallRecord(call.customId, call.areaCode, call.local, call.mobile, call.number, call.kind)) {
            delete recorder;
            return false;
        }
        editor->dockCallRecorder(recorder);
        return true;
    });
    customers.dialCustomer = [](QWidget *owner, const CustomerOpeners::DialCustomer &customer) {
        // The hub is looked up for each dialling, not kept from registration, and may be null if
        // none is active.
        TFDialUp window(DeviceService::activeHub(), owner);
        window.setCustomer(customer.name, customer.position, customer.company, customer.sex, customer.customId,
                           customer.contactTel, customer.mobileNo, customer.areaCode);
        window.exec();
    };
    customers.rechargeCard = [](QWidget *owner, const CustomerOpeners::MemberCard &card) {
        TFSaveMoney window(owner);
        window.setCustomCard(card.customId, card.remainCount, card.remainMoney, card.serial, card.endDate, card.name,
                             card.mobile, card.customNo);
        // The dialog's result goes back to the caller unchanged.
        return window.exec();
    };
    customers.uploadPhoneBook = [](QWidget *owner, int kind, const QString &caption) {
        TFuploadNokiaPB window(owner);
        // A kind of 0 or less leaves the window in its own default mode.
        if (kind > 0)
            window.setUploadMode(kind);
        window.setWindowTitle(caption);
        window.exec();
    };
    customers.setCardPassword = [](QWidget *owner, const QString &serial) -> std::optional<QString> {
        TFCardPass window(owner);
        window.setCardSerial(serial);
        // 1 is QDialog::Accepted. Any other result gives nullopt, which the caller can tell apart
        // from an empty password.
        if (window.exec() != 1)
            return std::nullopt;
        return window.password();
    };
    WifiPhoneOpeners::registerOpeners();
}

} // namespace DeviceCommands
