#include "TFDownFlexPB.h"

#include "PhoneKindChoice.h"

#include "core/ui/FormKit.h"
#include "core/ui/ProgressTask.h"
#include "core/ui/Prompt.h"
#include "core/ui/WaitCursor.h"
#include "customers/ui/CustomerOpeners.h"
#include "devices/DeviceService.h"
#include "devices/PhoneBookDownload.h"
#include "devices/WifiLink.h"

#include <QPushButton>
#include <QVBoxLayout>

TFDownFlexPB::TFDownFlexPB(QWidget *parent)
    : QDialog(parent)
    , m_phoneTypes(new PhoneKindChoice("RG_Select",
                                       {QStringLiteral("常规"), QStringLiteral("NOKIA"), QStringLiteral("Windows Mobile"),
                                        QStringLiteral("Windows Mobile(仅SIM卡)"), QStringLiteral("安卓(2.0以上)"),
                                        QStringLiteral("安卓(Wifi连接)")},
                                       PhoneBookDownload::AndroidWifi, this))
    , m_download(FormKit::button(this, "btnBeginDown", QStringLiteral("开始下载")))
    , m_close(FormKit::button(this, "btnClose", QStringLiteral("关闭(&C)")))
{
    setObjectName(QStringLiteral("TFDownFlexPB"));
    setWindowTitle(QStringLiteral("下载手机通讯录"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_phoneTypes);
    layout->addLayout(FormKit::buttonRow({m_download, m_close}));

    connect(m_download, &QPushButton::clicked, this, &TFDownFlexPB::btnBeginDownClick);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

void TFDownFlexPB::setResultVar(int *result)
{
    m_result = result;
    if (m_result)
        *m_result = -1;
}

int TFDownFlexPB::itemIndex() const
{
    return m_phoneTypes->index();
}

void TFDownFlexPB::setItemIndex(int index)
{
    m_phoneTypes->setIndex(index);
}

void TFDownFlexPB::btnBeginDownClick()
{
    const int index = itemIndex();
    if (index > 0)
        download(index);
    hide();
    if (m_result)
        *m_result = index;
    accept();
}

void TFDownFlexPB::download(int index)
{
    DeviceHub *hub = DeviceService::activeHub();
    const auto tell = [this](const QString &text) {
        ProgressTask::onCaller(this, [this, text] { Prompt::warn(this, text); });
    };
    PhoneBookDownload::PathRun run;
    ProgressTask::run(this, windowTitle(), [&](ProgressSink &progress) {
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
    for (const QString &warning : std::as_const(run.warnings))
        Prompt::warn(this, warning);
    if (!run.read)
        return;
    QString problem;
    bool converted;
    {
        WaitCursor busy;
        converted = PhoneBookDownload::convertPhoneBookFile(problem);
    }
    if (!converted) {
        Prompt::warn(this, problem);
        return;
    }
    if (const auto &import = CustomerOpeners::instance().importPhoneBook)
        import(this, index);
}
