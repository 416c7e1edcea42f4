/*
 * Tests the table model behind the grids against a small SQLite file that init() builds anew for
 * each test and data row. The path followed is that of a value: load() reads the whole result into
 * the model, columns choose fields and formats, and sorting, sums, edits and reload() work on what
 * was read. formatValue() and RecordColumnStore are also tested alone. Expected orders are lists
 * of ids; rows start in id order, so before a sort row 0 holds id 1.
 */
#include "core/RecordColumnStore.h"
#include "core/RecordTableModel.h"

#include "TestSupport.h"

#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// Needed at global scope before a GridFormat can be a column of a test table.
Q_DECLARE_METATYPE(GridFormat)

class TestRecordTableModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // A handle to the named connection "grid". It has to be released before the connection can be
    // removed, as cleanup() does.
    QSqlDatabase m_db;

    // id, name, fee (money), qty, day, age (text holding numbers and not)
    void exec(const QString &sql, const QVariantList &args = {})
    {
        // A failed QVERIFY2 here leaves only this helper: the test is marked as failed, but its
        // caller runs on.
        QSqlQuery query(m_db);
        QVERIFY2(query.prepare(sql), qPrintable(query.lastError().text()));
        for (const QVariant &arg : args)
            query.addBindValue(arg);
        QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
    }

    // The positions are used as numbers throughout: 1 is the fee, 2 the quantity, 3 the day. The
    // age appears twice, as text in 4 and as a number in 5, and column 6 names a field the
    // statement does not return.
    static QList<GridColumn> columns()
    {
        return {GridColumn::text(QStringLiteral("name"), QStringLiteral("姓名")),
                GridColumn::money(QStringLiteral("fee"), QStringLiteral("费用")).withSum(),
                GridColumn::integer(QStringLiteral("qty"), QStringLiteral("次数")).withSum(),
                GridColumn::date(QStringLiteral("day"), QStringLiteral("日期")),
                GridColumn::text(QStringLiteral("age"), QStringLiteral("年龄")),
                GridColumn::integer(QStringLiteral("age"), QStringLiteral("年龄数")).withSum(),
                GridColumn::text(QStringLiteral("notInStatement"), QStringLiteral("无"))};
    }

    // The usual start: columns and key field are set before load(), and the statement's order
    // makes row and id differ by one.
    void loadAll(RecordTableModel &model)
    {
        model.setColumns(columns());
        model.setKeyField(QStringLiteral("id"));
        QVERIFY(model.load(m_db, QStringLiteral("select * from T order by id")));
    }

    // Reads the ids by field name, which works although id is not among the shown columns.
    static QList<int> ids(const RecordTableModel &model)
    {
        QList<int> out;
        for (int row = 0; row < model.rowCount(); ++row)
            out << model.value(row, QStringLiteral("id")).toInt();
        return out;
    }

private slots:
    void init()
    {
        // A file rather than an in-memory database, because holdsNoReadLock() opens the same data
        // through a second connection.
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("grid"));
        m_db.setDatabaseName(m_dir->filePath(QStringLiteral("grid.db")));
        QVERIFY(m_db.open());
        // Spares the wait for the disk on each insert; nothing here has to survive a crash.
        exec(QStringLiteral("PRAGMA synchronous=OFF"));
        // The age column has text affinity, so its digits are stored as text, and the integer
        // column over the same field has to convert them.
        exec(QStringLiteral("create table T (id INTEGER PRIMARY KEY, name TEXT COLLATE NOCASE, fee REAL, qty INTEGER, "
                            "day DATETIME, age VARCHAR(5))"));
        // Each field has its awkward cases: nulls, the quantity 3 twice, two times on the same
        // day, and ages that are a number, null, a word and empty text.
        const QVariantList rows[] = {
            {1, QStringLiteral("张三"), 10.5, 3, QStringLiteral("2024-03-01 00:00:00"), QStringLiteral("30")},
            {2, QStringLiteral("李四"), 0.1, 10, QStringLiteral("2024-01-15 08:30:00"), QStringLiteral("9")},
            {3, QStringLiteral("阿明"), 0.2, 2, QVariant(), QVariant()},
            {4, QStringLiteral("Bob"), QVariant(), QVariant(), QStringLiteral("2023-12-31 00:00:00"), QStringLiteral("abc")},
            {5, QStringLiteral("alice"), 0, 3, QStringLiteral("2024-01-15 08:00:00"), QStringLiteral("")},
        };
        for (const QVariantList &row : rows)
            exec(QStringLiteral("insert into T values (?,?,?,?,?,?)"), row);
    }
    void cleanup()
    {
        // The order matters. Qt warns if a connection is removed while a handle to it exists, and
        // the file should be closed before its folder is deleted.
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("grid"));
        m_dir.reset();
    }

    void formats_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<GridFormat>("format");
        QTest::addColumn<QString>("shown");
        QTest::newRow("money pads cents") << QVariant(10.5) << GridFormat::Money << "10.50";
        QTest::newRow("money rounds half away") << QVariant(2.345) << GridFormat::Money << "2.35";
        // Rounding to cents leaves zero, and the minus sign must go with the digits.
        QTest::newRow("money no negative zero") << QVariant(-0.001) << GridFormat::Money << "0.00";
        QTest::newRow("money from text") << QVariant(QStringLiteral(" 7.1")) << GridFormat::Money << "7.10";
        // Text that is no number is shown as it stands, so odd data stays visible instead of
        // turning into 0.00.
        QTest::newRow("money not a number") << QVariant(QStringLiteral("n/a")) << GridFormat::Money << "n/a";
        QTest::newRow("null shows nothing") << QVariant() << GridFormat::Money << "";
        // Rounded, not cut off: 2.6 gives 3.
        QTest::newRow("integer of real") << QVariant(2.6) << GridFormat::Integer << "3";
        QTest::newRow("integer of text") << QVariant(QStringLiteral("30")) << GridFormat::Integer << "30";
        QTest::newRow("number three decimals") << QVariant(1.5) << GridFormat::Number << "1.500";
        QTest::newRow("date drops time") << QVariant(QStringLiteral("2024-01-15 08:30:00")) << GridFormat::Date << "2024-01-15";
        QTest::newRow("date not a date") << QVariant(QStringLiteral("明天")) << GridFormat::Date << "明天";
        QTest::newRow("datetime keeps time") << QVariant(QStringLiteral("2024-01-15 08:30:00")) << GridFormat::DateTime
                                             << "2024-01-15 08:30:00";
        // A time of midnight is taken as no time and left out.
        QTest::newRow("datetime midnight") << QVariant(QStringLiteral("2024-03-01 00:00:00")) << GridFormat::DateTime
                                           << "2024-03-01";
        QTest::newRow("text real shortest") << QVariant(0.1) << GridFormat::Text << "0.1";
        // The state of a check column is shown by its box, so there is no text beside it.
        QTest::newRow("check has no text") << QVariant(1) << GridFormat::Check << "";
        // A statistic's exact total past what a double holds arrives as text and is shown whole.
        QTest::newRow("money exact text") << QVariant(QStringLiteral("999999998000000001.005")) << GridFormat::Money
                                          << "999999998000000001.01";
        QTest::newRow("integer exact text") << QVariant(QStringLiteral("999999998000000001")) << GridFormat::Integer
                                            << "999999998000000001";
        QTest::newRow("number exact text") << QVariant(QStringLiteral("12345678901234567.8915")) << GridFormat::Number
                                           << "12345678901234567.892";
        QTest::newRow("price exact text") << QVariant(QStringLiteral("123456789012345678.125")) << GridFormat::Price
                                          << "123456789012345678.125";
    }
    void formats()
    {
        QFETCH(QVariant, value);
        QFETCH(GridFormat, format);
        QFETCH(QString, shown);
        GridColumn column{QStringLiteral("f"), QStringLiteral("f"), format};
        // Set for every case, but only some formats follow it: Number shows 1.5 as 1.500, while
        // Money keeps two places and shows 10.5 as 10.50.
        column.decimals = 3;
        QCOMPARE(RecordTableModel::formatValue(value, column), shown);
    }

    // Values keep their type and text through the compact store, whatever order kinds arrive in.
    void columnStore_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariantList>("back");
        const QVariant null;
        // The store has to widen after "abc" and "é" are already in it, and those must read back
        // unchanged. The emoji takes two UTF-16 units, so a length counted in characters would cut
        // the text.
        QTest::newRow("latin1 then wide") << QVariantList{null, QStringLiteral("abc"), QStringLiteral("é"), QStringLiteral("中文"), null, QStringLiteral("😀x")}
                                          << int(RecordColumnStore::Kind::WideText)
                                          << QVariantList{null, QStringLiteral("abc"), QStringLiteral("é"), QStringLiteral("中文"), null, QStringLiteral("😀x")};
        QTest::newRow("empty text is not null") << QVariantList{QStringLiteral(""), null} << int(RecordColumnStore::Kind::Latin1Text)
                                                << QVariantList{QStringLiteral(""), null};
        // Once 2.5 arrives, the integer stored earlier becomes a real too: 1 comes back as 1.0.
        QTest::newRow("integer then real") << QVariantList{qlonglong(1), null, 2.5} << int(RecordColumnStore::Kind::Real)
                                           << QVariantList{1.0, null, 2.5};
        // Numbers stored before the first text turn into text themselves, 12 into "12" and 0.5
        // into "0.5", while the null stays null.
        QTest::newRow("number then text") << QVariantList{qlonglong(12), 0.5, null, QStringLiteral("x")}
                                          << int(RecordColumnStore::Kind::Latin1Text)
                                          << QVariantList{QStringLiteral("12"), QStringLiteral("0.5"), null, QStringLiteral("x")};
        QTest::newRow("only nulls") << QVariantList{null, null} << int(RecordColumnStore::Kind::Empty) << QVariantList{null, null};
    }
    void columnStore()
    {
        QFETCH(QVariantList, values);
        QFETCH(int, kind);
        QFETCH(QVariantList, back);
        RecordColumnStore store;
        for (const QVariant &value : values)
            store.append(value);
        // The kind is checked after the last append, since a later value can change it for the
        // whole column.
        QCOMPARE(int(store.kind()), kind);
        QCOMPARE(store.size(), back.size());
        for (int row = 0; row < back.size(); ++row) {
            QCOMPARE(store.isNull(row), back.at(row).isNull());
            QCOMPARE(store.value(row), back.at(row));
            // Checked apart from the value, because QVariant counts an integer 1 and a real 1.0 as
            // equal.
            QCOMPARE(store.value(row).typeId(), back.at(row).typeId());
        }
    }

    void readsRowsWithTheirFormats()
    {
        RecordTableModel model;
        loadAll(model);
        QCOMPARE(model.rowCount(), 5);
        // The column list sets the count, not the statement: seven columns over six fields.
        QCOMPARE(model.columnCount(), 7);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("费用"));
        QCOMPARE(model.headerData(1, Qt::Horizontal, GridFieldRole).toString(), QStringLiteral("fee"));
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("张三"));
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("10.50"));
        QCOMPARE(model.index(1, 3).data().toString(), QStringLiteral("2024-01-15"));
        QCOMPARE(model.index(3, 1).data().toString(), QString());
        QCOMPARE(model.index(0, 6).data().toString(), QString()); // a column the statement lacks stays empty
        QCOMPARE(model.index(0, 1).data(Qt::TextAlignmentRole).toInt(), (Qt::AlignRight | Qt::AlignVCenter).toInt());
        QCOMPARE(model.index(0, 0).data(Qt::TextAlignmentRole).toInt(), (Qt::AlignLeft | Qt::AlignVCenter).toInt());
        // The edit role gives the stored number, the display role the formatted "10.50".
        QCOMPARE(model.index(0, 1).data(Qt::EditRole), QVariant(10.5));

        // Every field of the statement, shown or not, by name in any case.
        QCOMPARE(model.value(1, QStringLiteral("ID")), QVariant(qlonglong(2)));
        QCOMPARE(model.value(1, QStringLiteral("Name")).toString(), QStringLiteral("李四"));
        // An unknown field and a row out of range both give a null value, so callers need no check
        // of their own first.
        QVERIFY(model.value(1, QStringLiteral("nosuch")).isNull());
        QVERIFY(model.value(99, QStringLiteral("id")).isNull());
        QCOMPARE(model.rowValues(2).value(QStringLiteral("fee")), QVariant(0.2));
        QVERIFY(model.rowValues(2).value(QStringLiteral("day")).isNull());
        QCOMPARE(model.keyOf(3), QVariant(qlonglong(4)));
        QCOMPARE(model.rowOfKey(4), 3);
        // No row has this key, and -1 says so. The lookup above finds key 4 in row 3 although it
        // is asked with an int and SQLite returned a 64-bit integer.
        QCOMPARE(model.rowOfKey(99), -1);
    }

    // With no column list set, each field of the statement becomes a column titled with its field
    // name.
    void withoutColumnsShowsEveryField()
    {
        RecordTableModel model;
        QVERIFY(model.load(m_db, QStringLiteral("select id, name from T where id = 1")));
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("name"));
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("1"));
    }

    void valuesAreBound()
    {
        exec(QStringLiteral("insert into T (id, name) values (6, ?)"), {QStringLiteral("O'Brien")});
        RecordTableModel model;
        model.setColumns(columns());
        // The apostrophe would end a literal if it were put into the SQL text. Row 6 matches by
        // name; row 2 matches by its quantity of 10, the only one above 5.
        QVERIFY(model.load(m_db, QStringLiteral("select * from T where name = ? or qty > ? order by id"),
                           {QStringLiteral("O'Brien"), 5}));
        QCOMPARE(ids(model), (QList<int>{2, 6}));
        // The statement is kept with its placeholders, not with the values filled in.
        QCOMPARE(model.statement(), QStringLiteral("select * from T where name = ? or qty > ? order by id"));
    }

    void aFailedStatementIsAnErrorAndKeepsTheRows()
    {
        RecordTableModel model;
        loadAll(model);
        // Watches for a reset during the failed load. A view gets no signal and keeps showing the
        // five rows from before.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        const auto result = model.load(m_db, QStringLiteral("select * from NoSuchTable"));
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(QStringLiteral("NoSuchTable")), qPrintable(result.error));
        QCOMPARE(model.lastError(), result.error);
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(resets.count(), 0);

        // A connection that was never set up must give an error in the same way as bad SQL.
        QSqlDatabase closed;
        const auto noConnection = model.load(closed, QStringLiteral("select * from T"));
        QVERIFY(!noConnection.ok);
        QVERIFY(!noConnection.error.isEmpty());
    }

    // Reading at once leaves no statement open: another connection can write straight after.
    void holdsNoReadLock()
    {
        // With a rollback journal, an open read blocks a writer's commit. In WAL mode the delete
        // would succeed even while a statement was open, and the test would prove nothing.
        exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        RecordTableModel model;
        loadAll(model);
        {
            // The inner block ends the query and the handle before removeDatabase(), which needs
            // both gone.
            QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
            writer.setDatabaseName(m_db.databaseName());
            // With no waiting time a lock shows at once as an error instead of being waited out.
            writer.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
            QVERIFY(writer.open());
            QSqlQuery write(writer);
            QVERIFY2(write.exec(QStringLiteral("delete from T where id = 1")), qPrintable(write.lastError().text()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));
        // The model still shows its own copy of the rows; the delete becomes visible only through
        // reload().
        QCOMPARE(model.rowCount(), 5);
        QVERIFY(model.reload());
        QCOMPARE(model.rowCount(), 4);
    }

    // Without WAL a long list is read in slices; what comes out is what one read gives.
    void slicedReadGivesTheWholeStatement_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("key");
        // The names repeat every 13 rows, so ties are common, and the id in the order decides
        // between them.
        QTest::newRow("statement order") << QStringLiteral("select * from L order by name desc, id") << QVariantList() << QString();
        QTest::newRow("statement order, key") << QStringLiteral("select * from L order by name desc, id") << QVariantList()
                                              << QStringLiteral("id");
        // Leaves 5446 rows: 5900 ids above 100, less the 454 whose name is 名字7.
        QTest::newRow("bound values") << QStringLiteral("select id, name from L where id > ? and name <> ?")
                                      << QVariantList{100, QStringLiteral("名字7")} << QString();
        QTest::newRow("bound values, key") << QStringLiteral("select id, name from L where id > ? and name <> ?")
                                           << QVariantList{100, QStringLiteral("名字7")} << QStringLiteral("ID");
        // Both ids must lie within 1 to 6000, so a.id runs from 1000 to 6000, which makes 5001
        // rows, just enough for the size check below.
        QTest::newRow("joined, key") << QStringLiteral("select b.name as other, a.* from L a join L b on b.id = 7000 - a.id")
                                     << QVariantList() << QStringLiteral("id");
        // Two fields are both called id, so the key's name alone does not point to one of them.
        // The closing semicolon means nothing can simply be added to the end of the statement.
        QTest::newRow("repeated names") << QStringLiteral("select a.id, b.id, a.name from L a join L b on b.id = a.id;")
                                        << QVariantList() << QStringLiteral("id");
    }
    void slicedReadGivesTheWholeStatement()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, args);
        QFETCH(QString, key);
        exec(QStringLiteral("create table L (id INTEGER PRIMARY KEY, name TEXT)"));
        // One transaction for all 6000 rows, since a commit for each would be slow.
        exec(QStringLiteral("begin"));
        for (int i = 1; i <= 6000; ++i)
            exec(QStringLiteral("insert into L values (?, ?)"), {i, QStringLiteral("名字%1").arg(i % 13)});
        exec(QStringLiteral("commit"));
        // Loads into a new model each time and turns it into lines, field names first. Cells are
        // read by field number, so fields that share a name are both compared.
        const auto contents = [&] {
            RecordTableModel model;
            model.setKeyField(key);
            const auto loaded = model.load(m_db, sql, args);
            // An error becomes a list of one line, which the size check below rejects. Without
            // that check, two equal errors would pass as equal results.
            if (!loaded)
                return QStringList{loaded.error};
            QStringList out{model.fieldNames().join(QLatin1Char('|'))};
            for (int row = 0; row < model.rowCount(); ++row) {
                QStringList cells;
                for (int f = 0; f < model.fieldNames().size(); ++f)
                    cells << model.value(row, f).toString();
                out << cells.join(QLatin1Char('|'));
            }
            return out;
        };
        // The read under WAL is the reference. The same statement is then read again with a
        // rollback journal and must match it line by line.
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        const QStringList whole = contents();
        QVERIFY(whole.size() > 5000);
        exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        QCOMPARE(contents(), whole);
    }

    void sorting_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::addColumn<QList<int>>("expected");
        // 阿明 (a), 李四 (li), 张三 (zhang) is pinyin order; code points would give 张 李 阿. Chinese
        // order puts Han characters before Latin letters.
        QTest::newRow("text in pinyin, case-insensitive") << 0 << int(Qt::AscendingOrder) << QList<int>{3, 2, 1, 5, 4};
        QTest::newRow("text descending") << 0 << int(Qt::DescendingOrder) << QList<int>{4, 5, 1, 2, 3};
        // The null fee of row 4 comes before the 0 of row 5, so nothing and zero are kept apart.
        QTest::newRow("money as numbers, empty first") << 1 << int(Qt::AscendingOrder) << QList<int>{4, 5, 2, 3, 1};
        QTest::newRow("integers as numbers, not text") << 2 << int(Qt::AscendingOrder) << QList<int>{4, 3, 1, 5, 2};
        // Rows 1 and 5 both hold 3 and stay in loaded order, even though the direction is
        // reversed.
        QTest::newRow("integers descending, empty last") << 2 << int(Qt::DescendingOrder) << QList<int>{2, 1, 5, 3, 4};
        // The sort uses the stored text with its time, not the shown date: row 5 at 08:00 comes
        // before row 2 at 08:30.
        QTest::newRow("dates as text") << 3 << int(Qt::AscendingOrder) << QList<int>{3, 4, 5, 2, 1};
        // Null, then empty text, then "30" before "9", because text is compared character by
        // character.
        QTest::newRow("text of digits stays text") << 4 << int(Qt::AscendingOrder) << QList<int>{3, 5, 1, 2, 4};
        // Now 9 comes before 30. The null, "abc" and the empty text come ahead of them in loaded
        // order, 3, 4, 5.
        QTest::newRow("same text as numbers") << 5 << int(Qt::AscendingOrder) << QList<int>{3, 4, 5, 2, 1};
    }
    void sorting()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QList<int>, expected);
        RecordTableModel model;
        loadAll(model);
        model.sort(column, Qt::SortOrder(order));
        QCOMPARE(ids(model), expected);
        QCOMPARE(model.sortColumn(), column);
    }

    // Equal keys keep the order of the sort before, so two clicks sort by two columns.
    void sortIsStable()
    {
        RecordTableModel model;
        loadAll(model);
        model.sort(0, Qt::DescendingOrder); // Bob(4) alice(5) 张三(1) 李四(2) 阿明(3)
        model.sort(2, Qt::AscendingOrder);  // qty: null(4) 2(3) 3(5) 3(1) 10(2)
        QCOMPARE(ids(model), (QList<int>{4, 3, 5, 1, 2}));
        model.sort(0, Qt::AscendingOrder);
        // The name sort leaves 3, 2, 1, 5, 4, so among the rows with quantity 3 row 1 now comes
        // before row 5, the reverse of the first result.
        model.sort(2, Qt::AscendingOrder);
        QCOMPARE(ids(model), (QList<int>{4, 3, 1, 5, 2}));
        // Changing direction is not a mirror image: 1 still comes before 5, where reversing the
        // list would swap them.
        model.sort(2, Qt::DescendingOrder);
        QCOMPARE(ids(model), (QList<int>{2, 1, 5, 3, 4}));
    }

    void sortMovesPersistentIndexes()
    {
        RecordTableModel model;
        loadAll(model);
        // Views hold the current row and the selection in such indexes. The sort must move them
        // with their rows, here from row 0 to row 2, or they would point at another record.
        const QPersistentModelIndex zhang = model.index(0, 0);
        model.sort(0, Qt::AscendingOrder);
        QCOMPARE(zhang.row(), 2);
        QCOMPARE(zhang.data().toString(), QStringLiteral("张三"));
    }

    void reloadKeepsTheSortAndReadsNewRows()
    {
        RecordTableModel model;
        loadAll(model);
        model.sort(0, Qt::AscendingOrder);
        exec(QStringLiteral("insert into T (id, name, qty) values (7, ?, 1)"), {QStringLiteral("陈七")});
        // reload() runs the stored statement again and then applies the current sort, so the new
        // row appears in its sorted place and rowOfKey() finds it there.
        QVERIFY(model.reload());
        QCOMPARE(ids(model), (QList<int>{3, 7, 2, 1, 5, 4})); // chen between a and li
        QCOMPARE(model.rowOfKey(7), 1);
    }

    void sums_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<double>("sum");
        QTest::addColumn<QString>("text");
        // 10.5 + 0.1 + 0.2 + 0, with the null left out. QCOMPARE allows a tiny difference between
        // doubles, so the text pins down the exact cents.
        QTest::newRow("money in cents") << 1 << 10.8 << "10.80";
        QTest::newRow("integers, empty skipped") << 2 << 18.0 << "18";
        // 30 + 9; "abc", the empty text and the null add nothing and do not spoil the sum.
        QTest::newRow("numbers in text, the rest 0") << 5 << 39.0 << "39";
    }
    void sums()
    {
        QFETCH(int, column);
        QFETCH(double, sum);
        QFETCH(QString, text);
        RecordTableModel model;
        loadAll(model);
        QCOMPARE(model.sum(column), sum);
        QCOMPARE(model.sumText(column), text);
    }

    // Footers add up what is stored, not its nearest doubles; a sum past any figure says so.
    void sumsPastADoubleStayExact()
    {
        // money and units have no declared type, so SQLite stores each value as it was given. A
        // REAL column would turn the long text into a double and lose digits.
        exec(QStringLiteral("create table Big (id INTEGER PRIMARY KEY, money, units)"));
        // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold.
        exec(QStringLiteral("insert into Big values (1, '999999998000000001.00', 9007199254740993)"));
        exec(QStringLiteral("insert into Big values (2, 0.01, 1)"));
        RecordTableModel model;
        model.setColumns({GridColumn::money(QStringLiteral("money"), QStringLiteral("金额")).withSum(),
                          GridColumn::integer(QStringLiteral("units"), QStringLiteral("数量")).withSum()});
        QVERIFY(model.load(m_db, QStringLiteral("select * from Big order by id")));
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("999999998000000001.00"));
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("9007199254740993"));
        // The sum mixes a text and a REAL: 1.00 + 0.01 at the end of 18 digits. A sum in doubles
        // would lose the cent.
        QCOMPARE(model.sumText(0), QStringLiteral("999999998000000001.01"));
        QCOMPARE(model.sumText(1), QStringLiteral("9007199254740994"));

        exec(QStringLiteral("insert into Big values (3, '99999999999999999999999999999999999999', 0)"));
        exec(QStringLiteral("insert into Big values (4, '99999999999999999999999999999999999999', 0)"));
        QVERIFY(model.reload());
        QCOMPARE(model.sumText(0), QStringLiteral("—"));
        // A caller that uses the number gets NaN, not a figure that looks plausible.
        QVERIFY(qIsNaN(model.sum(0)));

        // A REAL past any figure is no 0 to pass over either.
        exec(QStringLiteral("delete from Big where id > 2"));
        exec(QStringLiteral("insert into Big values (5, 1e38, 0)"));
        QVERIFY(model.reload());
        QCOMPARE(model.sumText(0), QStringLiteral("—"));
        // An overflow in one column leaves the sums of the others alone.
        QCOMPARE(model.sumText(1), QStringLiteral("9007199254740994"));
    }

    void editsReachValuesSortAndSums()
    {
        RecordTableModel model;
        QList<GridColumn> shown = columns();
        // Columns are read-only unless opened. Opening the fee alone lets the name column show
        // that an edit is refused.
        shown[1].readOnly = false;
        model.setColumns(shown);
        model.setKeyField(QStringLiteral("id"));
        QVERIFY(model.load(m_db, QStringLiteral("select * from T order by id")));
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
        // setData() checks this itself and returns false, so it does not rely on a view respecting
        // the flags.
        QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("x")));

        QSignalSpy edited(&model, &RecordTableModel::valueEdited);
        // Row 3 is Bob, whose fee was null. With 100 the sum rises from 10.80 to 110.80, so it
        // must not be kept from before the edit.
        QVERIFY(model.setData(model.index(3, 1), 100.0));
        QCOMPARE(edited.count(), 1);
        QCOMPARE(edited.at(0).at(1).toString(), QStringLiteral("fee"));
        QCOMPARE(model.index(3, 1).data().toString(), QStringLiteral("100.00"));
        QCOMPARE(model.sumText(1), QStringLiteral("110.80"));
        // The edited 100 is now the largest fee, which brings id 4 to the top.
        model.sort(1, Qt::DescendingOrder);
        QCOMPARE(ids(model).first(), 4);
    }

    // Yes/no as stored by this program (1/0), by older files ('true', -1) or not at all (null).
    void checkColumnsShowBoxes()
    {
        RecordTableModel model;
        // The same field is shown twice, once read-only and once editable, so both behaviours can
        // be compared on the same values.
        model.setColumns({GridColumn::text(QStringLiteral("id"), QStringLiteral("号")),
                          GridColumn::check(QStringLiteral("flag"), QStringLiteral("是否")),
                          GridColumn::check(QStringLiteral("flag"), QStringLiteral("可改")).editable()});
        QVERIFY(model.load(m_db, QStringLiteral("select 1 as id, 1 as flag union all select 2, 0 union all "
                                                "select 3, null union all select 4, 'true' union all select 5, -1")));
        const QList<int> ticked{Qt::Checked, Qt::Unchecked, Qt::Unchecked, Qt::Checked, Qt::Checked};
        for (int row = 0; row < model.rowCount(); ++row) {
            QCOMPARE(model.index(row, 1).data(Qt::CheckStateRole).toInt(), ticked.at(row));
            QCOMPARE(model.index(row, 1).data().toString(), QString());
            QVERIFY(!model.index(row, 0).data(Qt::CheckStateRole).isValid()); // no box beside text
        }

        // 1, 'true' and -1 count as the same ticked state and keep their order. Row 0 is now id 2,
        // unticked, and is the row used below.
        model.sort(1, Qt::AscendingOrder);
        QCOMPARE(ids(model), (QList<int>{2, 3, 1, 4, 5})); // a null is unticked, and the sort is stable

        QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable));
        QVERIFY(!model.setData(model.index(0, 1), Qt::Checked, Qt::CheckStateRole));
        const QModelIndex box = model.index(0, 2);
        // The box can be clicked, but the cell is not editable in Qt's sense, so no text editor
        // opens over it.
        QCOMPARE(model.flags(box) & (Qt::ItemIsUserCheckable | Qt::ItemIsEditable), Qt::ItemIsUserCheckable);
        QSignalSpy edited(&model, &RecordTableModel::valueEdited);
        QVERIFY(model.setData(box, Qt::Checked, Qt::CheckStateRole));
        // The stored and reported value is 1, although the call passed Qt::Checked, whose number
        // is 2.
        QCOMPARE(edited.at(0).at(2), QVariant(1));
        QCOMPARE(box.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    }
};

QTEST_GUILESS_MAIN(TestRecordTableModel)
#include "test_record_table_model.moc"
