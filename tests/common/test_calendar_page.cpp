/*
 * Checks the calculations and text choices behind a month page of a calendar: where its grid
 * begins, how a cell is divided between day, lunar text and festival, and what each part says. The
 * functions are called with plain values and their results compared, so no window is drawn. The
 * _data functions fill the tables for the tests of the same name, and the remaining tests check a
 * few combinations directly, among them how the areas of a cell decide which text is placed.
 */
#include "common/CalendarPage.h"
#include "common/Gbk.h"

#include <QtTest>

// Lets values of this type pass through the test table, which stores its cells as QVariant.
Q_DECLARE_METATYPE(TQormCalStyle)

using namespace CalendarPage;

class TestCalendarPage : public QObject
{
    Q_OBJECT
private slots:
    // The grid begins on the last Sunday before the 1st, or the last Monday with ISO weeks, and
    // never on the 1st itself. At least one day of the previous month is therefore always shown.
    void firstDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("iso");
        QTest::addColumn<QDate>("first");
        // January 2012 starts on a Sunday: a whole week of December comes first.
        QTest::newRow("1st on Sunday") << QDate(2012, 1, 15) << false << QDate(2011, 12, 25);
        // In a week that starts on Monday, Sunday is the last day, so only the six days from 26
        // December come first.
        QTest::newRow("1st on Sunday, ISO") << QDate(2012, 1, 15) << true << QDate(2011, 12, 26);
        // October 2012 starts on a Monday.
        QTest::newRow("1st on Monday") << QDate(2012, 10, 31) << false << QDate(2012, 9, 30);
        // With ISO weeks this month starts on the first day of a week, so a whole week is put
        // before it, from 24 to 30 September.
        QTest::newRow("1st on Monday, ISO") << QDate(2012, 10, 1) << true << QDate(2012, 9, 24);
        // Six days come first, from Sunday 26 to Friday 31 December.
        QTest::newRow("1st on Saturday") << QDate(2011, 1, 20) << false << QDate(2010, 12, 26);
    }
    void firstDate()
    {
        QFETCH(QDate, date);
        QFETCH(bool, iso);
        QFETCH(QDate, first);
        // The namespace has to be written out, since inside the class the plain name finds this
        // test method. The same holds for the other tests named after the function they check.
        QCOMPARE(CalendarPage::firstDate(date, iso), first);
    }

    void cellAreas_data()
    {
        QTest::addColumn<TQormCalStyle>("lunar");
        QTest::addColumn<TQormCalStyle>("festival");
        QTest::addColumn<QRect>("day");
        QTest::addColumn<QRect>("lunarArea");
        QTest::addColumn<QRect>("festivalArea");
        // A 100 x 40 cell: right strip 40 wide (100 / 2.5), bottom strip 10 high (40 / 4).
        QTest::newRow("bottom/bottom") << csBottom << csBottom << QRect(0, 0, 100, 30) << QRect(0, 30, 100, 10)
                                       << QRect(0, 30, 100, 10);
        // The bottom strip takes the full width, corner included, so the right strip ends above it
        // and is 30 high, not 40.
        QTest::newRow("bottom/right") << csBottom << csRight << QRect(0, 0, 60, 30) << QRect(0, 30, 100, 10)
                                      << QRect(60, 0, 40, 30);
        // A part set to csNone has an empty rectangle, and the day keeps the space it would have
        // taken.
        QTest::newRow("bottom/none") << csBottom << csNone << QRect(0, 0, 100, 30) << QRect(0, 30, 100, 10) << QRect();
        QTest::newRow("right/bottom") << csRight << csBottom << QRect(0, 0, 60, 30) << QRect(60, 0, 40, 30)
                                      << QRect(0, 30, 100, 10);
        // Two parts on the same side share one strip. It is not divided, so their rectangles are
        // equal, and placeTexts() decides which text is drawn there.
        QTest::newRow("right/right") << csRight << csRight << QRect(0, 0, 60, 40) << QRect(60, 0, 40, 40)
                                     << QRect(60, 0, 40, 40);
        QTest::newRow("right/none") << csRight << csNone << QRect(0, 0, 60, 40) << QRect(60, 0, 40, 40) << QRect();
        QTest::newRow("none/bottom") << csNone << csBottom << QRect(0, 0, 100, 30) << QRect() << QRect(0, 30, 100, 10);
        QTest::newRow("none/right") << csNone << csRight << QRect(0, 0, 60, 40) << QRect() << QRect(60, 0, 40, 40);
        QTest::newRow("none/none") << csNone << csNone << QRect(0, 0, 100, 40) << QRect() << QRect();
    }
    void cellAreas()
    {
        QFETCH(TQormCalStyle, lunar);
        QFETCH(TQormCalStyle, festival);
        QFETCH(QRect, day);
        QFETCH(QRect, lunarArea);
        QFETCH(QRect, festivalArea);
        const CellAreas areas = CalendarPage::cellAreas(lunar, festival, 100, 40, 2.5, 4.0);
        QCOMPARE(areas.day, day);
        QCOMPARE(areas.lunar, lunarArea);
        QCOMPARE(areas.festival, festivalArea);
    }

    // Lengths are counted in GBK bytes, where a Chinese character takes two and so does the
    // ellipsis. Of a limit of 6, four bytes are left for text once something has to be cut.
    void truncateFestival_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("16 bytes into 6") << QStringLiteral("一二三四五六七八") << 6 << QStringLiteral("一二…");
        // Three characters make exactly 6 bytes, so nothing is cut and no ellipsis is added.
        QTest::newRow("fits exactly") << QStringLiteral("一二三") << 6 << QStringLiteral("一二三");
        // Cutting at 4 bytes would split 二 after the single-byte A: keep 3.
        QTest::newRow("odd single bytes") << QStringLiteral("A一二三") << 6 << QStringLiteral("A一…");
        QTest::newRow("single bytes only") << QStringLiteral("abcdefgh") << 6 << QStringLiteral("abcd…");
        // The two letters and one character fill the 4 bytes, and the ellipsis brings the result
        // to 6.
        QTest::newRow("two singles") << QStringLiteral("ab一二三") << 6 << QStringLiteral("ab一…");
        QTest::newRow("empty") << QString() << 6 << QString();
    }
    void truncateFestival()
    {
        QFETCH(QString, text);
        QFETCH(int, maxBytes);
        QFETCH(QString, shown);
        const QString result = CalendarPage::truncateFestival(text, maxBytes);
        QCOMPARE(result, shown);
        // The limit must hold for the result with its ellipsis. It may stay below it: "A一…" has 5
        // bytes.
        QVERIFY(Gbk::byteLength(result) <= maxBytes);
    }

    // A solar term goes before any other text, even when stem-branch days are asked for. Otherwise
    // the first day of a lunar month shows the month's name, and other days show their number.
    void lunarCellText_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("chineseEar");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isTerm");
        QTest::newRow("solar term first") << QDate(2011, 2, 4) << false << QStringLiteral("立春") << true;
        QTest::newRow("term over stem-branch") << QDate(2011, 2, 4) << true << QStringLiteral("立春") << true;
        QTest::newRow("first of a month") << QDate(2011, 2, 3) << false << QStringLiteral("正月") << false;
        // A leap month has the same number as the month before it, so its name is marked with 闰.
        QTest::newRow("first of a leap month") << QDate(2020, 5, 23) << false << QStringLiteral("闰四月") << false;
        QTest::newRow("a day") << QDate(2011, 2, 5) << false << QStringLiteral("初三") << false;
        // The stem-branch day can be given for a date that has no lunar date, as the next row
        // shows for the day after it.
        QTest::newRow("stem-branch day") << QDate(1900, 1, 1) << true << QStringLiteral("甲戌") << false;
        QTest::newRow("before the table") << QDate(1900, 1, 2) << false << QString() << false;
    }
    void lunarCellText()
    {
        QFETCH(QDate, date);
        QFETCH(bool, chineseEar);
        QFETCH(QString, text);
        QFETCH(bool, isTerm);
        const LunarCellText cell = CalendarPage::lunarCellText(date, chineseEar);
        QCOMPARE(cell.text, text);
        QCOMPARE(cell.isTerm, isTerm);
    }

    // A term and a festival on one day compete only if their areas are the same. Then the festival
    // wins and the term is dropped; in separate areas both are shown.
    void termAndFestivalInOneCell()
    {
        const QString term = QStringLiteral("清明");
        const QString festival = QStringLiteral("世界卫生日");
        const CellAreas shared = CalendarPage::cellAreas(csBottom, csBottom, 100, 40, 2.5, 4.0);
        PlacedTexts placed = placeTexts(shared, term, festival);
        QCOMPARE(placed.festival, festival);
        QCOMPARE(placed.lunar, QString());
        // With no festival text the term gets the shared strip.
        placed = placeTexts(shared, term, QString());
        QCOMPARE(placed.lunar, term);

        const CellAreas apart = CalendarPage::cellAreas(csRight, csBottom, 100, 40, 2.5, 4.0);
        placed = placeTexts(apart, term, festival);
        QCOMPARE(placed.lunar, term);
        QCOMPARE(placed.festival, festival);

        // The festival has no area here, so its text is dropped and does not push out the term.
        const CellAreas noFestival = CalendarPage::cellAreas(csRight, csNone, 100, 40, 2.5, 4.0);
        placed = placeTexts(noFestival, term, festival);
        QCOMPARE(placed.lunar, term);
        QCOMPARE(placed.festival, QString());
    }

    void titles()
    {
        QCOMPARE(titleText(QDate(2011, 2, 5), false, false), QStringLiteral("2011年2月"));
        QCOMPARE(titleText(QDate(2011, 2, 5), false, true), QStringLiteral("February 2011"));
        // The stem-branch title names year and month only, so the day is left out.
        QCOMPARE(titleText(QDate(2011, 2, 5), true, false), QStringLiteral("辛卯(兔)年庚寅月"));
        // Weekdays are numbered from 0 for Sunday to 6 for Saturday.
        QCOMPARE(weekdayName(0, false), QStringLiteral("日"));
        QCOMPARE(weekdayName(6, true), QStringLiteral("Sat"));
    }

    // The lunar year is still 2011 on this date, because the new year begins the day after. Its
    // last month has no 30th day, so the eve (除夕) falls on the 29th and cannot be found by looking
    // for a fixed day. Counted in weeks from Sunday this is week 4, where ISO 8601 would give 3.
    void hint()
    {
        const TFestivalList festivals;
        QCOMPARE(hintText(festivals, QDate(2012, 1, 22), false),
                 QStringLiteral("公元= 2012年1月22日 星期日  第4周\n"
                                "农历= 二零一一年腊月廿九\n"
                                "干支= 辛卯(兔)年辛丑月壬午日\n"
                                "节日= 除夕"));
        // Without a festival the whole line is left out, label included.
        QVERIFY(!hintText(festivals, QDate(2012, 1, 24), false).contains(QStringLiteral("节日")));
    }
};

// The tests use only dates, rectangles and strings, so an application object without a GUI is
// enough and no display is needed.
QTEST_GUILESS_MAIN(TestCalendarPage)
#include "test_calendar_page.moc"
