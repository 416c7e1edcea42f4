/*
 * Steps the reminder engine through time by hand: a test writes events into a temporary schedule
 * database, fixes the clock, calls tick and looks at the alerted signal and the notice list. The
 * clock has to be set before each tick, as the tick judges what is due by it. Snoozing, clearing
 * and replacing a reminder are checked by what the list holds afterwards and by when the reminder
 * returns.
 */
#include "common/Clock.h"
#include "customers/AlarmEngine.h"
#include "customers/ScheduleStore.h"

#include "ScheduleFixture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestAlarmEngine : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TempProgramFolder> m_folder;
    QSqlDatabase m_db;

    // A birthday on 3 March, alarm two days ahead: due 1 March 00:00.
    QString addBirthday(const QString &key = u"12"_s)
    {
        // The first argument of DoMyEvent ends up in UserField0 and the key in UserField1, which
        // is how the lookup below finds the record again. An empty string comes back if the write
        // or the lookup fails.
        ScheduleStore store(m_db);
        if (!store.DoMyEvent(u"2"_s, key, u"张三:生日快乐[公历1990-03-03]"_s, u"生日快乐！"_s, QString(),
                             at("2025-03-03 00:01"), at("2025-03-03 00:30"), true, 2))
            return {};
        return Sql::value(m_db, u"SELECT RecordID FROM Events WHERE UserField1 = ? AND UserField0 = '2'"_s, {key})
            .valueOr({})
            .toString();
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TempProgramFolder>();
        m_db = openSchedule(*m_folder);
        QVERIFY(m_db.isOpen());
    }
    void cleanup()
    {
        Clock::reset();
        // The handle is dropped before the connections are closed, and they are closed before the
        // folder with the database goes. A copy still held here would keep its connection in use.
        m_db = {};
        Database::closeAll();
        m_folder.reset();
    }

    void alertsAtTheAlarmMinute()
    {
        const QString id = addBirthday();
        AlarmEngine engine;
        QSignalSpy alerted(&engine, &AlarmEngine::alerted);
        // One minute before the alarm nothing may show, which together with the next step pins the
        // exact minute.
        Clock::setFixed(at("2025-02-28 23:59"));
        engine.tick();
        QCOMPARE(alerted.count(), 0);
        QVERIFY(engine.noticeList().isEmpty());

        // Two days before 3 March 00:00, although addBirthday passes 00:01 as the start.
        Clock::setFixed(at("2025-03-01 00:00"));
        engine.tick();
        QCOMPARE(alerted.count(), 1);
        QCOMPARE(engine.noticeList(), QStringList{id});
        // Still due a minute later: alerted again, listed once.
        Clock::setFixed(at("2025-03-01 00:01"));
        engine.tick();
        QCOMPARE(alerted.count(), 2);
        QCOMPARE(engine.noticeList(), QStringList{id});
    }

    void obstaclesHoldTheReminderBack_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("paused") << true << false;
        QTest::newRow("obstacle") << false << true;
    }
    void obstaclesHoldTheReminderBack()
    {
        QFETCH(bool, paused);
        QFETCH(bool, blocked);
        const QString id = addBirthday();
        AlarmEngine engine;
        bool obstacle = blocked;
        // Captured by reference, so the test can lift the obstacle later by changing the variable
        // without installing a new function.
        engine.setObstacle([&obstacle] { return obstacle; });
        engine.setPauseAlert(paused ? 1 : 0);
        QSignalSpy alerted(&engine, &AlarmEngine::alerted);
        Clock::setFixed(at("2025-03-01 09:00"));
        engine.tick();
        QCOMPARE(alerted.count(), 0);
        QVERIFY(engine.noticeList().isEmpty());

        // Both hindrances are lifted whichever row is running. The reminder was held back, not
        // lost, so the next tick must bring it.
        engine.setPauseAlert(0);
        obstacle = false;
        Clock::setFixed(at("2025-03-01 09:01"));
        engine.tick();
        QCOMPARE(alerted.count(), 1);
        QCOMPARE(engine.noticeList(), QStringList{id});
    }

    void snoozedComesBackAfterItsTime()
    {
        const QString id = addBirthday();
        AlarmEngine engine;
        Clock::setFixed(at("2025-03-01 09:00"));
        engine.tick();
        // Snoozed from 09:00 for two hours, so it is due again at 11:00; 10:59 and 11:00 below
        // test both sides of that. It leaves the list at once, without a tick.
        QVERIFY(engine.calcSnooze(id, Clock::now().addSecs(2 * 3600)));
        QVERIFY(engine.noticeList().isEmpty());

        // Created after the first tick so that only the return is counted.
        QSignalSpy alerted(&engine, &AlarmEngine::alerted);
        Clock::setFixed(at("2025-03-01 10:59"));
        engine.tick();
        QCOMPARE(alerted.count(), 0);
        Clock::setFixed(at("2025-03-01 11:00"));
        engine.tick();
        QCOMPARE(alerted.count(), 1);
        QCOMPARE(engine.noticeList(), QStringList{id});
    }

    void clearedYearlyReminderWaitsForNextYear()
    {
        const QString id = addBirthday();
        AlarmEngine engine;
        Clock::setFixed(at("2025-03-01 09:00"));
        engine.tick();
        QVERIFY(engine.ToDeleteEvent(id));
        QVERIFY(engine.noticeList().isEmpty());
        // The birthday itself, still after the alarm time: a cleared reminder must stay away until
        // next year's alarm on 1 March 2026.
        Clock::setFixed(at("2025-03-03 09:00"));
        engine.tick();
        QVERIFY(engine.noticeList().isEmpty());
        Clock::setFixed(at("2026-03-01 00:00"));
        engine.tick();
        QCOMPARE(engine.noticeList(), QStringList{id});
    }

    // Whatever dates the schedule window shows, every due reminder comes, except one-time
    // events long over.
    void dueWhateverTheViewsShow_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<bool>("due");
        // Now is 2025-03-01 09:00.
        QTest::newRow("follow-up today") << at("2025-03-01 09:10") << 0 << true;
        QTest::newRow("follow-up not yet") << at("2025-03-01 09:20") << 0 << false;
        // The age limit for one-time events lies between this row and the next. The last row is
        // far older and still due because its repeat code is not 0.
        QTest::newRow("ended 30 days ago") << at("2025-01-30 10:00") << 0 << true;
        QTest::newRow("ended 32 days ago") << at("2025-01-28 10:00") << 0 << false;
        QTest::newRow("repeating, long ago") << at("2024-01-28 10:00") << 1 << true;
    }
    void dueWhateverTheViewsShow()
    {
        QFETCH(QDateTime, start);
        QFETCH(int, repeat);
        QFETCH(bool, due);
        ScheduleEvent e;
        e.start = start;
        e.end = start.addSecs(1800);
        e.alarmSet = true;
        e.alarmAdvance = 15;
        e.repeatCode = repeat;
        e.description = u"回访"_s;
        // Saving also fills in e.recordId, which the final check needs.
        QVERIFY(ScheduleStore(m_db).saveEvent(e));
        AlarmEngine engine;
        Clock::setFixed(at("2025-03-01 09:00"));
        engine.tick();
        QCOMPARE(engine.noticeList().contains(QString::number(e.recordId)), due);
    }

    void longAdvancesAreFound()
    {
        AlarmEngine engine;
        Clock::setFixed(at("2025-03-01 09:00"));
        // Lets the engine look at the schedule once while it is empty, so the event below is news
        // to it.
        engine.tick();
        // Written after the engine looked: an advance of 20 days.
        ScheduleStore store(m_db);
        // 20 March less 20 days is 28 February, so the reminder is already due at the unchanged
        // clock time.
        QVERIFY(store.DoMyEvent(u"2"_s, u"5"_s, u"李四:生日快乐"_s, QString(), QString(), at("2025-03-20 00:01"),
                                at("2025-03-20 00:30"), true, 20));
        engine.tick();
        QCOMPARE(engine.noticeList().size(), 1);
    }

    // Replacing a reminder never shows anything by itself; the replaced one leaves the list.
    void replacingAReminderStaysQuiet()
    {
        const QString first = addBirthday(u"12"_s);
        const QString other = addBirthday(u"13"_s);
        AlarmEngine engine;
        Clock::setFixed(at("2025-03-01 09:00"));
        engine.tick();
        QCOMPARE(engine.noticeList().size(), 2);

        QSignalSpy alerted(&engine, &AlarmEngine::alerted);
        ScheduleStore store(m_db);
        // Same kind and key as the first reminder, so it takes that one's place. Its own alarm
        // falls in March 2026 and is not due yet.
        QVERIFY(store.DoMyEvent(u"2"_s, u"12"_s, u"张三:生日快乐"_s, QString(), QString(), at("2026-03-03 00:01"),
                                at("2026-03-03 00:30"), true, 2));
        // No tick has run since the replacement, so neither a new alert nor the old entry may
        // appear.
        QCOMPARE(alerted.count(), 0);
        QList<int> listed;
        for (const ScheduleEvent &e : engine.noticeEvents())
            listed << e.recordId;
        QCOMPARE(listed, QList<int>{other.toInt()});
        QCOMPARE(engine.noticeList(), QStringList{other});
        QVERIFY(first != other);
    }
};

QTEST_GUILESS_MAIN(TestAlarmEngine)
#include "test_alarm_engine.moc"
