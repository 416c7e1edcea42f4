/*
 * Checks which customers the list filters return and how customers are marked, on the same small
 * set of categories and customers built anew before each test. init starts the data module in a
 * new temporary folder, replaces the categories and adds the customers, and cleanup removes the
 * folder. The filter tests run the SQL that a CustomerFilter builds, always together with its own
 * args, and compare the names found. The mark tests hand the day in as an argument, so no result
 * depends on the clock.
 */
#include "customers/CategoryTree.h"
#include "customers/CustomerFilter.h"

#include "core/BelongList.h"
#include "SchemaFixture.h"

#include <QtTest>

// Ten customers over a small tree: 客户 > 北方 > 大连, 客户 > 南方, and 朋友.
class TestCustomerFilter : public QObject
{
    Q_OBJECT
private:
    // Created in init and deleted in cleanup, so no test sees files left by another.
    TempProgramFolder *folder = nullptr;
    QSqlDatabase db;
    // Ids by category name. The database gives out the ids, so tests look them up here instead of
    // assuming numbers.
    QHash<QString, int> category;

    // A child needs its parent's id, so parents have to be added first.
    int addCategory(const QString &name, int parent)
    {
        const int id = CategoryStore::add(db, name, parent).lastInsertId.toInt();
        category.insert(name, id);
        return id;
    }
    // NodeId is the customer's main category and MyDbField3 the encoded list of further ones.
    // alarmDate holds the last contact and userDefField5 the birthday reminder.
    void addCustomer(const QString &name, int nodeId, const QString &belongs = {}, const QVariant &lastContact = {},
                     const QString &mobile = {}, const QString &birthdayReminder = {})
    {
        QVERIFY(Sql::insert(db, QStringLiteral("S_CustomInfo"),
                            {{QStringLiteral("CustomName"), name},
                             {QStringLiteral("NodeId"), nodeId},
                             {QStringLiteral("MyDbField3"), belongs},
                             {QStringLiteral("alarmDate"), lastContact},
                             {QStringLiteral("mobileNo"), mobile},
                             {QStringLiteral("userDefField5"), birthdayReminder}}));
    }
    QStringList names(const QString &sql, const QVariantList &args)
    {
        QStringList out;
        // The ORDER BY is appended, so the statement must end where one may follow. The letters a
        // to j in front of the names fix the order, whatever the collation does with Chinese.
        const auto rows = Sql::select(db, sql + QStringLiteral(" ORDER BY CustomName"), args);
        // The error text is returned as if it were a name, so a failed comparison shows what went
        // wrong in the SQL.
        if (rows.isFailed())
            return {rows.error()};
        for (const QSqlRecord &row : rows.value())
            out << row.value(QStringLiteral("CustomName")).toString();
        return out;
    }

private slots:
    void init()
    {
        folder = new TempProgramFolder;
        QVERIFY(startDataModule(*folder));
        db = Database::connection();
        // The categories the data module starts with would otherwise mix with the tree below.
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_ClassType")));
        const int customers = addCategory(QStringLiteral("客户"), 0);
        const int north = addCategory(QStringLiteral("北方"), customers);
        addCategory(QStringLiteral("大连"), north);
        addCategory(QStringLiteral("南方"), customers);
        addCategory(QStringLiteral("朋友"), 0);
        // The tests use this same day. Customers a, b and c were last contacted 0, 31 and 30 days
        // before it, on both sides of the 30-day limit.
        const QDate today(2026, 12, 12);
        addCustomer(QStringLiteral("a客户"), category[QStringLiteral("客户")], {}, DbValue::date(today));
        addCustomer(QStringLiteral("b北方"), category[QStringLiteral("北方")], {}, DbValue::date(today.addDays(-31)));
        addCustomer(QStringLiteral("c大连"), category[QStringLiteral("大连")], {}, DbValue::date(today.addDays(-30)),
                    QStringLiteral("139"));
        // Shares the mobile 139 with c大连, which makes the only repeated number, and has no last
        // contact.
        addCustomer(QStringLiteral("d南方"), category[QStringLiteral("南方")], {}, {}, QStringLiteral("139"),
                    QStringLiteral("不提醒"));
        addCustomer(QStringLiteral("e朋友"), category[QStringLiteral("朋友")]);
        // Belongs to 客户 as a further category: listed under 客户 only, not under its children.
        addCustomer(QStringLiteral("f朋友+客户"), category[QStringLiteral("朋友")],
                    BelongList::encode({category[QStringLiteral("客户")]}));
        // Belongs to 大连: listed when 大连 itself is clicked, not when 客户 is.
        addCustomer(QStringLiteral("g朋友+大连"), category[QStringLiteral("朋友")],
                    BelongList::encode({category[QStringLiteral("大连")]}), {}, QString(), QStringLiteral("阳历"));
        // An item that only looks like it: id 1 must not match inside "11".
        addCustomer(QStringLiteral("h朋友+11"), category[QStringLiteral("朋友")], QStringLiteral("\"11\","));
        // No category has the id 9999. A statement that joins the categories loses this customer,
        // while one without the join can still find it through its further category.
        addCustomer(QStringLiteral("i无目录"), 9999, BelongList::encode({category[QStringLiteral("客户")]}));
        addCustomer(QStringLiteral("j朋友"), category[QStringLiteral("朋友")]);
    }
    void cleanup() { delete folder; }

    void categoryFilters()
    {
        CategoryTreeModel tree;
        QVERIFY(tree.reload(db));
        const auto under = [&](const QString &name) {
            const int id = category[name];
            // The two arguments do different work: descendants are matched against the customer's
            // main category, but only the clicked id against the further ones. That is why g朋友+大连
            // shows up under 大连 and not under 客户.
            const CustomerFilter filter = CustomerFilter::category(id, tree.withDescendants(id));
            return names(filter.listStatement(), filter.args());
        };
        // a客户 is in the category itself, b, c and d are in its descendants, and f belongs to it as
        // a further category. i无目录 belongs to it too, but falls out of the join.
        QCOMPARE(under(QStringLiteral("客户")),
                 (QStringList{QStringLiteral("a客户"), QStringLiteral("b北方"), QStringLiteral("c大连"),
                              QStringLiteral("d南方"), QStringLiteral("f朋友+客户")}));
        QCOMPARE(under(QStringLiteral("大连")), (QStringList{QStringLiteral("c大连"), QStringLiteral("g朋友+大连")}));
        // The batch statement has no join: it also reaches the customer whose category is gone.
        const int customers = category[QStringLiteral("客户")];
        const CustomerFilter filter = CustomerFilter::category(customers, tree.withDescendants(customers));
        QVERIFY(names(filter.batchStatement(), filter.args()).contains(QStringLiteral("i无目录")));
        // The whole list leaves out only the customer whose category is missing.
        QCOMPARE(names(CustomerFilter::all().listStatement(), {}).size(), 9);
    }

    void overdueAndBirthdayFilters()
    {
        const QDate today(2026, 12, 12);
        // The limit is strict: 31 days are listed, 30 are not. Customers with no last contact are
        // left out as well, not treated as long overdue.
        const CustomerFilter overdue = CustomerFilter::notContactedFor(30, today);
        QCOMPARE(names(overdue.listStatement(), overdue.args()), QStringList{QStringLiteral("b北方")});
        // Keeps the customers who get no reminder: 不提醒 stays in, 阳历 drops out.
        const CustomerFilter noReminder = CustomerFilter::all().withoutBirthdayReminder();
        QVERIFY(names(noReminder.batchStatement(), noReminder.args()).contains(QStringLiteral("d南方")));
        QVERIFY(!names(noReminder.batchStatement(), noReminder.args()).contains(QStringLiteral("g朋友+大连")));
        // Both matches carry 大连 in their names.
        const CustomerFilter text = CustomerFilter::all().containingText(QStringLiteral("大连"));
        QCOMPARE(names(text.listStatement(), text.args()),
                 (QStringList{QStringLiteral("c大连"), QStringLiteral("g朋友+大连")}));
    }

    void marks()
    {
        const QDate today(2026, 12, 12);
        QVERIFY(CustomerMarks::isOverdue(today.addDays(-31), 30, today));
        QVERIFY(!CustomerMarks::isOverdue(today.addDays(-30), 30, today));
        QVERIFY(!CustomerMarks::isOverdue(QDate(), 30, today));
        // A limit of 0 days switches the mark off, however old the contact is.
        QVERIFY(!CustomerMarks::isOverdue(today.addDays(-400), 0, today));
        // One row for each customer sharing a number: c大连 and d南方. The eight without a mobile do
        // not count as repeats of one another.
        QCOMPARE(Sql::select(db, CustomerMarks::repeatMobilesStatement()).value().size(), 2);
        const auto nameOf = [&](int id) { return id == category[QStringLiteral("大连")] ? QStringLiteral("大连") : QString(); };
        // 99 has no name and is skipped without leaving an empty place; a slash follows each name
        // that is found.
        QCOMPARE(CustomerMarks::belongNames(BelongList::encode({category[QStringLiteral("大连")], 99}), nameOf),
                 QStringLiteral("大连/"));
        QCOMPARE(CustomerMarks::daysOf(QStringLiteral(" 30 ")), std::optional<int>(30));
        // Only whole days are a value, even though isDaysCharacter lets the point be typed.
        QCOMPARE(CustomerMarks::daysOf(QStringLiteral("3.5")), std::nullopt);
    }

    void markOf_data()
    {
        QTest::addColumn<bool>("repeated");
        QTest::addColumn<int>("age"); // days since the last contact; -1: none
        QTest::addColumn<int>("days");
        // Kept as an int, so the enum needs no metatype to pass through QFETCH.
        QTest::addColumn<int>("mark");
        using M = CustomerMarks::Mark;
        QTest::newRow("repeated mobile red") << true << 1 << 30 << int(M::Repeated);
        // When both marks apply, Overdue is the one shown, since a customer carries a single mark.
        QTest::newRow("too old and repeated: green wins") << true << 31 << 30 << int(M::Overdue);
        QTest::newRow("exactly N days: not yet") << false << 30 << 30 << int(M::None);
        QTest::newRow("no last contact never green") << false << -1 << 30 << int(M::None);
        QTest::newRow("no contact, repeated") << true << -1 << 30 << int(M::Repeated);
        QTest::newRow("N = 0 switches green off") << true << 400 << 0 << int(M::Repeated);
    }
    void markOf()
    {
        QFETCH(bool, repeated);
        QFETCH(int, age);
        QFETCH(int, days);
        QFETCH(int, mark);
        const QDate today(2026, 12, 12);
        // The table's -1 stands for no last contact and becomes a null date; other ages are
        // counted back from the fixed day.
        const QDate lastContact = age < 0 ? QDate() : today.addDays(-age);
        QCOMPARE(int(CustomerMarks::markOf(repeated, lastContact, days, today)), mark);
    }

    void isDaysCharacter_data()
    {
        QTest::addColumn<QString>("c");
        QTest::addColumn<bool>("taken");
        QTest::newRow("digit") << QStringLiteral("7") << true;
        QTest::newRow("point") << QStringLiteral(".") << true;
        // This row and the next three test the edges of a run of character codes: 0x23 (hash) and
        // 0x28 (open parenthesis) are taken, their outer neighbours 0x22 and 0x29 are not.
        QTest::newRow("hash") << QStringLiteral("#") << true;
        QTest::newRow("open paren") << QStringLiteral("(") << true;
        QTest::newRow("close paren") << QStringLiteral(")") << false;
        QTest::newRow("quote before hash") << QStringLiteral("\"") << false;
        QTest::newRow("minus") << QStringLiteral("-") << false;
        QTest::newRow("letter") << QStringLiteral("a") << false;
        // QChar::isDigit would accept the Arabic-Indic digit below, and a full-width 7 is a
        // Unicode digit too. Only the ASCII digits may pass.
        QTest::newRow("full-width digit") << QStringLiteral("７") << false;
        QTest::newRow("Arabic-Indic digit") << QStringLiteral("٣") << false;
    }
    void isDaysCharacter()
    {
        QFETCH(QString, c);
        QFETCH(bool, taken);
        QCOMPARE(CustomerMarks::isDaysCharacter(c.at(0)), taken);
    }
};

QTEST_GUILESS_MAIN(TestCustomerFilter)
#include "test_customer_filter.moc"
