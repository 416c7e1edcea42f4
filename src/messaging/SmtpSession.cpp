/*
 * Speaks SMTP with one server over one stream, blocking the caller but looking for a stop at short
 * intervals. connectAndLogin opens the stream, plain, upgraded by STARTTLS or encrypted from the
 * start, and logs in; sendEnvelope and sendMessage then carry one message, and a reset clears the
 * way for the next. Commands go through writeLine and answers through readReply, both waiting in
 * waitStep. m_failure keeps the kind of the last connection or login failure, while the listener
 * gets the events. The extra authorities and the servers found to want TLS are shared by all
 * sessions under sharedMutex.
 */
#include "messaging/SmtpSession.h"

#include "messaging/MimeWriter.h"

#include "common/NetKit.h"
#include "devices/TimingProfile.h"
#include "messaging/HeloName.h"
#include "messaging/SmtpTrust.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <utility>

namespace {

constexpr int connectTimeoutMs = 10000;
constexpr int readTimeoutMs = 10000;
// A reply longer than this is no SMTP server's.
constexpr qsizetype replyLimit = 64 * 1024;

// How often a wait looks at the stop check.
constexpr int waitSliceMs = 50;
// The submissions port speaks TLS from the first byte.
const QString tlsPort = QStringLiteral("465");

// Guards the authorities and the servers known to want TLS from the first byte.
QMutex sharedMutex;
QList<QByteArray> extraCaCertificates;
QSet<QString> tlsFromStartServers;

const QString readTimedOut = QStringLiteral("读取超时，服务器没有应答。");
const QString connectTimedOut = QStringLiteral("连接超时，服务器没有应答。");
const QString notConnected = QStringLiteral("没有连接到服务器。");
const QString stoppedText = QStringLiteral("发送已停止。");

// Gives 0 when the line does not start with three digits, which readReply takes as no SMTP reply
// at all. "250-SIZE" gives 250, "25" and "OK" give 0.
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
    case Kind::StartTlsRefused:
        return QStringLiteral("服务器不支持安全连接(STARTTLS)：") + detail;
    case Kind::BatchRefused:
        return QStringLiteral("该服务器限制一次批量发送邮件，请稍候再试或者换其它邮箱。");
    case Kind::QuitFailed:
        return QStringLiteral("Error1:") + detail;
    }
    return detail;
}

// Covers the same kinds as logLine, but sets the reason apart with line breaks. A new kind needs a
// branch in both, else only its bare detail is shown.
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
    case Kind::StartTlsRefused:
        return QStringLiteral("服务器不支持安全连接(STARTTLS)：\n") + detail;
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
    QMutexLocker lock(&sharedMutex);
    extraCaCertificates = certificates;
}

void SmtpSession::forgetTlsFromStartServers()
{
    QMutexLocker lock(&sharedMutex);
    tlsFromStartServers.clear();
}

QByteArray SmtpSession::dotStuffed(const QByteArray &message)
{
    QByteArray out;
    out.reserve(message.size() + message.size() / 64 + 1);
    bool lineStart = true;
    for (const char c : message) {
        // A line that starts with a dot gets a second one, since a lone dot on a line ends the
        // message: a line ".b" goes out as "..b". The first byte of the message counts as a line
        // start too.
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
    // An RSET reply still owed is lost with the connection; left set, the flag would make the next
    // connection wait for an answer that never comes.
    m_resetPending = false;
    if (m_socket) {
        m_socket->abort();
        m_socket.reset();
    }
}

bool SmtpSession::fail(Failure failure, SmtpEvent::Kind kind, const QString &detail)
{
    // A stop is the user's doing, not the server's fault: nothing to report.
    m_failure = stopRequested() ? Failure::Stopped : failure;
    if (m_failure != Failure::Stopped)
        report(kind, detail);
    return false;
}

QString SmtpSession::streamError() const
{
    if (!m_socket)
        return notConnected;
    switch (m_socket->error()) {
    case Net::StreamError::Refused:
        return QStringLiteral("服务器拒绝连接。");
    case Net::StreamError::HostNotFound:
        return QStringLiteral("找不到服务器。");
    case Net::StreamError::Timeout:
        return connectTimedOut;
    case Net::StreamError::Closed:
        return QStringLiteral("服务器关闭了连接。");
    case Net::StreamError::Tls:
        return QStringLiteral("安全连接(SSL)握手失败：") + m_socket->errorString();
    case Net::StreamError::Interrupted:
        return stoppedText;
    case Net::StreamError::None:
    case Net::StreamError::Other:
        break;
    }
    return QStringLiteral("网络错误：") + m_socket->errorString();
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
    // toUShort fails above 65535, so "70000", "abc" and an empty port are refused here, as is 0.
    const quint16 portNumber = port.trimmed().toUShort(&portOk);
    if (!portOk || portNumber == 0) {
        *error = QStringLiteral("端口号无效：") + port;
        return false;
    }
    Net::Kit *network = Net::kit(error);
    if (!network)
        return false;

    Net::TlsPolicy policy;
    {
        // The lock covers only the copy; held through the connect it would block other sessions
        // for as long as the server takes.
        QMutexLocker lock(&sharedMutex);
        policy.extraAuthorities = extraCaCertificates;
    }
    policy.extraAuthorities += SmtpTrust::environmentAuthorities();
    // The certificate is noted before it is judged, so m_presented still holds it after a refused
    // handshake. The pin is looked up with host and port, which must therefore be set by now.
    policy.acceptUnverified = [this](const QByteArray &certificate) {
        m_presented = certificate;
        return SmtpTrust::isPinned(m_host, m_port, certificate);
    };
    policy.interrupted = [this] { return stopRequested(); };
    m_socket = network->stream(std::move(policy));

    const int connectTimeout = TimingProfile::scaled(connectTimeoutMs);
    if (tlsFromStart) {
        const bool encrypted = m_socket->connectEncrypted(host, portNumber, connectTimeout);
        // Copied at once: handshakeError needs them, and dropConnection destroys the socket they
        // are read from.
        m_verificationErrors = m_socket->verificationErrors();
        if (!encrypted) {
            *error = handshakeError();
            dropConnection();
            return false;
        }
    } else {
        if (!m_socket->connectPlain(host, portNumber, connectTimeout)) {
            *error = streamError();
            dropConnection();
            return false;
        }
    }
    m_presented = m_socket->peerCertificate();
    // The server speaks first, and until its 220 arrives the connection does not count as made. A
    // server that waits for TLS on a plain connection can show itself here by staying silent.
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
        return streamError();
    reasons.removeDuplicates();
    return reasons.join(QStringLiteral("; "));
}

bool SmtpSession::startTls(QString *error)
{
    // Whatever came after the 220 was sent before the encryption and may be anyone's: it must
    // never be read as the answer to the encrypted EHLO.
    if (m_socket->bytesAvailable() > 0) {
        m_failure = Failure::Injection;
        *error = QStringLiteral("服务器在同意加密之后、加密开始之前又发来了数据，连接已放弃。");
        return false;
    }
    const bool encrypted = m_socket->startEncryption(m_host, TimingProfile::scaled(readTimeoutMs));
    m_verificationErrors = m_socket->verificationErrors();
    if (!encrypted) {
        m_failure = m_verificationErrors.isEmpty() ? Failure::Connect : Failure::Certificate;
        *error = handshakeError();
        return false;
    }
    m_presented = m_socket->peerCertificate();
    return true;
}

bool SmtpSession::connectWith(bool tlsFromStart, QString *error)
{
    m_failure = Failure::None;
    if (connectServer(m_host, m_port, tlsFromStart, error))
        return true;
    // Certificate errors win over the texts. The comparison works because waitStep and streamError
    // hand out these very constants; wording a timeout differently there would turn Silent into
    // Connect.
    if (!m_verificationErrors.isEmpty())
        m_failure = Failure::Certificate;
    else if (*error == readTimedOut || *error == connectTimedOut)
        m_failure = Failure::Silent;
    else
        m_failure = Failure::Connect;
    return false;
}

// " MAIL " and "25 " become "mail:25", so different spellings of a server share one entry.
QString SmtpSession::serverKey(const QString &host, const QString &port)
{
    return host.trimmed().toLower() + QLatin1Char(':') + port.trimmed();
}

void SmtpSession::addTlsFromStartServer(const QString &key)
{
    QMutexLocker lock(&sharedMutex);
    tlsFromStartServers.insert(key);
}

// Makes at most two connections. With ssl false there is one plain attempt. With ssl true, port
// 465 or a remembered server starts encrypted; any other gets a plain connection and STARTTLS, and
// if that plain connection fails, a second one with TLS from the first byte. Failures end in fail,
// which gives the listener its event unless a stop was asked for.
bool SmtpSession::connectAndLogin(const QString &host, const QString &port, bool ssl, const QString &userName,
                                  const QString &password, bool authenticate)
{
    m_host = host;
    m_port = port;
    m_foundTlsFromStart = false;
    QString error;
    bool tlsFromStart = false;
    if (ssl) {
        QMutexLocker lock(&sharedMutex);
        tlsFromStart = port.trimmed() == tlsPort || tlsFromStartServers.contains(serverKey(host, port));
    }
    if (!tlsFromStart && !connectWith(false, &error)) {
        if (!ssl || stopRequested())
            return fail(m_failure, SmtpEvent::Kind::ConnectFailed, error);
        // No plain greeting: the server may expect TLS from the first byte.
        tlsFromStart = true;
        m_foundTlsFromStart = true;
    }
    if (tlsFromStart) {
        if (!connectWith(true, &error)) {
            // Cleared again because the guess about TLS was not borne out; the flag stays set only
            // when the encrypted connection was greeted.
            m_foundTlsFromStart = false;
            return fail(m_failure, SmtpEvent::Kind::SslConnectFailed, error);
        }
        // Remembered only after a greeting came over TLS, which spares later sessions the failed
        // plain attempt.
        addTlsFromStartServer(serverKey(host, port));
    }
    const bool useStartTls = ssl && !tlsFromStart;
    QString answer;
    // With useStartTls this ends once the server has agreed to encrypt, before user name or
    // password is sent. Otherwise it is the whole login.
    if (!helloAndAuth(useStartTls, &answer, userName, password, authenticate)) {
        const Failure failure = m_failure;
        quitServer();
        return fail(failure,
                    failure == Failure::StartTlsRefused ? SmtpEvent::Kind::StartTlsRefused : SmtpEvent::Kind::AuthFailed,
                    answer);
    }
    if (!useStartTls)
        return true;
    if (!startTls(&error)) {
        dropConnection();
        return fail(m_failure, SmtpEvent::Kind::SslConnectFailed, error);
    }
    if (!helloAndAuth(false, &answer, userName, password, authenticate)) {
        const Failure failure = m_failure;
        quitServer();
        return fail(failure, SmtpEvent::Kind::SslAuthFailed, answer);
    }
    return true;
}

bool SmtpSession::helloAndAuth(bool startTls, QString *answer, const QString &userName, const QString &password,
                               bool authenticate)
{
    // A reply that never came is the connection's fault, a refusal the server's word.
    const auto step = [this, answer](const Reply &reply, int expected, Failure refused) {
        if (reply.code == expected)
            return true;
        *answer = reply.error.isEmpty() ? reply.lastLine : reply.error;
        if (!reply.error.isEmpty())
            m_failure = reply.error == readTimedOut ? Failure::Silent : Failure::Connect;
        else
            m_failure = refused;
        return false;
    };
    m_failure = Failure::None;
    if (!m_socket) {
        *answer = notConnected;
        m_failure = Failure::Connect;
        return false;
    }
    // The reply to EHLO usually has several lines. Only its code is compared and the capabilities
    // are not looked at, so STARTTLS or AUTH LOGIN is tried whatever the server lists.
    if (!step(command("EHLO " + getHeloName().toLatin1()), 250, Failure::Connect))
        return false;
    if (startTls)
        return step(command("STARTTLS"), 220, Failure::StartTlsRefused);
    if (!authenticate)
        return true;
    // Each step runs only when the one before succeeded: the first 334 asks for the user name, the
    // second for the password, and 235 accepts the login. Base64 is merely the encoding this
    // dialogue demands.
    return step(command("AUTH LOGIN"), 334, Failure::Authentication)
        && step(command(userName.toUtf8().toBase64()), 334, Failure::Authentication)
        && step(command(password.toUtf8().toBase64()), 235, Failure::Authentication);
}

bool SmtpSession::sendEnvelope(bool *refused, const QString &sender, const QString &recipients, const QString &copies,
                               QString *error)
{
    *refused = false;
    if (!m_socket) {
        *error = notConnected;
        return false;
    }
    const auto accepted = [&](const QByteArray &line, bool isSender) {
        const Reply reply = command(line);
        if (reply.code == 250)
            return true;
        *error = reply.error.isEmpty() ? reply.lastLine : reply.error;
        // 421 means the server is closing the channel, so refused tells the caller that going on
        // with this connection is pointless. Only a 421 to the sender is reported as a batch
        // limit.
        if (reply.code == 421) {
            *refused = true;
            if (isSender)
                report(SmtpEvent::Kind::BatchRefused, *error);
        }
        return false;
    };
    if (!accepted("MAIL FROM: <" + MimeWriter::withoutControls(sender).trimmed().toUtf8() + '>', true))
        return false;
    // To the server, copies are recipients like the others. The first address refused ends the
    // loop, so the remaining ones are not offered.
    for (const QString &address : MimeWriter::addressItems(recipients) + MimeWriter::addressItems(copies)) {
        if (!accepted("RCPT TO: <" + address.toUtf8() + '>', false))
            return false;
    }
    return true;
}

bool SmtpSession::beginReset(bool *refused, QString *error)
{
    *refused = false;
    // An earlier reset still unanswered is settled first, so that at most one reply is ever owed.
    if (m_resetPending && !resetSession(refused, error))
        return false;
    if (!m_socket) {
        *error = notConnected;
        return false;
    }
    if (!writeLine("RSET", error))
        return false;
    // From now on the next reply from the server belongs to this RSET. resetSession or quitServer
    // collects it; another command sent before that would read the wrong answer.
    m_resetPending = true;
    return true;
}

bool SmtpSession::resetSession(bool *refused, QString *error)
{
    *refused = false;
    if (!m_socket) {
        *error = notConnected;
        return false;
    }
    // The flag is cleared before reading, so a failed read is not tried twice. A reset begun
    // earlier needs only its answer here, not a new command.
    const bool pending = std::exchange(m_resetPending, false);
    const Reply reply = pending ? readReply() : command("RSET");
    if (reply.code == 250)
        return true;
    *refused = reply.code == 421;
    *error = reply.error.isEmpty() ? reply.lastLine : reply.error;
    return false;
}

// Sends DATA, the message in pieces and the end line, and tells how far it got. DataRefused and
// DataLost come before any text was sent, the first with an answer from the server, the second
// without a usable one. Stopped means the end line never went out. Sent and NotAccepted are the
// server's final word, and Failed means the connection broke or that word was not heard.
// beforePiece and beforeEnd stop the sending by returning false; whileAnswered runs once the last
// byte is written.
SmtpSession::DataOutcome SmtpSession::sendMessage(const QByteArray &message, QString *answer,
                                                  const std::function<bool(qint64, qint64)> &beforePiece,
                                                  const std::function<bool()> &beforeEnd,
                                                  const std::function<void()> &whileAnswered)
{
    if (!m_socket) {
        *answer = notConnected;
        return DataOutcome::DataLost;
    }
    const QByteArray text = dotStuffed(message);
    const qint64 total = text.size();
    Reply data;
    if (!writeLine("DATA", &data.error)) {
        *answer = data.error;
        return DataOutcome::DataLost;
    }
    data = readReply();
    if (data.code != 354) {
        *answer = data.error.isEmpty() ? data.lastLine : data.error;
        return data.error.isEmpty() ? DataOutcome::DataRefused : DataOutcome::DataLost;
    }
    // A connection left in the middle of a message can carry no further command: it is
    // dropped, and the server discards the part it got. The end line goes with the last piece,
    // not as a small write of its own that would wait for the previous one's acknowledgement.
    struct Finishing {
        bool &on;
        ~Finishing() { on = false; }
    } finishing{m_finishing};
    qint64 sent = 0;
    do {
        // An empty message makes the first pass the last one, and the do loop guarantees that
        // pass, so the end line is still sent. A text of two and a half pieces is finished in the
        // third pass.
        const bool last = sent + pieceSize >= total;
        if ((beforePiece && !beforePiece(sent, total)) || (last && beforeEnd && !beforeEnd())) {
            dropConnection();
            return DataOutcome::Stopped;
        }
        if (last) {
            // A stop asked while the end was being marked finds nothing of the last piece gone yet.
            // From here the message is finished and its answer read whatever is asked meanwhile:
            // cut off in its last piece, or taken without its answer heard, it could only be
            // called of unknown result.
            if (stopRequested()) {
                dropConnection();
                return DataOutcome::Stopped;
            }
            m_finishing = true;
        }
        QByteArray piece = text.mid(sent, pieceSize);
        // Counted before the end line is added, because sent is compared with total, which leaves
        // it out.
        sent += piece.size();
        if (last)
            piece += QByteArrayLiteral("\r\n.\r\n");
        if (!writeAll(piece, answer)) {
            // Stopped while an earlier piece went: no end line followed it.
            const bool stopped = !m_finishing && stopRequested();
            dropConnection();
            return stopped ? DataOutcome::Stopped : DataOutcome::Failed;
        }
    } while (sent < total);
    if (whileAnswered)
        whileAnswered();
    const Reply end = readReply();
    if (end.code == 250)
        return DataOutcome::Sent;
    *answer = end.error.isEmpty() ? end.lastLine : end.error;
    // By now the server may hold the whole message, so a missing answer is Failed and not
    // NotAccepted: sending again could deliver it twice.
    return end.error.isEmpty() ? DataOutcome::NotAccepted : DataOutcome::Failed;
}

void SmtpSession::quitServer()
{
    // No QUIT after a stop, since waiting for its reply would hold the user up.
    if (!isConnected() || stopRequested()) {
        dropConnection();
        return;
    }
    // The owed RSET reply comes first in the stream; unread, it would pass for the answer to QUIT.
    if (std::exchange(m_resetPending, false))
        readReply();
    QString error;
    if (writeLine("QUIT", &error))
        readReply();
    else
        report(SmtpEvent::Kind::QuitFailed, error);
    dropConnection();
}

// One round of a wait loop. True means test the condition again, not that bytes have moved; false
// means stopped, timed out or disconnected, with the reason in error.
bool SmtpSession::waitStep(const QDeadlineTimer &deadline, const std::function<bool(int)> &wait, QString *error)
{
    if (stopRequested()) {
        *error = stoppedText;
        return false;
    }
    if (deadline.hasExpired()) {
        *error = readTimedOut;
        return false;
    }
    // With 9 seconds left it waits up to 50 ms, with 30 ms left up to 30, so a stop is noticed
    // within a slice and the deadline is not overrun by one.
    if (wait(int(qMin<qint64>(deadline.remainingTime(), waitSliceMs))))
        return true;
    if (!m_socket->isConnected()) {
        *error = streamError();
        return false;
    }
    return true; // a slice ran out: look again
}

bool SmtpSession::writeAll(const QByteArray &bytes, QString *error)
{
    if (m_socket->write(bytes) != bytes.size()) {
        *error = streamError();
        return false;
    }
    // One deadline for the whole buffer, however many slices it takes; it covers the bytes leaving
    // this side, not the server's answer.
    const QDeadlineTimer deadline(TimingProfile::scaled(readTimeoutMs));
    const auto wait = [this](int ms) { return m_socket->waitForBytesWritten(ms); };
    while (m_socket->bytesToWrite() > 0) {
        if (!waitStep(deadline, wait, error))
            return false;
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
    // After a failed write no reply is read, as none would belong to this line; error tells the
    // caller why.
    if (!writeLine(line, &reply.error))
        return reply;
    return readReply();
}

// A whole reply: "250-" lines continue it, the line with a blank (or nothing) after the code
// ends it. A late continuation line is never taken for the next command's answer.
SmtpSession::Reply SmtpSession::readReply()
{
    Reply reply;
    // The deadline covers the whole reply, so a server sending a line now and then cannot stretch
    // it.
    const QDeadlineTimer deadline(TimingProfile::scaled(readTimeoutMs));
    const auto wait = [this](int ms) { return m_socket->waitForReadyRead(ms); };
    qsizetype received = 0;
    for (;;) {
        while (!m_socket->canReadLine()) {
            // Bounds a line that never ends; the check on received below bounds endless
            // continuation lines.
            if (m_socket->bytesAvailable() > replyLimit) {
                reply.error = QStringLiteral("服务器的应答过长。");
                return reply;
            }
            if (!waitStep(deadline, wait, &reply.error))
                return reply;
        }
        // Sized to what is there: a read buffer of the whole limit for every line costs more than
        // the line.
        QByteArray line = m_socket->readLine(qMin<qint64>(m_socket->bytesAvailable() + 1, replyLimit));
        received += line.size();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        reply.lastLine = QString::fromUtf8(line);
        const int code = codeOf(line);
        if (code == 0) {
            reply.error = QStringLiteral("无法识别服务器的应答：") + reply.lastLine;
            return reply;
        }
        // codeOf has made sure of three characters only, so size 3 must be tested before line[3]
        // is read. "250-SIZE" goes on, "250 OK" and "250" end the reply.
        if (line.size() == 3 || line[3] != '-') {
            reply.code = code;
            return reply;
        }
        // Tested after the end check, so a reply that finishes on this line is still returned.
        if (received > replyLimit) {
            reply.error = QStringLiteral("服务器的应答过长。");
            return reply;
        }
    }
}
