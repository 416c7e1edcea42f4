/*
 * Runs a local mail server as a child process and reads back what it recorded, so tests can check
 * real SMTP traffic. The constructor starts the process; waitUntilListening() must succeed before
 * port() means anything, and only then can an account point at it. The peer writes its record to a
 * JSON file, which the reading methods load afresh on each call. The free functions set up an
 * account on such a peer, parse a message with a Python script and make a certificate for TLS
 * tests.
 */
#pragma once

#include "Patience.h"
#include "TestSupport.h"

#include "core/Sql.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// aiosmtpd on loopback, as tests/peers/smtp_peer.py runs it.
class SmtpPeer
{
public:
    SmtpPeer(const QString &recordFile, const QStringList &arguments)
        : m_record(recordFile)
    {
        // Standard output carries the port line that waitUntilListening() parses, so error text
        // must not mix into it; errors() reads that separately.
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(systemPython(), QStringList{QStringLiteral(TAVOLI_PEERS_DIR "/smtp_peer.py"),
                                                    QStringLiteral("--record"), recordFile} + arguments);
    }
    ~SmtpPeer()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool waitUntilListening()
    {
        QDeadlineTimer deadline(Patience::ms(20000));
        // Waits for a complete line, as a partial one could cut the port number short. The short
        // waits let the loop notice an expired deadline or a process that ended early, instead of
        // blocking for the whole time.
        while (!m_process.canReadLine()) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(200);
        }
        const QByteArray line = m_process.readLine().trimmed();
        // "PORT 40123" yields "40123"; any other first line counts as a failed start and leaves
        // the port empty.
        if (!line.startsWith("PORT "))
            return false;
        m_port = QString::fromLatin1(line.mid(5));
        return true;
    }
    QString port() const { return m_port; }
    qint64 processId() const { return m_process.processId(); }
    // Reading empties the buffer, so a second call returns just what has arrived since.
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

    QJsonObject recorded() const
    {
        // A file that is missing or does not parse gives an empty object, and the methods built on
        // this then report no events, no messages and 0 connections. A test for "nothing was sent"
        // should therefore also know that the peer was running.
        QFile file(m_record);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    // "EHLO plain", "EHLO tls", "AUTH LOGIN ok tls", "MAIL a@b", "RCPT c@d", "RSET", "DATA".
    QStringList events() const
    {
        QStringList out;
        for (const QJsonValue &value : recorded().value(QStringLiteral("events")).toArray()) {
            const QJsonObject event = value.toObject();
            const QString command = event.value(QStringLiteral("command")).toString();
            // Commands without a branch below appear by name alone. A refused login over an open
            // connection reads "AUTH LOGIN refused plain".
            QString text = command;
            if (command == QLatin1String("EHLO"))
                text += event.value(QStringLiteral("tls")).toBool() ? QStringLiteral(" tls") : QStringLiteral(" plain");
            else if (command == QLatin1String("AUTH"))
                text += QLatin1Char(' ') + event.value(QStringLiteral("mechanism")).toString()
                    + (event.value(QStringLiteral("ok")).toBool() ? QStringLiteral(" ok") : QStringLiteral(" refused"))
                    + (event.value(QStringLiteral("tls")).toBool() ? QStringLiteral(" tls") : QStringLiteral(" plain"));
            else if (command == QLatin1String("MAIL") || command == QLatin1String("RCPT"))
                text += QLatin1Char(' ') + event.value(QStringLiteral("address")).toString();
            out.append(text);
        }
        return out;
    }

    QJsonArray messages() const { return recorded().value(QStringLiteral("messages")).toArray(); }
    // The login each message arrived under, in arrival order.
    QStringList messageUsers() const
    {
        QStringList out;
        for (const QJsonValue &message : messages())
            out.append(message.toObject().value(QStringLiteral("user")).toString());
        return out;
    }
    QByteArray messageContent(int index) const
    {
        // An index past the end gives an undefined JSON value and so an empty result, without an
        // error.
        const QString content = messages().at(index).toObject().value(QStringLiteral("content")).toString();
        // The content is Base64 in the JSON, which returns the message byte for byte whatever its
        // encoding.
        return QByteArray::fromBase64(content.toLatin1());
    }
    int connections() const { return recorded().value(QStringLiteral("connections")).toInt(); }

private:
    QProcess m_process;
    QString m_record;
    QString m_port;
};

// A plain peer that knows the login a:pa, and the database's account "a@shop.test" on it (no
// delay before connecting); false when the peer does not listen or the account is not written.
inline bool startPeerWithAccount(std::unique_ptr<SmtpPeer> &peer, const QString &recordFile, QSqlDatabase db,
                                 const QStringList &more = {})
{
    // A peer already held by the pointer is ended by this assignment. The extra arguments come
    // after the fixed ones.
    peer = std::make_unique<SmtpPeer>(
        recordFile, QStringList{QStringLiteral("--tls"), QStringLiteral("none"), QStringLiteral("--account"), QStringLiteral("a:pa")}
                        + more);
    if (!peer->waitUntilListening()) {
        qWarning().noquote() << peer->errors();
        return false;
    }
    // Written after the peer listens because the port is known only then. IsSSL 0 goes with the
    // peer's "--tls none", and the user name and password match its "--account a:pa".
    return Sql::insert(db, QStringLiteral("s_EmailSetup"),
                       {{QStringLiteral("EmailAddress"), QStringLiteral("a@shop.test")},
                        {QStringLiteral("UserName"), QStringLiteral("a")},
                        {QStringLiteral("UserPassword"), QStringLiteral("pa")},
                        {QStringLiteral("SMTPHost"), QStringLiteral("127.0.0.1")},
                        {QStringLiteral("PortNum"), peer->port().toInt()},
                        {QStringLiteral("IsSSL"), 0},
                        {QStringLiteral("userDefField1"), QStringLiteral("0")},
                        {QStringLiteral("userDefField5"), QStringLiteral("否")}})
        .ok;
}

// The message as a mail reader sees it: tests/peers/mime_check.py reads it from path (written
// first) and reports it as JSON; empty when the reader failed.
inline QJsonObject readAsMailReader(const QByteArray &message, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(message);
    // Closing flushes the message to disk before the script opens the file.
    file.close();
    QProcess python;
    python.start(systemPython(), {QStringLiteral(TAVOLI_PEERS_DIR "/mime_check.py"), path});
    // A script that cannot start, runs too long, crashes or exits with an error code ends here,
    // with its error output in the test log.
    if (!python.waitForFinished(Patience::ms(120000)) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        qWarning().noquote() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// A self-signed certificate for the names in subjectAltName (name.pem and name.key in folder),
// made by the openssl command.
inline bool makeTestCertificate(const QString &folder, const QString &name, const QString &altNames)
{
    const QDir dir(folder);
    QProcess openssl;
    // -nodes leaves the key unencrypted, so it loads without a passphrase. altNames is in
    // openssl's own notation, for example "DNS:localhost". The certificate is valid for two days,
    // so make it anew for a test run.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), dir.filePath(name + QStringLiteral(".key")), QStringLiteral("-out"),
                   dir.filePath(name + QStringLiteral(".pem")), QStringLiteral("-days"), QStringLiteral("2"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=Tavoli test ") + name, QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=") + altNames});
    // Also false when the openssl command could not be started.
    return openssl.waitForFinished(Patience::ms(30000)) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}
