/*
 * Checks the online-status query against a local HTTP server that stands in for the real service.
 * A test tells the server how to treat the one expected request, starts a check and waits in the
 * event loop for its finished signal. Both the answer and the exact request the server saw are
 * compared. Each test gets its own server and starts with no service address in the settings.
 */
#include "core/AppIdentity.h"
#include "customers/CheckQQ.h"

#include "LocalHttpServer.h"

#include <QSettings>
#include <QtTest>

namespace {
// The request that queryUrl builds for number 10001 on the base "/qq/". The server is keyed by it,
// so a differently built request would miss the prepared answer.
const QByteArray query = "/qq/getonline?Type=1&10001:";
}

class TestCheckQQ : public QObject
{
    Q_OBJECT

    std::unique_ptr<LocalHttpServer> m_server;

    // Runs one check for 10001 and waits for its status.
    int statusFor(int timeoutMs = 10000)
    {
        QObject owner;
        // -1 means not finished yet. The wait below ends on any status from 0 up, and NoAnswer has
        // to be among them.
        int status = -1;
        auto *check = new CheckQQ(CheckQQ::queryUrl(m_server->url(QStringLiteral("/qq/")), QStringLiteral("10001")), &owner, timeoutMs);
        connect(check, &CheckQQ::finished, &owner, [&status](int s) { status = s; });
        // On failure the macro returns without a value, which a function returning int can't do,
        // so it runs inside a lambda. After a failed wait -1 is returned and the caller's
        // comparison fails too. The limit is above the default 10000 ms, so that the check's own
        // timeout comes first.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(status >= 0, Patience::ms(15000)); }();
        return status;
    }

private slots:
    void init()
    {
        m_server = std::make_unique<LocalHttpServer>();
        // A stored address would let start() send requests where a test expects none.
        openRegistry()->remove(QStringLiteral("presenceUrl"));
    }
    void cleanup()
    {
        m_server.reset();
    }

    void statusOfAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::newRow("online") << QByteArray("online[0]=1;") << int(CheckQQ::Online);
        QTest::newRow("online with blanks") << QByteArray(" online[0]=1;\r\n") << int(CheckQQ::Online);
        QTest::newRow("offline") << QByteArray("online[0]=0;") << int(CheckQQ::Offline);
        QTest::newRow("empty") << QByteArray() << int(CheckQQ::NoAnswer);
        QTest::newRow("other number") << QByteArray("online[0]=2;") << int(CheckQQ::NoAnswer);
        QTest::newRow("html page") << QByteArray("<html>busy</html>") << int(CheckQQ::NoAnswer);
    }
    // The whole way: request line, answer, status.
    void statusOfAnswer()
    {
        QFETCH(QByteArray, answer);
        m_server->serve(query, answer);
        QTEST(statusFor(), "status");
        QCOMPARE(m_server->paths(), QList<QByteArray>{query});
    }

    void failuresAreNoAnswer()
    {
        // 404
        QCOMPARE(statusFor(), int(CheckQQ::NoAnswer));
        // A redirect is not followed, even to a good answer.
        m_server->serve("/elsewhere", "online[0]=1;");
        m_server->redirect(query, m_server->url(QStringLiteral("/elsewhere")).toLatin1());
        QCOMPARE(statusFor(), int(CheckQQ::NoAnswer));
        // One request for the 404 and one for the redirect; following it would have made three.
        QCOMPARE(m_server->requests(), 2);
        // Nothing comes back in time.
        m_server->hold(query);
        QCOMPARE(statusFor(200), int(CheckQQ::NoAnswer));
    }

    void numberIsEncoded()
    {
        // A bare # would begin the URL's fragment and cut off the rest of the number and the
        // closing colon.
        QCOMPARE(CheckQQ::queryUrl(QStringLiteral("http://127.0.0.1/qq/"), QStringLiteral("1 2#3")).toString(QUrl::FullyEncoded),
                 QStringLiteral("http://127.0.0.1/qq/getonline?Type=1&1%202%233:"));
    }

    // No service set, or no number: no request at all.
    void startsOnlyWithServiceAndNumber()
    {
        QObject owner;
        QVERIFY(!CheckQQ::start(QStringLiteral("10001"), &owner));
        openRegistry()->setValue(QStringLiteral("presenceUrl"), m_server->url(QStringLiteral("/qq/")));
        QVERIFY(!CheckQQ::start(QStringLiteral("  "), &owner));
        m_server->serve(query, "online[0]=0;");
        int status = -1;
        // The blanks around the number are dropped, otherwise the request would not match query.
        CheckQQ *check = CheckQQ::start(QStringLiteral(" 10001 "), &owner);
        QVERIFY(check);
        connect(check, &CheckQQ::finished, &owner, [&status](int s) { status = s; });
        QTRY_COMPARE(status, int(CheckQQ::Offline));
        // The two refused starts sent nothing.
        QCOMPARE(m_server->requests(), 1);
        QTRY_VERIFY(owner.findChildren<CheckQQ *>().isEmpty()); // gone after answering
    }

    // The asker goes before the answer comes: the answer is dropped, nothing is called.
    void askerGoneBeforeTheAnswer()
    {
        m_server->hold(query);
        bool called = false;
        {
            auto owner = std::make_unique<QObject>();
            auto *check = new CheckQQ(CheckQQ::queryUrl(m_server->url(QStringLiteral("/qq/")), QStringLiteral("10001")), owner.get());
            connect(check, &CheckQQ::finished, owner.get(), [&called] { called = true; });
            // Waits until the request has arrived, so that the owner dies while the answer is
            // pending and not before anything was sent.
            QTRY_COMPARE(m_server->requests(), 1);
        }
        m_server->serve(query, "online[0]=1;");
        m_server->release();
        // Gives a late answer the chance to be delivered before the flag is checked.
        QCoreApplication::processEvents();
        QVERIFY(!called);
    }
};

QTEST_GUILESS_MAIN(TestCheckQQ)
#include "test_check_qq.moc"
