// The outbox list over 10,000 and 50,000 waiting rows:
//   refresh: TFSmsState::refreshGrid (purge, same-number count, list read), against a plain
//            SELECT * FROM Ready_sms read to the end (bound: 3x);
//   remove:  one sent row taken out of the list as a run does it, against one refresh
//            (bound: 1/100).
// Each against its anchor in turns, in rounds (CPU time: the work is in memory); the median of
// the rounds' ratios counts.
//
//   outbox_grid_bench [rounds]

#include "../BenchSupport.h"

#include "common/Clock.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/SchemaUpgrade.h"
#include "core/Sql.h"
#include "core/ui/GridView.h"
#include "devices/DeviceService.h"
#include "devices/ui/TFSmsState.h"

#include <QApplication>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

bool fill(QSqlDatabase db, int rows)
{
    SqlTransaction transaction(db);
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO Ready_sms (SmsInfo, MobileNo, NodeName, CustomName, MobileType, WhoSend, cur_time) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < rows; ++i) {
        // One number in ten comes twice with another text.
        insert.addBindValue(QStringLiteral("尊敬的客户%1，您好！本店新品上市，欢迎光临。").arg(i));
        insert.addBindValue(QStringLiteral("139%1").arg(i % 10 == 9 ? i - 1 : i, 8, 10, QLatin1Char('0')));
        insert.addBindValue(QStringLiteral("默认目录"));
        insert.addBindValue(QStringLiteral("客户%1").arg(i));
        insert.addBindValue(i % 2 ? QStringLiteral("移动") : QStringLiteral("联通"));
        insert.addBindValue(QStringLiteral("默认"));
        insert.addBindValue(QStringLiteral("2026-12-12 09:00:00"));
        if (!insert.exec())
            return false;
    }
    return transaction.commit();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = BenchSupport::roundsArgument(argc, argv, 1);
    int missed = 0;
    BenchSupport::printHeading("CPU ms");
    for (const int rows : {10000, 50000}) {
        QTemporaryDir folder;
        qputenv("TAVOLI_HOME", folder.path().toUtf8());
        const QString path = folder.filePath(QStringLiteral("RovirUVU.mdb"));
        if (!QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), path)) {
            std::fprintf(stderr, "no template beside the program\n");
            return 1;
        }
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        if (!Database::open(path) || !SchemaUpgrade::run(Database::connection()).ok || !fill(Database::connection(), rows)) {
            std::fprintf(stderr, "cannot prepare %s\n", qPrintable(path));
            return 1;
        }

        BenchSupport::Judged refresh, remove;
        {
            using BenchSupport::cpuMs;
            DeviceService devices;
            devices.start(false);
            TFSmsState window(devices);
            RecordTableModel *model = window.DBGE_wait->recordModel();
            const auto refreshMs = [&] { return cpuMs([&] { window.refreshGrid(); return model->rowCount() > 0; }); };
            refresh = BenchSupport::paired(rounds, refreshMs, [] {
                return cpuMs([] {
                    QSqlQuery query(Database::connection());
                    query.setForwardOnly(true);
                    query.exec(QStringLiteral("SELECT * FROM Ready_sms"));
                    int seen = 0;
                    while (query.next()) {
                        const QSqlRecord record = query.record();
                        seen += record.count();
                    }
                    return seen > 0;
                });
            });
            // A run sends the rows in list order; the one in the middle is the costlier find.
            remove = BenchSupport::paired(
                rounds,
                [&] {
                    const QVariant key = model->keyOf(model->rowCount() / 2);
                    return cpuMs([&] {
                        model->removeShownRow(model->rowOfKey(key));
                        window.stat_rec();
                        return true;
                    });
                },
                refreshMs);
        }
        Database::closeAll();

        missed += !BenchSupport::judge(QStringLiteral("%1 rows: refreshGrid / SELECT *").arg(rows), refresh, 3.0);
        missed += !BenchSupport::judge(QStringLiteral("%1 rows: remove one row / refresh").arg(rows), remove, 0.01);
    }
    return BenchSupport::verdict(missed);
}
