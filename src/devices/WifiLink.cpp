/*
 * Finds phones with encrypted UDP datagrams, keeps a table of those online and sends them numbered
 * commands. Outgoing text is built as tagged fields, encoded and sent through the port given to
 * restart. An incoming datagram is decoded and parsed, and its command number decides which flag,
 * address or signal changes. Callers that need an answer reset the matching fields, send, then
 * poll while pauses let datagrams in. Without a port, sends only log an error. Remembered
 * addresses join a discovery only once they are loaded or added.
 */
#include "devices/WifiLink.h"

#include "common/AppPaths.h"
#include "common/DesCipher.h"
#include "common/DialString.h"
#include "devices/AtSession.h"
#include "devices/TimingProfile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

namespace {

const QByteArray datagramKey = "mapleKrow";
const QString historyFile = QStringLiteral("MobileHis.ini");

bool isLoopback(quint32 address)
{
    return address >> 24 == 127;
}

} // namespace

WifiLink::WifiLink(QObject *parent)
    : QObject(parent)
    , m_discoveryTimer(new QTimer(this))
{
    // Asks for the kit at each call. Without a kit the list is empty, so the default targets are
    // empty too and a discovery is left with the history.
    m_entries = [] {
        Net::Kit *network = Net::kit();
        return network ? network->ipv4Entries() : QList<Net::Ipv4Entry>();
    };
    m_discoveryTimer->setObjectName(QStringLiteral("tmr_Hand"));
    connect(m_discoveryTimer, &QTimer::timeout, this, &WifiLink::discoveryTick);
}

WifiLink::~WifiLink() = default;

void WifiLink::restart(std::unique_ptr<Net::BoundPort> port, const QString &code, bool started)
{
    // The counter and link flag go back to their start, so the new run gets its full three ticks.
    // The table of online phones is left alone until findPhones clears it.
    m_discoveryTimer->stop();
    m_discoveryTries = 0;
    m_linked = false;
    m_port = std::move(port);
    if (m_port)
        m_port->setReceiver([this](const QByteArray &payload, quint32 sender) { onDatagram(payload, sender); });
    m_code = code;
    // Both conditions must hold: without a port the flag stays false, the timer stays stopped and
    // findPhones only logs. The first discovery comes one interval after this, not at once.
    m_started = started && m_port;
    if (m_started) {
        m_discoveryTimer->setInterval(TimingProfile::scaled(TimingProfile::wifiDiscovery));
        m_discoveryTimer->start();
    }
}

// Pure parts -------------------------------------------------------------------------------------

QList<quint32> WifiLink::broadcastTargets(const QList<Net::Ipv4Entry> &entries)
{
    // An entry's own broadcast address wins, and 0 means it has to be worked out. Two adapters on
    // the same subnet yield one target, so phones there are not asked twice.
    QList<quint32> targets;
    for (const Net::Ipv4Entry &entry : entries) {
        if (isLoopback(entry.address))
            continue;
        quint32 target = entry.broadcast;
        if (target == 0) {
            const int prefix = qBound(0, entry.prefixLength, 32);
            const quint32 mask = prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
            target = entry.address | ~mask;
        }
        if (!targets.contains(target))
            targets.append(target);
    }
    return targets;
}

QByteArray WifiLink::encodeDatagram(const QString &text)
{
    return EncryptStrHex(text.toUtf8(), datagramKey).value;
}

// Empty only when decryption fails. Text that decrypts but is no phone message is turned away
// later, by parseMessage.
std::optional<QString> WifiLink::decodeDatagram(const QByteArray &payload)
{
    const DesResult plain = DecryptStrHex(payload.trimmed(), datagramKey);
    if (!plain.ok())
        return std::nullopt;
    return QString::fromUtf8(plain.value);
}

QString WifiLink::command(int n, const QString &code, const QString &msg)
{
    // All three fields are written even when the message is empty. Phones answer with CCMD where
    // this writes SCMD, so our own broadcast, if heard back, does not parse as a phone's message.
    return QStringLiteral("<SCMD=") + QString::number(n) + QStringLiteral("/><RAND=") + code + QStringLiteral("/><MSG=") + msg
        + QStringLiteral("/>");
}

std::optional<WifiLink::PhoneMessage> WifiLink::parseMessage(const QString &text, const QString &code)
{
    // The code is the shop's own text: as a pattern, "a.c" would let "abc" in and "(" nothing.
    const QRegularExpression pattern(QStringLiteral("<CCMD=(\\d+)/><RAND=") + QRegularExpression::escape(code)
                                     + QStringLiteral("/><MSG=(.*)/><EQUIP=(.*)/>"));
    // The code has to match exactly, so a phone set to another code is ignored. The message group
    // is greedy and runs up to the last EQUIP field in the text.
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return PhoneMessage{match.captured(1).trimmed().toInt(), match.captured(2).trimmed(), match.captured(3).trimmed()};
}

QString WifiLink::addressText(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xff)
        .arg((address >> 8) & 0xff)
        .arg(address & 0xff);
}

quint32 WifiLink::parseAddress(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return 0;
    quint32 address = 0;
    for (const QString &part : parts) {
        bool ok = false;
        const uint value = part.toUInt(&ok);
        if (!ok || value > 255)
            return 0;
        address = (address << 8) | value;
    }
    return address;
}

// Datagrams --------------------------------------------------------------------------------------

void WifiLink::findPhones()
{
    // Cleared ahead of the early return, so a caller waiting for an answer never sees an old one,
    // even when no discovery can run.
    m_discoveryAnswered = false;
    if (!m_started) {
        emit logLine(QStringLiteral("手机类型没有选择Wifi或者PC没有连接路由器，无法通过Wifi方式握手。"));
        return;
    }
    // The table is rebuilt from the answers: a phone that stays silent is no longer online. With
    // the link flag down, later timer ticks may ask again.
    m_linked = false;
    m_online.clear();
    const QString discovery = command(0, m_code, QString());

    const QList<Net::Ipv4Entry> entries = m_entries();
    qsizetype local = 0;
    for (const Net::Ipv4Entry &entry : entries)
        local += isLoopback(entry.address) ? 0 : 1;
    // Only a warning; the discovery goes out through every target regardless.
    if (local > 1)
        emit logLine(QStringLiteral("本地连接存在") + QString::number(local) + QStringLiteral("个，可能会无法与手机握手。"));
    // A provider set from outside replaces the computed targets, but never the history. Remembered
    // phones are also asked directly, so one phone may receive the discovery twice.
    const QList<quint32> targets = m_targets ? m_targets() : broadcastTargets(entries);
    for (const quint32 target : targets)
        sendUdp(addressText(target), discovery);
    for (const QString &address : std::as_const(m_history))
        sendUdp(address, discovery);
}

bool WifiLink::sendUdp(const QString &address, const QString &text)
{
    // Starts as the text for a missing port; a bad address or a failed send replaces it. A true
    // result means only that the port took the datagram. UDP reports no delivery, so callers must
    // wait for the phone's answer.
    QString error = QStringLiteral("Wi-Fi service not started");
    const quint32 target = parseAddress(address);
    if (target == 0)
        error = QStringLiteral("invalid address ") + address;
    else if (m_port && m_port->send(target, port, encodeDatagram(text), &error))
        return true;
    emit logLine(QStringLiteral("与手机握手出错:\n\r") + error);
    return false;
}

void WifiLink::sendPhoneCommand(int n, const QString &address, const QString &msg)
{
    sendUdp(address, command(n, m_code, msg));
}

void WifiLink::broadcastPhoneCommand(int n, const QString &msg)
{
    // A copy: answers handled during the gaps may change the table.
    const QList<OnlinePhoneModel::Phone> phones = m_online.phones();
    for (const OnlinePhoneModel::Phone &phone : phones) {
        sendPhoneCommand(n, phone.address, msg);
        AtSession::pause(TimingProfile::wifiCommandGap);
    }
}

void WifiLink::onDatagram(const QByteArray &payload, quint32 sender)
{
    if (const std::optional<QString> text = decodeDatagram(payload))
        handleWifiMessage(addressText(sender), *text);
}

void WifiLink::handleWifiMessage(const QString &sender, const QString &text)
{
    const std::optional<PhoneMessage> message = parseMessage(text, m_code);
    if (!message)
        return;
    switch (message->command) {
    case 0:
    case 200:
        // 0 is a phone's own hello, 200 its answer to ours. Both link the phone, but only 200 ends
        // a discovery wait, and only 0 is answered, or the two sides would go on answering each
        // other.
        if (message->command == 200)
            m_discoveryAnswered = true;
        m_lastAddress = sender;
        m_linked = true;
        if (message->command == 0)
            sendPhoneCommand(200, sender, QString());
        addOnlinePhone(sender, message->equip);
        emit logLine(message->equip + QStringLiteral("已连接。"));
        addPhoneHistory(sender);
        emit beepRequested();
        break;
    case 4:
        removeOnlinePhone(message->equip);
        emit logLine(message->equip + QStringLiteral("已断开。"));
        emit beepRequested();
        break;
    case 205:
        // The dial loop polls this field: 0 means no answer yet, 205 success and 405 a refusal,
        // whose reason is stored beside it.
        m_dialResult = 205;
        break;
    case 405:
        m_dialError = message->msg;
        m_dialResult = 405;
        break;
    case 206:
        emit incomingCall(message->msg);
        emit logLine(QStringLiteral("收到了mobile的来电：") + message->msg);
        break;
    case 301:
    case 306:
    case 309:
        {
            // The address is stored before the flag goes up, so a worker that sees the flag and
            // then asks for the address does not get an older one. The three lists share this
            // address, and the latest ready phone wins.
            QMutexLocker lock(&m_readyMutex);
            m_readyAddress = sender;
        }
        (message->command == 301 ? m_smsListReady : message->command == 306 ? m_phoneBookReady : m_callListReady) = true;
        break;
    case 501:
        // A refusal has its own flag, so a waiting exchange can tell it from silence. Ready and
        // refused do not clear each other; the reset methods lower both.
        m_smsListRefused = true;
        break;
    case 506:
        m_phoneBookRefused = true;
        break;
    case 509:
        m_callListRefused = true;
        break;
    default:
        break;
    }
}

// Online phones ----------------------------------------------------------------------------------

void WifiLink::addOnlinePhone(const QString &address, const QString &equip)
{
    m_online.addOrUpdate(address, equip);
    showPhoneStatus();
}

void WifiLink::removeOnlinePhone(const QString &equip)
{
    m_online.remove(equip);
    showPhoneStatus();
}

QString WifiLink::phoneAddress(const QString &equip) const
{
    const int row = m_online.find(equip);
    return row < 0 ? QString() : m_online.phones().at(row).address;
}

QString WifiLink::phoneStatus() const
{
    if (m_online.isEmpty())
        return QStringLiteral("手机未连接；");
    QStringList names;
    for (const OnlinePhoneModel::Phone &phone : m_online.phones())
        names << phone.equip;
    return names.join(QLatin1Char(',')) + QStringLiteral("已连接；");
}

void WifiLink::showPhoneStatus()
{
    emit phoneStatusChanged(phoneStatus());
}

// Dialling ---------------------------------------------------------------------------------------

bool WifiLink::dialByPhone(const QString &equip, const QString &typed, QString &error)
{
    const QString number = DialString::dialText(typed);
    // The number travels inside the command's markup: what is no dial string stays here.
    if (const QString problem = DialString::problem(number); !problem.isEmpty()) {
        error = problem;
        return false;
    }
    const QString address = phoneAddress(equip);
    if (address.isEmpty()) {
        error = QStringLiteral("没有找到该手机：") + error;
        return false;
    }
    // Reset before the command leaves, or the 205 of an earlier call would pass for the answer to
    // this one.
    m_dialResult = 0;
    m_dialError.clear();
    // Set in advance as the timeout text; the loop replaces it if the phone answers, and otherwise
    // it stands.
    error = QStringLiteral("超时。");
    sendPhoneCommand(5, address, number);
    QElapsedTimer clock;
    clock.start();
    const int limit = TimingProfile::scaledLimit(TimingProfile::wifiDial.limitMs);
    while (clock.elapsed() < limit) {
        // The result is checked after each pause, so an answer that arrives during the last step
        // still counts even if the limit has passed by then.
        AtSession::pause(TimingProfile::wifiDial.stepMs);
        if (m_dialResult == 205) {
            error.clear();
            return true;
        }
        if (m_dialResult == 405) {
            error = m_dialError;
            return false;
        }
    }
    return false;
}

bool WifiLink::sendDialRequest(const QString &equip, const QString &typed)
{
    const QString number = DialString::dialText(typed);
    const QString address = phoneAddress(equip);
    if (address.isEmpty() || !DialString::problem(number).isEmpty())
        return false;
    // Does not wait: the caller follows dialResult and dialError itself. True means the number and
    // phone were accepted here, not that the phone dials.
    m_dialResult = 0;
    m_dialError.clear();
    sendPhoneCommand(5, address, number);
    return true;
}

void WifiLink::sendBye()
{
    // With nobody online there is nothing to settle, so this returns without the pause.
    if (m_online.isEmpty())
        return;
    broadcastPhoneCommand(4, QString());
    AtSession::pause(TimingProfile::wifiByeSettle);
}

void WifiLink::discoveryTick()
{
    // Unlinked, ticks one, two and three each send a discovery and the third stops the timer. Once
    // a phone has linked, the next tick sends nothing and just stops it.
    if (!m_linked)
        findPhones();
    ++m_discoveryTries;
    if (m_discoveryTries > 2 || m_linked)
        m_discoveryTimer->stop();
}

// History ----------------------------------------------------------------------------------------

void WifiLink::loadPhoneHistory()
{
    // A file that cannot be opened leaves an empty history and no log line. Trimming removes the
    // line ends that savePhoneHistory writes.
    m_history.clear();
    m_historyChanged = false;
    QFile file(AppPaths::file(historyFile));
    if (!file.open(QIODevice::ReadOnly))
        return;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.isEmpty())
            m_history.append(line);
    }
}

void WifiLink::addPhoneHistory(const QString &address)
{
    // A quick way out for repeated hellos from the same phone. Only an address new to the list
    // marks the history as changed.
    if (address == m_lastHistoryAdded)
        return;
    m_lastHistoryAdded = address;
    if (m_history.contains(address))
        return;
    m_history.append(address);
    m_historyChanged = true;
}

void WifiLink::savePhoneHistory()
{
    if (!m_historyChanged)
        return;
    QFile file(AppPaths::file(historyFile));
    // On failure the changed flag stays set, so a later save tries again.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        emit logLine(file.errorString());
        return;
    }
    for (const QString &address : std::as_const(m_history))
        file.write(address.toUtf8() + "\r\n");
    m_historyChanged = false;
}
