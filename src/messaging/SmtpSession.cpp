#include "messaging/SmtpSession.h"

#include "messaging/MimeWriter.h"

#include "common/NetKit.h"
#include "devices/TimingProfile.h"
#include "messaging/HeloName.h"
#include "messaging/SmtpTrust.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QRegularExpression>

namespace {

constexpr int connectTimeoutMs = 10000;
constexpr int readTimeoutMs = 10000;
// A reply longer than this is no SMTP server's.
constexpr qsizetype replyLimit = 64 * 1024;

QMutex extraCaMutex;
QList<QByteArray> extraCaCertificates;

int codeOf(const QByteArray &line)
{
    if (line.size() < 3)
        return 0;
    for (int i = 0; i < 3; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return 0;
    }
    return line.left(3).toInt();
}

} // namespace

QString SmtpEvent::logLine() const
{
    switch (kind) {
    case Kind::ConnectFailed:
        return QStringLiteral("连接服务器失败：") + host + QStringLiteral("端口:") + port + QStringLiteral("。错误信息：") + detail;
    case Kind::SslConnectFailed:
        return QStringLiteral("连接服务器失败：") + host + QStringLiteral("端口:") + port + QStringLiteral(",SSL连接。错误信息：")
            + detail;
    case Kind::AuthFailed:
        return QStringLiteral("身份验证失败：") + detail;
    case Kind::SslAuthFailed:
        return QStringLiteral("SSL身份验证失败：") + detail;
    case Kind::BatchRefused:
        return QStringLiteral("该服务器限制一次批量发送邮件，请稍候再试或者换其它邮箱。");
    case Kind::QuitFailed:
        return QStringLiteral("Error1:") + detail;
    }
    return detail;
}

QString SmtpEvent::boxText() const
{
    switch (kind) {
    case Kind::ConnectFailed:
        return QStringLiteral("连接服务器失败：") + host + QStringLiteral("端口:") + port + QStringLiteral("\n\n错误信息：") + detail;
    case Kind::SslConnectFailed:
        return QStringLiteral("连接服务器失败：") + host + QStringLiteral("端口:") + port
            + QStringLiteral(",SSL连接。\n\n错误信息：") + detail;
    case Kind::AuthFailed:
        return QStringLiteral("身份验证失败：\n") + detail;
    case Kind::SslAuthFailed:
        return QStringLiteral("SSL身份验证失败：\n") + detail;
    case Kind::BatchRefused:
    case Kind::QuitFailed:
        return logLine();
    }
    return detail;
}

SmtpSession::SmtpSession(Listener listener)
    : m_listener(std::move(listener))
{
}

SmtpSession::~SmtpSession()
{
    dropConnection();
}

void SmtpSession::setExtraCaCertificates(const QList<QByteArray> &certificates)
{
    QMutexLocker lock(&extraCaMutex);
    extraCaCertificates = certificates;
}

QByteArray SmtpSession::dotStuffed(const QByteArray &message)
{
    QByteArray out;
    out.reserve(message.size() + message.size() / 64 + 1);
    bool lineStart = true;
    for (const char c : message) {
        if (lineStart && c == '.')
            out.append('.');
        out.append(c);
        lineStart = c == '\n';
    }
    return out;
}

void SmtpSession::report(SmtpEvent::Kind kind, const QString &detail) const
{
    if (m_listener)
        m_listener(SmtpEvent{kind, m_host, m_port, detail});
}

bool SmtpSession::isConnected() const
{
    return m_socket && m_socket->isConnected();
}

void SmtpSession::dropConnection()
{
    if (m_socket) {
        m_socket->abort();
        m_socket.reset();
    }
}

bool SmtpSession::connectServer(const QString &host, const QString &port, bool tlsFromStart, QString *error)
{
    if (isConnected())
        quitServer();
    dropConnection();
    m_host = host;
    m_port = port;
    m_presented.clear();
    m_verificationErrors.clear();

    bool portOk = false;
    const quint16 portNumber = port.trimmed().toUShort(&portOk);
    if (!portOk || portNumber == 0) {
        *error = QStringLiteral("'%1' is not a valid port number").arg(port);
        return false;
    }
    Net::Kit *network = Net::kit(error);
    if (!network)
        return false;

    Net::TlsPolicy policy;
    {
        QMutexLocker lock(&extraCaMutex);
        policy.extraAuthorities = extraCaCertificates;
    }
    policy.acceptUnverified = [this](const QByteArray &certificate) {
        m_presented = certificate;
        return SmtpTrust::isPinned(m_host, m_port, certificate);
    };
    m_socket = network->stream(std::move(policy));

    const int connectTimeout = TimingProfile::scaled(connectTimeoutMs);
    if (tlsFromStart) {
        const bool encrypted = m_socket->connectEncrypted(host, portNumber, connectTimeout);
        m_verificationErrors = m_socket->verificationErrors();
        if (!encrypted) {
            *error = handshakeError();
            dropConnection();
            return false;
        }
    } else {
        if (!m_socket->connectPlain(host, portNumber, connectTimeout)) {
            *error = m_socket->errorString();
            dropConnection();
            return false;
        }
    }
    m_presented = m_socket->peerCertificate();
    const Reply greeting = readReply();
    if (greeting.code == 220)
        return true;
    *error = greeting.error.isEmpty() ? greeting.lastLine : greeting.error;
    dropConnection();
    return false;
}

QString SmtpSession::handshakeError() const
{
    QStringList reasons = m_verificationErrors;
    if (reasons.isEmpty())
        return m_socket ? m_socket->errorString() : QString();
    reasons.removeDuplicates();
    return reasons.join(QStringLiteral("; "));
}

bool SmtpSession::startTls(QString *error)
{
    const bool encrypted = m_socket->startEncryption(m_host, TimingProfile::scaled(readTimeoutMs));
    m_verificationErrors = m_socket->verificationErrors();
    if (!encrypted) {
        *error = handshakeError();
        return false;
    }
    m_presented = m_socket->peerCertificate();
    return true;
}

bool SmtpSession::connectAndLogin(const QString &host, const QString &port, bool ssl, const QString &userName,
                                  const QString &password)
{
    QString error;
    bool useStartTls = ssl;
    if (!connectServer(host, port, false, &error)) {
        if (!ssl) {
            report(SmtpEvent::Kind::ConnectFailed, error);
            return false;
        }
        // No plain greeting: the server may expect TLS from the first byte.
        if (!connectServer(host, port, true, &error)) {
            report(SmtpEvent::Kind::SslConnectFailed, error);
            return false;
        }
        useStartTls = false;
    }
    QString answer;
    if (!helloAndAuth(useStartTls, &answer, userName, password)) {
        quitServer();
        report(SmtpEvent::Kind::AuthFailed, answer);
        return false;
    }
    if (!useStartTls)
        return true;
    if (!startTls(&error)) {
        dropConnection();
        report(SmtpEvent::Kind::SslConnectFailed, error);
        return false;
    }
    if (!helloAndAuth(false, &answer, userName, password)) {
        quitServer();
        report(SmtpEvent::Kind::SslAuthFailed, answer);
        return false;
    }
    return true;
}

bool SmtpSession::helloAndAuth(bool startTls, QString *answer, const QString &userName, const QString &password)
{
    const auto step = [answer](const Reply &reply, int expected) {
        if (reply.code == expected)
            return true;
        *answer = reply.error.isEmpty() ? reply.lastLine : reply.error;
        return false;
    };
    if (!m_socket) {
        *answer = QStringLiteral("not connected");
        return false;
    }
    if (!step(command("EHLO " + getHeloName().toLatin1()), 250))
        return false;
    if (startTls)
        return step(command("STARTTLS"), 220);
    return step(command("AUTH LOGIN"), 334) && step(command(userName.toUtf8().toBase64()), 334)
        && step(command(password.toUtf8().toBase64()), 235);
}

bool SmtpSession::sendEnvelope(bool *refused, const QString &sender, const QString &recipients, const QString &copies,
                               QString *error)
{
    *refused = false;
    if (!m_socket) {
        *error = QStringLiteral("not connected");
        return false;
    }
    const auto accepted = [&](const QByteArray &line, bool isSender) {
        const Reply reply = command(line);
        if (reply.code == 250)
            return true;
        *error = reply.error.isEmpty() ? reply.lastLine : reply.error;
        if (reply.code == 421) {
            *refused = true;
            if (isSender)
                report(SmtpEvent::Kind::BatchRefused, *error);
        }
        return false;
    };
    if (!accepted("MAIL FROM: <" + sender.trimmed().toUtf8() + '>', true))
        return false;
    for (const QString &address : MimeWriter::addressItems(recipients) + MimeWriter::addressItems(copies)) {
        if (!accepted("RCPT TO: <" + address.toUtf8() + '>', false))
            return false;
    }
    return true;
}

bool SmtpSession::resetSession(bool *refused, QString *error)
{
    *refused = false;
    if (!m_socket) {
        *error = QStringLiteral("not connected");
        return false;
    }
    const Reply reply = command("RSET");
    if (reply.code == 250)
        return true;
    *refused = reply.code == 421;
    *error = reply.error.isEmpty() ? reply.lastLine : reply.error;
    return false;
}

SmtpSession::DataOutcome SmtpSession::sendMessage(const QByteArray &message, QString *answer,
                                                  const std::function<bool(qint64, qint64)> &beforePiece)
{
    if (!m_socket) {
        *answer = QStringLiteral("not connected");
        return DataOutcome::Failed;
    }
    const Reply data = command("DATA");
    if (data.code != 354) {
        *answer = data.error.isEmpty() ? data.lastLine : data.error;
        return data.error.isEmpty() ? DataOutcome::DataRefused : DataOutcome::Failed;
    }
    const QByteArray text = dotStuffed(message);
    const qint64 total = text.size();
    // A connection left in the middle of a message can carry no further command: it is
    // dropped, and the server discards the part it got.
    for (qint64 sent = 0; sent < total; sent += pieceSize) {
        if (beforePiece && !beforePiece(sent, total)) {
            dropConnection();
            return DataOutcome::Stopped;
        }
        if (!writeAll(text.mid(sent, pieceSize), answer)) {
            dropConnection();
            return DataOutcome::Failed;
        }
    }
    if (!writeAll(QByteArrayLiteral("\r\n.\r\n"), answer)) {
        dropConnection();
        return DataOutcome::Failed;
    }
    const Reply end = readReply();
    if (end.code == 250)
        return DataOutcome::Sent;
    *answer = end.error.isEmpty() ? end.lastLine : end.error;
    return end.error.isEmpty() ? DataOutcome::NotAccepted : DataOutcome::Failed;
}

void SmtpSession::quitServer()
{
    if (!isConnected()) {
        dropConnection();
        return;
    }
    QString error;
    if (writeLine("QUIT", &error))
        readReply();
    else
        report(SmtpEvent::Kind::QuitFailed, error);
    dropConnection();
}

bool SmtpSession::writeAll(const QByteArray &bytes, QString *error)
{
    if (m_socket->write(bytes) != bytes.size()) {
        *error = m_socket->errorString();
        return false;
    }
    const QDeadlineTimer deadline(TimingProfile::scaled(readTimeoutMs));
    while (m_socket->bytesToWrite() > 0) {
        if (deadline.hasExpired() || !m_socket->waitForBytesWritten(int(deadline.remainingTime()))) {
            *error = m_socket->errorString();
            return false;
        }
    }
    return true;
}

bool SmtpSession::writeLine(const QByteArray &line, QString *error)
{
    // Text from an account or an address list never becomes a second command.
    if (line.contains('\r') || line.contains('\n') || line.contains('\0')) {
        *error = QStringLiteral("命令中含有换行符：") + QString::fromUtf8(line).simplified();
        return false;
    }
    return writeAll(line + "\r\n", error);
}

SmtpSession::Reply SmtpSession::command(const QByteArray &line)
{
    Reply reply;
    if (!writeLine(line, &reply.error))
        return reply;
    return readReply();
}

// A whole reply: "250-" lines continue it, the line with a blank (or nothing) after the code
// ends it. A late continuation line is never taken for the next command's answer.
SmtpSession::Reply SmtpSession::readReply()
{
    Reply reply;
    const QDeadlineTimer deadline(TimingProfile::scaled(readTimeoutMs));
    qsizetype received = 0;
    for (;;) {
        while (!m_socket->canReadLine()) {
            if (m_socket->bytesAvailable() > replyLimit) {
                reply.error = QStringLiteral("reply too long");
                return reply;
            }
            if (deadline.hasExpired() || !m_socket->waitForReadyRead(int(deadline.remainingTime()))) {
                reply.error = m_socket->timedOut() || deadline.hasExpired()
                    ? QStringLiteral("Read timed out.")
                    : m_socket->errorString();
                return reply;
            }
        }
        QByteArray line = m_socket->readLine(replyLimit);
        received += line.size();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        reply.lastLine = QString::fromUtf8(line);
        const int code = codeOf(line);
        if (code == 0) {
            reply.error = QStringLiteral("malformed reply: ") + reply.lastLine;
            return reply;
        }
        if (line.size() == 3 || line[3] != '-') {
            reply.code = code;
            return reply;
        }
        if (received > replyLimit) {
            reply.error = QStringLiteral("reply too long");
            return reply;
        }
    }
}
