// The schedule under load: 10,000 customers with a birthday and a membership end each
// (20,000 events).
//   tick: one run of the alarm engine, against a plain select, through the StartTime index,
//         of the events with their alarm set that start between 31 days ago and the longest
//         advance ahead (bound: 2x);
//   save: 5,000 DoMyEvent calls in one transaction, against 5,000 plain inserts into Events
//         in one transaction (bound: 3x).
// Each against its anchor in turns, in rounds, measured in CPU time; the median of the rounds'
// ratios counts, and the save's write transactions are held to its bound against the anchor's.
//
//   schedule_bench [rounds]

#include "../BenchDatabase.h"
#include "../BenchSupport.h"

#include "common/Clock.h"
#include "core/Database.h"
#include "core/SchemaUpgrade.h"
#include "core/Sql.h"
#include "customers/AlarmEngine.h"
#include "customers/ScheduleStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int customers = 10000;
constexpr int replaced = 5000;

bool fill(QSqlDatabase db)
{
    ScheduleStore store(db);
    SqlTransaction transaction(db);
    const QDate today = Clock::today();
    for (int id = 1; id <= customers; ++id) {
        const QDate birthday = today.addDays(id % 365);
        const QDate membership = today.addDays(id % 730 - 200);
        const QString key = QString::number(id);
        if (!store.DoMyEvent(QStringLiteral("2"), key, QStringLiteral("客户%1:生日快乐").arg(id), QStringLiteral("生日快乐！"),
                             QString(), QDateTime(birthday, QTime(0, 1)), QDateTime(birthday, QTime(0, 30)), true, id % 4)
            || !store.DoMyEvent(QStringLiteral("3"), key, QStringLiteral("客户%1:服务到期提醒").arg(id), QString(), QString(),
                                QDateTime(membership, QTime(7, 0)), QDateTime(membership, QTime(7, 30)), true, 0))
            return false;
    }
    return transaction.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    WriteTransactions::countFromNowOn();
    const int rounds = BenchSupport::roundsArgument(argc, argv, 1);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("RovirUVU.mdb"));
    if (!QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), path)) {
        std::fprintf(stderr, "no template beside the program\n");
        return 1;
    }
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!Database::open(path) || !SchemaUpgrade::run(Database::connection()).ok) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return 1;
    }
    QSqlDatabase db = Database::connection();
    Clock::setFixed(QDateTime(QDate(2025, 3, 1), QTime(9, 0)));
    ScheduleStore(db).connectStore();
    if (!fill(db)) {
        std::fprintf(stderr, "fill failed\n");
        return 1;
    }
    std::printf("events: %d\n", Sql::value(db, QStringLiteral("SELECT count(*) FROM Events")).valueOr(0).toInt());

    // Tick against the bare select of what is due, over the same window of start times.
    AlarmEngine engine;
    engine.tick();
    int due = 0;
    const QDateTime now = Clock::now();
    const qint64 advance = ScheduleStore(db).longestAdvanceMinutes();
    const BenchSupport::Judged tick = BenchSupport::paired(
        rounds,
        [&] {
            engine.clearNoticeList();
            return BenchSupport::cpuMs([&] {
                engine.tick();
                due = int(engine.noticeList().size());
                return due > 0;
            });
        },
        [&] {
            return BenchSupport::cpuMs([&] {
                QSqlQuery query(db);
                query.prepare(QStringLiteral("SELECT * FROM Events WHERE StartTime <= ? AND StartTime >= ? AND AlarmSet = 1"));
                query.addBindValue(now.addSecs(advance * 60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
                query.addBindValue(now.addDays(-31).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
                if (!query.exec())
                    return false;
                while (query.next()) {
                }
                return true;
            });
        });

    // 5,000 replacements against 5,000 plain inserts, each in one transaction.
    int round = 0;
    BenchSupport::Writes saveWrites, insertWrites;
    const auto save = [&] {
        // The callers' values are ready before the clock runs, as the anchor's are.
        struct Call {
            QString key;
            QString description;
            QDateTime start;
            QDateTime end;
        };
        std::vector<Call> calls;
        ++round;
        for (int id = 1; id <= replaced; ++id) {
            const QDate birthday = Clock::today().addDays((id + round) % 365);
            calls.push_back({QString::number(id), QStringLiteral("客户%1:生日快乐").arg(id), QDateTime(birthday, QTime(0, 1)),
                             QDateTime(birthday, QTime(0, 30))});
        }
        const QString kind = QStringLiteral("2");
        const QString notes = QStringLiteral("生日快乐！");
        return saveWrites.cpuMs([&] {
            ScheduleStore store(db);
            SqlTransaction transaction(db);
            for (const Call &call : calls)
                store.DoMyEvent(kind, call.key, call.description, notes, QString(), call.start, call.end, true, 2);
            return transaction.commit();
        });
    };
    const auto insert = [&] {
        const int firstId = Sql::value(db, QStringLiteral("SELECT max(RecordID) FROM Events")).valueOr(0).toInt() + 1000;
        const double ms = insertWrites.cpuMs([&] {
            SqlTransaction transaction(db);
            QSqlQuery query(db);
            query.prepare(QStringLiteral("INSERT INTO Events (RecordID, StartTime, EndTime, ResourceID, Description, Notes, "
                                         "AllDayEvent, AlarmSet, AlarmAdvance, AlarmAdvanceType, RepeatCode, UserField0, "
                                         "UserField1) VALUES (?, ?, ?, 1, ?, ?, 1, 1, 2, 2, 6, '9', ?)"));
            for (int i = 0; i < replaced; ++i) {
                query.addBindValue(firstId + i);
                query.addBindValue(QStringLiteral("2025-03-03 00:00:00"));
                query.addBindValue(QStringLiteral("2025-03-03 23:59:59"));
                query.addBindValue(QStringLiteral("客户%1:生日快乐").arg(i));
                query.addBindValue(QStringLiteral("生日快乐！"));
                query.addBindValue(QString::number(i));
                query.exec();
            }
            return transaction.commit();
        });
        Sql::exec(db, QStringLiteral("DELETE FROM Events WHERE UserField0 = '9'"));
        return ms;
    };
    const BenchSupport::Judged saves = BenchSupport::paired(rounds, save, insert);

    BenchSupport::printHeading("CPU ms");
    int missed = !BenchSupport::judge(QStringLiteral("tick (%1 due)").arg(due), tick, 2.0);
    missed += !BenchSupport::judge(QStringLiteral("save (%1 calls)").arg(replaced), saves, 3.0);
    missed += !BenchSupport::judgeWrites(QStringLiteral("save (%1 calls)").arg(replaced), saveWrites, insertWrites, 3.0);
    std::printf("anchors: a plain select of what is due; %d plain inserts into Events in one transaction\n", replaced);
    return BenchSupport::verdict(missed);
}
