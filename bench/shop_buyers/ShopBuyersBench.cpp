// Time of the shop buyer import on a filled database: an order file whose buyers are partly
// known already (by mobile, or without a mobile by name and telephone), partly buyers of an
// earlier order of the same file, the rest new; imported with the repeats' e-mail and 旺旺
// name filled. Its anchor: the same new customers written by the same inserts, one by one,
// without the duplicate test. Target: within 3x the anchor. The two run in turns, in rounds,
// measured in CPU time, until the verdict is settled; the median of the rounds' ratios counts, and the write transactions of an
// import are held to the same bound against the anchor's.
//
//   shop_buyers_bench [orders [customers [rounds]]]   (default 5000 and 50000)

#include "../BenchDatabase.h"
#include "../BenchSupport.h"

#include "common/CsvReader.h"
#include "core/Database.h"
#include "core/Sql.h"
#include "customers/AreaFiles.h"
#include "customers/ShopBuyers.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <numeric>

namespace {

QString storedName(int i) { return QStringLiteral("顾客%1").arg(i); }
QString storedMobile(int i) { return QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')); }
QString storedTel(int i) { return QStringLiteral("0411-%1").arg(i, 8, 10, QLatin1Char('0')); }
QString orderMobile(int r) { return QStringLiteral("137%1").arg(r, 8, 10, QLatin1Char('0')); }

bool fill(QSqlDatabase db, int customers)
{
    SqlTransaction transaction(db);
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO S_CustomInfo (NodeId, CustomName, mobileNo, ContactTel, CustomCity) "
                                  "VALUES (1, ?, ?, ?, '大连市')"));
    for (int i = 0; i < customers; ++i) {
        insert.addBindValue(storedName(i));
        insert.addBindValue(storedMobile(i));
        insert.addBindValue(storedTel(i));
        if (!insert.exec())
            return false;
    }
    return transaction.commit();
}

// Of every twenty orders: one repeats a stored mobile, one a stored name and telephone without
// a mobile, one is a new buyer with a telephone only, one (after the first twenty) the buyer of
// an order ten rows up; the rest are new buyers with a mobile.
enum class Kind { StoredMobile, StoredNameAndTel, NewWithTel, EarlierOrder, New };

Kind kindOf(int r)
{
    switch (r % 20) {
    case 0:
        return Kind::StoredMobile;
    case 1:
        return Kind::StoredNameAndTel;
    case 2:
        return Kind::NewWithTel;
    case 3:
        return r >= 20 ? Kind::EarlierOrder : Kind::New;
    }
    return Kind::New;
}

bool isNewBuyer(int r)
{
    return kindOf(r) == Kind::NewWithTel || kindOf(r) == Kind::New;
}

QByteArray orderFile(int orders, int customers)
{
    const QStringList titles = QStringLiteral(
        "订单编号,买家会员名,买家支付宝账号,收货人姓名,联系电话 ,联系手机,收货地址 ,宝贝标题 ,宝贝总数量,宝贝种类 ,"
        "买家实际支付金额,订单创建时间,订单付款时间 ,买家应付货款,买家应付邮费,买家支付积分,总金额,返点积分,"
        "买家实际支付积分,订单状态,买家留言,运送方式,物流单号 ,物流公司,订单备注,店铺Id,店铺名称,订单关闭原因,"
        "卖家服务费,买家服务费,发票抬头,是否手机订单").split(u',');
    QStringList lines{titles.join(u',')};
    for (int r = 0; r < orders; ++r) {
        QString name = QStringLiteral("买家%1").arg(r);
        QString mobile = orderMobile(r);
        QString tel;
        switch (kindOf(r)) {
        case Kind::StoredMobile:
            mobile = storedMobile((r * 7) % customers);
            break;
        case Kind::StoredNameAndTel:
            name = storedName((r * 13) % customers);
            tel = storedTel((r * 13) % customers);
            mobile.clear();
            break;
        case Kind::NewWithTel:
            tel = QStringLiteral("021-%1").arg(r, 8, 10, QLatin1Char('0'));
            mobile.clear();
            break;
        case Kind::EarlierOrder:
            name = QStringLiteral("买家%1").arg(r - 10);
            mobile = orderMobile(r - 10);
            break;
        case Kind::New:
            break;
        }
        const QStringList cells{
            QStringLiteral("%1").arg(1000000000 + r), QStringLiteral("tb_buyer%1").arg(r),
            QStringLiteral("buyer%1@pay.cn").arg(r), name, tel.isEmpty() ? QString() : u'\'' + tel,
            mobile.isEmpty() ? QString() : u'\'' + mobile,
            QStringLiteral("\"辽宁省 大连市 中山区 人民路%1号(116001)\"").arg(r % 999),
            QStringLiteral("\"春茶 明前, 250克\""), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("128.00"),
            QStringLiteral("2026-11-11 10:%1:00").arg(r % 60, 2, 10, QLatin1Char('0')),
            QStringLiteral("2026-11-11 10:%1:30").arg(r % 60, 2, 10, QLatin1Char('0')), QStringLiteral("118.00"),
            QStringLiteral("10.00"), QStringLiteral("0"), QStringLiteral("128.00"), QStringLiteral("0"), QStringLiteral("0"),
            QStringLiteral("交易成功"), QString(), QStringLiteral("快递"), QStringLiteral("'YT%1").arg(r),
            QStringLiteral("圆通速递"), QString(), QStringLiteral("1001"), QStringLiteral("某某茶庄"), QString(),
            QStringLiteral("0"), QStringLiteral("0"), QString(), QStringLiteral("是")};
        lines.append(cells.join(u','));
    }
    return QByteArray("\xEF\xBB\xBF") + lines.join(QStringLiteral("\r\n")).toUtf8();
}

// The new customers the import writes, by the same statements, without looking anyone up.
bool bareInserts(QSqlDatabase db, const CsvReader::Table &table, int classId, const CityTable &cities)
{
    for (int r = 0; r < table.rows.size(); ++r) {
        if (isNewBuyer(r)
            && !Sql::insert(db, QStringLiteral("S_CustomInfo"),
                            ShopBuyers::newCustomerValues(ShopBuyers::buyerAt(table, r), classId, cities)))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    WriteTransactions::countFromNowOn();
    const int orders = argc > 1 ? QByteArray(argv[1]).toInt() : 5000;
    const int customers = argc > 2 ? QByteArray(argv[2]).toInt() : 50000;
    const int rounds = BenchSupport::roundsArgument(argc, argv, 3, 5);
    QTemporaryDir folder;
    if (!BenchSupport::startDatabase(folder))
        return 1;
    QSqlDatabase db = Database::connection();
    if (!fill(db, customers)) {
        std::fprintf(stderr, "fill failed\n");
        return 1;
    }
    QString cityError;
    const CityTable cities = CityTable::load(QStringLiteral(TAVOLI_PROGRAM_DIR "/city.xml"), &cityError);
    const CsvReader::Table table = CsvReader::parse(orderFile(orders, customers));
    if (!table.error.isEmpty() || table.rows.size() != orders || !ShopBuyers::missingTitleText(table).isEmpty()) {
        std::fprintf(stderr, "order file unread: %s\n", qPrintable(table.error));
        return 1;
    }
    QList<int> rows(orders);
    std::iota(rows.begin(), rows.end(), 0);
    int newBuyers = 0;
    for (int r = 0; r < orders; ++r)
        newBuyers += isNewBuyer(r) ? 1 : 0;
    std::printf("%d orders (%d new buyers) into %d customers%s\n", orders, newBuyers, customers,
                cities.rows().isEmpty() ? " (no city table)" : "");

    const int before = Sql::value(db, QStringLiteral("SELECT max(CustomId) FROM S_CustomInfo")).value().toInt();
    const auto reset = [&] {
        Sql::exec(db, QStringLiteral("DELETE FROM S_CustomInfo WHERE CustomId > ?"), {before});
        Sql::exec(db, QStringLiteral("UPDATE S_CustomInfo SET ContactEmail = NULL, StrDef3 = NULL "
                                     "WHERE ContactEmail IS NOT NULL OR StrDef3 IS NOT NULL"));
    };
    BenchSupport::Writes importWrites, anchorWrites;
    const auto anchor = [&] {
        const double ms = anchorWrites.cpuMs([&] { return bareInserts(db, table, 2, cities); });
        reset();
        return ms;
    };
    const auto import = [&]() -> double {
        ShopBuyers::Outcome outcome;
        const double ms = importWrites.cpuMs([&] {
            outcome = ShopBuyers::importRows(db, table, rows, 2, true, cities);
            return true;
        });
        reset();
        if (outcome.imported != newBuyers || outcome.repeated != orders - newBuyers || outcome.failed > 0) {
            std::fprintf(stderr, "import went wrong: %d imported, %d repeated, %d failed %s\n", outcome.imported,
                         outcome.repeated, outcome.failed, qPrintable(outcome.errors.value(0)));
            return -1;
        }
        return ms;
    };
    // Each side writes thousands of commits: the rounds stop once the verdict is settled, so a
    // clear line finishes in minutes on a busy machine.
    constexpr double target = 3.0;
    const BenchSupport::Judged judged = BenchSupport::pairedUntilSettled(rounds, target, import, anchor);
    BenchSupport::printHeading("CPU ms");
    int missed = !BenchSupport::judge(QStringLiteral("import with the duplicate test"), judged, target);
    missed += !BenchSupport::judgeWrites(QStringLiteral("import with the duplicate test"), importWrites, anchorWrites, target);
    std::printf("anchor: the same inserts, one by one, without the duplicate test\n");
    return BenchSupport::verdict(missed);
}
