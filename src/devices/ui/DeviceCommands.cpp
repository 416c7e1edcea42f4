#include "DeviceCommands.h"

#include "PhoneDataCommands.h"
#include "TFCardPass.h"
#include "TFComSetup.h"
#include "TFSaveMoney.h"
#include "customers/ui/CustomerOpeners.h"
#include "core/MainWindowTexts.h"
#include "core/ui/CommandOpeners.h"
#include "core/ui/Prompt.h"
#include "devices/DeviceService.h"

namespace DeviceCommands {

void registerCommands()
{
    using CommandOpeners::set;
    set(QStringLiteral("N_comSetup"), [](QWidget *main) {
        TFComSetup setup(main);
        setup.setWindowTitle(QStringLiteral("通讯设置") + MainWindowTexts::titleSuffix());
        setup.exec();
    });
    set(QStringLiteral("N_TestLink"), [](QWidget *main) {
        DeviceService *devices = DeviceService::instance();
        if (devices && devices->linkPhone())
            Prompt::info(main, QStringLiteral("连接成功。"));
        else
            Prompt::warn(main, QStringLiteral("连接失败！\r请检查端口设置、手机设置等。"));
    });
    set(QStringLiteral("N_SimBook"), &PhoneDataCommands::openPhoneBook);
    set(QStringLiteral("lvSMS/下载短信息"), &PhoneDataCommands::downloadSms);

    CustomerOpeners &customers = CustomerOpeners::instance();
    customers.rechargeCard = [](QWidget *owner, const CustomerOpeners::MemberCard &card) {
        TFSaveMoney window(owner);
        window.setCustomCard(card.customId, card.remainCount, card.remainMoney, card.serial, card.endDate, card.name,
                             card.mobile, card.customNo);
        return window.exec();
    };
    customers.setCardPassword = [](QWidget *owner, const QString &serial) -> std::optional<QString> {
        TFCardPass window(owner);
        window.setCardSerial(serial);
        if (window.exec() != 1)
            return std::nullopt;
        return window.password();
    };
}

} // namespace DeviceCommands
