/*
 * Exercises the ServiceSales functions against a real database built anew for each test and each
 * data row. Rows are seeded through small insert helpers, the function under test runs, and the
 * tables are then read back with plain SQL instead of trusting the return value alone. Failures in
 * the middle of a write are provoked with temporary SQLite triggers that abort one chosen
 * statement, after which the tests check that the earlier state still stands. The tests share only
 * the connection and the ids of two seeded customers, both renewed before each run.
 */
#include "core/DataEvents.h"
#include "core/TableRebuild.h"
#include "customers/ServiceSales.h"

#include "SchemaFixture.h"

#include <QSignalSpy>
#include <QtTest>

using ServiceSales::Record;

// The older service sales on a small database: the save with its customer stamp, deletes,
// search, totals and the move of old points, each write all or nothing.
class TestServiceSales : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;
    // A handle to the open connection, which must be released before the connections are closed in
    // cleanup().
    QSqlDatabase m_db;
    int m_zhang = 0; // 我的客户
    int m_li = 0;    // 我的朋友, no sales

    // Returns the new row's id. The node id puts the customer in a category: search() expects the
    // customer stored with 2 under 我的朋友.
    int addCustomer(const QString &name, const QString &company, int nodeId)
    {
        return Sql::insert(m_db, QStringLiteral("S_CustomInfo"),
                           {{QStringLiteral("CustomName"), name},
                            {QStringLiteral("CustomCompany"), company},
                            {QStringLiteral("NodeId"), nodeId}})
            .lastInsertId.toInt();
    }
    // Inserts straight into the table instead of going through ServiceSales::save, so tests of
    // reading and deleting do not depend on the save. The date is text in the form 2025-01-01
    // 00:00:00, and the note lands in userDefField2, the column behind the note search.
    int addSale(int customId, const QString &date, double money, double infact, const QString &note = {})
    {
        return Sql::insert(m_db, QStringLiteral("S_CustomSale"),
                           {{QStringLiteral("CustomId"), customId},
                            {QStringLiteral("SaleDate"), date},
                            {QStringLiteral("SaleMoney"), money},
                            {QStringLiteral("InfactMoney"), infact},
                            {QStringLiteral("userDefField2"), note}})
            .lastInsertId.toInt();
    }
    // A failed query gives -1, so a check for 0 rows cannot pass by accident when the SQL itself
    // breaks.
    int count(const QString &sql, const QVariantList &args = {})
    {
        return Sql::value(m_db, sql, args).valueOr(-1).toInt();
    }
    // A NULL stamp comes back as an empty string, which is how the tests recognise a customer that
    // was not stamped.
    QString alarmDate(int customId)
    {
        return Sql::value(m_db, QStringLiteral("SELECT alarmDate FROM S_CustomInfo WHERE CustomId = ?"), {customId})
            .valueOr({})
            .toString();
    }
    // Runs a statement with its bound arguments and keeps the rows in the order the database
    // returned them, so comparing the list also checks the sorting.
    QList<int> idsOf(const ServiceSales::Statement &statement, const char *column)
    {
        QList<int> ids;
        for (const QSqlRecord &row : Sql::rows(m_db, statement.sql, statement.args))
            ids << row.value(QString::fromLatin1(column)).toInt();
        return ids;
    }

private slots:
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // what another one stored. A failed check here keeps the test body from running.
    void init()
    {
        m_folder = std::make_unique<TempProgramFolder>();
        m_db = openUpgradedDatabase(*m_folder);
        QVERIFY(m_db.isOpen());
        // The percent sign in the company name is there for search(), which checks that it is
        // matched as a plain character.
        m_zhang = addCustomer(QStringLiteral("Zhang"), QStringLiteral("100%公司"), 1);
        m_li = addCustomer(QStringLiteral("李四"), QStringLiteral("四方"), 2);
    }
    void cleanup()
    {
        // The order matters: a live QSqlDatabase copy keeps its connection in use, so the handle
        // goes first, then the connections close, and only then is the folder they were opened
        // from released.
        m_db = {};
        Database::closeAll();
        m_folder.reset();
    }

    // Saved twice as a new record: one row, and the customer stamped each time from its date.
    void newRecordSavedTwice()
    {
        // The spy has to exist before the first save, since it records only signals emitted after
        // its creation.
        QSignalSpy sales(DataEvents::instance(), &DataEvents::salesChanged);
        Record record;
        record.customId = m_zhang;
        record.saleDate = QDate(2025, 3, 1);
        record.saleMoney = QStringLiteral("10.005");
        record.discount = QStringLiteral("3");
        const QDate today(2025, 3, 10);
        QVERIFY(ServiceSales::save(m_db, record, m_zhang, today, true));
        // The save writes the new id back into the record. That id makes the second save below
        // update the same row instead of inserting another.
        QVERIFY(record.customSaleId > 0);
        // The stamp is the sale date, 1 March, and not the day of saving, 10 March.
        QCOMPARE(alarmDate(m_zhang), QStringLiteral("2025-03-01 00:00:00"));
        // Emptying the column shows that the next stamp really comes from the second save.
        QVERIFY(Sql::exec(m_db, QStringLiteral("UPDATE S_CustomInfo SET alarmDate = NULL")));
        record.saleDate = QDate(2025, 3, 5);
        QVERIFY(ServiceSales::save(m_db, record, m_zhang, today, true));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomSale")), 1);
        QCOMPARE(alarmDate(m_zhang), QStringLiteral("2025-03-05 00:00:00"));
        // One signal for each of the two successful saves.
        QCOMPARE(sales.size(), 2);
        // The typed text 10.005 is stored rounded to two decimals, with the half going up to
        // 10.01.
        QCOMPARE(Sql::value(m_db, QStringLiteral("SELECT SaleMoney FROM S_CustomSale")).value().toDouble(), 10.01);

        // Without a date the stamp is today; an edited record stamps nothing.
        Record undated;
        // The sale date is left unset, so the save falls back to the day passed in as today, 10
        // March.
        undated.customId = m_li;
        QVERIFY(ServiceSales::save(m_db, undated, m_li, today, true));
        QCOMPARE(alarmDate(m_li), QStringLiteral("2025-03-10 00:00:00"));
        QVERIFY(Sql::exec(m_db, QStringLiteral("UPDATE S_CustomInfo SET alarmDate = NULL")));
        // Passing nullopt instead of a customer id is what marks this save as an edit. The record
        // still has its sale date, yet the cleared stamp stays empty.
        QVERIFY(ServiceSales::save(m_db, record, std::nullopt, today, true));
        QVERIFY(alarmDate(m_zhang).isEmpty());
    }

    // An edited record writes only what its editor changed: another station's remark stays.
    void anEditWritesOnlyTheChangedFields()
    {
        Record record;
        record.customId = m_zhang;
        record.saleDate = QDate(2025, 3, 1);
        record.saleMoney = QStringLiteral("10");
        record.remark = QStringLiteral("ours");
        QVERIFY(ServiceSales::save(m_db, record, m_zhang, QDate(2025, 3, 10), true));
        // This snapshot is the state the editor started from, taken before the other station's
        // change.
        const Record stored = ServiceSales::load(m_db, record.customSaleId).value();
        QVERIFY(Sql::exec(m_db, QStringLiteral("UPDATE S_CustomSale SET Remark = 'theirs'")));
        Record edited = stored;
        edited.saleMoney = QStringLiteral("12.5");
        // The snapshot is compared with the edited record. The remark is the same in both, so its
        // column is left out of the write and 'theirs' survives, while the money differs and
        // becomes 12.5.
        QVERIFY(ServiceSales::save(m_db, edited, std::nullopt, QDate(2025, 3, 10), true, &stored));
        QCOMPARE(Sql::value(m_db, QStringLiteral("SELECT Remark FROM S_CustomSale")).value().toString(),
                 QStringLiteral("theirs"));
        QCOMPARE(Sql::value(m_db, QStringLiteral("SELECT SaleMoney FROM S_CustomSale")).value().toDouble(), 12.5);
    }

    // The stamp refused: the record is not stored either, and a retry stores one.
    void failedStampStoresNothing()
    {
        // RAISE(ABORT) undoes only the statement that hit it and leaves an open transaction open,
        // so a sale row already inserted disappears only if the save itself rolls back.
        QVERIFY(Sql::exec(m_db, QStringLiteral("CREATE TEMP TRIGGER no_stamp BEFORE UPDATE OF alarmDate ON S_CustomInfo "
                                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
        Record record;
        record.customId = m_zhang;
        record.saleDate = QDate(2025, 3, 1);
        QVERIFY(!ServiceSales::save(m_db, record, m_zhang, QDate(2025, 3, 10), true));
        // The id must stay 0 after a failure. Otherwise the retry would be taken for an update of
        // a row that does not exist.
        QCOMPARE(record.customSaleId, 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomSale")), 0);
        QVERIFY(Sql::exec(m_db, QStringLiteral("DROP TRIGGER no_stamp")));
        QVERIFY(ServiceSales::save(m_db, record, m_zhang, QDate(2025, 3, 10), true));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomSale")), 1);
    }

    // 返点 keeps the column's type: text while it is text, a whole number once converted.
    void discountKeepsTheColumnType_data()
    {
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("storedType");
        QTest::newRow("number column, number") << true << QStringLiteral(" 12 ") << true << QStringLiteral("integer");
        QTest::newRow("number column, empty") << true << QString() << true << QStringLiteral("null");
        QTest::newRow("number column, text") << true << QStringLiteral("八折") << false << QString();
        QTest::newRow("text column, text") << false << QStringLiteral("八折") << true << QStringLiteral("text");
        QTest::newRow("text column, number") << false << QStringLiteral("12") << true << QStringLiteral("text");
    }
    void discountKeepsTheColumnType()
    {
        QFETCH(bool, numeric);
        QFETCH(QString, typed);
        QFETCH(bool, saved);
        QFETCH(QString, storedType);
        // The upgraded schema already has the numeric column, so only the text rows need the
        // rebuild, and it must happen before the save.
        if (!numeric)
            QVERIFY(TableRebuild::changeColumnType(m_db, QStringLiteral("S_CustomSale"), QStringLiteral("DisCountMoney"),
                                                   Schema::text(50)));
        Record record;
        record.customId = m_zhang;
        record.discount = typed;
        // The result is converted to bool explicitly because QCOMPARE needs the same type on both
        // sides.
        QCOMPARE(bool(ServiceSales::save(m_db, record, std::nullopt, QDate(2025, 3, 10), numeric)), saved);
        // typeof() reports how SQLite stored the value itself, which a read through QVariant could
        // hide. A refused save must leave no row behind.
        if (saved)
            QCOMPARE(Sql::value(m_db, QStringLiteral("SELECT typeof(DisCountMoney) FROM S_CustomSale")).value().toString(),
                     storedType);
        else
            QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomSale")), 0);
    }

    // Deleting runs as one: a refused third record keeps all three.
    void deleteIsAllOrNothing()
    {
        const QList<int> ids{addSale(m_zhang, QStringLiteral("2025-01-01 00:00:00"), 1, 1),
                             addSale(m_zhang, QStringLiteral("2025-01-02 00:00:00"), 2, 2),
                             addSale(m_zhang, QStringLiteral("2025-01-03 00:00:00"), 3, 3)};
        // The id is put into the SQL text because SQLite allows no bound parameters inside a
        // trigger. Only the third sale is refused, so the other two deletes would succeed by
        // themselves and have to be undone.
        QVERIFY(Sql::exec(m_db, QStringLiteral("CREATE TEMP TRIGGER keep_third BEFORE DELETE ON S_CustomSale "
                                               "WHEN OLD.CustomSaleID = %1 BEGIN SELECT RAISE(ABORT, 'locked'); END")
                                    .arg(ids.at(2))));
        QVERIFY(!ServiceSales::remove(m_db, ids));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomSale")), 3);
        QVERIFY(Sql::exec(m_db, QStringLiteral("DROP TRIGGER keep_third")));
        QVERIFY(ServiceSales::remove(m_db, ids.mid(0, 2)));
        QCOMPARE(idsOf(ServiceSales::records(std::nullopt), "CustomSaleID"), QList<int>{ids.at(2)});
    }

    // The expected hits are indexes, not ids, because this function runs before init() and the
    // sales do not exist yet. The index order is also the expected result order.
    void search_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QList<int>>("found"); // indexes into the seeded sales, as listed
        QTest::newRow("nothing: all, newest first") << QString() << QString() << QString() << QString() << QDate() << QDate()
                                                    << QList<int>{2, 1, 0};
        QTest::newRow("category") << QStringLiteral("我的朋友") << QString() << QString() << QString() << QDate() << QDate()
                                  << QList<int>{2};
        // The text is found in the middle of "Zhang", so the match is not tied to the start of the
        // name.
        QTest::newRow("name contains") << QString() << QStringLiteral("han") << QString() << QString() << QDate() << QDate()
                                       << QList<int>{1, 0};
        QTest::newRow("percent is itself") << QString() << QString() << QStringLiteral("0%公") << QString() << QDate()
                                           << QDate() << QList<int>{1, 0};
        // This row tells an escaped percent from a wildcard: as a wildcard, "四%" would match 四方
        // and return sale 2.
        QTest::newRow("percent matches no other") << QString() << QString() << QStringLiteral("四%") << QString()
                                                  << QDate() << QDate() << QList<int>{};
        // Sale 1 has the note 保养服务, which contains the searched text but must not be found.
        QTest::newRow("note is exact") << QString() << QString() << QString() << QStringLiteral("保养") << QDate() << QDate()
                                       << QList<int>{0};
        QTest::newRow("note part finds none") << QString() << QString() << QString() << QStringLiteral("保") << QDate()
                                              << QDate() << QList<int>{};
        // Sale 1 is dated 1 February 18:00. Comparing against midnight of the end date would drop
        // it, so the range has to run to the end of that day.
        QTest::newRow("last day whole") << QString() << QString() << QString() << QString() << QDate(2025, 1, 2)
                                        << QDate(2025, 2, 1) << QList<int>{1};
    }
    void search()
    {
        QFETCH(QString, category);
        QFETCH(QString, name);
        QFETCH(QString, company);
        QFETCH(QString, note);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QList<int>, found);
        const QList<int> sales{addSale(m_zhang, QStringLiteral("2025-01-01 00:00:00"), 1, 1, QStringLiteral("保养")),
                               addSale(m_zhang, QStringLiteral("2025-02-01 18:00:00"), 2, 2, QStringLiteral("保养服务")),
                               addSale(m_li, QStringLiteral("2025-03-01 00:00:00"), 3, 3)};
        // An empty category goes along with class id 0; a named one is looked up first, since
        // search() takes the id beside the text.
        int classId = 0;
        if (!category.isEmpty())
            classId = ServiceSales::categoryNamed(m_db, category).value();
        const ServiceSales::Statement statement =
            ServiceSales::search({category, name, company, note, from, to}, classId);
        // Turns the indexes into the ids of this run, keeping their order.
        QList<int> expected;
        for (int index : found)
            expected << sales.at(index);
        QCOMPARE(idsOf(statement, "CustomSaleID"), expected);
    }

    // An unknown name is reported as not found, distinct from an id that could be searched with.
    // The known name gives 2, the node id init() uses for the second customer.
    void unknownCategoryIsNotFound()
    {
        QVERIFY(ServiceSales::categoryNamed(m_db, QStringLiteral("没有这个")).isNotFound());
        QCOMPARE(ServiceSales::categoryNamed(m_db, QStringLiteral("我的朋友")).value(), 2);
    }

    // Totals per customer over the range, then both point columns of each listed customer
    // set to its received total; a wrong code or one refused update changes nobody.
    void pointsFromTotals()
    {
        // The range below runs from 15 January to 1 March, so each customer keeps one sale: 25
        // received for the first and 19.994 for the second. The January and April sales fall
        // outside.
        addSale(m_zhang, QStringLiteral("2025-01-01 00:00:00"), 10, 8.5);
        addSale(m_zhang, QStringLiteral("2025-02-01 00:00:00"), 30, 25);
        addSale(m_li, QStringLiteral("2025-02-03 00:00:00"), 20, 19.994);
        addSale(m_li, QStringLiteral("2025-04-01 00:00:00"), 100, 100);
        const ServiceSales::Statement totals = ServiceSales::customerTotals(QDate(2025, 1, 15), QDate(2025, 3, 1));
        const QList<QSqlRecord> rows = Sql::rows(m_db, totals.sql, totals.args);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).value(QStringLiteral("CustomName")).toString(), QStringLiteral("Zhang")); // 30 before 20
        QList<ServiceSales::PointsRow> listed;
        for (const QSqlRecord &row : rows)
            listed.append({row.value(QStringLiteral("CustomId")).toInt(), row.value(QStringLiteral("totalInfact"))});
        listed.append({m_li + 100, QVariant()}); // a listed row of no customer changes nothing

        // Gives one "NowPoint/TotalPoint" text per customer in id order, so the first customer
        // comes first and a single comparison covers both columns.
        const auto points = [this] {
            QStringList out;
            for (const QSqlRecord &r : Sql::rows(m_db, QStringLiteral("SELECT NowPoint, TotalPoint FROM S_CustomInfo ORDER BY CustomId")))
                out << r.value(0).toString() + QLatin1Char('/') + r.value(1).toString();
            return out;
        };
        // Known, unequal start values make any write visible, including one that adds to the old
        // points instead of replacing them.
        QVERIFY(Sql::exec(m_db, QStringLiteral("UPDATE S_CustomInfo SET NowPoint = 1, TotalPoint = 2")));
        const QStringList before = points();
        // The code given here differs from the accepted one only in the case of its first letter,
        // so the comparison is case-sensitive.
        QCOMPARE(ServiceSales::movePoints(m_db, QStringLiteral("Vorlenquid"), listed).outcome,
                 ServiceSales::PointsOutcome::WrongCode);
        QCOMPARE(points(), before);

        // The refused customer is second in the list, after one whose update is allowed. Unchanged
        // points for both show that the move is undone as a whole.
        QVERIFY(Sql::exec(m_db, QStringLiteral("CREATE TEMP TRIGGER refuse_li BEFORE UPDATE OF NowPoint ON S_CustomInfo "
                                               "WHEN OLD.CustomId = %1 BEGIN SELECT RAISE(ABORT, 'locked'); END")
                                    .arg(m_li)));
        const ServiceSales::PointsMove refused = ServiceSales::movePoints(m_db, QStringLiteral("vorlenquid"), listed);
        QCOMPARE(refused.outcome, ServiceSales::PointsOutcome::Failed);
        // The database's own message is passed on to the caller.
        QVERIFY(refused.error.contains(QStringLiteral("locked")));
        QCOMPARE(points(), before);

        QVERIFY(Sql::exec(m_db, QStringLiteral("DROP TRIGGER refuse_li")));
        QCOMPARE(ServiceSales::movePoints(m_db, QStringLiteral("vorlenquid"), listed).outcome, ServiceSales::PointsOutcome::Done);
        // The points are replaced, not added: 1 and 2 both become 25. The received 19.994 ends up
        // as 19.99, and the listed row without a customer did not make the move fail.
        QCOMPARE(points(), (QStringList{QStringLiteral("25/25"), QStringLiteral("19.99/19.99")}));
    }

    // The file is written unsorted with CRLF line ends; loading sorts it and leaves no line end in
    // the names.
    void productListStaysSorted()
    {
        const QString path = m_folder->file(ServiceSales::productListFile());
        m_folder->write(ServiceSales::productListFile(), "\xe6\xb4\x97\xe8\xbd\xa6\r\nB\r\n"); // 洗车, B
        QStringList products = ServiceSales::loadProducts(path);
        QCOMPARE(products, (QStringList{QStringLiteral("B"), QStringLiteral("洗车")}));
        // The name is trimmed before it is stored. A name already in the list and one of blanks
        // only are both refused.
        QVERIFY(ServiceSales::addProduct(path, QStringLiteral(" A "), products));
        QVERIFY(!ServiceSales::addProduct(path, QStringLiteral("B"), products));
        QVERIFY(!ServiceSales::addProduct(path, QStringLiteral("  "), products));
        // Reading the file again shows that the addition was stored on disk in sorted place, not
        // just in the list in memory.
        QCOMPARE(ServiceSales::loadProducts(path), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("洗车")}));
    }
};

QTEST_MAIN(TestServiceSales)
#include "test_service_sales.moc"
