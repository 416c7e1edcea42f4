/*
 * Tests the reminder that asks for a version check after 100 days, the comparison of version
 * numbers, the check that fetches ver.ini, and the preparation of the updater's folder. The
 * database and files live in a temporary program folder and the server runs on the loopback. A
 * test of VersionCheck stores the address in updateUrl, attaches its spies, calls start() and then
 * looks at the finished signal. The network probe and the clock are shared by the whole process,
 * so a test that changes them must not leave them changed for the next.
 */
#include "core/AppIdentity.h"
#include "core/Database.h"
#include "core/Sql.h"
#include "core/VersionCheck.h"
#include "common/Clock.h"

#include "LocalHttpServer.h"
#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

// Lets an Outcome travel inside a QVariant, which the outcome column of check_data() and the
// value<>() calls on spied signal arguments rely on.
Q_DECLARE_METATYPE(VersionCheck::Outcome)

class TestVersionCheck : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // QSignalSpy keeps signal arguments as QVariants, so the type is registered before the
        // first spy is attached.
        qRegisterMetaType<VersionCheck::Outcome>();
        // A probe that reports a network keeps the results independent of the machine's own
        // connection. noNetwork() swaps it for a moment and sets this one again.
        VersionCheck::setNetworkProbe([] { return true; });
    }
    void cleanup()
    {
        // QtTest calls cleanup() after each data row, also when a failed comparison has left the
        // test early, so no open database or fixed clock reaches the next row.
        Database::closeAll();
        Clock::reset();
    }

    void storedDateForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        const QDate day(2024, 2, 10);
        // The accepted forms have a four-digit year, one or two digits for month and day, and a
        // dash, slash or dot between them. A time may follow after blanks and is dropped from the
        // result.
        QTest::newRow("dashes") << "2024-2-10" << day;
        QTest::newRow("slashes, two digits, blanks") << " 2024/02/10 " << day;
        QTest::newRow("dots") << "2024.2.10" << day;
        QTest::newRow("with time") << "2024-2-10 9:05" << day;
        QTest::newRow("with seconds") << "2024-02-10  09:05:33" << day;
        // Each text breaks one rule, such as month 13, a two-digit year, a three-digit day, an
        // hour without minutes or a colon with no seconds after it. The expected result is a null
        // QDate. The text is also the name of its row.
        for (const char *bad : {"2024-13-40", "24-2-10", "2024-2", "2024-2-100", "2024-2-10T09:05", "2024-2-10 9",
                                "2024-2-10 9:5", "2024-2-10 9:05:", "2024-2-10 9:05:33x", "2024-2-10x", ""})
            QTest::newRow(bad) << QString::fromLatin1(bad) << QDate();
    }
    void storedDateForms()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(VersionReminder::parseDate(text), date);
    }

    void reminder_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("after");
        const QDate today(2024, 5, 20);
        // This enum is not declared as a metatype here, so the table carries it as an int and
        // reminder() converts the other side too.
        const auto outcome = [](VersionReminder::Outcome o) { return int(o); };
        // A null variant stands for a column that was never filled, as opposed to the string of
        // blanks in the next row. Both lead to StartClock.
        QTest::newRow("never checked") << QVariant(QMetaType::fromType<QString>()) << outcome(VersionReminder::Outcome::StartClock) << QStringLiteral("2024-5-20");
        QTest::newRow("blank") << QVariant(QStringLiteral("  ")) << outcome(VersionReminder::Outcome::StartClock) << QStringLiteral("2024-5-20");
        QTest::newRow("not a date") << QVariant(QStringLiteral("2024-13-40")) << outcome(VersionReminder::Outcome::StartClock) << QStringLiteral("2024-5-20");
        const QString ninetyNine = today.addDays(-99).toString(QStringLiteral("yyyy-MM-dd"));
        // One day short of the limit nothing may be written: the column must still hold 2024-02-11
        // with its zero, while a date stored by the program has no padding, as in 2024-5-20.
        QTest::newRow("99 days") << QVariant(ninetyNine) << outcome(VersionReminder::Outcome::NotDue) << ninetyNine;
        QTest::newRow("100 days") << QVariant(today.addDays(-100).toString(QStringLiteral("yyyy-MM-dd")))
                                  << outcome(VersionReminder::Outcome::Ask) << QStringLiteral("2024-5-20");
        // From 2024-02-10 to 2024-05-20 there are 19 + 31 + 30 + 20 = 100 days, February having 29
        // days that year, so this row sits exactly on the limit.
        QTest::newRow("100 days, slashes, blanks") << QVariant(QStringLiteral(" 2024/2/10 "))
                                                   << outcome(VersionReminder::Outcome::Ask) << QStringLiteral("2024-5-20");
    }
    void reminder()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, outcome);
        QFETCH(QString, after);
        TempProgramFolder folder;
        QVERIFY(Database::open(databaseFromTemplate(folder)));
        QVERIFY(Sql::exec(QStringLiteral("UPDATE s_DBInfo SET UserDefField1 = ?"), {stored}));
        // The clock must be fixed before check() runs, because the day count is taken against this
        // date.
        Clock::setFixed(QDateTime(QDate(2024, 5, 20), QTime(9, 0)));
        const VersionReminder reminder = VersionReminder::check();
        QCOMPARE(int(reminder.outcome), outcome);
        if (reminder.outcome == VersionReminder::Outcome::StartClock) {
            // The check only reads; its caller starts the clock.
            QCOMPARE(Sql::scalar(QStringLiteral("SELECT UserDefField1 FROM s_DBInfo")), stored);
            QVERIFY(VersionReminder::storeToday());
        }
        // In the Ask rows storeToday() has not been called, yet today's date is expected here:
        // check() itself moves the date forward before the user has answered. A caller that stores
        // it again is not needed there.
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT UserDefField1 FROM s_DBInfo")).toString(), after);
        if (reminder.outcome == VersionReminder::Outcome::Ask) {
            QCOMPARE(reminder.days, 100);
            // The question quotes the stored text as it was typed, only trimmed: " 2024/2/10 "
            // appears as 2024/2/10, not in the program's own date form.
            QCOMPARE(reminder.question(), QStringLiteral("您上次检查新版本的时间为：") + stored.toString().trimmed()
                                              + QStringLiteral("\n距今天已有 100 天\n现在检查新版本？"));
        }
    }

    void reminderWithoutInfoRow()
    {
        TempProgramFolder folder;
        QVERIFY(Database::open(databaseFromTemplate(folder)));
        // An empty table is told apart from a row whose field is null: the former gives NoInfoRow,
        // the latter StartClock.
        QVERIFY(Sql::exec(QStringLiteral("DELETE FROM s_DBInfo")));
        QCOMPARE(VersionReminder::check().outcome, VersionReminder::Outcome::NoInfoRow);
    }

    void compare_data()
    {
        QTest::addColumn<QString>("published");
        QTest::addColumn<int>("result");
        // The rows are compared with getVersion(), so they hold only while the program's version
        // is 3.4.3. Versions are not ordered: 3.4.2 is Different just like 3.5.0, and a trimmed
        // "0" means that the server is being updated.
        QTest::newRow("same") << QStringLiteral("3.4.3") << int(PublishedVersion::Same);
        QTest::newRow("same with blanks") << QStringLiteral(" 3.4.3\t") << int(PublishedVersion::Same);
        QTest::newRow("older counts as different") << QStringLiteral("3.4.2") << int(PublishedVersion::Different);
        QTest::newRow("newer") << QStringLiteral("3.5.0") << int(PublishedVersion::Different);
        QTest::newRow("server updating") << QStringLiteral(" 0 ") << int(PublishedVersion::ServerUpdating);
    }
    void compare()
    {
        QFETCH(QString, published);
        QFETCH(int, result);
        QCOMPARE(int(comparePublishedVersion(published, getVersion())), result);
    }

    // The check against a real HTTP server on the loopback.
    void check_data()
    {
        QTest::addColumn<QByteArray>("verIni"); // empty: the server has no ver.ini
        QTest::addColumn<bool>("updateFolder");
        QTest::addColumn<VersionCheck::Outcome>("outcome");
        // The rows also fix how ver.ini is parsed: CRLF or LF line ends, blanks around the value,
        // and section and key in either case. A VersionNo under another section does not count and
        // gives NoVersion.
        QTest::newRow("same version") << QByteArray("[VersionInfo]\r\nVersionNo=3.4.3\r\n") << true << VersionCheck::Outcome::SameVersion;
        QTest::newRow("same, blanks") << QByteArray("[VersionInfo]\r\nVersionNo= 3.4.3 \r\n") << true << VersionCheck::Outcome::SameVersion;
        QTest::newRow("server updating") << QByteArray("[versioninfo]\nversionno=0\n") << true << VersionCheck::Outcome::ServerUpdating;
        QTest::newRow("older") << QByteArray("[VersionInfo]\r\nVersionNo=3.4.2\r\n") << true << VersionCheck::Outcome::NewVersion;
        QTest::newRow("newer, no update folder") << QByteArray("[VersionInfo]\r\nVersionNo=3.5\r\n") << false << VersionCheck::Outcome::NoUpdateFolder;
        QTest::newRow("no version key") << QByteArray("[Other]\r\nVersionNo=3.5\r\n") << true << VersionCheck::Outcome::NoVersion;
        QTest::newRow("404") << QByteArray() << true << VersionCheck::Outcome::DownloadFailed;
    }
    void check()
    {
        QFETCH(QByteArray, verIni);
        QFETCH(bool, updateFolder);
        QFETCH(VersionCheck::Outcome, outcome);
        TempProgramFolder folder;
        if (updateFolder)
            QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("update")));
        LocalHttpServer server;
        if (!verIni.isEmpty())
            server.serve("/upd/ver.ini", verIni);
        openRegistry()->setValue(QStringLiteral("updateUrl"), server.url(QStringLiteral("/upd/")));

        VersionCheck check;
        // The spies must be attached before start(), since a check can finish inside that call, as
        // noNetwork() shows.
        QSignalSpy lines(&check, &VersionCheck::lineAdded);
        QSignalSpy finished(&check, &VersionCheck::finished);
        check.start();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().value<VersionCheck::Outcome>(), outcome);
        // One request is expected whatever the outcome, so a 404 is not followed by a second try.
        QCOMPARE(server.paths(), QList<QByteArray>{"/upd/ver.ini"});
        // Three lines are reported in all the rows, the failed download included. The texts of the
        // second and third are compared below.
        QCOMPARE(lines.count(), 3);
        QCOMPARE(lines.at(1).first().toString(), QStringLiteral("正在连接服务器，检测程序版本......"));
        QCOMPARE(lines.at(2).first().toString(), QStringLiteral("目前本机程序版本：3.4.3"));
        // The downloaded copy in the program folder has to be gone by the time the check has
        // finished.
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("localver.ini"))));
    }

    void addressWithoutSlashAndStaleFile()
    {
        TempProgramFolder folder;
        // A file left by an earlier run is never taken for the answer.
        folder.write(QStringLiteral("localver.ini"), "[VersionInfo]\r\nVersionNo=3.4.3\r\n");
        LocalHttpServer server;
        // The address has no slash at its end, and the path expected below shows that the check
        // adds it. The server offers no ver.ini, so SameVersion could only come from the old local
        // file, which holds 3.4.3.
        openRegistry()->setValue(QStringLiteral("updateUrl"), server.url(QStringLiteral("/upd")));
        VersionCheck check;
        QSignalSpy finished(&check, &VersionCheck::finished);
        check.start();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().value<VersionCheck::Outcome>(), VersionCheck::Outcome::DownloadFailed);
        QCOMPARE(server.paths(), QList<QByteArray>{"/upd/ver.ini"});
    }

    void serverDown()
    {
        TempProgramFolder folder;
        quint16 port;
        {
            // This server exists only to obtain a port number. Once the block ends nobody listens
            // there, and the connection fails.
            LocalHttpServer closed;
            port = closed.port();
        }
        openRegistry()->setValue(QStringLiteral("updateUrl"), QStringLiteral("http://127.0.0.1:%1/").arg(port));
        VersionCheck check;
        QSignalSpy finished(&check, &VersionCheck::finished);
        check.start();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().value<VersionCheck::Outcome>(), VersionCheck::Outcome::DownloadFailed);
    }

    void stopDuringTheDownload()
    {
        TempProgramFolder folder;
        LocalHttpServer server;
        server.stall("/ver.ini");
        openRegistry()->setValue(QStringLiteral("updateUrl"), server.url(QStringLiteral("/")));
        VersionCheck check;
        QSignalSpy finished(&check, &VersionCheck::finished);
        check.start();
        // Waiting until the request has reached the server makes sure that stop() interrupts a
        // download under way and not one that has yet to begin.
        QTRY_COMPARE(server.requests(), 1);
        QVERIFY(check.isRunning());
        check.stop();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().value<VersionCheck::Outcome>(), VersionCheck::Outcome::Stopped);
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("localver.ini"))));
    }

    void noNetwork()
    {
        TempProgramFolder folder;
        VersionCheck::setNetworkProbe([] { return false; });
        LocalHttpServer server;
        openRegistry()->setValue(QStringLiteral("updateUrl"), server.url(QStringLiteral("/")));
        VersionCheck check;
        QSignalSpy lines(&check, &VersionCheck::lineAdded);
        QSignalSpy finished(&check, &VersionCheck::finished);
        check.start();
        // Restored before the first comparison, because a failing QCOMPARE returns at once and
        // would leave later tests without a network. It also requires start() to ask the probe
        // before it returns.
        VersionCheck::setNetworkProbe([] { return true; });
        // A plain QCOMPARE, without waiting: finished has to be emitted from within start(), with
        // no line reported and no request sent.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().value<VersionCheck::Outcome>(), VersionCheck::Outcome::NoNetwork);
        QCOMPARE(lines.count(), 0);
        QCOMPARE(server.requests(), 0);
    }

    void updaterPreparation_data()
    {
        QTest::addColumn<bool>("withUpdater");
        QTest::addColumn<int>("result");
        QTest::newRow("no updater") << false << int(UpdaterLaunch::Result::NoUpdater);
        QTest::newRow("updater") << true << int(UpdaterLaunch::Result::Ready);
    }
    void updaterPreparation()
    {
        QFETCH(bool, withUpdater);
        QFETCH(int, result);
        TempProgramFolder folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("update")));
        folder.write(QStringLiteral("update/history.txt"), "old");
        folder.write(QStringLiteral("update/update.data"), "old");
        // The key named other shows that prepare() edits the existing file: title is replaced,
        // HttpPath is added from updateUrl, and unrelated keys stay.
        folder.write(QStringLiteral("update/updateconfig.ini"), "[UPDATE]\r\ntitle=old\r\nother=kept\r\n");
        if (withUpdater)
            folder.write(QStringLiteral("update/newupdate.exe"), "#!/bin/sh\n");
        openRegistry()->setValue(QStringLiteral("updateUrl"), QStringLiteral("http://127.0.0.1:9/u/"));

        const UpdaterLaunch launch = UpdaterLaunch::prepare();
        // The result differs between the two rows, but the checks below apply to both: old files
        // are removed and the configuration is written even when the updater program is missing.
        QCOMPARE(int(launch.result), result);
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("update/history.txt"))));
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("update/update.data"))));
        const QSettings config(folder.file(QStringLiteral("update/updateconfig.ini")), QSettings::IniFormat);
        QCOMPARE(config.value(QStringLiteral("UPDATE/title")).toString(), QStringLiteral("Tavoli客户关系管理系统"));
        QCOMPARE(config.value(QStringLiteral("UPDATE/HttpPath")).toString(), QStringLiteral("http://127.0.0.1:9/u/"));
        QCOMPARE(config.value(QStringLiteral("UPDATE/other")).toString(), QStringLiteral("kept"));
        if (withUpdater)
            QCOMPARE(launch.program, folder.file(QStringLiteral("update/newupdate.exe")));
    }
};

QTEST_GUILESS_MAIN(TestVersionCheck)
#include "test_version_check.moc"
