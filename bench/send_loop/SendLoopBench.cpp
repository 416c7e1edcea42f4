// 1,000 outbox rows through the sender cycle, the phone taking each message at once and every
// wait scaled to nothing, against the per-row transaction alone (log insert, outbox delete,
// customer stamp) as plain statements. Bound: the cycle keeps at least half that rate. The two run
// in turns, in rounds, measured in CPU time; the median of the rounds' ratios counts, and the
// cycle's write transactions are held to the same bound against the anchor's.
//
//   send_loop_bench [rounds]

#include "../BenchDatabase.h"
#include "../BenchSupport.h"

#include "core/Database.h"
#include "core/SchemaUpgrade.h"
#include "core/Sql.h"
#include "devices/SenderCycle.h"
#include "devices/TimingProfile.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int rows = 1000;

class InstantPhone : public SmsTransport
{
public:
    Result submit(const QString &, const QString &, const SubmitJournal &journal,
                  const std::function<void(const QString &)> &log) override
    {
        if (!journal.claim() || !journal.submitted())
            return Result::NotSent;
        log(QStringLiteral("完成."));
        return Result::Sent;
    }
};

bool fill(QSqlDatabase db)
{
    SqlTransaction transaction(db);
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO Ready_sms (SmsInfo, MobileNo, NodeName, CustomName, MobileType, WhoSend) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < rows; ++i) {
        for (const QVariant &value : {QVariant(QStringLiteral("尊敬的客户，您好！")), QVariant(QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'))),
                                      QVariant(QStringLiteral("默认目录")), QVariant(QStringLiteral("客户")),
                                      QVariant(QStringLiteral("移动")), QVariant(QStringLiteral("默认"))})
            insert.addBindValue(value);
        if (!insert.exec())
            return false;
    }
    return transaction.commit();
}

bool runAnchor(QSqlDatabase db)
{
    QSqlQuery ids(db);
    ids.exec(QStringLiteral("SELECT ReadySmsId, SmsInfo, MobileNo FROM Ready_sms ORDER BY ReadySmsId"));
    QList<std::tuple<qint64, QString, QString>> all;
    while (ids.next())
        all.append({ids.value(0).toLongLong(), ids.value(1).toString(), ids.value(2).toString()});
    QSqlQuery log(db), remove(db), stamp(db);
    log.prepare(QStringLiteral("INSERT INTO S_smsLog (isOk, OperateTime, SmsInfo, MobileNo, mobileSend, CurTime) VALUES (?, ?, ?, ?, ?, ?)"));
    remove.prepare(QStringLiteral("DELETE FROM Ready_sms WHERE ReadySmsId = ?"));
    stamp.prepare(QStringLiteral("UPDATE S_CustomInfo SET LastSmsDate = ?, alarmDate = ? WHERE mobileNo = ?"));
    for (const auto &[id, text, number] : all) {
        SqlTransaction transaction(db);
        for (const QVariant &v : {QVariant(QStringLiteral("是")), QVariant(0), QVariant(text), QVariant(number),
                                  QVariant(QStringLiteral("默认")), QVariant(QStringLiteral("2026-12-12 10:00:00"))})
            log.addBindValue(v);
        log.exec();
        remove.addBindValue(id);
        remove.exec();
        for (const QVariant &v : {QVariant(QStringLiteral("2026-12-12")), QVariant(QStringLiteral("2026-12-12")), QVariant(number)})
            stamp.addBindValue(v);
        stamp.exec();
        if (!transaction.commit())
            return false;
    }
    return true;
}

bool runCycle()
{
    SenderCycle cycle;
    OutboxPacing pacing;
    pacing.batch = QStringLiteral("0");
    pacing.pause = QStringLiteral("0");
    pacing.interval = QStringLiteral("0");
    cycle.setPacing(pacing);
    cycle.transports().registerTransport(SmsTransportRegistry::ordinaryType(),
                                       [] { return std::make_unique<InstantPhone>(); });
    QEventLoop loop;
    QObject::connect(&cycle, &SenderCycle::runEnded, &loop, &QEventLoop::quit);
    cycle.start();
    loop.exec();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    WriteTransactions::countFromNowOn();
    const int rounds = BenchSupport::roundsArgument(argc, argv, 1);
    TimingProfile::setScale(1e-9);
    QTemporaryDir folder;
    qputenv("TAVOLI_HOME", folder.path().toUtf8());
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
    // Some customers, so the stamp looks for its number as it does in a shop.
    {
        SqlTransaction transaction(db);
        for (int i = 0; i < 2000; ++i)
            Sql::exec(db, QStringLiteral("INSERT INTO S_CustomInfo (CustomName, mobileNo) VALUES (?, ?)"),
                      {QStringLiteral("客户%1").arg(i), QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0'))});
        transaction.commit();
    }

    const auto remaining = [&] { return Sql::value(db, QStringLiteral("SELECT count(*) FROM Ready_sms")).valueOr(-1).toInt(); };
    BenchSupport::Writes cycleWrites, anchorWrites;
    const BenchSupport::Judged judged = BenchSupport::paired(
        rounds, [&] { return fill(db) && remaining() == rows ? cycleWrites.cpuMs(runCycle) : -1; },
        [&] { return fill(db) && remaining() == rows ? anchorWrites.cpuMs([&] { return runAnchor(db); }) : -1; });
    BenchSupport::printHeading("CPU ms");
    const QString what = QStringLiteral("%1 rows through the sender cycle").arg(rows);
    int missed = !BenchSupport::judge(what, judged, 2.0);
    missed += !BenchSupport::judgeWrites(what, cycleWrites, anchorWrites, 2.0);
    if (judged.measured())
        std::printf("cycle %.0f rows a CPU second, per-row transaction alone %.0f (%.2f of its rate, bound 0.5)\n",
                    rows * 1000.0 / judged.ours, rows * 1000.0 / judged.anchor, 1 / judged.ratio);
    return BenchSupport::verdict(missed);
}
