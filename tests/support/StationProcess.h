#pragma once

#include "common/CrashPoint.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QtTest>

// A station of the shop in a process of its own (station_runner, whose path is STATION_RUNNER),
// started in its own program folder.
class Station
{
public:
    Station(const QString &folder, const QString &shared = {}, const QString &crashAt = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TAVOLI_HOME"), folder);
        environment.remove(QString::fromLatin1(CrashPoint::environmentName));
        if (!crashAt.isEmpty())
            environment.insert(QString::fromLatin1(CrashPoint::environmentName), crashAt);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(STATION_RUNNER), shared.isEmpty() ? QStringList() : QStringList{shared});
    }
    ~Station()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.write("quit\n");
            if (!m_process.waitForFinished(Patience::ms(30000)))
                m_process.kill();
        }
    }
    // The next line it answers; empty when none comes.
    QString line(int timeoutMs = 120000)
    {
        QElapsedTimer waited;
        waited.start();
        while (!m_process.canReadLine() && waited.elapsed() < timeoutMs) {
            if (!m_process.waitForReadyRead(200) && m_process.state() == QProcess::NotRunning)
                break;
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    bool hasLine() { return m_process.canReadLine() || (m_process.waitForReadyRead(0) && m_process.canReadLine()); }
    QString ask(const QString &command)
    {
        send(command);
        return line();
    }
    void send(const QString &command) { m_process.write((command + QLatin1Char('\n')).toUtf8()); }
    void quit()
    {
        m_process.write("quit\n");
        QVERIFY(m_process.waitForFinished(Patience::ms(30000)));
    }
    // As kill -9 would; true once it has gone without ending itself.
    bool killed()
    {
        if (m_process.state() != QProcess::NotRunning)
            m_process.kill();
        return ended();
    }
    // Ended by a signal, such as its own crash point.
    bool ended()
    {
        return m_process.waitForFinished(Patience::ms(60000)) && m_process.exitStatus() == QProcess::CrashExit;
    }

private:
    QProcess m_process;
};

