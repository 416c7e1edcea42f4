// The group SMS save over 10,000 staged customers: SmsQueue::moveStaged with salutation type 3
// (name + 先生/小姐) and "[积分]" in the text, against a bare INSERT ... SELECT of the same
// staged rows into Ready_sms in one transaction (bound: 5x).
//
//   group_sms_bench [rounds]

#include "core/Database.h"
#include "core/SchemaUpgrade.h"
#include "core/Sql.h"
#include "messaging/SmsQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int stagedRows = 10000;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template<typename F>
double timeMs(F &&work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The staged customers once, kept aside so every round starts from the same staging table.
bool fillTemplate(QSqlDatabase db)
{
    if (!Sql::exec(db, QStringLiteral("CREATE TABLE Bench_staged AS SELECT * FROM Temp_Ready_sms WHERE 0")))
        return false;
    SqlTransaction transaction(db);
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO Bench_staged (TempReadySmsID, MobileNo, NodeName, CustomName, MobileType, "
                                  "CustomPosition, CustomSex, StrDef1, StrDef2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QString sexes[] = {QStringLiteral("男"), QStringLiteral("女"), QString()};
    for (int i = 0; i < stagedRows; ++i) {
        insert.addBindValue(i + 1);
        insert.addBindValue(QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')));
        insert.addBindValue(QStringLiteral("默认目录"));
        insert.addBindValue(QStringLiteral("客户%1").arg(i));
        insert.addBindValue(i % 2 ? QStringLiteral("移动") : QStringLiteral("联通"));
        insert.addBindValue(i % 5 ? QString() : QStringLiteral("主任"));
        insert.addBindValue(sexes[i % 3]);
        insert.addBindValue(i % 10 ? QString() : QStringLiteral("老朋友"));
        insert.addBindValue(QString::number(i % 1000 + 0.5, 'f', 2));
        if (!insert.exec())
            return false;
    }
    return transaction.commit();
}

bool restage(QSqlDatabase db)
{
    return Sql::exec(db, QStringLiteral("DELETE FROM Ready_sms")) && Sql::exec(db, QStringLiteral("DELETE FROM Temp_Ready_sms"))
        && Sql::exec(db, QStringLiteral("INSERT INTO Temp_Ready_sms SELECT * FROM Bench_staged"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QTemporaryDir folder;
    qputenv("TAVOLI_HOME", folder.path().toUtf8());
    const QString path = folder.filePath(QStringLiteral("RovirUVU.mdb"));
    if (!QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), path)) {
        std::fprintf(stderr, "no template beside the program\n");
        return 1;
    }
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!Database::open(path) || !SchemaUpgrade::run(Database::connection()).ok || !fillTemplate(Database::connection())) {
        std::fprintf(stderr, "cannot prepare %s\n", qPrintable(path));
        return 1;
    }
    QSqlDatabase db = Database::connection();
    const QString text = QStringLiteral("?%?您好！本店新品上市，您目前积分[积分]分，欢迎光临。");

    std::vector<double> anchor, save;
    for (int round = 0; round < rounds; ++round) {
        if (!restage(db))
            return 1;
        anchor.push_back(timeMs([&] {
            SqlTransaction transaction(db);
            Sql::exec(db, QStringLiteral("INSERT INTO Ready_sms (SmsInfo, MobileNo, NodeName, CustomName, MobileType, WhoSend) "
                                         "SELECT SmsInfo, MobileNo, NodeName, CustomName, MobileType, '默认' FROM Temp_Ready_sms"));
            transaction.commit();
        }));
        if (!restage(db))
            return 1;
        SmsQueue::Moved moved;
        save.push_back(timeMs([&] { moved = SmsQueue(db).moveStaged(text, 3, true); }));
        if (!moved || moved.queued != stagedRows) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(moved.error));
            return 1;
        }
    }
    db = QSqlDatabase();
    Database::closeAll();

    const double a = median(anchor), s = median(save);
    const bool within = s <= 5 * a;
    std::printf("%d staged rows: INSERT ... SELECT %.1f ms, group save %.1f ms (%.2fx, bound 5x) %s\n", stagedRows, a, s, s / a,
                within ? "ok" : "OVER");
    return within ? 0 : 1;
}
