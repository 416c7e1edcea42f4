/*
 * Checks how a host name becomes the name given in the mail greeting: characters other than
 * letters, digits and underscores are dropped, and a fixed name stands in when nothing is left.
 */
#include "messaging/HeloName.h"

#include <QTest>

class TestHeloName : public QObject
{
    Q_OBJECT
private slots:
    void keepsOnlyLettersDigitsAndUnderscore_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("helo");
        QTest::newRow("plain") << QStringLiteral("shop-pc.local") << QStringLiteral("shoppclocal");
        QTest::newRow("underscore") << QStringLiteral("Till_2") << QStringLiteral("Till_2");
        // None of these characters is kept, so the result is the same fallback as for an empty
        // name.
        QTest::newRow("chinese") << QStringLiteral("收银台") << QStringLiteral("LocalHost");
        QTest::newRow("empty") << QString() << QStringLiteral("LocalHost");
        // The cut is at 64 bytes of the name as reported, before anything is dropped.
        QTest::newRow("long") << (QString(60, QLatin1Char('a')) + QStringLiteral("----bbbb"))
                              << QString(60, QLatin1Char('a'));
    }
    // In the long row 60 letters and 4 hyphens fill the 64 bytes, so the b's are never reached.
    void keepsOnlyLettersDigitsAndUnderscore()
    {
        QFETCH(QString, host);
        QFETCH(QString, helo);
        QCOMPARE(heloNameOf(host), helo);
    }
};

QTEST_GUILESS_MAIN(TestHeloName)
#include "test_helo_name.moc"
