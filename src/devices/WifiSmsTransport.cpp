/*
 * Sends outbox messages through Android phones, one stream per phone. startWifiSending discovers
 * and picks the phones on the interface thread, then prepare connects them, submit gives each row
 * to the next phone in turn, and finish says goodbye. The session list and the turn index are
 * shared by these steps: a broken phone is removed from the list, and once it is empty submit
 * reports the device as lost. The same happens if prepare has not opened a session first.
 */
#include "devices/WifiSmsTransport.h"

#include "common/NetKit.h"
#include "common/PhoneLink.h"
#include "devices/AtSession.h"
#include "devices/OutboxRepository.h"
#include "devices/PhoneLinkStream.h"
#include "devices/TimingProfile.h"
#include "devices/WifiLink.h"

#include <QElapsedTimer>

namespace {

// Gives the handshake and the goodbye the same scaled reply limit.
std::optional<QByteArray> readReplyLine(Net::Stream &stream, QString &error)
{
    return PhoneLinkStream::readLine(stream, TimingProfile::scaledLimit(TimingProfile::phoneReply), error);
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
    // Ends at the first answer or at the limit. A phone that answers after that is not among those
    // offered for this run.
    while (!wifi.discoveryAnswered() && clock.elapsed() < TimingProfile::scaledLimit(TimingProfile::wifiDiscoveryWait.limitMs))
        AtSession::pause(TimingProfile::wifiDiscoveryWait.stepMs);
    if (DeviceHubHost *host = hub.host())
        host->busyCursor(false);

    // The table decides, not the answered flag: a phone that said hello on its own during the wait
    // counts as well.
    if (wifi.onlinePhones().isEmpty()) {
        log(QStringLiteral("没有查找到手机。"));
        return nullptr;
    }
    // A separate list, because the picker changes the ticks in place. Every phone starts ticked.
    QList<PhoneChoice> phones;
    for (const OnlinePhoneModel::Phone &phone : wifi.onlinePhones().phones())
        phones.append({phone.equip, phone.address, true});

    QList<PhoneChoice> chosen;
    if (phones.size() == 1) {
        chosen = phones;
    } else {
        // Having no host counts as cancelling the picker. If it is accepted with nothing ticked,
        // the chosen list stays empty and prepare fails later.
        if (!hub.host() || !hub.host()->choosePhones(phones)) {
            log(QStringLiteral("没有选择发送短信的手机。"));
            return nullptr;
        }
        // Every ticked phone: the first five that connect take part.
        for (const PhoneChoice &phone : std::as_const(phones)) {
            if (phone.selected)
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
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<WifiSmsTransport>(new WifiSmsTransport(*kit, chosen));
}

bool WifiSmsTransport::prepare(const std::function<void(const QString &)> &log)
{
    // The number comes from the sessions already open, so a failed phone uses none up: if the
    // second of three fails, the third becomes number 2. With five open, further phones get number
    // 6 and are turned away.
    for (const PhoneChoice &phone : std::as_const(m_chosen))
        openPhoneSession(int(m_sessions.size()) + 1, phone.address, phone.name, log);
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
    // Held locally until the phone has replied, so each early return also frees the stream.
    std::unique_ptr<Net::Stream> stream = m_kit.stream({});
    if (!stream->connectPlain(address, WifiLink::port, TimingProfile::scaledLimit(TimingProfile::phoneConnect))) {
        log(name + QStringLiteral(" ") + stream->errorString());
        return false;
    }
    QString error;
    std::optional<QByteArray> reply;
    // The reply is read only after a successful write; failure of either leaves it empty and ends
    // in the same log line. Any reply line is accepted, and its text is only logged.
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
    // Checked before the claim, so a row is not claimed when no phone is left to take it.
    if (m_sessions.empty())
        return Result::DeviceLost;
    if (!journal.claim())
        return Result::NotSent;
    SubmitParts row(1, journal);
    // A phone whose connection is found broken before the line went out hands the row on.
    for (;;) {
        if (m_sessions.empty()) {
            row.record(1, PartFate::LostUnsent);
            return row.result();
        }
        // With three sessions the turns run 0, 1, 2, then 3 wraps to 0. The index can also equal
        // the size after the last phone in the list was dropped.
        if (m_next >= m_sessions.size())
            m_next = 0;
        const size_t current = m_next++;
        Session &session = m_sessions[current];
        // Set before the attempt, so senderName gives the phone tried last, even if it is then
        // dropped.
        m_lastName = session.name;
        if (!journal.submitted())
            return Result::NotSent;

        QString reason, code;
        const PartFate fate = sendSmsOverPhone(session, number, text, reason, code);
        // Copied because dropSession erases the element and leaves the session reference dangling;
        // nothing below may use that reference after a drop.
        const QString name = session.name;
        switch (fate) {
        case PartFate::Sent:
            log(QStringLiteral("完成(") + name + QStringLiteral(")."));
            break;
        // The phone answered, so its connection works and it stays in the run. The row ends here
        // and is not offered to another phone.
        case PartFate::Refused:
            log(QStringLiteral("错误.") + reason + QStringLiteral(":") + code);
            log(QStringLiteral("手机") + name + QStringLiteral("发送短信失败。"));
            log(QStringLiteral("原因1：手机卡无法发送短信（手工发一条短信可测试手机卡能否正常发送）。"));
            log(QStringLiteral("原因2：安卓手机发送短信一小时不能超过100条，通常手机上会有提示，重启手机即可。"));
            break;
        case PartFate::Unknown:
            // The line went out: the phone may have sent it, so it is never sent again.
            log(OutboxRepository::unknownResultText() + QLatin1Char('.') + reason + QStringLiteral(":") + code);
            dropSession(current, reason, log);
            break;
        // Nothing went out, so the submitted mark is taken back and the loop offers the row to the
        // next phone without a new claim. If this was the last one, the row is recorded as lost
        // unsent.
        default:
            log(QStringLiteral("错误.") + reason + QStringLiteral(":") + code);
            dropSession(current, reason, log);
            if (journal.withdrawn)
                journal.withdrawn();
            continue;
        }
        row.record(1, fate);
        return row.result();
    }
}

void WifiSmsTransport::dropSession(size_t index, const QString &reason, const std::function<void(const QString &)> &log)
{
    const QString name = m_sessions[index].name;
    m_sessions[index].stream->abort();
    m_sessions.erase(m_sessions.begin() + qsizetype(index));
    // The erase moved the next phone into the gap: dropping B from A, B, C puts C at index 1, and
    // its turn comes next.
    m_next = index;
    log(QStringLiteral("与手机") + name + QStringLiteral("通讯出现了问题，已禁止该手机发送。") + reason);
}

PartFate WifiSmsTransport::sendSmsOverPhone(Session &session, const QString &number, const QString &text, QString &reason,
                                            QString &code)
{
    QString detail;
    const PartFate fate = PhoneLinkStream::sendSms(*session.stream, number, text, 0, detail);
    if (fate == PartFate::Refused) {
        code = QStringLiteral("000");
        reason = detail;
    } else {
        // Covers every other fate, Sent included, but submit uses these texts only when the
        // message was not sent.
        code = QStringLiteral("404");
        reason = QStringLiteral("传输失败:") + detail;
    }
    return fate;
}

void WifiSmsTransport::quitPhoneSessions(const std::function<void(const QString &)> &log)
{
    for (Session &session : m_sessions) {
        QString error;
        // Stopping at the first failure means unreachable phones cost one reply wait at most, not
        // one each.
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
