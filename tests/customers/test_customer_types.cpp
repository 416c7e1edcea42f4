/*
 * Checks the list of customer types and the statistics that count customers by a grouping within a
 * span of registration days. For each test function and data row, init starts the data module in a
 * new folder, empties the customer and type tables and adds five customers. The count tests turn
 * results into name=number texts and compare them; the tests of saving and deleting start from the
 * emptied type table.
 */
#include "customers/CustomerTypes.h"

#include "SchemaFixture.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Customer types and the counts by grouping, on a few customers registered around one day.
class TestCustomerTypes : public QObject
{
    Q_OBJECT
private:
    TempProgramFolder *folder = nullptr;
    QSqlDatabase db;

    // Type and city are QVariants so that a caller can store null apart from empty text, as the
    // two form different groups. A city left out is null.
    void addCustomer(const QString &name, const QVariant &type, const QString &registered, const QVariant &city = {})
    {
        const SqlResult added = Sql::insert(db, QStringLiteral("S_CustomInfo"),
                                            {{QStringLiteral("CustomName"), name},
                                             {QStringLiteral("NodeId"), 1},
                                             {QStringLiteral("customType"), type},
                                             {QStringLiteral("CustomCity"), city},
                                             {QStringLiteral("curDate"), registered}});
        QVERIFY2(added, qPrintable(added.error));
    }
    // A null name and an empty one both print as nothing before the equals sign, so =1 and =0 in
    // the expected lists are told apart by the number alone.
    static QStringList texts(const QList<CustomerTypes::Count> &counts)
    {
        QStringList out;
        for (const auto &c : counts)
            out << c.name + QLatin1Char('=') + QString::number(c.number);
        return out;
    }

private slots:
    void init()
    {
        folder = new TempProgramFolder;
        QVERIFY(startDataModule(*folder));
        db = Database::connection();
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_CustomInfo")));
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_CustomType")));
        // The times sit at the edges of days: 00:00:00 on the 10th belongs to a span starting that
        // day, and 23:59 on the 11th to one ending there.
        addCustomer(QStringLiteral("甲"), QStringLiteral("VIP"), QStringLiteral("2026-03-09 18:30:00"), QStringLiteral("大连"));
        addCustomer(QStringLiteral("乙"), QStringLiteral("VIP"), QStringLiteral("2026-03-10 00:00:00"), QStringLiteral("大连"));
        addCustomer(QStringLiteral("丙"), QStringLiteral(""), QStringLiteral("2026-03-10 15:20:00"));
        addCustomer(QStringLiteral("丁"), QVariant(), QStringLiteral("2026-03-11 23:59:00"));
        addCustomer(QStringLiteral("戊"), QStringLiteral("VIP"), QStringLiteral("2026-03-12 08:00:00"), QStringLiteral("沈阳"));
    }
    void cleanup() { delete folder; }

    void counts_data()
    {
        QTest::addColumn<int>("grouping");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("expected");
        using G = CustomerTypes::Grouping;
        // Null is a group of its own that counts 0; empty text is a group that counts.
        QTest::newRow("by type, all") << int(G::CustomType) << QDate() << QDate()
                                      << QStringList{u"VIP=3"_s, u"=1"_s, u"=0"_s};
        QTest::newRow("start day alone counts from its midnight") << int(G::CustomType) << QDate(2026, 3, 10) << QDate()
                                                                  << QStringList{u"VIP=2"_s, u"=1"_s, u"=0"_s};
        // Up to the 11th, 甲, 乙, 丙 and 丁 remain. 丁 at 23:59 has no type, so the null group =0
        // appears only if the last day is counted to its end.
        QTest::newRow("end day alone counts its whole day") << int(G::CustomType) << QDate() << QDate(2026, 3, 11)
                                                            << QStringList{u"VIP=2"_s, u"=1"_s, u"=0"_s};
        // 丁 is outside this day, so there is no null group; 乙 and 丙 leave two groups of 1.
        QTest::newRow("one day") << int(G::CustomType) << QDate(2026, 3, 10) << QDate(2026, 3, 10)
                                 << QStringList{u"=1"_s, u"VIP=1"_s};
        QTest::newRow("by city") << int(G::City) << QDate() << QDate() << QStringList{u"大连=2"_s, u"沈阳=1"_s, u"=0"_s};
    }
    void counts()
    {
        QFETCH(int, grouping);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, expected);
        const auto counted = CustomerTypes::count(db, CustomerTypes::Grouping(grouping), from, to);
        QVERIFY2(!counted.isFailed(), qPrintable(counted.error()));
        QStringList got = texts(counted.value());
        // Equal counts keep the database's order: compare them as a set.
        if (QTest::currentDataTag() == QByteArray("one day")) {
            got.sort();
            expected.sort();
        }
        QCOMPARE(got, expected);
    }

    void titles()
    {
        QCOMPARE(CustomerTypes::titleOf(CustomerTypes::Grouping::Trade), QStringLiteral("行业类型"));
        QCOMPARE(CustomerTypes::titleOf(CustomerTypes::Grouping::CustomType), QStringLiteral("客户类型"));
    }

    void savingAddsAndChanges()
    {
        // An id of 0 marks a type not yet stored. save writes the generated ids back into the
        // list, so the second save changes the two rows and adds none.
        QList<CustomerTypes::Type> types{{0, QStringLiteral("VIP"), 100.005, QStringLiteral("贵宾")},
                                         {0, QStringLiteral("普通"), 0, {}}};
        QVERIFY(CustomerTypes::save(db, types));
        QVERIFY(types[0].typeId > 0 && types[1].typeId > types[0].typeId);
        types[1].name = QStringLiteral("一般");
        QVERIFY(CustomerTypes::save(db, types));
        const auto stored = CustomerTypes::list(db);
        QCOMPARE(stored.value().size(), 2);
        QCOMPARE(stored.value()[1].name, QStringLiteral("一般"));
        // As a double, 100.005 lies slightly below that decimal, so rounding the binary value to
        // two places would give 100.00. The expected 100.01 needs rounding by the decimal value.
        QCOMPARE(stored.value()[0].fee, 100.01);
    }

    void deletingAUsedTypeLeavesTheCustomers()
    {
        QList<CustomerTypes::Type> types{{0, QStringLiteral("VIP"), 0, {}}};
        QVERIFY(CustomerTypes::save(db, types));
        // Customers hold the type as text and not by id, so VIP stays in all three of them when
        // its row is removed.
        QVERIFY(CustomerTypes::remove(db, {types[0].typeId}));
        QVERIFY(CustomerTypes::list(db).value().isEmpty());
        QCOMPARE(Sql::value(db, QStringLiteral("SELECT count(*) FROM S_CustomInfo WHERE customType = 'VIP'")).value().toInt(), 3);
    }
};

QTEST_GUILESS_MAIN(TestCustomerTypes)
#include "test_customer_types.moc"
