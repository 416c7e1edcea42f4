#pragma once

#include "Patience.h"
#include "SerialPeers.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QtTest>

#include <memory>

// A simulated Android phone on its own loopback address (tests/peers/fake_wifi_phone.py),
// listening on UDP and TCP port 30888. log() holds what it received, in order.
class WifiPhonePeer
{
public:
    WifiPhonePeer(const QString &folder, const QString &address, const QString &name, const QString &code,
                  const QStringList &arguments = {})
        : m_commands(QStringLiteral("%1/phone-%2.commands").arg(folder, address))
        , m_peer(QStringLiteral("fake_wifi_phone.py"), address,
                 QStringList{QStringLiteral("--name"), name, QStringLiteral("--code"), code, QStringLiteral("--commands"), m_commands}
                     + arguments,
                 QStringLiteral("%1/phone-%2.log").arg(folder, address))
    {
    }

    bool ready() const { return m_peer.ready(); }
    bool running() const { return m_peer.running(); }
    QStringList log() const { return m_peer.log(); }
    // Lines of the log that start with prefix.
    QStringList logged(const QString &prefix) const
    {
        return log().filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(prefix)));
    }
    // "hello", "bye", "ring NUMBER" or "raw TEXT": the phone sends that datagram to the PC.
    void command(const QString &line)
    {
        QFile file(m_commands);
        if (file.open(QIODevice::Append))
            file.write(line.toUtf8() + "\n");
    }

private:
    QString m_commands;
    SerialPeer m_peer;
};

// A simulated phone with the code "k1", once it has bound its ports (a failed check when it
// could not).
inline std::unique_ptr<WifiPhonePeer> startWifiPhone(const QString &folder, const QString &address, const QString &name,
                                                     const QStringList &arguments = {})
{
    auto phone = std::make_unique<WifiPhonePeer>(folder, address, name, QStringLiteral("k1"), arguments);
    [&] { QTRY_VERIFY_WITH_TIMEOUT(phone->ready() || !phone->running(), Patience::ms(20000)); }();
    [&] { QVERIFY(phone->ready()); }();
    return phone;
}
