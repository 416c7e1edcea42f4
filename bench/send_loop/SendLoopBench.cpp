// 1,000 outbox rows through the sender cycle, the phone taking each message at once and every
// wait scaled to nothing, against the writes every row needs as plain prepared statements. Bound:
// the cycle keeps at least half that rate. The two run in turns, in rounds, measured in CPU time;
// the median of the rounds' ratios counts, and the cycle's write transactions are held to the same
// bound against the anchor's.
//
// The anchor makes the marks that sending each row exactly once takes, as the cycle makes them:
// the submitted mark, committed on its own and waiting for the disk (FULL) before the body would
// leave, since a kill or a power cut after it must never let the row go again; then the verdict
// (log, outbox delete, customer stamp, journal entry cleared) with the next row's claim in the
// same write, which a second station sharing the outbox must see before the next row's first
// command goes to the phone. Neither can join the other: the submitted mark must be on the disk
// before the body leaves, and the verdict can only come with the phone's answer after it. Two
// write transactions a row, one the first row's claim alone; an anchor of one transaction a row
// would stand for a sender that may send a row twice.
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

bool runAnchor(QSqlDatabase db, QSqlDatabase marks)
{
    QSqlQuery ids(db);
    ids.exec(QStringLiteral("SELECT ReadySmsId, SmsInfo, MobileNo FROM Ready_sms ORDER BY ReadySmsId"));
    QList<std::tuple<qint64, QString, QString>> all;
    while (ids.next())
        all.append({ids.value(0).toLongLong(), ids.value(1).toString(), ids.value(2).toString()});
    QSqlQuery log(db), remove(db), stamp(db), release(db), claim(db), submitted(marks);
    const QString mark = QStringLiteral("INSERT OR REPLACE INTO Outbox_journal (ReadySmsId, JournalState, StateTime) VALUES (?, ?, ?)");
    claim.prepare(mark);
    submitted.prepare(mark);
    release.prepare(QStringLiteral("DELETE FROM Outbox_journal WHERE ReadySmsId = ?"));
    log.prepare(QStringLiteral("INSERT INTO S_smsLog (isOk, OperateTime, SmsInfo, MobileNo, mobileSend, CurTime) VALUES (?, ?, ?, ?, ?, ?)"));
    remove.prepare(QStringLiteral("DELETE FROM Ready_sms WHERE ReadySmsId = ?"));
    stamp.prepare(QStringLiteral("UPDATE S_CustomInfo SET LastSmsDate = ?, alarmDate = ? WHERE mobileNo = ?"));
    const auto bind = [](QSqlQuery &query, const QVariantList &values) {
        for (const QVariant &value : values)
            query.addBindValue(value);
        return query.exec();
    };
    const QString now = QStringLiteral("2026-12-12 10:00:00");
    if (!all.isEmpty() && !bind(claim, {std::get<0>(all.first()), QStringLiteral("claimed"), now}))
        return false;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const auto &[id, text, number] = all.at(i);
        if (!bind(submitted, {id, QStringLiteral("submitted"), now}))
            return false;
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
        if (!bind(release, {id}) || (i + 1 < all.size() && !bind(claim, {std::get<0>(all.at(i + 1)), QStringLiteral("claimed"), now})))
            return false;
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
    // The anchor's verdicts are committed as the cycle's own connection commits them, its
    // submitted marks on a connection that waits for the disk, as the cycle's do.
    Sql::exec(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
    QSqlDatabase marks = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("anchor marks"));
    marks.setDatabaseName(path);
    marks.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!marks.open() || !Sql::exec(marks, QStringLiteral("PRAGMA synchronous=FULL")).ok) {
        std::fprintf(stderr, "cannot open %s again\n", qPrintable(path));
        return 1;
    }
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
    // A run lasts longer than a stretch, and the cycle's thread hands each row to this one: kept
    // on one CPU, the two would take turns where they run side by side.
    const BenchSupport::Judged judged = BenchSupport::paired(
        rounds, [&] { return fill(db) && remaining() == rows ? cycleWrites.cpuMs(runCycle) : -1; },
        [&] { return fill(db) && remaining() == rows ? anchorWrites.cpuMs([&] { return runAnchor(db, marks); }) : -1; },
        BenchSupport::Sides::AsMeasured);
    BenchSupport::printHeading("CPU ms");
    const QString what = QStringLiteral("%1 rows through the sender cycle").arg(rows);
    int missed = !BenchSupport::judge(what, judged, 2.0);
    missed += !BenchSupport::judgeWrites(what, cycleWrites, anchorWrites, 2.0);
    if (judged.measured())
        std::printf("cycle %.0f rows a CPU second, per-row transaction alone %.0f (%.2f of its rate, bound 0.5)\n",
                    rows * 1000.0 / judged.ours, rows * 1000.0 / judged.anchor, 1 / judged.ratio);
    return BenchSupport::verdict(missed);
}
