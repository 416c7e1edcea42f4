/*
 * Checks how a modem's replies are judged, partly on plain byte strings and partly over a
 * simulated serial line. For the line tests a pseudo-terminal pair has to be up first; then the
 * fake modem takes one end, PhonePort opens the other, and AtSession sends its commands through
 * that port. Received bytes are kept in the port, so its buffer shows what a command has used up
 * and what it left. The SMS centre tests go in two steps, first cutting the field out of the reply
 * and then decoding it to a number.
 */
#include "devices/AtSession.h"
#include "devices/PhonePort.h"
#include "devices/SmsCentre.h"
#include "devices/TimingProfile.h"

#include "SerialPeers.h"

#include <QTemporaryDir>
#include <QtTest>

class TestAtSession : public QObject
{
    Q_OBJECT
private slots:
    // The silent and garbage cases run until their time limit, so shorter waits keep the tests
    // quick.
    void initTestCase() { TimingProfile::setScale(0.1); }

    void finalResult_data();
    void finalResult();
    void isOKMobileAgainstModem_data();
    void isOKMobileAgainstModem();
    void atCommandReturnsWholeReply();
    void timeOutLeavesBuffer();
    void captureSmsCentre_data();
    void captureSmsCentre();
    void ucs2Hex_data();
    void ucs2Hex();
    void manualEntry_data();
    void manualEntry();
};

void TestAtSession::finalResult_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("final");
    // The results travel as int, so the enum need not be registered as a type for the test's
    // columns.
    const int none = int(AtSession::Final::None), ok = int(AtSession::Final::Ok), error = int(AtSession::Final::Error);
    QTest::newRow("ok line") << QByteArray("\r\nFakeMaker\r\n\r\nOK\r\n") << ok;
    QTest::newRow("ok with only LF") << QByteArray("OK\n") << ok;
    QTest::newRow("garbage NOK") << QByteArray("\r\nNOK\r\n") << none;
    QTest::newRow("OKAY") << QByteArray("\r\nOKAY\r\n") << none;
    // A reply may arrive in pieces. Until OK is followed by its line end the answer is still open,
    // so neither "O" nor "OK" alone may end the wait.
    QTest::newRow("first half of OK") << QByteArray("\r\nO") << none;
    QTest::newRow("OK not yet ended") << QByteArray("\r\nOK") << none;
    // OK counts only as a whole line in capitals, so message text such as "ok then" or "OK fine"
    // cannot end a listing early.
    QTest::newRow("ok inside an sms text") << QByteArray("+CMGL: 1,\"REC READ\"\r\nok then\r\nOK fine\r\n") << none;
    QTest::newRow("error") << QByteArray("\r\nERROR\r\n") << error;
    QTest::newRow("cme error") << QByteArray("\r\n+CME ERROR: 10\r\n") << error;
    QTest::newRow("cms error") << QByteArray("\r\n+CMS ERROR: 500\r\n") << error;
    QTest::newRow("no carrier") << QByteArray("\r\nNO CARRIER\r\n") << error;
    QTest::newRow("busy") << QByteArray("\r\nBUSY\r\n") << error;
    // ERROR too has to be the start of its own line; the +CME and +CMS forms are recognised by
    // their prefix.
    QTest::newRow("ERROR inside a line") << QByteArray("\r\nTEXT ERROR\r\n") << none;
}

void TestAtSession::finalResult()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, final);
    QCOMPARE(int(AtSession::finalResult(reply)), final);
}

void TestAtSession::isOKMobileAgainstModem_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("bufferEmpty");
    QTest::newRow("answers") << QString() << true << true;
    QTest::newRow("O and K in two writes") << QStringLiteral("split") << true << true;
    // An error is a complete reply and is taken out of the buffer like an OK. Garbage has no final
    // line, so it stays there when the time is up.
    QTest::newRow("+CME ERROR") << QStringLiteral("cme") << false << true;
    QTest::newRow("garbage") << QStringLiteral("garbage") << false << false;
    QTest::newRow("silent") << QStringLiteral("silent") << false << true;
    QTest::newRow("peer closed") << QStringLiteral("close") << false << true;
}

void TestAtSession::isOKMobileAgainstModem()
{
    QFETCH(QString, fault);
    QFETCH(bool, ok);
    QFETCH(bool, bufferEmpty);
    QTemporaryDir dir;
    PtyPair line(dir.path(), 3);
    // The peer opens its end by path, so the pair has to exist before the modem is started.
    QTRY_VERIFY_WITH_TIMEOUT(line.ready(), Patience::ms(5000));
    QStringList args;
    if (!fault.isEmpty())
        args << QStringLiteral("--fault") << fault;
    SerialPeer modem(QStringLiteral("fake_modem.py"), line.peerPath(), args, dir.filePath(QStringLiteral("modem.log")));
    QTRY_VERIFY_WITH_TIMEOUT(modem.ready(), Patience::ms(5000));

    PhonePort port;
    QVERIFY(port.open(line.path(), 115200));
    AtSession session(port);
    QCOMPARE(session.isOKMobile("AT+CGMI\r"), ok);
    QCOMPARE(port.buffer().isEmpty(), bufferEmpty);
    // The modem writes its log in another process, hence the wait. value(0) gives an empty string
    // while the log is still empty, where an index would be out of range.
    QTRY_COMPARE_WITH_TIMEOUT(modem.log().value(0), QStringLiteral("AT+CGMI"), Patience::ms(5000));
}

void TestAtSession::atCommandReturnsWholeReply()
{
    QTemporaryDir dir;
    PtyPair line(dir.path(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(line.ready(), Patience::ms(5000));
    SerialPeer modem(QStringLiteral("fake_modem.py"), line.peerPath(), {}, dir.filePath(QStringLiteral("modem.log")));
    QTRY_VERIFY_WITH_TIMEOUT(modem.ready(), Patience::ms(5000));
    PhonePort port;
    QVERIFY(port.open(line.path(), 115200));
    AtSession session(port);
    // The reply comes back whole, including the closing OK line, and nothing of it is left in the
    // port's buffer.
    const QByteArray reply = session.atCommand("AT+CGMI\r", 3000);
    QVERIFY(reply.contains("FakeMaker"));
    QVERIFY(reply.contains("\r\nOK\r\n"));
    QVERIFY(port.buffer().isEmpty());
    // A command that the modem does not accept gives an empty reply, so callers can tell failure
    // by that alone.
    QCOMPARE(session.atCommand("AT+NOSUCH\r", 3000), QByteArray());
}

void TestAtSession::timeOutLeavesBuffer()
{
    QTemporaryDir dir;
    PtyPair line(dir.path(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(line.ready(), Patience::ms(5000));
    SerialPeer modem(QStringLiteral("fake_modem.py"), line.peerPath(), {QStringLiteral("--fault"), QStringLiteral("garbage")},
                     dir.filePath(QStringLiteral("modem.log")));
    QTRY_VERIFY_WITH_TIMEOUT(modem.ready(), Patience::ms(5000));
    PhonePort port;
    QVERIFY(port.open(line.path(), 115200));
    // The session is a temporary and gone after this line; the bytes can still be checked because
    // they belong to the port.
    QVERIFY(!AtSession(port).isOKMobile("AT\r"));
    QCOMPARE(port.buffer(), QByteArray("\r\nNOK\r\nOKAY\r\n"));
}

void TestAtSession::captureSmsCentre_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("captured");
    QTest::addColumn<QString>("number"); // "-" when it is refused
    // The capture drops the quotes, the leading plus and the number type 145 after the comma.
    QTest::newRow("plain") << QByteArray("\r\n+CSCA: \"+8613800532500\",145\r\n\r\nOK\r\n") << QStringLiteral("8613800532500")
                           << QStringLiteral("8613800532500");
    QTest::newRow("no blank, no quotes") << QByteArray("+CSCA:8613800532500,145\r\nOK\r\n")
                                         << QStringLiteral("8613800532500") << QStringLiteral("8613800532500");
    // Four hex digits make one character: 002B is the plus, 0038 is 8, 0036 is 6. The 56 digits
    // give 14 characters, and decoding drops the plus to leave 13 digits.
    const QByteArray ucs2 = "002B0038003600310033003800300030003500330032003500300030";
    QTest::newRow("ucs2 hex") << QByteArray("+CSCA: \"" + ucs2 + "\",145\r\nOK\r\n") << QString::fromLatin1(ucs2)
                              << QStringLiteral("8613800532500");
    // Seven-bit characters packed into bytes: the 12 bytes have 96 bits, enough for 13 digits of 7
    // bits each (91). The capture leaves the hex as it is; only decoding unpacks it.
    QTest::newRow("7-bit") << QByteArray("+CSCA: \"385B6C8683C16A33590D0603\",145\r\nOK\r\n")
                           << QStringLiteral("385B6C8683C16A33590D0603") << QStringLiteral("8613800532500");
    // An empty field is still captured; it is the decoding that refuses it. The same goes for a
    // number that is too short, here 10 digits instead of 13.
    QTest::newRow("empty") << QByteArray("+CSCA: \"\",145\r\nOK\r\n") << QString() << QStringLiteral("-");
    QTest::newRow("too short") << QByteArray("+CSCA: \"+8613800532\",145\r\nOK\r\n") << QStringLiteral("8613800532")
                               << QStringLiteral("-");
}

void TestAtSession::captureSmsCentre()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, captured);
    QFETCH(QString, number);
    const auto field = SmsCentre::capture(reply);
    // Checked before the field is read, since reading an empty optional is undefined.
    QVERIFY(field.has_value());
    QCOMPARE(*field, captured);
    QCOMPARE(SmsCentre::decode(*field).value_or(QStringLiteral("-")), number);
}

void TestAtSession::ucs2Hex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ucs2");
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("two units") << QStringLiteral("00380036") << true;
    // Valid hex of the right length is not enough: 4E2D is a Chinese character, not one that can
    // stand in a number.
    QTest::newRow("chinese unit") << QStringLiteral("00384E2D") << false;
    QTest::newRow("not a multiple of four") << QStringLiteral("003") << false;
    // Eight digits could be read as the two units 1380 and 0532, so the length alone does not tell
    // a plain number from UCS2; the units' values have to.
    QTest::newRow("digits") << QStringLiteral("13800532") << false;
}

void TestAtSession::ucs2Hex()
{
    QFETCH(QString, text);
    QFETCH(bool, ucs2);
    QCOMPARE(isUcs2Hex(text), ucs2);
}

void TestAtSession::manualEntry_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("valid");
    // A valid entry is the plus, 86 and 11 more digits, 14 characters in all. Unlike a captured
    // number it has to keep its plus.
    QTest::newRow("full") << QStringLiteral("+8613800532500") << true;
    QTest::newRow("without plus") << QStringLiteral("8613800532500") << false;
    QTest::newRow("short") << QStringLiteral("+8613800532") << false;
    QTest::newRow("other country") << QStringLiteral("+4413800532500") << false;
    // With the CR the entry is 14 characters long, so a check of the length alone would let it
    // pass; the last place has to be a digit as well. The letter O in the next row is caught the
    // same way.
    QTest::newRow("CR in the last place") << QStringLiteral("+861380053250\r") << false;
    QTest::newRow("letter inside") << QStringLiteral("+86138005325O0") << false;
}

void TestAtSession::manualEntry()
{
    QFETCH(QString, entry);
    QFETCH(bool, valid);
    QCOMPARE(SmsCentre::isValidEntry(entry), valid);
}

QTEST_MAIN(TestAtSession)
#include "test_at_session.moc"
