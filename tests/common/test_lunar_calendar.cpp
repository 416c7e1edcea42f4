/*
 * Checks the conversion between solar and lunar dates, the solar terms, the stem-branch cycle of
 * years, months and days, and the names and week numbers shown with them. Single dates at the
 * edges of the table and around leap months come first, then a walk over the whole range in both
 * directions. Two Python peers started with QProcess compute the same lunar days and solar terms
 * on their own, and the results are compared line by line. Where the lunar tables differ, the
 * differences must be exactly those listed in knownDisagreements(). Term times are UTC+8 clock
 * readings stored in QDateTime values labelled Qt::UTC, so the time zone of the machine has no
 * influence.
 */
#include "TestSupport.h"

#include "common/LunarCalendar.h"

#include <QProcess>
#include <QtTest>

namespace {

TLunarDate lunar(int year, int month, int day, bool leap = false)
{
    TLunarDate d;
    d.Year = year;
    d.Month = month;
    d.Day = day;
    d.IsLeap = leap;
    return d;
}

// Turns a date into text so that a failed comparison prints both dates readably. The leap suffix
// is part of it, otherwise month 4 and leap month 4 would compare equal.
QString show(const TLunarDate &d)
{
    return QStringLiteral("%1-%2-%3%4").arg(d.Year).arg(d.Month).arg(d.Day).arg(d.IsLeap ? QStringLiteral(" leap") : QString());
}

} // namespace

Q_DECLARE_METATYPE(TLunarDate)

class TestLunarCalendar : public QObject
{
    Q_OBJECT
private slots:
    void solarToLunar_data()
    {
        QTest::addColumn<QDate>("solar");
        QTest::addColumn<TLunarDate>("expected");
        QTest::newRow("new year 2011") << QDate(2011, 2, 3) << lunar(2011, 1, 1);
        QTest::newRow("eve 2011") << QDate(2011, 2, 2) << lunar(2010, 12, 30);
        // The leap month follows the ordinary month of the same number: 2012-05-20 is 4-30, and
        // the next day starts again at 4-1 with the flag set.
        QTest::newRow("leap 4 of 2012") << QDate(2012, 5, 21) << lunar(2012, 4, 1, true);
        QTest::newRow("ordinary 4 of 2012 ends") << QDate(2012, 5, 20) << lunar(2012, 4, 30);
        QTest::newRow("leap 11 of 2033") << QDate(2033, 12, 22) << lunar(2033, 11, 1, true);
        QTest::newRow("first day of the table") << QDate(1900, 1, 31) << lunar(1900, 1, 1);
        // The table ends on a solar date, not with a lunar year, so lunar 2100 is converted only
        // up to the first day of its twelfth month.
        QTest::newRow("last day of the table") << QDate(2100, 12, 31) << lunar(2100, 12, 1);
        // Days outside the table and invalid dates give a default TLunarDate, which callers can
        // recognise with isNull().
        QTest::newRow("day before the table") << QDate(1900, 1, 30) << TLunarDate{};
        QTest::newRow("day after the table") << QDate(2101, 1, 1) << TLunarDate{};
        QTest::newRow("invalid date") << QDate() << TLunarDate{};
        QTest::newRow("new year 2020") << QDate(2020, 1, 25) << lunar(2020, 1, 1);
        QTest::newRow("new year 2024") << QDate(2024, 2, 10) << lunar(2024, 1, 1);
        QTest::newRow("new year 2025") << QDate(2025, 1, 29) << lunar(2025, 1, 1);
    }
    void solarToLunar()
    {
        QFETCH(QDate, solar);
        QFETCH(TLunarDate, expected);
        QCOMPARE(show(SolarToLunar(solar)), show(expected));
    }

    void lunarToSolar_data()
    {
        QTest::addColumn<TLunarDate>("date");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("leap 4 of 2012") << lunar(2012, 4, 1, true) << QDate(2012, 5, 21);
        QTest::newRow("ordinary 4-30 of 2012") << lunar(2012, 4, 30) << QDate(2012, 5, 20);
        // The way back covers less than the way there: it accepts the lunar years 1901 to 2099,
        // while SolarToLunar also yields dates in 1900 and 2100.
        QTest::newRow("first valid day") << lunar(1901, 1, 1) << QDate(1901, 2, 19);
        QTest::newRow("last valid day") << lunar(2099, 12, 30) << QDate(2100, 2, 8);
        QTest::newRow("base") << lunar(2000, 1, 1) << QDate(2000, 2, 5);
        // Failure is reported as 0001-01-01. That is a valid QDate, so isValid() cannot tell it
        // from a result; a caller must compare with this value or ask IsValidLunarDate() first.
        QTest::newRow("year 1900 is outside") << lunar(1900, 1, 1) << QDate(1, 1, 1);
        QTest::newRow("year 2100 is outside") << lunar(2100, 1, 1) << QDate(1, 1, 1);
        QTest::newRow("day 30 of a short month") << lunar(2012, 6, 30) << QDate(1, 1, 1);
        // The leap month of 2012 is the fourth. A leap flag on the fifth is refused, not ignored
        // in favour of the ordinary month.
        QTest::newRow("leap in a month without") << lunar(2012, 5, 1, true) << QDate(1, 1, 1);
        QTest::newRow("month 0") << lunar(2012, 0, 1) << QDate(1, 1, 1);
    }
    void lunarToSolar()
    {
        QFETCH(TLunarDate, date);
        QFETCH(QDate, expected);
        QCOMPARE(LunarToSolar(date), expected);
    }

    // Months whose new moon falls minutes before midnight begin on the new moon's day; the month
    // before is the short one.
    void monthsOfANewMoonBeforeMidnight_data()
    {
        QTest::addColumn<QDate>("solar");
        QTest::addColumn<TLunarDate>("date");
        // Four rows fix a pair of months. In 1914 month 9 stops at day 29, month 10 runs 30 days
        // from 11-17 to 12-16, and month 11 begins on 12-17. Moving one day between the pair must
        // leave the following month where it is.
        QTest::newRow("1914 month 9 ends") << QDate(1914, 11, 16) << lunar(1914, 9, 29);
        QTest::newRow("1914 month 10 begins") << QDate(1914, 11, 17) << lunar(1914, 10, 1);
        QTest::newRow("1914 month 10 ends") << QDate(1914, 12, 16) << lunar(1914, 10, 30);
        QTest::newRow("1914 month 11 as before") << QDate(1914, 12, 17) << lunar(1914, 11, 1);
        QTest::newRow("2089 month 7 ends") << QDate(2089, 9, 3) << lunar(2089, 7, 29);
        QTest::newRow("2089 month 8 begins") << QDate(2089, 9, 4) << lunar(2089, 8, 1);
        QTest::newRow("2089 month 8 ends") << QDate(2089, 10, 3) << lunar(2089, 8, 30);
        QTest::newRow("2089 month 9 as before") << QDate(2089, 10, 4) << lunar(2089, 9, 1);
        QTest::newRow("2097 month 6 ends") << QDate(2097, 8, 6) << lunar(2097, 6, 29);
        QTest::newRow("2097 month 7 begins") << QDate(2097, 8, 7) << lunar(2097, 7, 1);
        QTest::newRow("2097 month 7 ends") << QDate(2097, 9, 5) << lunar(2097, 7, 30);
        QTest::newRow("2097 month 8 as before") << QDate(2097, 9, 6) << lunar(2097, 8, 1);
    }
    void monthsOfANewMoonBeforeMidnight()
    {
        QFETCH(QDate, solar);
        QFETCH(TLunarDate, date);
        QCOMPARE(show(SolarToLunar(solar)), show(date));
        // Checked in both directions, because a wrong month length could otherwise show in one
        // conversion and not in the other.
        QCOMPARE(LunarToSolar(date), solar);
    }

    void validity_data()
    {
        QTest::addColumn<TLunarDate>("date");
        QTest::addColumn<bool>("valid");
        // A date that SolarToLunar returns is not necessarily valid here: 1900 and 2100 are
        // converted but rejected, in step with the range of LunarToSolar.
        QTest::newRow("1900 though converted") << lunar(1900, 6, 1) << false;
        QTest::newRow("2100 though converted") << lunar(2100, 6, 1) << false;
        QTest::newRow("1901-01-01") << lunar(1901, 1, 1) << true;
        QTest::newRow("2099-12-30") << lunar(2099, 12, 30) << true;
        QTest::newRow("short month day 30") << lunar(2012, 6, 30) << false;
        QTest::newRow("short month day 29") << lunar(2012, 6, 29) << true;
        QTest::newRow("leap month of the year") << lunar(2012, 4, 29, true) << true;
        // The leap month has its own length. Month 4 of 2012 has 30 days and its leap month 29, so
        // day 30 depends on the flag.
        QTest::newRow("leap month is short") << lunar(2012, 4, 30, true) << false;
        QTest::newRow("leap flag on another month") << lunar(2012, 3, 1, true) << false;
        QTest::newRow("month 0") << lunar(2012, 0, 1) << false;
        // Zero and negative months and days have to be refused as well as those past the upper
        // end.
        QTest::newRow("month -1") << lunar(2012, -1, 1) << false;
        QTest::newRow("month 13") << lunar(2012, 13, 1) << false;
        QTest::newRow("day 0") << lunar(2012, 1, 0) << false;
        QTest::newRow("day -5") << lunar(2012, 1, -5) << false;
        QTest::newRow("day 31") << lunar(2012, 1, 31) << false;
        // The short month of each pair tested above: day 30 went to the month after it.
        QTest::newRow("1914 month 9 is short") << lunar(1914, 9, 30) << false;
        QTest::newRow("2089 month 7 is short") << lunar(2089, 7, 30) << false;
        QTest::newRow("2097 month 6 is short") << lunar(2097, 6, 30) << false;
    }
    void validity()
    {
        QFETCH(TLunarDate, date);
        QFETCH(bool, valid);
        QCOMPARE(IsValidLunarDate(date), valid);
    }

    void yearData_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("leapMonth");
        QTest::addColumn<int>("leapDays");
        QTest::addColumn<int>("yearDays");
        // 1900: 4BD8, the word of 1901 ends in 0, so the leap month is short.
        QTest::newRow("1900") << 1900 << 8 << 29 << 384;
        // 1914: D255, the word of 1915 (B54F) ends in F, so the leap month is long.
        QTest::newRow("1914") << 1914 << 5 << 30 << 384;
        // The F in the word of 1915 describes the leap month of 1914, so 1915 itself has none and
        // must report zero days for it.
        QTest::newRow("1915 F is no leap month") << 1915 << 0 << 0 << 354;
        // The days of the year include the leap month: 355 + 29 makes 384 here, and 354 + 30 makes
        // the same total in 1914.
        QTest::newRow("2012") << 2012 << 4 << 29 << 384;
        QTest::newRow("2033") << 2033 << 11 << 29 << 384;
        QTest::newRow("2100") << 2100 << 0 << 0 << 354;
        // A year outside the table gives 0 for all three values.
        QTest::newRow("outside") << 2101 << 0 << 0 << 0;
    }
    void yearData()
    {
        QFETCH(int, year);
        QFETCH(int, leapMonth);
        QFETCH(int, leapDays);
        QFETCH(int, yearDays);
        QCOMPARE(GetLeapMonth(year), leapMonth);
        QCOMPARE(GetLeapMonthDays(year), leapDays);
        QCOMPARE(GetLunarYearDays(year), yearDays);
    }

    // Every day of the table converts to a lunar date one day after the day before it,
    // and every valid one converts back.
    void roundTripOverTheWholeRange()
    {
        TLunarDate previous;
        int valid = 0;
        for (QDate day(1900, 1, 31); day <= QDate(2100, 12, 31); day = day.addDays(1)) {
            const TLunarDate l = SolarToLunar(day);
            if (l.isNull())
                QFAIL(qPrintable(day.toString(Qt::ISODate)));
            // Within a month the day number rises by one, and day 1 is let through as the start of
            // a month. The null check spares the first day, which has nothing before it.
            if (!previous.isNull() && l.Day != previous.Day + 1 && l.Day != 1)
                QFAIL(qPrintable(day.toString(Qt::ISODate) + QLatin1Char(' ') + show(l)));
            if (IsValidLunarDate(l)) {
                ++valid;
                if (LunarToSolar(l) != day)
                    QFAIL(qPrintable(day.toString(Qt::ISODate) + QLatin1Char(' ') + show(l)));
            } else if (l.Year != 1900 && l.Year != 2100) {
                // Rejected dates are expected only in the partly supported years 1900 and 2100. In
                // any other year a rejection is an error.
                QFAIL(qPrintable(QStringLiteral("rejected ") + show(l)));
            }
            previous = l;
        }
        // The valid days run from lunar 1901-1-1 (1901-02-19) to lunar 2099-12-30 (2100-02-08).
        // daysTo() leaves out one end, hence the 1.
        QCOMPARE(valid, int(QDate(1901, 2, 19).daysTo(QDate(2100, 2, 8))) + 1);
    }

    // python3-lunardate carries its own table. Wherever both cover a day they must agree,
    // both ways, except in the months where the two tables differ, each named below with the
    // side the new moon bears out.
    void agreesWithLunardate()
    {
        QProcess peer;
        peer.start(systemPython(), {QStringLiteral(TAVOLI_PEERS_DIR "/lunardate_days.py")});
        QVERIFY2(peer.waitForFinished(Patience::ms(120000)), "lunardate peer did not finish");
        // A script that stops halfway still leaves lines on its output, so its exit code is
        // checked before they are read.
        QCOMPARE(peer.exitCode(), 0);
        const QList<QByteArray> lines = peer.readAllStandardOutput().split('\n');

        QList<Span> spans;   // solar days in disagreement, consecutive days joined
        int compared = 0;
        for (const QByteArray &line : lines) {
            // A line holds the solar day, the lunar year, month and day, the leap flag, and the
            // solar day the peer gets back. Anything without six fields is skipped, such as the
            // empty piece after the last line break.
            const QList<QByteArray> f = line.split(' ');
            if (f.size() != 6)
                continue;
            const QDate day = QDate::fromString(QString::fromLatin1(f[0]), Qt::ISODate);
            const TLunarDate theirs = lunar(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4] == "1");
            const QDate theirsBack = QDate::fromString(QString::fromLatin1(f[5]), Qt::ISODate);
            ++compared;
            // Agreement needs the same lunar date from both and a peer that returns to its own
            // day. The check of LunarToSolar below starts at 1901 because that function refuses
            // 1900.
            bool agree = SolarToLunar(day) == theirs && theirsBack == day;
            // The other direction: their lunar date through our conversion back.
            if (theirs.Year >= 1901 && LunarToSolar(theirs) != day)
                agree = false;
            if (agree)
                continue;
            // A day directly after the last span extends it, so a whole month of differences
            // becomes one entry. This relies on the peer printing its days in ascending order.
            if (!spans.isEmpty() && spans.last().last.daysTo(day) == 1)
                spans.last().last = day;
            else
                spans.append({day, day, nullptr});
        }
        // Skipped lines go unreported, so this count keeps a nearly empty output from passing. The
        // bound is a little under 200 years of days.
        QVERIFY(compared > 73000);

        const QList<Span> known = knownDisagreements();
        QString report;
        for (const Span &s : spans)
            report += s.first.toString(Qt::ISODate) + QStringLiteral("..") + s.last.toString(Qt::ISODate) + QLatin1Char(' ');
        // The counts are compared first, because the loop below uses the same index for both
        // lists.
        QCOMPARE(spans.size(), known.size());
        for (qsizetype i = 0; i < spans.size(); ++i) {
            QVERIFY2(spans[i].first == known[i].first && spans[i].last == known[i].last, qPrintable(report));
            // Each span is one full month of 30 days: 1906-04-23 to 1906-05-22 is 29 days apart,
            // 30 with both ends.
            QCOMPARE(spans[i].first.daysTo(spans[i].last) + 1, 30);
        }
    }

    void ganZhiAroundSpringBegins2011()
    {
        // 2011-02-04 12:32:49 at UTC+8 by the peer below.
        const QDateTime springBegins = GetSolarTermTime(2011, 2);
        // Both times carry the Qt::UTC label although they are UTC+8 readings. With a local-time
        // label on one side, secsTo() would add the offset of the machine.
        QVERIFY2(qAbs(springBegins.secsTo(QDateTime(QDate(2011, 2, 4), QTime(12, 32, 49), Qt::UTC))) <= 60,
                 qPrintable(springBegins.toString(Qt::ISODate)));
        QCOMPARE(GetSolarTermName(QDate(2011, 2, 4)), QStringLiteral("立春"));
        QCOMPARE(GetSolarTermName(QDate(2011, 2, 5)), QString());

        // A date without a time still gives the old year on the day of 立春, while the month has
        // already changed. The year turns at the instant, the month with the whole day.
        const TGanZhiIndex onTheDay = GetGanZhiIndex(QDate(2011, 2, 4));
        QCOMPARE(GetGanZhiName(onTheDay.YearIndex), QStringLiteral("庚寅"));
        QCOMPARE(GetAnimalName(onTheDay.YearIndex), QStringLiteral("虎"));
        QCOMPARE(GetGanZhiName(onTheDay.MonthIndex), QStringLiteral("庚寅"));

        const TGanZhiIndex beforeTheInstant = GetGanZhiIndex(QDateTime(QDate(2011, 2, 4), QTime(12, 30), Qt::UTC));
        QCOMPARE(GetGanZhiName(beforeTheInstant.YearIndex), QStringLiteral("庚寅"));
        // 12:30 and 12:35 lie on either side of 12:32:49, so the year changes within one day.
        const TGanZhiIndex afterTheInstant = GetGanZhiIndex(QDateTime(QDate(2011, 2, 4), QTime(12, 35), Qt::UTC));
        QCOMPARE(GetGanZhiName(afterTheInstant.YearIndex), QStringLiteral("辛卯"));

        const TGanZhiIndex nextDay = GetGanZhiIndex(QDate(2011, 2, 5));
        QCOMPARE(GetGanZhiName(nextDay.YearIndex), QStringLiteral("辛卯"));
        QCOMPARE(GetAnimalName(nextDay.YearIndex), QStringLiteral("兔"));

        const TGanZhiIndex dayBefore = GetGanZhiIndex(QDate(2011, 2, 3));
        QCOMPARE(GetGanZhiName(dayBefore.MonthIndex), QStringLiteral("己丑"));

        // Fixes the count of days in the cycle of 60: 甲戌 has index 10 when 甲子 is 0. The cycle
        // starts on 1900-01-01, thirty days before the lunar table, and the day before gives a
        // default index.
        QCOMPARE(GetGanZhiName(GetGanZhiIndex(QDate(1900, 1, 1)).DayIndex), QStringLiteral("甲戌"));
        QCOMPARE(GetGanZhiIndex(QDate(1899, 12, 31)), TGanZhiIndex{});
    }

    // Years whose 立春 falls just after midnight, where a mean-motion estimate puts it on the
    // evening before: the year turns at the instant, the month and the term's name on its day.
    void ganZhiAroundSpringBeginsAfterMidnight_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("term");
        // Builds a UTC+8 reading with the same Qt::UTC label that the term times carry.
        auto at = [](int y, int m, int d, int hour, int minute) { return QDateTime(QDate(y, m, d), QTime(hour, minute), Qt::UTC); };
        // 立春 1910-02-05 00:27
        QTest::newRow("1910 evening before") << at(1910, 2, 4, 23, 59) << QStringLiteral("己酉") << QStringLiteral("丁丑") << QString();
        // At 00:00 the day of the term has begun but its instant at 00:27 has not come: month and
        // term name are new, the year is still the old one.
        QTest::newRow("1910 midnight") << at(1910, 2, 5, 0, 0) << QStringLiteral("己酉") << QStringLiteral("戊寅") << QStringLiteral("立春");
        QTest::newRow("1910 after") << at(1910, 2, 5, 0, 30) << QStringLiteral("庚戌") << QStringLiteral("戊寅") << QStringLiteral("立春");
        // 立春 2009-02-04 00:50
        QTest::newRow("2009 evening before") << at(2009, 2, 3, 23, 30) << QStringLiteral("戊子") << QStringLiteral("乙丑") << QString();
        QTest::newRow("2009 before") << at(2009, 2, 4, 0, 45) << QStringLiteral("戊子") << QStringLiteral("丙寅") << QStringLiteral("立春");
        QTest::newRow("2009 after") << at(2009, 2, 4, 0, 55) << QStringLiteral("己丑") << QStringLiteral("丙寅") << QStringLiteral("立春");
        // 立春 2071-02-04 02:10, over two hours after the mean estimate
        QTest::newRow("2071 evening before") << at(2071, 2, 3, 23, 55) << QStringLiteral("庚寅") << QStringLiteral("己丑") << QString();
        // 2071 is 60 years after 2011, so the year goes from 庚寅 to 辛卯 again. That the month is
        // also 庚寅 here is a coincidence of the cycle.
        QTest::newRow("2071 before") << at(2071, 2, 4, 2, 5) << QStringLiteral("庚寅") << QStringLiteral("庚寅") << QStringLiteral("立春");
        QTest::newRow("2071 after") << at(2071, 2, 4, 2, 15) << QStringLiteral("辛卯") << QStringLiteral("庚寅") << QStringLiteral("立春");
    }
    void ganZhiAroundSpringBeginsAfterMidnight()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, year);
        QFETCH(QString, month);
        QFETCH(QString, term);
        const TGanZhiIndex index = GetGanZhiIndex(moment);
        QCOMPARE(GetGanZhiName(index.YearIndex), year);
        QCOMPARE(GetGanZhiName(index.MonthIndex), month);
        // The term name depends on the date alone, so it is the same before and after the instant.
        QCOMPARE(GetSolarTermName(moment.date()), term);
    }

    // PyEphem times every term of 1901-2099 on its own; both must name the same day at UTC+8.
    void solarTermsAgreeWithEphem()
    {
        QProcess peer;
        peer.start(systemPython(), {QStringLiteral(TAVOLI_PEERS_DIR "/ephem_solar_terms.py")});
        QVERIFY2(peer.waitForFinished(Patience::ms(120000)), "ephem peer did not finish");
        QCOMPARE(peer.exitCode(), 0);

        int compared = 0;
        QStringList otherDay;
        for (const QByteArray &line : peer.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() != 3)
                continue;
            const int year = f[0].toInt();
            const int term = f[1].toInt();
            QDateTime theirs = QDateTime::fromString(QString::fromLatin1(f[2]), Qt::ISODate);
            // setTimeSpec() changes the label and keeps the clock reading. Without it the parsed
            // time would count as local and be shifted against ours.
            theirs.setTimeSpec(Qt::UTC);
            const QDateTime ours = GetSolarTermTime(year, term);
            const QString where = QStringLiteral("%1 %2").arg(year).arg(term);
            // A tolerance of 60 seconds covers the difference between two separate computations of
            // the instant.
            QVERIFY2(theirs.isValid() && qAbs(ours.secsTo(theirs)) <= 60,
                     qPrintable(where + QLatin1Char(' ') + ours.toString(Qt::ISODate)));
            // The day is checked apart from the time, since two times a few seconds apart can pass
            // the tolerance and still lie on either side of midnight.
            if (ours.date() != theirs.date())
                otherDay.append(where);
            ++compared;
        }
        // 1901 to 2099 are 199 years of 24 terms, 4776 in all. A missing or malformed line makes
        // the count fall short.
        QCOMPARE(compared, 199 * 24);
        // Both within a quarter of a minute of midnight, the peer seconds before it and we
        // seconds after: closer than either computation can tell (1951 冬至 at 00:00:04,
        // 1979 大寒 at 00:00:02 here).
        QCOMPARE(otherDay, QStringList({QStringLiteral("1951 23"), QStringLiteral("1979 1")}));
    }

    void names_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        // The functions are called while the table is being filled; the test slot only compares
        // the stored strings.
        QTest::newRow("year 2010") << GetChineseYearName(2010) << QStringLiteral("二零一零年");
        QTest::newRow("year 2011") << GetChineseYearName(2011) << QStringLiteral("二零一一年");
        QTest::newRow("year 1900") << GetChineseYearName(1900) << QStringLiteral("一九零零年");
        QTest::newRow("year -1") << GetChineseYearName(-1) << QString();
        // INT_MIN has no positive counterpart in an int, so code that negates the year before
        // checking it would overflow.
        QTest::newRow("year INT_MIN") << GetChineseYearName(INT_MIN) << QString();
        QTest::newRow("term time of year INT_MIN")
            << GetSolarTermTime(INT_MIN, 0).toString(Qt::ISODateWithMs) << QString();
        QTest::newRow("term time of year INT_MAX")
            << GetSolarTermTime(INT_MAX, 23).toString(Qt::ISODateWithMs) << QString();
        QTest::newRow("term time of year 10000") << GetSolarTermTime(10000, 0).toString(Qt::ISODateWithMs) << QString();
        // Terms are numbered 0 to 23, from 小寒 to 冬至. A term or year out of range gives an invalid
        // QDateTime, whose text is empty.
        QTest::newRow("term time of term 24") << GetSolarTermTime(2011, 24).toString(Qt::ISODateWithMs) << QString();
        QTest::newRow("month 1") << GetLunarMonthName(1, false) << QStringLiteral("正月");
        QTest::newRow("leap 4") << GetLunarMonthName(4, true) << QStringLiteral("闰四月");
        QTest::newRow("month 11") << GetLunarMonthName(11, false) << QStringLiteral("十一月");
        QTest::newRow("month 12") << GetLunarMonthName(12, false) << QStringLiteral("腊月");
        // An unknown month leaves the bare suffix 月, whereas day 0 below gives an empty string.
        QTest::newRow("month 13") << GetLunarMonthName(13, false) << QStringLiteral("月");
        QTest::newRow("day 1") << GetLunarDayName(1) << QStringLiteral("初一");
        QTest::newRow("day 10") << GetLunarDayName(10) << QStringLiteral("初十");
        QTest::newRow("day 15") << GetLunarDayName(15) << QStringLiteral("十五");
        // Day 20 is written 二十, but the days after it begin with 廿, so the round numbers need
        // names of their own.
        QTest::newRow("day 20") << GetLunarDayName(20) << QStringLiteral("二十");
        QTest::newRow("day 23") << GetLunarDayName(23) << QStringLiteral("廿三");
        QTest::newRow("day 30") << GetLunarDayName(30) << QStringLiteral("三十");
        QTest::newRow("day 0") << GetLunarDayName(0) << QString();
        QTest::newRow("week 0") << GetChineseWeekName(0) << QStringLiteral("日");
        // Sunday may be passed as 0 or as 7, the number QDate::dayOfWeek() gives it.
        QTest::newRow("week 7") << GetChineseWeekName(7) << QStringLiteral("日");
        QTest::newRow("week 6") << GetChineseWeekName(6) << QStringLiteral("六");
        QTest::newRow("en week short") << GetEnWeekName(0, 0) << QStringLiteral("Sun");
        QTest::newRow("en week long") << GetEnWeekName(3, 1) << QStringLiteral("Wednesday");
        // Style 0 is the short name and 1 the long one; another style gives an empty string.
        QTest::newRow("en week style 2") << GetEnWeekName(3, 2) << QString();
        QTest::newRow("en month short") << GetEnMonthName(9, 0) << QStringLiteral("Sep");
        QTest::newRow("en month long") << GetEnMonthName(12, 1) << QStringLiteral("December");
        QTest::newRow("ganzhi 0") << GetGanZhiName(0) << QStringLiteral("甲子");
        // The index counts from 0, so 59 is the last pair of the cycle.
        QTest::newRow("ganzhi 59") << GetGanZhiName(59) << QStringLiteral("癸亥");
        QTest::newRow("term 冬至") << GetSolarTermName(QDate(2011, 12, 22)) << QStringLiteral("冬至");
        QTest::newRow("term 小寒") << GetSolarTermName(QDate(2011, 1, 6)) << QStringLiteral("小寒");
        QTest::newRow("no term the day before 小寒") << GetSolarTermName(QDate(2011, 1, 5)) << QString();
    }
    void names()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void constellation_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("sign");
        // 摩羯座 runs over the turn of the year, from 22 December to 19 January, so its two ends lie
        // in different months.
        QTest::newRow("1-19") << QDate(2011, 1, 19) << QStringLiteral("摩羯座");
        QTest::newRow("1-20") << QDate(2011, 1, 20) << QStringLiteral("水瓶座");
        QTest::newRow("3-21") << QDate(2011, 3, 21) << QStringLiteral("白羊座");
        // The 23rd still belongs to 天秤座; the first days of the signs differ from month to month.
        QTest::newRow("10-23") << QDate(2011, 10, 23) << QStringLiteral("天秤座");
        QTest::newRow("12-21") << QDate(2011, 12, 21) << QStringLiteral("射手座");
        QTest::newRow("12-22") << QDate(2011, 12, 22) << QStringLiteral("摩羯座");
    }
    void constellation()
    {
        QFETCH(QDate, date);
        QFETCH(QString, sign);
        QCOMPARE(GetConstellation(date), sign);
    }

    void weekNumber_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("sundayWeeks");
        QTest::addColumn<int>("iso");
        // Without ISO rules week 1 begins on 1 January whatever the weekday, and each later Sunday
        // starts a new one: Saturday is in week 1, the next day in week 2. In ISO terms both still
        // lie in week 52 of 2010.
        QTest::newRow("2011-01-01 Saturday") << QDate(2011, 1, 1) << 1 << 52;
        QTest::newRow("2011-01-02 Sunday") << QDate(2011, 1, 2) << 2 << 52;
        QTest::newRow("2011-01-03 Monday") << QDate(2011, 1, 3) << 2 << 1;
        // 1 January is itself a Sunday here and must not be counted twice, so it stays in week 1
        // and 8 January begins week 2.
        QTest::newRow("2012-01-01 Sunday is 1 January") << QDate(2012, 1, 1) << 1 << 52;
        QTest::newRow("2012-01-08 Sunday") << QDate(2012, 1, 8) << 2 << 1;
        // The ISO week already belongs to 2015. Only the number is returned, so a caller who also
        // shows a year has to work out which one applies.
        QTest::newRow("2014-12-31 in ISO week 1") << QDate(2014, 12, 31) << 53 << 1;
        QTest::newRow("2015-01-01 Thursday") << QDate(2015, 1, 1) << 1 << 1;
        QTest::newRow("2015-01-04 Sunday") << QDate(2015, 1, 4) << 2 << 1;
    }
    void weekNumber()
    {
        QFETCH(QDate, date);
        QFETCH(int, sundayWeeks);
        QFETCH(int, iso);
        QCOMPARE(GetWeekNumber(date, false), sundayWeeks);
        QCOMPARE(GetWeekNumber(date, true), iso);
    }

private:
    // A run of solar days with both ends included. Found and expected runs use the same type.
    struct Span {
        QDate first;
        QDate last;
        // Documents an expected run and takes no part in the comparison; runs found by the test
        // leave it null.
        const char *reason;
    };
    static QList<Span> knownDisagreements();
};

// Six lunar years where python3-lunardate swaps the long and the short month of a pair of
// neighbouring months; each puts the 30 days of the second month one day apart (180 days).
// A month begins on the day of the new moon: at Beijing's local mean time (UTC+7:45:40) up to
// 1928, at UTC+8 from 1929. Against that, ours is right in five and the sixth is undecided.
QList<TestLunarCalendar::Span> TestLunarCalendar::knownDisagreements()
{
    // Kept in ascending order, because the test compares the lists by position. In the first entry
    // local mean time is 14 minutes 20 seconds behind UTC+8, which takes 00:06 back to 23:52 on
    // the day before.
    return {
        {QDate(1906, 4, 23), QDate(1906, 5, 22),
         "ours: the new moon of 1906-04-24 00:06 at UTC+8 is 04-23 23:52 local mean time, so month 4 begins on 04-23, not 04-24"},
        {QDate(1933, 7, 22), QDate(1933, 8, 20),
         "ours: the new moon is 1933-07-23 00:03 at UTC+8, so month 6 begins on 07-23, not 07-22 (its local mean time day)"},
        {QDate(1954, 11, 25), QDate(1954, 12, 24),
         "ours: the new moon is 1954-11-25 20:30 at UTC+8, so month 11 begins on 11-25, not 11-26"},
        {QDate(1956, 12, 2), QDate(1956, 12, 31),
         "ours: the new moon is 1956-12-02 16:12 at UTC+8, so month 11 begins on 12-02, not 12-03"},
        {QDate(1978, 9, 2), QDate(1978, 10, 1),
         "ours: the new moon is 1978-09-03 00:09 at UTC+8, so month 8 begins on 09-03, not 09-02 (its local mean time day)"},
        {QDate(2057, 9, 28), QDate(2057, 10, 27),
         "undecided: the new moon falls some 11 seconds before midnight at UTC+8 on 2057-09-28, within what the "
         "Earth's rotation that far ahead leaves open; month 9 begins on 09-29 here, 09-28 there"},
    };
}

QTEST_GUILESS_MAIN(TestLunarCalendar)
#include "test_lunar_calendar.moc"
