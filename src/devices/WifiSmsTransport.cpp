#include "devices/WifiSmsTransport.h"

#include "common/NetKit.h"
#include "common/PhoneLink.h"
#include "devices/AtSession.h"
#include "devices/PhoneLinkStream.h"
#include "devices/TimingProfile.h"
#include "devices/WifiLink.h"

#include <QElapsedTimer>

namespace {

std::optional<QByteArray> readReplyLine(Net::Stream &stream, QString &error)
{
    return PhoneLinkStream::readLine(stream, TimingProfile::scaled(TimingProfile::phoneReply), error);
}

using PhoneLinkStream::writeLine;

} // namespace

WifiSmsTransport::WifiSmsTransport(Net::Kit &kit, QList<PhoneChoice> chosen)
    : m_kit(kit)
    , m_chosen(std::move(chosen))
{
}

WifiSmsTransport::~WifiSmsTransport() = default;

std::unique_ptr<WifiSmsTransport> WifiSmsTransport::startWifiSending(DeviceHub &hub,
                                                                     const std::function<void(const QString &)> &log)
{
    WifiLink &wifi = hub.wifi();
    wifi.clearDiscoveryAnswered();
    wifi.findPhones();
    if (DeviceHubHost *host = hub.host())
        host->busyCursor(true);
    AtSession::pause(TimingProfile::wifiDiscoveryPump);
    QElapsedTimer clock;
    clock.start();
    while (!wifi.discoveryAnswered() && clock.elapsed() < TimingProfile::scaled(TimingProfile::wifiDiscoveryWait.limitMs))
        AtSession::pause(TimingProfile::wifiDiscoveryWait.stepMs);
    if (DeviceHubHost *host = hub.host())
        host->busyCursor(false);

    if (wifi.onlinePhones().isEmpty()) {
        log(QStringLiteral("没有查找到手机。"));
        return nullptr;
    }
    QList<PhoneChoice> phones;
    for (const OnlinePhoneModel::Phone &phone : wifi.onlinePhones().phones())
        phones.append({phone.equip, phone.address, true});

    QList<PhoneChoice> chosen;
    if (phones.size() == 1) {
        chosen = phones;
    } else {
        if (!hub.host() || !hub.host()->choosePhones(phones)) {
            log(QStringLiteral("没有选择发送短信的手机。"));
            return nullptr;
        }
        for (const PhoneChoice &phone : std::as_const(phones)) {
            if (!phone.selected)
                continue;
            if (chosen.size() == maxSessions)
                log(phone.name + QStringLiteral(" Socket number Error."));
            else
                chosen.append(phone);
        }
    }
    QString missing;
    Net::Kit *kit = Net::kit(&missing);
    if (!kit) {
        log(missing);
        log(QStringLiteral("连接手机失败。"));
        return nullptr;
    }
    return std::unique_ptr<WifiSmsTransport>(new WifiSmsTransport(*kit, chosen));
}

bool WifiSmsTransport::prepare(const std::function<void(const QString &)> &log)
{
    int number = 1;
    for (const PhoneChoice &phone : std::as_const(m_chosen)) {
        if (openPhoneSession(number, phone.address, phone.name, log))
            ++number;
    }
    if (m_sessions.empty()) {
        log(QStringLiteral("连接手机失败。"));
        return false;
    }
    return true;
}

bool WifiSmsTransport::openPhoneSession(int number, const QString &address, const QString &name,
                                        const std::function<void(const QString &)> &log)
{
    if (number < 1 || number > maxSessions) {
        log(name + QStringLiteral(" Socket number Error."));
        return false;
    }
    std::unique_ptr<Net::Stream> stream = m_kit.stream({});
    if (!stream->connectPlain(address, WifiLink::port, TimingProfile::scaled(TimingProfile::phoneConnect))) {
        log(name + QStringLiteral(" ") + stream->errorString());
        return false;
    }
    QString error;
    std::optional<QByteArray> reply;
    if (writeLine(*stream, PhoneLink::firstLine(PhoneLink::Session::SmsSending), error))
        reply = readReplyLine(*stream, error);
    if (!reply) {
        log(name + QStringLiteral("握手失败：") + error);
        return false;
    }
    log(QString::fromUtf8(*reply));
    m_sessions.push_back({number, name, std::move(stream)});
    return true;
}

SmsTransport::Result WifiSmsTransport::submit(const QString &number, const QString &text, const SubmitJournal &journal,
                                              const std::function<void(const QString &)> &log)
{
    if (m_sessions.empty())
        return Result::DeviceLost;
    if (m_next >= m_sessions.size())
        m_next = 0;
    const size_t current = m_next++;
    Session &session = m_sessions[current];
    m_lastName = session.name;
    if (!journal.claim() || !journal.submitted())
        return Result::NotSent;

    QString reason, code;
    const Reply reply = sendSmsOverPhone(session, number, text, reason, code);
    if (reply == Reply::Ok) {
        log(QStringLiteral("完成(") + session.name + QStringLiteral(")."));
        return Result::Sent;
    }
    log(QStringLiteral("错误.") + reason + QStringLiteral(":") + code);
    const QString name = session.name;
    if (reply == Reply::Broken) {
        session.stream->abort();
        m_sessions.erase(m_sessions.begin() + qsizetype(current));
        m_next = current;
        log(QStringLiteral("与手机") + name + QStringLiteral("通讯出现了问题，已禁止该手机发送。") + reason);
    } else {
        log(QStringLiteral("手机") + name + QStringLiteral("发送短信失败。"));
        log(QStringLiteral("原因1：手机卡无法发送短信（手工发一条短信可测试手机卡能否正常发送）。"));
        log(QStringLiteral("原因2：安卓手机发送短信一小时不能超过100条，通常手机上会有提示，重启手机即可。"));
    }
    return Result::Failed;
}

WifiSmsTransport::Reply WifiSmsTransport::sendSmsOverPhone(Session &session, const QString &number, const QString &text,
                                                           QString &reason, QString &code)
{
    QString error;
    std::optional<QByteArray> reply;
    if (writeLine(*session.stream, PhoneLink::smsLine(number, text), error))
        reply = readReplyLine(*session.stream, error);
    if (!reply) {
        code = QStringLiteral("404");
        reason = QStringLiteral("传输失败:") + error;
        return Reply::Broken;
    }
    const QString answer = QString::fromUtf8(*reply);
    if (answer == QLatin1String("OK"))
        return Reply::Ok;
    code = QStringLiteral("000");
    reason = answer;
    return Reply::Refused;
}

void WifiSmsTransport::quitPhoneSessions(const std::function<void(const QString &)> &log)
{
    for (Session &session : m_sessions) {
        QString error;
        if (!writeLine(*session.stream, PhoneLink::quitLine(false), error) || !readReplyLine(*session.stream, error)) {
            // The walk ends here, but every session still closes.
            log(QStringLiteral("707:") + error);
            break;
        }
        session.stream->abort();
    }
    m_sessions.clear();
}

void WifiSmsTransport::finish(const std::function<void(const QString &)> &log)
{
    quitPhoneSessions(log);
}
