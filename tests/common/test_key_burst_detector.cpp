/*
 * Feeds keys with chosen time gaps to KeyBurstDetector and checks how it tells a barcode or card
 * scanner from a person typing. The detector answers each key with an action for the caller and
 * buffers the characters of a burst until Enter completes the code, which takeCode() then hands
 * over. Four variants share this machinery but differ in which keys they hold back and which gaps
 * they accept. Time comes from a lambda over a local variable, so no test waits.
 */
#include "common/KeyBurstDetector.h"

#include <QtTest>

using Variant = KeyBurstDetector::Variant;
// Lets a Variant be a column of a test table, whose values are stored by metatype.
Q_DECLARE_METATYPE(Variant)

namespace {

// One letter per answer, so a row reads like the keys it feeds.
QChar letterOf(KeyBurstDetector::Action action)
{
    switch (action) {
    case KeyBurstDetector::Action::Pass: return QLatin1Char('P');
    case KeyBurstDetector::Action::Swallow: return QLatin1Char('S');
    case KeyBurstDetector::Action::ReplaceByBackspace: return QLatin1Char('B');
    case KeyBurstDetector::Action::CodeComplete: return QLatin1Char('C');
    }
    // Reached only by a value outside the cases above. The question mark occurs in no expected
    // string, so such an answer fails its row.
    return QLatin1Char('?');
}

// Gaps in ms before each key; the first key comes long after anything before it.
QList<int> gaps(int first, int each, int count)
{
    QList<int> out{first};
    // Starts at 1 because the first gap is already in the list: gaps(5000, 10, 14) gives 5000 and
    // thirteen tens, one for each of 13 digits and Enter.
    for (int i = 1; i < count; ++i)
        out << each;
    return out;
}

} // namespace

class TestKeyBurstDetector : public QObject
{
    Q_OBJECT

private slots:
    void feed_data()
    {
        QTest::addColumn<Variant>("variant");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QList<int>>("gapsMs");
        QTest::addColumn<QString>("actions");
        QTest::addColumn<QString>("code"); // takeCode() after the last key

        const QString scan = QStringLiteral("6901234567892\r");
        const QString card = QStringLiteral("0012345678\r");
        const QString hand = QStringLiteral("ab1\r");

        QTest::newRow("catalogue: scan 10 ms apart")
            << Variant::catalogue() << scan << gaps(5000, 10, 14) << QStringLiteral("PPPPPPPPPPPPPC")
            << QStringLiteral("6901234567892");
        // A lone first digit could be typed by hand, so it passes. The second, 10 ms later, shows
        // the burst and is turned into a Backspace that removes the first; the rest is swallowed
        // and reaches the code through the buffer alone.
        QTest::newRow("sale: scan keeps all but the first out, the second erases it")
            << Variant::sale() << scan << gaps(5000, 10, 14) << QStringLiteral("PBSSSSSSSSSSSC")
            << QStringLiteral("6901234567892");
        QTest::newRow("purchase: scan")
            << Variant::purchase() << scan << gaps(5000, 10, 14) << QStringLiteral("PBSSSSSSSSSSSC")
            << QStringLiteral("6901234567892");
        QTest::newRow("main window: card number, only Enter held back")
            << Variant::mainWindow() << card << gaps(5000, 10, 11) << QStringLiteral("PPPPPPPPPPC")
            << QStringLiteral("0012345678");

        for (const auto &[name, variant] : {std::pair{"catalogue", Variant::catalogue()}, std::pair{"sale", Variant::sale()},
                                            std::pair{"purchase", Variant::purchase()}, std::pair{"main window", Variant::mainWindow()}}) {
            QTest::newRow(qPrintable(QStringLiteral("%1: hand typing 150 ms apart").arg(QLatin1String(name))))
                << variant << hand << gaps(5000, 150, 4) << QStringLiteral("PPPP") << QString();
            // One millisecond past the longest gap that can belong to a burst. Each key starts
            // over, so Enter finds no code and passes.
            QTest::newRow(qPrintable(QStringLiteral("%1: 101 ms is still a person").arg(QLatin1String(name))))
                << variant << hand << gaps(5000, 101, 4) << QStringLiteral("PPPP") << QString();
            // A double-byte character in the middle of a burst: the buffer starts over after it.
            QTest::newRow(qPrintable(QStringLiteral("%1: Chinese key empties the buffer").arg(QLatin1String(name))))
                << variant << QStringLiteral("12中") << gaps(5000, 10, 3) << QString() << QString();
        }

        // Between 31 and 100 ms: the catalogue counts it, the editors only once two are buffered.
        QTest::newRow("catalogue: 50 ms apart is a burst")
            << Variant::catalogue() << QStringLiteral("123\r") << gaps(5000, 50, 4) << QStringLiteral("PPPC")
            << QStringLiteral("123");
        // The second digit replaces the first in the buffer. takeCode() hands over what is
        // buffered even though no Enter came.
        QTest::newRow("sale: 50 ms with one buffered starts over")
            << Variant::sale() << QStringLiteral("12") << gaps(5000, 50, 2) << QStringLiteral("PP") << QStringLiteral("2");
        // The 10 ms gap puts two characters in the buffer, and from then on gaps of 50 ms are
        // accepted.
        QTest::newRow("main window: 50 ms after two buffered does not restart")
            << Variant::mainWindow() << QStringLiteral("1234\r") << QList<int>{5000, 10, 50, 50, 50}
            << QStringLiteral("PPPPC") << QStringLiteral("1234");
        QTest::newRow("purchase: 50 ms after two buffered stays in the burst")
            << Variant::purchase() << QStringLiteral("1234\r") << QList<int>{5000, 10, 50, 50, 50}
            << QStringLiteral("PBSSC") << QStringLiteral("1234");
        // Completing a code needs no minimum length beyond one character here, unlike
        // lastKeysWereScan(), which wants more keys than two.
        QTest::newRow("main window: one digit and Enter at once")
            << Variant::mainWindow() << QStringLiteral("7\r") << QList<int>{5000, 5} << QStringLiteral("PC")
            << QStringLiteral("7");
        // The line feed is swallowed without entering the buffer or ending the burst, so the Enter
        // after it still completes 12.
        QTest::newRow("catalogue: line feed after the code is dropped")
            << Variant::catalogue() << QStringLiteral("12\n\r") << gaps(5000, 5, 4) << QStringLiteral("PPSC")
            << QStringLiteral("12");
        QTest::newRow("main window: line feed still reaches the control")
            << Variant::mainWindow() << QStringLiteral("123\n") << gaps(5000, 5, 4) << QStringLiteral("PPPP")
            << QStringLiteral("123");
        // The 400 ms before Enter empty the buffer, so Enter passes as an ordinary key and no code
        // is left.
        QTest::newRow("sale: a hand-typed Enter after a scan starts over")
            << Variant::sale() << QStringLiteral("123\r") << QList<int>{5000, 5, 5, 400} << QStringLiteral("PBSP")
            << QString();
    }
    void feed()
    {
        QFETCH(Variant, variant);
        QFETCH(QString, keys);
        QFETCH(QList<int>, gapsMs);
        QFETCH(QString, actions);
        QFETCH(QString, code);

        qint64 now = 0;
        // The detector reads now through the reference at each call. The variable is declared
        // first so that it outlives the detector.
        KeyBurstDetector detector(variant, [&now] { return now; });
        QString answered;
        for (int i = 0; i < keys.size(); ++i) {
            // The gap lies before the key, so the clock moves before feed(). A missing entry would
            // count as 0 ms.
            now += gapsMs.value(i);
            answered += letterOf(detector.feed(keys.at(i)));
        }
        // The Chinese rows leave the actions empty because the variants differ on the two digits
        // before: PP for the catalogue, PB for the sale. Only the last answer is common to them.
        if (!actions.isEmpty())
            QCOMPARE(answered, actions);
        else
            QCOMPARE(answered.back(), QLatin1Char('P')); // the Chinese key itself passes
        QCOMPARE(detector.takeCode(), code);
        // Taking the code must also empty the buffer, or the next scan would be appended to this
        // one.
        QCOMPARE(detector.buffer(), QString());
    }

    // A Chinese key does not count as a key for the timing: the digits after it still
    // continue the burst they belong to.
    void chineseKeyKeepsTheTime()
    {
        qint64 now = 0;
        KeyBurstDetector detector(Variant::catalogue(), [&now] { return now; });
        now = 5000;
        detector.feed(QLatin1Char('1'));
        now += 90;
        detector.feed(QChar(0x4E2D));
        now += 90; // 180 ms after the digit, 90 after the Chinese key
        detector.feed(QLatin1Char('2'));
        // The Chinese key dropped the 1, so only the later digit is buffered.
        QCOMPARE(detector.buffer(), QStringLiteral("2"));
    }

    void searchClickAfterBurst_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("clickAfterMs");
        QTest::addColumn<bool>("scan");

        QTest::newRow("3-key burst, click at 20 ms") << QStringLiteral("123") << 20 << true;
        QTest::newRow("3-key burst, click at 99 ms") << QStringLiteral("123") << 99 << true;
        // The limit is exclusive: 99 ms after the last key still counts, 100 ms does not.
        QTest::newRow("3-key burst, click at 100 ms") << QStringLiteral("123") << 100 << false;
        // Two fast keys can come from a person, so they are not taken for a scan.
        QTest::newRow("2-key burst") << QStringLiteral("12") << 20 << false;
    }
    void searchClickAfterBurst()
    {
        QFETCH(QString, keys);
        QFETCH(int, clickAfterMs);
        QFETCH(bool, scan);

        qint64 now = 10000;
        KeyBurstDetector detector(Variant::catalogue(), [&now] { return now; });
        for (QChar key : keys) {
            now += 10;
            QCOMPARE(detector.feed(key), KeyBurstDetector::Action::Pass);
        }
        // Three keys arrive at 10010, 10020 and 10030, so a click after 20 ms asks at 10050.
        now += clickAfterMs;
        QCOMPARE(detector.lastKeysWereScan(), scan);
    }

    // Scanners type through the keyboard: what each key press feeds the detector.
    void characterOf_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fed"); // empty: nothing fed

        QTest::newRow("Return") << int(Qt::Key_Return) << QStringLiteral("\r") << QStringLiteral("\r");
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << QStringLiteral("\r") << QStringLiteral("\r");
        // The key code decides for Enter: both Enter keys feed a carriage return, with or without
        // text.
        QTest::newRow("Enter without text") << int(Qt::Key_Return) << QString() << QStringLiteral("\r");
        QTest::newRow("digit") << int(Qt::Key_6) << QStringLiteral("6") << QStringLiteral("6");
        QTest::newRow("space") << int(Qt::Key_Space) << QStringLiteral(" ") << QStringLiteral(" ");
        // Here the key code is 0 and tells nothing, so the character comes from the text alone.
        QTest::newRow("Chinese") << 0 << QStringLiteral("码") << QStringLiteral("码");
        QTest::newRow("first of two") << int(Qt::Key_A) << QStringLiteral("ab") << QStringLiteral("a");
        // Line feed is the control character let through from the text, because the variants treat
        // it differently: the catalogue drops it, the main window passes it on.
        QTest::newRow("line feed") << int(Qt::Key_J) << QStringLiteral("\n") << QStringLiteral("\n");
        QTest::newRow("Tab") << int(Qt::Key_Tab) << QStringLiteral("\t") << QString();
        QTest::newRow("Escape") << int(Qt::Key_Escape) << QStringLiteral("\x1b") << QString();
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << QStringLiteral("\b") << QString();
        QTest::newRow("Shift alone") << int(Qt::Key_Shift) << QString() << QString();
    }
    void characterOf()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(QString, fed);
        const QChar c = KeyBurstDetector::characterOf(key, text);
        // A null QChar means nothing to feed. It is tested first because QString(QChar()) is a
        // string of length 1, not an empty one.
        QCOMPARE(c.isNull() ? QString() : QString(c), fed);
    }
};

QTEST_GUILESS_MAIN(TestKeyBurstDetector)
#include "test_key_burst_detector.moc"
