/*
 * Runs a caller-ID test on one port and writes the result of each step to a memo. The owner gives
 * the port with setTestPort first; the start button then puts the device hub into test mode, opens
 * the port and waits. The hub outlives the dialog's use of it, so a failed step, closing and
 * destruction all switch test mode off.
 */
#include "TFTestIncall.h"

#include "core/ui/FormKit.h"
#include "devices/DeviceHub.h"
#include "devices/DeviceService.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFTestIncall::TFTestIncall(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FTestIncall"));
    setWindowTitle(QStringLiteral("来电测试结果"));
    auto *layout = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    layout->addWidget(Memo1);
    auto *start = FormKit::button(this, "BB_StartTest", QStringLiteral("开始测试"));
    auto *exit = FormKit::button(this, "BB_exit", QStringLiteral("退出(&X)"));
    layout->addLayout(FormKit::buttonRow({start, exit}));
    connect(start, &QPushButton::clicked, this, &TFTestIncall::BB_StartTestClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 300);
}

// Covers a dialog destroyed without being closed; after a normal close this only sets false a
// second time.
TFTestIncall::~TFTestIncall()
{
    endTestMode();
}

void TFTestIncall::setTestPort(int port, int rate, const QString &device)
{
    m_port = port;
    m_rate = rate;
    m_device = device;
}

void TFTestIncall::endTestMode()
{
    if (DeviceHub *h = DeviceService::activeHub())
        h->setTestMode(false);
}

// The exit button and the window's close both end here through reject, so test mode goes off
// before the dialog is hidden.
void TFTestIncall::done(int result)
{
    endTestMode();
    QDialog::done(result);
}

// A failed step ends test mode and returns; success leaves it on for the wait. The button may be
// clicked again: the unique connection keeps a test line from appearing twice.
void TFTestIncall::BB_StartTestClick()
{
    DeviceService *service = DeviceService::instance();
    if (!service)
        return;
    DeviceHub *h = &service->hub();
    // The calls the test sees go to its memo while it waits.
    connect(service, &DeviceService::testLine, Memo1, &QPlainTextEdit::appendPlainText, Qt::UniqueConnection);
    const QString n = QString::number(m_port);
    h->setTestMode(true);
    Memo1->appendPlainText(QStringLiteral("正在初始化端口......"));
    if (!h->openCidPort(m_port, m_rate)) {
        Memo1->appendPlainText(QStringLiteral("端口COM") + n + QStringLiteral("打开错误！请检查该端口是否存在或者正被占用。"));
        endTestMode();
        return;
    }
    Memo1->appendPlainText(QStringLiteral("端口COM") + n + QStringLiteral("打开OK."));
    // Only this device name gets the modem check and the caller-ID command; with any other, an
    // opened port is enough to start waiting.
    if (m_device == QStringLiteral("普通FSK猫")) {
        if (!h->probeCidModem()) {
            Memo1->appendPlainText(QStringLiteral("来电猫连接错误！请检查是否已经安装，端口是否为COM") + n);
            endTestMode();
            return;
        }
        Memo1->appendPlainText(QStringLiteral("来电猫连接OK."));
        if (!h->enableCallerId()) {
            Memo1->appendPlainText(QStringLiteral("该猫不支持来电显示命令！"));
            endTestMode();
            return;
        }
        Memo1->appendPlainText(QStringLiteral("该猫支持来电显示命令。"));
    }
    Memo1->appendPlainText(QStringLiteral("等待电话呼入......"));
}
