/*
 * Draws order numbers and mail serials from databases with the current schema and checks that each
 * comes out one above the largest in use. Each test copies the template database into its own
 * folder and upgrades it through openCurrent(), and cleanup() closes the connections again. The
 * tables are filled with plain SQL, so the drawing code meets odd, orphaned and full number
 * ranges. One test lets two threads draw and store at the same time, which works only if both
 * steps share a transaction.
 */
#include "core/Database.h"
#include "core/RecordNumbers.h"
#include "core/SchemaUpgrade.h"
#include "core/Sql.h"

#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QMutex>
#include <QSet>
#include <QThread>
#include <QtTest>

namespace {

// Copies the template, opens it as the program's database and brings its schema up to date. If any
// step fails, the result is an invalid connection, for which isOpen() is false.
QSqlDatabase openCurrent(const TempProgramFolder &folder)
{
    const QString path = databaseFromTemplate(folder);
    if (path.isEmpty() || !Database::open(path))
        return {};
    QSqlDatabase db = Database::connection();
    return SchemaUpgrade::run(db).ok ? db : QSqlDatabase();
}

} // namespace

class TestRecordNumbers : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each data row as well, so the next openCurrent() does not meet a connection to
    // the previous folder's file.
    void cleanup()
    {
        Database::closeAll();
    }

    // A number is the date followed by a serial of four digits: 20240105 and 0001 on the first
    // draw of the day.
    void orderNumberOfTheDay_data()
    {
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first of the day") << QStringList() << QStringList() << QStringLiteral("202401050001");
        QTest::newRow("after 0009") << QStringList{QStringLiteral("202401050009")} << QStringList() << QStringLiteral("202401050010");
        // The largest serial counts, not the row stored last: 0012 and then 0003 give 0013.
        QTest::newRow("largest, not last")
            << QStringList{QStringLiteral("202401050012"), QStringLiteral("202401050003")} << QStringList() << QStringLiteral("202401050013");
        // Eleven digits, thirteen digits, and twelve characters ending in letters: none has the
        // form of a number of that day, so the count starts at 0001.
        QTest::newRow("other lengths ignored")
            << QStringList{QStringLiteral("20240105001"), QStringLiteral("2024010500099"), QStringLiteral("20240105abcd")}
            << QStringList() << QStringLiteral("202401050001");
        QTest::newRow("other day ignored") << QStringList{QStringLiteral("202401040007")} << QStringList() << QStringLiteral("202401050001");
        // A line whose header is gone still occupies its number. Drawing 0020 again would attach
        // the old line to a new order.
        QTest::newRow("orphan line counts") << QStringList() << QStringList{QStringLiteral("202401050020")} << QStringLiteral("202401050021");
    }
    void orderNumberOfTheDay()
    {
        QFETCH(QStringList, headers);
        QFETCH(QStringList, lines);
        QFETCH(QString, expected);
        TempProgramFolder folder;
        QSqlDatabase db = openCurrent(folder);
        QVERIFY(db.isOpen());
        // Sales and purchases number separately. Each gets the same rows in its own two tables and
        // must arrive at the same result.
        for (const RecordNumbers::Book book : {RecordNumbers::Book::Sales, RecordNumbers::Book::Purchases}) {
            const bool sales = book == RecordNumbers::Book::Sales;
            for (const QString &no : headers)
                QVERIFY(Sql::exec(db, sales ? QStringLiteral("INSERT INTO S_SaleMaster (SaleNo) VALUES (?)")
                                            : QStringLiteral("INSERT INTO S_BuyMaster (BuyNo) VALUES (?)"), {no}));
            for (const QString &no : lines)
                QVERIFY(Sql::exec(db, sales ? QStringLiteral("INSERT INTO S_SaleSlave (SaleNo, GoodsLibId) VALUES (?, 1)")
                                            : QStringLiteral("INSERT INTO S_BuySlave (BuyNo, GoodsLibId) VALUES (?, 1)"), {no}));
            const RecordNumbers::Drawn drawn = RecordNumbers::nextOrderNumber(db, book, QDate(2024, 1, 5));
            QVERIFY2(drawn, qPrintable(drawn.error));
            QCOMPARE(drawn.number, expected);
        }
    }

    // After 9999 a fifth digit would be needed, so the draw fails instead of giving a longer or
    // repeated number. The next day starts afresh and succeeds.
    void lastSerialOfTheDayIsNotExceeded()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openCurrent(folder);
        QVERIFY(Sql::exec(db, QStringLiteral("INSERT INTO S_SaleMaster (SaleNo) VALUES ('202401059999')")));
        QVERIFY(!RecordNumbers::nextOrderNumber(db, RecordNumbers::Book::Sales, QDate(2024, 1, 5)));
        QVERIFY(RecordNumbers::nextOrderNumber(db, RecordNumbers::Book::Sales, QDate(2024, 1, 6)));
    }

    void aNumberIsStoredOnce()
    {
        TempProgramFolder folder;
        QSqlDatabase db = openCurrent(folder);
        for (const char *sql : {"INSERT INTO S_SaleMaster (SaleNo) VALUES ('202401050001')",
                                "INSERT INTO S_BuyMaster (BuyNo) VALUES ('202401050001')",
                                "INSERT INTO S_EmailBody (serialNo) VALUES (1)"}) {
            QVERIFY(Sql::exec(db, QLatin1String(sql)));
            // The same insert must fail the second time. The schema itself refuses a duplicate,
            // even when a number did not come from RecordNumbers.
            QVERIFY(!Sql::exec(db, QLatin1String(sql)));
        }
    }

    void twoConnectionsNeverDrawTheSameNumber()
    {
        TempProgramFolder folder;
        QVERIFY(openCurrent(folder).isOpen());
        const QDate day(2024, 3, 1);
        constexpr int perWriter = 40;
        QMutex mutex;
        QStringList numbers;
        QStringList errors;
        const auto writer = [&] {
            // Qt allows a database connection to be used only in the thread that created it, so
            // each writer opens its own.
            ThreadConnection connection;
            QSqlDatabase db = connection.db();
            for (int i = 0; i < perWriter; ++i) {
                // Begins before the draw and ends after the insert. Otherwise both writers could
                // read the same largest number before either had stored its own.
                SqlTransaction tx(db);
                const RecordNumbers::Drawn drawn = RecordNumbers::nextOrderNumber(db, RecordNumbers::Book::Sales, day);
                const SqlResult saved = drawn ? Sql::exec(db, QStringLiteral("INSERT INTO S_SaleMaster (SaleNo) VALUES (?)"), {drawn.number})
                                              : SqlResult();
                // Guards the two lists the threads share. Declared after tx, it is released before
                // tx is destroyed.
                QMutexLocker lock(&mutex);
                // The commit is tried only when everything before it went well. Failures are
                // collected as text and checked in the main thread.
                if (!tx.isActive() || !drawn || !saved || !tx.commit())
                    errors.append(tx.error() + drawn.error + saved.error);
                else
                    numbers.append(drawn.number);
            }
        };
        QThread *first = QThread::create(writer);
        QThread *second = QThread::create(writer);
        first->start();
        second->start();
        // Both threads must have ended before the lists are read without the mutex and the
        // captured locals go out of scope.
        QVERIFY(first->wait(60000));
        QVERIFY(second->wait(60000));
        delete first;
        delete second;
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        QCOMPARE(numbers.size(), 2 * perWriter);
        QCOMPARE(QSet<QString>(numbers.begin(), numbers.end()).size(), 2 * perWriter);
        // Two writers with 40 draws each make 80 numbers. With all of them distinct and the
        // largest ending in 0080, no serial was skipped. Comparing as text works because the
        // lengths are equal.
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT max(SaleNo) FROM S_SaleMaster")).toString(), QStringLiteral("202403010080"));
    }

    // The serial is one above the largest in any of the mail tables. A queue at 4 with results at
    // 9 gives 10, and an attachment left at 7 with a queue at 2 gives 8.
    void mailSerial_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("expected");
        QTest::newRow("first mailing") << QStringList() << 1;
        QTest::newRow("queue only") << QStringList{QStringLiteral("INSERT INTO S_EmailWait (SerialNo) VALUES (4)")} << 5;
        QTest::newRow("results larger")
            << QStringList{QStringLiteral("INSERT INTO S_EmailWait (SerialNo) VALUES (4)"),
                           QStringLiteral("INSERT INTO S_EmailResult (serialNo) VALUES (9)")} << 10;
        QTest::newRow("body left behind") << QStringList{QStringLiteral("INSERT INTO S_EmailBody (serialNo) VALUES (12)")} << 13;
        QTest::newRow("attachment left behind")
            << QStringList{QStringLiteral("INSERT INTO S_EmailWait (SerialNo) VALUES (2)"),
                           QStringLiteral("INSERT INTO S_EmailAttach (SerialNo) VALUES (7)")} << 8;
        QTest::newRow("picture left behind") << QStringList{QStringLiteral("INSERT INTO S_EmailImage (SerialNo) VALUES (3)")} << 4;
    }
    void mailSerial()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, expected);
        TempProgramFolder folder;
        QSqlDatabase db = openCurrent(folder);
        for (const QString &sql : rows)
            QVERIFY(Sql::exec(db, sql));
        const RecordNumbers::Serial serial = RecordNumbers::nextMailSerial(db);
        QVERIFY2(serial, qPrintable(serial.error));
        QCOMPARE(serial.value, expected);
    }
};

QTEST_GUILESS_MAIN(TestRecordNumbers)
#include "test_record_numbers.moc"
