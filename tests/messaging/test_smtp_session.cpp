/*
 * Drives SmtpSession over real local sockets, mostly against an SmtpPeer started with options for
 * encryption, certificate and misbehaviour. A test makes the peer, sets up trust, connects, and
 * then compares three accounts of the same run: the session's result and lastFailure(), the log
 * lines its listener gathered, and the events the peer recorded. Added authorities, remembered
 * servers, pins, environment variables and the time scale outlive a session, so cleanup() or the
 * test itself has to put them back. Address splitting and dot stuffing are checked without a
 * connection at the end.
 */
#include "core/AppIdentity.h"
#include "devices/TimingProfile.h"
#include "messaging/AccountTest.h"
#include "messaging/HeloName.h"
#include "messaging/MimeWriter.h"
#include "messaging/SmtpSession.h"
#include "messaging/SmtpTrust.h"

#include "SmtpPeer.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QSslCertificate>
#include <QSslError>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The certificates made as "server" and "other" carry this address as their name; with another
// host the name check would fail in tests that are about trust.
const QString host = QStringLiteral("127.0.0.1");
const QString user = QStringLiteral("shop");
const QString password = QStringLiteral("secret");

// The certificate of a PEM file in DER, as the session presents and pins it.
QByteArray readCertificate(const QString &path)
{
    const auto certificates = QSslCertificate::fromPath(path);
    return certificates.isEmpty() ? QByteArray() : certificates.first().toDer();
}

// An unreadable file gives an empty array, so a missing certificate shows up later as a failed
// verification and not here.
QByteArray readPem(const QString &path)
{
    QFile pem(path);
    return pem.open(QIODevice::ReadOnly) ? pem.readAll() : QByteArray();
}

} // namespace

class TestSmtpSession : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The session's events as text, in order. Tests compare its size as well, so an extra line
    // fails them just as a missing one does.
    QStringList m_log;

    QString file(const QString &name) const { return m_dir.filePath(name); }

    bool makeCertificate(const QString &name, const QString &altNames)
    {
        return makeTestCertificate(m_dir.path(), name, altNames);
    }

    // The peer is returned even if it did not start, with only a warning, so that a caller can
    // check for an empty port. Without a certificate name the certificate options are left out.
    // The process lives as long as the returned pointer, so a test has to hold it to its end.
    std::unique_ptr<SmtpPeer> startPeer(const QString &tls, const QString &certificate, const QStringList &more = {})
    {
        QStringList arguments{QStringLiteral("--tls"), tls, QStringLiteral("--user"), user, QStringLiteral("--password"),
                              password};
        if (!certificate.isEmpty())
            arguments << QStringLiteral("--cert") << file(certificate + QStringLiteral(".pem")) << QStringLiteral("--key")
                      << file(certificate + QStringLiteral(".key"));
        auto peer = std::make_unique<SmtpPeer>(file(QStringLiteral("record.json")), arguments + more);
        if (!peer->waitUntilListening())
            qWarning("SMTP peer did not start: %s", qPrintable(peer->errors()));
        return peer;
    }

    // The listener writes into this test object, so one session's lines stay readable after the
    // session has ended or failed.
    SmtpSession::Listener logger()
    {
        return [this](const SmtpEvent &event) { m_log.append(event.logLine()); };
    }

private slots:
    // "server" and "other" name the same address but are different certificates, so only a pin can
    // tell them apart. "elsewhere" names other hosts only, which makes the name check fail even
    // when the certificate itself is trusted.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The read time-out decides when a silent server is taken for one that wants TLS at once.
        TimingProfile::setScale(0.2);
        QVERIFY(makeCertificate(QStringLiteral("server"), QStringLiteral("IP:127.0.0.1")));
        QVERIFY(makeCertificate(QStringLiteral("other"), QStringLiteral("IP:127.0.0.1")));
        QVERIFY(makeCertificate(QStringLiteral("elsewhere"), QStringLiteral("IP:127.0.0.2,DNS:mail.elsewhere.test")));
    }

    void init()
    {
        m_log.clear();
        // Peers share one record file, and a leftover from the previous test would be read as the
        // events of this one.
        QFile::remove(file(QStringLiteral("record.json")));
    }

    // These settings are not held by a session and would carry over: an authority or a pin left
    // behind would let a later test log in where it expects a refusal, and a remembered port could
    // be given to another peer.
    void cleanup()
    {
        SmtpSession::setExtraCaCertificates({});
        SmtpSession::forgetTlsFromStartServers();
        qunsetenv("SSL_CERT_FILE");
        qunsetenv("SSL_CERT_DIR");
        openRegistry()->remove(QStringLiteral("SmtpTrust"));
    }

    // Each row crosses what the server does with what the client trusts. An authority and a pin
    // are separate ways to accept a certificate, so a row that should succeed with TLS sets just
    // one of them.
    void login_data()
    {
        QTest::addColumn<QString>("tls");       // the peer's --tls
        QTest::addColumn<QString>("presented"); // the certificate the server presents
        QTest::addColumn<QString>("trusted");   // added as an authority through the seam
        QTest::addColumn<QString>("pinned");    // pinned for the server's host and port
        QTest::addColumn<bool>("ssl");
        QTest::addColumn<QString>("typed");     // the password the account holds
        QTest::addColumn<QStringList>("more");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("line");      // the one line logged; %1 is the port
        QTest::addColumn<QStringList>("events");

        const QString server = QStringLiteral("server");
        const QString none;
        // STARTTLS takes two EHLOs: what the server said before the encryption no longer counts,
        // so the client has to ask again before it logs in.
        const QStringList overStartTls{QStringLiteral("EHLO plain"), QStringLiteral("EHLO tls"),
                                       QStringLiteral("AUTH LOGIN ok tls")};
        const QStringList fromStart{QStringLiteral("EHLO tls"), QStringLiteral("AUTH LOGIN ok tls")};
        // The placeholder stays open here, because the port is known only once login() has started
        // the peer.
        const QString sslConnectFailed = QStringLiteral("连接服务器失败：127.0.0.1端口:%1,SSL连接。错误信息：");
        const QString selfSigned = QStringLiteral("证书是自签名的，不受信任");
        const QString invalid = QStringLiteral("535 5.7.8 Authentication credentials invalid");

        QTest::newRow("STARTTLS, authority added")
            << "starttls" << server << server << none << true << password << QStringList() << true << none << overStartTls;
        QTest::newRow("TLS from the first byte, authority added")
            << "implicit" << server << server << none << true << password << QStringList() << true << none << fromStart;
        QTest::newRow("STARTTLS, self-signed")
            << "starttls" << server << none << none << true << password << QStringList() << false
            << sslConnectFailed + selfSigned << QStringList{QStringLiteral("EHLO plain")};
        // The handshake fails before the client can send a command, so no event is expected. In
        // the STARTTLS row above, the plain EHLO has already gone out by then.
        QTest::newRow("TLS from the first byte, self-signed")
            << "implicit" << server << none << none << true << password << QStringList() << false
            << sslConnectFailed + selfSigned << QStringList();
        QTest::newRow("pinned certificate")
            << "starttls" << server << none << server << true << password << QStringList() << true << none << overStartTls;
        // The pin is for "server" and the peer shows "other". The name fits in both, so the
        // refusal comes from the certificate alone, and the message is the same as without a pin.
        QTest::newRow("another certificate than the pinned one")
            << "starttls" << QStringLiteral("other") << none << server << true << password << QStringList() << false
            << sslConnectFailed + selfSigned << QStringList{QStringLiteral("EHLO plain")};
        QTest::newRow("trusted certificate for another host")
            << "starttls" << QStringLiteral("elsewhere") << QStringLiteral("elsewhere") << none << true << password
            << QStringList() << false
            << sslConnectFailed + QStringLiteral("证书上的名称与服务器的地址不符") << QStringList{QStringLiteral("EHLO plain")};
        QTest::newRow("wrong password, plain")
            << "none" << none << none << none << false << QStringLiteral("wrong") << QStringList() << false
            << QStringLiteral("身份验证失败：") + invalid
            << QStringList{QStringLiteral("EHLO plain"), QStringLiteral("AUTH LOGIN refused plain")};
        QTest::newRow("wrong password, STARTTLS")
            << "starttls" << server << server << none << true << QStringLiteral("wrong") << QStringList() << false
            << QStringLiteral("SSL身份验证失败：") + invalid
            << QStringList{QStringLiteral("EHLO plain"), QStringLiteral("EHLO tls"), QStringLiteral("AUTH LOGIN refused tls")};
        // The login over a connection encrypted from the start is the first one.
        QTest::newRow("wrong password, TLS from the first byte")
            << "implicit" << server << server << none << true << QStringLiteral("wrong") << QStringList() << false
            << QStringLiteral("身份验证失败：") + invalid
            << QStringList{QStringLiteral("EHLO tls"), QStringLiteral("AUTH LOGIN refused tls")};
        // An account set to SSL must not fall back to plain text. The expected events stop at the
        // plain EHLO, and the session reports the refusal and not a login error.
        QTest::newRow("SSL account, server without STARTTLS")
            << "none" << none << none << none << true << password << QStringList() << false
            << QStringLiteral("服务器不支持安全连接(STARTTLS)：") << QStringList{QStringLiteral("EHLO plain")};
        // The multi-line EHLO reply comes in two parts, so the session has to read on until the
        // reply is complete before it decides how to log in.
        QTest::newRow("EHLO reply in two writes")
            << "none" << none << none << none << false << password << QStringList{QStringLiteral("--split-ehlo")} << true
            << none << QStringList{QStringLiteral("EHLO plain"), QStringLiteral("AUTH LOGIN ok plain")};
    }
    // Start the peer, arrange the trust, connect once, then check result, log and events against
    // the row. Trust has to be in place before the connection, because the certificate is judged
    // during the handshake.
    void login()
    {
        QFETCH(QString, tls);
        QFETCH(QString, presented);
        QFETCH(QString, trusted);
        QFETCH(QString, pinned);
        QFETCH(bool, ssl);
        QFETCH(QString, typed);
        QFETCH(QStringList, more);
        QFETCH(bool, loggedIn);
        QFETCH(QString, line);
        QFETCH(QStringList, events);

        const auto peer = startPeer(tls, presented, more);
        QVERIFY(!peer->port().isEmpty());
        if (!trusted.isEmpty())
            SmtpSession::setExtraCaCertificates({readPem(file(trusted + QStringLiteral(".pem")))});
        // Pins are kept per host and port, so this can happen only after the peer has reported its
        // port.
        if (!pinned.isEmpty())
            SmtpTrust::pin(host, peer->port(), readCertificate(file(pinned + QStringLiteral(".pem"))));

        SmtpSession session(logger());
        QCOMPARE(session.connectAndLogin(host, peer->port(), ssl, user, typed), loggedIn);
        // A row without a line expects silence: a successful login logs nothing.
        if (line.isEmpty()) {
            QVERIFY2(m_log.isEmpty(), qPrintable(m_log.join(QLatin1Char('\n'))));
        } else {
            QCOMPARE(m_log.size(), 1);
            // The port is filled in only where there is a placeholder, since QString::arg warns
            // without one. Only the beginning is compared, which leaves room for details after it.
            QVERIFY2(m_log.first().startsWith(line.contains(QLatin1String("%1")) ? line.arg(peer->port()) : line),
                     qPrintable(m_log.first()));
        }
        QCOMPARE(session.isConnected(), loggedIn);
        if (loggedIn)
            session.quitServer();
        // Just the leading events are compared, as many as the row lists; what the peer records
        // after them is not looked at.
        QCOMPARE(peer->events().mid(0, events.size()), events);
        // The sender leaves an account out of its run on these; a connection fault it tries again.
        using Failure = SmtpSession::Failure;
        // The failure is derived from the row's log line, so the order matters: success first,
        // then the two connection texts, and what is left is a login error. "SSL身份验证失败" and
        // "身份验证失败" both end up there.
        const Failure failure = loggedIn                                         ? Failure::None
            : line.startsWith(QStringLiteral("连接服务器失败"))                   ? Failure::Certificate
            : line.startsWith(QStringLiteral("服务器不支持安全连接"))             ? Failure::StartTlsRefused
                                                                                  : Failure::Authentication;
        QCOMPARE(session.lastFailure(), failure);
    }

    // An account whose server needs no login sends EHLO (and STARTTLS) only, then its mail; the
    // account test passes the same way.
    void loginOnlyWhenTheAccountWantsOne_data()
    {
        QTest::addColumn<QString>("tls");
        QTest::addColumn<QStringList>("more");
        QTest::addColumn<bool>("authenticate");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QStringList>("events");
        const QStringList noAuth{QStringLiteral("--no-auth")};
        const QStringList plain{QStringLiteral("EHLO plain")};
        QTest::newRow("server without AUTH, unticked") << "none" << noAuth << false << true << plain;
        // The login is wanted but the server doesn't offer it, so this has to fail instead of
        // going on without one.
        QTest::newRow("server without AUTH, ticked") << "none" << noAuth << true << false << plain;
        QTest::newRow("server with AUTH, unticked") << "none" << QStringList() << false << true << plain;
        QTest::newRow("STARTTLS without AUTH, unticked")
            << "starttls" << noAuth << false << true << QStringList{QStringLiteral("EHLO plain"), QStringLiteral("EHLO tls")};
    }
    // Runs the same account twice, first through a session that sends a mail and then through
    // AccountTest, to show that both treat the tick for the login alike.
    void loginOnlyWhenTheAccountWantsOne()
    {
        QFETCH(QString, tls);
        QFETCH(QStringList, more);
        QFETCH(bool, authenticate);
        QFETCH(bool, loggedIn);
        QFETCH(QStringList, events);
        // Only the STARTTLS row uses a certificate and an authority; for "none" the empty name
        // makes startPeer() leave the certificate options out.
        const bool ssl = tls != QLatin1String("none");
        const auto peer = startPeer(tls, ssl ? QStringLiteral("server") : QString(), more);
        QVERIFY(!peer->port().isEmpty());
        if (ssl)
            SmtpSession::setExtraCaCertificates({readPem(file(QStringLiteral("server.pem")))});

        SmtpSession session(logger());
        QCOMPARE(session.connectAndLogin(host, peer->port(), ssl, user, password, authenticate), loggedIn);
        if (!loggedIn) {
            QCOMPARE(session.lastFailure(), SmtpSession::Failure::Authentication);
            QVERIFY2(m_log.value(0).startsWith(QStringLiteral("身份验证失败：")), qPrintable(m_log.join(QLatin1Char('\n'))));
            // Compared before the account test below, which connects to the same peer and would
            // add events of its own.
            QCOMPARE(peer->events(), events);
            QVERIFY(!AccountTest::run(host, peer->port(), ssl, user, password, authenticate).passed);
            return;
        }
        bool refused = true;
        QString error;
        QVERIFY2(session.sendEnvelope(&refused, QStringLiteral("shop@tavoli.cn"), QStringLiteral("x@y.cn"), QString(), &error),
                 qPrintable(error));
        QCOMPARE(session.sendMessage("Subject: t\r\n\r\nbody", &error, {}), SmtpSession::DataOutcome::Sent);
        session.quitServer();
        const QStringList mailed{QStringLiteral("MAIL shop@tavoli.cn"), QStringLiteral("RCPT x@y.cn"), QStringLiteral("DATA")};
        // The whole list is compared here, so a stray AUTH between EHLO and MAIL would fail it.
        // This too has to come before the account test makes its own connection.
        QCOMPARE(peer->events(), events + mailed);
        QCOMPARE(peer->messages().size(), 1);
        const AccountTestOutcome tested = AccountTest::run(host, peer->port(), ssl, user, password, authenticate);
        QVERIFY2(tested.passed, qPrintable(tested.boxes.join(QLatin1Char('\n'))));
        // By now the record covers the session and the account test, and neither may have tried to
        // log in.
        QVERIFY(!peer->events().join(QLatin1Char(' ')).contains(QStringLiteral("AUTH")));
    }

    // A man in the middle answers for the server before the encryption starts: nothing he
    // sent is read, and no login goes out.
    void linesInjectedBeforeTheHandshakeAreRefused()
    {
        // The peer adds lines of its own right after its answer to STARTTLS, in plain text and
        // ahead of the handshake. The authority is added below so that the certificate can't be
        // the reason for the failure.
        const auto peer = startPeer(QStringLiteral("starttls"), QStringLiteral("server"),
                                    {QStringLiteral("--inject-after-starttls")});
        SmtpSession::setExtraCaCertificates({readPem(file(QStringLiteral("server.pem")))});
        SmtpSession session(logger());
        QVERIFY(!session.connectAndLogin(host, peer->port(), true, user, password));
        QCOMPARE(session.lastFailure(), SmtpSession::Failure::Injection);
        QCOMPARE(m_log.size(), 1);
        QVERIFY2(m_log.first().startsWith(QStringLiteral("连接服务器失败：127.0.0.1端口:%1,SSL连接。错误信息：").arg(peer->port())),
                 qPrintable(m_log.first()));
        QVERIFY(!session.isConnected());
        // No second EHLO and no AUTH: the session gave up before it spoke over the encrypted
        // connection, so the password was never sent.
        QCOMPARE(peer->events(), QStringList{QStringLiteral("EHLO plain")});
    }

    // Once a server was found to want TLS from the first byte, the next connection does not
    // wait for a plain greeting first.
    void tlsFromTheFirstByteIsRemembered()
    {
        // The first connection has to find out the hard way, by waiting in vain for a plain
        // greeting. The timer starts after it, so only the second one is measured.
        const auto peer = startPeer(QStringLiteral("implicit"), QStringLiteral("server"));
        SmtpSession::setExtraCaCertificates({readPem(file(QStringLiteral("server.pem")))});
        SmtpSession session(logger());
        QVERIFY(session.connectAndLogin(host, peer->port(), true, user, password));
        session.quitServer();
        QElapsedTimer timer;
        timer.start();
        QVERIFY(session.connectAndLogin(host, peer->port(), true, user, password));
        // Well under the read time-out (2 s here) that the plain attempt would have cost.
        QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
        session.quitServer();
    }

    void authoritiesFromTheEnvironment_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::newRow("SSL_CERT_FILE") << "SSL_CERT_FILE";
        QTest::newRow("SSL_CERT_DIR") << "SSL_CERT_DIR";
    }
    // No authority is added through setExtraCaCertificates() here, so the login can succeed only
    // through the variable. The file has an ordinary name, which means that a folder given in
    // SSL_CERT_DIR need not use OpenSSL's hashed names.
    void authoritiesFromTheEnvironment()
    {
        QFETCH(QString, variable);
        const auto peer = startPeer(QStringLiteral("starttls"), QStringLiteral("server"));
        QTemporaryDir authorities;
        QVERIFY(QFile::copy(file(QStringLiteral("server.pem")), authorities.filePath(QStringLiteral("company-ca.pem"))));
        // One variable takes the path of the file, the other that of the folder around it. Both
        // are set before the session is created and removed again in cleanup().
        qputenv(variable.toLatin1(), (variable == QLatin1String("SSL_CERT_FILE")
                                          ? authorities.filePath(QStringLiteral("company-ca.pem"))
                                          : authorities.path())
                                         .toLocal8Bit());
        SmtpSession session(logger());
        QVERIFY2(session.connectAndLogin(host, peer->port(), true, user, password), qPrintable(m_log.join(QLatin1Char('\n'))));
        session.quitServer();
    }

    // The stop button against a server that accepts and then says nothing: the run does not
    // sit out the read time-out (10 s here).
    void stopEndsTheWaitForASilentServer()
    {
        // At the short scale of the other tests the time-out is near the limit checked below, and
        // a pass would not show that the stop check ended the wait.
        TimingProfile::setScale(1.0);
        // The listening socket lets the system complete the connection, but nobody ever writes a
        // greeting.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QElapsedTimer timer;
        timer.start();
        SmtpSession session(logger());
        // The check turns true after 300 ms. It has to be asked while the session waits, not just
        // between commands, to end the wait below the 2000 ms allowed.
        session.setStopCheck([&timer] { return timer.elapsed() > 300; });
        QVERIFY(!session.connectAndLogin(host, QString::number(silent.serverPort()), true, user, password));
        const qint64 elapsed = timer.elapsed();
        // Put back before the checks that follow, because a failing one leaves the function at
        // once and later tests would run with long time-outs.
        TimingProfile::setScale(0.2);
        QCOMPARE(session.lastFailure(), SmtpSession::Failure::Stopped);
        QVERIFY2(elapsed < 2000, qPrintable(QString::number(elapsed)));
        // A stop is the user's own wish, not a fault of the server, so no line is logged.
        QVERIFY(m_log.isEmpty());
    }

    // With SSL off there is no second attempt with TLS: the missing greeting is the final result,
    // and it gets its own failure and text instead of a general connection error.
    void aSilentServerIsNamedAsSuch()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        SmtpSession session(logger());
        QVERIFY(!session.connectAndLogin(host, QString::number(silent.serverPort()), false, user, password));
        QCOMPARE(session.lastFailure(), SmtpSession::Failure::Silent);
        QCOMPARE(m_log, QStringList{QStringLiteral("连接服务器失败：127.0.0.1端口:%1。错误信息：读取超时，服务器没有应答。")
                                        .arg(silent.serverPort())});
    }

    // Walks through accepting an unknown certificate: the first login fails, but the session keeps
    // the certificate and the verification errors, so the caller can show them, pin the
    // certificate and try again with the same session.
    void anAcceptedCertificateIsPinnedForItsServer()
    {
        const auto peer = startPeer(QStringLiteral("starttls"), QStringLiteral("server"));
        SmtpSession session(logger());
        QVERIFY(!session.connectAndLogin(host, peer->port(), true, user, password));
        QCOMPARE(session.presentedCertificate(), readCertificate(file(QStringLiteral("server.pem"))));
        QVERIFY(!session.verificationErrors().isEmpty());

        SmtpTrust::pin(host, peer->port(), session.presentedCertificate());
        // The stored form is checked directly: host and port make the key, and the value is the
        // SHA-256 of the DER certificate in lower-case hex, 64 characters long. Changing either
        // would make existing pins useless.
        const QString key = QStringLiteral("SmtpTrust/127.0.0.1:") + peer->port();
        QCOMPARE(openRegistry()->value(key).toString(),
                 QString::fromLatin1(QCryptographicHash::hash(readCertificate(file(QStringLiteral("server.pem"))), QCryptographicHash::Sha256).toHex()));
        QVERIFY(session.connectAndLogin(host, peer->port(), true, user, password));
        // The pin holds for that port only.
        QVERIFY(!SmtpTrust::isPinned(host, peer->port() + QLatin1Char('1'), session.presentedCertificate()));
    }

    void aClosedPortIsReported()
    {
        // Listening for a moment and closing again yields a port that was just free, so the
        // connection should be refused and not time out.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const QString port = QString::number(probe.serverPort());
        probe.close();
        SmtpSession session(logger());
        QVERIFY(!session.connectAndLogin(host, port, false, user, password));
        QCOMPARE(m_log.size(), 1);
        QVERIFY2(m_log.first().startsWith(QStringLiteral("连接服务器失败：127.0.0.1端口:%1。错误信息：").arg(port)),
                 qPrintable(m_log.first()));
    }

    // Sends one mail with awkward addresses and dots through a plain connection and compares what
    // the peer recorded with what was given.
    void envelopeAndMessageArriveAsGiven()
    {
        const auto peer = startPeer(QStringLiteral("none"), QString());
        SmtpSession session(logger());
        QVERIFY(session.connectAndLogin(host, peer->port(), false, user, password));
        // Starts as true, so the check below shows that sendEnvelope() sets it on success as well
        // and doesn't just leave it alone.
        bool refused = true;
        QString error;
        QVERIFY2(session.sendEnvelope(&refused, QStringLiteral(" shop@tavoli.cn "), QStringLiteral("x@y.cn; z@y.cn;"),
                                      QStringLiteral(" c@y.cn\r\n"), &error),
                 qPrintable(error));
        QVERIFY(!refused);
        // A line of a single "." must not end the message; one that begins with "." keeps it.
        QByteArray filler;
        // 120 lines of 78 bytes add 9360 bytes, enough to make the message longer than one piece.
        for (int i = 0; i < 120; ++i)
            filler += QByteArray(76, char('a' + i % 26)) + "\r\n";
        const QByteArray message = "Subject: test\r\n\r\n.\r\n..two\r\n.three\r\n" + filler + "end";
        QList<qint64> pieces;
        QCOMPARE(session.sendMessage(message, &error, [&pieces](qint64 sent, qint64) {
                     pieces.append(sent);
                     return true;
                 }),
                 SmtpSession::DataOutcome::Sent);
        // The callback gets the bytes sent so far before each piece goes out: 0 for the first,
        // pieceSize for the second. Two entries mean the message took two pieces.
        QCOMPARE(pieces, (QList<qint64>{0, SmtpSession::pieceSize}));
        session.quitServer();

        // Blanks and line breaks around the addresses are gone, the empty item after the last
        // semicolon is dropped, and the copy address becomes one more RCPT after the two
        // receivers.
        QCOMPARE(peer->events(), (QStringList{QStringLiteral("EHLO plain"), QStringLiteral("AUTH LOGIN ok plain"),
                                              QStringLiteral("MAIL shop@tavoli.cn"), QStringLiteral("RCPT x@y.cn"),
                                              QStringLiteral("RCPT z@y.cn"), QStringLiteral("RCPT c@y.cn"),
                                              QStringLiteral("DATA")}));
        const QJsonObject received = peer->recorded().value(QStringLiteral("messages")).toArray().first().toObject();
        // The text comes back with its original dots, the added ones removed. The extra line break
        // is there because the message ends in "end", and the closing dot has to stand on a line
        // of its own.
        QCOMPARE(QByteArray::fromBase64(received.value(QStringLiteral("content")).toString().toLatin1()), message + "\r\n");
        QCOMPARE(peer->recorded().value(QStringLiteral("events")).toArray().first().toObject().value(QStringLiteral("name")).toString(),
                 getHeloName());
    }

    void aStoppedMessageIsNotSent()
    {
        const auto peer = startPeer(QStringLiteral("none"), QString());
        SmtpSession session(logger());
        QVERIFY(session.connectAndLogin(host, peer->port(), false, user, password));
        bool refused = false;
        QString error;
        QVERIFY(session.sendEnvelope(&refused, QStringLiteral("shop@tavoli.cn"), QStringLiteral("x@y.cn"), QString(), &error));
        // The callback agrees at 0 and refuses at the next call, so the stop falls in the middle
        // of the message, after the first piece.
        QCOMPARE(session.sendMessage(QByteArray(20000, 'x'), &error, [](qint64 sent, qint64) { return sent == 0; }),
                 SmtpSession::DataOutcome::Stopped);
        // Once DATA has begun, the only regular way out is the closing dot, which would deliver
        // half a mail. The session therefore has to drop the connection, and a caller needs a new
        // login to go on.
        QVERIFY(!session.isConnected());
        QVERIFY(peer->recorded().value(QStringLiteral("messages")).toArray().isEmpty());
    }

    // Put into MAIL FROM as it stands, the line break would end that command and the rest would be
    // taken as another one. The envelope has to fail before anything is sent.
    void aLineBreakInTheSenderFailsTheEnvelope()
    {
        const auto peer = startPeer(QStringLiteral("none"), QString());
        SmtpSession session(logger());
        QVERIFY(session.connectAndLogin(host, peer->port(), false, user, password));
        bool refused = true;
        QString error;
        QVERIFY(!session.sendEnvelope(&refused, QStringLiteral("shop@tavoli.cn>\r\nRCPT TO: <spam@else.cn"),
                                      QStringLiteral("x@y.cn"), QString(), &error));
        // The flag stays for a server that limits batches; a bad address is an ordinary error with
        // a text, and it must not look like a refusal.
        QVERIFY(!refused);
        QVERIFY(!error.isEmpty());
        session.quitServer();
        // No MAIL was recorded, so the address was turned down on the client's side and the
        // connection was still good for a normal goodbye.
        QCOMPARE(peer->events(), (QStringList{QStringLiteral("EHLO plain"), QStringLiteral("AUTH LOGIN ok plain")}));
    }

    // Reply 421 sets the refused flag at both places, but only MAIL FROM writes the hint for the
    // user to the log; at RSET the log stays empty.
    void refusedBatch_data()
    {
        QTest::addColumn<QString>("refuse");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("421 at MAIL FROM") << "mail"
                                          << QStringList{QStringLiteral("该服务器限制一次批量发送邮件，请稍候再试或者换其它邮箱。")};
        QTest::newRow("421 at RSET") << "rset" << QStringList();
    }
    void refusedBatch()
    {
        QFETCH(QString, refuse);
        QFETCH(QStringList, log);
        const auto peer = startPeer(QStringLiteral("none"), QString(), {QStringLiteral("--refuse"), refuse});
        SmtpSession session(logger());
        QVERIFY(session.connectAndLogin(host, peer->port(), false, user, password));
        bool refused = false;
        QString error;
        // RSET is sent straight after the login, without a mail before it, so the refusal can come
        // from that command alone.
        const bool done = refuse == QLatin1String("mail")
            ? session.sendEnvelope(&refused, QStringLiteral("shop@tavoli.cn"), QStringLiteral("x@y.cn"), QString(), &error)
            : session.resetSession(&refused, &error);
        QVERIFY(!done);
        QVERIFY(refused);
        QVERIFY2(error.startsWith(QStringLiteral("421")), qPrintable(error));
        QCOMPARE(m_log, log);
        // After a refused MAIL FROM the receivers must not be sent any more.
        QVERIFY(!peer->events().contains(QStringLiteral("RCPT x@y.cn")));
    }

    // Semicolons and line breaks separate alike, blanks around an item are cut off, and empty
    // items vanish, so a list of separators alone gives no address at all.
    void addressLists_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("trailing separator") << "a@b.cn;c@d.cn;" << QStringList{QStringLiteral("a@b.cn"), QStringLiteral("c@d.cn")};
        QTest::newRow("line breaks and blanks") << " a@b.cn \r\n\r\n c@d.cn\n" << QStringList{QStringLiteral("a@b.cn"), QStringLiteral("c@d.cn")};
        QTest::newRow("nothing but separators") << " ; ;\r\n" << QStringList();
    }
    void addressLists()
    {
        QFETCH(QString, list);
        QFETCH(QStringList, items);
        QCOMPARE(MimeWriter::addressItems(list), items);
    }

    // A dot is doubled only at the start of a line, and the start of the text counts as one. In
    // the last row the dots stand inside a line or behind a blank, so the text stays as it is.
    void dotStuffing_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("first line") << QByteArray(".a\r\nb") << QByteArray("..a\r\nb");
        QTest::newRow("lone dot") << QByteArray("a\r\n.\r\nb") << QByteArray("a\r\n..\r\nb");
        QTest::newRow("inside a line") << QByteArray("a.b\r\n x.") << QByteArray("a.b\r\n x.");
    }
    void dotStuffing()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, sent);
        QCOMPARE(SmtpSession::dotStuffed(text), sent);
    }
};

// The guiless main sets up a QCoreApplication, which is all the sockets and the peer process need,
// so the tests run without a display.
QTEST_GUILESS_MAIN(TestSmtpSession)
#include "test_smtp_session.moc"
