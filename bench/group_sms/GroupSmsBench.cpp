// The group SMS save over 10,000 staged customers: SmsQueue::moveStaged with salutation type 3
// (name + 先生/小姐) and "[积分]" in the text, against a bare INSERT ... SELECT of the same
// staged rows into Ready_sms in one transaction (bound: 5x). The two run in turns, in rounds,
// measured in CPU time; the median of the rounds' ratios counts, and the write transactions a
// save commits are held to the same bound against the anchor's.
//
//   group_sms_bench [rounds]

#include "../BenchDatabase.h"
#include "../BenchSupport.h"

#include "core/Database.h"
#include "core/SchemaUpgrade.h"
#include "core/Sql.h"
#include "messaging/SmsQueue.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int stagedRows = 10000;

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
    WriteTransactions::countFromNowOn();
    const int rounds = BenchSupport::roundsArgument(argc, argv, 1);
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

    BenchSupport::Writes saveWrites, anchorWrites;
    const auto anchor = [&]() -> double {
        if (!restage(db))
            return -1;
        return anchorWrites.cpuMs([&] {
            SqlTransaction transaction(db);
            Sql::exec(db, QStringLiteral("INSERT INTO Ready_sms (SmsInfo, MobileNo, NodeName, CustomName, MobileType, WhoSend) "
                                         "SELECT SmsInfo, MobileNo, NodeName, CustomName, MobileType, '默认' FROM Temp_Ready_sms"));
            return transaction.commit();
        });
    };
    const auto save = [&]() -> double {
        if (!restage(db))
            return -1;
        SmsQueue::Moved moved;
        const double ms = saveWrites.cpuMs([&] {
            moved = SmsQueue(db).moveStaged(text, 3, true);
            return bool(moved);
        });
        if (ms < 0 || moved.queued != stagedRows) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(moved.error));
            return -1;
        }
        return ms;
    };
    const BenchSupport::Judged judged = BenchSupport::paired(rounds, save, anchor);
    db = QSqlDatabase();
    Database::closeAll();

    BenchSupport::printHeading("CPU ms");
    const QString what = QStringLiteral("group save of %1 staged rows").arg(stagedRows);
    int missed = !BenchSupport::judge(what, judged, 5.0);
    missed += !BenchSupport::judgeWrites(what, saveWrites, anchorWrites, 5.0);
    std::printf("anchor: INSERT ... SELECT of the staged rows in one transaction\n");
    return BenchSupport::verdict(missed);
}
