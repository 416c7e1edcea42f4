/*
 * Pins down the first and last day that each tested period gives, both ends included, and the
 * Chinese captions and title texts. The data rows pass today's date in, so their results do not
 * depend on the day of the run; followsTheClock leaves it out and takes the day from the fixed
 * Clock. The chosen days sit where date arithmetic easily slips: Sundays, the 31st, leap February
 * and the turn of the year.
 */
#include "common/Clock.h"
#include "common/DateRanges.h"

#include <QtTest>

using DateRanges::Period;
using DateRanges::Range;

// Lets a Period travel through a test data column; the macro has to stand at global scope.
Q_DECLARE_METATYPE(DateRanges::Period)

class TestDateRanges : public QObject
{
    Q_OBJECT
private slots:
    void periods_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<Period>("period");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");

        const QDate wednesday(2026, 12, 9);
        QTest::newRow("today") << wednesday << Period::Today << wednesday << wednesday;
        QTest::newRow("this week from a Wednesday") << wednesday << Period::ThisWeek << QDate(2026, 12, 7) << QDate(2026, 12, 13);
        // Sunday ends the week it belongs to, not the next one.
        QTest::newRow("this week from a Sunday") << QDate(2026, 12, 13) << Period::ThisWeek << QDate(2026, 12, 7) << QDate(2026, 12, 13);
        // Monday is the first day of its own week, so the range starts on today itself.
        QTest::newRow("this week from a Monday") << QDate(2026, 12, 7) << Period::ThisWeek << QDate(2026, 12, 7) << QDate(2026, 12, 13);
        // The current week began on Monday 30 November, so last week is the seven days before
        // that, all in November.
        QTest::newRow("last week over a month end") << QDate(2026, 12, 2) << Period::LastWeek << QDate(2026, 11, 23) << QDate(2026, 11, 29);
        // 3 January 2027 is a Sunday in the week that began on 28 December; one week back is 21 to
        // 27 December.
        QTest::newRow("last week over a year end") << QDate(2027, 1, 3) << Period::LastWeek << QDate(2026, 12, 21) << QDate(2026, 12, 27);
        QTest::newRow("this month, leap February") << QDate(2024, 2, 10) << Period::ThisMonth << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        // From the 31st, a month back must not land in a short month's overflow.
        QTest::newRow("last month from the 31st") << QDate(2026, 3, 31) << Period::LastMonth << QDate(2026, 2, 1) << QDate(2026, 2, 28);
        // January has no earlier month in its year, so the year steps back together with the
        // month.
        QTest::newRow("last month in January") << QDate(2027, 1, 15) << Period::LastMonth << QDate(2026, 12, 1) << QDate(2026, 12, 31);
        // Two months back from February crosses the year as well, and the result runs to the 31st
        // although today is a 28th.
        QTest::newRow("month before last in February") << QDate(2027, 2, 28) << Period::MonthBeforeLast << QDate(2026, 12, 1) << QDate(2026, 12, 31);
        QTest::newRow("this year") << wednesday << Period::ThisYear << QDate(2026, 1, 1) << QDate(2026, 12, 31);
        QTest::newRow("last year") << wednesday << Period::LastYear << QDate(2025, 1, 1) << QDate(2025, 12, 31);
        QTest::newRow("tomorrow at a year end") << QDate(2026, 12, 31) << Period::Tomorrow << QDate(2027, 1, 1) << QDate(2027, 1, 1);
        QTest::newRow("next week from a Sunday") << QDate(2026, 12, 13) << Period::NextWeek << QDate(2026, 12, 14) << QDate(2026, 12, 20);
        // There is no 31 February to land on; the range must still be the whole of February and
        // not slip into March.
        QTest::newRow("next month from the 31st") << QDate(2027, 1, 31) << Period::NextMonth << QDate(2027, 2, 1) << QDate(2027, 2, 28);
    }
    void periods()
    {
        QFETCH(QDate, today);
        QFETCH(Period, period);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(DateRanges::range(period, today), (Range{first, last}));
    }

    void followsTheClock()
    {
        // 31 December 2026 is a Thursday, so its week runs on to Sunday 3 January 2027 and is not
        // cut at the end of the year.
        Clock::setFixed(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
        QCOMPARE(DateRanges::range(Period::ThisWeek), (Range{QDate(2026, 12, 28), QDate(2027, 1, 3)}));
        Clock::reset();
    }

    void captions()
    {
        QCOMPARE(DateRanges::caption(Period::Today), QStringLiteral("今天"));
        QCOMPARE(DateRanges::caption(Period::LastWeek), QStringLiteral("上周"));
        QCOMPARE(DateRanges::caption(Period::MonthBeforeLast), QStringLiteral("前月"));
        QCOMPARE(DateRanges::caption(Period::LastYear), QStringLiteral("上年"));
        QCOMPARE(DateRanges::caption(Period::NextMonth), QStringLiteral("下月"));
    }

    // A title never hangs on a bare 至.
    void periodText_data()
    {
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("text");
        QTest::newRow("both") << QStringLiteral("2026-03-01") << QStringLiteral("2026-03-31") << QStringLiteral("2026-03-01至2026-03-31");
        // With one end empty, 起 follows the begin day or 至 precedes the end day, so the text still
        // reads as a phrase.
        QTest::newRow("from a day") << QStringLiteral("2026-03-01") << QString() << QStringLiteral("2026-03-01起");
        QTest::newRow("up to a day") << QString() << QStringLiteral("2026-03-31") << QStringLiteral("至2026-03-31");
        QTest::newRow("neither") << QString() << QString() << QString();
    }
    void periodText()
    {
        QFETCH(QString, begin);
        QFETCH(QString, end);
        QFETCH(QString, text);
        QCOMPARE(DateRanges::periodText(begin, end), text);
    }
};

QTEST_GUILESS_MAIN(TestDateRanges)
#include "test_date_ranges.moc"
