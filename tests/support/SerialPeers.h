#pragma once

#include "FixedPorts.h"
#include "Patience.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QtTest>

// A serial line made of a socat pty pair: the program opens path(), the peer plays the device on
// peerPath(). Names carry the process id: serial ports are locked by name, and tests run side by side.
class PtyPair
{
public:
    PtyPair(const QString &folder, int number)
    {
        const QString stem = QStringLiteral("%1/com%2-%3").arg(folder).arg(number).arg(QCoreApplication::applicationPid());
        m_path = stem;
        m_peer = stem + QStringLiteral(".peer");
        m_socat.start(QStringLiteral("socat"),
                      {QStringLiteral("pty,raw,echo=0,link=") + m_path, QStringLiteral("pty,raw,echo=0,link=") + m_peer});
    }
    ~PtyPair() { stop(); }
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    // Both ends exist.
    bool ready() const { return QFileInfo::exists(m_path) && QFileInfo::exists(m_peer); }
    QString path() const { return m_path; }
    QString peerPath() const { return m_peer; }
    void stop()
    {
        if (m_socat.state() != QProcess::NotRunning) {
            m_socat.terminate();
            m_socat.waitForFinished(3000);
        }
    }

private:
    QString m_path, m_peer;
    QProcess m_socat;
};

// A peer script of tests/peers on the far end of a pty pair; log() holds the commands it received.
class SerialPeer
{
public:
    SerialPeer(const QString &script, const QString &port, const QStringList &arguments, const QString &logFile)
        : m_log(logFile)
    {
        FixedPorts::requireForPeer(script);
        QFile::remove(logFile);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(systemPython(), QStringList{QStringLiteral(TAVOLI_PEERS_DIR "/") + script, port,
                                                    QStringLiteral("--log"), logFile}
                                            + arguments);
        m_process.waitForStarted();
    }
    ~SerialPeer()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    SerialPeer(const SerialPeer &) = delete;
    SerialPeer &operator=(const SerialPeer &) = delete;

    // The peer has opened its end and listens.
    bool ready() const { return lines().contains(QStringLiteral("#ready")); }
    QStringList log() const
    {
        QStringList out = lines();
        out.removeAll(QStringLiteral("#ready"));
        return out;
    }
    bool running() const { return m_process.state() == QProcess::Running; }

private:
    QStringList lines() const
    {
        QFile file(m_log);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QString m_log;
    QProcess m_process;
};
