#pragma once

#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

// A simulated Android phone on its own loopback address (tests/peers/fake_wifi_phone.py),
// listening on UDP and TCP port 30888. log() holds what it received, in order.
class WifiPhonePeer
{
public:
    WifiPhonePeer(const QString &folder, const QString &address, const QString &name, const QString &code,
                  const QStringList &arguments = {})
        : m_log(QStringLiteral("%1/phone-%2.log").arg(folder, address))
        , m_commands(QStringLiteral("%1/phone-%2.commands").arg(folder, address))
    {
        QFile::remove(m_log);
        QFile::remove(m_commands);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(systemPython(),
                        QStringList{QStringLiteral(TAVOLI_PEERS_DIR "/fake_wifi_phone.py"), address, QStringLiteral("--log"),
                                    m_log, QStringLiteral("--name"), name, QStringLiteral("--code"), code,
                                    QStringLiteral("--commands"), m_commands}
                            + arguments);
        m_process.waitForStarted();
    }
    ~WifiPhonePeer()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    WifiPhonePeer(const WifiPhonePeer &) = delete;
    WifiPhonePeer &operator=(const WifiPhonePeer &) = delete;

    bool ready() const { return lines().contains(QStringLiteral("#ready")); }
    bool running() const { return m_process.state() == QProcess::Running; }
    QStringList log() const
    {
        QStringList out = lines();
        out.removeAll(QStringLiteral("#ready"));
        return out;
    }
    // Lines of the log that start with prefix.
    QStringList logged(const QString &prefix) const { return log().filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(prefix))); }
    // "hello", "bye", "ring NUMBER" or "raw TEXT": the phone sends that datagram to the PC.
    void command(const QString &line)
    {
        QFile file(m_commands);
        if (file.open(QIODevice::Append))
            file.write(line.toUtf8() + "\n");
    }

private:
    QStringList lines() const
    {
        QFile file(m_log);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QString m_log, m_commands;
    QProcess m_process;
};
