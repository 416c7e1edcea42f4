/*
 * Marks the card reader as busy while a card window is open and hands it back afterwards. The
 * constructor takes the hold, check and checkRegisteredCard talk to the reader during it, and
 * release ends it, at the latest from the destructor. Without a reader both checks fail and
 * release does nothing.
 */
#include "CardReaderHold.h"

#include "core/ui/Prompt.h"
#include "core/ui/WaitCursor.h"
#include "devices/DeviceService.h"

namespace {
const QString notReadyText = QStringLiteral("设备初始化没有完成，请关闭窗口稍后操作。");
const QString notSetUpText = QStringLiteral("会员卡设备没有正确设置。\r\n请在“系统设置”菜单的“通讯设置”中选择会员卡端口。");
} // namespace

CardReaderHold::CardReaderHold(CardReader *reader)
    : m_reader(reader)
{
    // A reader passed in takes precedence over the service's own.
    if (!m_reader && DeviceService::instance())
        m_reader = &DeviceService::instance()->cardReader();
    if (m_reader) {
        m_reader->setCardBusy(1);
        m_held = true;
    }
}

QString CardReaderHold::check()
{
    if (!m_reader)
        return notReadyText;
    // Waiting helps only while the ports are being opened; a port not set or not to be opened
    // is the settings' to mend.
    if (!m_reader->isCardReaderReady() && !m_reader->isCardPortTried())
        return notReadyText;
    // Reached when opening was tried: a reader that is still not ready, or whose port is closed,
    // points to the settings.
    if (!m_reader->isCardReaderReady() || !m_reader->isPortOpen())
        return notSetUpText;
    QString error;
    m_reader->sendCardCommand(QStringLiteral("0115"), 2, error);
    return {};
}

bool CardReaderHold::checkRegisteredCard(QWidget *window, const QString &registered)
{
    if (!m_reader) {
        Prompt::warn(window, notReadyText);
        return false;
    }
    QString error, serial;
    m_reader->sendCardCommand(QStringLiteral("0115"), 2, error);
    // Asked before the read, so that the serial comes from a card laid down anew.
    Prompt::info(window, QStringLiteral("请拿起卡重新放上"));
    if (!m_reader->readCardSerial(serial, error)) {
        Prompt::warn(window, QStringLiteral("读卡错误：") + error);
        return false;
    }
    if (serial != registered) {
        Prompt::warn(window, QStringLiteral("该会员使用的不是这张卡！"));
        return false;
    }
    return true;
}

void CardReaderHold::release()
{
    if (!m_held)
        return;
    // Cleared first, so later calls return early. The busy mark goes even when the port is closed;
    // the commands below need it open.
    m_held = false;
    m_reader->setCardBusy(0);
    if (!m_reader->isPortOpen())
        return;
    WaitCursor wait;
    QString error;
    m_reader->sendCardCommand(QStringLiteral("0101"), 2, error);
    m_reader->sendCardCommand(QStringLiteral("021326"), 0, error);
}
