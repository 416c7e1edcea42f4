/*
 * Checks the calendar widget from outside, through its getters, its signals, and synthetic keys,
 * clicks and mouse moves. The clock is pinned before each test, so a new calendar opens on 10
 * March 2011 and the expected dates can be constants. Tests that aim at a cell or arrow show the
 * window first and ask the widget for the rectangle instead of assuming pixels.
 */
#include "common/Clock.h"
#include "customers/ui/TCalendarHint.h"
#include "customers/ui/TQormCalendar.h"

#include <QSignalSpy>
#include <QtTest>

class TestLunarCalendarControl : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        Clock::setFixed(QDateTime(QDate(2011, 3, 10), QTime(9, 0)));
    }
    void cleanup()
    {
        Clock::reset();
    }

    void startsOnTodayAt300By210()
    {
        TQormCalendar calendar;
        QCOMPARE(calendar.Date(), QDate(2011, 3, 10));
        QCOMPARE(calendar.size(), QSize(300, 210));
        // Seven columns and eight rows, by integer division: 300 / 7 gives 42 and 210 / 8 gives
        // 26, so a few pixels are left over.
        QCOMPARE(calendar.ColWidth(), 300 / 7);
        QCOMPARE(calendar.RowHeight(), 210 / 8);
    }

    void dateOutsideTheTableIsIgnored_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::newRow("2101-01-01") << QDate(2101, 1, 1);
        QTest::newRow("1899-12-31") << QDate(1899, 12, 31);
        // A new calendar already has this date selected, because init() fixed it as today; setting
        // it again must not emit OnChange.
        QTest::newRow("same date") << QDate(2011, 3, 10);
        QTest::newRow("invalid") << QDate();
    }
    void dateOutsideTheTableIsIgnored()
    {
        QFETCH(QDate, date);
        TQormCalendar calendar;
        QSignalSpy changed(&calendar, &TQormCalendar::OnChange);
        calendar.setDate(date);
        QCOMPARE(calendar.Date(), QDate(2011, 3, 10));
        QCOMPARE(changed.count(), 0);
    }

    void keys_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QDate>("selected");
        // An int, like the casts on the keys and modifiers below, because the type streamed into a
        // row has to match the one given to addColumn.
        const int none = Qt::NoModifier;
        QTest::newRow("End") << QDate(2011, 3, 10) << int(Qt::Key_End) << none << QDate(2011, 3, 31);
        QTest::newRow("Home") << QDate(2011, 3, 10) << int(Qt::Key_Home) << none << QDate(2011, 3, 1);
        // A month step keeps the day number if the target month has it and otherwise takes that
        // month's last day: 31 January becomes 28 February in 2011 and 29 February in 2012.
        QTest::newRow("Page Down keeps the last day") << QDate(2011, 1, 31) << int(Qt::Key_PageDown) << none
                                                      << QDate(2011, 2, 28);
        QTest::newRow("Page Down in a leap year") << QDate(2012, 1, 31) << int(Qt::Key_PageDown) << none
                                                  << QDate(2012, 2, 29);
        QTest::newRow("Page Up") << QDate(2011, 3, 31) << int(Qt::Key_PageUp) << none << QDate(2011, 2, 28);
        QTest::newRow("Left") << QDate(2011, 3, 1) << int(Qt::Key_Left) << none << QDate(2011, 2, 28);
        QTest::newRow("Right") << QDate(2011, 3, 10) << int(Qt::Key_Right) << none << QDate(2011, 3, 11);
        QTest::newRow("Up") << QDate(2011, 3, 10) << int(Qt::Key_Up) << none << QDate(2011, 3, 3);
        QTest::newRow("Down") << QDate(2011, 3, 10) << int(Qt::Key_Down) << none << QDate(2011, 3, 17);
        QTest::newRow("Ctrl+Right does nothing") << QDate(2011, 3, 10) << int(Qt::Key_Right)
                                                 << int(Qt::ControlModifier) << QDate(2011, 3, 10);
        QTest::newRow("Shift+End does nothing") << QDate(2011, 3, 10) << int(Qt::Key_End) << int(Qt::ShiftModifier)
                                                << QDate(2011, 3, 10);
        // The last day accepted: the step past it is refused and leaves the selection where it
        // was.
        QTest::newRow("not past the table") << QDate(2100, 12, 31) << int(Qt::Key_Right) << none
                                            << QDate(2100, 12, 31);
    }
    void keys()
    {
        QFETCH(QDate, start);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QDate, selected);
        TQormCalendar calendar;
        calendar.setDate(start);
        QTest::keyClick(&calendar, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(calendar.Date(), selected);
    }

    void enterClicksAndChangesFireOnce()
    {
        TQormCalendar calendar;
        QSignalSpy clicked(&calendar, &TQormCalendar::OnClick);
        QSignalSpy changed(&calendar, &TQormCalendar::OnChange);
        QTest::keyClick(&calendar, Qt::Key_Return);
        QCOMPARE(clicked.count(), 1);
        // The OnChange spy has been listening since before Return, so a total of one also shows
        // that Return by itself reports no change.
        QTest::keyClick(&calendar, Qt::Key_Down);
        QCOMPARE(changed.count(), 1);
    }

    void mouseSelectsTheCellUnderThePoint()
    {
        TQormCalendar calendar;
        calendar.resize(350, 240);
        calendar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&calendar));
        // March 2011 starts on a Tuesday: the grid starts on Sunday 27 February.
        QCOMPARE(calendar.FirstDate(), QDate(2011, 2, 27));
        QTest::mouseClick(&calendar, Qt::LeftButton, {}, calendar.cellRect(0).center());
        QCOMPARE(calendar.Date(), QDate(2011, 2, 27));
        // The shown month follows the selection.
        QCOMPARE(calendar.FirstDate(), QDate(2011, 1, 30));
        // The grid now starts on 30 January, so cell 41, the end of the sixth week, is 41 days
        // later: 12 March. Selecting it moves the grid on to March again.
        QTest::mouseClick(&calendar, Qt::LeftButton, {}, calendar.cellRect(41).center());
        QCOMPARE(calendar.Date(), QDate(2011, 3, 12));
        // Cell 10 is now 9 March; the right button must not select it.
        QTest::mouseClick(&calendar, Qt::RightButton, {}, calendar.cellRect(10).center());
        QCOMPARE(calendar.Date(), QDate(2011, 3, 12));
    }

    void arrowsChangeYearAndMonth()
    {
        TQormCalendar calendar;
        calendar.resize(350, 240);
        // 2013 has no 29 February, so the year step lands on the 28th. The original day is not
        // remembered: going back to 2012 gives 28, not 29 February.
        calendar.setDate(QDate(2012, 2, 29));
        calendar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&calendar));
        auto click = [&](TQormCalendar::Arrow arrow) {
            QVERIFY(calendar.arrowRect(arrow).isValid());
            QTest::mouseClick(&calendar, Qt::LeftButton, {}, calendar.arrowRect(arrow).center());
        };
        click(TQormCalendar::NextYear);
        QCOMPARE(calendar.Date(), QDate(2013, 2, 28));
        click(TQormCalendar::PreviousMonth);
        QCOMPARE(calendar.Date(), QDate(2013, 1, 28));
        click(TQormCalendar::NextMonth);
        QCOMPARE(calendar.Date(), QDate(2013, 2, 28));
        click(TQormCalendar::PreviousYear);
        QCOMPARE(calendar.Date(), QDate(2012, 2, 28));
        QVERIFY(calendar.arrowRect(TQormCalendar::PreviousYear).right()
                < calendar.arrowRect(TQormCalendar::PreviousMonth).left());
        QVERIFY(calendar.arrowRect(TQormCalendar::NextMonth).right()
                < calendar.arrowRect(TQormCalendar::NextYear).left());
    }

    void hintFollowsTheMouse()
    {
        TQormCalendar calendar;
        calendar.resize(350, 240);
        calendar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&calendar));
        TCalendarHint *hint = calendar.hint();

        QTest::mouseMove(&calendar, calendar.cellRect(0).center());
        QTRY_VERIFY(hint->isVisible());
        QVERIFY(hint->text().startsWith(QStringLiteral("公元= 2011年2月27日")));
        QCOMPARE(hint->labels().value(0), QStringLiteral("公元:"));
        QCOMPARE(hint->labels().value(1), QStringLiteral("农历:"));
        QCOMPARE(hint->values().value(2), QStringLiteral(" 辛卯(兔)年庚寅月癸丑日"));

        QTest::mouseMove(&calendar, calendar.arrowRect(TQormCalendar::NextYear).center());
        QTRY_COMPARE(hint->text(), QStringLiteral("下一年"));
        // Over an arrow the label list holds one empty string; it is not an empty list.
        QCOMPARE(hint->labels(), QStringList{QString()});

        // Rows are 240 / 8 = 30 pixels high, so y = 33 falls just inside the second row, where the
        // hint has nothing to tell and must go away.
        QTest::mouseMove(&calendar, QPoint(calendar.width() / 2, calendar.RowHeight() + 3));   // the week row
        QTRY_VERIFY(!hint->isVisible());
    }

    void festivalIsCutToTheBytesThatFit()
    {
        TQormCalendar calendar;
        calendar.setAutoFontSize(false);
        calendar.resize(140, 120);   // cells too narrow for four characters of the festival font
        calendar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&calendar));
        // Six bytes, at two for a Chinese character and two for the ellipsis, leave room for two
        // of the eight characters: 4 + 2 = 6.
        QCOMPARE(calendar.MaxFtvLen(), 6);
        TFestivalList list = TFestivalList::empty();
        list.AddFestival(TFestivalList::Solar, QStringLiteral("0312"), 0, QStringLiteral("一二三四五六七八"));
        calendar.setFtvList(list);
        QCOMPARE(calendar.cellFestivalText(QDate(2011, 3, 12)), QStringLiteral("一二…"));

        calendar.resize(900, 800);
        // The layout may follow only when the resize event is handled, hence the wait. Columns
        // grow from 140 / 7 = 20 to 128 pixels, so more of the same text fits.
        QTRY_COMPARE(calendar.ColWidth(), 900 / 7);
        QVERIFY(calendar.MaxFtvLen() > 6);
        QVERIFY(calendar.cellFestivalText(QDate(2011, 3, 12)).size() > 3);
    }

    void scalesNearZeroAreIgnored()
    {
        TQormCalendar calendar;
        // The magnitude decides, not the sign: 0.0005 and -0.0001 are dropped and the defaults 4.0
        // and 2.5 stay, while -3.0 is taken.
        calendar.setVerticalScale(0.0005);
        calendar.setHorizonScale(-0.0001);
        QCOMPARE(calendar.VerticalScale(), 4.0);
        QCOMPARE(calendar.HorizonScale(), 2.5);
        calendar.setVerticalScale(-3.0);
        QCOMPARE(calendar.VerticalScale(), -3.0);
    }

    void fitFontSizeGivesTheLargestThatFits()
    {
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        const int size = TQormCalendar::FitFontSize(font, QStringLiteral("九九九"), 90, 60);
        QVERIFY(size >= 5);
        font.setPixelSize(size);
        QVERIFY(QFontMetrics(font).horizontalAdvance(QStringLiteral("九九九")) <= 90);
        // One pixel more has to break the width or the height limit, otherwise the size returned
        // was not the largest.
        font.setPixelSize(size + 1);
        const QFontMetrics bigger(font);
        QVERIFY(bigger.horizontalAdvance(QStringLiteral("九九九")) > 90 || bigger.height() > 60);
        // Three characters cannot fit in 3 by 3 pixels; the result is then the lower bound 4, not
        // zero or an error.
        QCOMPARE(TQormCalendar::FitFontSize(font, QStringLiteral("九九九"), 3, 3), 4);
    }
};

QTEST_MAIN(TestLunarCalendarControl)
#include "test_lunar_calendar_control.moc"
