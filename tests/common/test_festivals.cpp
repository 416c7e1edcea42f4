/*
 * Checks the festival lookup: how a date turns into keys for the lunar, solar and week lists, and
 * how the entries found become one text, one text colour and one mark colour. Tests of built-in
 * entries use a default TFestivalList; those of a single rule start from TFestivalList::empty(),
 * so that no built-in entry answers instead. A slot ending in _data fills a table, and Qt Test
 * then runs the slot of the same name once per row. The lists are local to each test, so nothing
 * passes from one to the next.
 */
#include "common/Festivals.h"

#include <QtTest>

class TestFestivals : public QObject
{
    Q_OBJECT
private slots:
    void defaultListsKeepTheLaterOfTwoLines()
    {
        const TFestivalList list;
        // The sizes count distinct keys, since adding a key already present replaces its entry. A
        // new key among the built-in entries must change these numbers too.
        QCOMPARE(list.SolarFestivals().size(), 99);
        QCOMPARE(list.LunarFestivals().size(), 13);
        QCOMPARE(list.WeekFestivals().size(), 12);
        QVERIFY(list.SolarMarks().isEmpty());
        QVERIFY(list.LunarMarks().isEmpty());
        QVERIFY(list.WeekMarks().isEmpty());
    }

    void festivalText_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("colour");
        const int red = colourRgb(255, 0, 0);
        const int purple = colourRgb(128, 0, 128);
        const int navy = colourRgb(0, 0, 128);
        QTest::newRow("1 October alone") << QDate(2011, 10, 1) << QStringLiteral("国际音乐日") << red;
        QTest::newRow("21 March alone") << QDate(2011, 3, 21) << QStringLiteral("世界儿歌日") << red;
        QTest::newRow("8 October alone") << QDate(2013, 10, 8) << QStringLiteral("世界视觉日") << red;
        // 2012-01-22 is the last day of lunar 2011, whose twelfth month has 29 days.
        QTest::newRow("eve of a 29-day month") << QDate(2012, 1, 22) << QStringLiteral("除夕") << purple;
        // The twelfth month has 30 days here (2011-02-02 is lunar 2010-12-30) and 29 in the row
        // above, so the eve cannot hang on a fixed day number. The lunar name comes first and
        // gives the colour.
        QTest::newRow("eve and a solar festival") << QDate(2011, 2, 2) << QStringLiteral("除夕 世界湿地日") << purple;
        QTest::newRow("new year") << QDate(2012, 1, 23) << QStringLiteral("春节") << purple;
        QTest::newRow("lunar and solar") << QDate(2022, 9, 10) << QStringLiteral("中秋节 教师节") << purple;
        // 8 May 2011 is also the second Sunday of May. The solar name goes before the week name,
        // and the day takes the solar red instead of navy.
        QTest::newRow("solar and week") << QDate(2011, 5, 8) << QStringLiteral("世界红十字日 国际母亲节") << red;
        QTest::newRow("second Sunday of May") << QDate(2012, 5, 13) << QStringLiteral("国际母亲节") << navy;
        QTest::newRow("last Sunday of January, fifth") << QDate(2012, 1, 29) << QStringLiteral("世界麻风日") << navy;
        QTest::newRow("last Sunday of January, fourth") << QDate(2013, 1, 27) << QStringLiteral("世界麻风日") << navy;
        // The Sundays of January 2014 are 5, 12, 19 and 26, so the 19th is second from the end and
        // gets nothing.
        QTest::newRow("a Sunday before the last") << QDate(2014, 1, 19) << QString() << NoColour;
        QTest::newRow("fourth Thursday of November") << QDate(2011, 11, 24) << QStringLiteral("感恩节") << navy;
        // Thanksgiving is counted from the start of the month. With Thursdays on 1, 8, 15, 22 and
        // 29 November, the 29th is the fifth and only its solar entry matches.
        QTest::newRow("fifth Thursday of November")
            << QDate(2012, 11, 29) << QStringLiteral("国际声援巴勒斯坦人民国际日") << red;
        QTest::newRow("nothing") << QDate(2011, 6, 3) << QString() << NoColour;
        QTest::newRow("outside the table") << QDate(2101, 3, 5) << QString() << NoColour;
    }
    void festivalText()
    {
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QFETCH(int, colour);
        const TFestivalList list;
        const FestivalMatch day = GetFestivalTextEx(list, date);
        QCOMPARE(day.text, text);
        QCOMPARE(day.colour, colour);
        QCOMPARE(GetFestivalText(list, date), text);
    }

    void leapMonthSharesTheFestivalsOfItsMonth()
    {
        TFestivalList list = TFestivalList::empty();
        QVERIFY(list.AddFestival(TFestivalList::Lunar, QStringLiteral("0408"), 0, QStringLiteral("浴佛节")));
        // 2020 has a leap fourth month; its eighth day is 2020-05-30, the ordinary one 2020-04-30.
        QCOMPARE(GetFestivalText(list, QDate(2020, 4, 30)), QStringLiteral("浴佛节"));
        // The leap flag plays no part in the lunar key: day 8 of either fourth month looks up
        // 0408.
        QCOMPARE(GetFestivalText(list, QDate(2020, 5, 30)), QStringLiteral("浴佛节"));
        QCOMPARE(GetFestivalTextEx(list, QDate(2020, 5, 30)).colour, 0);   // black is a colour
    }

    void eveKeyOfAnyMonth()
    {
        TFestivalList list = TFestivalList::empty();
        // Day 00 in a lunar key means the day before that month begins, whatever the length of the
        // month before it.
        QVERIFY(list.AddFestival(TFestivalList::Lunar, QStringLiteral("0500"), 7, QStringLiteral("月末")));
        // The leap fourth month of 2020 ends on 2020-06-20; the fifth month starts the day after.
        QCOMPARE(GetFestivalText(list, QDate(2020, 6, 20)), QStringLiteral("月末"));
        // The ordinary fourth month ends on 2020-05-22, followed by the leap fourth month.
        QCOMPARE(GetFestivalText(list, QDate(2020, 5, 22)), QString());
    }

    void secondWeekKeyOverridesTheFirst()
    {
        TFestivalList list = TFestivalList::empty();
        // 2011-01-30 is the fifth Sunday from the start and the last from the end.
        list.AddFestival(TFestivalList::Week, QStringLiteral("0150"), 1, QStringLiteral("从头数"));
        // A week key is the month, the week and the weekday with Sunday as 0. The last week from
        // the end is written as 5, so a fifth Sunday yields 0150 twice.
        QCOMPARE(TFestivalList::weekKeys(QDate(2011, 1, 30)),
                 QStringList({QStringLiteral("0150"), QStringLiteral("0150")}));
        // 2011-01-28 is the fourth Friday from the start and the last from the end.
        list.AddFestival(TFestivalList::Week, QStringLiteral("0145"), 1, QStringLiteral("第四个"));
        list.AddFestival(TFestivalList::Week, QStringLiteral("0155"), 2, QStringLiteral("最后一个"));
        // Both entries match this Friday, 0145 from the start and 0155 from the end. The result is
        // the second one whole, text and colour, not the two joined.
        const FestivalMatch match = list.GetWeekFestival(QDate(2011, 1, 28));
        QCOMPARE(match.text, QStringLiteral("最后一个"));
        QCOMPARE(match.colour, 2);
    }

    void weekOfMonthFromEnd_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("week");
        QTest::newRow("last day") << QDate(2011, 1, 31) << 1;
        QTest::newRow("seventh from the end") << QDate(2011, 1, 25) << 1;
        // The values follow (days in month - day) / 7 + 1: (31 - 24) / 7 + 1 is 2, while the 25th
        // gives 6 / 7 + 1, which is 1.
        QTest::newRow("eighth from the end") << QDate(2011, 1, 24) << 2;
        // This row needs the 29th of February: (29 - 22) / 7 + 1 is 2, where 28 days would give 1.
        QTest::newRow("leap February") << QDate(2012, 2, 22) << 2;
        QTest::newRow("leap February last week") << QDate(2012, 2, 23) << 1;
        QTest::newRow("first day") << QDate(2011, 1, 1) << 5;
    }
    void weekOfMonthFromEnd()
    {
        QFETCH(QDate, date);
        QFETCH(int, week);
        QCOMPARE(TFestivalList::WeekOfMonthFromEnd(date), week);
    }

    void addFestival_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("added");
        QTest::newRow("solar") << 0 << QStringLiteral("0606") << QStringLiteral(" 测试 ") << true;
        QTest::newRow("kind 3") << 3 << QStringLiteral("0606") << QStringLiteral("测试") << false;
        QTest::newRow("kind -1") << -1 << QStringLiteral("0606") << QStringLiteral("测试") << false;
        QTest::newRow("empty key") << 0 << QString() << QStringLiteral("测试") << false;
        QTest::newRow("blank text") << 0 << QStringLiteral("0606") << QStringLiteral("  ") << false;
    }
    void addFestival()
    {
        QFETCH(int, kind);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(bool, added);
        TFestivalList list = TFestivalList::empty();
        QCOMPARE(list.AddFestival(kind, key, 5, text), added);
        // An accepted text is stored trimmed. For a refused call value() yields a default entry
        // with empty text, which also shows that nothing was written under the key.
        QCOMPARE(list.SolarFestivals().value(key).text, added ? text.trimmed() : QString());
    }

    void addReplacesTheSameKey()
    {
        TFestivalList list;
        QVERIFY(list.AddFestival(TFestivalList::Solar, QStringLiteral("1001"), 3, QStringLiteral("国庆节")));
        // The default list already holds 1001, so the size stays at 99 while text and colour
        // change.
        QCOMPARE(list.SolarFestivals().size(), 99);
        const FestivalMatch match = list.GetSolarFestival(QDate(2011, 10, 1));
        QCOMPARE(match.text, QStringLiteral("国庆节"));
        QCOMPARE(match.colour, 3);
    }

    void marksLunarBeforeSolarBeforeWeek()
    {
        TFestivalList list = TFestivalList::empty();
        // The marks are added from the lowest rank to the highest, so each step must change the
        // answer: 30 from the week, 20 from the solar day, 10 from the lunar day.
        QCOMPARE(GetFestivalMark(list, QDate(2011, 2, 3)), NoColour);
        // 2011-02-03 is the first Thursday of February and lunar new year.
        list.setWeekMarks({{QStringLiteral("0214"), 30}});
        QCOMPARE(GetFestivalMark(list, QDate(2011, 2, 3)), 30);
        list.setSolarMarks({{QStringLiteral("0203"), 20}});
        QCOMPARE(GetFestivalMark(list, QDate(2011, 2, 3)), 20);
        list.setLunarMarks({{QStringLiteral("0101"), 10}});
        QCOMPARE(GetFestivalMark(list, QDate(2011, 2, 3)), 10);
    }
};

// The tests need no GUI, so a QCoreApplication is enough. The moc include must follow because the
// Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(TestFestivals)
#include "test_festivals.moc"
