#include "customers/CategoryTree.h"
#include "customers/CustomerCompanies.h"
#include "customers/CustomerGridSettings.h"

#include "common/Clock.h"
#include "SchemaFixture.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// The company rows per category, the company names of the editor's picker, the user-field
// search and the grid settings files.
class TestCustomerCompanies : public QObject
{
    Q_OBJECT
private:
    TempProgramFolder *folder = nullptr;
    QSqlDatabase db;
    int shopA = 0, shopB = 0;

    int addCustomer(const QString &name, int nodeId, const QVariant &company, const QVariantHash &more = {})
    {
        SqlValues values{{QStringLiteral("CustomName"), name},
                         {QStringLiteral("NodeId"), nodeId},
                         {QStringLiteral("CustomCompany"), company}};
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            values.append({it.key(), it.value()});
        const SqlResult added = Sql::insert(db, QStringLiteral("S_CustomInfo"), values);
        return added ? added.lastInsertId.toInt() : -1;
    }
    QStringList names(const CustomerFilter &filter)
    {
        QStringList out;
        const auto rows = Sql::select(db, filter.batchStatement() + QStringLiteral(" ORDER BY CustomName"), filter.args());
        if (rows.isFailed())
            return {rows.error()};
        for (const QSqlRecord &row : rows.value())
            out << row.value(QStringLiteral("CustomName")).toString();
        return out;
    }
    static QStringList texts(const QList<CustomerCompanies::Row> &rows)
    {
        QStringList out;
        for (const auto &row : rows)
            out << QStringLiteral("%1#%2/%3=%4").arg(row.nodeName).arg(row.classId).arg(CustomerCompanies::shownName(row)).arg(row.contactNum);
        return out;
    }

private slots:
    void init()
    {
        folder = new TempProgramFolder;
        QVERIFY(startDataModule(*folder));
        db = Database::connection();
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_CustomInfo")));
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_ClassType")));
        // Two categories of one name, one of them with a quote.
        shopA = CategoryStore::add(db, QStringLiteral("O'Neil店"), 0).lastInsertId.toInt();
        shopB = CategoryStore::add(db, QStringLiteral("O'Neil店"), 0).lastInsertId.toInt();
        addCustomer(QStringLiteral("a1"), shopA, QStringLiteral("大连港"));
        addCustomer(QStringLiteral("a2"), shopA, QStringLiteral("大连港"));
        addCustomer(QStringLiteral("a3"), shopA, QVariant());
        addCustomer(QStringLiteral("a4"), shopA, QStringLiteral(""));
        addCustomer(QStringLiteral("a5"), shopA, QStringLiteral("未知"));
        addCustomer(QStringLiteral("b1"), shopB, QStringLiteral("大连港"));
        addCustomer(QStringLiteral("b2"), shopB, QStringLiteral("Dalian Port"));
    }
    void cleanup()
    {
        Clock::reset();
        delete folder;
    }

    void rowsByCategoryId()
    {
        const auto rows = CustomerCompanies::rows(db);
        QVERIFY2(!rows.isFailed(), qPrintable(rows.error()));
        const QString a = QStringLiteral("O'Neil店#%1/").arg(shopA);
        const QString b = QStringLiteral("O'Neil店#%1/").arg(shopB);
        QCOMPARE(texts(rows.value()), (QStringList{a + u"未知=2"_s, a + u"大连港=2"_s, a + u"未知=1"_s, b + u"Dalian Port=1"_s, b + u"大连港=1"_s}));
    }

    void customersOfARow_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("null and empty together") << QString() << QStringList{u"a3"_s, u"a4"_s};
        QTest::newRow("a real 未知 lists its own") << QStringLiteral("未知") << QStringList{u"a5"_s};
        QTest::newRow("a named company") << QStringLiteral("大连港") << QStringList{u"a1"_s, u"a2"_s};
    }
    void customersOfARow()
    {
        QFETCH(QString, company);
        QFETCH(QStringList, expected);
        QCOMPARE(names(CustomerCompanies::customersOf({shopA, {}, company, 0})), expected);
    }

    void keywordFilter_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<int>("rows");
        QTest::newRow("part of a name") << QStringLiteral("连") << 2;
        QTest::newRow("other letter case") << QStringLiteral("dalian") << 1;
        QTest::newRow("the shown 未知") << QStringLiteral("未知") << 2;
        QTest::newRow("a quote is text") << QStringLiteral("O'") << 0;
        QTest::newRow("percent is text") << QStringLiteral("%") << 0;
    }
    void keywordFilter()
    {
        QFETCH(QString, keyword);
        QFETCH(int, rows);
        const auto found = CustomerCompanies::rows(db, keyword);
        QVERIFY2(!found.isFailed(), qPrintable(found.error()));
        QCOMPARE(found.value().size(), rows);
    }

    void companyNames_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all, once each") << QString() << QStringList{u"Dalian Port"_s, u"大连港"_s, u"未知"_s};
        QTest::newRow("case-sensitive") << QStringLiteral("dalian") << QStringList{};
        QTest::newRow("exact case") << QStringLiteral("Dalian") << QStringList{u"Dalian Port"_s};
    }
    void companyNames()
    {
        QFETCH(QString, keyword);
        QFETCH(QStringList, expected);
        QCOMPARE(CompanyNames::containing(db, keyword).value(), expected);
    }

    void similarCompanies()
    {
        QCOMPARE(CompanyNames::similarTo(db, QStringLiteral("大连")).value(), QStringList{u"大连港"_s});
        QCOMPARE(CompanyNames::similarTo(db, QStringLiteral("大连港集团")).value(), QStringList{u"大连港"_s});
        QVERIFY(CompanyNames::similarTo(db, QStringLiteral("大连港")).value().isEmpty()); // same length
    }

    void ageByBirthYear()
    {
        Clock::setFixed(QDateTime(QDate(2026, 6, 1), QTime(9, 0)));
        addCustomer(QStringLiteral("生日未到"), shopA, {}, {{QStringLiteral("CustomBirth"), QStringLiteral("1996-12-31 00:00:00")}});
        addCustomer(QStringLiteral("年初"), shopA, {}, {{QStringLiteral("CustomBirth"), QStringLiteral("1996-01-01 00:00:00")}});
        addCustomer(QStringLiteral("年轻一岁"), shopA, {}, {{QStringLiteral("CustomBirth"), QStringLiteral("1997-01-01 00:00:00")}});
        addCustomer(QStringLiteral("年长一岁"), shopA, {}, {{QStringLiteral("CustomBirth"), QStringLiteral("1995-12-31 00:00:00")}});
        const QDate today = Clock::today();
        QCOMPARE(names(CustomerFilter::all().bornForAges(30, std::nullopt, today)), (QStringList{u"年初"_s, u"年长一岁"_s, u"生日未到"_s}));
        QCOMPARE(names(CustomerFilter::all().bornForAges(std::nullopt, 30, today)), (QStringList{u"年初"_s, u"年轻一岁"_s, u"生日未到"_s}));
        QCOMPARE(names(CustomerFilter::all().bornForAges(30, 30, today)), (QStringList{u"年初"_s, u"生日未到"_s}));
    }

    void fieldSearchDiffersFromTheSearch()
    {
        addCustomer(QStringLiteral("晚登记"), shopA, QStringLiteral("x"),
                    {{QStringLiteral("curDate"), QStringLiteral("2026-05-01 10:00:00")},
                     {QStringLiteral("MyField11"), QStringLiteral("关注")}, {QStringLiteral("MyField3"), QStringLiteral("Gold")}});
        CustomerSearchBoxes boxes;
        boxes.company = QStringLiteral("dalian");
        QCOMPARE(names(CustomerFilter::all().searched(boxes, {})), QStringList{});
        QCOMPARE(names(CustomerFilter::all().fieldSearched(boxes, {})), QStringList{u"b2"_s});
        boxes = {};
        boxes.registeredTo = QDate(2026, 5, 1);
        QCOMPARE(names(CustomerFilter::all().searched(boxes, {})), QStringList{u"晚登记"_s});
        QCOMPARE(names(CustomerFilter::all().fieldSearched(boxes, {})), QStringList{});
        boxes = {};
        boxes.notice = QStringLiteral("nobody");
        QCOMPARE(names(CustomerFilter::all().fieldSearched(boxes, {})).size(), 8);
        QStringList fields(9);
        fields[2] = QStringLiteral("gol");
        QCOMPARE(names(CustomerFilter::all().withUserFields(fields)), QStringList{u"晚登记"_s});
    }

    void sortLevels()
    {
        using namespace CustomerGridSettings;
        QCOMPARE(sortProblem(QStringLiteral("姓名"), QStringLiteral("姓名")), std::optional<QString>(QStringLiteral("两个默认排序列不能相同！")));
        QVERIFY(!sortProblem(noSortTitle(), noSortTitle()));
        QVERIFY(!sortProblem(QString(), QString()));
        QVERIFY(writeSort({QStringLiteral("姓名"), QStringLiteral("CustomName"), true}, {noSortTitle(), QStringLiteral("x"), false}));
        QCOMPARE(sortLevel(1).field, QStringLiteral("CustomName"));
        QVERIFY(sortLevel(1).descending);
        QCOMPARE(sortLevel(2).title, noSortTitle());
        QVERIFY(sortLevel(2).field.isEmpty());
        QCOMPARE(DM_ADOConn().getSortField1(), QStringLiteral("CustomName"));
        QCOMPARE(DM_ADOConn().getSortType1(), 1);
    }
};

QTEST_GUILESS_MAIN(TestCustomerCompanies)
#include "test_customer_companies.moc"
