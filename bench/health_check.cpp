// Times the start-up health check on a database of about 100 MB (or the size given in MB), in
// turns with a full quick_check of the same file, in rounds (wall time: both read the disk):
//   bench_health_check [megabytes] [rounds]
// The first run after the file was written may still find it in the page cache; run the
// program twice, or drop the caches between runs (echo 3 > /proc/sys/vm/drop_caches), to
// see a cold start.
#include "BenchSupport.h"

#include "core/Database.h"
#include "core/DatabaseHealth.h"
#include "core/Sql.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <limits>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int megabytes = args.size() > 1 ? args.at(1).toInt() : 100;
    const int rounds = BenchSupport::roundsArgument(argc, argv, 2, 5);
    QTextStream out(stdout);

    QTemporaryDir dir;
    dir.setAutoRemove(!qEnvironmentVariableIsSet("KEEP"));
    const QString path = dir.filePath(QStringLiteral("RovirUVU.mdb"));
    QFile(path).open(QIODevice::WriteOnly);
    if (!Database::open(path)) {
        out << "cannot open " << path << "\n";
        return 1;
    }
    // Customer-like rows with an index, as the big tables of a busy shop look.
    Sql::exec(QStringLiteral("CREATE TABLE S_CustomInfo (CustomId INTEGER PRIMARY KEY, CustomName TEXT, "
                             "mobileNo TEXT, Address TEXT, Memo TEXT)"));
    Sql::exec(QStringLiteral("CREATE INDEX ix_mobile ON S_CustomInfo (mobileNo)"));
    for (const char *table : {"s_DBInfo", "S_User", "S_ComSetup", "s_companyName"}) {
        Sql::exec(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, v TEXT)").arg(QLatin1String(table)));
        Sql::exec(QStringLiteral("INSERT INTO %1 (v) VALUES (?)").arg(QLatin1String(table)), {QStringLiteral("x")});
    }
    const QString memo(180, QChar(0x5907));
    {
        SqlTransaction tx(Database::connection());
        for (qint64 i = 0; QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size()
                           < qint64(megabytes) * 1024 * 1024;) {
            for (int k = 0; k < 500; ++k, ++i)
                Sql::exec(QStringLiteral("INSERT INTO S_CustomInfo (CustomName, mobileNo, Address, Memo) "
                                         "VALUES (?, ?, ?, ?)"),
                          {QStringLiteral("客户%1").arg(i), QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')),
                           QStringLiteral("某省某市某路%1号").arg(i), memo});
        }
        tx.commit();
    }
    Database::closeAll();
    out << "database: " << QFileInfo(path).size() / (1024 * 1024) << " MB\n";

    const auto inspect = [&](qint64 fullCheckUpTo) {
        return BenchSupport::wallMs([&] {
            const DatabaseHealth health = DatabaseHealth::inspect(path, fullCheckUpTo);
            if (!health.sound())
                out << "unexpected: damaged " << health.damaged << " read-only " << health.readOnly << "\n";
            return health.sound();
        });
    };
    out.flush();
    BenchSupport::printHeading();
    BenchSupport::judge(QStringLiteral("start-up check / full quick_check"),
                        BenchSupport::paired(rounds, [&] { return inspect(DatabaseHealth::fullCheckLimit); },
                                             [&] { return inspect(std::numeric_limits<qint64>::max()); }),
                        0);
    return 0;
}
