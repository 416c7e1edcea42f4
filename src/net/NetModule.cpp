// The network module: the only code of the program that links QtNetwork. The program opens it
// through Net::kit() when a feature first needs the network.
#include "common/NetKit.h"

#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUdpSocket>

namespace {

class ReplyDownload final : public Net::Download
{
public:
    explicit ReplyDownload(Net::HttpRequest request)
        : m_request(std::move(request))
        , m_manager(new QNetworkAccessManager)
    {
        if (m_request.direct)
            m_manager->setProxy(QNetworkProxy::NoProxy);
        QNetworkRequest http(m_request.url);
        for (const auto &[name, value] : std::as_const(m_request.headers))
            http.setRawHeader(name, value);
        if (m_request.direct)
            http.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (m_request.bypassCache)
            http.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        http.setTransferTimeout(m_request.timeoutMs);
        m_reply = m_manager->get(http);
        if (m_request.progress)
            QObject::connect(m_reply, &QNetworkReply::downloadProgress, m_reply, m_request.progress);
        QObject::connect(m_reply, &QNetworkReply::finished, m_reply, [this] { finished(); });
    }

    // The owner may delete the download from its finished callback, inside the reply's signal:
    // the manager and its reply go once control is back in the event loop.
    ~ReplyDownload() override
    {
        if (m_reply) {
            m_reply->disconnect();
            m_reply->abort();
        }
        m_manager->deleteLater();
    }

    void abort() override
    {
        if (m_reply)
            m_reply->abort();
    }

private:
    void finished()
    {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->deleteLater();
        Net::HttpAnswer answer;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.ok = reply->error() == QNetworkReply::NoError;
        if (answer.ok)
            answer.body = reply->readAll();
        else
            answer.error = reply->errorString();
        // A copy: the callback may delete this download and with it the request.
        if (const auto done = m_request.finished)
            done(answer);
    }

    Net::HttpRequest m_request;
    QNetworkAccessManager *m_manager;
    QPointer<QNetworkReply> m_reply;
};

class SslStream final : public Net::Stream
{
public:
    explicit SslStream(Net::TlsPolicy policy)
        : m_policy(std::move(policy))
    {
        QSslConfiguration tls = m_socket.sslConfiguration();
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!m_policy.extraAuthorities.isEmpty()) {
            QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
            for (const QByteArray &pem : std::as_const(m_policy.extraAuthorities))
                authorities += QSslCertificate::fromData(pem, QSsl::Pem);
            tls.setCaCertificates(authorities);
        }
        m_socket.setSslConfiguration(tls);
        QObject::connect(&m_socket, &QSslSocket::sslErrors, &m_socket, [this](const QList<QSslError> &errors) {
            m_errors.clear();
            for (const QSslError &error : errors)
                m_errors.append(error.errorString());
            const QByteArray presented = m_socket.peerCertificate().toDer();
            if (m_policy.acceptUnverified && m_policy.acceptUnverified(presented))
                m_socket.ignoreSslErrors();
        });
    }

    bool connectPlain(const QString &host, quint16 port, int timeoutMs) override
    {
        m_socket.connectToHost(host, port);
        return m_socket.waitForConnected(timeoutMs);
    }

    bool connectEncrypted(const QString &host, quint16 port, int timeoutMs) override
    {
        m_socket.connectToHostEncrypted(host, port);
        return m_socket.waitForEncrypted(timeoutMs);
    }

    bool startEncryption(const QString &peerName, int timeoutMs) override
    {
        m_socket.setPeerVerifyName(peerName);
        m_socket.startClientEncryption();
        return m_socket.waitForEncrypted(timeoutMs);
    }

    bool isConnected() const override { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void abort() override { m_socket.abort(); }
    qint64 write(const QByteArray &bytes) override { return m_socket.write(bytes); }
    qint64 bytesToWrite() const override { return m_socket.bytesToWrite(); }
    bool waitForBytesWritten(int timeoutMs) override { return m_socket.waitForBytesWritten(timeoutMs); }
    bool canReadLine() const override { return m_socket.canReadLine(); }
    qint64 bytesAvailable() const override { return m_socket.bytesAvailable(); }
    bool waitForReadyRead(int timeoutMs) override { return m_socket.waitForReadyRead(timeoutMs); }
    QByteArray readLine(qint64 maxSize) override { return m_socket.readLine(maxSize); }
    bool timedOut() const override { return m_socket.error() == QAbstractSocket::SocketTimeoutError; }
    QString errorString() const override { return m_socket.errorString(); }
    QByteArray peerCertificate() const override { return m_socket.peerCertificate().toDer(); }
    QStringList verificationErrors() const override { return m_errors; }

private:
    Net::TlsPolicy m_policy;
    QSslSocket m_socket;
    QStringList m_errors;
};

class UdpPort final : public Net::BoundPort
{
public:
    UdpPort()
    {
        QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [this] {
            while (socket.hasPendingDatagrams()) {
                QHostAddress sender;
                QByteArray datagram(qMax<qint64>(socket.pendingDatagramSize(), 0), Qt::Uninitialized);
                const qint64 read = socket.readDatagram(datagram.data(), datagram.size(), &sender);
                if (read < 0 || !m_receiver)
                    continue;
                datagram.truncate(read);
                bool isV4 = false;
                const quint32 from = sender.toIPv4Address(&isV4);
                if (isV4)
                    m_receiver(datagram, from);
            }
        });
    }

    bool send(quint32 address, quint16 port, const QByteArray &datagram, QString *error) override
    {
        if (socket.writeDatagram(datagram, QHostAddress(address), port) == datagram.size())
            return true;
        if (error)
            *error = socket.errorString();
        return false;
    }

    void setReceiver(std::function<void(const QByteArray &, quint32)> receiver) override
    {
        m_receiver = std::move(receiver);
    }

    QUdpSocket socket;

private:
    std::function<void(const QByteArray &, quint32)> m_receiver;
};

class QtKit final : public Net::Kit
{
public:
    std::unique_ptr<Net::Download> get(Net::HttpRequest request) override
    {
        return std::make_unique<ReplyDownload>(std::move(request));
    }

    std::unique_ptr<Net::Stream> stream(Net::TlsPolicy policy) override
    {
        return std::make_unique<SslStream>(std::move(policy));
    }

    std::unique_ptr<Net::BoundPort> bindUdp(quint16 port, quint32 address) override
    {
        auto bound = std::make_unique<UdpPort>();
        const QHostAddress local = address == 0 ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(address);
        // Exclusive: another program on the port must make this fail, not share the datagrams.
        if (!bound->socket.bind(local, port, QAbstractSocket::DontShareAddress))
            return nullptr;
        return bound;
    }

    QList<quint32> ipv4Addresses() override
    {
        QList<quint32> found;
        for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
                found.append(address.toIPv4Address());
        }
        return found;
    }

    QList<Net::Ipv4Entry> ipv4Entries() override
    {
        QList<Net::Ipv4Entry> found;
        for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
            for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
                if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                    continue;
                found.append({entry.ip().toIPv4Address(), entry.prefixLength(), entry.broadcast().toIPv4Address()});
            }
        }
        return found;
    }

    bool mayBeOnline() override
    {
        static QMutex mutex;
        QMutexLocker lock(&mutex);
        if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
            return true;
        return QNetworkInformation::instance()->reachability() != QNetworkInformation::Reachability::Disconnected;
    }
};

} // namespace

extern "C" Q_DECL_EXPORT Net::Kit *tavoliNetKit()
{
    static QtKit kit;
    return &kit;
}
