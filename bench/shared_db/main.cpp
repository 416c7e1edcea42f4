// Stations of one shop on one shared file in rollback-journal mode, each a process of its own:
//   1. the anchor: every sale saved by one process alone;
//   2. the same sales split over several stations saving at once;
//   3. the same again while one more station reopens the whole customer list in a loop;
//   4. one station's share of them while the list is reopened.
// Reported: saves per second, the longest single save (its wait for the lock included) and the
// failures, whose target is 0; and, while the list is read, the longest save against one read of
// the whole list with no save waiting: a save waits for a slice of the read, not for all of it,
// so the target is under half. That is judged with one saving station beside the listing one
// (a fourth run): the longest save of several stations is mostly their turns at the lock among
// themselves, which SQLite gives to whichever asks first, and reaches half a read on a busy
// machine with no list at all; it is printed beside it. The bench runs rounds of the four, side by side, the order of
// the first two alternating, until the verdict of the list's line is settled (at most 5 rounds);
// the read alone is the listing station's read just before the saves start in one round and just
// after they end in the next. Each ratio is a round's, and the verdict comes from the median of
// the rounds' ratios. Every run saves on a day of its own. The exit status is not 0 when a target is
// missed.
//
//   shared_db_bench [customers [sales per station [stations [rounds]]]]    default 200000, 150, 4, 5
//   shared_db_bench --saver FILE SALES DAY    one saving station on that day (started by the bench)
//   shared_db_bench --lister FILE         one listing station (started by the bench)

#include "../BenchSupport.h"

#include "common/Clock.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/Sql.h"
#include "customers/CustomerFilter.h"
#include "trade/SaleSaver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int goodsCount = 50;
// A save waits for a slice of the list's read, never for all of it.
constexpr double slicedTarget = 0.5;

bool openShared(const QString &path)
{
    const Database::OpenResult opened = Database::open(path, Database::Journal::Rollback);
    if (!opened)
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), qPrintable(opened.error));
    return opened.ok;
}

// "saved S failed F longest MS elapsed MS". The day is the run's own: a day holds 9,999 sale
// numbers, and a bench of many rounds would use up any one day's.
int saver(const QString &path, int sales, const QDate &day)
{
    if (!openShared(path))
        return 1;
    Clock::setFixed(QDateTime(day, QTime(12, 0)));
    QSqlDatabase db = Database::connection();
    QRandomGenerator random(quint32(QCoreApplication::applicationPid()));
    const int customers = Sql::scalar(db, QStringLiteral("SELECT max(CustomId) FROM S_CustomInfo")).toInt();
    int saved = 0;
    int failed = 0;
    qint64 longest = 0;
    QString lastError;
    QElapsedTimer all;
    all.start();
    for (int n = 0; n < sales; ++n) {
        const auto customer = SaleCustomer::load(db, 1 + int(random.bounded(quint32(customers))));
        SaleDraft draft = SaleDraft::start(RetailConfig(), day, false,
                                           customer ? std::optional<SaleCustomer>(customer.value()) : std::nullopt, QString());
        draft.lines.clear();
        for (int line = 0; line < 3; ++line) {
            const auto goods = Sql::record(db, QStringLiteral("SELECT * FROM S_GoodsLib WHERE GoodsLibId = ?"),
                                           {1 + int(random.bounded(goodsCount))});
            const int row = draft.appendLine();
            draft.fillLine(row, goods.value(), QString());
            draft.setAmount(row, QStringLiteral("1"));
        }
        QElapsedTimer timer;
        timer.start();
        const SaleSaver::Saved done = SaleSaver::save(db, draft);
        longest = std::max(longest, timer.elapsed());
        if (done) {
            ++saved;
        } else {
            ++failed;
            lastError = done.error;
        }
    }
    std::printf("saved %d failed %d longest %lld elapsed %lld\n", saved, failed, longest, all.elapsed());
    if (failed)
        std::fprintf(stderr, "%s\n", qPrintable(lastError));
    return 0;
}

// One line a read: "list ROWS MS", until it is killed.
int lister(const QString &path)
{
    if (!openShared(path))
        return 1;
    const QString statement = CustomerFilter::all().listStatement();
    for (;;) {
        RecordTableModel model;
        model.setKeyField(QStringLiteral("CustomId")); // as the customer list window reads it
        QElapsedTimer timer;
        timer.start();
        const RecordTableModel::LoadResult loaded = model.load(Database::connection(), statement);
        std::printf("list %d %lld %s\n", model.rowCount(), timer.elapsed(), loaded ? "ok" : qPrintable(loaded.error));
        std::fflush(stdout);
    }
}

bool fillOpen(QSqlDatabase db, int customers)
{
    const int category = Sql::scalar(db, QStringLiteral("SELECT min(ClassId) FROM S_ClassType")).toInt();
    SqlTransaction transaction(db);
    QSqlQuery goods(db);
    goods.prepare(QStringLiteral("INSERT INTO S_GoodsLib (GoodsLibId, GoodsTypeId, GoodsNo, GoodsName, GoodsUnit, GoodsPrice, "
                                 "RealDef1, BuyNowPrice, GoodsStock, SaleAmount, GoodsPoint, StrDef1) "
                                 "VALUES (?, 1, ?, ?, '个', 10, 9, 6, 100000, 0, 1, '')"));
    for (int i = 1; i <= goodsCount; ++i) {
        goods.addBindValue(i);
        goods.addBindValue(QStringLiteral("G%1").arg(i));
        goods.addBindValue(QStringLiteral("商品%1").arg(i));
        if (!goods.exec())
            return false;
    }
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO S_CustomInfo (NodeId, CustomName, mobileNo, ContactTel, CustomCompany, "
                                  "CompanyAddress, alarmDate) VALUES (?, ?, ?, ?, '大连某某科技有限公司', ?, ?)"));
    for (int i = 0; i < customers; ++i) {
        insert.addBindValue(category);
        insert.addBindValue(QStringLiteral("客户%1").arg(i));
        insert.addBindValue(QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')));
        insert.addBindValue(QStringLiteral("0411-%1").arg(i, 8, 10, QLatin1Char('0')));
        insert.addBindValue(QStringLiteral("大连市中山区人民路%1号").arg(i % 999));
        insert.addBindValue(QStringLiteral("2026-%1-01 00:00:00").arg(1 + i % 12, 2, 10, QLatin1Char('0')));
        if (!insert.exec())
            return false;
    }
    return transaction.commit();
}

bool fill(const QString &path, int customers)
{
    if (!openShared(path) || !Database::markShared(Database::connection()))
        return false;
    const bool done = fillOpen(Database::connection(), customers);
    Database::closeAll();
    return done;
}

struct RunResult {
    int saved = 0;
    int failed = 0;
    qint64 longest = 0;
    double perSecond = 0;
    int lists = 0;
    qint64 longestList = 0;
    qint64 listAlone = 0; // one whole read with no save waiting
};

enum class ReadAlone { Before, After };

// One run of the stations; with a listing station, its read alone taken before the saves start
// or after they all ended.
RunResult run(const QString &path, const QDate &day, int stations, int salesEach, bool withLister,
              ReadAlone readAlone = ReadAlone::Before)
{
    const QString self = QCoreApplication::applicationFilePath();
    std::unique_ptr<QProcess> list;
    QList<QByteArray> reads;
    const auto readLines = [&] {
        while (list->canReadLine()) {
            const QList<QByteArray> words = list->readLine().trimmed().split(' ');
            if (words.size() >= 3 && words.at(0) == "list")
                reads << words.at(2);
        }
    };
    if (withLister) {
        list = std::make_unique<QProcess>();
        list->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        list->start(self, {QStringLiteral("--lister"), path});
        // The first read is over before the saves start.
        while (reads.isEmpty() && list->waitForReadyRead(-1))
            readLines();
    }
    const int readsBefore = int(reads.size());
    std::vector<std::unique_ptr<QProcess>> savers;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < stations; ++i) {
        savers.push_back(std::make_unique<QProcess>());
        savers.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        savers.back()->start(self, {QStringLiteral("--saver"), path, QString::number(salesEach), day.toString(Qt::ISODate)});
    }
    RunResult result;
    for (auto &process : savers) {
        process->waitForFinished(-1);
        const QStringList words = QString::fromUtf8(process->readAllStandardOutput()).split(QLatin1Char(' '));
        result.saved += words.value(1).toInt();
        result.failed += words.value(3).toInt();
        result.longest = std::max(result.longest, words.value(5).toLongLong());
    }
    result.perSecond = result.saved * 1000.0 / std::max<qint64>(1, timer.elapsed());
    if (list) {
        readLines();
        const int readsDuring = int(reads.size());
        if (readAlone == ReadAlone::After) {
            // The read under way as the saves ended, then a whole one after them.
            while (reads.size() < readsDuring + 2 && list->waitForReadyRead(-1))
                readLines();
            result.listAlone = reads.value(readsDuring + 1).toLongLong();
        } else {
            result.listAlone = reads.value(0).toLongLong();
        }
        list->kill();
        list->waitForFinished(-1);
        for (int i = readsBefore; i < readsDuring; ++i)
            result.longestList = std::max(result.longestList, reads.at(i).toLongLong());
        result.lists = readsDuring;
    }
    return result;
}

void report(const char *what, const RunResult &r)
{
    std::printf("%-44s %8.1f %10lld %8d %s\n", what, r.perSecond, r.longest, r.failed, r.failed == 0 ? "ok" : "FAILURES");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--saver"))
        return saver(args.value(2), args.value(3).toInt(), QDate::fromString(args.value(4), Qt::ISODate));
    if (args.value(1) == QLatin1String("--lister"))
        return lister(args.value(2));

    const int customers = args.size() > 1 ? args.at(1).toInt() : 200000;
    const int salesEach = args.size() > 2 ? args.at(2).toInt() : 150;
    const int stations = args.size() > 3 ? args.at(3).toInt() : 4;
    const int rounds = BenchSupport::roundsArgument(argc, argv, 4, 5);
    if (stations * salesEach > 9999) {
        std::fprintf(stderr, "a run saves on one day, which holds 9,999 sale numbers: at most 9999 sales a run\n");
        return 2;
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("RovirUVU.mdb"));
    if (!QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), path)) {
        std::fprintf(stderr, "no template at %s\n", TAVOLI_PROGRAM_DIR "/RovirUVU.emp");
        return 1;
    }
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QElapsedTimer timer;
    timer.start();
    if (!fill(path, customers)) {
        std::fprintf(stderr, "cannot fill the database\n");
        return 1;
    }
    std::printf("%d customers written in %lld ms; %d stations x %d sales of 3 lines\n", customers, timer.elapsed(),
                stations, salesEach);
    std::printf("%-44s %8s %10s %8s\n", "", "saves/s", "longest ms", "failed");

    int failed = 0;
    BenchSupport::Pairs together, listing, sliced, slicedLone;
    // Every run saves on a day of its own, so no run finds the day's numbers used up by the last.
    QDate day(2026, 1, 1);
    const auto nextDay = [&day] { return std::exchange(day, day.addDays(1)); };
    // Rounds run until the verdict of the list's line is settled (BenchSupport::pairedUntilSettled).
    int within = 0;
    int over = 0;
    for (int round = 0; round < rounds && 2 * within <= rounds && 2 * over <= rounds; ++round) {
        std::printf("round %d\n", round + 1);
        // The anchor and the stations in turns; the listing run last, its read alone on either side.
        RunResult alone, several;
        if (BenchSupport::anchorFirst(round)) {
            alone = run(path, nextDay(), 1, stations * salesEach, false);
            several = run(path, nextDay(), stations, salesEach, false);
        } else {
            several = run(path, nextDay(), stations, salesEach, false);
            alone = run(path, nextDay(), 1, stations * salesEach, false);
        }
        report("anchor: one process, every sale", alone);
        report(qPrintable(QStringLiteral("%1 stations at once").arg(stations)), several);
        const ReadAlone readAlone = BenchSupport::anchorFirst(round) ? ReadAlone::After : ReadAlone::Before;
        const RunResult withList = run(path, nextDay(), stations, salesEach, true, readAlone);
        report(qPrintable(QStringLiteral("%1 stations, one more reading the list").arg(stations)), withList);
        std::printf("  list reads finished during the saves: %d, the longest %lld ms; one read alone %lld ms\n", withList.lists,
                    withList.longestList, withList.listAlone);
        const RunResult lone = run(path, nextDay(), 1, salesEach, true, readAlone);
        report("1 station, one more reading the list", lone);
        std::printf("  one read alone %lld ms\n", lone.listAlone);
        failed += alone.failed + several.failed + withList.failed + lone.failed;
        // Rates as times a sale, so that less is better, as in every ratio.
        together.add(1 / std::max(several.perSecond, 1e-9), 1 / std::max(alone.perSecond, 1e-9));
        listing.add(1 / std::max(withList.perSecond, 1e-9), 1 / std::max(alone.perSecond, 1e-9));
        sliced.add(double(withList.longest), double(withList.listAlone));
        slicedLone.add(double(lone.longest), double(lone.listAlone));
        if (lone.listAlone > 0)
            ++(double(lone.longest) <= slicedTarget * double(lone.listAlone) ? within : over);
    }
    BenchSupport::printHeading("s a save");
    BenchSupport::judge(QStringLiteral("%1 stations against one alone").arg(stations), together.judged(), 0);
    BenchSupport::judge(QStringLiteral("%1 stations and the list against one").arg(stations), listing.judged(), 0);
    BenchSupport::printHeading("ms");
    BenchSupport::judge(QStringLiteral("%1 stations' longest save / read alone").arg(stations), sliced.judged(), 0);
    int missed = !BenchSupport::judge(QStringLiteral("longest save beside the list / read alone"), slicedLone.judged(),
                                      slicedTarget);
    std::printf("%-40s %d  %s\n", "failed saves", failed, failed == 0 ? "ok" : "FAILURES");
    missed += failed > 0;
    return BenchSupport::verdict(missed);
}
