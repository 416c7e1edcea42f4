/*
 * Checks the goods catalogue against a real SQLite database: search filters, row marks, deleting,
 * pinyin codes, categories and the batch grid. init() opens a database in a temporary folder and
 * fills it with the same two categories and five goods, whose values are chosen so that a slightly
 * wrong condition changes the result. Filter tests turn a GoodsFilter into SQL and compare the
 * goods numbers found; the others call the trade functions and read the tables directly. The batch
 * tests edit rows in a GoodsBatchModel, and nothing reaches the database until save().
 */
#include "core/Database.h"
#include "core/Sql.h"
#include "trade/GoodsBatchModel.h"
#include "trade/GoodsCatalogue.h"
#include "trade/GoodsFilter.h"
#include "trade/GoodsTypes.h"

#include "SchemaFixture.h"
#include "TestSupport.h"

#include <QSqlRecord>
#include <QtTest>

#include <memory>

// QtTest carries data columns as QVariant, so both types must be registered before addColumn and
// QFETCH can use them.
Q_DECLARE_METATYPE(GoodsSearch)
Q_DECLARE_METATYPE(GoodsFilter)


// "a,b,c" as a list; the test texts hold no ASCII comma.
inline QStringList names(const char *csv)
{
    // Splitting an empty string gives a list with one empty entry, so tests that expect no goods
    // write QStringList{} instead of calling this.
    return QString::fromUtf8(csv).split(QLatin1Char(','));
}

class TestGoodsCatalogue : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;
    QSqlDatabase m_db;

    // Inserts with plain SQL and fixed ids, so tests can name goods by id. The selling price is 10
    // for every row, and the cost is 1.0 unless given, which means the starting shop has no goods
    // without cost. A null QVariant as stock stores NULL.
    void addGoods(int id, int type, const QString &no, const QString &name, const QString &py, const QString &size,
                  const QString &bar, const QVariant &stock, const QVariant &risky, const QVariant &cost = 1.0)
    {
        QVERIFY(Sql::exec(m_db, QStringLiteral("INSERT INTO S_GoodsLib (GoodsLibId, GoodsTypeId, GoodsNo, GoodsName, GOODSPY, "
                                               "StrDef1, GoodsBar, GoodsStock, riskyStock, BuyNowPrice, GoodsPrice) "
                                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 10)"),
                          {id, type, no, name, py, size, bar, stock, risky, cost}));
    }
    // A line without a sale header is enough here, because the delete check asks whether goods are
    // used in sale lines.
    void addSaleLine(int goodsLibId)
    {
        QVERIFY(Sql::exec(m_db, QStringLiteral("INSERT INTO S_SaleSlave (SaleNo, GoodsLibId) VALUES ('202405060001', ?)"),
                          {goodsLibId}));
    }
    void addBuyLine(int goodsLibId)
    {
        QVERIFY(Sql::exec(m_db, QStringLiteral("INSERT INTO S_BuySlave (BuyNo, GoodsLibId) VALUES ('202405060001', ?)"),
                          {goodsLibId}));
    }
    // Runs a filter as the program would, statement and arguments together. The ordering is
    // appended to the text, so listStatement() must not bring its own, and the result can be
    // compared with a fixed list.
    QStringList numbersOf(const GoodsFilter &filter)
    {
        QString error;
        const auto rows = Sql::rows(m_db, filter.listStatement() + QStringLiteral(" ORDER BY GoodsNo"), filter.args(), &error);
        if (!error.isEmpty())
            qWarning() << error;
        QStringList out;
        for (const QSqlRecord &r : rows)
            out << r.value(QStringLiteral("GoodsNo")).toString();
        return out;
    }
    QVariant value(const QString &sql, const QVariantList &args = {})
    {
        return Sql::scalar(m_db, sql, args);
    }
    // The small shop every test starts from: two categories of tea and sundries.
    void addShop()
    {
        QVERIFY(Sql::exec(m_db, QStringLiteral("INSERT INTO S_GoodsType (GoodsTypeId, TypeNo, TypeName) "
                                               "VALUES (1, '01', '茶叶'), (2, '02', '杂货')")));
        addGoods(1, 1, QStringLiteral("A1"), QStringLiteral("绿茶"), QStringLiteral("LC"), QStringLiteral("250g"),
                 QStringLiteral("6901"), 10, 5);
        // Stock is NULL here with a warning level of 2, the case where an uncounted article must
        // be treated as having none.
        addGoods(2, 1, QStringLiteral("A2"), QStringLiteral("红茶"), QStringLiteral("HC"), QStringLiteral("500g"),
                 QStringLiteral("6902"), QVariant(), 2);
        // The name holds an underscore, which LIKE would take for any single character. Stock and
        // level are both 0, to show that a level of 0 switches the warning off.
        addGoods(3, 1, QStringLiteral("A3"), QStringLiteral("茶杯_大"), QStringLiteral("CB"), QStringLiteral("瓷"),
                 QStringLiteral("6903"), 0, 0);
        // Stock equals the level, the border case of the low stock search. The barcode 6904 is
        // also the beginning of the next article's 69041.
        addGoods(4, 2, QStringLiteral("B4"), QStringLiteral("绿豆"), QStringLiteral("LD"), QStringLiteral("1kg"),
                 QStringLiteral("6904"), 2, 2);
        addGoods(5, 2, QStringLiteral("B5"), QStringLiteral("50%糖"), QStringLiteral("T"), QString(),
                 QStringLiteral("69041"), 7, 1);
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TempProgramFolder>();
        QVERIFY(startDataModule(*m_folder));
        m_db = Database::connection();
        // Needs m_db, so it has to come after the data module has opened the database.
        addShop();
    }
    void cleanup()
    {
        // The handle is cleared before the connections are closed, since Qt expects no copies in
        // use then, and the folder with the database file is removed last.
        m_db = {};
        Database::closeAll();
        DM_ADOConn().reset();
        m_folder.reset();
    }

    void search_data()
    {
        QTest::addColumn<GoodsSearch>("boxes");
        QTest::addColumn<QStringList>("numbers");

        // Lets a data row set just the boxes it needs in a single expression; the untouched ones
        // stay at their defaults and do not filter.
        const auto boxes = [](auto fill) {
            GoodsSearch s;
            fill(s);
            return s;
        };
        QTest::newRow("nothing typed: all") << GoodsSearch{}
                                            << names("A1,A2,A3,B4,B5");
        // The blanks are cut off first, as no name in the shop contains them.
        QTest::newRow("name contained") << boxes([](GoodsSearch &s) { s.name = QStringLiteral(" 茶 "); })
                                        << names("A1,A2,A3");
        QTest::newRow("number, any case") << boxes([](GoodsSearch &s) { s.goodsNo = QStringLiteral("b"); })
                                          << names("B4,B5");
        QTest::newRow("pinyin") << boxes([](GoodsSearch &s) { s.pinyin = QStringLiteral("l"); }) << names("A1,B4");
        QTest::newRow("size") << boxes([](GoodsSearch &s) { s.size = QStringLiteral("0g"); }) << names("A1,A2");
        // A prefix or contains search would return B5 as well, whose code is 69041.
        QTest::newRow("barcode exact, not a prefix") << boxes([](GoodsSearch &s) { s.barcode = QStringLiteral("6904"); })
                                                     << names("B4");
        QTest::newRow("barcode part finds nothing") << boxes([](GoodsSearch &s) { s.barcode = QStringLiteral("690"); })
                                                    << QStringList{};
        // A2 counts as 0 against 2 and B4 has 2 against 2, so both are low. A3 has 0 against 0 and
        // is left out, while A1 with 10 against 5 and B5 with 7 against 1 have enough.
        QTest::newRow("low stock: empty stock with a level, equal counts, level 0 never")
            << boxes([](GoodsSearch &s) { s.lowStock = true; }) << names("A2,B4");
        // Only a stock above zero counts, so the NULL of A2 and the 0 of A3 both drop out.
        QTest::newRow("in stock") << boxes([](GoodsSearch &s) { s.inStock = true; }) << names("A1,B4,B5");
        // The name alone finds A1, A2 and A3, low stock alone finds A2 and B4; only A2 meets both.
        QTest::newRow("boxes joined with and")
            << boxes([](GoodsSearch &s) { s.name = QStringLiteral("茶"); s.lowStock = true; }) << names("A2");
        // As a wildcard the sign would match all five names; escaped, it matches the one that
        // contains it.
        QTest::newRow("percent is a plain character") << boxes([](GoodsSearch &s) { s.name = QStringLiteral("%"); })
                                                      << names("B5");
        QTest::newRow("underscore is a plain character") << boxes([](GoodsSearch &s) { s.name = QStringLiteral("_"); })
                                                         << names("A3");
        // The whole text is looked for as a name. Were it pasted into the SQL, the quote would end
        // the string and the OR would bring back every article.
        QTest::newRow("a quote cannot widen the search")
            << boxes([](GoodsSearch &s) { s.name = QStringLiteral("' OR 1=1 OR GoodsName LIKE '"); }) << QStringList{};
    }
    void search()
    {
        QFETCH(GoodsSearch, boxes);
        QFETCH(QStringList, numbers);
        QCOMPARE(numbersOf(GoodsFilter::search(boxes)), numbers);
    }

    void otherFilters_data()
    {
        QTest::addColumn<GoodsFilter>("filter");
        QTest::addColumn<QStringList>("numbers");
        using F = GoodsFilter;
        QTest::newRow("category") << F::category(2) << names("B4,B5");
        // Id -1 stands for the root of the category tree and puts no limit on the category.
        QTest::newRow("root category") << F::category(-1) << names("A1,A2,A3,B4,B5");
        QTest::newRow("without cost") << F::withoutCost() << QStringList{};
        QTest::newRow("exact number") << F::matching(F::Column::GoodsNo, QStringLiteral("A1"), F::Match::Exact)
                                      << names("A1");
        QTest::newRow("exact number is not a part")
            << F::matching(F::Column::GoodsNo, QStringLiteral("A"), F::Match::Exact) << QStringList{};
        QTest::newRow("name contains") << F::matching(F::Column::GoodsName, QStringLiteral("绿"), F::Match::Contains)
                                       << names("A1,B4");
        QTest::newRow("contains escapes percent")
            << F::matching(F::Column::GoodsName, QStringLiteral("0%"), F::Match::Contains) << names("B5");
        QTest::newRow("barcode exact") << F::matching(F::Column::GoodsBar, QStringLiteral("69041"), F::Match::Exact)
                                       << names("B5");
        // The id comes in as text and must still match the integer column.
        QTest::newRow("by id") << F::matching(F::Column::GoodsLibId, QStringLiteral("3"), F::Match::Exact)
                               << names("A3");
    }
    void otherFilters()
    {
        QFETCH(GoodsFilter, filter);
        QFETCH(QStringList, numbers);
        QCOMPARE(numbersOf(filter), numbers);
    }

    void stockMoneyIsStockAtLastPrice()
    {
        QVERIFY(Sql::exec(m_db, QStringLiteral("UPDATE S_GoodsLib SET LastPrice = 2.5 WHERE GoodsLibId = 1")));
        // Extra conditions can be appended because the category statement ends inside its WHERE
        // clause. Statement and arguments come from two filters built alike, so the placeholders
        // fit.
        const auto row = Sql::record(m_db, GoodsFilter::category(1).listStatement() + QStringLiteral(" AND GoodsLibId = 1"),
                                     GoodsFilter::category(1).args());
        // Ten pieces in stock at a last price of 2.5 give 25.
        QCOMPARE(row.value().value(QStringLiteral("stockMoney")).toDouble(), 25.0);
    }

    // The mark follows from stock, warning level and cost. Stock and level are rounded to whole
    // numbers before they are compared, and the cost to cents.
    void rowMark_data()
    {
        QTest::addColumn<QVariant>("stock");
        QTest::addColumn<QVariant>("risky");
        QTest::addColumn<QVariant>("cost");
        QTest::addColumn<int>("mark");
        using M = GoodsCatalogue::RowMark;
        QTest::newRow("plenty") << QVariant(10) << QVariant(5) << QVariant(3.0) << int(M::None);
        QTest::newRow("at the level") << QVariant(5) << QVariant(5) << QVariant(3.0) << int(M::LowStock);
        QTest::newRow("empty stock with a level") << QVariant() << QVariant(2) << QVariant(3.0) << int(M::LowStock);
        QTest::newRow("level 0 never red") << QVariant(-4) << QVariant(0) << QVariant(3.0) << int(M::None);
        // The level rounds to 0 and therefore counts as no level at all, although a stock of 0 is
        // below 0.4.
        QTest::newRow("level rounded: 0.4 is 0") << QVariant(0) << QVariant(0.4) << QVariant(3.0) << int(M::None);
        // Compared unrounded, 5.4 would be above the level of 5 and the row would stay unmarked.
        QTest::newRow("stock rounded: 5.4 is 5") << QVariant(5.4) << QVariant(5) << QVariant(3.0) << int(M::LowStock);
        QTest::newRow("no cost") << QVariant(10) << QVariant(5) << QVariant() << int(M::NoCost);
        // 0.004 rounds to 0.00, which is treated like a missing cost.
        QTest::newRow("cost under half a cent") << QVariant(10) << QVariant(5) << QVariant(0.004) << int(M::NoCost);
        // Both conditions hold here, 1 against 5 and a cost of 0; the missing cost wins over low
        // stock.
        QTest::newRow("green after red") << QVariant(1) << QVariant(5) << QVariant(0) << int(M::NoCost);
    }
    void rowMark()
    {
        QFETCH(QVariant, stock);
        QFETCH(QVariant, risky);
        QFETCH(QVariant, cost);
        QFETCH(int, mark);
        QCOMPARE(int(GoodsCatalogue::rowMark(stock, risky, cost)), mark);
    }

    void deleteChecksSalesThenPurchases()
    {
        using D = GoodsCatalogue::DeleteOutcome;
        // Goods 2 gets a sale line and goods 4 a purchase line; 1 and 3 stay unused and can be
        // deleted.
        addSaleLine(2);
        addBuyLine(4);
        QList<D> outcomes;
        for (int id : {1, 2, 3, 4})
            outcomes << GoodsCatalogue::deleteGoods(m_db, id);
        QCOMPARE(outcomes, (QList<D>{D::Deleted, D::HasSales, D::Deleted, D::HasPurchases}));
        QCOMPARE(value(QStringLiteral("SELECT group_concat(GoodsNo) FROM S_GoodsLib")).toString(), QStringLiteral("A2,B4,B5"));
        // Goods 1 was removed in the loop above, and a second delete reports that it is missing
        // instead of claiming success.
        QCOMPARE(GoodsCatalogue::deleteGoods(m_db, 1), D::Missing);
        QCOMPARE(GoodsCatalogue::refusalText(QStringLiteral("红茶"), D::HasSales), QStringLiteral("红茶 已经有销售记录，不能删除！"));
        QCOMPARE(GoodsCatalogue::refusalText(QStringLiteral("绿豆"), D::HasPurchases), QStringLiteral("绿豆 已经有入库记录，不能删除！"));
    }

    // The usage check runs inside the delete's write transaction: a second station that
    // holds the write lock (saving a sale) makes the delete fail instead of slipping in.
    void deleteWaitsForNoOtherWriter()
    {
        const QString path = m_db.databaseName();
        // A connection name of its own keeps this second connection to the same file apart from
        // the program's.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other_station"));
        other.setDatabaseName(path);
        other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=50"));
        QVERIFY(other.open());
        {
            // The inner block ends the transaction object before its connection is dropped below.
            SqlTransaction sale(other);
            QVERIFY(sale.isActive());
            QVERIFY(Sql::exec(other, QStringLiteral("INSERT INTO S_SaleSlave (SaleNo, GoodsLibId) VALUES ('x', 1)")));
            QString error;
            // The uncommitted sale line is not visible to m_db, so the answer cannot be HasSales
            // yet. The delete has to fail with an error text and leave the goods in place.
            QCOMPARE(GoodsCatalogue::deleteGoods(m_db, 1, &error), GoodsCatalogue::DeleteOutcome::Failed);
            QVERIFY(!error.isEmpty());
            QVERIFY(sale.commit());
        }
        // The last handle must be released before removeDatabase(), or Qt warns that the
        // connection is still in use.
        other = {};
        QSqlDatabase::removeDatabase(QStringLiteral("other_station"));
        // With the sale committed and the lock gone, the same call now sees the line and refuses
        // for that reason.
        QCOMPARE(GoodsCatalogue::deleteGoods(m_db, 1), GoodsCatalogue::DeleteOutcome::HasSales);
    }

    void countWithoutCost()
    {
        QVERIFY(Sql::exec(m_db, QStringLiteral("UPDATE S_GoodsLib SET BuyNowPrice = NULL WHERE GoodsLibId = 1")));
        QVERIFY(Sql::exec(m_db, QStringLiteral("UPDATE S_GoodsLib SET BuyNowPrice = 0 WHERE GoodsLibId = 2")));
        // NULL and 0 both count as no cost; the other three goods have 1.0.
        QCOMPARE(GoodsCatalogue::countWithoutCost(m_db).value(), 2);
    }

    void pinyinFillOnlyEmpty()
    {
        QVERIFY(Sql::exec(m_db, QStringLiteral("UPDATE S_GoodsLib SET GOODSPY = NULL WHERE GoodsLibId = 1")));
        QVERIFY(Sql::exec(m_db, QStringLiteral("UPDATE S_GoodsLib SET GOODSPY = '' WHERE GoodsLibId = 4")));
        // NULL and empty text both count as missing. The return value is the number of rows
        // filled, so a second run gives 0.
        QCOMPARE(GoodsCatalogue::fillMissingPinyin(m_db).value(), 2);
        // The inner query sorts by id first, since group_concat on its own promises no order. The
        // two filled codes must equal the ones the shop started with.
        QCOMPARE(value(QStringLiteral("SELECT group_concat(GOODSPY, ',') FROM (SELECT GOODSPY FROM S_GoodsLib "
                                      "ORDER BY GoodsLibId)")).toString(),
                 QStringLiteral("LC,HC,CB,LD,T"));
        QCOMPARE(GoodsCatalogue::fillMissingPinyin(m_db).value(), 0);
    }

    void categoriesInNumberOrderAsText()
    {
        QVERIFY(Sql::exec(m_db, QStringLiteral("INSERT INTO S_GoodsType (GoodsTypeId, TypeNo, TypeName) "
                                               "VALUES (3, '10', '十'), (4, '9', '九'), (5, NULL, '无号'), (6, '02', '又杂货')")));
        QStringList listed;
        const auto types = GoodsTypes::list(m_db);
        for (const GoodsType &t : types.value())
            listed << t.typeName;
        // Numbers are compared as text, so '10' comes before '9'. The category without a number is
        // first, and of the two with '02' the lower id leads.
        QCOMPARE(listed, (names("无号,茶叶,杂货,又杂货,十,九")));
    }

    // Two categories may share a name; each keeps its own goods because it is known by its id.
    void twoCategoriesNamedAlike()
    {
        GoodsType first{0, QStringLiteral("03"), QStringLiteral("礼盒"), {}};
        GoodsType second{0, QStringLiteral("04"), QStringLiteral("礼盒"), {}};
        QVERIFY(GoodsTypes::save(m_db, first));
        // nameExists() only reports the name; save() still accepts the second category, as the
        // next line shows.
        QCOMPARE(GoodsTypes::nameExists(m_db, QStringLiteral("礼盒")).value(), true);
        QVERIFY(GoodsTypes::save(m_db, second));
        // save() replaces the 0 in each object with the id of its new row.
        QVERIFY(first.goodsTypeId != second.goodsTypeId);
        addGoods(10, first.goodsTypeId, QStringLiteral("G1"), QStringLiteral("茶礼"), {}, {}, {}, 1, 0);

        QCOMPARE(numbersOf(GoodsFilter::category(first.goodsTypeId)), names("G1"));
        QCOMPARE(numbersOf(GoodsFilter::category(second.goodsTypeId)), QStringList{});
        // The check goes by id: the first category holds G1 and stays, while its empty namesake
        // can be deleted.
        QCOMPARE(GoodsTypes::remove(m_db, first.goodsTypeId), GoodsTypes::DeleteOutcome::HasGoods);
        QCOMPARE(GoodsTypes::remove(m_db, second.goodsTypeId), GoodsTypes::DeleteOutcome::Deleted);
        QVERIFY(GoodsTypes::load(m_db, first.goodsTypeId).isFound());
        QVERIFY(GoodsTypes::load(m_db, second.goodsTypeId).isNotFound());
    }

    void categoryEditKeepsIdAndEmptiesToNull()
    {
        GoodsType type = GoodsTypes::load(m_db, 2).value();
        type.typeName = QStringLiteral("日杂");
        type.typeNo.clear();
        // An id other than 0 means update, so the row keeps its id and its goods stay attached.
        // The cleared number is stored as NULL, not as empty text.
        QVERIFY(GoodsTypes::save(m_db, type));
        QCOMPARE(type.goodsTypeId, 2);
        QVERIFY(value(QStringLiteral("SELECT TypeNo FROM S_GoodsType WHERE GoodsTypeId = 2")).isNull());
        QCOMPARE(value(QStringLiteral("SELECT TypeName FROM S_GoodsType WHERE GoodsTypeId = 2")).toString(), QStringLiteral("日杂"));
    }

    void batchSavesEditsInsertsAndDeletes()
    {
        GoodsBatchModel model;
        QVERIFY(model.load(m_db, 1));
        QCOMPARE(model.rowCount(), 3);
        // The grid is addressed by column position. Checking the heading first makes a moved
        // column fail here and not as a puzzling price later.
        const int price = 4;
        QCOMPARE(model.headerData(price, Qt::Horizontal).toString(), QStringLiteral("零售单价"));
        QVERIFY(model.setData(model.index(0, price), QStringLiteral("12.5")));
        // The new row is appended as index 3, behind the three loaded ones. Removing row 2
        // afterwards moves it up, so its number is typed in before that.
        QVERIFY(model.insertRows(model.rowCount(), 1));
        QVERIFY(model.setData(model.index(3, 0), QStringLiteral("A9")));
        QVERIFY(model.removeRows(2, 1)); // A3, unused
        QVERIFY(model.isChanged());

        const GoodsBatchModel::SaveResult saved = model.save(m_db);
        QVERIFY2(saved.ok(), qPrintable(saved.text));
        QVERIFY(!model.isChanged());
        QCOMPARE(value(QStringLiteral("SELECT GoodsPrice FROM S_GoodsLib WHERE GoodsLibId = 1")).toDouble(), 12.5);
        // Nobody typed a category for the new row; it takes the one the model was loaded with.
        QCOMPARE(value(QStringLiteral("SELECT GoodsTypeId FROM S_GoodsLib WHERE GoodsNo = 'A9'")).toInt(), 1);
        QVERIFY(value(QStringLiteral("SELECT count(*) FROM S_GoodsLib WHERE GoodsLibId = 3")).toInt() == 0);
        // Columns not edited keep what another window stored meanwhile.
        QCOMPARE(value(QStringLiteral("SELECT GoodsName FROM S_GoodsLib WHERE GoodsLibId = 2")).toString(), QStringLiteral("红茶"));
    }

    // Each case mixes valid changes with one that cannot be saved. Refused carries an exact
    // message for the user; for Failed the test only asks that some text is there.
    void batchIsAllOrNothing_data()
    {
        QTest::addColumn<bool>("deleteSold");
        QTest::addColumn<bool>("addWithoutCategory");
        QTest::addColumn<bool>("barcodeAsPrice");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("text");
        using O = GoodsBatchModel::SaveResult::Outcome;
        QTest::newRow("deleting a sold goods") << true << false << false << int(O::Refused)
                                             << QStringLiteral("红茶 已经有销售记录，不能删除！");
        // The model is loaded for the root, so there is no category to give to a new row and
        // storing it fails.
        QTest::newRow("a new row without category") << false << true << false << int(O::Failed) << QString();
        // The code has 13 digits before the decimal point, more than the 9 allowed. The message
        // counts rows from 1, so index 1 is called row 2.
        QTest::newRow("a barcode typed as a price") << false << false << true << int(O::Refused)
                                                  << QStringLiteral("第2行：零售单价数字太大了，整数部分最多9位！");
    }
    void batchIsAllOrNothing()
    {
        QFETCH(bool, deleteSold);
        QFETCH(bool, addWithoutCategory);
        QFETCH(bool, barcodeAsPrice);
        QFETCH(int, outcome);
        QFETCH(QString, text);
        addSaleLine(2);
        // Pairs of id and price show both kinds of damage: a deleted row would be missing and a
        // changed price would differ.
        const QString before = value(QStringLiteral("SELECT group_concat(GoodsLibId || ':' || GoodsPrice) FROM S_GoodsLib")).toString();

        GoodsBatchModel model;
        QVERIFY(model.load(m_db, -1));
        // A valid edit that must not reach the table, because a later part of the same save goes
        // wrong.
        QVERIFY(model.setData(model.index(0, 4), QStringLiteral("99")));
        QVERIFY(model.removeRows(2, 1)); // A3, unused: deleted first, rolled back after
        if (deleteSold)
            QVERIFY(model.removeRows(1, 1)); // A2
        if (addWithoutCategory) {
            // Inserting at the top moves the other rows down by one, which does no harm here
            // because the edit and the removal are already done.
            QVERIFY(model.insertRows(0, 1));
            QVERIFY(model.setData(model.index(0, 1), QStringLiteral("新品")));
        }
        if (barcodeAsPrice)
            QVERIFY(model.setData(model.index(1, 4), QStringLiteral("6901234567890")));
        const GoodsBatchModel::SaveResult saved = model.save(m_db);
        QCOMPARE(int(saved.outcome), outcome);
        if (!text.isEmpty())
            QCOMPARE(saved.text, text);
        else
            QVERIFY(!saved.text.isEmpty());
        // Price 99 must not be stored and A3 must be back, though neither caused the failure.
        QCOMPARE(value(QStringLiteral("SELECT group_concat(GoodsLibId || ':' || GoodsPrice) FROM S_GoodsLib")).toString(), before);
        QVERIFY(model.isChanged()); // the edits stay in the grid
    }
};

// These tests need no windows, so a plain core application is enough. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestGoodsCatalogue)
#include "test_goods_catalogue.moc"
