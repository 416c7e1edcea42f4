// The network module: the only code of the program that links QtNetwork. The program opens it
// through Net::kit() when a feature first needs the network.
#include "common/NetKit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QUdpSocket>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>

namespace {

// One HTTP GET that starts in the constructor and reports at most once through the request's
// finished callback. Each download has its own manager on the heap, so the destructor can leave
// manager and reply together to the event loop.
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
        // A direct request gets a redirect back as its answer, with a status such as 302, instead
        // of having it followed.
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
            // abort() emits finished at once; disconnecting first keeps that from calling back
            // into an object being destroyed.
            m_reply->disconnect();
            m_reply->abort();
        }
        m_manager->deleteLater();
    }

    // The reply answers an abort with its finished signal, so the callback still runs, with ok
    // false and an error text. After the download has ended m_reply is null and nothing happens.
    void abort() override
    {
        if (m_reply)
            m_reply->abort();
    }

private:
    void finished()
    {
        QNetworkReply *reply = m_reply;
        // Cleared before the callback, so an abort() or a deletion from inside it finds no reply
        // to stop.
        m_reply = nullptr;
        reply->deleteLater();
        Net::HttpAnswer answer;
        // Without any HTTP answer, as after a refused connection, the attribute is empty and the
        // status becomes 0. A 404 gives status 404 with ok false, and its body is not passed on.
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

// Certificate faults in the user's words; the rarer ones keep the library's text.
QString verificationText(const QSslError &error)
{
    switch (error.error()) {
    case QSslError::SelfSignedCertificate:
        return QStringLiteral("证书是自签名的，不受信任");
    case QSslError::SelfSignedCertificateInChain:
        return QStringLiteral("证书链中有自签名的证书，不受信任");
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
        return QStringLiteral("找不到签发该证书的机构");
    case QSslError::CertificateUntrusted:
        return QStringLiteral("证书不受信任");
    case QSslError::HostNameMismatch:
        return QStringLiteral("证书上的名称与服务器的地址不符");
    case QSslError::CertificateExpired:
        return QStringLiteral("证书已过期");
    case QSslError::CertificateNotYetValid:
        return QStringLiteral("证书尚未生效");
    case QSslError::CertificateRevoked:
        return QStringLiteral("证书已被吊销");
    default:
        return error.errorString();
    }
}

// Authorities trusted besides the system's, in a store of their own: handing them to Qt with the
// system's list makes every connection build a store of all of them, which costs more than a
// whole SMTP session. The system's store stays loaded on demand.
class ExtraAuthorities
{
public:
    // Returns the store built for the last list of certificates, building a new one only when the
    // list differs. Streams share it through the pointer, so one still using a replaced store
    // keeps it alive.
    static std::shared_ptr<ExtraAuthorities> of(const QList<QByteArray> &pems)
    {
        static QMutex mutex;
        static QList<QByteArray> cachedFor;
        static std::shared_ptr<ExtraAuthorities> cached;
        QMutexLocker lock(&mutex);
        if (!cached || cachedFor != pems) {
            cached = std::make_shared<ExtraAuthorities>(pems);
            cachedFor = pems;
        }
        return cached;
    }

    explicit ExtraAuthorities(const QList<QByteArray> &pems)
        : m_store(X509_STORE_new())
    {
        for (const QByteArray &pem : pems) {
            BIO *bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
            // One text may hold several certificates: each call reads the next, and null at the
            // end of the text ends the loop. The store takes a reference of its own, so ours is
            // released straight after.
            while (X509 *certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
                X509_STORE_add_cert(m_store, certificate);
                X509_free(certificate);
            }
            BIO_free(bio);
        }
        // The end of each text leaves an error behind; the TLS layer must not take it for its own.
        ERR_clear_error();
    }
    ~ExtraAuthorities() { X509_STORE_free(m_store); }
    ExtraAuthorities(const ExtraAuthorities &) = delete;
    ExtraAuthorities &operator=(const ExtraAuthorities &) = delete;

    // Whether these authorities vouch for the chain (leaf first); the name is checked apart.
    bool vouchFor(const QList<QSslCertificate> &chain) const
    {
        if (chain.isEmpty())
            return false;
        QMutexLocker lock(&m_mutex);
        // Carries a Qt certificate over to OpenSSL through its DER form. d2i_X509 moves the
        // pointer it is given, hence the local variable; it returns null for bytes it cannot
        // parse.
        const auto parse = [](const QSslCertificate &certificate) {
            const QByteArray der = certificate.toDer();
            const auto *data = reinterpret_cast<const unsigned char *>(der.constData());
            return d2i_X509(nullptr, &data, long(der.size()));
        };
        X509 *leaf = parse(chain.first());
        STACK_OF(X509) *untrusted = sk_X509_new_null();
        // The rest of the chain only helps to build a path: for leaf, intermediate and root, the
        // last two go in here, and trust must still come from m_store.
        for (qsizetype i = 1; i < chain.size(); ++i) {
            if (X509 *certificate = parse(chain.at(i)))
                sk_X509_push(untrusted, certificate);
        }
        X509_STORE_CTX *context = X509_STORE_CTX_new();
        // Both calls must return exactly 1; X509_verify_cert can also give a negative value for an
        // internal failure, which must not count as true.
        const bool verified = leaf && context && X509_STORE_CTX_init(context, m_store, leaf, untrusted) == 1
            && X509_verify_cert(context) == 1;
        // The context refers to the leaf and the stack, so it goes first. These calls accept null,
        // which covers a leaf that did not parse.
        X509_STORE_CTX_free(context);
        sk_X509_pop_free(untrusted, X509_free);
        X509_free(leaf);
        ERR_clear_error();
        return verified;
    }

private:
    X509_STORE *m_store;
    mutable QMutex m_mutex;
};

// The faults that mean only that no trusted issuer was found. SslStream drops these when
// ExtraAuthorities vouches for the chain, so a fault added here stops counting for such a chain;
// expiry, revocation and a wrong name must stay out.
bool isIssuerError(QSslError::SslError error)
{
    switch (error) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
        return true;
    default:
        return false;
    }
}

// A TCP connection, optionally under TLS, whose connecting and handshake can be broken off through
// the policy's interrupted callback. Either connectEncrypted does both steps, or connectPlain
// comes first and startEncryption later on the same socket. The sslErrors handler decides during
// the handshake whether a faulty certificate passes.
class SslStream final : public Net::Stream
{
public:
    explicit SslStream(Net::TlsPolicy policy)
        : m_policy(std::move(policy))
    {
        QSslConfiguration tls = m_socket.sslConfiguration();
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        m_socket.setSslConfiguration(tls);
        if (!m_policy.extraAuthorities.isEmpty())
            m_extra = ExtraAuthorities::of(m_policy.extraAuthorities);
        // ignoreSslErrors() has to be called while this signal is being handled, so the decision,
        // including the acceptUnverified callback, is made right here.
        QObject::connect(&m_socket, &QSslSocket::sslErrors, &m_socket, [this](const QList<QSslError> &errors) {
            // A chain one of our own authorities vouches for has no issuer fault left.
            const bool vouched = m_extra && m_extra->vouchFor(m_socket.peerCertificateChain());
            m_errors.clear();
            for (const QSslError &error : errors) {
                if (!(vouched && isIssuerError(error.error())))
                    m_errors.append(verificationText(error));
            }
            // Only issuer faults were reported and our authorities settled them. A vouched chain
            // with a wrong host name still has that one entry and goes on to the policy.
            if (m_errors.isEmpty()) {
                m_socket.ignoreSslErrors();
                return;
            }
            // The policy judges the exact certificate bytes. Without a callback, or when it
            // returns false, nothing is ignored and the handshake fails; m_errors keeps the
            // reasons either way.
            const QByteArray presented = m_socket.peerCertificate().toDer();
            if (m_policy.acceptUnverified && m_policy.acceptUnverified(presented))
                m_socket.ignoreSslErrors();
        });
    }

    bool connectPlain(const QString &host, quint16 port, int timeoutMs) override
    {
        m_socket.connectToHost(host, port);
        return waitConnected(timeoutMs);
    }

    bool connectEncrypted(const QString &host, quint16 port, int timeoutMs) override
    {
        // One time limit covers both steps: with 10000 ms and a connection that took 4000, about
        // 6000 are left for the handshake.
        const QDeadlineTimer deadline(timeoutMs);
        m_socket.connectToHostEncrypted(host, port);
        return waitConnected(timeoutMs) && waitEncrypted(deadline);
    }

    bool startEncryption(const QString &peerName, int timeoutMs) override
    {
        m_socket.setPeerVerifyName(peerName);
        m_socket.startClientEncryption();
        return waitEncrypted(QDeadlineTimer(timeoutMs));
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
    Net::StreamError error() const override
    {
        if (m_interrupted)
            return Net::StreamError::Interrupted;
        switch (m_socket.error()) {
        // This is also the value of a socket that has had no error yet, so the state tells the two
        // apart: connected means None, otherwise Other.
        case QAbstractSocket::UnknownSocketError:
            return m_socket.state() == QAbstractSocket::ConnectedState ? Net::StreamError::None : Net::StreamError::Other;
        case QAbstractSocket::ConnectionRefusedError:
            return Net::StreamError::Refused;
        case QAbstractSocket::HostNotFoundError:
            return Net::StreamError::HostNotFound;
        case QAbstractSocket::SocketTimeoutError:
            return Net::StreamError::Timeout;
        case QAbstractSocket::RemoteHostClosedError:
            return Net::StreamError::Closed;
        case QAbstractSocket::SslHandshakeFailedError:
        case QAbstractSocket::SslInternalError:
        case QAbstractSocket::SslInvalidUserDataError:
            return Net::StreamError::Tls;
        default:
            return Net::StreamError::Other;
        }
    }
    QString errorString() const override { return m_socket.errorString(); }
    QByteArray peerCertificate() const override { return m_socket.peerCertificate().toDer(); }
    QStringList verificationErrors() const override { return m_errors; }

private:
    // Once the policy has said yes the answer stays yes and the callback is not asked again, so
    // error() goes on reporting Interrupted.
    bool interrupted()
    {
        if (!m_interrupted && m_policy.interrupted && m_policy.interrupted())
            m_interrupted = true;
        return m_interrupted;
    }

    // A blocking connect cannot be broken off, so the connection is awaited on this thread's
    // event loop, asking every few milliseconds whether to give up.
    bool waitConnected(int timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        QTimer tick; // wakes the wait below
        // A host that does not answer produces no events; without the tick the wait could sleep
        // past the deadline or an interruption. At 20 ms the loop looks about fifty times a
        // second.
        tick.start(20);
        while (m_socket.state() == QAbstractSocket::HostLookupState || m_socket.state() == QAbstractSocket::ConnectingState) {
            if (deadline.hasExpired() || interrupted()) {
                m_socket.abort();
                return false;
            }
            // Timers and queued calls of this thread run in here too, so code that calls
            // connectPlain or connectEncrypted must allow for them; user input is held back.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
        }
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            return false;
        // Commands are small writes that wait for their answer: Nagle would hold each one back
        // until the server's delayed acknowledgement.
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return true;
    }

    // Runs the handshake in slices of at most 50 ms, checking for interruption between them: with
    // 1200 ms left it waits 50, with 30 left it waits 30. A refused certificate closes the
    // connection, which ends the loop through the state check. Unlike waitConnected, it does not
    // abort the socket itself.
    bool waitEncrypted(const QDeadlineTimer &deadline)
    {
        while (!m_socket.isEncrypted()) {
            if (deadline.hasExpired() || interrupted() || m_socket.state() != QAbstractSocket::ConnectedState)
                return false;
            m_socket.waitForEncrypted(int(qMin<qint64>(deadline.remainingTime(), 50)));
        }
        return true;
    }

    Net::TlsPolicy m_policy;
    std::shared_ptr<ExtraAuthorities> m_extra;
    QSslSocket m_socket;
    QStringList m_errors;
    bool m_interrupted = false;
};

// A UDP socket that passes each IPv4 datagram to the receiver with the sender's address as a
// number in host byte order. Datagrams arrive through the event loop, so the thread that owns the
// port must run one. The socket is public for bindUdp to bind.
class UdpPort final : public Net::BoundPort
{
public:
    UdpPort()
    {
        QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [this] {
            // All waiting datagrams are read, because Qt does not signal readyRead again while one
            // is left.
            while (socket.hasPendingDatagrams()) {
                QHostAddress sender;
                QByteArray datagram(qMax<qint64>(socket.pendingDatagramSize(), 0), Qt::Uninitialized);
                const qint64 read = socket.readDatagram(datagram.data(), datagram.size(), &sender);
                // The datagram is off the queue by now, so without a receiver it is dropped, not
                // kept for a later one.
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

    Net::CertificateInfo describeCertificate(const QByteArray &der) override
    {
        const QSslCertificate certificate(der, QSsl::Der);
        Net::CertificateInfo info;
        if (certificate.isNull())
            return info;
        info.valid = true;
        info.subject = certificate.subjectDisplayName();
        info.issuer = certificate.issuerDisplayName();
        info.notBefore = certificate.effectiveDate();
        info.notAfter = certificate.expiryDate();
        return info;
    }

    std::unique_ptr<Net::BoundPort> bindUdp(quint16 port, quint32 address) override
    {
        auto bound = std::make_unique<UdpPort>();
        // Address 0 stands for every IPv4 interface of the machine; another value listens on that
        // one address only.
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
                // Loopback entries are kept, unlike in ipv4Addresses. An entry without a broadcast
                // address gets 0 there.
                found.append({entry.ip().toIPv4Address(), entry.prefixLength(), entry.broadcast().toIPv4Address()});
            }
        }
        return found;
    }

    bool mayBeOnline() override
    {
        static QMutex mutex;
        QMutexLocker lock(&mutex);
        // Without a backend to ask, the answer is yes, so a caller is not kept from trying. The
        // mutex keeps two threads from loading the backend at once.
        if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
            return true;
        // Only a definite Disconnected gives false; unknown or merely local reachability counts as
        // maybe online.
        return QNetworkInformation::instance()->reachability() != QNetworkInformation::Reachability::Disconnected;
    }
};

} // namespace

// C linkage keeps the exported name unmangled, so it can be looked up in the loaded module. The
// kit is a static made on the first call: callers share it and must not delete it.
extern "C" Q_DECL_EXPORT Net::Kit *tavoliNetKit()
{
    static QtKit kit;
    return &kit;
}
