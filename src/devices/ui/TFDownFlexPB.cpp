/*
 * Reads a phone book by the route that the chosen index selects, converts the file that was read,
 * and passes on to the customer import. The three stages run in order and each needs the one
 * before: without run.read nothing is converted, and without a conversion nothing is imported. The
 * reading runs inside ProgressTask, with its outcome kept in a PathRun outside the task so that
 * warnings can be shown afterwards.
 */
#include "TFDownFlexPB.h"

#include "core/ui/ProgressTask.h"
#include "core/ui/Prompt.h"
#include "core/ui/WaitCursor.h"
#include "customers/ui/CustomerOpeners.h"
#include "devices/DeviceService.h"
#include "devices/PhoneBookDownload.h"
#include "devices/WifiLink.h"


// The captions must keep the order of the PhoneBookDownload constants, since download() compares
// the chosen index with them.
TFDownFlexPB::TFDownFlexPB(QWidget *parent)
    : PhoneDownloadWindow(parent, "RG_Select",
                          {QStringLiteral("常规"), QStringLiteral("NOKIA"), QStringLiteral("Windows Mobile"),
                           QStringLiteral("Windows Mobile(仅SIM卡)"), QStringLiteral("安卓(2.0以上)"), QStringLiteral("安卓(Wifi连接)")},
                          PhoneBookDownload::AndroidWifi, "btnBeginDown")
{
    setObjectName(QStringLiteral("TFDownFlexPB"));
    setWindowTitle(QStringLiteral("下载手机通讯录"));
}

void TFDownFlexPB::download(int index)
{
    DeviceHub *hub = DeviceService::activeHub();
    // Messages raised during the exchange go through ProgressTask::onCaller instead of opening a
    // prompt straight from the task body.
    const auto tell = [this](const QString &text) {
        ProgressTask::onCaller(this, [this, text] { Prompt::warn(this, text); });
    };
    PhoneBookDownload::PathRun run;
    ProgressTask::run(this, windowTitle(), [&](ProgressSink &progress) {
        // This route takes the progress sink itself and needs no PhoneExchange.
        if (index == PhoneBookDownload::SuiteBridge) {
            run = PhoneBookDownload::runBridge(&progress);
            return;
        }
        PhoneExchange exchange(&progress);
        exchange.setTell(tell);
        if (index == PhoneBookDownload::WindowsMobile || index == PhoneBookDownload::WindowsMobileSim) {
            run = PhoneBookDownload::runWindowsMobile(exchange, index == PhoneBookDownload::WindowsMobileSim);
        } else if (index == PhoneBookDownload::AndroidUsb) {
            run = PhoneBookDownload::runUsb(exchange);
        } else if (hub) {
            const auto phones = PhoneExchange::wifiPhones(hub->wifi());
            run = PhoneBookDownload::runWifi(exchange, *phones);
        } else {
            run.warnings << QStringLiteral("没有查找到手机。");
        }
    });
    // Shown before run.read is tested, because a successful read may carry warnings too.
    for (const QString &warning : std::as_const(run.warnings))
        Prompt::warn(this, warning);
    if (!run.read)
        return;
    QString problem, setAside;
    bool converted;
    {
        WaitCursor busy;
        converted = PhoneBookDownload::convertPhoneBookFile(problem, &setAside);
    }
    if (!setAside.isEmpty())
        Prompt::warn(this, setAside);
    if (!converted) {
        Prompt::warn(this, problem);
        return;
    }
    // The opener is a callable that may be unset; the download then ends here without an import
    // window.
    if (const auto &import = CustomerOpeners::instance().importPhoneBook)
        import(this, index);
}
