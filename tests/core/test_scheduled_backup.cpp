/*
 * Checks the automatic backup from its settings file to the moved archive. A table of Autoback.ini
 * contents and times goes through ScheduledBackup and is held against the decision it gives; other
 * cases follow one schedule over several days, switch it off, and run the folder backup to
 * success, a failed move and a failed archive. The tests read and write inside a
 * TempProgramFolder, which has to be made first. The clock and the open database outlive a test,
 * so cleanup() puts both back.
 */
#include "common/Clock.h"
#include "core/BackupArchive.h"
#include "core/Database.h"
#include "core/ScheduledBackup.h"

#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QtTest>

namespace {

// A null last leaves out the [LastBackup] section; an empty one that is not null would write
// LastTime without a value.
QByteArray ini(bool on, bool toFolder, int day, int hour, const QByteArray &last)
{
    QByteArray text = "[IsAuto]\nIsNeedAuto=" + QByteArray(on ? "1" : "0") + "\nIsNeedAutoHD="
        + QByteArray(toFolder ? "1" : "0") + "\n[AutoBackup]\nAutoDay=" + QByteArray::number(day)
        + "\nAutoTime=" + QByteArray::number(hour) + "\n";
    if (!last.isNull())
        text += "[LastBackup]\nLastTime=" + last + "\n";
    return text;
}

// 2024-05-06 is a Monday.
QDateTime at(int day, int hour, int minute)
{
    // The weekday rows rest on the fixed month: day 7 is a Tuesday, 8 a Wednesday, 12 a Sunday.
    return QDateTime(QDate(2024, 5, day), QTime(hour, minute));
}

using Action = ScheduledBackup::Action;

} // namespace

// QFETCH needs the enum as a metatype, and the macro has to stand outside the namespace.
Q_DECLARE_METATYPE(ScheduledBackup::Action)

class TestScheduledBackup : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        // Runs after a failed test too, where lines at the test's own end would be skipped.
        Clock::reset();
        Database::closeAll();
    }

    void decisionTable_data()
    {
        QTest::addColumn<QByteArray>("file"); // empty: no Autoback.ini
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("timerOn");
        QTest::addColumn<Action>("action");

        const QByteArray yesterday = "2024-5-6 3:10:00";
        QTest::newRow("no file") << QByteArray() << at(7, 9, 10) << false << Action::StopTimer;
        QTest::newRow("switched off") << ini(false, true, 0, 3, yesterday) << at(7, 9, 10) << false << Action::StopTimer;
        QTest::newRow("by mail") << ini(true, false, 0, 3, yesterday) << at(7, 9, 10) << true << Action::Run;
        QTest::newRow("before the hour") << ini(true, true, 0, 3, yesterday) << at(7, 2, 50) << true << Action::Wait;
        QTest::newRow("last yesterday, now after the hour") << ini(true, true, 0, 3, yesterday) << at(7, 9, 10) << true
                                                            << Action::Run;
        // A backup at 2:00 lies before today's 3:00, so at 3:10 one is still due. In the next row
        // 3:05 lies after it and counts as today's.
        QTest::newRow("last today before the hour") << ini(true, true, 0, 3, "2024-5-7 2:00:00") << at(7, 3, 10) << true
                                                    << Action::Run;
        QTest::newRow("done today") << ini(true, true, 0, 3, "2024-5-7 3:05:00") << at(7, 23, 50) << true
                                    << Action::Wait;
        // AutoDay 3 is Wednesday, counted from Monday as 1, so Tuesday waits although the last
        // backup is a day old. The 0 used above means daily.
        QTest::newRow("Wednesday on a Tuesday") << ini(true, true, 3, 3, yesterday) << at(7, 9, 10) << true
                                                << Action::Wait;
        QTest::newRow("Wednesday on a Wednesday") << ini(true, true, 3, 3, yesterday) << at(8, 9, 10) << true
                                                  << Action::Run;
        QTest::newRow("Sunday is 7") << ini(true, true, 7, 0, yesterday) << at(12, 0, 10) << true << Action::Run;
        QTest::newRow("day out of range is every day") << ini(true, true, 9, 3, yesterday) << at(7, 9, 10) << true
                                                       << Action::Run;
        QTest::newRow("unreadable last time") << ini(true, true, 0, 3, "gestern") << at(7, 9, 10) << true
                                              << Action::Run;
        // Without a last time nothing holds the backup back, and 3:00 sharp already counts as the
        // hour reached.
        QTest::newRow("no last time") << ini(true, true, 0, 3, QByteArray()) << at(7, 3, 0) << true << Action::Run;
    }
    void decisionTable()
    {
        QFETCH(QByteArray, file);
        QFETCH(QDateTime, now);
        QFETCH(bool, timerOn);
        QFETCH(Action, action);
        TempProgramFolder folder;
        if (!file.isEmpty())
            folder.write(QStringLiteral("Autoback.ini"), file);
        ScheduledBackup schedule;
        QCOMPARE(schedule.load(), timerOn);
        QCOMPARE(schedule.decide(now), action);
    }

    // Left open for days, the program still makes each day's backup.
    void runsAgainOnLaterDays()
    {
        TempProgramFolder folder;
        folder.write(QStringLiteral("Autoback.ini"), ini(true, true, 3, 3, "2024-5-1 3:10:00"));
        ScheduledBackup schedule;
        QVERIFY(schedule.load());
        QCOMPARE(schedule.decide(at(7, 9, 10)), Action::Wait); // Tuesday
        QCOMPARE(schedule.decide(at(8, 2, 50)), Action::Wait);
        QCOMPARE(schedule.decide(at(8, 3, 0)), Action::Run);
        // Without this record the check at 3:10 would say Run again, as the last backup would
        // still be that of 1 May.
        QVERIFY(schedule.recordSuccess(at(8, 3, 0)));
        QCOMPARE(schedule.decide(at(8, 3, 10)), Action::Wait);
        QCOMPARE(schedule.decide(at(15, 3, 0)), Action::Run); // the next Wednesday

        // A second object reads the file afresh, so the time must have reached the disk and not
        // just the first object.
        ScheduledBackup reloaded;
        QVERIFY(reloaded.load());
        QCOMPARE(reloaded.lastTime(), at(8, 3, 0));
        QVERIFY(folder.read(QStringLiteral("Autoback.ini")).contains("LastTime=2024-5-8 3:00:00"));
    }

    void switchingOffKeepsTheOtherKeys()
    {
        TempProgramFolder folder;
        QVERIFY(AutoBackupSettings::writeOn(true, 2, 5));
        QVERIFY(AutoBackupSettings::writeOff());
        const QByteArray text = folder.read(QStringLiteral("Autoback.ini"));
        QVERIFY(text.contains("IsNeedAuto=0"));
        QVERIFY(text.contains("IsNeedAutoHD=1"));
        const AutoBackupSettings settings = AutoBackupSettings::read();
        QVERIFY(!settings.isNeedAuto);
        QVERIFY(settings.isNeedAutoHD);
        QCOMPARE(settings.autoDay, 2);
        QCOMPARE(settings.autoTime, 5);
        // No backup has been recorded here, so the last time is the default.
        QCOMPARE(settings.lastTime, AutoBackupSettings::defaultLastTime());
    }

    void backupGoesIntoTheBackupFolder()
    {
        TempProgramFolder folder;
        const QString db = databaseFromTemplate(folder);
        QVERIFY(Database::open(db));
        QVERIFY(QDir().mkpath(folder.file(QStringLiteral("Data"))));
        folder.write(QStringLiteral("Data/说明.txt"), "x");
        const QString target = folder.file(QStringLiteral("备份"));
        QVERIFY(QDir().mkpath(target));
        // The spaces before the path and the line end after it must be stripped, or the target
        // folder would not be found.
        folder.write(QStringLiteral("BackDir.ini"), "  " + target.toUtf8() + "\r\n");
        Clock::setFixed(at(7, 9, 10));

        QCOMPARE(ScheduledBackup::runToFolder(QStringLiteral("张三"), db, Clock::now()), ScheduledBackup::RunResult::Done);
        // The name joins the first argument and the time as yyyyMMddHHmmss: 9:10 on 7 May 2024
        // gives 20240507091000.
        const QString moved = target + QStringLiteral("/客户资料备份(张三20240507091000)");
        QVERIFY(QFile::exists(moved));
        QVERIFY(BackupArchive::entryNames(moved).contains(QStringLiteral("Data/说明.txt")));
        QVERIFY(QDir(folder.file(QStringLiteral("TEMP"))).isEmpty());
    }

    void failedMoveLeavesNoArchiveBehind()
    {
        TempProgramFolder folder;
        const QString db = databaseFromTemplate(folder);
        // This folder is not created, so the archive is built but has nowhere to go.
        folder.write(QStringLiteral("BackDir.ini"), folder.file(QStringLiteral("missing")).toUtf8());
        Clock::setFixed(at(7, 9, 10));
        QCOMPARE(ScheduledBackup::runToFolder(QStringLiteral("张三"), db, Clock::now()),
                 ScheduledBackup::RunResult::MoveFailed);
        QVERIFY(QDir(folder.file(QStringLiteral("TEMP"))).isEmpty());
    }

    void failedArchiveIsReported()
    {
        TempProgramFolder folder;
        // No database file was put into the folder, so the run already ends at the archive, before
        // a move.
        QCOMPARE(ScheduledBackup::runToFolder(QStringLiteral("张三"), folder.file(QStringLiteral("RovirUVU.mdb")), at(7, 9, 10)),
                 ScheduledBackup::RunResult::ZipFailed);
    }
};

QTEST_GUILESS_MAIN(TestScheduledBackup)
#include "test_scheduled_backup.moc"
