/*
 * Checks the lines PhoneLink exchanges with a phone: the encrypted first line, the date conditions
 * it can carry, URL encoding, the cutting of received bytes into lines, and the parsing of call
 * records. Results are compared with literal text, except for the first line, which the openssl
 * program decrypts so that the cipher is not checked by its own code. Conditions of the kind
 * whereCondition builds are what firstLine takes as its second argument.
 */
#include "common/PhoneLink.h"

#include <QProcess>
#include <QtTest>

namespace {

// The openssl command line as an independent DES under the first 8 bytes of the key.
QByteArray opensslDecrypt(const QByteArray &hex, const QByteArray &key8)
{
    QProcess openssl;
    // Single DES lives in OpenSSL's legacy provider, and naming a provider stops the default one
    // from loading by itself, so both are named. -K takes the key as hex and uses it as it is,
    // without deriving one from a password; eight bytes make the 16 digits DES needs.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("enc"), QStringLiteral("-d"), QStringLiteral("-des-ecb"), QStringLiteral("-provider"),
                   QStringLiteral("legacy"), QStringLiteral("-provider"), QStringLiteral("default"), QStringLiteral("-K"),
                   QString::fromLatin1(key8.toHex()), QStringLiteral("-nosalt")});
    // Failures come back as text in place of the plain text, so the caller's comparison fails and
    // shows the reason.
    if (!openssl.waitForStarted())
        return "not started";
    openssl.write(QByteArray::fromHex(hex));
    // openssl holds back the last block until its input ends, because the padding is removed from
    // that block.
    openssl.closeWriteChannel();
    if (!openssl.waitForFinished(Patience::ms(30000)) || openssl.exitCode() != 0)
        return "failed: " + openssl.readAllStandardError();
    return openssl.readAllStandardOutput();
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data, so the two
// names must change together. framing and quitAndSmsLines have no rows and run once.
class TestPhoneLink : public QObject
{
    Q_OBJECT
private slots:
    void firstLine_data();
    void firstLine();
    void whereCondition_data();
    void whereCondition();
    void urlEncode_data();
    void urlEncode();
    void urlDecode_data();
    void urlDecode();
    void framing();
    void quitAndSmsLines();
    void callRecord_data();
    void callRecord();
};

void TestPhoneLink::firstLine_data()
{
    QTest::addColumn<int>("session");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("plain");
    QTest::newRow("sending") << 8 << QString() << QStringLiteral("<TSCMD=8/>");
    // The condition is given on purpose and must not show up in the line.
    QTest::newRow("phone book ignores a condition") << 6 << QStringLiteral("x") << QStringLiteral("<TSCMD=6/>");
    // The sms list sends the WHERE tag even with nothing in it, unlike the calendar below, which
    // leaves it out.
    QTest::newRow("sms list empty condition") << 1 << QString() << QStringLiteral("<TSCMD=1/><WHERE=/>");
    QTest::newRow("call list") << 9 << QStringLiteral("Calls.DATE >=1000") << QStringLiteral("<TSCMD=9/><WHERE=Calls.DATE >=1000/>");
    QTest::newRow("calendar") << 3 << QString() << QStringLiteral("<TSCMD=3/>");
}

void TestPhoneLink::firstLine()
{
    QFETCH(int, session);
    QFETCH(QString, where);
    QFETCH(QString, plain);
    const QByteArray hex = PhoneLink::firstLine(PhoneLink::Session(session), where);
    // Equal to its own lower-case form, so the line holds no upper-case hex digits.
    QCOMPARE(hex, hex.toLower());
    // URL encoding leaves the hex as it is, so it can go out as one line.
    QCOMPARE(PhoneLink::urlEncode(QString::fromLatin1(hex)), hex);
    // openssl strips the padding and fails if it is malformed, so this covers the padding too:
    // "<TSCMD=8/>" has 10 bytes and is filled up with six to two blocks, 32 hex digits in the
    // line.
    QCOMPARE(opensslDecrypt(hex, "pinEcrat"), plain.toUtf8());
}

void TestPhoneLink::whereCondition_data()
{
    // An invalid QDate leaves that side of the range open.
    QTest::addColumn<int>("session");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QString>("expected");
    const QDate day(2026, 3, 1);
    // The days taken as UTC days, whatever the zone: 2026-03-01 00:00 UTC, and 2 March
    // 23:59:59.999 rounded to 3 March 00:00 UTC.
    const qint64 from = 1772323200000;
    // 172800000 ms after from, which is two full days: the last day counts as a whole, not just
    // its first moment.
    const qint64 to = 1772496000000;
    QTest::newRow("no dates") << 1 << QDate() << QDate() << QString();
    QTest::newRow("sms from") << 1 << day << QDate() << QStringLiteral("date >=%1").arg(from);
    QTest::newRow("sms to") << 1 << QDate() << QDate(2026, 3, 2) << QStringLiteral("date <=%1").arg(to);
    QTest::newRow("sms both") << 1 << day << QDate(2026, 3, 2) << QStringLiteral("date >=%1 and date <=%2").arg(from).arg(to);
    // The column name depends on the session, and both halves of the condition have to use it.
    QTest::newRow("calls both") << 9 << day << QDate(2026, 3, 2)
                                << QStringLiteral("Calls.DATE >=%1 and Calls.DATE <=%2").arg(from).arg(to);
}

void TestPhoneLink::whereCondition()
{
    QFETCH(int, session);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QString, expected);
    QCOMPARE(PhoneLink::whereCondition(PhoneLink::Session(session), first, last), expected);
}

void TestPhoneLink::urlEncode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("kept") << QStringLiteral("aZ09*@._-$!'()") << QByteArray("aZ09*@._-$!'()");
    // A blank becomes a plus, so a real plus has to be escaped, as in the row with "+%~";
    // otherwise urlDecode would turn it into a blank.
    QTest::newRow("blank and ampersand") << QStringLiteral("a b&c") << QByteArray("a+b%26c");
    QTest::newRow("tags and slash") << QStringLiteral("<q/>") << QByteArray("%3cq%2f%3e");
    // QUrl::toPercentEncoding leaves the tilde alone, so it could not replace urlEncode without
    // changing this row.
    QTest::newRow("plus, percent, tilde") << QStringLiteral("+%~") << QByteArray("%2b%25%7e");
    QTest::newRow("chinese as utf-8 bytes") << QStringLiteral("你") << QByteArray("%e4%bd%a0");
    // With CR and LF escaped, a line break inside a message can't be taken for the end of the line
    // that carries it.
    QTest::newRow("line break") << QStringLiteral("a\r\nb") << QByteArray("a%0d%0ab");
}

void TestPhoneLink::urlEncode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, encoded);
    QCOMPARE(PhoneLink::urlEncode(text), encoded);
    // The same rows serve the way back, so what urlEncode writes is also what urlDecode reads.
    QCOMPARE(PhoneLink::urlDecode(encoded), text);
}

void TestPhoneLink::urlDecode_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("text");
    // urlEncode writes lower-case hex, but the reading side has to accept both.
    QTest::newRow("upper-case hex") << QByteArray("%E4%BD%A0%2F") << QStringLiteral("你/");
    // A doubled percent sign stands for one; the plus after it is still read as a blank.
    QTest::newRow("double percent") << QByteArray("100%%+ok") << QStringLiteral("100% ok");
    QTest::newRow("percent without hex kept") << QByteArray("50%x") << QStringLiteral("50%x");
    // One digit is too few for an escape, so it stays as text, and the decoder must not read
    // beyond the end of the line.
    QTest::newRow("percent at the end") << QByteArray("a%4") << QStringLiteral("a%4");
}

void TestPhoneLink::urlDecode()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, text);
    QCOMPARE(PhoneLink::urlDecode(line), text);
}

void TestPhoneLink::framing()
{
    QCOMPARE(PhoneLink::frame("OK"), QByteArray("OK\r\n"));
    // Two complete lines and the start of a third, as bytes may arrive from a connection. takeLine
    // removes what it returns from this buffer, so the order of the checks below matters.
    QByteArray buffer("OK\r\nERROR\nha");
    QCOMPARE(PhoneLink::takeLine(buffer), std::optional<QByteArray>("OK"));
    // A bare LF ends a line as well as CR LF does.
    QCOMPARE(PhoneLink::takeLine(buffer), std::optional<QByteArray>("ERROR"));
    // Without an LF there is no line yet; "ha" must stay in the buffer, or the next bytes could
    // not complete it.
    QVERIFY(!PhoneLink::takeLine(buffer));
    buffer += "lf\r\r\n";
    QCOMPARE(PhoneLink::takeLine(buffer), std::optional<QByteArray>("half\r")); // only the CR before LF goes
    QVERIFY(buffer.isEmpty());
}

void TestPhoneLink::quitAndSmsLines()
{
    // The flag decides whether the same text goes out plain or URL encoded.
    QCOMPARE(PhoneLink::quitLine(false), QByteArray("<quit>quit</quit>"));
    QCOMPARE(PhoneLink::quitLine(true), QByteArray("%3cquit%3equit%3c%2fquit%3e"));
    // Tags and contents are encoded alike. The ampersand in the message shows up as %26, and the
    // blank as a plus.
    QCOMPARE(PhoneLink::smsLine(QStringLiteral("13800000001"), QStringLiteral("a b&c")),
             QByteArray("%3cphone%3e13800000001%3c%2fphone%3e%3cmsgbody%3ea+b%26c%3c%2fmsgbody%3e"));
}

void TestPhoneLink::callRecord_data()
{
    // For a row that must not match, the last three columns are mere fillers: callRecord returns
    // before it looks at them.
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("duration");
    QTest::newRow("dialled") << QStringLiteral("<date=2026-03-01 10:00:00/><number=13800000001/><type=2/><duration=35/>") << true
                             << QStringLiteral("13800000001") << 2 << QStringLiteral("35");
    // An empty duration is still a record, which is why the field is compared as text and not as a
    // number.
    QTest::newRow("empty duration") << QStringLiteral("<date=2026-03-01 10:00:00/><number=110/><type=1/><duration=/>") << true
                                    << QStringLiteral("110") << 1 << QString();
    // The shape is right, but the type has to be a number, so the whole line is refused.
    QTest::newRow("type not a number") << QStringLiteral("<date=d/><number=1/><type=x/><duration=0/>") << false << QString() << 0
                                       << QString();
    QTest::newRow("bye") << QStringLiteral("bye") << false << QString() << 0 << QString();
}

void TestPhoneLink::callRecord()
{
    QFETCH(QString, line);
    QFETCH(bool, matches);
    QFETCH(QString, number);
    QFETCH(int, type);
    QFETCH(QString, duration);
    const auto record = PhoneLink::parseCallRecord(line);
    QCOMPARE(record.has_value(), matches);
    // The comparison above has already settled whether a record was due; without one there is
    // nothing to read.
    if (!record)
        return;
    // Not a column, because the matching rows share this date; a new matching row has to use it
    // too.
    QCOMPARE(record->date, QStringLiteral("2026-03-01 10:00:00"));
    QCOMPARE(record->number, number);
    QCOMPARE(record->type, type);
    QCOMPARE(record->duration, duration);
}

QTEST_GUILESS_MAIN(TestPhoneLink)
#include "test_phone_link.moc"
