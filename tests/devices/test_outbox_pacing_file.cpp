/*
 * Formats three pacing strings to bytes, parses the bytes again and compares each field with its
 * input.
 */
#include "devices/OutboxPacingFile.h"

#include <QtTest>

// SmsCount.xml as written reads back into the values it was written from.
class TestOutboxPacingFile : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("batch");
        QTest::addColumn<QString>("pause");
        QTest::addColumn<QString>("interval");
        QTest::newRow("numbers") << u"199"_qs << u"51"_qs << u"5"_qs;
        // An XML parser turns a literal CR or CR LF into LF, so these values survive only if the
        // writer escapes the CR; < and & need escaping too.
        QTest::newRow("CR, CR LF and markup") << u"1\r2"_qs << u"3\r\n4"_qs << u"<5> & 6\r"_qs;
    }
    void roundTrip()
    {
        QFETCH(QString, batch);
        QFETCH(QString, pause);
        QFETCH(QString, interval);
        OutboxPacing pacing;
        pacing.batch = batch;
        pacing.pause = pause;
        pacing.interval = interval;
        const QByteArray bytes = OutboxPacingFile::format(pacing);
        // Checked on the raw bytes, since a matching read-back would not show a changed
        // declaration.
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"GB2312\"?>"));
        const OutboxPacing back = OutboxPacingFile::parse(bytes);
        QCOMPARE(back.batch, batch);
        QCOMPARE(back.pause, pause);
        QCOMPARE(back.interval, interval);
    }
};

QTEST_GUILESS_MAIN(TestOutboxPacingFile)
#include "test_outbox_pacing_file.moc"
