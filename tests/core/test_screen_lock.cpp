/*
 * Checks when the screen locks by itself, how the lock settings are read and saved, and what
 * unlocking restores. Nothing waits for real time: a test moves a fake clock forward, then calls
 * tmrIdleTimer() itself as the timer would, and that call returns true only when it locks. The
 * clock has to be attached before settings are applied or time is passed, so that idle time is
 * measured on the fake clock from the start.
 */
#include "core/ScreenLock.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QtTest>

// An idle clock the test moves by hand.
struct ManualTime {
    qint64 ms = 0;
    void attach(ScreenLock &lock)
    {
        // The lambda holds a pointer to this object, so it must stay in place for as long as the
        // lock reads the time.
        lock.idleClock()->setTimeSource([this] { return ms; });
    }
    // Widening before the multiplication keeps large steps from overflowing int, which would
    // happen above 2147483 seconds.
    void pass(int seconds) { ms += qint64(seconds) * 1000; }
};

class TestScreenLock : public QObject
{
    Q_OBJECT
private slots:
    void loadLockSettings_data()
    {
        QTest::addColumn<QByteArray>("ini"); // empty: no file
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("timer");
        QTest::newRow("no file keeps the limit") << QByteArray() << 1234 << false;
        // Minutes become seconds: 5 * 60 = 300.
        QTest::newRow("five minutes") << QByteArray("[IsLock]\r\nIsNeedLock=1\r\n[AutoLock]\r\nAutoMin=5\r\n") << 300 << true;
        // Switched off, the stored 5 minutes are ignored and the limit becomes 360000 seconds.
        QTest::newRow("switched off") << QByteArray("[IsLock]\r\nIsNeedLock=0\r\n[AutoLock]\r\nAutoMin=5\r\n") << 360000 << false;
        // With the lock on, missing or unreadable minutes fall back to 60 seconds.
        QTest::newRow("minutes missing") << QByteArray("[IsLock]\r\nIsNeedLock=1\r\n") << 60 << true;
        QTest::newRow("minutes not a number") << QByteArray("[IsLock]\r\nIsNeedLock=1\r\n[AutoLock]\r\nAutoMin=x\r\n") << 60 << true;
        QTest::newRow("flag not a number") << QByteArray("[IsLock]\r\nIsNeedLock=yes\r\n[AutoLock]\r\nAutoMin=5\r\n") << 360000 << false;
    }
    void loadLockSettings()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, limit);
        QFETCH(bool, timer);
        TempProgramFolder folder;
        if (!ini.isEmpty())
            folder.write(QStringLiteral("AutoLock.ini"), ini);
        ScreenLock lock;
        // A value no other row expects, so a limit left untouched can be told from one that was
        // set.
        lock.setIdleLimit(1234);
        // Started beforehand, so the rows expecting false prove that loading stops a running
        // timer.
        lock.tmrIdle()->start();
        lock.loadLockSettings();
        QCOMPARE(lock.idleLimit(), limit);
        QCOMPARE(lock.isTimerOn(), timer);
        QCOMPARE(lock.tmrIdle()->interval(), 70000);
    }

    void savingKeepsTheMinutesWhenSwitchedOff()
    {
        TempProgramFolder folder;
        QVERIFY(LockSettings::save(true, 7));
        LockSettings read = LockSettings::load();
        QVERIFY(read.fileExists);
        QVERIFY(read.isNeedLock);
        QCOMPARE(read.autoMin, 7);
        // The 99 must not reach the file: switching off keeps the stored 7.
        QVERIFY(LockSettings::save(false, 99));
        read = LockSettings::load();
        QVERIFY(!read.isNeedLock);
        QCOMPARE(read.autoMin, 7);
    }

    void locksAtTheFirstTickAfterTheLimit()
    {
        TempProgramFolder folder;
        LockSettings settings{true, true, 5};
        ScreenLock lock;
        ManualTime time;
        time.attach(lock);
        lock.apply(settings);
        time.pass(290);
        QVERIFY(!lock.tmrIdleTimer());
        time.pass(10); // exactly the limit: not yet
        QVERIFY(!lock.tmrIdleTimer());
        // Now 370 seconds idle against a limit of 300, one 70-second timer interval after the last
        // check.
        time.pass(70);
        QSignalSpy locked(&lock, &ScreenLock::lockedChanged);
        QVERIFY(lock.tmrIdleTimer());
        QVERIFY(lock.isLocked());
        QVERIFY(!lock.isTimerOn());
        QCOMPARE(locked.count(), 1);
        QVERIFY(!lock.tmrIdleTimer()); // a late tick while locked changes nothing
        QCOMPARE(locked.count(), 1);
    }

    void inputResetsTheIdleTime()
    {
        ScreenLock lock;
        ManualTime time;
        time.attach(lock);
        lock.idleClock()->watchApplication();
        lock.apply({true, true, 1});
        time.pass(59);
        QObject target;
        QEvent move(QEvent::MouseMove);
        QCoreApplication::sendEvent(&target, &move);
        time.pass(59);
        // 118 seconds have passed in all, beyond the 60-second limit, but only 59 since the mouse
        // move.
        QCOMPARE(lock.idleClock()->getIdleSeconds(), 59);
        QVERIFY(!lock.tmrIdleTimer());
        QEvent paint(QEvent::Timer); // not input
        QCoreApplication::sendEvent(&target, &paint);
        // Idle is now 61 seconds. Had the timer event counted as input, it would be 2 and the next
        // check would fail.
        time.pass(2);
        QVERIFY(lock.tmrIdleTimer());
    }

    // After the unlock the timer is as the lock found it: on after an idle lock, and after a
    // lock by the menu as it was then.
    void unlockRestoresTheTimer_data()
    {
        QTest::addColumn<bool>("autoLock");
        QTest::addColumn<bool>("byTimer");
        QTest::addColumn<bool>("timerAfter");
        QTest::newRow("menu, automatic lock off") << false << false << false;
        QTest::newRow("menu, automatic lock on") << true << false << true;
        QTest::newRow("idle timer") << true << true << true;
    }
    void unlockRestoresTheTimer()
    {
        QFETCH(bool, autoLock);
        QFETCH(bool, byTimer);
        QFETCH(bool, timerAfter);
        ScreenLock lock;
        ManualTime time;
        time.attach(lock);
        lock.apply({true, autoLock, 2});
        if (byTimer) {
            // 200 seconds exceed the limit of 2 * 60 = 120.
            time.pass(200);
            QVERIFY(lock.tmrIdleTimer());
        } else {
            lock.lockNow();
        }
        QVERIFY(lock.isLocked());
        QVERIFY(!lock.isTimerOn());
        lock.unlock();
        QVERIFY(!lock.isLocked());
        QCOMPARE(lock.isTimerOn(), timerAfter);
        // The idle time counts from the unlock, not from before the lock.
        QVERIFY(!lock.tmrIdleTimer());
    }

    void noSettingsFileNeverLocksByItselfButByTheMenu()
    {
        TempProgramFolder folder;
        ScreenLock lock;
        ManualTime time;
        time.attach(lock);
        lock.loadLockSettings();
        QVERIFY(!lock.isTimerOn());
        time.pass(100000);
        QVERIFY(!lock.tmrIdleTimer());
        lock.lockNow();
        QVERIFY(lock.isLocked());
    }
};

// Supplies the QCoreApplication, without a GUI, that sendEvent and the application-wide input
// watch depend on.
QTEST_GUILESS_MAIN(TestScreenLock)
#include "test_screen_lock.moc"
