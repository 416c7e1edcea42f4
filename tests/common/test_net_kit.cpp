/*
 * Checks what the network kit promises its callers, and that the program file does not link the
 * libraries named in the table. The HTTP tests start a local server, send a request through the
 * kit and let the event loop run until the callback has stored an answer. The handle a request
 * returns controls its life: the tests keep it while waiting, abort it, or drop it to silence the
 * callback. The UDP test relies on ownership in the same way, as the port stays taken until its
 * handle is reset.
 */
#include "common/NetKit.h"

#include "LocalHttpServer.h"

#include <QProcess>
#include <QUdpSocket>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

// Prints the reason when the kit can't be had and then returns null, so that a failing test shows
// why.
Net::Kit *network()
{
    QString error;
    Net::Kit *kit = Net::kit(&error);
    if (!kit)
        qWarning() << error;
    return kit;
}

} // namespace

class TestNetKit : public QObject
{
    Q_OBJECT
private slots:
    // The start must not pay for the libraries the modules hold.
    void theProgramLeavesModuleLibrariesOut_data()
    {
        // Each value is the start of a library name; the search is for a substring, so version
        // suffixes don't matter.
        QTest::addColumn<QByteArray>("library");
        QTest::newRow("network") << QByteArray("libQt6Network");
        QTest::newRow("printing") << QByteArray("libQt6PrintSupport");
        QTest::newRow("serial ports") << QByteArray("libQt6SerialPort");
        QTest::newRow("charts") << QByteArray("libQt6Charts");
        QTest::newRow("OpenGL") << QByteArray("libQt6OpenGL");
        QTest::newRow("sound") << QByteArray("libQt6Multimedia");
        QTest::newRow("vorbis") << QByteArray("libvorbis");
        QTest::newRow("cipher") << QByteArray("libcrypto");
    }
    void theProgramLeavesModuleLibrariesOut()
    {
        QFETCH(QByteArray, library);
        QProcess readelf;
        // readelf -d lists the dynamic section, which names the libraries the loader must bring in
        // at start.
        readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral(TAVOLI_PROGRAM_DIR "/tavoli")});
        QVERIFY(readelf.waitForFinished());
        const QByteArray dynamic = readelf.readAllStandardOutput();
        // Proves that readelf really read the program. Without it, empty output from a wrong path
        // would pass the check below.
        QVERIFY(dynamic.contains("libQt6Core"));
        QVERIFY2(!dynamic.contains(library), library.constData());
    }

    void answers_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("direct");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("requests");
        QTest::newRow("file") << QByteArray("/ver.ini") << false << true << 200 << QByteArray("[VersionInfo]") << 1;
        QTest::newRow("missing") << QByteArray("/none") << false << false << 404 << QByteArray() << 1;
        // /moved answers first and /ver.ini second, so the server counts two requests; with direct
        // set, the 302 itself is delivered after one.
        QTest::newRow("redirect followed") << QByteArray("/moved") << false << true << 200 << QByteArray("[VersionInfo]") << 2;
        QTest::newRow("redirect is the answer") << QByteArray("/moved") << true << true << 302 << QByteArray() << 1;
    }
    void answers()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, direct);
        QFETCH(bool, ok);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, requests);
        LocalHttpServer server;
        server.serve("/ver.ini", "[VersionInfo]");
        server.redirect("/moved", "/ver.ini");
        Net::Kit *kit = network();
        QVERIFY(kit);

        // Declared before the handle, so it outlives the request whose callback writes to it.
        std::optional<Net::HttpAnswer> answer;
        Net::HttpRequest request;
        request.url = QUrl(server.url(QString::fromLatin1(path)));
        request.direct = direct;
        request.finished = [&answer](const Net::HttpAnswer &got) { answer = got; };
        // The handle must stay alive during the wait, since dropping it cancels the callback.
        const auto download = kit->get(std::move(request));
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(answer->ok, ok);
        QCOMPARE(answer->status, status);
        QCOMPARE(answer->body, body);
        // The error text is empty exactly when the answer is ok, so the 404 row must carry one.
        QCOMPARE(answer->error.isEmpty(), ok);
        QCOMPARE(server.requests(), requests);
    }

    void abortAnswersOnceDeletingNever()
    {
        LocalHttpServer server;
        server.stall("/big");
        // A list rather than one value, so that a second call of the callback would show up.
        QList<Net::HttpAnswer> answers;
        const auto start = [&] {
            Net::HttpRequest request;
            request.url = QUrl(server.url(QStringLiteral("/big")));
            request.finished = [&answers](const Net::HttpAnswer &answer) { answers.append(answer); };
            return network()->get(std::move(request));
        };

        auto aborted = start();
        // Waits until the server has seen the request, so that the abort meets one already under
        // way.
        QTRY_COMPARE(server.requests(), 1);
        aborted->abort();
        QTRY_COMPARE(answers.size(), 1);
        QVERIFY(!answers.first().ok);

        auto dropped = start();
        // The count runs on from the aborted request, hence 2.
        QTRY_COMPARE(server.requests(), 2);
        dropped.reset();
        QCoreApplication::sendPostedEvents();
        // Deferred deletes are not sure to be handled by the plain call above, so they are asked
        // for by type; a late callback would then show in the count below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(answers.size(), 1);
    }

    void aUdpPortIsHeldExclusively()
    {
        QUdpSocket probe;
        // Port 0 lets the system pick a free port; the probe is closed again so that the kit can
        // take that number.
        QVERIFY(probe.bind(QHostAddress::AnyIPv4, 0));
        const quint16 port = probe.localPort();
        probe.close();

        auto held = network()->bindUdp(port);
        QVERIFY(held);
        // A second bind must fail while the first handle lives, and succeed once it is reset.
        QVERIFY(!network()->bindUdp(port));
        held.reset();
        QVERIFY(network()->bindUdp(port));
    }

    void loopbackIsNoAddress()
    {
        for (const quint32 address : network()->ipv4Addresses())
            QVERIFY2(address >> 24 != 127, qPrintable(QHostAddress(address).toString()));
    }
};

// Runs with a QCoreApplication, which the event loop behind the waits needs, but without a GUI.
QTEST_GUILESS_MAIN(TestNetKit)
#include "test_net_kit.moc"
