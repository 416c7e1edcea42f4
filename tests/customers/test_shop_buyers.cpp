/*
 * Checks the import of buyers from a shop's order CSV, from the text helpers up to a complete
 * import run against a database. Each test starts in a new temporary program folder with an
 * emptied customer table, prepared by init() and closed again by cleanup(). The address, title and
 * matching tests call one function apiece with seeded or literal input. The last test sends six
 * order lines through importRows() and then compares the counters, the stored rows and the message
 * texts built from the same outcome.
 */
#include "customers/ShopBuyers.h"

#include "common/CsvReader.h"
#include "customers/AreaFiles.h"
#include "SchemaFixture.h"

#include <QtTest>

using namespace ShopBuyers;

namespace {

// The blanks after 联系电话, 收货地址 and 宝贝标题 belong to the titles; missingTitle() expects the message to
// name 收货地址 with its blank. Order lines in the tests must give their values in this sequence.
const QString orderTitles = QStringLiteral("订单编号,买家会员名,买家支付宝账号,收货人姓名,联系电话 ,联系手机,收货地址 ,宝贝标题 ");

// Puts the UTF-8 byte order mark and the title line ahead of the given lines. An empty list
// therefore yields a CSV of titles alone.
CsvReader::Table orders(const QStringList &lines)
{
    return CsvReader::parse(QByteArray("\xEF\xBB\xBF") + (QStringList{orderTitles} + lines).join(u'\n').toUtf8());
}

} // namespace

class TestShopBuyers : public QObject
{
    Q_OBJECT
private:
    TempProgramFolder *folder = nullptr;
    QSqlDatabase db;

    // Seeds into category 1, which differs from the import's target 5, so the NodeId of a row
    // tells which of the two wrote it. The returned CustomId is the key for stored().
    int addCustomer(const QString &name, const QString &tel, const QString &mobile, const QString &email = {})
    {
        const SqlResult added = Sql::insert(db, QStringLiteral("S_CustomInfo"),
                                            {{QStringLiteral("CustomName"), name}, {QStringLiteral("ContactTel"), tel},
                                             {QStringLiteral("mobileNo"), mobile}, {QStringLiteral("ContactEmail"), email},
                                             {QStringLiteral("NodeId"), 1}});
        return added.lastInsertId.toInt();
    }
    // A column name cannot be bound as a parameter, so it is pasted into the statement, while the
    // id is bound. NULL reads as an empty string here; the import test queries the record itself
    // where that difference matters.
    QString stored(const QString &column, int customId)
    {
        return Sql::value(db, QStringLiteral("SELECT %1 FROM S_CustomInfo WHERE CustomId = ?").arg(column), {customId})
            .value()
            .toString();
    }

private slots:
    void init()
    {
        folder = new TempProgramFolder;
        QVERIFY(startDataModule(*folder));
        db = Database::connection();
        // A customer already in the table could match by mobile or telephone and shift the
        // expected counts.
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_CustomInfo")));
    }
    void cleanup()
    {
        // Connections go first, since Windows refuses to delete a file that is still open.
        Database::closeAll();
        delete folder;
    }

    void splitAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("parts"); // province, city, district, street, postcode, full
        QTest::newRow("four parts and a postcode")
            << QStringLiteral("江苏省 南京市 玄武区 中山路8号(210000)")
            << QStringList{QStringLiteral("江苏省"), QStringLiteral("南京市"), QStringLiteral("玄武区"),
                           QStringLiteral("中山路8号"), QStringLiteral("210000"), QStringLiteral("江苏省南京市玄武区中山路8号")};
        // The street already holds 江苏省, 南京 and 玄武区, so the full address is the street alone;
        // putting the parts in front would name them twice. 南京 without 市 still counts as the city,
        // and the blank before the bracket is dropped.
        QTest::newRow("street naming all three, city without 市")
            << QStringLiteral("江苏省 南京市 玄武区 江苏省南京玄武区中山路8号 (210000)")
            << QStringList{QStringLiteral("江苏省"), QStringLiteral("南京市"), QStringLiteral("玄武区"),
                           QStringLiteral("江苏省南京玄武区中山路8号"), QStringLiteral("210000"),
                           QStringLiteral("江苏省南京玄武区中山路8号")};
        // Without a bracketed postcode nothing is split, not even the parts separated by blanks:
        // all six fields stay empty.
        QTest::newRow("no bracketed postcode") << QStringLiteral("江苏省 南京市 玄武区 中山路8号")
                                               << QStringList{{}, {}, {}, {}, {}, {}};
    }
    void splitAddress()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, parts);
        const Address a = ShopBuyers::splitAddress(text);
        QCOMPARE((QStringList{a.province, a.city, a.district, a.street, a.postCode, a.full}), parts);
    }

    void findShopCustomer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QString>("expected"); // the name of the match, empty for none
        // The rows search among the three customers that findShopCustomer() seeds. A mobile number
        // is enough by itself: 别人 is not stored, yet 13900000001 finds 张三.
        QTest::newRow("mobile despite another name") << QStringLiteral("别人") << QStringLiteral("13900000001") << QString()
                                                     << QStringLiteral("张三");
        // The stored number is 88881234, without the area code, so only the text after the dash
        // can match. The name has to agree too, as the 王五 row shows.
        QTest::newRow("local part of the telephone") << QStringLiteral("李四") << QString() << QStringLiteral("0571-88881234")
                                                     << QStringLiteral("李四");
        // Nothing is left after the dash, and an empty text would be contained in 李四's number as
        // in any other.
        QTest::newRow("an empty local part is no telephone") << QStringLiteral("李四") << QString()
                                                             << QStringLiteral("0571-") << QString();
        QTest::newRow("same telephone, other name") << QStringLiteral("王五") << QString()
                                                    << QStringLiteral("0571-88881234") << QString();
        // Read as a LIKE wildcard, the sign would match 李四's number.
        QTest::newRow("a percent sign is a character") << QStringLiteral("李四") << QString() << QStringLiteral("%")
                                                       << QString();
        // Pasted into a statement, these quotes would end the SQL literal early. The stored number
        // is x12'3, so the given text only has to occur within it.
        QTest::newRow("a quote is a value") << QStringLiteral("O'Neil") << QString() << QStringLiteral("12'3")
                                            << QStringLiteral("O'Neil");
    }
    void findShopCustomer()
    {
        QFETCH(QString, name);
        QFETCH(QString, mobile);
        QFETCH(QString, tel);
        QFETCH(QString, expected);
        addCustomer(QStringLiteral("张三"), QString(), QStringLiteral("13900000001"));
        addCustomer(QStringLiteral("李四"), QStringLiteral("88881234"), QString());
        addCustomer(QStringLiteral("O'Neil"), QStringLiteral("x12'3"), QString());
        const Fetched<int> found = ShopBuyers::findShopCustomer(db, name, mobile, tel);
        // A failed query is told apart from a search without a match; otherwise a database error
        // would satisfy the rows that expect no one.
        QVERIFY(!found.isFailed());
        QCOMPARE(found.isFound() ? stored(QStringLiteral("CustomName"), found.value()) : QString(), expected);
    }

    void missingTitle()
    {
        QCOMPARE(missingTitleText(orders({})), QString());
        // Five of the eight order titles are absent here, yet the message names 收货地址 alone.
        const CsvReader::Table table = CsvReader::parse(QStringLiteral("买家会员名,买家支付宝账号,收货人姓名\n").toUtf8().prepend("\xEF\xBB\xBF"));
        QCOMPARE(missingTitleText(table), QStringLiteral("导入的CSV文件不存在标题：收货地址 "));
    }

    void importsNewBuyersAndFillsRepeats()
    {
        const int known = addCustomer(QStringLiteral("张三"), QString(), QStringLiteral("13900000001"));
        const int withEmail = addCustomer(QStringLiteral("李四"), QStringLiteral("88881234"), QString(),
                                          QStringLiteral("old@shop.cn"));
        // RAISE(ABORT) undoes just the refused INSERT, so the line for 坏 fails while the others
        // can still be stored.
        QVERIFY(Sql::exec(db, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON S_CustomInfo "
                                             "WHEN NEW.CustomName = '坏' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        const CsvReader::Table table = orders({
            QStringLiteral("1,zs_tb,zs@pay.cn,别名,,13900000001,,"),                                          // repeat by mobile
            QStringLiteral("2,ls_tb,ls@pay.cn,李四,0571-88881234,,,"),                                        // repeat by telephone
            QStringLiteral("3,ww_tb,13700000000,王五,,13700000003,浙江省 杭州市 西湖区 文三路1号(310000),"), // new
            QStringLiteral("4,ww_tb,,王五,,13700000003,,"),                                                    // now known
            QStringLiteral("5,bad_tb,,坏,,13700000005,,"),                                                     // refused
            QStringLiteral("6,hidden,,藏,,13700000006,,"),                                                     // not listed
        });
        CityTable cities;
        const Outcome outcome = importRows(db, table, {0, 1, 2, 3, 4}, 5, true, cities);
        QCOMPARE(outcome.listed, 5);
        QCOMPARE(outcome.imported, 1);
        QCOMPARE(outcome.repeated, 3);
        QCOMPARE(outcome.emailsFilled, 1);
        QCOMPARE(outcome.wangwangFilled, 2);
        QCOMPARE(outcome.failed, 1);
        QCOMPARE(stored(QStringLiteral("ContactEmail"), known), QStringLiteral("zs@pay.cn"));
        QCOMPARE(stored(QStringLiteral("StrDef3"), known), QStringLiteral("zs_tb"));
        QCOMPARE(stored(QStringLiteral("ContactEmail"), withEmail), QStringLiteral("old@shop.cn"));
        const Fetched<QSqlRecord> added = Sql::record(
            db, QStringLiteral("SELECT NodeId, ContactEmail, CustomCity, CUSTOMREGION, postCode, CompanyAddress "
                               "FROM S_CustomInfo WHERE CustomName = ?"), {QStringLiteral("王五")});
        QVERIFY(added.isFound());
        QCOMPARE(added.value().value(0).toInt(), 5);
        QVERIFY(added.value().value(1).isNull()); // an account without "@" is no e-mail
        QCOMPARE(added.value().value(2).toString(), QStringLiteral("杭州市"));
        QCOMPARE(added.value().value(3).toString(), QStringLiteral("西湖区"));
        QCOMPARE(added.value().value(4).toString(), QStringLiteral("310000"));
        QCOMPARE(added.value().value(5).toString(), QStringLiteral("浙江省杭州市西湖区文三路1号"));
        QCOMPARE(Sql::value(db, QStringLiteral("SELECT count(*) FROM S_CustomInfo WHERE CustomName = ?"),
                            {QStringLiteral("藏")}).value().toInt(), 0);
        QCOMPARE(outcome.errors.size(), 1);
        QVERIFY(outcome.errors.first().startsWith(QStringLiteral("保存出错！\r\n")));
        QCOMPARE(outcome.failureList, QStringLiteral("以下记录导出失败：\r\n订单编号：5，会员名：bad_tb，姓名：坏，手机：13700000005"));
        QCOMPARE(resultMessage(outcome),
                 QStringLiteral("CSV文件共有记录 5 条。\r\n\r\n导入的有效记录 1 条。\r\n\r\n未导入的重复记录 3 条。\r\n\r\n"
                                "重复记录中填充的Email 1 条。\r\n\r\n重复记录中填充的旺旺账户 2 条。\r\n\r\n导入不成功的记录 1 条。"));
    }
};

// No widget is created, so a QCoreApplication is enough. The moc include has to follow because the
// Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestShopBuyers)
#include "test_shop_buyers.moc"
