/*
 * Checks the helpers that turn phone data into text: XML escaping, the carrier of a number, UTF-16
 * buffers and time records. Qt Test runs a slot once per row of the slot with the same name plus
 * _data, so a fetched column must carry the name and type given to addColumn. The time rows pass
 * from timeRecord, which lays out the raw bytes, to PhoneTimeRecord::fromBytes and then
 * PhoneTimeToText. Rows share no state, so their order does not matter.
 */
#include "common/PhoneText.h"

#include <QtEndian>
#include <QtTest>

namespace {

// The 20-byte record as the bridge library fills it, unread bytes set to garbage.
QByteArray timeRecord(int year, int month, int day, int hour, int minute, int second, qint32 offset)
{
    // Bytes 0 to 3, 11 and 16 to 19 keep 0xAA, so a field read from a wrong place shows up as a
    // wrong value instead of a plausible zero.
    QByteArray bytes(20, '\xAA');
    qToLittleEndian<quint16>(quint16(year), bytes.data() + 4);
    bytes[6] = char(month);
    bytes[7] = char(day);
    bytes[8] = char(hour);
    bytes[9] = char(minute);
    bytes[10] = char(second);
    // Signed minutes in bytes 12 to 15, the last field of the record that has a meaning here.
    qToLittleEndian<qint32>(offset, bytes.data() + 12);
    return bytes;
}

} // namespace

class TestPhoneText : public QObject
{
    Q_OBJECT
private slots:
    void xmlEscape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("all five") << QStringLiteral("a<b & 'c' \"d\">")
                                  << QStringLiteral("a&lt;b &amp; &apos;c&apos; &quot;d&quot;&gt;");
        // Escaping does not look for entities already present, so applying it twice changes the
        // text twice.
        QTest::newRow("entity escaped again") << QStringLiteral("&amp;") << QStringLiteral("&amp;amp;");
        QTest::newRow("line breaks pass") << QStringLiteral("张三\r\n\t李四") << QStringLiteral("张三\r\n\t李四");
        QTest::newRow("empty") << QString() << QString();
    }
    void xmlEscape()
    {
        QFETCH(QString, text);
        QTEST(XmlEscape(text), "escaped");
    }

    void carrier_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("carrier");
        const QString mobile = QStringLiteral("移动");
        const QString unicom = QStringLiteral("联通");
        const QString telecom = QStringLiteral("电信");
        const QString unknown = QStringLiteral("未知");
        QTest::newRow("139") << QStringLiteral("13912345678") << mobile;
        // A leading +86 or 86 must not count as part of the prefix: this number has to give the
        // same carrier as the plain 139 above.
        QTest::newRow("+86 139") << QStringLiteral("+8613912345678") << mobile;
        QTest::newRow("86 139") << QStringLiteral("8613912345678") << mobile;
        QTest::newRow("133") << QStringLiteral("13312345678") << telecom;
        QTest::newRow("+86 133") << QStringLiteral("+8613312345678") << telecom;
        QTest::newRow("86 189") << QStringLiteral("8618912345678") << telecom;
        QTest::newRow("186") << QStringLiteral("18612345678") << unicom;
        QTest::newRow("86 130") << QStringLiteral("8613012345678") << unicom;
        QTest::newRow("170") << QStringLiteral("17012345678") << unknown;
        QTest::newRow("145") << QStringLiteral("14512345678") << unknown;
        QTest::newRow("fixed line") << QStringLiteral("01012345678") << unknown;
        // Two digits are less than a whole prefix, yet a carrier is expected: a number is not
        // refused for being short.
        QTest::newRow("short number found in a list") << QStringLiteral("13") << mobile;
        QTest::newRow("empty") << QString() << unknown;
    }
    void carrier()
    {
        QFETCH(QString, number);
        QTEST(CarrierOfNumber(number), "carrier");
    }

    void utf16Buffer_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // The length is passed because a QByteArray made from a bare literal would stop at its
        // first zero byte.
        QTest::newRow("no terminator") << QByteArray("A\0B\0", 4) << QStringLiteral("AB");
        QTest::newRow("zero in the middle") << QByteArray("A\0\0\0B\0", 6) << QStringLiteral("A");
        // Units are little-endian: 60 4F is U+4F60 and 7D 59 is U+597D.
        QTest::newRow("chinese") << QByteArray("\x60\x4F\x7D\x59", 4) << QStringLiteral("你好");
        // The lone 0x42 at the end counts as a unit with a zero high byte, so it still gives B.
        QTest::newRow("odd last byte") << QByteArray("A\0B", 3) << QStringLiteral("AB");
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void utf16Buffer()
    {
        QFETCH(QByteArray, bytes);
        QTEST(Utf16BufferToText(bytes), "text");
    }

    void phoneTime_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("text"); // empty: refused
        QTest::newRow("offset 480") << timeRecord(2012, 5, 3, 14, 25, 7, 480) << QStringLiteral("2012-5-3 22:25:07");
        QTest::newRow("offset 0") << timeRecord(2012, 5, 3, 14, 25, 7, 0) << QStringLiteral("2012-5-3 14:25:07");
        // A date change carries through, and only minutes and seconds are padded: 23:30 plus 60
        // minutes is 0:30:00 on the next day.
        QTest::newRow("past midnight") << timeRecord(2012, 5, 3, 23, 30, 0, 60) << QStringLiteral("2012-5-4 0:30:00");
        QTest::newRow("exactly midnight shows the date") << timeRecord(2012, 5, 3, 22, 0, 0, 120) << QStringLiteral("2012-5-4");
        QTest::newRow("new year") << timeRecord(2012, 12, 31, 23, 59, 59, 60) << QStringLiteral("2013-1-1 0:59:59");
        QTest::newRow("negative offset back a day") << timeRecord(2012, 3, 1, 1, 0, 0, -120) << QStringLiteral("2012-2-29 23:00:00");
        // The offset is applied in whole hours, with halves going to the even hour: 1.5 becomes 2,
        // 0.5 becomes 0, 2.5 becomes 2 and -1.5 becomes -2.
        QTest::newRow("90 minutes are 2 hours") << timeRecord(2012, 5, 3, 10, 0, 0, 90) << QStringLiteral("2012-5-3 12:00:00");
        QTest::newRow("30 minutes are none") << timeRecord(2012, 5, 3, 10, 0, 0, 30) << QStringLiteral("2012-5-3 10:00:00");
        QTest::newRow("150 minutes are 2 hours") << timeRecord(2012, 5, 3, 10, 0, 0, 150) << QStringLiteral("2012-5-3 12:00:00");
        QTest::newRow("-90 minutes are -2 hours") << timeRecord(2012, 5, 3, 10, 0, 0, -90) << QStringLiteral("2012-5-3 8:00:00");
        QTest::newRow("month 0") << timeRecord(2012, 0, 3, 10, 0, 0, 0) << QString();
        QTest::newRow("day 32") << timeRecord(2012, 5, 32, 10, 0, 0, 0) << QString();
        QTest::newRow("hour 25") << timeRecord(2012, 5, 3, 25, 0, 0, 0) << QString();
        QTest::newRow("30 February") << timeRecord(2012, 2, 30, 10, 0, 0, 0) << QString();
    }
    void phoneTime()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, text);
        // Records with an impossible date still get through fromBytes; the refusal comes from
        // PhoneTimeToText, and value_or turns it into the empty text of the row.
        const auto fields = PhoneTimeRecord::fromBytes(record);
        QVERIFY(fields);
        QCOMPARE(PhoneTimeToText(*fields).value_or(QString()), text);
    }

    void shortTimeRecordRefused()
    {
        // Fifteen bytes cut off the last byte of the offset, while sixteen hold every field, so
        // the four bytes after them are not required.
        QVERIFY(!PhoneTimeRecord::fromBytes(timeRecord(2012, 5, 3, 14, 25, 7, 0).left(15)));
        QVERIFY(PhoneTimeRecord::fromBytes(timeRecord(2012, 5, 3, 14, 25, 7, 0).left(16)));
    }
};

QTEST_GUILESS_MAIN(TestPhoneText)
#include "test_phone_text.moc"
