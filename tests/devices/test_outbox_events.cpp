/*
 * Runs OutboxRepository operations against a database opened afresh for every data row, then
 * checks the queue table and the outboxChanged signal together. Each test queues rows through
 * queueRow, brings one to the wanted state with claim, markSubmitted or settle, and performs the
 * step under test. One test covers removals and a run's own steps, the other a text edit on a row
 * in four states. The setup depends on order: the journal has to exist before a row is claimed,
 * and a claim comes before submitting, settling or releasing.
 */
#include "core/DataEvents.h"
#include "core/Database.h"
#include "core/Sql.h"
#include "devices/OutboxRepository.h"

#include "OutboxRows.h"
#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QtTest>

#include <memory>

// The outbox announces what was removed from outside a run, after the commit; a run's own
// steps on a row stay quiet, so a listening outbox window does not re-read per sent row.
class TestOutboxEvents : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;

    // Asked for anew at each use, because init and cleanup close all connections between data rows
    // and a kept handle would outlive its connection.
    static QSqlDatabase db() { return Database::connection(); }

    // Returns the new row's id, which the repository calls take. Only number and text vary, so
    // calling it twice with the same arguments makes an exact duplicate for the purge to find.
    static qint64 queueRow(const QString &number, const QString &text)
    {
        return Sql::insert(db(), QStringLiteral("Ready_sms"),
                           {{QStringLiteral("SmsInfo"), text}, {QStringLiteral("MobileNo"), number},
                            {QStringLiteral("MobileType"), QStringLiteral("移动")}})
            .lastInsertId.toLongLong();
    }

private slots:
    void init()
    {
        // QtTest calls init before every data row, so no row sees another's queue or journal.
        Database::closeAll();
        m_folder = std::make_unique<TempProgramFolder>();
        QVERIFY(openUpgradedDatabase(*m_folder).isOpen());
        QVERIFY(OutboxRepository(db()).ensureJournal());
    }
    void cleanup()
    {
        // Connections close before the folder goes, so none is still open on a database whose
        // folder has been removed.
        Database::closeAll();
        m_folder.reset();
    }

    void announcesOutsideChangesOnly_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("twins"); // the queue holds an exact duplicate
        QTest::addColumn<int>("left");
        QTest::addColumn<bool>("announced");
        // Three rows are queued here, A, A and B; the purge drops one A and leaves 2.
        QTest::newRow("purge of twins") << QStringLiteral("purge") << true << 2 << true;
        QTest::newRow("purge, nothing to purge") << QStringLiteral("purge") << false << 2 << false;
        QTest::newRow("delete selected") << QStringLiteral("selected") << false << 1 << true;
        QTest::newRow("delete selected, already gone") << QStringLiteral("gone") << false << 2 << false;
        QTest::newRow("delete all") << QStringLiteral("all") << false << 0 << true;
        // The two rows for 13900001111 shrink to one and 13900002222 stays, so 2 of 3 are left.
        QTest::newRow("delete same number") << QStringLiteral("number") << true << 2 << true;
        QTest::newRow("a run settles a row") << QStringLiteral("settle") << false << 1 << false;
        QTest::newRow("a run claims, submits and releases") << QStringLiteral("journal") << false << 2 << false;
        QTest::newRow("recovery of a submitted row") << QStringLiteral("recover") << false << 1 << false;
    }
    void announcesOutsideChangesOnly()
    {
        QFETCH(QString, step);
        QFETCH(bool, twins);
        QFETCH(int, left);
        QFETCH(bool, announced);
        const qint64 first = queueRow(QStringLiteral("13900001111"), QStringLiteral("A"));
        if (twins)
            queueRow(QStringLiteral("13900001111"), QStringLiteral("A"));
        queueRow(QStringLiteral("13900002222"), QStringLiteral("B"));

        QList<std::pair<int, bool>> heard;
        QObject listener;
        // Connected only after the rows are queued, so nothing from the setup is counted. The
        // lambda runs inside the emit and records what a listener would see at that moment: the
        // row count and whether a transaction is still open.
        connect(DataEvents::instance(), &DataEvents::outboxChanged, &listener,
                [&] { heard.append({sqlCount(QStringLiteral("SELECT count(*) FROM Ready_sms")), SqlTransaction::isOpen(db())}); });

        OutboxRepository repository(db());
        SqlResult result;
        if (step == QLatin1String("purge")) {
            result = repository.purgeDuplicates();
        } else if (step == QLatin1String("selected")) {
            result = repository.deleteRows({first});
        } else if (step == QLatin1String("gone")) {
            // No row has this id, as at most three were queued after a fresh start. Deleting
            // nothing must still report ok, but stay silent.
            result = repository.deleteRows({first + 1000});
        } else if (step == QLatin1String("all")) {
            result = repository.deleteAll();
        } else if (step == QLatin1String("number")) {
            result = repository.deleteSameNumber();
        } else if (step == QLatin1String("settle")) {
            OutboxRow row;
            row.id = first;
            row.mobileNo = QStringLiteral("13900001111");
            row.smsInfo = QStringLiteral("A");
            QVERIFY(repository.claim(first));
            result = repository.settle(row, true, 3);
        } else if (step == QLatin1String("journal")) {
            QVERIFY(repository.claim(first));
            QVERIFY(repository.markSubmitted(first));
            result = repository.release(first);
        } else {
            QVERIFY(repository.claim(first));
            QVERIFY(repository.markSubmitted(first));
            // A row claimed and submitted but never settled comes back as unknown and leaves the
            // queue, so only B remains.
            const OutboxRepository::Recovery recovery = repository.recover();
            QVERIFY2(recovery.error.isEmpty(), qPrintable(recovery.error));
            QCOMPARE(recovery.unknown.size(), 1);
            // recover() reports through its own type, so the shared check below is given a success
            // once its error has been ruled out.
            result.ok = true;
        }
        QVERIFY2(result.ok, qPrintable(result.error));

        QCOMPARE(sqlCount(QStringLiteral("SELECT count(*) FROM Ready_sms")), left);
        if (!announced) {
            QVERIFY(heard.isEmpty());
            return;
        }
        QCOMPARE(heard.size(), 1);
        // The count taken during the signal must equal the final one, so a window that re-reads on
        // the signal already sees the result. For the purge of twins, heard holds the single entry
        // {2, false}.
        QCOMPARE(heard.first().first, left);
        QVERIFY(!heard.first().second);
    }

    // The text editor changes a row only while it still waits: one settled or being sent
    // meanwhile keeps the text it went out with, and the caller hears of it.
    void editsOnlyWaitingText_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("changed");
        QTest::newRow("waiting") << QStringLiteral("waiting") << true;
        QTest::newRow("claimed by a run") << QStringLiteral("claimed") << false;
        QTest::newRow("submitted by a run") << QStringLiteral("submitted") << false;
        QTest::newRow("settled meanwhile") << QStringLiteral("settled") << false;
    }
    void editsOnlyWaitingText()
    {
        QFETCH(QString, state);
        QFETCH(bool, changed);
        const qint64 id = queueRow(QStringLiteral("13900001111"), QStringLiteral("old"));
        OutboxRepository repository(db());
        // The states build on each other: claimed stops after this step, submitted adds the mark,
        // and settled goes from the claim straight to settle.
        if (state != QLatin1String("waiting"))
            QVERIFY(repository.claim(id));
        if (state == QLatin1String("submitted"))
            QVERIFY(repository.markSubmitted(id));
        if (state == QLatin1String("settled")) {
            OutboxRow row;
            row.id = id;
            row.mobileNo = QStringLiteral("13900001111");
            row.smsInfo = QStringLiteral("old");
            QVERIFY(repository.settle(row, true, 2));
        }
        int heard = 0;
        QObject listener;
        connect(DataEvents::instance(), &DataEvents::outboxChanged, &listener, [&] { ++heard; });

        // The quotes in the new text would break the statement, or change what is stored, if the
        // value were not passed intact.
        const SqlResult result = repository.updateWaitingText(id, QStringLiteral("new 'text'"));
        QCOMPARE(result.ok, changed);
        QCOMPARE(heard, changed ? 1 : 0);
        const QString expected = changed ? QStringLiteral("new 'text'") : QStringLiteral("old");
        // A waiting row is found by its new text, a claimed or submitted one by its old text, and
        // a settled one not at all, since settling took it out of Ready_sms.
        QCOMPARE(sqlCount(QStringLiteral("SELECT count(*) FROM Ready_sms WHERE SmsInfo = ?"), {expected}),
                 state == QLatin1String("settled") ? 0 : 1);
        // The doubled quotes are SQL's escape for the same text: a refused edit must not reach the
        // log either.
        QCOMPARE(sqlCount(QStringLiteral("SELECT count(*) FROM S_smsLog WHERE SmsInfo = 'new ''text'''")), 0);
    }
};

QTEST_GUILESS_MAIN(TestOutboxEvents)
#include "test_outbox_events.moc"
