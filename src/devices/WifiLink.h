#pragma once

#include "common/NetKit.h"
#include "devices/OnlinePhoneModel.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <QMutex>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

// The datagram side of the Wi-Fi phones: discovery, the phones online, their hellos and
// goodbyes, dialling through a phone, the ready and refused answers the exchange windows
// wait for, and the addresses seen before (MobileHis.ini). Owned by the device hub on the
// interface thread; every datagram is handled there.
class WifiLink : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 port = 30888;

    // A phone's datagram, decoded.
    struct PhoneMessage {
        int command = 0;
        QString msg;
        QString equip;
    };

    explicit WifiLink(QObject *parent = nullptr);
    ~WifiLink() override;

    // The machine's IPv4 entries; the network module's unless a test says otherwise.
    void setEntryProvider(std::function<QList<Net::Ipv4Entry>()> provider) { m_entries = std::move(provider); }
    // Where a discovery goes besides the history; by default each entry's broadcast address.
    void setBroadcastTargets(std::function<QList<quint32>()> targets) { m_targets = std::move(targets); }
    // The address the service binds; 0 (every interface) by default.
    void setBindAddress(quint32 address) { m_bindAddress = address; }
    quint32 bindAddress() const { return m_bindAddress; }

    // A restart of the devices: the port (nullptr when none), the Wi-Fi code, and whether the
    // service runs (the port bound and the machine on a network). Starts tmr_Hand when it runs.
    void restart(std::unique_ptr<Net::BoundPort> port, const QString &code, bool started);
    bool serviceStarted() const { return m_started; }
    QTimer *discoveryTimer() const { return m_discoveryTimer; }

    // Pure parts.
    static QList<quint32> broadcastTargets(const QList<Net::Ipv4Entry> &entries);
    static QByteArray encodeDatagram(const QString &text);
    static std::optional<QString> decodeDatagram(const QByteArray &payload);
    static QString command(int n, const QString &code, const QString &msg);
    static std::optional<PhoneMessage> parseMessage(const QString &text, const QString &code);
    static QString addressText(quint32 address);
    static quint32 parseAddress(const QString &text);

    void findPhones();
    bool sendUdp(const QString &address, const QString &text);
    void sendPhoneCommand(int n, const QString &address, const QString &msg);
    void broadcastPhoneCommand(int n, const QString &msg);
    void handleWifiMessage(const QString &sender, const QString &text);

    bool isPhoneLinked() const { return m_linked; }
    bool discoveryAnswered() const { return m_discoveryAnswered; }
    void clearDiscoveryAnswered() { m_discoveryAnswered = false; }
    QString getReadyPhoneIp() const
    {
        QMutexLocker lock(&m_readyMutex);
        return m_readyAddress;
    }
    QString lastPhoneIp() const { return m_lastAddress; }
    bool isSmsListReady() const { return m_smsListReady; }
    bool isSmsListRefused() const { return m_smsListRefused; }
    void resetSmsListState() { m_smsListReady = m_smsListRefused = false; }
    bool isPhoneBookReady() const { return m_phoneBookReady; }
    bool isPhoneBookRefused() const { return m_phoneBookRefused; }
    void resetPhoneBookState() { m_phoneBookReady = m_phoneBookRefused = false; }
    bool isCallListReady() const { return m_callListReady; }
    bool isCallListRefused() const { return m_callListRefused; }
    void resetCallListState() { m_callListReady = m_callListRefused = false; }

    // Both send the number without its blanks and hyphens, and refuse one that is no dial
    // string (DialString) before anything is sent.
    bool dialByPhone(const QString &equip, const QString &number, QString &error);
    bool sendDialRequest(const QString &equip, const QString &number);
    int dialResult() const { return m_dialResult; }
    QString dialError() const { return m_dialError; }
    // Goodbye to every phone online, then a short settle.
    void sendBye();

    OnlinePhoneModel &onlinePhones() { return m_online; }
    const OnlinePhoneModel &onlinePhones() const { return m_online; }
    // The address of an online phone by its name; empty when it is not online.
    QString phoneAddress(const QString &equip) const;
    // "手机未连接；" or the names online followed by "已连接；".
    QString phoneStatus() const;

    void loadPhoneHistory();
    void addPhoneHistory(const QString &address);
    // Writes MobileHis.ini when an address was added since the load.
    void savePhoneHistory();
    QStringList phoneHistory() const { return m_history; }

signals:
    void logLine(const QString &line);
    // The phones online changed: the new phone status text.
    void phoneStatusChanged(const QString &status);
    // A phone came or went (TmtBeep).
    void beepRequested();
    // A call rings on a phone.
    void incomingCall(const QString &number);

private:
    void onDatagram(const QByteArray &payload, quint32 sender);
    void discoveryTick();
    void addOnlinePhone(const QString &address, const QString &equip);
    void removeOnlinePhone(const QString &equip);
    void showPhoneStatus();

    std::function<QList<Net::Ipv4Entry>()> m_entries;
    std::function<QList<quint32>()> m_targets;
    quint32 m_bindAddress = 0;
    std::unique_ptr<Net::BoundPort> m_port;
    QString m_code;
    QTimer *m_discoveryTimer;
    OnlinePhoneModel m_online;

    bool m_started = false;
    // The linked and the ready and refused flags are also read by exchanges on worker threads.
    std::atomic<bool> m_linked = false;
    bool m_discoveryAnswered = false;
    int m_discoveryTries = 0;
    QString m_lastAddress;
    mutable QMutex m_readyMutex;
    QString m_readyAddress;
    int m_dialResult = 0;
    QString m_dialError;
    std::atomic<bool> m_smsListReady = false, m_smsListRefused = false;
    std::atomic<bool> m_phoneBookReady = false, m_phoneBookRefused = false;
    std::atomic<bool> m_callListReady = false, m_callListRefused = false;
    QStringList m_history;
    QString m_lastHistoryAdded;
    bool m_historyChanged = false;
};
