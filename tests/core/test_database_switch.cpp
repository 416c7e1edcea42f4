/*
 * Checks how a station moves between its local database and a shared one: judging a chosen path,
 * opening it, falling back to the local file when that fails, and keeping the small ini files that
 * remember the choices. The tests work in a TempProgramFolder of their own, filled with copies of
 * the template database. Database and Sql work on one live connection shared by the whole process,
 * so several tests compare its path and journal mode before and after a call. That connection is
 * closed after every test, so none inherits the last one's.
 */
#include "core/Database.h"
#include "core/DatabaseSwitch.h"
#include "core/Sql.h"

#include "LockHolder.h"
#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QDir>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QtTest>

namespace {

// A second database made from the template, marked so the test can tell the files apart.
QString sharedDatabase(const TempProgramFolder &folder, const QString &name)
{
    const QString path = folder.file(name);
    // QFile::copy overwrites nothing and makes no folders, so the name must be new and a subfolder
    // in it must exist beforehand.
    QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), path);
    // A copy takes over the permissions of its source, so write access is set here for the tests
    // that update the file.
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

QString journalMode()
{
    return Sql::scalar(QStringLiteral("PRAGMA journal_mode")).toString().toLower();
}

} // namespace

class TestDatabaseSwitch : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this slot after each test function and each data row, also when a check failed
    // halfway.
    void cleanup()
    {
        Database::closeAll();
    }

    void checkChoice_data()
    {
        QTest::addColumn<QString>("name"); // in the temporary folder; "" stays empty
        QTest::addColumn<QByteArray>("content"); // "-" no file, "db" a database
        // Held as int, so the rows cast the enum; the type here must match the one in QFETCH.
        QTest::addColumn<int>("choice");
        using C = DatabaseSwitch::Choice;
        QTest::newRow("empty") << QString() << QByteArray("-") << int(C::Empty);
        // The name says .mdb and the bytes say zip: the verdict has to come from the content, not
        // the extension.
        QTest::newRow("zip named .mdb") << QStringLiteral("a.mdb") << QByteArray("PK\x03\x04") << int(C::Archive);
        QTest::newRow("missing") << QStringLiteral("none.mdb") << QByteArray("-") << int(C::Missing);
        // This path is the temporary folder itself: it exists, but it is no file, and so counts as
        // Missing.
        QTest::newRow("a folder") << QStringLiteral(".") << QByteArray("-") << int(C::Missing);
        QTest::newRow("text file") << QStringLiteral("t.mdb") << QByteArray("hello, not a database at all") << int(C::NotDatabase);
        // Unlike "-", an empty content does create a file, of zero bytes. SQLite would accept such
        // a file as a new, empty database, so opening without an error is not enough for Ok.
        QTest::newRow("empty file") << QStringLiteral("e.mdb") << QByteArray("") << int(C::NotDatabase);
        QTest::newRow("database") << QStringLiteral("共享.mdb") << QByteArray("db") << int(C::Ok);
    }
    void checkChoice()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(int, choice);
        TempProgramFolder folder;
        // A live database is open before the check, so that the comparisons at the end can show it
        // was left alone.
        QVERIFY(Database::open(databaseFromTemplate(folder)));
        const QString live = Database::filePath();
        QString path;
        if (!name.isEmpty())
            path = folder.file(name);
        if (content == "db")
            sharedDatabase(folder, name);
        else if (content != "-")
            folder.write(name, content);

        // The blanks around the path must be ignored. In the row "empty" the argument is three
        // blanks and nothing else, and still has to give Empty.
        QCOMPARE(int(DatabaseSwitch::checkChoice(QStringLiteral("  ") + path + QStringLiteral(" "))), choice);
        // Nothing was made where nothing was, and the live connection is as it was.
        if (content == "-" && !name.isEmpty() && name != QLatin1String("."))
            QVERIFY(!QFile::exists(path));
        // The zero-byte file must stay at zero bytes: judging a file may not turn it into a
        // database.
        if (content.isEmpty())
            QCOMPARE(QFileInfo(path).size(), 0);
        QCOMPARE(Database::filePath(), live);
        QCOMPARE(journalMode(), QStringLiteral("wal"));
        // A named connection stays in Qt's process-wide list until it is removed, so none may be
        // left under this name.
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("tavoli-test-open")));
    }

    // The dialog's hint speaks of the folder: the folder stands for its RovirUVU.mdb.
    void aFolderStandsForItsDatabase()
    {
        TempProgramFolder folder;
        QVERIFY(Database::open(databaseFromTemplate(folder)));
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("共享")));
        const QString shared = sharedDatabase(folder, QStringLiteral("共享/RovirUVU.mdb"));
        const QString chosen = DatabaseSwitch::databaseFileOf(QStringLiteral(" ") + folder.file(QStringLiteral("共享")) + QStringLiteral(" "));
        // Compared in canonical form, as one file can be spelled in several ways. That form is
        // empty for a file that does not exist, so two missing files would look equal; the Ok
        // expected next rules this out.
        QCOMPARE(QFileInfo(chosen).canonicalFilePath(), QFileInfo(shared).canonicalFilePath());
        QCOMPARE(int(DatabaseSwitch::checkChoice(chosen)), int(DatabaseSwitch::Choice::Ok));
        QCOMPARE(DatabaseSwitch::databaseFileOf(shared), shared);
        // A folder without the file is a missing file, said as such.
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("空")));
        // The path is built even though no such file exists, and a slash at the end of the folder
        // is accepted. It is checkChoice that then reports the file as missing.
        const QString empty = DatabaseSwitch::databaseFileOf(folder.file(QStringLiteral("空/")));
        QVERIFY(empty.endsWith(QStringLiteral("/RovirUVU.mdb")));
        QCOMPARE(int(DatabaseSwitch::checkChoice(empty)), int(DatabaseSwitch::Choice::Missing));
    }

    // Another station's save that keeps the write lock past the wait is named as such, not
    // taken for a file that is no database.
    void anotherStationsLockIsNamed()
    {
        TempProgramFolder folder;
        QVERIFY(Database::open(databaseFromTemplate(folder)));
        const QString shared = sharedDatabase(folder, QStringLiteral("shared.mdb"));
        // Kept far below the 4000 given to LockHolder, so the check gives up waiting while the
        // lock is still held.
        Database::setBusyTimeoutOverride(200);
        // The override outlives this test unless it is reset, and a failing QVERIFY returns at
        // once; the guard resets it on every way out.
        const auto restore = qScopeGuard([] { Database::setBusyTimeoutOverride(0); });
        {
            // Lives only in this block, because the last check of the test needs the lock gone.
            LockHolder other(shared, Database::Journal::Rollback, 4000);
            // Waits for either outcome, so a holder that ends without getting the lock does not
            // use up the whole timeout; the next line then insists that the lock is held.
            QTRY_VERIFY(other.held() || other.done());
            QVERIFY(other.held());
            QCOMPARE(int(DatabaseSwitch::checkChoice(shared)), int(DatabaseSwitch::Choice::Locked));
        }
        QCOMPARE(DatabaseSwitch::choiceText(DatabaseSwitch::Choice::Locked, shared), Database::lockedText());
        QVERIFY(Database::lockedText().contains(QStringLiteral("另一个工作站锁定")));
        QCOMPARE(Database::errorText(QStringLiteral("database is locked Unable to fetch row")), Database::lockedText());
        const QString named = QDir::toNativeSeparators(Database::filePath());
        // Errors other than a lock must name the live database file, in the platform's own
        // separators, whatever the driver said.
        for (const QString &driver : {QStringLiteral("disk I/O error Unable to fetch row"), QStringLiteral("database or disk is full"),
                                      QStringLiteral("attempt to write a readonly database"), QStringLiteral("no such column: x")}) {
            const QString told = Database::errorText(driver);
            QVERIFY2(told.contains(named) && told.contains(QStringLiteral("数据库文件")), qPrintable(told));
            // Text that has already been worded passes through unchanged, so applying errorText
            // twice does not wrap the message again.
            QCOMPARE(Database::errorText(told), told);
        }
        // Once the other station has saved, the file is a sound choice again.
        QCOMPARE(int(DatabaseSwitch::checkChoice(shared)), int(DatabaseSwitch::Choice::Ok));
    }

    void testOpenLeavesASharedConnectionAlone()
    {
        TempProgramFolder folder;
        databaseFromTemplate(folder);
        const QString shared = sharedDatabase(folder, QStringLiteral("shared.mdb"));
        const QString other = sharedDatabase(folder, QStringLiteral("other.mdb"));
        QVERIFY(DatabaseSwitch::connectShared(shared));
        QVERIFY(DatabaseSwitch::testOpenDB(other));
        QCOMPARE(Database::filePath(), shared);
        // The live file itself passes without a second connection fighting over its journal.
        QVERIFY(DatabaseSwitch::testOpenDB(shared));
        // A write shows that the live connection still works; an unchanged filePath alone would
        // not prove it.
        QVERIFY(Sql::exec(QStringLiteral("UPDATE s_DBInfo SET UserDefField2 = ?"), {QStringLiteral("still here")}));
    }

    void readOnlyDatabaseIsRefused()
    {
        TempProgramFolder folder;
        const QString path = sharedDatabase(folder, QStringLiteral("ro.mdb"));
        QFile(path).setPermissions(QFile::ReadOwner);
        // A user such as root ignores the permission bits, and the test would then prove nothing.
        if (QFileInfo(path).isWritable())
            QSKIP("running as a user that can write any file");
        // A read-only file gets the same verdict as a file that is no database.
        QCOMPARE(DatabaseSwitch::checkChoice(path), DatabaseSwitch::Choice::NotDatabase);
    }

    void sqliteFileOfAnotherProgramIsRefused()
    {
        TempProgramFolder folder;
        const QString path = folder.file(QStringLiteral("foreign.mdb"));
        {
            // Opened under a name of its own, so the default connection is not replaced.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            // SQLite writes nothing to a new file until the first change. Without this table the
            // file would stay at zero bytes and only repeat the "empty file" case.
            QVERIFY(Sql::exec(db, QStringLiteral("CREATE TABLE t (x)")));
            db.close();
        }
        // Must come after the block: Qt warns that a connection is still in use while a
        // QSqlDatabase object refers to it.
        QSqlDatabase::removeDatabase(QStringLiteral("maker"));
        QCOMPARE(DatabaseSwitch::checkChoice(path), DatabaseSwitch::Choice::NotDatabase);
    }

    void switchToSharedAndBack()
    {
        TempProgramFolder folder;
        const QString local = databaseFromTemplate(folder);
        QVERIFY(Database::open(local));
        const QString shared = sharedDatabase(folder, QStringLiteral("shared.mdb"));

        QVERIFY(DatabaseSwitch::connectShared(shared));
        QCOMPARE(Database::filePath(), shared);
        QCOMPARE(Database::journal(), Database::Journal::Rollback);
        // The shared file uses a rollback journal, not WAL, which relies on shared memory and so
        // does not work between machines on a network share.
        QCOMPARE(journalMode(), QStringLiteral("delete"));
        QVERIFY(Sql::exec(QStringLiteral("UPDATE s_DBInfo SET UserDefField2 = 'shared'")));

        QVERIFY(DatabaseSwitch::connectLocal());
        QCOMPARE(Database::filePath(), local);
        QCOMPARE(journalMode(), QStringLiteral("wal"));
        // The mark was written to the shared file only; finding it here would mean that both names
        // lead to the same data.
        QVERIFY(Sql::scalar(QStringLiteral("SELECT UserDefField2 FROM s_DBInfo")).toString() != QLatin1String("shared"));
    }

    void failedSwitchFallsBackToTheLocalDatabase_data()
    {
        QTest::addColumn<QByteArray>("content"); // "-": the file vanished after the test-open
        QTest::newRow("missing") << QByteArray("-");
        QTest::newRow("not a database") << QByteArray("garbage garbage garbage garbage");
    }
    void failedSwitchFallsBackToTheLocalDatabase()
    {
        QFETCH(QByteArray, content);
        TempProgramFolder folder;
        const QString local = databaseFromTemplate(folder);
        const QString shared = sharedDatabase(folder, QStringLiteral("shared.mdb"));
        // Starts on the shared database on purpose. From the local one, the path compared below
        // would be right even if no fallback took place.
        QVERIFY(DatabaseSwitch::connectShared(shared));
        const QString target = folder.file(QStringLiteral("gone.mdb"));
        if (content != "-")
            folder.write(QStringLiteral("gone.mdb"), content);

        QVERIFY(!DatabaseSwitch::connectShared(target));
        QCOMPARE(Database::filePath(), local);
        QCOMPARE(journalMode(), QStringLiteral("wal"));
        // SQLite creates a missing file when it opens one for writing, so a failed switch must not
        // leave an empty gone.mdb behind; the garbage file, in turn, must not be deleted.
        QCOMPARE(QFile::exists(target), content != "-");
    }

    void history()
    {
        TempProgramFolder folder;
        DatabaseHistory history;
        history.load();
        QVERIFY(history.lines().isEmpty());
        history.add(QStringLiteral("/srv/共享/RovirUVU.mdb"));
        history.add(QStringLiteral("/srv/b.mdb"));
        QVERIFY(history.saveIfChanged());
        const QByteArray written = folder.read(QStringLiteral("ListDB.ini"));
        // Paths are kept in the order they were added, in UTF-8, each closed by CR LF, the last
        // one too.
        QCOMPARE(written, QByteArray("/srv/共享/RovirUVU.mdb\r\n/srv/b.mdb\r\n"));

        // A path already there leaves the file untouched; the same letters in another case
        // name another file.
        folder.write(QStringLiteral("ListDB.ini"), "/srv/共享/RovirUVU.mdb\n/srv/b.mdb\n");
        history.load();
        history.add(QStringLiteral("/srv/b.mdb"));
        QVERIFY(!history.isChanged());
        // Having nothing to save counts as success. The file was given bare LF line ends, so a
        // needless rewrite would show up as CR LF in the next comparison.
        QVERIFY(history.saveIfChanged());
        QCOMPARE(folder.read(QStringLiteral("ListDB.ini")), QByteArray("/srv/共享/RovirUVU.mdb\n/srv/b.mdb\n"));
        history.add(QStringLiteral("/SRV/B.MDB"));
        QVERIFY(history.isChanged());

        // Loading again drops the unsaved /SRV/B.MDB and brings back the two paths on disk.
        // Removing index 0 leaves /srv/b.mdb, and /srv/c.mdb goes after it.
        history.load();
        history.removeAt(0);
        history.add(QStringLiteral("/srv/c.mdb"));
        QVERIFY(history.saveIfChanged());
        QCOMPARE(folder.read(QStringLiteral("ListDB.ini")), QByteArray("/srv/b.mdb\r\n/srv/c.mdb\r\n"));
    }

    void autoOpenFlag()
    {
        TempProgramFolder folder;
        QVERIFY(!DatabaseSwitch::autoOpenAtStart());
        QVERIFY(DatabaseSwitch::setAutoOpenAtStart(true));
        QVERIFY(QFile::exists(folder.file(QStringLiteral("ChangDBFlag.ini"))));
        // The flag is the existence of the file; it has no content.
        QCOMPARE(QFileInfo(folder.file(QStringLiteral("ChangDBFlag.ini"))).size(), 0);
        // Setting the flag twice, or clearing it twice as below, succeeds just like the first
        // time.
        QVERIFY(DatabaseSwitch::setAutoOpenAtStart(true));
        QVERIFY(DatabaseSwitch::setAutoOpenAtStart(false));
        QVERIFY(!DatabaseSwitch::autoOpenAtStart());
        QVERIFY(DatabaseSwitch::setAutoOpenAtStart(false));
    }

    // The next start opens the file CurDB.ini names: the very one, whatever its name holds.
    void inUseRoundTrips_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << QStringLiteral("/srv/shop/RovirUVU.mdb");
        QTest::newRow("blanks at both ends") << QStringLiteral("  /srv/shop/RovirUVU.mdb  ");
        QTest::newRow("tab at the end") << QStringLiteral("/srv/shop/RovirUVU.mdb\t");
        QTest::newRow("line break inside") << QStringLiteral("/srv/shop\n2/RovirUVU.mdb");
        // The path itself ends in the characters that also close a line in the older form of the
        // file, so the two must stay distinguishable.
        QTest::newRow("CR LF at the end") << QStringLiteral("/srv/shop/RovirUVU.mdb\r\n");
        QTest::newRow("LF at the end") << QStringLiteral("/srv/shop/RovirUVU.mdb\n");
        QTest::newRow("Windows share") << QStringLiteral("\\\\门店PC\\共享\\RovirUVU.mdb");
        QTest::newRow("non-ASCII") << QStringLiteral("/srv/门店数据/客户资料 2026.mdb");
        // Text decoders tend to swallow a leading byte-order mark; here it is part of the name and
        // has to survive.
        QTest::newRow("byte-order mark first") << (QChar(0xFEFF) + QStringLiteral("/srv/x.mdb"));
    }
    void inUseRoundTrips()
    {
        QFETCH(QString, path);
        TempProgramFolder folder;
        QVERIFY(DatabaseSwitch::setSharedInUse(path));
        QCOMPARE(DatabaseSwitch::sharedInUse(), path);
        // An empty path means that no shared database is in use: CurDB.ini is removed, not written
        // empty.
        QVERIFY(DatabaseSwitch::setSharedInUse(QString()));
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("CurDB.ini"))));
        QCOMPARE(DatabaseSwitch::sharedInUse(), QString());
    }

    // What earlier versions wrote, one path and CR LF, reads as it did.
    void inUseOfEarlierVersions()
    {
        TempProgramFolder folder;
        folder.write(QStringLiteral("CurDB.ini"), QStringLiteral("/srv/门店/RovirUVU.mdb\r\n").toUtf8());
        // Here the CR LF is a line end and is dropped, whereas a path saved by setSharedInUse
        // keeps its own.
        QCOMPARE(DatabaseSwitch::sharedInUse(), QStringLiteral("/srv/门店/RovirUVU.mdb"));
    }
};

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestDatabaseSwitch)
#include "test_database_switch.moc"
