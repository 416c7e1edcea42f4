/*
 * Runs the database layer against real SQLite files in temporary folders: opening and journal
 * modes, the health check, bound reads and writes, transactions, worker connections and the exact
 * sum functions. A test makes its file first and then opens it through Database, whose main
 * connection is shared state that Sql calls use when no connection is passed. Closing it after
 * each test keeps one test's file out of the next. Where a file must stay untouched, its hash from
 * before is compared with the one after, and the files SQLite keeps beside it are looked for.
 */
#include "core/Database.h"
#include "core/DatabaseHealth.h"
#include "core/Sql.h"
#include "core/SqlSums.h"
#include "common/Decimal.h"

#include "LockHolder.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <limits>
#include <type_traits>
#include <utility>

namespace {

// An empty SQLite file; the database layer never creates one itself.
QString makeDatabase(const TempProgramFolder &folder, const QString &name)
{
    const QString path = folder.file(name);
    {
        // The inner scope destroys the connection object and the query before removeDatabase runs.
        // Qt warns and leaves queries unusable when a connection is removed while a copy of it is
        // still held.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                          "name TEXT COLLATE NOCASE, at TEXT, flag INTEGER, amount REAL)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("maker"));
    return path;
}

// A file as the program leaves it: rows on pages of their own, in WAL mode, closed cleanly.
QString makeUsedDatabase(const TempProgramFolder &folder)
{
    // An empty path tells the caller that the open failed, so callers check for it before they
    // touch the file.
    const QString path = makeDatabase(folder, QStringLiteral("RovirUVU.mdb"));
    if (!Database::open(path))
        return {};
    Sql::exec(QStringLiteral("CREATE TABLE S_User (user_name TEXT)"));
    Sql::exec(QStringLiteral("INSERT INTO S_User (user_name) VALUES (?)"), {QStringLiteral("管理员")});
    // Twenty names of 200 characters are 4000 bytes, and record overhead brings them to about
    // 4240. The table so outgrows one page of 4096 bytes, and its root page has to point to
    // further pages.
    for (int i = 0; i < 20; ++i)
        Sql::exec(QStringLiteral("INSERT INTO t (name) VALUES (?)"), {QString(200, QLatin1Char('n'))});
    // Closing the last connection moves the WAL's content into the file and removes the WAL, so
    // whatever is hashed or overwritten afterwards is the whole database.
    Database::closeAll();
    return path;
}

QByteArray fileHash(const QString &path)
{
    // A file that cannot be opened gives an empty array, which differs from the 32 bytes of any
    // real hash.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}

bool journalFilesBeside(const QString &path)
{
    // SQLite keeps these two files while a WAL connection is open and removes them when the last
    // one closes cleanly. One that remains means a connection is still open or did not finish.
    return QFile::exists(path + QStringLiteral("-wal")) || QFile::exists(path + QStringLiteral("-shm"));
}

} // namespace

class TestDatabase : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each data row, also when a failed check
    // returned early, so a connection left open by a failure does not reach the next test.
    void cleanup()
    {
        Database::closeAll();
    }

    void opensWithJournalMode_data()
    {
        QTest::addColumn<int>("journal");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("busyTimeout");
        // The enum travels as an int, which a data column can hold without registering the type,
        // and is cast back before the open.
        QTest::newRow("local") << int(Database::Journal::Wal) << QStringLiteral("wal") << Database::busyTimeoutMs;
        QTest::newRow("shared") << int(Database::Journal::Rollback) << QStringLiteral("delete") << Database::sharedBusyTimeoutMs;
    }
    void opensWithJournalMode()
    {
        QFETCH(int, journal);
        QFETCH(QString, mode);
        QFETCH(int, busyTimeout);
        TempProgramFolder folder;
        const QString path = makeDatabase(folder, QStringLiteral("RovirUVU.mdb"));
        QVERIFY(Database::open(path, Database::Journal(journal)));
        // SQLite itself is asked, so the test sees the mode in force and not merely the one
        // requested. It calls its default rollback journal "delete", because the journal file is
        // deleted at each commit.
        QCOMPARE(Sql::scalar(QStringLiteral("PRAGMA journal_mode")).toString(), mode);
        QCOMPARE(Database::busyTimeoutOf(Database::connection()), busyTimeout);
        QCOMPARE(Database::filePath(), path);
    }

    // Once any station opened the file shared, a start that asks for WAL gets rollback mode, and
    // so does every worker connection after it.
    void aFileMarkedSharedNeverOpensInWal()
    {
        TempProgramFolder folder;
        const QString path = makeDatabase(folder, QStringLiteral("RovirUVU.mdb"));
        QVERIFY(Database::openNamed(QStringLiteral("other station"), path, Database::Journal::Rollback));
        // Opening in rollback mode is not enough to mark the file; the mark is a step of its own.
        // The argument false fetches the connection as it is, without trying to open it.
        QVERIFY(!Database::isMarkedShared(QSqlDatabase::database(QStringLiteral("other station"), false)));
        QVERIFY(Database::markShared(QSqlDatabase::database(QStringLiteral("other station"), false)));
        // The first connection is gone before the file is opened again, so the mark has to outlive
        // the connection that set it.
        Database::closeNamed(QStringLiteral("other station"));

        const Database::OpenResult opened = Database::open(path, Database::Journal::Wal);
        QVERIFY2(opened, qPrintable(opened.error));
        // The open succeeds although the wish for WAL is not met. A caller learns the mode it
        // really got from the result or from Database::journal().
        QCOMPARE(opened.journal, Database::Journal::Rollback);
        QCOMPARE(Database::journal(), Database::Journal::Rollback);
        QCOMPARE(Sql::scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
        QString workerMode;
        QThread *worker = QThread::create([&] {
            // The connection is created inside the thread's function because Qt allows a
            // connection to be used only in the thread that made it. The worker names no mode, so
            // it has to arrive at the one the main connection settled on.
            ThreadConnection connection;
            workerMode = Sql::scalar(connection.db(), QStringLiteral("PRAGMA journal_mode")).toString();
        });
        worker->start();
        QVERIFY(worker->wait(10000));
        delete worker;
        QCOMPARE(workerMode, QStringLiteral("delete"));
        QCOMPARE(Database::journalOfFile(path), Database::Journal::Rollback);
    }

    // The interface hears of a wait for another connection's lock while it lasts.
    void theInterfaceIsToldOfALockWait()
    {
        TempProgramFolder folder;
        const QString path = makeDatabase(folder, QStringLiteral("RovirUVU.mdb"));
        QList<int> waits;
        Database::setBusyWait([&](int waitedMs) { waits << waitedMs; });
        const Database::OpenResult opened = Database::open(path, Database::Journal::Rollback);
        QVERIFY(opened);
        LockHolder other(path, Database::Journal::Rollback, 600, QStringLiteral("INSERT INTO t (name) VALUES ('other')"));
        // Waiting for either state ends the wait at once if the other connection finishes without
        // our seeing its lock. The next check then demands that the lock is held right now, since
        // otherwise the insert below would have nothing to wait for.
        QTRY_VERIFY(other.held() || other.done());
        QVERIFY(other.held());
        const SqlResult written = Sql::exec(QStringLiteral("INSERT INTO t (name) VALUES ('mine')"));
        // The callback refers to the local list, so it is withdrawn before the checks below, any
        // of which may leave the function.
        Database::setBusyWait({});
        QVERIFY2(written, qPrintable(written.error));
        QTRY_VERIFY(other.committed());
        // More than one call shows that the wait was reported repeatedly and not just once at its
        // start. The sort check lets equal values pass but no step back, as a waiting time can
        // only grow.
        QVERIFY(waits.size() > 1);
        QVERIFY(std::is_sorted(waits.cbegin(), waits.cend()));
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 2);
    }

    void healthCheckNeverChangesTheFile_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<qint64>("fullCheckUpTo");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<bool>("readOnly");
        // The limit is a parameter, so a limit of 0 puts even this small file above it. Those rows
        // take the path for large files without one having to be built.
        const qint64 full = DatabaseHealth::fullCheckLimit;
        QTest::newRow("sound") << QString() << full << false << false;
        QTest::newRow("overwritten page") << QStringLiteral("t") << full << true << false;
        QTest::newRow("large file, start-up table") << QStringLiteral("S_User") << qint64(0) << true << false;
        // The price of a quick start on a large file: the other tables wait for their next read.
        QTest::newRow("large file, other table") << QStringLiteral("t") << qint64(0) << false << false;
        QTest::newRow("read-only") << QStringLiteral("read-only") << full << false << true;
        QTest::newRow("no write bit at all") << QStringLiteral("no write bit") << full << false << true;
        // Such a file counts as neither damaged nor read-only and gets no detail text. Its refusal
        // shows only in the result of the open further down.
        QTest::newRow("not a database") << QStringLiteral("garbage") << full << false << false;
    }
    void healthCheckNeverChangesTheFile()
    {
        QFETCH(QString, fault);
        QFETCH(qint64, fullCheckUpTo);
        QFETCH(bool, damaged);
        QFETCH(bool, readOnly);
        TempProgramFolder folder;
        const QString path = makeUsedDatabase(folder);
        QVERIFY(!path.isEmpty());
        if (fault == QLatin1String("t") || fault == QLatin1String("S_User")) {
            QVERIFY(Database::open(path));
            // The root page is looked up in the schema, so the damage hits the chosen table
            // whatever order the tables were created in.
            const int page = Sql::scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"), {fault}).toInt();
            // The connection closes before the bytes are overwritten, so neither a page cache nor
            // a WAL still holds an intact copy that could hide the damage or be written over it.
            Database::closeAll();
            QFile file(path);
            // SQLite counts pages from 1: root page 2 begins at byte 4096 and the damage at 4104.
            // Skipping eight bytes leaves the page's type and cell count readable. What is
            // overwritten are the pointers behind them, to cells on a leaf page or to the last
            // child on an inner one.
            QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(qint64(page - 1) * 4096 + 8));
            // The bytes may sit in the file object's buffer until it is destroyed at the end of
            // this branch, which comes before the hash is taken.
            file.write(QByteArray(64, '\xa5'));
        } else if (fault == QLatin1String("read-only")) {
            QVERIFY(QFile(path).setPermissions(QFile::ReadOwner | QFile::ReadGroup));
        } else if (fault == QLatin1String("no write bit")) {
            QVERIFY(QFile(path).setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        } else if (fault == QLatin1String("garbage")) {
            folder.write(QStringLiteral("RovirUVU.mdb"), QByteArray(8192, '\x7f'));
        }
        // Taken after the fault is in place, so that it describes the file just as the check will
        // find it.
        const QByteArray before = fileHash(path);

        const DatabaseHealth health = DatabaseHealth::inspect(path, fullCheckUpTo);
        QCOMPARE(health.damaged, damaged);
        QCOMPARE(health.readOnly, readOnly);
        QCOMPARE(health.detail.isEmpty(), !damaged);
        QCOMPARE(fileHash(path), before);
        // Equal bytes alone would not do: a check that opened the file in WAL mode could leave its
        // traces beside it and not in it.
        QVERIFY(!journalFilesBeside(path));

        // The same check on the connection the start keeps, where the file allows that: a damaged
        // file is refused before the connection writes a byte.
        QCOMPARE(DatabaseHealth::checkableInPlace(path), !readOnly);
        // A read-only file cannot be checked on a connection that opens it for writing, so its
        // rows end with the separate inspection.
        if (readOnly)
            return;
        DatabaseHealth kept;
        // The open hands its connection to this function and takes the answer as leave to go on;
        // false makes the whole open fail. The verdict is copied out so that it can be compared
        // with the one from inspect.
        const bool opened = Database::open(path, Database::Journal::Wal, [&](QSqlDatabase db) {
            kept = DatabaseHealth::check(db, path, fullCheckUpTo);
            return kept.sound();
        }).ok;
        QCOMPARE(kept.damaged, damaged);
        // The overwritten table on a file above the limit is the telling case: damaged is false,
        // so the open is expected to succeed although a page is broken.
        QCOMPARE(opened, !damaged && fault != QLatin1String("garbage"));
        Database::closeAll();
        // Only a damaged file is held to its old bytes here. One that was opened for use in WAL
        // mode may rightly have been written to.
        if (damaged)
            QCOMPARE(fileHash(path), before);
        QVERIFY(!journalFilesBeside(path));
    }

    void aReadOnlyFileIsReadButNeverWritten()
    {
        TempProgramFolder folder;
        const QString path = makeUsedDatabase(folder);
        QVERIFY(QFile(path).setPermissions(QFile::ReadOwner));
        const QByteArray before = fileHash(path);
        QVERIFY(Database::open(path, Database::Journal::ReadOnly));
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 20);
        // Even root, whom the permission bits do not stop.
        QVERIFY(!Sql::exec(QStringLiteral("INSERT INTO t (name) VALUES (?)"), {QStringLiteral("x")}));
        // The file was left in WAL mode, in which SQLite normally wants its shared memory file
        // even to read. This looks while the connection is open, because a clean close could
        // remove such files before the second look.
        QVERIFY(!journalFilesBeside(path));
        Database::closeAll();
        QCOMPARE(fileHash(path), before);
        QVERIFY(!journalFilesBeside(path));
    }

    void missingFileIsNeverCreated()
    {
        TempProgramFolder folder;
        const QString path = folder.file(QStringLiteral("absent.mdb"));
        // SQLite by default creates a missing file when asked to open it, so a failed result is
        // not enough and the test also looks that nothing appeared on disk.
        const auto result = Database::open(path);
        QVERIFY(!result);
        QVERIFY(!result.error.isEmpty());
        QVERIFY(!QFile::exists(path));
    }

    void fileThatIsNoDatabaseIsRefused()
    {
        TempProgramFolder folder;
        // SQLite opens any file without complaint and reads its header only at the first
        // statement. For the open to fail here, it has to have read from the file before it
        // reports success.
        folder.write(QStringLiteral("junk.mdb"), QByteArray(4096, 'x'));
        QVERIFY(!Database::open(folder.file(QStringLiteral("junk.mdb"))));
    }

    void valuesAreBoundNeverPasted()
    {
        TempProgramFolder folder;
        QVERIFY(Database::open(makeDatabase(folder, QStringLiteral("db.mdb"))));
        // Pasted between quotes, the first characters would close the text and the VALUES list,
        // the DROP would run as a second statement, and the dashes would hide the rest. Bound, the
        // whole string is one name and reads back unchanged.
        const QString hostile = QStringLiteral("x'); DROP TABLE t; --");
        const SqlResult inserted = Sql::exec(QStringLiteral("INSERT INTO t (name) VALUES (?)"), {hostile});
        QVERIFY2(inserted, qPrintable(inserted.error));
        QCOMPARE(inserted.lastInsertId.toInt(), 1);
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT name FROM t WHERE id = ?"), {1}).toString(), hostile);
        // Text compares without regard to case, as the old database did.
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM t WHERE name = ?"), {hostile.toUpper()}).toInt(), 1);

        const SqlResult bad = execSQL(QStringLiteral("INSERT INTO missing VALUES (1)"));
        QVERIFY(!bad);
        QVERIFY(bad.error.contains(QStringLiteral("missing")));
    }

    void storedValueForms()
    {
        const QDateTime moment(QDate(2025, 1, 29), QTime(8, 5, 3));
        // Fixed width with leading zeros makes the order of the texts the order of the moments, so
        // SQL can compare and sort them. A plain date is stored as its midnight for the same
        // reason.
        QCOMPARE(DbValue::dateTime(moment).toString(), QStringLiteral("2025-01-29 08:05:03"));
        QCOMPARE(DbValue::date(QDate(2025, 1, 9)).toString(), QStringLiteral("2025-01-09 00:00:00"));
        QVERIFY(DbValue::dateTime(QDateTime()).isNull());
        QCOMPARE(DbValue::toDateTime(QStringLiteral("2025-01-29 08:05:03")), moment);
        QCOMPARE(DbValue::toDate(QStringLiteral("2025-01-29")), QDate(2025, 1, 29));
        // Text in another order of day and month gives an invalid moment and no guess. Null is
        // treated likewise, so a caller has to test isValid().
        QVERIFY(!DbValue::toDateTime(QStringLiteral("29/01/2025")).isValid());
        QVERIFY(!DbValue::toDateTime(QVariant()).isValid());
        QCOMPARE(DbValue::boolean(true), 1);
        // True is written as 1 but read more widely: as a number, as numeric text such as -1, or
        // as the word. Null reads as false.
        QVERIFY(DbValue::toBool(1) && DbValue::toBool(QStringLiteral("-1")) && DbValue::toBool(QStringLiteral("True")));
        QVERIFY(!DbValue::toBool(0) && !DbValue::toBool(QVariant()));
        // The half cent goes up to 2.35, where rounding to the even digit would give 2.34.
        QCOMPARE(DbValue::money(2.345), 2.35);
    }

    void transactionRollsBackUnlessCommitted()
    {
        TempProgramFolder folder;
        QVERIFY(Database::open(makeDatabase(folder, QStringLiteral("db.mdb"))));
        {
            // The insert names no connection and so runs on the main one, the same that the
            // transaction was begun on. Leaving the scope without commit() undoes it, which is
            // what protects callers that return early on an error.
            SqlTransaction tx(Database::connection());
            QVERIFY(tx.isActive());
            QVERIFY(Sql::exec(QStringLiteral("INSERT INTO t (name) VALUES (?)"), {QStringLiteral("lost")}));
        }
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 0);
        {
            SqlTransaction tx(Database::connection());
            QVERIFY(Sql::exec(QStringLiteral("INSERT INTO t (name) VALUES (?)"), {QStringLiteral("kept")}));
            QVERIFY(tx.commit());
        }
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 1);
    }

    void workerThreadHasItsOwnConnection()
    {
        TempProgramFolder folder;
        QVERIFY(Database::open(makeDatabase(folder, QStringLiteral("db.mdb"))));
        const QString mainName = Database::connection().connectionName();

        QString workerName;
        bool workerWrote = false;
        QThread *worker = QThread::create([&] {
            // Its life is the thread's function: the destructor has to take the connection out of
            // Qt's list while the thread still runs. The check after the wait looks for exactly
            // that name.
            ThreadConnection connection;
            workerName = connection.db().connectionName();
            workerWrote = Sql::exec(connection.db(), QStringLiteral("INSERT INTO t (name) VALUES (?)"),
                                    {QStringLiteral("from worker")}).ok;
        });
        worker->start();
        QVERIFY(worker->wait(10000));
        delete worker;

        // The worker's results need no lock, since they are read only after wait() has seen the
        // thread end.
        QVERIFY(workerWrote);
        QVERIFY(!workerName.isEmpty());
        QVERIFY(workerName != mainName);
        QVERIFY2(!QSqlDatabase::contains(workerName), "the worker's connection outlived its run");
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT name FROM t")).toString(), QStringLiteral("from worker"));
    }

    // exact_sum and exact_units stand for sum(CAST(round(x * 1000000) AS INTEGER)) on every
    // connection, worker threads' included, and agree with it value for value.
    void exactSumsAddStoredDecimals()
    {
        TempProgramFolder folder;
        QVERIFY(Database::open(makeDatabase(folder, QStringLiteral("db.mdb"))));
        // The column x has no declared type, so SQLite stores each value as it was bound. With a
        // numeric type the text "2.5" would become a number on its way in and the text case would
        // not be tested.
        QVERIFY(Sql::exec(QStringLiteral("CREATE TABLE v (g INTEGER, x)")));
        const QList<std::pair<int, QVariant>> values{
            {1, 1053.62}, {1, 1083.485},                       // 2137.1049999… in binary
            {2, -1.005}, {2, -2.005}, {2, QVariant()},         // halves away from zero; null skipped
            {3, 3}, {3, QStringLiteral("2.5")},                // whole numbers and text
            {4, QVariant()}};                                  // nothing to add: null
        for (const auto &[group, value] : values)
            QVERIFY(Sql::exec(QStringLiteral("INSERT INTO v VALUES (?, ?)"), {group, value}));
        // The fixed seed gives the same 2000 values in each run, so a failure can be repeated.
        // They run from -1000.000 to 999.999 in steps of a thousandth.
        QRandomGenerator random(84);
        for (int i = 0; i < 2000; ++i)
            QVERIFY(Sql::exec(QStringLiteral("INSERT INTO v VALUES (6, ?)"), {(random.bounded(2000000) - 1000000) / 1000.0}));

        // The connection is a parameter so that the same query can run on the main thread and on
        // the worker. Its last column is the plain SQL sum that the two functions are measured
        // against.
        const auto sums = [](QSqlDatabase db) {
            return Sql::select(db, QStringLiteral("SELECT g, exact_sum(x), exact_units(x), "
                                                  "sum(CAST(round(x * 1000000) AS INTEGER)) / 1000000.0 "
                                                  "FROM v GROUP BY g ORDER BY g"));
        };
        const auto rows = sums(Database::connection());
        QVERIFY2(rows.isFound(), qPrintable(rows.error()));
        // The groups are 1, 2, 3, 4 and 6, so the row at index 3 is group 4, the one with nothing
        // but null.
        QCOMPARE(rows.value().size(), 5);
        for (const QSqlRecord &row : rows.value()) {
            // Null is compared first because it turns into 0 in the conversions below, where a
            // null and a true zero would look the same.
            QCOMPARE(row.value(1).isNull(), row.value(3).isNull());
            QCOMPARE(row.value(1).toDouble(), row.value(3).toDouble());
            QCOMPARE(row.value(2).toLongLong() / 1000000.0, row.value(3).toDouble());
        }
        QCOMPARE(rows.value().at(0).value(1).toDouble(), 2137.105);
        // The units are millionths: -1.005 and -2.005 give -1005000 and -2005000, together
        // -3010000.
        QCOMPARE(rows.value().at(1).value(2).toLongLong(), -3010000);
        QCOMPARE(rows.value().at(2).value(1).toDouble(), 5.5);
        QVERIFY(rows.value().at(3).value(1).isNull());

        bool workerSummed = false;
        QThread *worker = QThread::create([&] {
            ThreadConnection connection;
            const auto there = sums(connection.db());
            // A failed QVERIFY here would only leave the lambda, so the outcome travels in a flag.
            // The == asks for the very same double, where QCOMPARE lets a tiny difference pass.
            workerSummed = there.isFound() && there.value().size() == 5
                           && there.value().at(0).value(1).toDouble() == 2137.105;
        });
        worker->start();
        QVERIFY(worker->wait(10000));
        delete worker;
        QVERIFY(workerSummed);
    }

    // Products of two 9-digit figures with cents, and sums of them, come back to the cent: as the
    // nearest double while that reads back as the sum, else as the exact decimal text.
    void exactSumsOfWideFigures_data()
    {
        QTest::addColumn<QString>("sum");
        QTest::addColumn<QVariantList>("a");
        QTest::addColumn<QVariantList>("b");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("asText");
        // With two arguments the sum is over their products. This one has 18 digits, past the 2^53
        // up to which a double holds each whole number, so text is expected.
        QTest::newRow("9 x 9 whole digits") << "exact_sum(a, b)" << QVariantList{999999999} << QVariantList{999999999}
                                            << "999999998000000001" << true;
        QTest::newRow("9 x 9 digits, cents") << "exact_sum(a, b)" << QVariantList{999999999.99} << QVariantList{999999999.99}
                                             << "999999999980000000.0001" << true;
        // 20000 times 690123456 is 13802469120000, and 3 times 1.255 adds 3.765. Doubles of that
        // size lie 1/512 apart, too coarse for thousandths, so the sum comes as text.
        QTest::newRow("stock x price of the issue") << "exact_sum(a, b)" << QVariantList{20000, 3.0}
                                                    << QVariantList{690123456.0, 1.255} << "13802469120003.765" << true;
        QTest::newRow("products of two rows") << "exact_sum(a, b)" << QVariantList{999999999.99, 999999999.99}
                                              << QVariantList{999999999.99, -0.01} << "999999999970000000.0002" << true;
        // Each row has one null factor, so no product is left and the result is null, as with
        // SQL's own sum. An empty expected text stands for that.
        QTest::newRow("null factor adds nothing") << "exact_sum(a, b)" << QVariantList{12.5, QVariant()}
                                                  << QVariantList{QVariant(), 3} << "" << false;
        // With three arguments each row adds the first less the product of the other two. The
        // second row gives 2 - 2 x 1.5 = -1, the last unit before the point in the expected
        // figure.
        QTest::newRow("money less cost") << "exact_sum(a, a, b)" << QVariantList{999999999.99, 2.0}
                                         << QVariantList{999999999.99, 1.5} << "-999999998980000001.0101" << true;
        // The nearest double to this figure is 99999999999999.984375, which reads as .98 to the
        // cent. Two of them so make .96 and not .98. The zeros only fill column b, which this sum
        // does not use.
        QTest::newRow("large doubles keep cents") << "exact_sum(a)" << QVariantList{99999999999999.99, 99999999999999.99}
                                                  << QVariantList{0, 0} << "199999999999999.96" << true;
        // Results that came out as text can be summed again without loss. Spaces around a number
        // and an exponent are accepted too: 0.0001 less 0.0002 plus 0.0001 leaves 0.
        QTest::newRow("sums of sums as text") << "exact_sum(a)"
                                              << QVariantList{QStringLiteral("999999999980000000.0001"),
                                                              QStringLiteral("-999999999980000000.0002"), QStringLiteral(" 1e-4 ")}
                                              << QVariantList{0, 0, 0} << "0" << false;
        // In millionths the figure is near 10^21, while a signed 64-bit integer ends near 9.2 x
        // 10^18.
        QTest::newRow("units past 64 bits") << "exact_units(a)" << QVariantList{999999999999999.5}
                                            << QVariantList{0} << "999999999999999500000" << true;
        // Products keep what lies below a millionth, so the sum is rounded once, by its reader.
        QTest::newRow("a product below a millionth") << "exact_sum(a, b)" << QVariantList{0.9999} << QVariantList{0.005}
                                                     << "0.0049995" << false;
        QTest::newRow("halves of a millionth add up") << "exact_sum(a, b)" << QVariantList{0.001, 0.001}
                                                      << QVariantList{0.0005, 0.0005} << "0.000001" << false;
        // Three products of half a millionth make 1.5 units, rounded to 2. Rounding each product
        // first would have made it 3.
        QTest::newRow("millionths rounded once") << "exact_units(a, b)" << QVariantList{0.001, 0.001, 0.001}
                                                 << QVariantList{0.0005, 0.0005, 0.0005} << "2" << false;
        QTest::newRow("money less costs below a millionth") << "exact_sum(a, a, b)" << QVariantList{0.001, 0.002}
                                                            << QVariantList{0.0005, 0.0005} << "0.0029985" << false;
    }
    void exactSumsOfWideFigures()
    {
        QFETCH(QString, sum);
        QFETCH(QVariantList, a);
        QFETCH(QVariantList, b);
        QFETCH(QString, expected);
        QFETCH(bool, asText);
        TempProgramFolder folder;
        QVERIFY(Database::open(makeDatabase(folder, QStringLiteral("db.mdb"))));
        QVERIFY(Sql::exec(QStringLiteral("CREATE TABLE v (a, b)")));
        // Both lists are read by the same index, so b needs an entry for each one in a, even where
        // the sum leaves b out.
        for (int i = 0; i < a.size(); ++i)
            QVERIFY(Sql::exec(QStringLiteral("INSERT INTO v VALUES (?, ?)"), {a.at(i), b.at(i)}));
        const auto got = Sql::value(Database::connection(), QStringLiteral("SELECT %1 FROM v").arg(sum));
        QVERIFY2(got.isFound(), qPrintable(got.error()));
        // An aggregate without GROUP BY gives one row even when it has nothing to add, so the read
        // counts as found and the null is in its value.
        if (expected.isEmpty()) {
            QVERIFY(got.value().isNull());
            return;
        }
        // The type is checked on its own because the decimal comparison below would accept the
        // right figure in either form.
        QCOMPARE(got.value().typeId() == QMetaType::QString, asText);
        const auto read = Decimal::fromStored(got.value(), 12);
        QVERIFY(read);
        QCOMPARE(read->shortestText(), expected);
    }

    // A value no sum can hold fails the sum, never skipped or held at the end of the range, and
    // exact_summable finds its row.
    void exactSumsRefuseAValueOutOfRange_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::newRow("1e27") << QVariantList{1e27};
        QTest::newRow("-1e300") << QVariantList{-1e300};
        // The good prices on both sides show that one bad value fails the whole sum, whether it is
        // met first or later.
        QTest::newRow("infinity beside prices") << QVariantList{12.5, std::numeric_limits<double>::infinity(), 3.0};
        QTest::newRow("text that is no number") << QVariantList{12.5, QStringLiteral("12,50")};
        QTest::newRow("digits past any sum") << QVariantList{QStringLiteral("1").repeated(40)};
    }
    void exactSumsRefuseAValueOutOfRange()
    {
        QFETCH(QVariantList, values);
        TempProgramFolder folder;
        QVERIFY(Database::open(makeDatabase(folder, QStringLiteral("db.mdb"))));
        QVERIFY(Sql::exec(QStringLiteral("CREATE TABLE v (x)")));
        for (const QVariant &value : values)
            QVERIFY(Sql::exec(QStringLiteral("INSERT INTO v VALUES (?)"), {value}));
        // The bad value takes its turn as the only argument, as a factor and as part of the
        // product that is taken away, so no position may let it through.
        for (const char *sum : {"exact_sum(x)", "exact_units(x)", "exact_sum(x, 2)", "exact_sum(1, 2, x)"}) {
            const auto got = Sql::value(Database::connection(), QStringLiteral("SELECT %1 FROM v").arg(QLatin1String(sum)));
            QVERIFY2(got.isFailed(), sum);
            // The message has to be recognisable as a range error, so that callers can tell it
            // from a broken statement or a missing table.
            QVERIFY2(Sql::isExactSumRangeError(got.error()), qPrintable(got.error()));
        }
        const auto bad = Sql::value(Database::connection(), QStringLiteral("SELECT count(*) FROM v WHERE NOT exact_summable(x)"));
        QVERIFY(bad.isFound());
        // Each data row holds exactly one value that cannot be summed; its neighbours must not be
        // counted.
        QCOMPARE(bad.value().toInt(), 1);
        // The last figures inside the range still add up.
        QVERIFY(Sql::exec(QStringLiteral("DELETE FROM v")));
        // Bound as text, because a double keeps only about 17 digits and would round this figure
        // up to a round power of ten.
        QVERIFY(Sql::exec(QStringLiteral("INSERT INTO v VALUES (?)"), {QStringLiteral("99999999999999999999999999.999999")}));
        const auto edge = Sql::value(Database::connection(), QStringLiteral("SELECT exact_sum(x) FROM v"));
        QVERIFY2(edge.isFound(), qPrintable(edge.error()));
        QCOMPARE(edge.value().toString(), QStringLiteral("99999999999999999999999999.999999"));
    }

    void separateConnectionLeavesTheLiveOneAlone()
    {
        TempProgramFolder folder;
        const QString live = makeDatabase(folder, QStringLiteral("live.mdb"));
        const QString other = makeDatabase(folder, QStringLiteral("other.mdb"));
        QVERIFY(Database::open(live));
        QVERIFY(Database::openNamed(QStringLiteral("probe"), other, Database::Journal::Rollback));
        Database::closeNamed(QStringLiteral("probe"));
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("probe")));
        // Opening and closing a named connection must change neither the path that Database
        // reports nor the main connection, which the rest of the program goes on using.
        QCOMPARE(Database::filePath(), live);
        QVERIFY(Database::connection().isOpen());
    }

    void recordHelpersBindValuesAndCheckNames()
    {
        TempProgramFolder folder;
        QVERIFY(Database::open(makeDatabase(folder, QStringLiteral("t.mdb"))));
        QSqlDatabase db = Database::connection();
        const QString hostile = QStringLiteral("a'); DROP TABLE t; --");

        // The table and column were created in lower case, so the name check has to match without
        // regard to case, as SQLite does.
        const SqlResult added = Sql::insert(db, QStringLiteral("T"), {{QStringLiteral("NAME"), hostile},
                                                                      {QStringLiteral("amount"), 12.5}});
        QVERIFY2(added.ok, qPrintable(added.error));
        QCOMPARE(added.lastInsertId.toInt(), 1);
        // The condition is SQL text with a placeholder, and its value comes in a list of its own.
        // The quote in the name so cannot end the condition early.
        QVERIFY(Sql::update(db, QStringLiteral("t"), {{QStringLiteral("flag"), 1}}, QStringLiteral("name = ?"),
                            {hostile}));
        const Fetched<QSqlRecord> row = Sql::record(db, QStringLiteral("SELECT name, flag, amount FROM t"));
        QVERIFY(row.isFound());
        QCOMPARE(row.value().value(0).toString(), hostile);
        QCOMPARE(row.value().value(1).toInt(), 1);

        // Names that are not the table's columns never reach SQL.
        const QList<QPair<QString, QString>> badNames = {{QStringLiteral("t"), QStringLiteral("name = 1; --")},
                                                        {QStringLiteral("t"), QStringLiteral("nosuch")},
                                                        {QStringLiteral("t; DROP TABLE t"), QStringLiteral("name")},
                                                        {QStringLiteral("nosuch"), QStringLiteral("name")}};
        // Each pair is wrong in one half only, the column or the table, so a check of just one of
        // them would let some pass. Insert and update are both tried, as each builds its statement
        // from such names.
        for (const auto &[table, column] : badNames) {
            const SqlResult refused = Sql::insert(db, table, {{column, 1}});
            QVERIFY2(!refused.ok && !refused.error.isEmpty(), qPrintable(table + QLatin1Char('/') + column));
            QVERIFY(!Sql::update(db, table, {{column, 1}}, QStringLiteral("id = ?"), {1}).ok);
        }
        // One row shows both that no refused call wrote anything and that the table is still
        // there.
        QCOMPARE(Sql::value(db, QStringLiteral("SELECT count(*) FROM t")).value().toInt(), 1);
    }

    void readsTellNoRowFromFailure()
    {
        TempProgramFolder folder;
        QVERIFY(Database::open(makeDatabase(folder, QStringLiteral("t.mdb"))));
        QSqlDatabase db = Database::connection();

        // A read has three outcomes: found, not found and failed. No row is an answer and leaves
        // the error empty, so callers may treat it as a normal case and keep error handling for
        // real failures.
        const Fetched<QVariant> none = Sql::value(db, QStringLiteral("SELECT name FROM t WHERE id = ?"), {7});
        QVERIFY(none.isNotFound());
        QVERIFY(none.error().isEmpty());
        // A list read without rows is not found as well, and not found with an empty list.
        QVERIFY(Sql::select(db, QStringLiteral("SELECT * FROM t")).isNotFound());

        const Fetched<QVariant> broken = Sql::value(db, QStringLiteral("SELECT name FROM missing"));
        QVERIFY(broken.isFailed());
        QVERIFY(broken.error().contains(QStringLiteral("missing")));
        QVERIFY(Sql::select(db, QStringLiteral("SELECT * FROM missing")).isFailed());
        QVERIFY(Sql::record(db, QStringLiteral("SELEC 1")).isFailed());

        // A connection object that belongs to no database is reported as a failure too, instead of
        // looking like an empty table.
        QVERIFY(Sql::value(QSqlDatabase(), QStringLiteral("SELECT 1")).isFailed());
    }

    // A loop over a read's rows straight from the call: the rows outlive the read.
    void aTemporaryReadHandsOverItsRows()
    {
        // Called on a temporary, value() and error() have to return by value. The loop below
        // extends the life of what value() returns but not of the read it was called on, so a
        // reference into that read would dangle from the first row. These checks turn such a
        // change into a compile error.
        static_assert(!std::is_reference_v<decltype(std::declval<Fetched<QList<QSqlRecord>>>().value())>);
        static_assert(!std::is_reference_v<decltype(std::declval<Fetched<QVariant>>().error())>);
        TempProgramFolder folder;
        QVERIFY(Database::open(makeDatabase(folder, QStringLiteral("t.mdb"))));
        QSqlDatabase db = Database::connection();
        for (const QString &name : {QStringLiteral("张三"), QStringLiteral("李四")})
            QVERIFY(Sql::insert(db, QStringLiteral("t"), {{QStringLiteral("name"), name}}).ok);
        QStringList names;
        for (const QSqlRecord &row : Sql::select(db, QStringLiteral("SELECT name FROM t ORDER BY id")).value())
            names << row.value(0).toString();
        QCOMPARE(names, (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
    }

    // Statements kept prepared for a loop take each call's values alone and, on a file shared
    // in rollback mode, leave no lock behind a read that stopped at its first row.
    void preparedStatementsRunAgainAndHoldNoLock()
    {
        TempProgramFolder folder;
        const QString path = makeDatabase(folder, QStringLiteral("t.mdb"));
        QVERIFY(Database::open(path, Database::Journal::Rollback));
        SqlStatements statements(Database::connection());
        const QString insert = QStringLiteral("INSERT INTO t (name, flag) VALUES (?, ?)");
        QCOMPARE(statements.exec(insert, {QStringLiteral("张三"), 1}).lastInsertId.toInt(), 1);
        // The second run passes null where the first passed 1. The read of row 2 then shows a null
        // flag, so nothing of the earlier call's values stayed bound.
        QCOMPARE(statements.exec(insert, {QStringLiteral("李四"), QVariant()}).lastInsertId.toInt(), 2);
        const QString read = QStringLiteral("SELECT name, flag FROM t WHERE id >= ? ORDER BY id");
        const Fetched<QSqlRecord> second = statements.record(read, {2});
        QVERIFY(second.isFound());
        QCOMPARE(second.value().value(0).toString(), QStringLiteral("李四"));
        QVERIFY(second.value().value(1).isNull());
        // The same statement runs again with another value after a read that found a row. It has
        // to start from the beginning and not continue where it stood.
        const Fetched<QSqlRecord> first = statements.record(read, {1});
        QCOMPARE(first.value().value(0).toString(), QStringLiteral("张三"));
        QVERIFY(statements.record(read, {3}).isNotFound());
        const SqlResult refused = statements.exec(QStringLiteral("INSERT INTO missing (x) VALUES (?)"), {1});
        QVERIFY(!refused.ok && refused.error.contains(QStringLiteral("missing")));
        QCOMPARE(statements.exec(QStringLiteral("UPDATE t SET flag = ? WHERE id = ?"), {5, 2}).rowsAffected, 1);

        // The read above stopped with rows left; another station still commits at once.
        statements.record(read, {1});
        QVERIFY(Database::openNamed(QStringLiteral("other station"), path, Database::Journal::Rollback));
        {
            QSqlDatabase other = QSqlDatabase::database(QStringLiteral("other station"), false);
            // A short timeout lets the test fail quickly if a lock was left behind. In rollback
            // mode a writer cannot commit while a reader holds its shared lock, so an unfinished
            // read on the first connection would block this one.
            QVERIFY(Sql::exec(other, QStringLiteral("PRAGMA busy_timeout = 100")));
            // The scope ends the transaction and the connection object before closeNamed removes
            // the connection they use.
            SqlTransaction transaction(other);
            QVERIFY(transaction.isActive());
            QVERIFY(Sql::exec(other, QStringLiteral("DELETE FROM t WHERE id = 1")));
            QVERIFY2(transaction.commit(), qPrintable(transaction.error()));
        }
        Database::closeNamed(QStringLiteral("other station"));
        // The kept statement sees the other station's commit: row 1 is gone, so the first id from
        // 1 upwards is now 2.
        QCOMPARE(statements.record(read, {1}).value().value(0).toString(), QStringLiteral("李四"));
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "test_database.moc"
