/*
 * Checks the reminder calendar: the store that files, replaces, moves and removes events, and the
 * date and text functions that support it. Each test opens a new schedule database and stops the
 * clock at one moment, so the expected dates and waiting times can be written as constants. Most
 * store tests write through DoMyEvent or the helper addRepeating, act on the event and read it
 * back. The lunar conversion is also compared with an independent Python library over almost two
 * centuries.
 */
#include "common/Clock.h"
#include "common/LunarCalendar.h"
#include "core/DataEvents.h"
#include "customers/ReminderTexts.h"
#include "customers/ScheduleDates.h"
#include "customers/ScheduleStore.h"

#include "ScheduleFixture.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

// Some slots bear the name of the free function they test. Inside the class that name means the
// slot, so such calls need a leading :: to reach the function.
class TestScheduleStore : public QObject
{
    Q_OBJECT
private:
    // Owns the directory the database is opened from, so it has to outlive m_db and the connection
    // behind it.
    std::unique_ptr<TempProgramFolder> m_folder;
    QSqlDatabase m_db;

    // Returns the event when the table holds exactly one. With none or several it returns a
    // default event, so a missing or left-over row shows up as a failed comparison in the test
    // that called it.
    ScheduleEvent only()
    {
        const QList<QSqlRecord> ids = Sql::rows(m_db, QStringLiteral("SELECT RecordID FROM Events"));
        if (ids.size() != 1)
            return {};
        return ScheduleStore(m_db).event(ids.first().value(0).toInt()).value();
    }

    // A repeating event as the schedule window would store it.
    int addRepeating(const QDateTime &start, const QDateTime &end, int code, const QDate &rangeEnd,
                     const QString &userText = {})
    {
        ScheduleEvent e;
        e.start = start;
        e.end = end;
        // All-day is read from the times: midnight to 23:59:59. An end of 23:59:00 does not
        // qualify, which is why the tests that want an all-day event add 59 seconds.
        e.allDay = start.time() == QTime(0, 0) && end.time() == QTime(23, 59, 59);
        e.alarmSet = true;
        e.alarmAdvance = 15;
        e.repeatCode = code;
        e.repeatRangeEnd = rangeEnd;
        // The interval of 3 days is set for code 7 alone. A user text, here a lunar date, makes
        // the event kind 5; without one the kind stays empty, so the event repeats by the solar
        // calendar.
        e.customInterval = code == 7 ? 3 : 0;
        e.userText = userText;
        e.kind = userText.isEmpty() ? QString() : QStringLiteral("5");
        // 0 stands for a failed save, so callers can check for an id above 0.
        if (!ScheduleStore(m_db).saveEvent(e))
            return 0;
        return e.recordId;
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TempProgramFolder>();
        m_db = openSchedule(*m_folder);
        QVERIFY(m_db.isOpen());
        // The texts and next-date tests count from this moment: changing it changes their expected
        // values, for example the 14 hours to midnight.
        Clock::setFixed(at("2025-02-20 10:00"));
    }
    void cleanup()
    {
        // The order matters. The fixed clock must not leak into another test; the handle is
        // dropped before closeAll, since Qt warns when a connection is removed while a copy of it
        // is in use; the folder goes last, once the database in it is closed.
        Clock::reset();
        m_db = {};
        Database::closeAll();
        m_folder.reset();
    }

    void doMyEventByKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<int>("alarmDays");
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<QDateTime>("storedStart");
        QTest::addColumn<QDateTime>("storedEnd");
        QTest::addColumn<QDateTime>("alarm");
        QTest::addColumn<int>("repeat");

        const QDateTime march3End(QDate(2025, 3, 3), QTime(23, 59, 59));
        // Kinds 2 to 5 become all-day events, so 00:01 to 00:30 is stored as 00:00 to 23:59:59.
        // The alarm counts back from the stored start: 2 days before 3 March 00:00 is 1 March
        // 00:00. With 0 days it is 15 minutes, giving 2 March 23:45.
        QTest::newRow("birthday two days ahead")
            << "2" << at("2025-03-03 00:01") << at("2025-03-03 00:30") << 2 << true << at("2025-03-03 00:00") << march3End
            << at("2025-03-01 00:00") << 6;
        QTest::newRow("birthday no advance")
            << "2" << at("2025-03-03 00:01") << at("2025-03-03 00:30") << 0 << true << at("2025-03-03 00:00") << march3End
            << at("2025-03-02 23:45") << 6;
        QTest::newRow("membership end")
            << "3" << at("2025-03-03 07:00") << at("2025-03-03 07:30") << 0 << true << at("2025-03-03 00:00") << march3End
            << at("2025-03-02 23:45") << 0;
        QTest::newRow("special once")
            << "4" << at("2025-03-03 14:00") << at("2025-03-03 14:30") << 0 << true << at("2025-03-03 00:00") << march3End
            << at("2025-03-02 23:45") << 0;
        // Kinds 2 and 5 are the ones stored with repeat code 6, yearly; 3 and 4 happen once. Seven
        // days before 3 March 2025 is 24 February.
        QTest::newRow("special yearly")
            << "5" << at("2025-03-03 00:01") << at("2025-03-03 00:30") << 7 << true << at("2025-03-03 00:00") << march3End
            << at("2025-02-24 00:00") << 6;
        // For kind 1 the start time decides: at midnight it becomes an all-day event, while the
        // next row's 09:30 keeps its times and rings 15 minutes before, at 09:15.
        QTest::newRow("follow-up at midnight")
            << "1" << at("2025-03-03 00:00") << at("2025-03-03 00:30") << 0 << true << at("2025-03-03 00:00") << march3End
            << at("2025-03-02 23:45") << 0;
        QTest::newRow("follow-up timed")
            << "1" << at("2025-03-03 09:30") << at("2025-03-03 10:00") << 0 << false << at("2025-03-03 09:30")
            << at("2025-03-03 10:00") << at("2025-03-03 09:15") << 0;
    }
    void doMyEventByKind()
    {
        QFETCH(QString, kind);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(int, alarmDays);
        QFETCH(bool, allDay);
        QFETCH(QDateTime, storedStart);
        QFETCH(QDateTime, storedEnd);
        QFETCH(QDateTime, alarm);
        QFETCH(int, repeat);

        ScheduleStore store(m_db);
        QVERIFY(store.DoMyEvent(kind, QStringLiteral("7"), QStringLiteral("张三:生日快乐"), QStringLiteral("生日快乐！"),
                                QStringLiteral("1990-8-30"), start, end, true, alarmDays));
        const ScheduleEvent e = only();
        QCOMPARE(e.kind, kind);
        QCOMPARE(e.key, QStringLiteral("7"));
        QCOMPARE(e.userText, QStringLiteral("1990-8-30"));
        QCOMPARE(e.allDay, allDay);
        QCOMPARE(e.start, storedStart);
        QCOMPARE(e.end, storedEnd);
        QVERIFY(e.alarmSet);
        QCOMPARE(e.alarmTime(), alarm);
        QCOMPARE(e.repeatCode, repeat);
        // A repeating event gets a fixed last day; one that happens once has no range end, which
        // reads back as an invalid date.
        QCOMPARE(e.repeatRangeEnd, repeat ? QDate(2055, 12, 30) : QDate());
        QCOMPARE(e.resourceId, 1);
        QVERIFY(!e.snoozeTime.isValid());
    }

    void doMyEventWithoutAddOnlyRemoves()
    {
        ScheduleStore store(m_db);
        QVERIFY(store.DoMyEvent(u"1"_s, u"30"_s, u"a"_s, u""_s, u""_s, at("2025-03-03 09:30"), at("2025-03-03 10:00"), true, 0));
        QVERIFY(store.DoMyEvent(u"1"_s, u"31"_s, u"b"_s, u""_s, u""_s, at("2025-03-03 09:30"), at("2025-03-03 10:00"), true, 0));
        // With the add flag false the call stops after removing what is stored for kind and key,
        // so the texts and times passed here leave no trace. Key 31 shows that the removal does
        // not spread to other keys of the same kind.
        QVERIFY(store.DoMyEvent(u"1"_s, u"30"_s, u"清除"_s, u"清除"_s, u""_s, Clock::now(), Clock::now(), false, 0));
        QCOMPARE(countEvents(m_db), 1);
        QCOMPARE(countEvents(m_db, u"UserField1 = '31'"_s), 1);
        // Saving again replaces rather than adds.
        QVERIFY(store.DoMyEvent(u"1"_s, u"31"_s, u"c"_s, u""_s, u""_s, at("2025-03-04 09:30"), at("2025-03-04 10:00"), true, 0));
        QCOMPARE(countEvents(m_db), 1);
        QCOMPARE(only().description, QStringLiteral("c"));
    }

    // Special reminders are keyed by their history id, birthdays by the customer id: the same
    // number in both spaces names two different records.
    void keySpacesStayApart()
    {
        ScheduleStore store(m_db);
        QVERIFY(store.DoMyEvent(u"2"_s, u"12"_s, u"张三:生日快乐[公历1990-03-03]"_s, u"生日快乐！"_s, u""_s, at("2025-03-03 00:01"),
                                at("2025-03-03 00:30"), true, 0));
        QVERIFY(store.DoMyEvent(u"3"_s, u"12"_s, u"张三:服务到期提醒"_s, u""_s, u""_s, at("2025-06-01 07:00"), at("2025-06-01 07:30"), true, 0));
        QVERIFY(store.DoMyEvent(u"4"_s, u"12"_s, u"李四：回访"_s, u""_s, u""_s, at("2025-03-05 14:00"), at("2025-03-05 14:30"), true, 0));
        QCOMPARE(countEvents(m_db), 3);

        // Kinds 4 and 5 are the one-time and the yearly form of the same reminder and share a key
        // space. Saving 12 as kind 5 therefore has to remove the kind 4 event with that key, or
        // the customer would be reminded twice.
        QVERIFY(store.DoMyEvent(u"5"_s, u"12"_s, u"李四：回访[每年公历提醒]"_s, u""_s, u""_s, at("2025-03-05 00:01"), at("2025-03-05 00:30"),
                                true, 0));
        QCOMPARE(countEvents(m_db, u"UserField1 = '12' AND UserField0 IN ('4', '5')"_s), 1);
        QCOMPARE(countEvents(m_db, u"UserField0 = '5'"_s), 1);

        // The clearing call names kind 4 though kind 5 is stored, and must still remove it. The
        // birthday and the membership event with the same key 12 stay.
        QVERIFY(store.DoMyEvent(u"4"_s, u"12"_s, u"清除"_s, u"清除"_s, u""_s, Clock::now(), Clock::now(), false, 0));
        QCOMPARE(countEvents(m_db, u"UserField0 IN ('4', '5')"_s), 0);
        QCOMPARE(countEvents(m_db, u"UserField0 = '2' AND UserField1 = '12'"_s), 1);
        QCOMPARE(countEvents(m_db, u"UserField0 = '3' AND UserField1 = '12'"_s), 1);
    }

    // The caller's save and the reminder are one change: undoing the one undoes the other,
    // ids included.
    void joinsTheCallersTransaction()
    {
        ScheduleStore store(m_db);
        {
            SqlTransaction save(m_db);
            QVERIFY(save.isActive());
            QVERIFY(store.DoMyEvent(u"1"_s, u"1"_s, u"a"_s, u""_s, u""_s, at("2025-03-03 09:30"), at("2025-03-03 10:00"), true, 0));
            QVERIFY(store.DoMyEvent(u"1"_s, u"2"_s, u"b"_s, u""_s, u""_s, at("2025-03-03 09:30"), at("2025-03-03 10:00"), true, 0));
            // Two calls have succeeded and the transaction is still open: DoMyEvent has not
            // committed what the caller began.
            QVERIFY(SqlTransaction::isOpen(m_db));
            save.rollback();
        }
        QCOMPARE(countEvents(m_db), 0);
        QVERIFY(!SqlTransaction::isOpen(m_db));

        QVERIFY(store.DoMyEvent(u"1"_s, u"1"_s, u"a"_s, u""_s, u""_s, at("2025-03-03 09:30"), at("2025-03-03 10:00"), true, 0));
        QVERIFY(!SqlTransaction::isOpen(m_db));
        // Two events were filed and rolled back before this one, so an id of 1 shows that the id
        // counter was rolled back with them. A counter kept in memory would give 3.
        QCOMPARE(only().recordId, 1);

        // A failing step fails the call and leaves the caller's transaction to the caller.
        SqlTransaction save(m_db);
        QVERIFY(store.DoMyEvent(u"1"_s, u"2"_s, u"b"_s, u""_s, u""_s, at("2025-03-03 09:30"), at("2025-03-03 10:00"), true, 0));
        QVERIFY(Sql::exec(m_db, QStringLiteral("DROP INDEX IX_Events_UserField1")));
        // Takes away a column that DoMyEvent writes, so the next call fails in the middle of its
        // work.
        QVERIFY(Sql::exec(m_db, QStringLiteral("ALTER TABLE Events RENAME COLUMN UserField4 TO Gone")));
        QVERIFY(!store.DoMyEvent(u"1"_s, u"3"_s, u"c"_s, u""_s, u""_s, at("2025-03-03 09:30"), at("2025-03-03 10:00"), true, 0));
        QVERIFY(save.isActive());
        // The event filed before this transaction and the one filed within it are both still
        // there: the failed call undid neither, and committing or rolling back is left to the
        // caller.
        QCOMPARE(countEvents(m_db), 2);
    }

    void idsSkipRowsWrittenAroundTheCounter()
    {
        ScheduleStore store(m_db);
        QVERIFY(store.DoMyEvent(u"1"_s, u"1"_s, u"a"_s, u""_s, u""_s, at("2025-03-03 09:30"), at("2025-03-03 10:00"), true, 0));
        // This row bypasses the counter, which has handed out 1 so far. The next id has to take
        // the highest id in the table into account, hence 51 and not 2.
        QVERIFY(Sql::exec(m_db, QStringLiteral("INSERT INTO Events (RecordID, ResourceID) VALUES (50, 1)")));
        QCOMPARE(store.getNextID(QStringLiteral("Events")).value_or(0), 51);
        // Table names are matched without case, and asking is enough to use up an id: 52 follows
        // although 51 was never written. Resources is counted separately.
        QCOMPARE(store.getNextID(QStringLiteral("events")).value_or(0), 52);
        QCOMPARE(store.getNextID(QStringLiteral("Resources")).value_or(0), 2);
    }

    void everyWriteIsAnnounced()
    {
        QSignalSpy changed(DataEvents::instance(), &DataEvents::scheduleChanged);
        ScheduleStore store(m_db);
        QVERIFY(store.DoMyEvent(u"1"_s, u"1"_s, u"a"_s, u""_s, u""_s, at("2025-03-03 09:30"), at("2025-03-03 10:00"), true, 0));
        const int id = only().recordId;
        QVERIFY(store.calcSnooze(id, at("2025-03-03 12:00")));
        // Clearing an event that happens once switches its alarm off but keeps the row, so
        // deleteEvent still has something to remove. The four calls give four signals; the removal
        // and insertion inside DoMyEvent are not announced separately.
        QVERIFY(store.ToDeleteEvent(id));
        QVERIFY(store.deleteEvent(id));
        QCOMPARE(changed.count(), 4);
    }

    void clearingMovesToTheNextOccurrence_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<int>("code");
        QTest::addColumn<QDate>("rangeEnd");
        QTest::addColumn<QDateTime>("nextStart");
        QTest::addColumn<QDateTime>("nextEnd");
        QTest::addColumn<bool>("alarm");

        const QDate far(2055, 12, 30);
        QTest::newRow("yearly") << at("2025-03-03 00:00") << at("2025-03-03 23:59").addSecs(59) << 6 << far
                                << at("2026-03-03 00:00") << at("2026-03-03 23:59").addSecs(59) << true;
        // 2025 has no 29 February, so the event falls back to the 28th instead of sliding into
        // March or waiting for the next leap year.
        QTest::newRow("yearly on 29 February") << at("2024-02-29 00:00") << at("2024-02-29 00:30") << 6 << far
                                               << at("2025-02-28 00:00") << at("2025-02-28 00:30") << true;
        QTest::newRow("daily") << at("2025-03-03 09:30") << at("2025-03-03 10:00") << 1 << far << at("2025-03-04 09:30")
                               << at("2025-03-04 10:00") << true;
        QTest::newRow("weekly") << at("2025-03-03 09:30") << at("2025-03-03 10:00") << 2 << far << at("2025-03-10 09:30")
                                << at("2025-03-10 10:00") << true;
        QTest::newRow("second Tuesday") << at("2025-03-11 09:30") << at("2025-03-11 10:00") << 3 << far
                                        << at("2025-04-08 09:30") << at("2025-04-08 10:00") << true;
        // 29 January 2024 is the fifth Monday; February and March have none.
        QTest::newRow("fifth Monday") << at("2024-01-29 09:30") << at("2024-01-29 10:00") << 3 << far
                                      << at("2024-04-29 09:30") << at("2024-04-29 10:00") << true;
        // The day is cut to the length of the next month: the 31st becomes 28 February.
        QTest::newRow("monthly on the 31st") << at("2025-01-31 09:30") << at("2025-01-31 10:00") << 4 << far
                                             << at("2025-02-28 09:30") << at("2025-02-28 10:00") << true;
        // 31 December 2024 is day 366. The following year ends with day 365, so the result is its
        // last day and not 1 January 2026.
        QTest::newRow("day of the year") << at("2024-12-31 09:30") << at("2024-12-31 10:00") << 5 << far
                                         << at("2025-12-31 09:30") << at("2025-12-31 10:00") << true;
        QTest::newRow("once") << at("2025-03-03 09:30") << at("2025-03-03 10:00") << 0 << QDate() << at("2025-03-03 09:30")
                              << at("2025-03-03 10:00") << false;
        // Code 7 is not moved on: dates stay and the alarm is switched off, just as for an event
        // that happens once.
        QTest::newRow("custom interval") << at("2025-03-03 09:30") << at("2025-03-03 10:00") << 7 << far
                                         << at("2025-03-03 09:30") << at("2025-03-03 10:00") << false;
        // The next occurrence would be 3 March 2026, one day after the range end, so the event
        // stays and its alarm goes off for good. The row below has the range end on that very day,
        // which still counts.
        QTest::newRow("past the range end") << at("2025-03-03 00:00") << at("2025-03-03 00:30") << 6 << QDate(2026, 3, 2)
                                            << at("2025-03-03 00:00") << at("2025-03-03 00:30") << false;
        QTest::newRow("on the range end") << at("2025-03-03 00:00") << at("2025-03-03 00:30") << 6 << QDate(2026, 3, 3)
                                          << at("2026-03-03 00:00") << at("2026-03-03 00:30") << true;
    }
    void clearingMovesToTheNextOccurrence()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(int, code);
        QFETCH(QDate, rangeEnd);
        QFETCH(QDateTime, nextStart);
        QFETCH(QDateTime, nextEnd);
        QFETCH(bool, alarm);

        const int id = addRepeating(start, end, code, rangeEnd);
        QVERIFY(id > 0);
        QVERIFY(ScheduleStore(m_db).ToDeleteEvent(id));
        const ScheduleEvent e = ScheduleStore(m_db).event(id).value();
        QCOMPARE(e.start, nextStart);
        QCOMPARE(e.end, nextEnd);
        QCOMPARE(e.alarmSet, alarm);
    }

    void getMyWeekDate_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("week");
        QTest::addColumn<int>("weekday");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("first Monday") << 2025 << 3 << 1 << 1 << QDate(2025, 3, 3);
        // Weekdays are numbered from 1 for Monday to 7 for Sunday. The week counts occurrences of
        // the weekday, not calendar weeks: 1 June 2025 is already the first Sunday.
        QTest::newRow("Sunday that opens the month") << 2025 << 6 << 1 << 7 << QDate(2025, 6, 1);
        QTest::newRow("fifth Tuesday in the month") << 2024 << 12 << 5 << 2 << QDate(2024, 12, 31);
        // A month without a fifth such weekday is passed over for the next that has one. December
        // 2025, January and February 2026 each have four Sundays; March has five, the last on the
        // 29th.
        QTest::newRow("fifth Sunday over the new year") << 2025 << 12 << 5 << 7 << QDate(2026, 3, 29);
    }
    void getMyWeekDate()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, week);
        QFETCH(int, weekday);
        QFETCH(QDate, expected);
        QCOMPARE(::getMyWeekDate(year, month, week, weekday), expected);
    }

    // Lunar 8-30 against python3-lunardate: in a year whose eighth month has 29 days it falls on
    // 8-29, whether the year is the current one or the next. Months where the two tables
    // disagree are left out.
    void lunarThirtiethAgainstLunardate()
    {
        QProcess peer;
        peer.start(systemPython(), {QStringLiteral(TAVOLI_PEERS_DIR "/lunardate_days.py")});
        QVERIFY2(peer.waitForFinished(Patience::ms(120000)), "lunardate peer did not finish");
        QCOMPARE(peer.exitCode(), 0);
        // Indexed by lunar day, which goes no higher than 30. Days 1, 29 and 30 are looked up
        // below: the first to compare the two tables, the others to find the end of the month.
        QHash<int, QDate> monthEight[31]; // day -> year -> solar
        QHash<int, QDate> newYear;
        for (const QByteArray &line : peer.readAllStandardOutput().split('\n')) {
            // A line is used when it has six blank-separated fields and the fifth is 0. The first
            // four are the solar date and the lunar year, month and day.
            const QList<QByteArray> f = line.split(' ');
            if (f.size() != 6 || f[4] != "0")
                continue;
            const QDate solar = QDate::fromString(QString::fromLatin1(f[0]), Qt::ISODate);
            const int year = f[1].toInt();
            if (f[2] == "8")
                monthEight[f[3].toInt()].insert(year, solar);
            if (f[2] == "1" && f[3] == "1")
                newYear.insert(year, solar);
        }
        // Day 30 where the peer knows one, otherwise day 29. This is the rule under test, worked
        // out from the peer's dates alone.
        auto expected = [&](int year) {
            return monthEight[30].value(year, monthEight[29].value(year));
        };
        int shortMonths = 0;
        int checked = 0;
        for (int year = 1901; year <= 2098; ++year) {
            const QDate peerFirst = monthEight[1].value(year);
            // Both this year and the next have to agree on the first day and the length of month
            // eight, because the comparisons below expect dates from either year.
            if (!peerFirst.isValid() || LunarToSolar({year, 8, 1, false}) != peerFirst
                || LunarToSolar({year + 1, 8, 1, false}) != monthEight[1].value(year + 1)
                || GetLunarMonthDays(year, 8) != (monthEight[30].contains(year) ? 30 : 29)
                || GetLunarMonthDays(year + 1, 8) != (monthEight[30].contains(year + 1) ? 30 : 29))
                continue;
            ++checked;
            if (!monthEight[30].contains(year))
                ++shortMonths;
            // From lunar new year: this year's. The day after: next year's.
            QCOMPARE(lunarToNextSolar(QStringLiteral("1990-8-30"), 0, newYear.value(year)).value_or(QDate()), expected(year));
            QCOMPARE(lunarToNextSolar(QStringLiteral("1990-8-30"), 0, expected(year).addDays(1)).value_or(QDate()),
                     expected(year + 1));
            // The second argument skips occurrences: with 1 the date of this year is passed over,
            // even when it is still to come.
            QCOMPARE(lunarToNextSolar(QStringLiteral("1990-8-30"), 1, newYear.value(year)).value_or(QDate()),
                     expected(year + 1));
        }
        // Guards against an empty success. Years that disagree are skipped without a failure, so
        // of the 198 tried more than 180 must really have been compared, and more than 50 must
        // have had the short month this test is about.
        QVERIFY(checked > 180);
        QVERIFY(shortMonths > 50);
    }

    void clearingALunarYearlyReminder()
    {
        // Lunar 2025-8-29 is 2025-10-20 and the eighth month of 2025 has 29 days; 2026's has 30.
        QCOMPARE(GetLunarMonthDays(2025, 8), 29);
        QCOMPARE(lunarToNextSolar(u"1990-8-30"_s, 0, QDate(2025, 2, 20)).value_or(QDate()), QDate(2025, 10, 20));
        const QDate next = LunarToSolar({2026, 8, GetLunarMonthDays(2026, 8), false});
        // The stored user text carries the lunar birthday 8-30, and that is what the next date is
        // computed from. Adding a solar year would give 20 October 2026 instead.
        const int id = addRepeating(at("2025-10-20 00:00"), at("2025-10-20 23:59"), 6, QDate(2055, 12, 30),
                                    QStringLiteral("1990-8-30"));
        QVERIFY(ScheduleStore(m_db).ToDeleteEvent(id));
        const ScheduleEvent e = ScheduleStore(m_db).event(id).value();
        // The lunar path sets new times, 00:01 to 00:30, instead of carrying over the stored 00:00
        // and 23:59 as the solar repeats do.
        QCOMPARE(e.start, QDateTime(next, QTime(0, 1)));
        QCOMPARE(e.end, QDateTime(next, QTime(0, 30)));
        QVERIFY(e.alarmSet);
    }

    void lunarOutsideTheTableHasNoNextDate()
    {
        // Lunar dates are known for a limited span of years. Skipping one occurrence from March
        // 2099 leads to the year 2100, which is beyond it; the later and earlier dates and the
        // unreadable text give no result either.
        QVERIFY(!lunarToNextSolar(u"1990-8-30"_s, 1, QDate(2099, 3, 1)));
        QVERIFY(!lunarToNextSolar(u"1990-8-30"_s, 0, QDate(2100, 11, 1)));
        QVERIFY(!lunarToNextSolar(u"1990-8-30"_s, 0, QDate(1850, 1, 1)));
        QVERIFY(!lunarToNextSolar(u"garbage"_s, 0, QDate(2025, 1, 1)));

        // The range runs to 2130, so it is not what stops the repeat. The next lunar date cannot
        // be computed, and the event is then treated like one that has run out: start unchanged,
        // alarm off.
        const int id = addRepeating(at("2099-09-14 00:00"), at("2099-09-14 00:30"), 6, QDate(2130, 12, 30),
                                    QStringLiteral("1990-8-30"));
        QVERIFY(ScheduleStore(m_db).ToDeleteEvent(id));
        const ScheduleEvent e = ScheduleStore(m_db).event(id).value();
        QCOMPARE(e.start, at("2099-09-14 00:00"));
        QVERIFY(!e.alarmSet);
    }

    void toLunarDateText()
    {
        const LunarDateText l = toLunarDate(QDate(2025, 10, 20));
        QCOMPARE(l.year, 2025);
        QCOMPARE(l.month, 8);
        QCOMPARE(l.day, 29);
        // The year is spelled digit by digit, while month and day use the traditional names, such
        // as 廿九 for 29, and the zodiac animal closes the text.
        QCOMPARE(l.text, QStringLiteral("二零二五年八月廿九(属蛇)"));
        // The leap month's name says so; the month number does not.
        const LunarDateText leap = toLunarDate(QDate(2025, 7, 25));
        QCOMPARE(leap.month, 6);
        QVERIFY(leap.text.contains(QStringLiteral("闰六月")));
    }

    void timeTexts_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("birthday");
        // Now is 2025-02-20 10:00.
        QTest::newRow("90 minutes ahead") << at("2025-02-20 11:30") << "距现在还有 1 小时" << "[明日寿星]";
        // Past and future days are counted differently. 2 days 3 hours ago gives 2, the full days;
        // in the next row 2 days 3 hours ahead gives 3, the full days plus one.
        QTest::newRow("2 days 3 hours past") << at("2025-02-18 07:00") << "已过期 2 天" << "已经过了 2 天";
        QTest::newRow("2 days 3 hours ahead") << at("2025-02-22 13:00") << "距现在还有 3 天" << "距现在还有 3 天";
        QTest::newRow("40 minutes past") << at("2025-02-20 09:20") << "已过期 40 分钟" << "[今日寿星]";
        QTest::newRow("tomorrow at midnight") << at("2025-02-21 00:00") << "距现在还有 14 小时" << "[明日寿星]";
    }
    void timeTexts()
    {
        QFETCH(QDateTime, start);
        QFETCH(QString, left);
        QFETCH(QString, birthday);
        QCOMPARE(dealMin(start, Clock::now()), left);
        QCOMPARE(birthdayText(start, Clock::now()), birthday);
    }

    void birthdayOnTheDay()
    {
        // A birthday stored for today: at 00:30 it shows as today's, the evening before as tomorrow's.
        QCOMPARE(birthdayText(at("2025-03-03 00:00"), at("2025-03-03 00:30")), QStringLiteral("[今日寿星]"));
        QCOMPARE(birthdayText(at("2025-03-03 00:00"), at("2025-03-02 23:45")), QStringLiteral("[明日寿星]"));
        // 38 hours ahead is one full day plus one, so 2. The line below is exactly 48 hours ahead
        // and gives 3, which shows that one is added to the full days rather than the time being
        // rounded up.
        QCOMPARE(birthdayText(at("2025-03-03 00:00"), at("2025-03-01 10:00")), QStringLiteral("距现在还有 2 天"));
        QCOMPARE(birthdayText(at("2025-03-03 00:00"), at("2025-03-01 00:00")), QStringLiteral("距现在还有 3 天"));
    }

    void repeatTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<QString>("text");
        // 2025-03-11 is the second Tuesday of March.
        QTest::newRow("none") << 0 << false << "";
        QTest::newRow("daily all day") << 1 << true << "每天提醒";
        // Hours and minutes are written without a leading zero, so 09:05 becomes 9时5分.
        QTest::newRow("daily") << 1 << false << "每天 9时5分 提醒";
        QTest::newRow("weekly all day") << 2 << true << "每周 星期二 提醒";
        QTest::newRow("weekly") << 2 << false << "每周 星期二 9时5分 提醒";
        QTest::newRow("week of month all day") << 3 << true << "每月第 2 周的 星期二 提醒";
        // The two texts for code 3 differ by a blank after the week number, and the comparison is
        // exact. Unifying them in repeatText means changing this row too.
        QTest::newRow("week of month") << 3 << false << "每月第 2周的 星期二 9时5分 提醒";
        QTest::newRow("day of month all day") << 4 << true << "每月第 11 天提醒";
        QTest::newRow("day of month") << 4 << false << "每月第 11 天 9时5分 提醒";
        QTest::newRow("day of year") << 5 << true << "每年 3月11日 提醒";
        QTest::newRow("yearly") << 6 << false << "每年 3月11日 9时5分 提醒";
        QTest::newRow("interval all day") << 7 << true << "每隔 3 天提醒";
        QTest::newRow("interval") << 7 << false << "每隔 3 天 9时5分 提醒";
    }
    void repeatTexts()
    {
        QFETCH(int, code);
        QFETCH(bool, allDay);
        QFETCH(QString, text);
        ScheduleEvent e;
        e.start = at("2025-03-11 09:05");
        e.allDay = allDay;
        e.repeatCode = code;
        // Set for all codes, but it may show in the text for code 7 only.
        e.customInterval = 3;
        QCOMPARE(repeatText(e), text);
    }

    void noticeDueTexts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("rebuilt");
        QTest::addColumn<QString>("text");
        QTest::newRow("birthday") << "2" << "张三:生日快乐[公历1990-02-21]" << false << "[明日寿星]";
        // The same event gets another text when it is rebuilt: the plain waiting time followed by
        // the birthday's date, in place of the tomorrow mark.
        QTest::newRow("birthday rebuilt") << "2" << "张三:生日快乐[公历1990-02-21]" << true << "距现在还有 14 小时(生日提醒：2月21日)";
        QTest::newRow("yearly special") << "5" << "张三：回访[每年公历提醒]" << false << "距现在还有 14 小时";
        // For kind 5 the description decides. One that contains 生日 is worded like a birthday,
        // others get the waiting time alone; the bracketed note about yearly reminders is not
        // repeated.
        QTest::newRow("yearly special with a birthday") << "5" << "张三：太太生日[每年农历提醒]" << false << "[明日寿星]";
        // An event without a kind adds its repeat rule in brackets, the same wording that
        // repeatText gives. The 14 hours run from the fixed 10:00 to midnight.
        QTest::newRow("other yearly") << "" << "年检" << false << "距现在还有 14 小时(每年 2月21日 提醒)";
    }
    void noticeDueTexts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, description);
        QFETCH(bool, rebuilt);
        QFETCH(QString, text);
        ScheduleEvent e;
        e.start = at("2025-02-21 00:00");
        e.allDay = true;
        e.repeatCode = 6;
        e.kind = kind;
        e.description = description;
        QCOMPARE(noticeDueText(e, Clock::now(), rebuilt), text);
    }

    void toCnWeek()
    {
        // Sunday, Monday and Saturday cover both ends of the week, where a shift between counting
        // from Sunday and from Monday would show.
        QCOMPARE(ToCnWeek(QDate(2025, 3, 9)), QStringLiteral("星期日"));
        QCOMPARE(ToCnWeek(QDate(2025, 3, 10)), QStringLiteral("星期一"));
        QCOMPARE(ToCnWeek(QDate(2025, 3, 15)), QStringLiteral("星期六"));
    }

    void nextSolarBirthday_data()
    {
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<QDate>("expected");
        // Today is 2025-02-20.
        QTest::newRow("later this year") << QDate(1990, 3, 3) << QDate(2025, 3, 3);
        // A birthday that falls on today counts as the next one; it moves to the following year
        // from the day after.
        QTest::newRow("today") << QDate(1990, 2, 20) << QDate(2025, 2, 20);
        QTest::newRow("already past") << QDate(1990, 1, 5) << QDate(2026, 1, 5);
        // Moved into 2025, which has no 29 February, the date becomes the 28th, as it does for
        // stored yearly events.
        QTest::newRow("29 February") << QDate(1992, 2, 29) << QDate(2025, 2, 28);
    }
    void nextSolarBirthday()
    {
        QFETCH(QDate, birth);
        QFETCH(QDate, expected);
        QCOMPARE(::nextSolarBirthday(birth, Clock::today()), expected);
    }

    void viewsSeeRepeatingEvents()
    {
        ScheduleStore store(m_db);
        QVERIFY(store.DoMyEvent(u"2"_s, u"1"_s, u"张三:生日快乐"_s, u""_s, u""_s, at("2025-03-03 00:01"), at("2025-03-03 00:30"), true, 0));
        QVERIFY(store.DoMyEvent(u"1"_s, u"2"_s, u"回访"_s, u""_s, u""_s, at("2025-03-05 09:30"), at("2025-03-05 10:00"), true, 0));
        // Collects the descriptions in the order the store returns them, so the March check also
        // fixes that the earlier event comes first.
        auto descriptions = [&](const QDate &first, const QDate &last) {
            QStringList out;
            for (const ScheduleEvent &e : store.eventsBetween(first, last))
                out << e.description;
            return out;
        };
        // Both ends of the range are included, so a single day can be asked for by passing it
        // twice.
        QCOMPARE(descriptions(QDate(2025, 3, 3), QDate(2025, 3, 3)), QStringList{u"张三:生日快乐"_s});
        QCOMPARE(descriptions(QDate(2025, 3, 1), QDate(2025, 3, 31)), (QStringList{u"张三:生日快乐"_s, u"回访"_s}));
        QCOMPARE(descriptions(QDate(2025, 3, 4), QDate(2025, 3, 4)), QStringList());
        // The birthday is stored once, with its 2025 date, and still has to appear in March 2026
        // through its yearly repeat; the follow-up does not. The next check looks at the month
        // before the first occurrence, where the repeat must not reach back.
        QCOMPARE(descriptions(QDate(2026, 3, 1), QDate(2026, 3, 31)), QStringList{u"张三:生日快乐"_s});
        QCOMPARE(descriptions(QDate(2025, 2, 1), QDate(2025, 2, 28)), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestScheduleStore)
#include "test_schedule_store.moc"
