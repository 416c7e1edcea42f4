#include "customers/CustomerCarrier.h"
#include "customers/CustomerDeletion.h"
#include "customers/CustomerList.h"

#include "core/DataEvents.h"
#include "SchemaFixture.h"

#include <QSignalSpy>
#include <QtTest>

// Deleting, moving and carrier-filling customers on a small fresh database.
class TestCustomerDeletion : public QObject
{
    Q_OBJECT
private:
    TempProgramFolder *folder = nullptr;
    QSqlDatabase db;

    int addCustomer(const QString &name, const QString &mobile = {}, const QString &carrier = {})
    {
        const SqlResult added = Sql::insert(db, QStringLiteral("S_CustomInfo"),
                                            {{QStringLiteral("CustomName"), name},
                                             {QStringLiteral("NodeId"), 1},
                                             {QStringLiteral("mobileNo"), mobile},
                                             {QStringLiteral("MobileType"), carrier}});
        return added ? added.lastInsertId.toInt() : -1;
    }
    void addEvent(const QString &kind, const QString &key)
    {
        static int next = 1;
        QVERIFY(Sql::insert(db, QStringLiteral("Events"),
                            {{QStringLiteral("RecordID"), next++},
                             {QStringLiteral("UserField0"), kind},
                             {QStringLiteral("UserField1"), key}}));
    }
    void addHistory(int historyId, int customId)
    {
        QVERIFY(Sql::insert(db, QStringLiteral("S_CustomHistory"),
                            {{QStringLiteral("CHistoryID"), historyId}, {QStringLiteral("customId"), customId}}));
    }
    void addSale(int customId)
    {
        const SqlResult sale = Sql::insert(db, QStringLiteral("S_SaleMaster"), {{QStringLiteral("SaleNo"), QStringLiteral("S%1").arg(customId)}, {QStringLiteral("CustomID"), customId}});
        QVERIFY2(sale, qPrintable(sale.error));
    }
    int count(const QString &sql, const QVariantList &args = {})
    {
        return Sql::value(db, sql, args).value().toInt();
    }
    QStringList eventKeys()
    {
        QStringList keys;
        for (const QSqlRecord &row : Sql::rows(db, QStringLiteral("SELECT UserField0, UserField1 FROM Events ORDER BY RecordID")))
            keys << row.value(0).toString() + QLatin1Char(':') + row.value(1).toString();
        return keys;
    }

private slots:
    void init()
    {
        folder = new TempProgramFolder;
        QVERIFY(startDataModule(*folder));
        db = Database::connection();
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_CustomInfo")));
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM Events")));
    }
    void cleanup() { delete folder; }

    void clearingTenWithTwoSales()
    {
        QList<int> ids;
        for (int i = 0; i < 10; ++i)
            ids << addCustomer(QStringLiteral("客户%1").arg(i));
        addSale(ids[3]);
        addSale(ids[7]);
        QSignalSpy changed(DataEvents::instance(), &DataEvents::customersChanged);
        const CustomerDeletion::Outcome outcome = CustomerDeletion::remove(db, ids);
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        QCOMPARE(outcome.deleted.size(), 8);
        QCOMPARE(outcome.refusals, (QStringList{QStringLiteral("客户：客户3 有销售记录，不能删除！"),
                                                QStringLiteral("客户：客户7 有销售记录，不能删除！")}));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomInfo")), 2);
        QCOMPARE(changed.count(), 1);
    }

    // Birthday and membership reminders are keyed by the customer id, next contacts and special
    // reminders by the history ids; the two number spaces overlap, so the kind decides.
    void remindersGoWithTheCustomer()
    {
        const int gone = addCustomer(QStringLiteral("删"));
        const int kept = addCustomer(QStringLiteral("留"));
        addSale(kept);
        const int goneHistory = kept + 100;
        addHistory(goneHistory, gone);
        addHistory(kept, kept); // a history id equal to the deleted customer's id would be the trap
        addHistory(gone, kept);
        const QString g = QString::number(gone), k = QString::number(kept), h = QString::number(goneHistory);
        addEvent(QStringLiteral("2"), g);
        addEvent(QStringLiteral("3"), g);
        addEvent(QStringLiteral("1"), h);
        addEvent(QStringLiteral("4"), h);
        addEvent(QStringLiteral("5"), h);
        addEvent(QStringLiteral("2"), k);     // the kept customer's birthday
        addEvent(QStringLiteral("1"), g);     // a next contact of the kept customer's history `gone`
        addEvent(QStringLiteral("4"), k);     // a special reminder of the kept customer's history `kept`
        const CustomerDeletion::Outcome outcome = CustomerDeletion::remove(db, {gone, kept});
        QCOMPARE(outcome.deleted, QList<int>{gone});
        QCOMPARE(eventKeys(), (QStringList{QStringLiteral("2:") + k, QStringLiteral("1:") + g, QStringLiteral("4:") + k}));
        // The history itself stays.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomHistory WHERE customId = ?"), {gone}), 1);
    }

    void carrierFill_data()
    {
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("+86 139") << QStringLiteral("+8613912345678") << QString() << QStringLiteral("移动");
        QTest::newRow("86 130") << QStringLiteral("8613012345678") << QString() << QStringLiteral("联通");
        QTest::newRow("plain 189") << QStringLiteral("18912345678") << QStringLiteral("移动") << QStringLiteral("电信");
        QTest::newRow("six digits keep") << QStringLiteral("139123") << QStringLiteral("联通") << QStringLiteral("联通");
        QTest::newRow("seven unknown") << QStringLiteral("1001234") << QStringLiteral("移动") << QStringLiteral("未知");
    }
    void carrierFill()
    {
        QFETCH(QString, mobile);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        const int id = addCustomer(QStringLiteral("甲"), mobile, stored);
        QList<CustomerCarrier::Row> changed;
        const SqlResult filled = CustomerCarrier::fill(db, {{id, mobile, stored}}, &changed);
        QVERIFY2(filled, qPrintable(filled.error));
        QCOMPARE(Sql::value(db, QStringLiteral("SELECT MobileType FROM S_CustomInfo WHERE CustomId = ?"), {id})
                     .value()
                     .toString(),
                 expected);
        QCOMPARE(changed.size(), expected == stored ? 0 : 1);
    }

    void moveKeepsFurtherCategories()
    {
        const int a = addCustomer(QStringLiteral("甲"));
        const int b = addCustomer(QStringLiteral("乙"));
        QVERIFY(Sql::exec(db, QStringLiteral("UPDATE S_CustomInfo SET MyDbField3 = '\"1\",'")));
        const SqlResult moved = CustomerList::moveTo(db, {a, b}, 2);
        QVERIFY2(moved, qPrintable(moved.error));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomInfo WHERE NodeId = 2 AND MyDbField3 = '\"1\",'")), 2);
    }

    void maxDaysAndCounts()
    {
        QVERIFY(CustomerList::writeMaxDays(db, QStringLiteral("abc")));
        QCOMPARE(CustomerList::readMaxDays(db).value(), 0);
        QVERIFY(CustomerList::writeMaxDays(db, QStringLiteral("30")));
        QCOMPARE(CustomerList::readMaxDays(db).value(), 30);
        const QDate today(2026, 12, 12);
        for (int age : {0, 1, 30, 31}) {
            const int id = addCustomer(QStringLiteral("龄%1").arg(age));
            QVERIFY(Sql::exec(db, QStringLiteral("UPDATE S_CustomInfo SET alarmDate = ? WHERE CustomId = ?"),
                              {DbValue::date(today.addDays(-age)), id}));
        }
        addCustomer(QStringLiteral("从未联系")); // no date: never counted
        QCOMPARE(CustomerList::notContactedCount(db, 30, today).value(), 1);
        QCOMPARE(CustomerList::notContactedCount(db, 0, today).value(), 3);
    }

    // The days box of both customer lists: what is stored and what marks from then on.
    void enterMaxDays_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("days");     // -1: refused
        QTest::addColumn<QString>("stored"); // userDefField1 afterwards; it held "15"
        QTest::newRow("whole number") << QStringLiteral("30") << 30 << QStringLiteral("30");
        QTest::newRow("zero turns marks off") << QStringLiteral("0") << 0 << QStringLiteral("0");
        QTest::newRow("spaces kept as typed") << QStringLiteral(" 7 ") << 7 << QStringLiteral(" 7 ");
        QTest::newRow("fraction refused") << QStringLiteral("3.5") << -1 << QStringLiteral("15");
        QTest::newRow("empty refused") << QString() << -1 << QStringLiteral("15");
        QTest::newRow("symbols refused") << QStringLiteral("#(") << -1 << QStringLiteral("15");
    }
    void enterMaxDays()
    {
        QFETCH(QString, typed);
        QFETCH(int, days);
        QFETCH(QString, stored);
        QVERIFY(CustomerList::writeMaxDays(db, QStringLiteral("15")));
        const CustomerList::MaxDaysEntry entry = CustomerList::enterMaxDays(db, typed);
        QCOMPARE(entry.days.value_or(-1), days);
        if (entry.days)
            QVERIFY2(entry.stored, qPrintable(entry.stored.error));
        QCOMPARE(Sql::value(db, QStringLiteral("SELECT userDefField1 FROM S_ComSetup")).value().toString(), stored);
        QCOMPARE(CustomerList::readMaxDays(db).value(), days < 0 ? 15 : days);
    }
};

QTEST_GUILESS_MAIN(TestCustomerDeletion)
#include "test_customer_deletion.moc"
