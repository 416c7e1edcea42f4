/*
 * Fetches messages by the route that the chosen index selects, then files what was left behind
 * into the database and reports the count. Reading runs inside ProgressTask and leaves a PathRun;
 * its "left" value tells fileDownload() what there is to file, and Nothing ends the run after the
 * warnings.
 */
#include "TFDownFlexSms.h"

#include "core/Database.h"
#include "core/ui/ProgressTask.h"
#include "core/ui/Prompt.h"
#include "core/ui/TFSelectDownDate.h"
#include "devices/DeviceService.h"
#include "devices/SmsDownload.h"
#include "devices/WifiLink.h"

#include <QApplication>

// The order of the captions is fixed: download() tests the bare indexes 1 to 4 against it.
TFDownFlexSms::TFDownFlexSms(QWidget *parent)
    : PhoneDownloadWindow(parent, "RG_SelectMobile",
                          {QStringLiteral("常规"), QStringLiteral("NOKIA"), QStringLiteral("Windows Mobile"),
                           QStringLiteral("安卓(2.0以上)"), QStringLiteral("安卓(Wifi连接)")},
                          4, "btnDownSms")
{
    setObjectName(QStringLiteral("TFDownFlexSms"));
    setWindowTitle(QStringLiteral("下载短信息"));
}

void TFDownFlexSms::download(int index)
{
    QDate begin, end;
    // Only the Wi-Fi route takes a date range, so only index 4 asks for one. Null dates stand for
    // no limit.
    if (index == 4 && !TFSelectDownDate::ask(this, &begin, &end))
        begin = end = QDate(); // closed otherwise: every message
    DeviceHub *hub = DeviceService::activeHub();
    const auto tell = [this](const QString &text) {
        ProgressTask::onCaller(this, [this, text] { Prompt::warn(this, text); });
    };
    SmsDownload::PathRun run;
    ProgressTask::run(this, windowTitle(), [&](ProgressSink &progress) {
        if (index == 1) {
            run = SmsDownload::runBridge(&progress);
            return;
        }
        PhoneExchange exchange(&progress);
        exchange.setTell(tell);
        if (index == 2) {
            run = SmsDownload::runWindowsMobile(exchange);
        } else if (index == 3) {
            run = SmsDownload::runUsb(exchange);
        } else if (hub) {
            // Kept in a named variable so that the phones outlive the runWifi() call that uses
            // them.
            const auto phones = PhoneExchange::wifiPhones(hub->wifi());
            run = SmsDownload::runWifi(exchange, *phones, begin, end);
        } else {
            run.warnings << QStringLiteral("没有查找到手机。");
        }
    });
    for (const QString &warning : std::as_const(run.warnings))
        Prompt::warn(this, warning);
    if (run.left == SmsDownload::Left::Nothing)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const SmsDownload::Result result = SmsDownload::fileDownload(Database::connection(), run.left);
    // Restored before any prompt, or the message boxes would appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    // A problem ends the run without a report; notices are shown and the report still follows.
    if (!result.problem.isEmpty()) {
        Prompt::warn(this, result.problem);
        return;
    }
    for (const QString &notice : result.notices)
        Prompt::warn(this, notice);
    Prompt::info(this, SmsDownload::report(result.filed));
}
