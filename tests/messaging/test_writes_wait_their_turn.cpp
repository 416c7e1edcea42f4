/*
 * Runs several database saves while another connection holds the write lock on the same file, and
 * checks that each one waits for the lock and then succeeds. The saves share one signature that
 * returns an error text, so a single test body serves every data row. The body opens a database
 * made from a template, starts the lock holder, saves, and finally looks for the holder's own
 * write to show that neither writer lost its change.
 */
#include "core/Database.h"
#include "core/Sql.h"
#include "customers/CustomerTypes.h"
#include "customers/MyFields.h"
#include "messaging/GroupSmsStaging.h"
#include "messaging/SmsQueue.h"

#include "LockHolder.h"
#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QtTest>

#include <functional>

namespace {

using Save = std::function<QString(QSqlDatabase)>; // the error, empty when saved

QString smsQueue(QSqlDatabase db)
{
    NumberLookup number;
    number.number = QStringLiteral("13812345678");
    number.nodeName = QStringLiteral("未知");
    number.customName = QStringLiteral("未知");
    number.carrier = QStringLiteral("移动");
    return SmsQueue(db).queueNumbers(QStringLiteral("您好"), {number}).error;
}

QString groupStaging(QSqlDatabase db)
{
    GroupSmsStaging::Customer customer;
    customer.mobileNo = QStringLiteral("13812345678");
    customer.customName = QStringLiteral("王丽");
    return GroupSmsStaging::stage(db, {customer}).error;
}

QString customFields(QSqlDatabase db)
{
    auto rows = MyFields::load(db);
    if (!rows)
        return rows.error();
    QList<MyFieldRow> changed = rows.value();
    // first() needs a non-empty list, so the template database has to contain at least one custom
    // field.
    changed.first().caption = QStringLiteral("生日礼物");
    QString error;
    return MyFields::save(db, changed, &error) ? QString() : error;
}

QString customerTypes(QSqlDatabase db)
{
    QList<CustomerTypes::Type> types{{0, QStringLiteral("批发"), 20, {}}};
    return CustomerTypes::save(db, types).error;
}

} // namespace

// Lets QTest store the function in a data column and QFETCH take it out again.
Q_DECLARE_METATYPE(Save)

class TestWritesWaitTheirTurn : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        Database::closeAll();
    }

    // Each save reads before it writes; begun deferred, it failed at once with "database is
    // locked" instead of waiting for the other station.
    void saveWaitsForAnotherWriter_data()
    {
        QTest::addColumn<Save>("save");
        QTest::addColumn<int>("journal");
        // The journal mode travels as an int and is cast back to the enum in the test body.
        const int shared = int(Database::Journal::Rollback);
        QTest::newRow("sms queue") << Save(smsQueue) << shared;
        QTest::newRow("group sms staging") << Save(groupStaging) << shared;
        QTest::newRow("custom fields") << Save(customFields) << shared;
        QTest::newRow("customer types") << Save(customerTypes) << shared;
        QTest::newRow("sms queue, local file") << Save(smsQueue) << int(Database::Journal::Wal);
        QTest::newRow("custom fields, local file") << Save(customFields) << int(Database::Journal::Wal);
    }
    void saveWaitsForAnotherWriter()
    {
        QFETCH(Save, save);
        QFETCH(int, journal);
        TempProgramFolder folder;
        const QString path = databaseFromTemplate(folder);
        const Database::OpenResult opened = Database::open(path, Database::Journal(journal));
        QVERIFY2(opened, qPrintable(opened.error));
        QSqlDatabase db = Database::connection();

        const int holdMs = 2000;
        LockHolder other(path, Database::Journal(journal), holdMs);
        // A holder that ends early stops this wait at once; the next check then tells having the
        // lock from having given up.
        QTRY_VERIFY_WITH_TIMEOUT(other.held() || other.done(), Patience::ms(30000));
        QVERIFY(other.held());
        const QString error = save(db);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QTRY_VERIFY(other.committed());
        // The holder's value is still there after the save, so the waiting writer did not
        // overwrite it.
        QCOMPARE(Sql::scalar(db, QStringLiteral("SELECT UserDefField2 FROM s_DBInfo")).toString(), QStringLiteral("other station"));
    }
};

QTEST_GUILESS_MAIN(TestWritesWaitTheirTurn)
#include "test_writes_wait_their_turn.moc"
