/*
 * Checks a number, picks the device to dial it, sends the command and returns flags with memo
 * lines. Early returns leave dialled false and add a line saying why. Nothing is remembered
 * between calls except the hub reference, so the caller passes in the handset state and calls
 * dialLandline again once the handset is up.
 */
#include "devices/DialUpSession.h"

#include "common/DialString.h"
#include "devices/AtSession.h"
#include "devices/DeviceHub.h"
#include "devices/PhonePort.h"
#include "devices/WifiLink.h"

namespace {

const QString wifiPhoneType = QStringLiteral("安卓(Wifi)");

} // namespace

DialUpSession::Landline DialUpSession::dialLandline(const QString &number, bool handsetLifted)
{
    Landline out;
    if (const QString problem = DialString::problem(number); !problem.isEmpty()) {
        out.lines << problem;
        return out;
    }
    const QByteArray digits = number.toLatin1();
    if (m_hub.isCidModemFound()) {
        out.lines << QStringLiteral("正在通过Modem进行拨号，请先拿起话机或按免提。");
        // The ";" returns the modem to command mode after dialling, so it can still take the ATH
        // below.
        out.dialled = m_hub.isOKCallId("ATDT" + digits + ";\r", 15000);
        // The modem holds the line until told to hang up; the handset has it by then.
        AtSession::pause(200);
        // Sent even after a failed dial, with its result ignored: only the ATDT answer decides
        // dialled.
        m_hub.isOKCallId("ATH\r", 6000);
    } else if (m_hub.isCidModemDedicated()) {
        // Asked before the handset is looked at, so a box that cannot dial never makes the user
        // lift it; the repeated call asks again.
        if (!m_hub.isOKCallId("CANDT\r", 6000)) {
            out.lines << QStringLiteral("该专用猫无拨号功能。");
            return out;
        }
        if (!handsetLifted) {
            out.lines << QStringLiteral("请拿起话机或按免提！");
            out.waitsForHandset = true;
            return out;
        }
        AtSession::pause(40);
        out.dialled = m_hub.isOKCallId("ATDT" + digits + "\r", 6000);
        out.startRecording = out.dialled;
    } else {
        out.lines << QStringLiteral("请将专用猫和座机并联后连接至电脑。");
        return out;
    }
    out.lines << (out.dialled ? QStringLiteral("座机拨号指令完成。") : QStringLiteral("拨号指令错误。"));
    return out;
}

QString DialUpSession::mobileDialCommand(const QString &number, const DialSetup &setup, QString *line)
{
    // The first flag set wins, in the order fwt, cdma, fwtGsm. For number 123, cdma gives
    // AT+CDV123 and no flag gives ATDT123; each ended by a carriage return.
    if (setup.fwt) {
        *line = QStringLiteral("您选择的是电信无线座机类型拨号。");
        return QStringLiteral("AT+CALLOUT=") + number + u'\r';
    }
    if (setup.cdma) {
        *line = QStringLiteral("您选择的是CDMA手机类型。");
        return QStringLiteral("AT+CDV") + number + u'\r';
    }
    if (setup.fwtGsm) {
        *line = QStringLiteral("您选择的是GSM无线座机类型拨号。");
        return QStringLiteral("AT^CRMD") + number + u'\r';
    }
    // An empty line tells dialMobile there is no phone type to announce.
    line->clear();
    return QStringLiteral("ATDT") + number + QStringLiteral(";\r");
}

DialUpSession::Mobile DialUpSession::dialMobile(const QString &number, const QString &phoneType,
                                                const DialSetup &setup, const QString &wifiPhone)
{
    Mobile out;
    if (const QString problem = DialString::problem(number); !problem.isEmpty()) {
        out.lines << problem;
        return out;
    }
    // An empty type is treated like 常规 and goes to the phone port.
    if (!phoneType.isEmpty() && phoneType != QStringLiteral("常规")) {
        if (phoneType != wifiPhoneType) {
            out.lines << QStringLiteral("手机拨号支持安卓wifi连接，无线固话，以及有modem功能的手机这三种类型，请在通讯设置里正确设置");
            return out;
        }
        if (!m_hub.wifi().isPhoneLinked()) {
            out.lines << QStringLiteral("没有手机通过wifi连接到PC。");
            return out;
        }
        if (wifiPhone.isEmpty()) {
            out.lines << QStringLiteral("请选择拨号的手机。");
            return out;
        }
        QString error;
        out.dialled = m_hub.wifi().dialByPhone(wifiPhone, number, error);
        if (out.dialled && wifiPhone != setup.defaultMobile)
            out.newDefaultPhone = wifiPhone;
        // A failed Wi-Fi dial yields two lines: this reason, then the general failure line below.
        if (!out.dialled)
            out.lines << QStringLiteral("拨号错误：") + error;
    } else {
        if (!m_hub.isPhoneFound()) {
            out.lines << QStringLiteral("您没有连接手机。");
            return out;
        }
        // Kept in a local so that it outlasts the isOKMobile call; without a lease nothing is sent
        // and the memo gets the busy text for the current holder.
        const auto lease = m_hub.leaseForCommand();
        if (!lease) {
            out.lines << DeviceHub::busyText(m_hub.phonePort().leaseHolder());
            return out;
        }
        QString line;
        const QString command = mobileDialCommand(number, setup, &line);
        if (!line.isEmpty())
            out.lines << line;
        out.dialled = m_hub.isOKMobile(command.toLatin1());
        out.canHangUp = out.dialled;
    }
    out.lines << (out.dialled ? QStringLiteral("手机拨号指令完成。") : QStringLiteral("手机拨号指令错误。"));
    return out;
}

QStringList DialUpSession::hangUp()
{
    // Takes a lease of its own, because the one in dialMobile is local to that call.
    const auto lease = m_hub.leaseForCommand();
    if (!lease)
        return {DeviceHub::busyText(m_hub.phonePort().leaseHolder())};
    return {m_hub.isOKMobile("ATH0\r") ? QStringLiteral("手机挂机指令完成。") : QStringLiteral("手机挂机指令出错。")};
}
