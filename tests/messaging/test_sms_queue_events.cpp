/*
 * Runs each way of queueing SMS against a fresh upgraded database and checks what
 * DataEvents::outboxChanged tells a listener. A data row picks the path, queueNumbers for given
 * numbers or moveStaged for rows put into Temp_Ready_sms beforehand, and says whether the database
 * refuses the insert. The listener reads the outbox at the moment of the signal, so the test sees
 * whether the rows are in place and the transaction is closed. Nothing queued must mean no signal.
 */
#include "core/DataEvents.h"
#include "core/Database.h"
#include "core/Sql.h"
#include "messaging/SmsQueue.h"

#include "OutboxRows.h"
#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QtTest>

#include <memory>

// Whoever shows the outbox hears of queued rows from the queue itself, once they are committed.
class TestSmsQueueEvents : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;

    static QSqlDatabase db() { return Database::connection(); }

    // A failed QVERIFY leaves only this helper, not the test that called it; the test is still
    // marked as failed.
    static void stage(const QString &mobile)
    {
        QVERIFY(Sql::insert(db(), QStringLiteral("Temp_Ready_sms"),
                            {{QStringLiteral("MobileNo"), mobile}, {QStringLiteral("CustomName"), QStringLiteral("张三")}}));
    }

private slots:
    void init()
    {
        // Connections go first, because the assignment below deletes any previous folder and an
        // open database file would be in the way.
        Database::closeAll();
        m_folder = std::make_unique<TempProgramFolder>();
        QVERIFY(openUpgradedDatabase(*m_folder).isOpen());
    }
    void cleanup()
    {
        Database::closeAll();
        m_folder.reset();
    }

    void queueingAnnouncesTheCommittedRows_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("staged");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<int>("queued");
        QTest::newRow("single composer, two numbers") << QStringLiteral("numbers") << QStringList() << false << 2;
        QTest::newRow("single composer, refused") << QStringLiteral("numbers") << QStringList() << true << 0;
        // Two rows are staged but only one is queued: the number that is just a blank is dropped.
        QTest::newRow("group composer") << QStringLiteral("staged") << QStringList{QStringLiteral("13812345678"), QStringLiteral(" ")} << false << 1;
        QTest::newRow("group composer, only blank numbers") << QStringLiteral("staged") << QStringList{QStringLiteral(" ")} << false << 0;
        QTest::newRow("group composer, refused") << QStringLiteral("staged") << QStringList{QStringLiteral("13812345678")} << true << 0;
    }
    void queueingAnnouncesTheCommittedRows()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, staged);
        QFETCH(bool, failing);
        QFETCH(int, queued);
        for (const QString &mobile : staged)
            stage(mobile);
        // A TEMP trigger belongs to the connection that made it, so it must be created on the one
        // the queue uses; it vanishes when cleanup() closes that connection.
        if (failing)
            QVERIFY(Sql::exec(db(), QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON Ready_sms "
                                                   "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));

        // What a listener finds when it hears: the rows are there and the transaction is over.
        QList<std::pair<int, bool>> heard;
        // The listener is the context of the connection and is declared after the list, so it is
        // destroyed first and the lambda can't write to a dead list.
        QObject listener;
        connect(DataEvents::instance(), &DataEvents::outboxChanged, &listener,
                [&] { heard.append({sqlCount(QStringLiteral("SELECT count(*) FROM Ready_sms")), SqlTransaction::isOpen(db())}); });

        SmsQueue queue(db());
        if (how == QLatin1String("numbers")) {
            const QList<NumberLookup> numbers{{QStringLiteral("13812345678"), QStringLiteral("未知"), QStringLiteral("未知"), QStringLiteral("移动")},
                                              {QStringLiteral("13012345678"), QStringLiteral("客户"), QStringLiteral("李四"), QString()}};
            QCOMPARE(bool(queue.queueNumbers(QStringLiteral("你好"), numbers)), !failing);
        } else {
            QCOMPARE(bool(queue.moveStaged(QStringLiteral("你好"), 0, false)), !failing);
        }

        QCOMPARE(queuedSms().size(), queued);
        if (queued == 0) {
            QVERIFY(heard.isEmpty());
            return;
        }
        // One signal for the whole batch: two numbers give a single entry with the count 2, not
        // one entry per row.
        QCOMPARE(heard.size(), 1);
        QCOMPARE(heard.first().first, queued);
        QVERIFY(!heard.first().second);
    }
};

// The class is declared in a .cpp file, so its generated moc code has to be included below it.
QTEST_GUILESS_MAIN(TestSmsQueueEvents)
#include "test_sms_queue_events.moc"
