#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>

// The network, in a module beside the program (libtavoli_net.so) opened the first time mail,
// the version check, the presence check or the Wi-Fi phones need it. QtNetwork and the
// Kerberos and proxy libraries under it then stay out of every start.
namespace Net {

struct HttpAnswer {
    bool ok = false; // a whole answer without a transport or HTTP error
    int status = 0;  // the HTTP status, 0 when none arrived
    QByteArray body;
    QString error;
};

struct HttpRequest {
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    int timeoutMs = 30000;
    bool direct = false;       // no proxy, and a redirect is the answer rather than followed
    bool bypassCache = false;
    std::function<void(qint64 received, qint64 total)> progress;
    // Called once on the thread that started the download, unless it was deleted first.
    std::function<void(const HttpAnswer &)> finished;
};

// A GET in flight. abort() ends it with an error answer; deleting it ends it without one.
class Download
{
public:
    virtual ~Download() = default;
    virtual void abort() = 0;
};

struct TlsPolicy {
    QList<QByteArray> extraAuthorities; // PEM, trusted besides the system's
    // Asked when the chain or host name fails verification, with the DER certificate
    // presented; true lets the handshake go on.
    std::function<bool(const QByteArray &certificate)> acceptUnverified;
    // Asked while a connection, a handshake or data is awaited; true gives up at once.
    std::function<bool()> interrupted;
};

enum class StreamError { None, Refused, HostNotFound, Timeout, Closed, Tls, Interrupted, Other };

// What a certificate says of itself, for a person deciding whether to trust it.
struct CertificateInfo {
    bool valid = false;
    QString subject;
    QString issuer;
    QDateTime notBefore;
    QDateTime notAfter;
};

// A TCP connection, TLS from the first byte or after STARTTLS (1.2 or later, the peer verified),
// driven with blocking waits on the thread that made it.
class Stream
{
public:
    virtual ~Stream() = default;
    virtual bool connectPlain(const QString &host, quint16 port, int timeoutMs) = 0;
    virtual bool connectEncrypted(const QString &host, quint16 port, int timeoutMs) = 0;
    virtual bool startEncryption(const QString &peerName, int timeoutMs) = 0;
    virtual bool isConnected() const = 0;
    virtual void abort() = 0;

    virtual qint64 write(const QByteArray &bytes) = 0;
    virtual qint64 bytesToWrite() const = 0;
    virtual bool waitForBytesWritten(int timeoutMs) = 0;
    virtual bool canReadLine() const = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual bool waitForReadyRead(int timeoutMs) = 0;
    virtual QByteArray readLine(qint64 maxSize) = 0;

    virtual bool timedOut() const = 0;
    virtual StreamError error() const = 0;
    virtual QString errorString() const = 0;
    // The certificate the peer presented (DER) and why it failed verification, if it did (in
    // the user's words).
    virtual QByteArray peerCertificate() const = 0;
    virtual QStringList verificationErrors() const = 0;
};

// A UDP port bound exclusively while the object lives.
class BoundPort
{
public:
    virtual ~BoundPort() = default;
    // One datagram to an IPv4 address; false with the reason in error when it could not go.
    virtual bool send(quint32 address, quint16 port, const QByteArray &datagram, QString *error = nullptr) = 0;
    // Called on the thread that bound the port, once for every datagram that arrives.
    virtual void setReceiver(std::function<void(const QByteArray &datagram, quint32 sender)> receiver) = 0;
};

// One IPv4 entry of an interface.
struct Ipv4Entry {
    quint32 address = 0;
    int prefixLength = 0;
    quint32 broadcast = 0; // 0 when the system gives none
};

class Kit
{
public:
    virtual ~Kit() = default;
    virtual std::unique_ptr<Download> get(HttpRequest request) = 0;
    virtual std::unique_ptr<Stream> stream(TlsPolicy policy) = 0;
    virtual CertificateInfo describeCertificate(const QByteArray &der) = 0;
    // nullptr when another program holds the port. address 0 binds every interface.
    virtual std::unique_ptr<BoundPort> bindUdp(quint16 port, quint32 address = 0) = 0;
    // IPv4 addresses of the machine's interfaces, loopback left out.
    virtual QList<quint32> ipv4Addresses() = 0;
    // Every IPv4 entry of the machine's interfaces in the system's order, loopback included.
    virtual QList<Ipv4Entry> ipv4Entries() = 0;
    // False only when the system positively reports no network.
    virtual bool mayBeOnline() = 0;
};

// The loaded module, or nullptr with the reason in error.
Kit *kit(QString *error = nullptr);

// The module's file beside the program, and the one function it exports: Kit *tavoliNetKit().
inline constexpr const char *moduleName = "libtavoli_net.so";
inline constexpr const char *factoryName = "tavoliNetKit";

} // namespace Net
