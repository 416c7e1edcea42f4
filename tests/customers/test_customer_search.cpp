/*
 * Runs customer search, group message preparation, category counts and history export against a
 * database instead of mocks. Before every test function and data row, init starts the data module
 * in a new folder, empties two tables and stores four categories and three customers; cleanup
 * takes this down again. The search tests fill CustomerSearchBoxes, turn them into a
 * CustomerFilter and give that to found, which runs its statement and reduces the rows to sorted
 * first characters. The maps filled by addCategory link names to generated ids, so categories have
 * to be stored before the customers that refer to them.
 */
#include "customers/CategoryTree.h"
#include "customers/CustomerFilter.h"
#include "customers/CustomerSearch.h"

#include "common/Gbk.h"

#include "core/BelongList.h"
#include "SchemaFixture.h"

#include <QtTest>

using Box = QString CustomerSearchBoxes::*;
// Lets a data row carry a pointer to a box member, so one test body can fill whichever text box
// the row names.
Q_DECLARE_METATYPE(Box)

// The search boxes over three customers whose texts differ only where a wildcard or a quote would
// let the wrong one through: 甲 holds "xa'b%cx", 乙 "xa'bZcx".
class TestCustomerSearch : public QObject
{
    Q_OBJECT
private:
    TempProgramFolder *folder = nullptr;
    QSqlDatabase db;
    QHash<QString, int> category;
    // The reverse of category. searched() gets it beside the boxes, because a category is typed as
    // a name while customers store its id.
    QHash<int, QString> names;

    static const QStringList &textColumns()
    {
        static const QStringList columns{
            QStringLiteral("mobileNo"),       QStringLiteral("CompanyAddress"), QStringLiteral("CustomCity"),
            QStringLiteral("CustomType"),     QStringLiteral("ContactEmail"),   QStringLiteral("CustomPosition"),
            QStringLiteral("CustomWork"),     QStringLiteral("CustomProvince"), QStringLiteral("CustomNo"),
            QStringLiteral("CustomMemo"),     QStringLiteral("userDefField1"),  QStringLiteral("userDefField2"),
            QStringLiteral("MyField11"),      QStringLiteral("StrDef3")};
        return columns;
    }
    // A parent of 0 means the top level. Parents are added first, since a child needs the id
    // generated for its parent.
    int addCategory(const QString &name, int parent)
    {
        const int id = CategoryStore::add(db, name, parent).lastInsertId.toInt();
        category.insert(name, id);
        names.insert(id, name);
        return id;
    }
    // A non-empty text goes into all of textColumns() and after the name, so 甲 is stored as
    // 甲xa'b%cx and the name box has something to match. The pairs in more are joined on unchecked,
    // so they must not repeat a column already filled.
    void addCustomer(const QString &name, const QString &node, const QString &text, SqlValues more)
    {
        SqlValues values{{QStringLiteral("CustomName"), name}, {QStringLiteral("NodeId"), category.value(node)}};
        if (!text.isEmpty()) {
            for (const QString &column : textColumns())
                values.append({column, text});
            // removeFirst drops the bare name, so CustomName must stay the first pair; with NodeId
            // in front the customer would lose its category and name the column twice.
            values.append({QStringLiteral("CustomName"), name + text});
            values.removeFirst();
        }
        values.append(more);
        QVERIFY(Sql::insert(db, QStringLiteral("S_CustomInfo"), values));
    }
    // Sorting follows code points, so expected lists must be written in the order 丙, 乙, 甲. A
    // failed statement returns its error text as the only element, which makes the caller's
    // comparison fail and show the reason.
    QStringList found(const CustomerFilter &filter)
    {
        QStringList out;
        const auto rows = Sql::select(db, filter.listStatement(), filter.args());
        if (rows.isFailed())
            return {rows.error()};
        for (const QSqlRecord &row : rows.value())
            out << row.value(QStringLiteral("CustomName")).toString().left(1);
        out.sort();
        return out;
    }

private slots:
    void init()
    {
        folder = new TempProgramFolder;
        QVERIFY(startDataModule(*folder));
        db = Database::connection();
        category.clear();
        names.clear();
        // Tests compare whole result lists and counts, so no row from the start-up may remain
        // beside the ones below.
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_ClassType")));
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_CustomInfo")));
        addCategory(QStringLiteral("客户"), 0);
        addCategory(QStringLiteral("南方"), category[QStringLiteral("客户")]);
        addCategory(QStringLiteral("老朋友"), 0);
        addCategory(QStringLiteral("北方"), 0);
        // 甲 belongs to 客户 through NodeId and to 南方 only through MyDbField3. Its contactTel is 1,
        // so just mobileNo can match the phone text.
        addCustomer(QStringLiteral("甲"), QStringLiteral("客户"), QStringLiteral("xa'b%cx"),
                    {{QStringLiteral("CustomCompany"), QStringLiteral("Acme'%Co")},
                     {QStringLiteral("contactTel"), QStringLiteral("1")},
                     {QStringLiteral("customSex"), QStringLiteral("男")},
                     {QStringLiteral("curDate"), QStringLiteral("2026-12-10 15:00:00")},
                     {QStringLiteral("MyDbField3"), BelongList::encode({category[QStringLiteral("南方")]})}});
        // 乙 is the near miss: Z in place of the percent sign, a company differing only in letter
        // case, and a date on the midnight that ends 10 December.
        addCustomer(QStringLiteral("乙"), QStringLiteral("老朋友"), QStringLiteral("xa'bZcx"),
                    {{QStringLiteral("CustomCompany"), QStringLiteral("acme'%co")},
                     {QStringLiteral("customSex"), QStringLiteral("女")},
                     {QStringLiteral("curDate"), QStringLiteral("2026-12-11 00:00:00")}});
        // 丙 has a number only in contactTel and 老朋友 only as a further category, so a filter that
        // ignores these places loses it.
        addCustomer(QStringLiteral("丙"), QStringLiteral("北方"), {},
                    {{QStringLiteral("contactTel"), QStringLiteral("0a'b%c9")},
                     {QStringLiteral("curDate"), QStringLiteral("2026-12-09 23:59:59")},
                     {QStringLiteral("MyDbField3"), BelongList::encode({category[QStringLiteral("老朋友")]})}});
    }
    void cleanup()
    {
        // The member's handle on the connection is let go before the folder is deleted.
        db = QSqlDatabase();
        delete folder;
        folder = nullptr;
    }

    void eachBoxFindsOnlyItsRows_data()
    {
        QTest::addColumn<Box>("box");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("expected");
        // Once trimmed, A'B%C occurs inside xa'b%cx. As a wildcard the percent sign would also
        // match the Z in xa'bZcx and bring in 乙, and a quote pasted into the SQL would end its
        // literal early.
        const QString text = QStringLiteral(" A'B%C "); // trimmed, and LIKE ignores case
        const QStringList onlyFirst{QStringLiteral("甲")};
        // 甲 matches by mobileNo and 丙 by contactTel, so this box has to search both columns.
        QTest::newRow("手机或者电话") << &CustomerSearchBoxes::phone << text
                                << QStringList{QStringLiteral("丙"), QStringLiteral("甲")};
        // Here letter case counts: Acme'%Co finds 甲 but not the acme'%co of 乙, and ACME'%CO in the
        // next row finds neither.
        QTest::newRow("单位名称") << &CustomerSearchBoxes::company << QStringLiteral("Acme'%Co") << onlyFirst;
        QTest::newRow("单位名称 keeps case") << &CustomerSearchBoxes::company << QStringLiteral("ACME'%CO") << QStringList{};
        QTest::newRow("单位地址") << &CustomerSearchBoxes::companyAddress << text << onlyFirst;
        QTest::newRow("城市") << &CustomerSearchBoxes::city << text << onlyFirst;
        QTest::newRow("客户类型") << &CustomerSearchBoxes::customType << text << onlyFirst;
        QTest::newRow("电子邮件地址") << &CustomerSearchBoxes::email << text << onlyFirst;
        QTest::newRow("职务") << &CustomerSearchBoxes::position << text << onlyFirst;
        QTest::newRow("归属业务员") << &CustomerSearchBoxes::whoSale << text << onlyFirst;
        QTest::newRow("省份") << &CustomerSearchBoxes::province << text << onlyFirst;
        QTest::newRow("姓名") << &CustomerSearchBoxes::name << text << onlyFirst;
        QTest::newRow("客户编号") << &CustomerSearchBoxes::customNo << text << onlyFirst;
        QTest::newRow("备注") << &CustomerSearchBoxes::remark << text << onlyFirst;
        QTest::newRow("QQ") << &CustomerSearchBoxes::qq << text << onlyFirst;
        QTest::newRow("MSN") << &CustomerSearchBoxes::msn << text << onlyFirst;
        QTest::newRow("客户关注") << &CustomerSearchBoxes::notice << text << onlyFirst;
        QTest::newRow("淘宝旺旺") << &CustomerSearchBoxes::wangwang << text << onlyFirst;
        QTest::newRow("性别") << &CustomerSearchBoxes::sex << QStringLiteral("男") << onlyFirst;
        // The quote is data, so the statement still runs and finds nothing. If it broke the SQL,
        // found would return the error text and not an empty list.
        QTest::newRow("性别 with a quote") << &CustomerSearchBoxes::sex << QStringLiteral("男'") << QStringList{};
        // 朋友 is only part of the name 老朋友. 乙 has that category as its own and 丙 names it in
        // MyDbField3, so both ways of belonging count.
        QTest::newRow("所属目录 own or belonging") << &CustomerSearchBoxes::nodeName << QStringLiteral("朋友")
                                            << QStringList{QStringLiteral("丙"), QStringLiteral("乙")};
        QTest::newRow("所属目录 belonging only") << &CustomerSearchBoxes::nodeName << QStringLiteral("南方") << onlyFirst;
        QTest::newRow("所属目录 quote") << &CustomerSearchBoxes::nodeName << QStringLiteral("朋'%") << QStringList{};
        // Two blanks trim to nothing, and an empty box adds no condition.
        QTest::newRow("empty box") << &CustomerSearchBoxes::name << QStringLiteral("  ")
                                   << QStringList{QStringLiteral("丙"), QStringLiteral("乙"), QStringLiteral("甲")};
    }
    void eachBoxFindsOnlyItsRows()
    {
        QFETCH(Box, box);
        QFETCH(QString, value);
        QFETCH(QStringList, expected);
        CustomerSearchBoxes boxes;
        boxes.*box = value;
        QCOMPARE(found(CustomerFilter::all().searched(boxes, names)), expected);
    }

    void registrationDaysAreWhole_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("expected");
        // An invalid QDate leaves that side open. Starting on the 10th takes in 甲 at 15:00 and 乙
        // at the next midnight, but not 丙 at 23:59:59 on the 9th.
        QTest::newRow("from") << QDate(2026, 12, 10) << QDate() << QStringList{QStringLiteral("乙"), QStringLiteral("甲")};
        // The last day counts whole: 甲 at 15:00 on the 10th is in, while 乙 at exactly 00:00:00 on
        // the 11th is out, so the upper bound must exclude the midnight that follows.
        QTest::newRow("to") << QDate() << QDate(2026, 12, 10) << QStringList{QStringLiteral("丙"), QStringLiteral("甲")};
        QTest::newRow("one day") << QDate(2026, 12, 9) << QDate(2026, 12, 9) << QStringList{QStringLiteral("丙")};
    }
    void registrationDaysAreWhole()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, expected);
        CustomerSearchBoxes boxes;
        boxes.registeredFrom = from;
        boxes.registeredTo = to;
        QCOMPARE(found(CustomerFilter::all().searched(boxes, names)), expected);
    }

    void boxesCombine()
    {
        // The phone text alone fits all three customers, 甲 and 乙 by mobileNo and 丙 by contactTel.
        // The category box has to narrow this to 甲, so filled boxes are joined with AND.
        CustomerSearchBoxes boxes;
        boxes.phone = QStringLiteral("a'b");
        boxes.nodeName = QStringLiteral("客户"); // own category only: sub-category names do not count
        QCOMPARE(found(CustomerFilter::all().searched(boxes, names)), QStringList{QStringLiteral("甲")});
    }

    void quickFiltersAddToTheSearch()
    {
        // LIKE is needed because the stored names carry the wildcard text after their first
        // character. 丙 is given no Enddate and must not be listed as expired.
        QVERIFY(Sql::exec(db, QStringLiteral("UPDATE S_CustomInfo SET Enddate = ? WHERE CustomName LIKE '乙%'"),
                          {DbValue::date(QDate(2026, 12, 12))}));
        QVERIFY(Sql::exec(db, QStringLiteral("UPDATE S_CustomInfo SET Enddate = ? WHERE CustomName LIKE '甲%'"),
                          {DbValue::date(QDate(2026, 12, 11))}));
        CustomerSearchBoxes boxes;
        boxes.name = QStringLiteral("x");
        const CustomerFilter search = CustomerFilter::all().searched(boxes, names);
        QCOMPARE(found(search.withMobile()), (QStringList{QStringLiteral("乙"), QStringLiteral("甲")}));
        QCOMPARE(found(search.withEmail()), (QStringList{QStringLiteral("乙"), QStringLiteral("甲")}));
        // Without a name search it is withMobile itself that drops 丙, whose only number is in
        // contactTel.
        QCOMPARE(found(CustomerFilter::all().withMobile()), (QStringList{QStringLiteral("乙"), QStringLiteral("甲")}));
        // An end date of today is not yet expired.
        QCOMPARE(found(CustomerFilter::expiredBefore(QDate(2026, 12, 12))), QStringList{QStringLiteral("甲")});
        const CustomerFilter expired = CustomerFilter::expiredBefore(QDate(2026, 12, 12));
        QCOMPARE(Sql::value(db, expired.countStatement(), expired.args()).value().toInt(), 1);
    }

    void groupMailQueue_data()
    {
        QTest::addColumn<QStringList>("emails");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("text");
        QTest::newRow("one without") << QStringList{QStringLiteral("a@b.c"), QStringLiteral("  ")} << 1
                                     << QStringLiteral("添加了1条记录，1条空记录没有添加。");
        QTest::newRow("all empty") << QStringList{QString(), QString()} << 0
                                   << QStringLiteral("添加了0条记录，2条空记录没有添加。");
        QTest::newRow("same customer twice") << QStringList{QStringLiteral("a@b.c"), QStringLiteral("a@b.c")} << 2
                                             << QStringLiteral("添加了2条记录。");
    }
    void groupMailQueue()
    {
        QFETCH(QStringList, emails);
        QFETCH(int, rows);
        QFETCH(QString, text);
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_GroupEmailTemp")));
        QList<std::pair<int, QString>> recipients;
        for (const QString &email : emails)
            recipients.append({7, email});
        const CustomerSearch::Queued queued = CustomerSearch::queueGroupEmail(db, recipients);
        QVERIFY(queued.error.isEmpty());
        QCOMPARE(CustomerSearch::queuedText(queued), text);
        QCOMPARE(Sql::value(db, QStringLiteral("SELECT count(*) FROM S_GroupEmailTemp WHERE customId = 7")).value().toInt(),
                 rows);
    }

    void groupSmsStaging()
    {
        // This leftover must be gone after staging, since the two rows expected below are just the
        // two recipients with a number.
        QVERIFY(Sql::insert(db, QStringLiteral("Temp_Ready_sms"), {{QStringLiteral("MobileNo"), QStringLiteral("old")}}));
        QVERIFY(Sql::exec(db, QStringLiteral("UPDATE S_CustomInfo SET MyField10 = mobileNo")));
        const QList<CustomerSearch::SmsRecipient> recipients{
            {QStringLiteral("xa'b%cx"), QStringLiteral("甲"), QStringLiteral("移动"), QStringLiteral("经理"),
             QStringLiteral("男"), QStringLiteral("小甲")},
            {QStringLiteral("  "), QStringLiteral("丙"), {}, {}, {}, {}},
            {QStringLiteral("13800000000"), QStringLiteral("无主"), {}, {}, {}, {}}};
        const CustomerSearch::Staged staged = CustomerSearch::stageGroupSms(db, recipients);
        QVERIFY2(staged.error.isEmpty(), qPrintable(staged.error));
        QCOMPARE(staged.added, 2);
        QCOMPARE(staged.skipped, 1);
        const auto rows = Sql::select(db, QStringLiteral("SELECT * FROM Temp_Ready_sms ORDER BY TempReadySmsID"));
        QCOMPARE(rows.value().size(), 2);
        const QSqlRecord first = rows.value().at(0);
        QCOMPARE(first.value(QStringLiteral("MobileNo")).toString(), QStringLiteral("xa'b%cx"));
        // The recipient carries no category, so 客户 has to be looked up by the number. Read as a
        // pattern, the number would also fit 乙, whose category is 老朋友.
        QCOMPARE(first.value(QStringLiteral("NodeName")).toString(), QStringLiteral("客户"));
        QCOMPARE(first.value(QStringLiteral("StrDef1")).toString(), QStringLiteral("小甲"));
        QCOMPARE(first.value(QStringLiteral("CustomPosition")).toString(), QStringLiteral("经理"));
        // A number of no customer keeps an empty category name.
        QVERIFY(rows.value().at(1).value(QStringLiteral("NodeName")).toString().isEmpty());
    }

    // Kept: the customer without a number is a staged row too, in its place.
    void groupSmsStagingKeepingEmptyMobiles()
    {
        // In groupSmsStaging, which passes no policy, a recipient without a number is skipped.
        // With Keep it counts as added and skipped stays 0.
        const QList<CustomerSearch::SmsRecipient> recipients{
            {QStringLiteral("13900000001"), QStringLiteral("甲"), {}, {}, {}, {}},
            {QString(), QStringLiteral("丙"), {}, {}, {}, {}}};
        const CustomerSearch::Staged staged =
            CustomerSearch::stageGroupSms(db, recipients, CustomerSearch::WithoutMobile::Keep);
        QVERIFY2(staged.error.isEmpty(), qPrintable(staged.error));
        QCOMPARE(staged.added, 2);
        QCOMPARE(staged.skipped, 0);
        // This local hides the member map called names.
        const auto names = Sql::select(db, QStringLiteral("SELECT CustomName FROM Temp_Ready_sms ORDER BY TempReadySmsID"));
        QCOMPARE(names.value().size(), 2);
        QCOMPARE(names.value().at(1).value(0).toString(), QStringLiteral("丙"));
    }

    void categoryCounts()
    {
        CategoryTreeModel tree;
        QVERIFY(tree.reload(db));
        const auto totals = CustomerSearch::categoryTotals(db, tree);
        // These totals go by a customer's own category: 甲 counts for 客户 and not for 南方, which it
        // names only in MyDbField3.
        QCOMPARE(totals.value().value(category[QStringLiteral("客户")]), 1);
        QCOMPARE(totals.value().value(category[QStringLiteral("南方")]), 0);
        const auto full = CustomerSearch::fullCounts(db, tree);
        for (const QString &name : {QStringLiteral("客户"), QStringLiteral("南方"), QStringLiteral("老朋友")}) {
            const int id = category[name];
            // A full count has to equal the number of rows the category's filter lists with its
            // descendants. 客户 is the hard case, as 甲 belongs to it directly and again through its
            // child 南方.
            const CustomerFilter click = CustomerFilter::category(id, tree.withDescendants(id));
            QCOMPARE(full.value().value(id), int(Sql::select(db, click.listStatement(), click.args()).value().size()));
        }
        QCOMPARE(full.value().value(category[QStringLiteral("南方")]), 1); // 甲 names it among its further ones

        // A stored loop is walked once.
        QVERIFY(Sql::exec(db, QStringLiteral("UPDATE S_ClassType SET prentId = ? WHERE ClassId = ?"),
                          {category[QStringLiteral("南方")], category[QStringLiteral("客户")]}));
        QVERIFY(tree.reload(db));
        QVERIFY(!CustomerSearch::categoryTotals(db, tree).isFailed());
        QVERIFY(!CustomerSearch::fullCounts(db, tree).isFailed());
    }

    void historyTextOfAnExportedMemo()
    {
        const int id = Sql::value(db, QStringLiteral("SELECT CustomId FROM S_CustomInfo WHERE CustomName = ?"),
                                  {QStringLiteral("丙")}).value().toInt();
        QCOMPARE(CustomerSearch::customerHistoryText(db, id).value(), QString());
        QVERIFY(Sql::insert(db, QStringLiteral("S_CustomHistory"),
                            {{QStringLiteral("customId"), id}, {QStringLiteral("recNo"), QStringLiteral("1")},
                             {QStringLiteral("recTime"), DbValue::date(QDate(2026, 12, 1))},
                             {QStringLiteral("WhoDo"), QStringLiteral("王")},
                             {QStringLiteral("recSubject"), QStringLiteral("报价")}}));
        // A recNo of remark keeps an entry out of the exported text, as the check for 备忘 shows.
        QVERIFY(Sql::insert(db, QStringLiteral("S_CustomHistory"),
                            {{QStringLiteral("customId"), id}, {QStringLiteral("recNo"), QStringLiteral("remark")},
                             {QStringLiteral("recSubject"), QStringLiteral("备忘")}}));
        const QString text = CustomerSearch::customerHistoryText(db, id).value();
        // Without sales the text starts with the rule.
        QVERIFY2(text.startsWith(QStringLiteral("\r\n==================\r\n记录时间：2026-12-01\r\n经办人：王\r\n记录摘要：报价\r\n")),
                 qPrintable(text));
        QVERIFY(text.endsWith(QStringLiteral("==================\r\n")));
        QVERIFY(!text.contains(QStringLiteral("备忘")));

        QVERIFY(Sql::insert(db, QStringLiteral("S_GoodsLib"), {{QStringLiteral("GoodsLibId"), 5},
                                                              {QStringLiteral("GoodsTypeId"), 1},
                                                              {QStringLiteral("GoodsNo"), QStringLiteral("G1")},
                                                              {QStringLiteral("GoodsName"), QStringLiteral("茶")}}));
        QVERIFY(Sql::insert(db, QStringLiteral("S_SaleMaster"), {{QStringLiteral("SaleNo"), QStringLiteral("S1")},
                                                                {QStringLiteral("CustomID"), id},
                                                                {QStringLiteral("SaleDate"), DbValue::date(QDate(2026, 12, 2))}}));
        QVERIFY(Sql::insert(db, QStringLiteral("S_SaleSlave"), {{QStringLiteral("SaleNo"), QStringLiteral("S1")},
                                                               {QStringLiteral("GoodsLibId"), 5},
                                                               {QStringLiteral("SaleSlavePrice"), 2.5},
                                                               {QStringLiteral("SaleSlaveAmount"), 3},
                                                               {QStringLiteral("SaleSlaveMoney"), 7.5}}));
        // Sales come before the history. Fields are separated by ||, the missing specification
        // leaves ||||, and prices get two decimals: 2.5 becomes 2.50 and 7.5 becomes 7.50, while
        // the amount 3 stays 3.
        QVERIFY(CustomerSearch::customerHistoryText(db, id).value().startsWith(
            QStringLiteral("销售日期  货号  产品名称  规格型号  单价  销售数量   金额\r\n2026-12-02||G1||茶||||2.50||3||7.50\r\n====")));
    }

    void mobileListIsGbkWithCrLf()
    {
        // The null entry gives no line at all, not an empty one, and text that is no number is
        // kept as it stands. The last line ends with CrLf too.
        QCOMPARE(CustomerSearch::mobileListFile({QStringLiteral("139"), QString(), QStringLiteral("电话 1")}),
                 QByteArray("139\r\n") + Gbk::encode(QStringLiteral("电话 1")) + QByteArray("\r\n"));
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include is required because the
// Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestCustomerSearch)
#include "test_customer_search.moc"
