// The batch birthday save: 5,000 customers without a birthday reminder get one, half solar and
// half lunar, rows and reminders in one transaction; against 5,000 plain inserts into Events and
// 5,000 plain updates of S_CustomInfo in one transaction (bound: 3x). The two run in turns, in
// rounds, measured in CPU time; the median of the rounds' ratios counts, and the write
// transactions a save commits are held to the same bound against the anchor's.
//
//   batch_birthdays_bench [rounds]

#include "../BenchDatabase.h"
#include "../BenchSupport.h"

#include "common/Clock.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/SchemaUpgrade.h"
#include "core/Sql.h"
#include "customers/BatchBirthdays.h"
#include "customers/CustomerFilter.h"
#include "customers/ScheduleStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int customers = 5000;

bool fill(QSqlDatabase db)
{
    SqlTransaction transaction(db);
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO S_CustomInfo (NodeId, CustomName, CustomBirth, mobileNo) VALUES (1, ?, ?, ?)"));
    for (int i = 0; i < customers; ++i) {
        insert.addBindValue(QStringLiteral("客户%1").arg(i));
        insert.addBindValue(DbValue::date(QDate(1960, 1, 1).addDays(i * 7)));
        insert.addBindValue(QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')));
        if (!insert.exec())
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

    BenchSupport::Writes saveWrites, anchorWrites;
    const auto save = [&]() -> double {
        Sql::exec(db, QStringLiteral("UPDATE S_CustomInfo SET userDefField5 = NULL, userDefField4 = NULL"));
        Sql::exec(db, QStringLiteral("DELETE FROM Events"));
        BatchBirthdays batch(db);
        if (!batch.loadCustomers(CustomerFilter::all()) || batch.model()->rowCount() != customers) {
            std::fprintf(stderr, "load failed\n");
            return -1;
        }
        batch.setAllKinds(QStringLiteral("公历提醒"));
        for (int row = 0; row < customers; row += 2) {
            RecordTableModel *model = batch.model();
            model->setData(model->index(row, model->columnOfField(QStringLiteral("userDefField5"))), QStringLiteral("农历提醒"));
        }
        batch.setAllAdvance(QStringLiteral("3"));
        const double ms = saveWrites.cpuMs([&] { return bool(batch.save()); });
        if (ms < 0 || Sql::value(db, QStringLiteral("SELECT count(*) FROM Events")).valueOr(0).toInt() != customers) {
            std::fprintf(stderr, "save failed\n");
            return -1;
        }
        return ms;
    };
    const auto anchor = [&] {
        Sql::exec(db, QStringLiteral("DELETE FROM Events"));
        return anchorWrites.cpuMs([&] {
            SqlTransaction transaction(db);
            QSqlQuery insert(db);
            insert.prepare(QStringLiteral("INSERT INTO Events (RecordID, StartTime, EndTime, ResourceID, Description, Notes, "
                                          "AllDayEvent, AlarmSet, AlarmAdvance, AlarmAdvanceType, RepeatCode, UserField0, "
                                          "UserField1) VALUES (?, ?, ?, 1, ?, ?, 1, 1, 3, 2, 6, '2', ?)"));
            QSqlQuery update(db);
            update.prepare(QStringLiteral("UPDATE S_CustomInfo SET userDefField5 = ?, userDefField4 = ? WHERE CustomId = ?"));
            for (int i = 1; i <= customers; ++i) {
                insert.addBindValue(i);
                insert.addBindValue(QStringLiteral("2025-03-03 00:00:00"));
                insert.addBindValue(QStringLiteral("2025-03-03 23:59:59"));
                insert.addBindValue(QStringLiteral("客户%1:生日快乐").arg(i));
                insert.addBindValue(QStringLiteral("生日快乐！"));
                insert.addBindValue(QString::number(i));
                insert.exec();
                update.addBindValue(QStringLiteral("公历提醒"));
                update.addBindValue(QStringLiteral("3"));
                update.addBindValue(i);
                update.exec();
            }
            return transaction.commit();
        });
    };
    const BenchSupport::Judged judged = BenchSupport::paired(rounds, save, anchor);
    BenchSupport::printHeading("CPU ms");
    int missed = !BenchSupport::judge(QStringLiteral("save of %1 customers").arg(customers), judged, 3.0);
    missed += !BenchSupport::judgeWrites(QStringLiteral("save of %1 customers").arg(customers), saveWrites, anchorWrites, 3.0);
    std::printf("anchor: plain inserts into Events and updates of S_CustomInfo in one transaction\n");
    return BenchSupport::verdict(missed);
}
