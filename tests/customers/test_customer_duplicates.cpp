#include "customers/CustomerBatchEdit.h"
#include "customers/CustomerDeletion.h"
#include "customers/DuplicateRules.h"

#include "SchemaFixture.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// The duplicate rules and the batch edit's one-transaction save, on a handful of customers.
class TestCustomerDuplicates : public QObject
{
    Q_OBJECT
private:
    TempProgramFolder *folder = nullptr;
    QSqlDatabase db;

    int addCustomer(const QVariant &name, const QVariant &tel = {}, const QVariant &mobile = {}, const QVariant &email = {})
    {
        const SqlResult added = Sql::insert(db, QStringLiteral("S_CustomInfo"),
                                            {{QStringLiteral("CustomName"), name},
                                             {QStringLiteral("NodeId"), 1},
                                             {QStringLiteral("ContactTel"), tel},
                                             {QStringLiteral("mobileNo"), mobile},
                                             {QStringLiteral("ContactEmail"), email}});
        return added ? added.lastInsertId.toInt() : -1;
    }
    QList<int> listed(DuplicateRules::Rule rule)
    {
        QList<int> ids;
        const auto rows = Sql::select(db, DuplicateRules::statement(rule));
        if (rows.isFailed())
            qWarning() << rows.error();
        for (const QSqlRecord &row : rows.value())
            ids << row.value(QStringLiteral("CustomId")).toInt();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    void addSale(int customId)
    {
        QVERIFY(Sql::insert(db, QStringLiteral("S_SaleMaster"),
                            {{QStringLiteral("SaleNo"), QStringLiteral("S%1").arg(customId)}, {QStringLiteral("CustomID"), customId}}));
    }
    QVariant stored(int customId, const QString &field)
    {
        return Sql::value(db, QStringLiteral("SELECT %1 FROM S_CustomInfo WHERE CustomId = ?").arg(field), {customId}).value();
    }

private slots:
    void init()
    {
        folder = new TempProgramFolder;
        QVERIFY(startDataModule(*folder));
        db = Database::connection();
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_CustomInfo")));
    }
    void cleanup() { delete folder; }

    void nameAndTelephone()
    {
        const int emptyA = addCustomer(QString(u""_s), QString(u""_s));
        const int emptyB = addCustomer(QString(u""_s), QString(u""_s));
        addCustomer(QVariant(), QString(u"1"_s));          // null name: never listed
        addCustomer(QVariant(), QString(u"1"_s));
        addCustomer(QString(u"ab"_s), QVariant());         // null telephone
        addCustomer(QString(u"ab"_s), QVariant());
        const int joinedA = addCustomer(QString(u"ab"_s), QString(u"1"_s));
        const int joinedB = addCustomer(QString(u"a"_s), QString(u"b1"_s)); // the same joined text
        QCOMPARE(listed(DuplicateRules::Rule::NameAndTelephone), (QList<int>{emptyA, emptyB, joinedA, joinedB}));
    }

    void singleColumns_data()
    {
        QTest::addColumn<int>("rule");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QList<int>>("listedRows"); // positions in values
        using R = DuplicateRules::Rule;
        QTest::newRow("mobile, empties never") << int(R::Mobile) << QVariantList{u"139"_s, u"139"_s, u""_s, u""_s, QVariant(), u"138"_s}
                                               << QList<int>{0, 1};
        QTest::newRow("e-mail in other case") << int(R::Email)
                                              << QVariantList{u"Li@Example.com"_s, u"li@example.COM"_s, u"x@y.z"_s, QVariant(), QVariant()}
                                              << QList<int>{0, 1};
        QTest::newRow("telephone") << int(R::Telephone) << QVariantList{u"0411"_s, u"0412"_s, u"0411"_s, u"0411"_s} << QList<int>{0, 2, 3};
        QTest::newRow("name") << int(R::Name) << QVariantList{u"张"_s, u"王"_s, u""_s, u""_s} << QList<int>{};
    }
    void singleColumns()
    {
        QFETCH(int, rule);
        QFETCH(QVariantList, values);
        QFETCH(QList<int>, listedRows);
        const auto r = DuplicateRules::Rule(rule);
        QList<int> ids;
        for (const QVariant &value : values) {
            switch (r) {
            case DuplicateRules::Rule::Mobile: ids << addCustomer(QString(u"x"_s), QVariant(), value); break;
            case DuplicateRules::Rule::Email: ids << addCustomer(QString(u"x"_s), QVariant(), QVariant(), value); break;
            case DuplicateRules::Rule::Telephone: ids << addCustomer(QVariant(), value); break;
            default: ids << addCustomer(value); break;
            }
        }
        QList<int> expected;
        for (int row : listedRows)
            expected << ids[row];
        QCOMPARE(listed(r), expected);
    }

    void deletingThreeRepeatsOneWithSales()
    {
        const QList<int> ids{addCustomer(QString(u"甲"_s), {}, QString(u"139"_s)), addCustomer(QString(u"乙"_s), {}, QString(u"139"_s)),
                             addCustomer(QString(u"丙"_s), {}, QString(u"139"_s))};
        addSale(ids[1]);
        QCOMPARE(listed(DuplicateRules::Rule::Mobile), ids);
        const auto outcome = CustomerDeletion::remove(db, ids);
        QCOMPARE(outcome.deleted, (QList<int>{ids[0], ids[2]}));
        QCOMPARE(outcome.refusals, QStringList{QStringLiteral("客户：乙 有销售记录，不能删除！")});
        QVERIFY(listed(DuplicateRules::Rule::Mobile).isEmpty()); // the one left no longer repeats
    }

    void wholesalePriceStoresOne()
    {
        const int id = addCustomer(QString(u"甲"_s));
        const auto value = CustomerBatchEdit::storedValue(QStringLiteral("MyInt1"), QStringLiteral("批发价"));
        QCOMPARE(value.value(), QVariant(1));
        CustomerBatchEdit edit;
        edit.setValue(id, QStringLiteral("MyInt1"), value.value());
        QVERIFY(edit.save(db).ok);
        QCOMPARE(stored(id, QStringLiteral("MyInt1")).toInt(), 1);
        QCOMPARE(CustomerBatchEdit::priceTypeName(0), QStringLiteral("零售价"));
    }

    void typedValues_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("expected"); // invalid: refused
        QTest::newRow("date") << u"beginDate"_s << u"2026-3-5"_s << QVariant(QStringLiteral("2026-03-05 00:00:00"));
        QTest::newRow("no date") << u"beginDate"_s << u"明天"_s << QVariant();
        QTest::newRow("emptied date") << u"beginDate"_s << u""_s << QVariant(QVariant::fromValue(nullptr));
        QTest::newRow("money rounded") << u"fee"_s << u"12.345"_s << QVariant(12.35);
        QTest::newRow("read-only registration") << u"curDate"_s << u"2026-01-01"_s << QVariant();
        QTest::newRow("not a grid column") << u"NodeId"_s << u"3"_s << QVariant();
    }
    void typedValues()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QVariant, expected);
        const auto value = CustomerBatchEdit::storedValue(field, typed);
        if (!expected.isValid()) {
            QVERIFY(value.isFailed());
        } else if (expected.typeId() == QMetaType::Nullptr) {
            QVERIFY(value.isFound() && value.value().isNull());
        } else {
            QCOMPARE(value.value(), expected);
        }
    }

    void failureOnTheThirdRowWritesNothing()
    {
        QList<int> ids;
        for (const char *name : {"甲", "乙", "丙", "丁"})
            ids << addCustomer(QString::fromUtf8(name));
        QVERIFY(Sql::exec(db, QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON S_CustomInfo WHEN new.CustomMemo = 'third' "
                                             "BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END")));
        CustomerBatchEdit edit;
        edit.setValue(ids[0], QStringLiteral("CustomMemo"), QStringLiteral("first"));
        edit.setValue(ids[1], QStringLiteral("CustomMemo"), QStringLiteral("second"));
        edit.setValue(ids[2], QStringLiteral("CustomMemo"), QStringLiteral("third"));
        edit.markDeleted(ids[3]);
        const auto outcome = edit.save(db);
        QVERIFY(!outcome.ok);
        QVERIFY2(outcome.error.contains(QStringLiteral("refused by trigger")), qPrintable(outcome.error));
        for (int id : ids.first(3))
            QVERIFY(stored(id, QStringLiteral("CustomMemo")).isNull());
        QCOMPARE(Sql::value(db, QStringLiteral("SELECT count(*) FROM S_CustomInfo")).value().toInt(), 4);
        // The edits are still there for a second try.
        QCOMPARE(edit.pendingValue(ids[0], QStringLiteral("CustomMemo")), QVariant(QStringLiteral("first")));
        QCOMPARE(edit.deleted(), QList<int>{ids[3]});
        QVERIFY(Sql::exec(db, QStringLiteral("DROP TRIGGER refuse")));
        QVERIFY(edit.save(db).ok);
        QCOMPARE(stored(ids[1], QStringLiteral("CustomMemo")).toString(), QStringLiteral("second"));
        QCOMPARE(Sql::value(db, QStringLiteral("SELECT count(*) FROM S_CustomInfo")).value().toInt(), 3);
    }

    void deletionOfACustomerWithSalesIsRefused()
    {
        const int kept = addCustomer(QString(u"甲"_s));
        const int other = addCustomer(QString(u"乙"_s));
        addSale(kept);
        CustomerBatchEdit edit;
        edit.setValue(other, QStringLiteral("CustomName"), QStringLiteral("乙二"));
        edit.markDeleted(kept);
        const auto outcome = edit.save(db);
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.refusals, QStringList{QStringLiteral("客户：甲 有销售记录，不能删除！")});
        QCOMPARE(stored(other, QStringLiteral("CustomName")).toString(), QStringLiteral("乙"));
        QCOMPARE(Sql::value(db, QStringLiteral("SELECT count(*) FROM S_CustomInfo")).value().toInt(), 2);
    }
};

QTEST_GUILESS_MAIN(TestCustomerDuplicates)
#include "test_customer_duplicates.moc"
