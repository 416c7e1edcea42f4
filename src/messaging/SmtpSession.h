#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Net {
class Stream;
}

// A line the SMTP dialogue reports: the sender logs logLine(), the account test shows boxText().
struct SmtpEvent {
    enum class Kind {
        ConnectFailed,    // plain connection or greeting failed
        SslConnectFailed, // TLS connection, handshake or certificate failed
        AuthFailed,
        SslAuthFailed,   // the login after STARTTLS failed
        StartTlsRefused, // an SSL account's server would not begin TLS
        BatchRefused,    // 421 at MAIL FROM
        QuitFailed,
    };
    Kind kind;
    QString host;
    QString port;
    QString detail; // the error text or the server's answer

    QString logLine() const;
    QString boxText() const;
};

// One SMTP connection, command by command, with blocking waits: it runs on the sender thread
// and in the account test. TLS is 1.2 or later; the chain and host name are checked against the
// system's authorities, and a certificate the user accepted (SmtpTrust) passes in their stead.
class SmtpSession
{
public:
    using Listener = std::function<void(const SmtpEvent &)>;

    explicit SmtpSession(Listener listener = {});
    ~SmtpSession();
    SmtpSession(const SmtpSession &) = delete;
    SmtpSession &operator=(const SmtpSession &) = delete;

    // Why the last connectAndLogin failed: a wrong login or a server that will not do what the
    // account needs fails the same way every time; a connection may work on the next try.
    enum class Failure {
        None,
        Connect,        // refused, unreachable, dropped
        Silent,         // no answer within the read time-out
        Certificate,    // the server's certificate was not trusted
        StartTlsRefused,
        Injection,      // bytes after the STARTTLS answer, before the handshake
        Authentication, // AUTH LOGIN refused
        Stopped,        // the stop check said so
    };

    // Plain with STARTTLS when ssl is set; when no greeting comes within the read time-out and
    // ssl is set, again with TLS from the first byte. SSL accounts on port 465, and servers
    // found to want it before, get TLS from the first byte at once. On failure the reason has
    // been reported (except a stop) and lastFailure() tells it.
    // Without authenticate, EHLO (and STARTTLS) only: the server takes mail without a login.
    bool connectAndLogin(const QString &host, const QString &port, bool ssl, const QString &userName,
                         const QString &password, bool authenticate = true);
    // True when the greeting is 220.
    bool connectServer(const QString &host, const QString &port, bool tlsFromStart, QString *error);
    // EHLO, then STARTTLS (true on 220) or AUTH LOGIN (true on 235); the last answer line is
    // handed out on failure.
    bool helloAndAuth(bool startTls, QString *answer, const QString &userName, const QString &password,
                      bool authenticate = true);
    // MAIL FROM, then RCPT TO for every address of the recipients and then of the copies; a 421
    // sets refused.
    bool sendEnvelope(bool *refused, const QString &sender, const QString &recipients, const QString &copies,
                      QString *error);
    // RSET. beginReset only sends it, so the caller can work while the server answers; the
    // next resetSession reads that answer (a QUIT or a second beginReset also takes it).
    bool beginReset(bool *refused, QString *error);
    bool resetSession(bool *refused, QString *error);
    bool resetPending() const { return m_resetPending; }

    enum class DataOutcome {
        Sent,
        DataRefused, // DATA not answered 354
        DataLost,    // DATA not answered at all: none of the message went out
        Stopped,     // stopped before the last piece went; the connection is dropped mid-message
        NotAccepted, // the end of the message not answered 250
        Failed,      // the connection failed while the message went out (and is dropped)
    };
    static constexpr int pieceSize = 8192;
    // DATA, the message in pieces (lines beginning with "." doubled), the end line. beforePiece
    // gets the bytes sent so far and the total before each piece and returns false to stop;
    // beforeEnd is asked after the 354, just before the piece that carries the final ".", and
    // returns false to leave the message unfinished (Stopped). The stop check is heard until
    // the last piece goes, after beforeEnd too; from then on the message is finished and its
    // answer read, and only the time-outs end the wait. whileAnswered runs once the whole
    // message is out, while the server takes it.
    DataOutcome sendMessage(const QByteArray &message, QString *answer,
                            const std::function<bool(qint64 sent, qint64 total)> &beforePiece = {},
                            const std::function<bool()> &beforeEnd = {},
                            const std::function<void()> &whileAnswered = {});

    void quitServer();
    bool isConnected() const;
    Failure lastFailure() const { return m_failure; }

    // Asked while the session waits for the network; true ends the wait at once (except while
    // a message is finished, see sendMessage).
    void setStopCheck(std::function<bool()> stopped) { m_stopped = std::move(stopped); }

    // What the server presented in the last handshake (DER) and why it was not trusted.
    QByteArray presentedCertificate() const { return m_presented; }
    QStringList verificationErrors() const { return m_verificationErrors; }

    // Authorities (PEM) trusted besides the system's and those named by SSL_CERT_FILE and
    // SSL_CERT_DIR (tests add their own).
    static void setExtraCaCertificates(const QList<QByteArray> &certificates);
    // Servers found to speak TLS from the first byte are not asked for a plain greeting again
    // while the program runs (the sender also keeps them with the account); tests start afresh.
    static void forgetTlsFromStartServers();
    static void addTlsFromStartServer(const QString &key);
    static QString serverKey(const QString &host, const QString &port);
    // The last connectAndLogin found, after no plain greeting came, that the server speaks TLS
    // from the first byte.
    bool foundTlsFromStart() const { return m_foundTlsFromStart; }

    // A "." at the start of a line doubled, so no line of the message ends it early.
    static QByteArray dotStuffed(const QByteArray &message);

private:
    struct Reply {
        int code = 0;
        QString lastLine;
        QString error; // set when no whole reply arrived
    };
    Reply readReply();
    bool stopRequested() const { return !m_finishing && m_stopped && m_stopped(); }
    bool waitStep(const QDeadlineTimer &deadline, const std::function<bool(int)> &wait, QString *error);
    bool connectWith(bool tlsFromStart, QString *error);
    QString streamError() const;
    bool fail(Failure failure, SmtpEvent::Kind kind, const QString &detail);
    bool writeLine(const QByteArray &line, QString *error);
    Reply command(const QByteArray &line);
    bool writeAll(const QByteArray &bytes, QString *error);
    bool startTls(QString *error);
    QString handshakeError() const;
    void report(SmtpEvent::Kind kind, const QString &detail) const;
    void dropConnection();

    Listener m_listener;
    std::function<bool()> m_stopped;
    Failure m_failure = Failure::None;
    std::unique_ptr<Net::Stream> m_socket;
    bool m_resetPending = false;
    // The last piece of a message is going out, or its answer awaited: no stop is heard.
    bool m_finishing = false;
    bool m_foundTlsFromStart = false;
    QString m_host;
    QString m_port;
    QByteArray m_presented;
    QStringList m_verificationErrors;
};
