/*
 * Drives PhonePort over a pty pair, with PeerEnd standing in for the device at the far end.
 * Traffic shows up some time after it is written, so the tests poll for bytes, signals and
 * readiness under a deadline. A pair must be ready before either end is opened, and the port lives
 * longer than its line, so closing, reopening and losing the line can be seen on one object.
 */
#include "devices/PhonePort.h"

#include "SerialPeers.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The device's end, read without blocking.
class PeerEnd
{
public:
    explicit PeerEnd(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
    }
    ~PeerEnd() { close(); }
    bool isOpen() const { return m_fd >= 0; }
    // Nothing waiting, an error and a closed end all give an empty array, so a caller can poll and
    // append. A longer answer comes in pieces of up to 256 bytes.
    QByteArray read()
    {
        char bytes[256];
        const ssize_t n = m_fd < 0 ? -1 : ::read(m_fd, bytes, sizeof bytes);
        return n > 0 ? QByteArray(bytes, n) : QByteArray();
    }
    bool write(const QByteArray &bytes) { return ::write(m_fd, bytes.constData(), bytes.size()) == bytes.size(); }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Marks the end as closed, so the destructor does not close the descriptor a second time.
        m_fd = -1;
    }

private:
    int m_fd;
};

} // namespace

// The port on a socat pty pair, through the serial module: bytes both ways, and the far end
// going away.
class TestPhonePort : public QObject
{
    Q_OBJECT
private slots:
    void talksAndNoticesTheLineGoing()
    {
        QTemporaryDir folder;
        PtyPair line(folder.path(), 5);
        QTRY_VERIFY_WITH_TIMEOUT(line.ready(), Patience::ms(5000));
        PeerEnd peer(line.peerPath());
        QVERIFY(peer.isOpen());

        PhonePort port;
        QSignalSpy received(&port, &PhonePort::received);
        QSignalSpy lost(&port, &PhonePort::lost);
        QString error;
        QVERIFY2(port.open(line.path(), 115200, &error), qPrintable(error));
        QVERIFY(port.isOpen());

        QVERIFY(port.write("AT\r"));
        QByteArray heard;
        // The append runs again on each retry, so "A" from one read and "T\r" from the next still
        // match.
        QTRY_VERIFY_WITH_TIMEOUT((heard += peer.read()).contains("AT\r"), Patience::ms(5000));

        // Bytes are stamped with when they came, not when they are taken.
        std::atomic<qint64> cameBy{0};
        // The slot runs directly in the emitting thread, hence the atomic. The exchange succeeds
        // while cameBy is 0, so later signals leave the first time in place.
        connect(&port, &PhonePort::received, this, [&cameBy] {
            qint64 none = 0;
            cameBy.compare_exchange_strong(none, PhonePort::clock());
        }, Qt::DirectConnection);
        QVERIFY(peer.write("\r\nOK\r\n"));
        QTRY_COMPARE_WITH_TIMEOUT(port.buffer(), QByteArray("\r\nOK\r\n"), Patience::ms(5000));
        QVERIFY(!received.isEmpty());
        // Lets the clock move 50 past the arrival: a stamp made by takeBuffer() itself would then
        // exceed cameBy and fail below.
        QTRY_VERIFY(cameBy > 0 && PhonePort::clock() >= cameBy + 50);
        qint64 since = 0;
        QCOMPARE(port.takeBuffer(&since), QByteArray("\r\nOK\r\n"));
        QVERIFY2(since > 0 && since <= cameBy, qPrintable(QStringLiteral("%1 after %2").arg(since).arg(cameBy.load())));
        QVERIFY(port.buffer().isEmpty());

        peer.close();
        line.stop();
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, Patience::ms(5000));
        QVERIFY(!port.isOpen());
        QVERIFY(!port.write("AT\r"));
    }

    void owedAnswersStayWithTheDevice()
    {
        // What a device still owes survives its port being opened again, but not its
        // numbering (it may have restarted), and nothing of it survives another device.
        QTemporaryDir folder;
        PtyPair com5(folder.path(), 5), com6(folder.path(), 6);
        QTRY_VERIFY_WITH_TIMEOUT(com5.ready() && com6.ready(), Patience::ms(5000));
        PhonePort port;
        QVERIFY(port.open(com5.path(), 115200));
        // This reference is kept across each close and open below, so the record must stay in
        // place inside the port.
        OwedLine &line = port.owedLine();
        line.begin(QStringLiteral("13900000001"), QStringLiteral("one"));
        line.wrote(1000, 100);
        QVERIFY(line.giveUp({}));
        QVERIFY(line.owes());

        port.close();
        QVERIFY(port.open(com5.path(), 115200));
        QCOMPARE(line.owed().size(), 1);
        QCOMPARE(line.owed().first().mobileNo, QStringLiteral("13900000001"));

        port.close();
        QVERIFY(port.open(com6.path(), 115200));
        QVERIFY(!line.owes());
    }

    void aMissingDeviceSaysWhy()
    {
        PhonePort port;
        QString error;
        QVERIFY(!port.open(QStringLiteral("/nonexistent/ttyUSB9"), 9600, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!port.isOpen());
        // The path is kept even though the open failed.
        QCOMPARE(port.device(), QStringLiteral("/nonexistent/ttyUSB9"));
    }
};

QTEST_MAIN(TestPhonePort)
#include "test_phone_port.moc"
