#include "common/CrashPoint.h"
#include "core/Database.h"
#include "core/DatabaseSwitch.h"
#include "core/RecordTableModel.h"
#include "core/Sql.h"
#include "customers/CustomerFilter.h"

#include "SaleFixture.h"
#include "SchemaFixture.h"
#include "StationProcess.h"
#include "TestSupport.h"

#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// A program folder with a database of its own, as an installation has.
QString installation(const QTemporaryDir &folder)
{
    const QString path = folder.filePath(QStringLiteral("RovirUVU.mdb"));
    QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), path);
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// Goods 1 with 10 in stock at cost 8 and supplier 1, in the file this process has switched to.
bool seedPurchases(QSqlDatabase db)
{
    return Sql::exec(db, QStringLiteral("INSERT INTO S_GoodsLib (GoodsLibId, GoodsTypeId, GoodsNo, GoodsName, LastPrice, BuyNowPrice, "
                                        "GoodsStock) VALUES (1, 1, 'A1', '绿茶', 7.5, 8, 10)"))
           && Sql::exec(db, QStringLiteral("INSERT INTO S_GoodsProvider (GProviderID, GProviderName) VALUES (1, '茶厂')"));
}

double number(QSqlDatabase db, const QString &sql)
{
    return Sql::scalar(db, sql).toDouble();
}

// Whatever purchases the file holds are whole: every line has its order, every order its line and
// a total of that line, and the stock is the start and every stored quantity, to the last digit.
void checkPurchases(QSqlDatabase db, double startStock)
{
    QCOMPARE(number(db, QStringLiteral("SELECT count(*) FROM S_BuySlave WHERE BuyNo NOT IN (SELECT BuyNo FROM S_BuyMaster)")), 0.0);
    QCOMPARE(number(db, QStringLiteral("SELECT count(*) FROM S_BuyMaster WHERE BuyNo NOT IN (SELECT BuyNo FROM S_BuySlave)")), 0.0);
    QCOMPARE(number(db, QStringLiteral("SELECT count(*) FROM S_BuyMaster m WHERE m.BuyMoney <> "
                                       "(SELECT sum(s.BuySlaveMoney) FROM S_BuySlave s WHERE s.BuyNo = m.BuyNo)")), 0.0);
    const QString stored = Sql::scalar(db, QStringLiteral("SELECT GoodsStock FROM S_GoodsLib WHERE GoodsLibId = 1")).toString();
    const auto lines = Sql::select(db, QStringLiteral("SELECT BuySlaveAmount FROM S_BuySlave")).value();
    Decimal expected = Decimal::fromReal(startStock, 4);
    for (const QSqlRecord &line : lines)
        expected = expected + Decimal::fromReal(line.value(0).toDouble(), 4);
    QCOMPARE(stored, expected.shortestText()); // the stored REAL's shortest form: no binary drift
}

// The shop's file, switched to by this process, with the goods and supplier the purchases use.
struct SharedShop {
    TempProgramFolder folder;
    QTemporaryDir sharedFolder;
    QString shared;
};
std::unique_ptr<SharedShop> openSharedShop()
{
    auto shop = std::make_unique<SharedShop>();
    if (databaseFromTemplate(shop->folder).isEmpty())
        return nullptr;
    shop->shared = installation(shop->sharedFolder);
    if (!DatabaseSwitch::connectShared(shop->shared) || !seedPurchases(Database::connection()))
        return nullptr;
    return shop;
}

QString heldText(const QString &path)
{
    return QStringLiteral("refused ")
           + DatabaseSwitch::choiceText(DatabaseSwitch::Choice::HeldInWal, path).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
}

// Two stations on the shop's file, each with its own program folder.
struct TwoStations {
    QTemporaryDir firstFolder, secondFolder;
    std::unique_ptr<Station> first, second;
    explicit TwoStations(const QString &shared)
    {
        installation(firstFolder);
        installation(secondFolder);
        first = std::make_unique<Station>(firstFolder.path(), shared);
        second = std::make_unique<Station>(secondFolder.path(), shared);
    }
    bool ready() { return first->line() == QLatin1String("ready") && second->line() == QLatin1String("ready"); }
};

// The weighted average of the purchases in the order they were committed, worked out here from
// the stored lines: the cost each one should have left on the goods.
Decimal replayedAverage(QSqlDatabase db, Decimal stock, Decimal cost)
{
    const auto lines = Sql::select(db, QStringLiteral("SELECT BuySlaveAmount, BuySlavePrice FROM S_BuySlave ORDER BY BuySlaveID")).value();
    for (const QSqlRecord &line : lines) {
        const Decimal amount = Decimal::fromReal(line.value(0).toDouble(), 4);
        const Decimal price = Decimal::fromReal(line.value(1).toDouble(), 4);
        const Decimal shownStock = stock.rounded(2);
        const Decimal shownCost = cost.rounded(2);
        if (shownStock.signum() > 0 && shownCost.signum() > 0)
            cost = (amount * price + shownCost * shownStock).divided(shownStock + amount, 2);
        else
            cost = price;
        stock = stock + amount;
    }
    return cost;
}

} // namespace

class TestSharedStations : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        Database::closeAll();
    }

    // The PC holding the folder runs on its own file while another PC has switched to it.
    void stationsShareOneFileInEitherOrder_data()
    {
        QTest::addColumn<bool>("switchedFirst");
        QTest::newRow("switched station first") << true;
        QTest::newRow("folder's station first") << false;
    }
    void stationsShareOneFileInEitherOrder()
    {
        QFETCH(bool, switchedFirst);
        QTemporaryDir hostFolder;
        QTemporaryDir clientFolder;
        const QString shared = installation(hostFolder);
        installation(clientFolder);
        if (!switchedFirst) {
            // Some station opened the file shared before, and has gone.
            Station earlier(clientFolder.path(), shared);
            QCOMPARE(earlier.line(), QStringLiteral("ready"));
            earlier.quit();
        }

        std::unique_ptr<Station> host;
        std::unique_ptr<Station> client;
        if (switchedFirst) {
            client = std::make_unique<Station>(clientFolder.path(), shared);
            QCOMPARE(client->line(), QStringLiteral("ready"));
            host = std::make_unique<Station>(hostFolder.path());
            QCOMPARE(host->line(), QStringLiteral("ready"));
        } else {
            host = std::make_unique<Station>(hostFolder.path());
            QCOMPARE(host->line(), QStringLiteral("ready"));
            client = std::make_unique<Station>(clientFolder.path(), shared);
            QCOMPARE(client->line(), QStringLiteral("ready"));
        }

        QCOMPARE(host->ask(QStringLiteral("mode")), QStringLiteral("delete"));
        QCOMPARE(client->ask(QStringLiteral("mode")), QStringLiteral("delete"));
        QCOMPARE(host->ask(QStringLiteral("write 主机客户")), QStringLiteral("ok"));
        QCOMPARE(client->ask(QStringLiteral("write 分机客户")), QStringLiteral("ok"));
        QCOMPARE(client->ask(QStringLiteral("count 主机客户")), QStringLiteral("1"));
        QCOMPARE(host->ask(QStringLiteral("count 分机客户")), QStringLiteral("1"));
        QCOMPARE(Database::journalOfFile(shared), Database::Journal::Rollback);
        host->quit();
        client->quit();
        QCOMPARE(Database::journalOfFile(shared), Database::Journal::Rollback);
    }

    // The folder's PC runs alone on a file never opened shared: it keeps the file in WAL, and
    // a switch to it says what to do instead of calling it no database.
    void switchMeetsAFileHeldInWal()
    {
        QTemporaryDir hostFolder;
        QTemporaryDir clientFolder;
        const QString shared = installation(hostFolder);
        installation(clientFolder);
        Station host(hostFolder.path());
        QCOMPARE(host.line(), QStringLiteral("ready"));
        QCOMPARE(host.ask(QStringLiteral("mode")), QStringLiteral("wal"));

        Station client(clientFolder.path(), shared);
        QCOMPARE(client.line(), heldText(shared));
        QCOMPARE(host.ask(QStringLiteral("write 主机客户")), QStringLiteral("ok"));
        QCOMPARE(host.ask(QStringLiteral("mode")), QStringLiteral("wal"));
    }

    void heldTextNamesThePcOfANetworkPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("where");
        QTest::newRow("backslashes") << QStringLiteral("\\\\前台电脑\\Tavoli\\RovirUVU.mdb") << QStringLiteral("共享该文件夹的电脑（前台电脑）");
        QTest::newRow("slashes") << QStringLiteral("//shop-pc/crm/RovirUVU.mdb") << QStringLiteral("共享该文件夹的电脑（shop-pc）");
        QTest::newRow("mounted folder") << QStringLiteral("/mnt/shop/RovirUVU.mdb") << QStringLiteral("共享该文件夹的电脑上");
    }
    void heldTextNamesThePcOfANetworkPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, where);
        const QString text = DatabaseSwitch::choiceText(DatabaseSwitch::Choice::HeldInWal, path);
        QVERIFY2(text.contains(where), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("不是有效的数据库")));
    }

    // A file left in WAL by a start that has ended: stations switching to it together all get in.
    void stationsSwitchingAtOnceToAFileLeftInWal()
    {
        QTemporaryDir hostFolder;
        const QString shared = installation(hostFolder);
        {
            Station host(hostFolder.path());
            QCOMPARE(host.line(), QStringLiteral("ready"));
            host.quit();
        }
        QCOMPARE(Database::journalOfFile(shared), Database::Journal::Wal);

        std::vector<std::unique_ptr<QTemporaryDir>> folders;
        std::vector<std::unique_ptr<Station>> stations;
        for (int i = 0; i < 4; ++i) {
            folders.push_back(std::make_unique<QTemporaryDir>());
            installation(*folders.back());
        }
        for (const auto &folder : folders)
            stations.push_back(std::make_unique<Station>(folder->path(), shared));
        for (const auto &station : stations)
            QCOMPARE(station->line(), QStringLiteral("ready"));
        for (const auto &station : stations)
            QCOMPARE(station->ask(QStringLiteral("mode")), QStringLiteral("delete"));
    }

    // Another station saves sales while this one reads a long customer list again and again: the
    // saves get in between the slices of one read, not only between reads. Each row carries the
    // count of sales when its slice was read, so a read that a save got into shows two counts.
    void salesGetInDuringALongListRead()
    {
        const int customers = qEnvironmentVariableIsSet("TAVOLI_TEST_LIST_ROWS")
                                  ? qEnvironmentVariableIntValue("TAVOLI_TEST_LIST_ROWS")
                                  : 100000;
        TempProgramFolder folder;
        QVERIFY(!databaseFromTemplate(folder).isEmpty());
        QTemporaryDir sharedFolder;
        QTemporaryDir otherFolder;
        const QString shared = installation(sharedFolder);
        installation(otherFolder);
        QVERIFY(DatabaseSwitch::connectShared(shared));
        QSqlDatabase db = Database::connection();
        SaleRows rows(db);
        QVERIFY(rows.goods(1, QStringLiteral("A1"), 1000, 0));
        const int category = Sql::scalar(db, QStringLiteral("SELECT min(ClassId) FROM S_ClassType")).toInt();
        {
            SqlTransaction fill(db);
            QSqlQuery insert(db);
            QVERIFY(insert.prepare(QStringLiteral("INSERT INTO S_CustomInfo (NodeId, CustomName, mobileNo, CustomCompany, "
                                                  "CompanyAddress) VALUES (?, ?, ?, '大连某某科技有限公司', ?)")));
            for (int i = 0; i < customers; ++i) {
                insert.addBindValue(category);
                insert.addBindValue(QStringLiteral("客户%1").arg(i));
                insert.addBindValue(QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')));
                insert.addBindValue(QStringLiteral("大连市中山区人民路%1号").arg(i % 999));
                QVERIFY(insert.exec());
            }
            QVERIFY(fill.commit());
        }

        RecordTableModel list;
        const QString statement = QStringLiteral("SELECT list.*, (SELECT count(*) FROM S_SaleMaster) AS SalesSoFar FROM (%1) AS list")
                                      .arg(CustomerFilter::all().listStatement());
        QVERIFY(list.load(db, statement));
        QCOMPARE(list.rowCount(), customers);
        const int salesSoFar = list.fieldPosition(QStringLiteral("SalesSoFar"));
        QVERIFY(salesSoFar >= 0);

        Station other(otherFolder.path(), shared);
        QCOMPARE(other.line(), QStringLiteral("ready"));
        other.send(QStringLiteral("sales 20 1 1"));
        int reads = 0;
        int readsSavedInto = 0;
        while (!other.hasLine()) {
            const RecordTableModel::LoadResult loaded = list.load(db, statement);
            QVERIFY2(loaded, qPrintable(loaded.error));
            QCOMPARE(list.rowCount(), customers);
            ++reads;
            int fewest = std::numeric_limits<int>::max();
            int most = 0;
            for (int row = 0; row < customers; ++row) {
                const int seen = list.value(row, salesSoFar).toInt();
                fewest = std::min(fewest, seen);
                most = std::max(most, seen);
            }
            readsSavedInto += fewest < most;
        }
        const QString result = other.line();
        QVERIFY2(result.startsWith(QStringLiteral("saved 20 failed 0 ")), qPrintable(result));
        QVERIFY(reads > 0);
        QVERIFY2(readsSavedInto > 0, qPrintable(QStringLiteral("%1 reads, none with a save inside").arg(reads)));
        QCOMPARE(Sql::scalar(db, QStringLiteral("SELECT count(*) FROM S_SaleMaster")).toInt(), 20);
        qInfo("%d reads during the saves, %d of them with a save inside", reads, readsSavedInto);
    }

    // Two stations receive goods at once: every order gets its own number, the stock has every
    // quantity to the last digit, and the goods keep the price and cost of the order saved last.
    void purchasesFromTwoStations()
    {
        const auto shop = openSharedShop();
        QVERIFY(shop);
        QTemporaryDir firstFolder;
        QTemporaryDir secondFolder;
        installation(firstFolder);
        installation(secondFolder);
        Station first(firstFolder.path(), shop->shared);
        Station second(secondFolder.path(), shop->shared);
        QCOMPARE(first.line(), QStringLiteral("ready"));
        QCOMPARE(second.line(), QStringLiteral("ready"));
        first.send(QStringLiteral("purchases 20 1 1 0.1 2.35 2"));
        second.send(QStringLiteral("purchases 20 1 1 0.35 3.1 2"));
        const QString one = first.line();
        const QString two = second.line();
        QVERIFY2(one.startsWith(QStringLiteral("saved 20 failed 0 ")), qPrintable(one));
        QVERIFY2(two.startsWith(QStringLiteral("saved 20 failed 0 ")), qPrintable(two));

        QSqlDatabase db = Database::connection();
        QCOMPARE(number(db, QStringLiteral("SELECT count(DISTINCT BuyNo) FROM S_BuyMaster")), 40.0);
        checkPurchases(db, 10);
        QCOMPARE(Sql::scalar(db, QStringLiteral("SELECT GoodsStock FROM S_GoodsLib WHERE GoodsLibId = 1")).toString(), QStringLiteral("19"));
        // 0.1 × 2.35 = 0.235 and 0.35 × 3.1 = 1.085, each rounded once.
        QCOMPARE(number(db, QStringLiteral("SELECT count(*) FROM S_BuyMaster WHERE BuyMoney NOT IN (0.24, 1.09)")), 0.0);
        const QSqlRecord last = Sql::record(db, QStringLiteral("SELECT BuySlavePrice FROM S_BuySlave ORDER BY BuySlaveID DESC LIMIT 1")).value();
        const QSqlRecord goods = Sql::record(db, QStringLiteral("SELECT LastPrice, BuyNowPrice FROM S_GoodsLib WHERE GoodsLibId = 1")).value();
        QCOMPARE(goods.value(0).toDouble(), last.value(0).toDouble());
        QCOMPARE(goods.value(1).toDouble(), last.value(0).toDouble());
    }

    // Orders entered while the other station saves its own: each cost is the rule on the stock
    // and cost stored when it is saved, so the goods end at the average replayed in commit order.
    void purchaseCostsFollowTheCommitOrder()
    {
        const auto shop = openSharedShop();
        QVERIFY(shop);
        TwoStations stations(shop->shared);
        QVERIFY(stations.ready());
        stations.first->send(QStringLiteral("stalepurchases 15 1 1 3 2.35 1"));
        stations.second->send(QStringLiteral("stalepurchases 15 1 1 7 9.1 1"));
        const QString one = stations.first->line();
        const QString two = stations.second->line();
        QVERIFY2(one.startsWith(QStringLiteral("saved 15 failed 0 ")), qPrintable(one));
        QVERIFY2(two.startsWith(QStringLiteral("saved 15 failed 0 ")), qPrintable(two));
        QSqlDatabase db = Database::connection();
        checkPurchases(db, 10);
        const Decimal expected = replayedAverage(db, Decimal::fromInt(10), Decimal::fromInt(8));
        QCOMPARE(Sql::scalar(db, QStringLiteral("SELECT BuyNowPrice FROM S_GoodsLib WHERE GoodsLibId = 1")).toString(),
                 expected.shortestText());
    }

    // Random adds, changes and deletes of saved lines, returns and negative points among them,
    // on two stations for one customer: after every step the customer's points are its own plus
    // what the stored sales book, and with every sale deleted they are where they started.
    void salePointsReturnExactlyOnTwoStations()
    {
        const auto shop = openSharedShop();
        QVERIFY(shop);
        QSqlDatabase db = Database::connection();
        SaleRows rows(db);
        QVERIFY(rows.customer(1, QStringLiteral("王红"), 50, 120));
        QVERIFY(Sql::exec(db, QStringLiteral("UPDATE S_GoodsLib SET GoodsPoint = 0.125, GoodsPrice = 10 WHERE GoodsLibId = 1")));
        TwoStations stations(shop->shared);
        QVERIFY(stations.ready());
        stations.first->send(QStringLiteral("saleedits 7 12 1 1 50 120"));
        stations.second->send(QStringLiteral("saleedits 11 12 1 1 50 120"));
        const QString one = stations.first->line();
        const QString two = stations.second->line();
        QVERIFY2(one == QStringLiteral("ok 120"), qPrintable(one));
        QVERIFY2(two == QStringLiteral("ok 120"), qPrintable(two));
        QCOMPARE(number(db, QStringLiteral("SELECT count(*) FROM S_SaleSlave")), 0.0);
        QCOMPARE(Sql::scalar(db, QStringLiteral("SELECT NowPoint FROM S_CustomInfo WHERE CustomId = 1")).toString(), u"50"_qs);
        QCOMPARE(Sql::scalar(db, QStringLiteral("SELECT totalPoint FROM S_CustomInfo WHERE CustomId = 1")).toString(), u"120"_qs);
        QCOMPARE(Sql::scalar(db, QStringLiteral("SELECT GoodsStock FROM S_GoodsLib WHERE GoodsLibId = 1")).toString(), u"10"_qs);
    }

    // Two stations deduct from and recharge one member's balance: no deduction is lost, none
    // goes below zero, and the card log is one chain from the first balance to the stored one.
    void cardBalanceFromTwoStations()
    {
        const auto shop = openSharedShop();
        QVERIFY(shop);
        QSqlDatabase db = Database::connection();
        QVERIFY(Sql::exec(db, QStringLiteral("INSERT INTO S_CustomInfo (CustomId, NodeId, CustomName, RemainMoney, RemainCount, "
                                             "MyField12) VALUES (1, 0, '王红', 10, 3, 'C1')")));
        QVERIFY(Sql::exec(db, QStringLiteral("INSERT INTO S_SaleMaster (SaleNo, CustomID, DecMoney, DecCounter) "
                                             "VALUES ('S1', 1, 0, 0)")));
        TwoStations stations(shop->shared);
        QVERIFY(stations.ready());
        stations.first->send(QStringLiteral("deduct 1 S1 60 30"));
        stations.second->send(QStringLiteral("recharge 1 20 50"));
        const QString deducted = stations.first->line();
        const QString recharged = stations.second->line();
        QCOMPARE(recharged, QStringLiteral("done 20 failed 0"));
        QVERIFY2(deducted.endsWith(QStringLiteral(" failed 0")), qPrintable(deducted));
        const int done = deducted.section(QLatin1Char(' '), 1, 1).toInt();
        stations.first->send(QStringLiteral("deduct 1 S1 40 20"));
        stations.second->send(QStringLiteral("deduct 1 S1 40 20"));
        const QString more[] = {stations.first->line(), stations.second->line()};
        int moreDone = 0;
        for (const QString &answer : more) {
            QVERIFY2(answer.endsWith(QStringLiteral(" failed 0")), qPrintable(answer));
            moreDone += answer.section(QLatin1Char(' '), 1, 1).toInt();
        }

        const qint64 expected = 1000 + 20 * 50 - done * 30 - moreDone * 20;
        QVERIFY(expected >= 0 && expected < 20); // the balance ran out and no deduction took it below 0
        QCOMPARE(qRound64(number(db, QStringLiteral("SELECT RemainMoney FROM S_CustomInfo")) * 100), expected);
        QCOMPARE(qRound64(number(db, QStringLiteral("SELECT DecMoney FROM S_SaleMaster")) * 100),
                 qint64(done * 30 + moreDone * 20));
        const auto log = Sql::select(db, QStringLiteral("SELECT OldMoney, NewMoney, OldCounter, NewCounter FROM S_MoneyLog "
                                                        "ORDER BY MoneyLogID")).value();
        QCOMPARE(log.size(), 20 + done + moreDone);
        qint64 cents = 1000;
        for (int i = 0; i < log.size(); ++i) {
            QCOMPARE(qRound64(log[i].value(0).toDouble() * 100), cents);
            QCOMPARE(log[i].value(2).toInt(), 3);
            cents = qRound64(log[i].value(1).toDouble() * 100);
            QVERIFY2(cents >= 0, qPrintable(QStringLiteral("row %1").arg(i)));
        }
        QCOMPARE(cents, expected);
    }

    // Killed after the whole order was written but before its commit: nothing of it stays, and
    // the next order takes the first number.
    void purchaseKilledBeforeCommit()
    {
        const auto shop = openSharedShop();
        QVERIFY(shop);
        QTemporaryDir stationFolder;
        installation(stationFolder);
        {
            Station doomed(stationFolder.path(), shop->shared, QStringLiteral("purchase.beforeCommit"));
            QCOMPARE(doomed.line(), QStringLiteral("ready"));
            doomed.send(QStringLiteral("purchases 1 1 1 30 9 1"));
            QVERIFY(doomed.ended());
        }
        QSqlDatabase db = Database::connection();
        QCOMPARE(number(db, QStringLiteral("SELECT count(*) FROM S_BuyMaster")), 0.0);
        QCOMPARE(number(db, QStringLiteral("SELECT count(*) FROM S_BuySlave")), 0.0);
        QCOMPARE(number(db, QStringLiteral("SELECT BuyNowPrice FROM S_GoodsLib WHERE GoodsLibId = 1")), 8.0);
        checkPurchases(db, 10);

        Station next(stationFolder.path(), shop->shared);
        QCOMPARE(next.line(), QStringLiteral("ready"));
        QCOMPARE(next.ask(QStringLiteral("purchases 1 1 1 30 9 1")).section(QLatin1Char(' '), 0, 3), QStringLiteral("saved 1 failed 0"));
        QCOMPARE(Sql::scalar(db, QStringLiteral("SELECT substr(BuyNo, 9) FROM S_BuyMaster")).toString(), QStringLiteral("0001"));
        QCOMPARE(number(db, QStringLiteral("SELECT BuyNowPrice FROM S_GoodsLib WHERE GoodsLibId = 1")), 8.75);
        checkPurchases(db, 10);
    }

    // Killed at whatever moment the saves have reached: every order is whole or absent.
    void purchasesKilledAnywhere_data()
    {
        QTest::addColumn<int>("ordersBeforeKill");
        for (int n : {0, 1, 6, 13})
            QTest::newRow(qPrintable(QStringLiteral("after %1").arg(n))) << n;
    }
    void purchasesKilledAnywhere()
    {
        QFETCH(int, ordersBeforeKill);
        const auto shop = openSharedShop();
        QVERIFY(shop);
        QTemporaryDir stationFolder;
        installation(stationFolder);
        QSqlDatabase db = Database::connection();
        {
            Station station(stationFolder.path(), shop->shared);
            QCOMPARE(station.line(), QStringLiteral("ready"));
            station.send(QStringLiteral("purchases 100000 1 1 0.3 1.17 1"));
            QTRY_VERIFY_WITH_TIMEOUT(number(db, QStringLiteral("SELECT count(*) FROM S_BuyMaster")) >= ordersBeforeKill, Patience::ms(60000));
            QVERIFY(station.killed());
        }
        checkPurchases(db, 10);
        Station next(stationFolder.path(), shop->shared);
        QCOMPARE(next.line(), QStringLiteral("ready"));
        QCOMPARE(next.ask(QStringLiteral("purchases 1 1 1 1 1 1")).section(QLatin1Char(' '), 0, 3), QStringLiteral("saved 1 failed 0"));
        checkPurchases(db, 10);
    }
};

QTEST_GUILESS_MAIN(TestSharedStations)
#include "test_shared_stations.moc"
