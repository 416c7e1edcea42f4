// The sales statistics over a trade book of 1,000,000 sale lines (2023 to 2025, 10,000 goods,
// 20,000 customers), for 2025, for July 2023 to 2025 (most of the book) and for all dates: each
// through its logic into a grid's model, against its anchor, the same figures from the sqlite3
// program on the same file with a plain statement, the faster of its plan through the date index
// and its plan without it (a plan found 1.3x slower than the other before the rounds is left out
// of them). Both sides are measured alike and side by side: a line runs its rounds,
// and in each our call is repeated in one stretch of at least 100 ms, and sqlite3 (one shell kept
// open and warm for the line, .timer on) runs each plan repeated in one line of at least 100 ms,
// which of the two goes first alternating from round to round; the repeat counts are found once
// before the rounds. The measure is CPU time (ours the process's, sqlite3's user and system time
// as .timer gives it): the work is all in memory, and a busy machine stretches the wall time of a
// few milliseconds' call by anything from nothing to many times, but not its CPU time. A round's
// ratio is our time per call over its anchor's; the line's verdict comes from the median of the
// rounds' ratios. Printed: our and sqlite3's median time per call, the median ratio and the lowest
// and highest of the rounds. Target: each within 1.5x its anchor. Two books: one whose sales were
// entered in date order, and one whose sale dates are shuffled against the order of entry
// (imported or back-dated sales). Then the customer statistic's hover (one customer's period and
// goods totals), inside a mouse move: within 1.5x its anchor and, by our median time per call,
// under 16 ms. The cities of one province are measured as the provinces are. The sale detail query's rows, at its opening and for one month, are read into a
// grid's model against sqlite3 writing the same rows (to /dev/null), within 2x. The exit status
// is not 0 when any line misses its target, so a run is a check.
//
// The books are written once into the build's bench/data folder and kept for later runs while
// their generator, size and template stay the same. A line runs its rounds until its verdict is
// settled, at most 3 (7 for a call quicker than a stretch). Each line of both books runs in a
// process of its own, as many at once as the machine has CPUs, so the whole bench takes minutes
// on a busy machine too; a line's process and its sqlite3 shell stay on one CPU, so that both
// sides of a round meet the same CPU speed.
//
//   stats_bench [book file [rounds]]   without a file, both kept books of the default size
//   stats_bench --write ordered|shuffled       (started by the bench) writes a kept book if missing
//   stats_bench --line FILE LINE ROUNDS SLOT   (started by the bench) one line of a prepared book,
//                                              on the SLOTth CPU

#include "../BenchSupport.h"
#include "../trade_book_gen/TradeBook.h"

#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/SchemaUpgrade.h"
#include "trade/SaleLineQuery.h"
#include "trade/SalesStatistics.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

namespace {

// At most; a line stops once its verdict is settled (BenchSupport::pairedUntilSettled), after
// two rounds when both fall on one side. Each side of a round is at least 100 ms of CPU time,
// which the machine's other work hardly moves, so one round a burst spoiled cannot carry the
// median of three.
int rounds = 3;
constexpr double target = 1.5;
constexpr double rowsTarget = 2.0;
// Each side of a round spans at least this long, so a short burst of load weighs little in it.
constexpr double stretchMs = 100;
constexpr int mostRepeats = 100000;
// The most rounds of a line whose call is repeated in its stretches.
constexpr int quickCallRounds = 7;

// Something timed in stretches of `repeat` runs, the count found once so that a stretch lasts
// long enough for its timer and for a short burst of load to weigh little in it.
class Stretch
{
public:
    virtual ~Stretch() = default;

    // One warming stretch, then longer ones until one lasts; false when a run failed. A run
    // that lasts a stretch on its own warms and measures at once. The time of one run of the
    // last stretch is kept.
    bool calibrate()
    {
        bool warm = false;
        for (;;) {
            const double ms = spanMs();
            if (ms < 0)
                return false;
            lastMs = ms / repeat;
            if (ms >= stretchMs || repeat >= mostRepeats)
                return true;
            if (warm)
                repeat = std::min(mostRepeats, repeat * (ms < 1 ? 200 : int(std::ceil(1.5 * stretchMs / ms))));
            warm = true;
        }
    }
    double calibratedMs() const { return lastMs; }

    // The CPU time of one run, from one stretch; -1 when a run failed.
    double runMs()
    {
        const double ms = spanMs();
        return ms < 0 ? -1 : ms / repeat;
    }

protected:
    // The CPU time of `repeat` runs; -1 when one failed.
    virtual double spanMs() = 0;

    int repeat = 1;
    double lastMs = 0;
};

// One sqlite3 shell on the book, open for all rounds of a line, running a group of statements
// `repeat` times over in one timed line. quiet: the rows go to /dev/null, as the program's reading
// keeps them in memory only (the shell still writes its times out).
class Shell : public Stretch
{
public:
    Shell(const QString &file, const QStringList &statements, bool quiet)
    {
        for (const QString &statement : statements)
            group += QString(statement).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QLatin1Char(' ');
        // The shell buffers a pipe's output in blocks; its time must come out after each line.
        shell.start(QStringLiteral("stdbuf"), {QStringLiteral("-oL"), QStringLiteral("sqlite3"), QStringLiteral("-bail"), file});
        shell.write(quiet ? ".timer on\n.output /dev/null\n" : ".timer on\n");
    }
    ~Shell() override
    {
        shell.closeWriteChannel();
        if (!shell.waitForFinished(10000))
            shell.kill();
    }

protected:
    double spanMs() override
    {
        shell.write((group.repeated(repeat) + QLatin1Char('\n')).toUtf8());
        static const QRegularExpression timed(QStringLiteral("^Run Time: real [0-9.]+ user ([0-9.]+) sys ([0-9.]+)"));
        for (;;) {
            while (shell.canReadLine()) {
                const QRegularExpressionMatch match = timed.match(QString::fromUtf8(shell.readLine()));
                if (match.hasMatch())
                    return (match.captured(1).toDouble() + match.captured(2).toDouble()) * 1000;
            }
            if (!shell.waitForReadyRead(-1))
                return -1;
        }
    }

private:
    QProcess shell;
    QString group;
};

// Our call, repeated in one timed stretch as long as the shell's.
class Ours : public Stretch
{
public:
    explicit Ours(std::function<bool()> step) : step(std::move(step)) {}

protected:
    double spanMs() override
    {
        return BenchSupport::cpuMs([this] {
            for (int i = 0; i < repeat; ++i)
                if (!step())
                    return false;
            return true;
        });
    }

private:
    std::function<bool()> step;
};

// Plans whose calibrated times lie further apart than this are not both run in the rounds:
// the slower one would never be the faster of a round.
constexpr double planGap = 1.3;

// A line's rounds, our step and the anchor in turns, so both meet the same load, until the
// verdict against the target is settled; the anchor of a round is the fastest of the plans
// given (each a group of statements) that came near the fastest in calibration.
BenchSupport::Judged measure(const std::function<bool()> &step, const QString &file, const QList<QStringList> &plans,
                             double lineTarget, bool quiet = false)
{
    Ours ours(step);
    if (!ours.calibrate())
        return {};
    std::vector<std::unique_ptr<Shell>> shells;
    for (const QStringList &plan : plans) {
        shells.push_back(std::make_unique<Shell>(file, plan, quiet));
        if (!shells.back()->calibrate())
            shells.pop_back();
    }
    if (shells.empty())
        return {};
    double best = 0;
    for (const auto &shell : shells)
        best = best == 0 ? shell->calibratedMs() : std::min(best, shell->calibratedMs());
    std::erase_if(shells, [best](const auto &shell) { return shell->calibratedMs() > planGap * best; });
    const auto anchor = [&shells] {
        double fastest = 0;
        for (const auto &shell : shells) {
            const double ms = shell->runMs();
            if (ms > 0 && (fastest == 0 || ms < fastest))
                fastest = ms;
        }
        return fastest;
    };
    // A quick call's round costs little, and its stretches of many calls spread more on a busy
    // machine (a slice of time taken from them weighs more): it may take more rounds to settle.
    const bool quick = ours.calibratedMs() < stretchMs;
    const int lineRounds = quick ? std::max(rounds, quickCallRounds) : rounds;
    // The anchor's round is the best of its plans' runs; a quick call's is the best of as many
    // of ours, or on a busy machine the best of two noisy stretches would be set against one.
    const size_t oursRuns = quick ? shells.size() : 1;
    const auto oursBest = [&ours, oursRuns] {
        double best = 0;
        for (size_t run = 0; run < oursRuns; ++run) {
            const double ms = ours.runMs();
            if (ms < 0)
                return ms;
            best = run == 0 ? ms : std::min(best, ms);
        }
        return best;
    };
    // Both sides already return a call's cost from stretches of their own, on the CPU the line was given.
    return BenchSupport::pairedUntilSettled(lineRounds, lineTarget, oursBest, anchor, BenchSupport::Sides::AsMeasured);
}

// sqlite3 alone over the plans, printed for scale.
void printAnchorAlone(const QString &what, const QString &file, const QStringList &plan)
{
    Shell shell(file, plan, false);
    QList<double> each;
    for (int round = 0; round < rounds && (round > 0 || shell.calibrate()); ++round)
        each << shell.runMs();
    std::printf("%-40s %10s %10.3f\n", qPrintable(what), "", BenchSupport::median(each));
    std::fflush(stdout);
}

// extra: what toTable needs besides the rows (the area's field name).
template<typename Rows, typename... Extra>
bool intoModel(const Fetched<Rows> &got, RecordTableModel &model, const Extra &...extra)
{
    if (got.isFailed()) {
        std::fprintf(stderr, "%s\n", qPrintable(got.error()));
        return false;
    }
    const SalesStatistics::Table table = SalesStatistics::toTable(got.value(), extra...);
    model.setRows(table.fields, table.rows);
    return true;
}

// The statement with its bound values written in, for sqlite3; the values hold no "?".
QString inlined(const SaleLineQuery::Statement &statement)
{
    QString sql = statement.sql;
    for (const QVariant &value : statement.args)
        sql.replace(sql.indexOf(QLatin1Char('?')), 1, QLatin1Char('\'') + value.toString() + QLatin1Char('\''));
    return sql;
}

enum class Plan { Index, Scan };

// A day range as the statistics bind it, written into the anchor's text; the scan plan keeps
// sqlite3 off the column's index with a unary +.
QString range(const char *column, const SalesStatistics::Period &period, Plan plan = Plan::Index)
{
    if (!period.begin.isValid())
        return QString();
    const QString shown = (plan == Plan::Scan ? QStringLiteral("+") : QString()) + QLatin1String(column);
    return QStringLiteral(" AND %1 >= '%2 00:00:00' AND %1 < '%3 00:00:00'")
        .arg(shown, period.begin.toString(Qt::ISODate), period.end.addDays(1).toString(Qt::ISODate));
}

// sqlite3's two plans, the statements as made for each, of which a round takes the faster.
QList<QStringList> bothPlans(const std::function<QStringList(Plan)> &statements)
{
    const QStringList indexed = statements(Plan::Index);
    const QStringList scanned = statements(Plan::Scan);
    if (scanned == indexed)
        return {indexed};
    return {indexed, scanned};
}

bool writeBook(const QString &path, const TradeBook::Size &size)
{
    if (!QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), path)) {
        std::fprintf(stderr, "cannot copy the template\n");
        return false;
    }
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!Database::open(path))
        return false;
    bool written = false;
    {
        QSqlDatabase db = Database::connection();
        if (!SchemaUpgrade::run(db).ok)
            return false;
        QElapsedTimer timer;
        timer.start();
        written = TradeBook::fill(db, size) && Sql::exec(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")).ok;
        std::printf("book written in %lld ms\n", timer.elapsed());
    }
    Database::closeAll();
    return written;
}

QString kindPrefix(const TradeBook::Size &size)
{
    return size.shuffledDates ? QStringLiteral("trade-book-shuffled-") : QStringLiteral("trade-book-ordered-");
}

// Where the book of a size is kept in the build's bench folder. Its name holds what made it (the
// generator's version, the size, the template the upgrade chain makes), so a book is used again
// only while all of them are the same. Empty without a template.
QString keptBookPath(const TradeBook::Size &size)
{
    QFile schema(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"));
    if (!schema.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no template at %s\n", TAVOLI_PROGRAM_DIR "/RovirUVU.emp");
        return {};
    }
    QCryptographicHash maker(QCryptographicHash::Sha1);
    maker.addData(schema.readAll());
    maker.addData(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                      .arg(TradeBook::generatorVersion)
                      .arg(size.sales)
                      .arg(size.linesPerSale)
                      .arg(size.goods)
                      .arg(size.customers)
                      .arg(size.lastDay.toString(Qt::ISODate))
                      .arg(size.years)
                      .arg(size.shuffledDates)
                      .toUtf8());
    return QDir(QStringLiteral(TAVOLI_BENCH_DATA))
        .filePath(kindPrefix(size) + QString::fromLatin1(maker.result().toHex().left(16)) + QStringLiteral(".mdb"));
}

// The kept book of a size, written on the first run; an older book of the same kind is removed.
// False when it could not be written.
bool keepBook(const TradeBook::Size &size)
{
    const QString path = keptBookPath(size);
    if (path.isEmpty())
        return false;
    if (QFile::exists(path)) {
        std::printf("book kept from an earlier run: %s\n", qPrintable(path));
        return true;
    }
    QDir folder(QStringLiteral(TAVOLI_BENCH_DATA));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make %s\n", TAVOLI_BENCH_DATA);
        return false;
    }
    for (const QString &older : folder.entryList({kindPrefix(size) + QStringLiteral("*")}, QDir::Files))
        folder.remove(older);
    // Written under another name first: a bench stopped while writing leaves no half book behind.
    const QString writing = path + QStringLiteral(".writing");
    if (!writeBook(writing, size) || !QFile::rename(writing, path)) {
        QFile::remove(writing);
        std::fprintf(stderr, "cannot write the book %s\n", qPrintable(path));
        return false;
    }
    std::printf("book kept for later runs: %s\n", qPrintable(path));
    return true;
}

// A copy of the book to run on: the run fills missing purchase prices and upgrades, the kept
// book stays as written.
bool copyBook(const QString &from, const QString &to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to)) {
        std::fprintf(stderr, "cannot copy the book %s\n", qPrintable(from));
        return false;
    }
    QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

// A book's lines, each run by a process of its own: those of each period, then the sale lines.
constexpr int periods = 3;
constexpr int linesOfAPeriod = 9;
constexpr int saleLines = 2;
constexpr int linesOfABook = periods * linesOfAPeriod + saleLines;
// Every sale line read into the grid, the longest line of all.
constexpr int openingLine = periods * linesOfAPeriod;
constexpr int allLines = -1;

// Once on a copy of a book before its lines run: the upgrade and the statistic's one write, as
// the first run of the window would do it.
bool prepareBook(const QString &path)
{
    bool ready = Database::open(path).ok;
    if (ready) {
        QSqlDatabase db = Database::connection();
        ready = SchemaUpgrade::run(db).ok && !SalesStatistics::fillMissingBuyPrices(db).isFailed();
    }
    Database::closeAll();
    return ready;
}

int runBook(const QString &path, int only);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--write")) {
        TradeBook::Size size;
        size.shuffledDates = args.value(2) == QLatin1String("shuffled");
        return keepBook(size) ? 0 : 1;
    }
    if (args.value(1) == QLatin1String("--line")) {
        BenchSupport::pinToOneCpu(args.value(5).toInt());
        rounds = BenchSupport::roundsArgument(argc, argv, 4, rounds);
        return runBook(args.value(2), args.value(3).toInt()) == 0 ? 0 : 1;
    }
    QTemporaryDir temporary;
    const QString self = app.applicationFilePath();
    if (args.size() > 1) {
        rounds = BenchSupport::roundsArgument(argc, argv, 2, rounds);
        const QString path = QDir(temporary.path()).filePath(QStringLiteral("RovirUVU.mdb"));
        return copyBook(args.at(1), path) && prepareBook(path) && runBook(path, allLines) == 0 ? 0 : 1;
    }
    const auto started = [&self](const QStringList &arguments) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(self, arguments);
        return process;
    };
    const QStringList kinds{QStringLiteral("ordered"), QStringLiteral("shuffled")};
    // Both books written at once where none is kept yet, then run from copies.
    std::vector<std::unique_ptr<QProcess>> writers;
    for (const QString &kind : kinds)
        writers.push_back(started({QStringLiteral("--write"), kind}));
    QStringList copies;
    for (int i = 0; i < kinds.size(); ++i) {
        writers[size_t(i)]->waitForFinished(-1);
        std::printf("%s", writers[size_t(i)]->readAllStandardOutput().constData());
        TradeBook::Size size;
        size.shuffledDates = i == 1;
        const bool written = writers[size_t(i)]->exitStatus() == QProcess::NormalExit && writers[size_t(i)]->exitCode() == 0;
        const QString kept = written ? keptBookPath(size) : QString();
        copies << QDir(temporary.path()).filePath(kinds.at(i) + QStringLiteral(".mdb"));
        if (kept.isEmpty() || !copyBook(kept, copies.last()) || !prepareBook(copies.last()))
            return 1;
    }
    std::fflush(stdout);
    // The lines of both books, each in a process of its own, as many at once as there are CPUs: the
    // lines are independent, and each sets its sides against each other round by round, so the
    // others running beside it weigh on both alike. Their lines come out in order.
    struct Line {
        QStringList arguments;
        std::unique_ptr<QProcess> process;
        int slot = -1;
        bool done = false;
        bool ok = false;
    };
    std::vector<Line> lines;
    for (const QString &copy : std::as_const(copies)) {
        for (int line = 0; line < linesOfABook; ++line)
            lines.push_back({{QStringLiteral("--line"), copy, QString::number(line), QString::number(rounds)}, nullptr});
    }
    // A slot is a CPU, held by one line at a time.
    std::vector<int> freeSlots(size_t(BenchSupport::cpusAllowed()));
    std::iota(freeSlots.begin(), freeSlots.end(), 0);
    // The longest lines, reading every sale line, start first, so that none is left running alone at
    // the end.
    std::vector<size_t> startOrder(lines.size());
    std::iota(startOrder.begin(), startOrder.end(), 0);
    std::stable_partition(startOrder.begin(), startOrder.end(), [](size_t i) { return i % linesOfABook == openingLine; });
    size_t begun = 0;
    size_t printed = 0;
    int failed = 0;
    QEventLoop loop;
    std::function<void()> next = [&] {
        for (; printed < lines.size() && lines[printed].done; ++printed) {
            if (printed % linesOfABook == 0) {
                std::printf("\n== sale dates %s\n", printed == 0 ? "in the order of entry" : "shuffled against the order of entry");
                BenchSupport::printHeading("CPU ms");
            }
            std::printf("%s", lines[printed].process->readAllStandardOutput().constData());
            std::fflush(stdout);
            failed += !lines[printed].ok;
        }
        for (; begun < lines.size() && !freeSlots.empty(); ++begun) {
            Line &line = lines[startOrder[begun]];
            line.slot = freeSlots.back();
            freeSlots.pop_back();
            line.process = std::make_unique<QProcess>();
            line.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            const auto ended = [&line, &freeSlots, &next](bool ok) {
                line.done = true;
                line.ok = ok;
                freeSlots.push_back(line.slot);
                QMetaObject::invokeMethod(qApp, next, Qt::QueuedConnection);
            };
            QObject::connect(line.process.get(), &QProcess::finished, qApp,
                             [ended](int code, QProcess::ExitStatus status) { ended(status == QProcess::NormalExit && code == 0); });
            // A process that cannot start never finishes.
            QObject::connect(line.process.get(), &QProcess::errorOccurred, qApp, [ended](QProcess::ProcessError error) {
                if (error == QProcess::FailedToStart)
                    ended(false);
            });
            line.process->start(self, line.arguments << QString::number(line.slot));
        }
        if (printed == lines.size())
            loop.quit();
    };
    next();
    if (printed < lines.size())
        loop.exec();
    std::printf("\n%s\n", failed == 0 ? "every line within its target" : "a line missed its target");
    return failed == 0 ? 0 : 1;
}

namespace {

// One line of the book (numbered in the order they are printed), or all of them.
int runBook(const QString &path, int only)
{
    if (!Database::open(path))
        return 1;
    QSqlDatabase db = Database::connection();
    int over = 0;
    if (only == allLines)
        BenchSupport::printHeading("CPU ms");
    // Whether this process runs the next line.
    int numbered = 0;
    const auto runs = [&numbered, only] { return numbered++ == only || only == allLines; };

    struct Case {
        const char *name;
        SalesStatistics::Period period;
    };
    const Case cases[] = {{"2025", {QDate(2025, 1, 1), QDate(2025, 12, 31)}},
                          {"7/2023 to 2025", {QDate(2023, 7, 1), QDate(2025, 12, 31)}},
                          {"all dates", {QDate(), QDate()}}};
    RecordTableModel model;
    for (int index = 0; index < periods; ++index) {
        const Case &c = cases[index];
        const SalesStatistics::Period &period = c.period;
        // Monthly statistics need both dates: all dates are the book's three years.
        const SalesStatistics::Period months = period.begin.isValid() ? period
                                                                      : SalesStatistics::Period{QDate(2023, 1, 1), QDate(2025, 12, 31)};
        const auto sales = [&](Plan plan) { return range("S_SaleMaster.SaleDate", period, plan); };
        const auto whereOf = [&](const char *column, const SalesStatistics::Period &p) {
            const QString r = range(column, p);
            return r.isEmpty() ? QString() : QStringLiteral(" WHERE 1") + r;
        };

        const auto judged = [&](const char *what, const std::function<bool()> &step, const QList<QStringList> &plans) {
            const BenchSupport::Judged m = measure(step, path, plans, target);
            over += !BenchSupport::judge(QStringLiteral("%1, %2").arg(QLatin1String(what), QLatin1String(c.name)), m, target);
            return m;
        };
        const auto line = [&](const char *what, const std::function<bool()> &step, const QList<QStringList> &plans) {
            if (runs())
                judged(what, step, plans);
        };

        line("profit summary", [&] { return SalesStatistics::profit(db, period, false).isFound(); },
             bothPlans([&](Plan plan) {
                 return QStringList{
                     QStringLiteral("SELECT sum(RECIEVEMONEY) FROM S_RECIEVELIST%1;").arg(whereOf("RECIEVEDATE", period)),
                     QStringLiteral("SELECT sum(srefDef1 * SaleSlaveAmount), sum(SaleSlaveMoney) FROM S_SaleSlave, "
                                    "S_SaleMaster, S_GoodsLib WHERE S_SaleSlave.SaleNo = S_SaleMaster.SaleNo AND "
                                    "S_SaleSlave.GoodsLibId = S_GoodsLib.GoodsLibId%1;")
                         .arg(sales(plan)),
                     QStringLiteral("SELECT sum(IncomeMoney) FROM S_IncomeList%1;").arg(whereOf("IncomeDate", period)),
                     QStringLiteral("SELECT sum(PayoutMoney) FROM S_PayoutList%1;").arg(whereOf("PayoutDate", period)),
                     QStringLiteral("SELECT sum(GoodsStock * LastPrice) FROM S_GoodsLib;")};
             }));
        line("expenses by item", [&] { return intoModel(SalesStatistics::expensesByItem(db, period), model); },
             {{QStringLiteral("SELECT PayoutName, count(*), sum(PayoutMoney) FROM S_PayoutList%1 GROUP BY PayoutName "
                                            "ORDER BY 3 DESC;")
                                 .arg(whereOf("PayoutDate", period))}});
        line("monthly expenses",
             [&] { return intoModel(SalesStatistics::monthlyExpenses(db, months.begin, months.end, {}), model); },
             {{QStringLiteral("SELECT substr(PayoutDate, 1, 7) AS m, sum(PayoutMoney), count(*) FROM S_PayoutList%1 "
                                            "GROUP BY m;")
                                 .arg(whereOf("PayoutDate", months))}});
        line("monthly sales",
             [&] { return intoModel(SalesStatistics::monthlySales(db, months.begin, months.end, {}), model); },
             bothPlans([&](Plan plan) {
                 return QStringList{QStringLiteral("SELECT substr(S_SaleMaster.SaleDate, 1, 7) AS m, sum(SaleSlaveMoney), count(*) "
                                                   "FROM S_SaleSlave, S_SaleMaster, S_GoodsLib WHERE S_SaleSlave.SaleNo = "
                                                   "S_SaleMaster.SaleNo AND S_SaleSlave.GoodsLibId = S_GoodsLib.GoodsLibId%1 "
                                                   "GROUP BY m;")
                                        .arg(range("S_SaleMaster.SaleDate", months, plan))};
             }));
        line("goods totals", [&] { return intoModel(SalesStatistics::goodsTotals(db, period), model); },
             bothPlans([&](Plan plan) {
                 return QStringList{QStringLiteral("SELECT S_GoodsLib.GoodsLibId, GoodsNo, GoodsName, S_GoodsLib.StrDef1, "
                                                   "GoodsUnit, GoodsPrice, sum(SaleSlaveAmount), sum(SaleSlaveMoney), "
                                                   "sum(SaleSlaveMoney - srefDef1 * SaleSlaveAmount) FROM S_SaleMaster, "
                                                   "S_SaleSlave, S_GoodsLib WHERE S_SaleMaster.SaleNo = S_SaleSlave.SaleNo AND "
                                                   "S_GoodsLib.GoodsLibId = S_SaleSlave.GoodsLibId%1 GROUP BY "
                                                   "S_GoodsLib.GoodsLibId, GoodsNo, GoodsName, S_GoodsLib.StrDef1, GoodsUnit, "
                                                   "GoodsPrice;")
                                        .arg(sales(plan))};
             }));
        line("province totals", [&] {
                 return intoModel(SalesStatistics::provinceTotals(db, period), model, QStringLiteral("province"));
             },
             bothPlans([&](Plan plan) {
                 return QStringList{QStringLiteral("SELECT coalesce(CustomProvince, '') AS p, count(*), sum(n), sum(m) FROM "
                                                   "(SELECT CustomID AS id, count(*) AS n, sum(SaleMoney) AS m FROM "
                                                   "S_SaleMaster WHERE 1%1 GROUP BY CustomID) JOIN S_CustomInfo ON CustomId = id "
                                                   "GROUP BY p ORDER BY 4 DESC;")
                                        .arg(range("SaleDate", period, plan))};
             }));
        // The cities of one province, as a click on its row shows them.
        const QString province = QStringLiteral("广东");
        line("city totals of one province", [&] {
                 return intoModel(SalesStatistics::cityTotals(db, period, province), model, QStringLiteral("city"));
             },
             bothPlans([&](Plan plan) {
                 return QStringList{QStringLiteral("SELECT coalesce(CustomCity, '') AS c, count(*), sum(n), sum(m) FROM "
                                                   "(SELECT CustomID AS id, count(*) AS n, sum(SaleMoney) AS m FROM "
                                                   "S_SaleMaster WHERE 1%1 GROUP BY CustomID) JOIN S_CustomInfo ON CustomId = id "
                                                   "WHERE coalesce(CustomProvince, '') = '%2' GROUP BY c ORDER BY 4 DESC;")
                                        .arg(range("SaleDate", period, plan), province)};
             }));
        line("customer totals", [&] {
                 const SalesStatistics::Statement totals = SalesStatistics::customerTotalsStatement(period);
                 return bool(model.load(db, totals.sql, totals.args));
             },
             bothPlans([&](Plan plan) {
                 return QStringList{QStringLiteral("SELECT S_ClassType.nodeName, S_CustomInfo.CustomId, CustomCompany, "
                                                   "CustomName, NowPoint, MobileNo, ContactTel, count(*), sum(SaleMoney), "
                                                   "sum(mrefDef1), sum(RECIEVEMONEY), sum(NOTRECIEVEMONEY) FROM S_ClassType, "
                                                   "S_SaleMaster, S_CustomInfo WHERE S_ClassType.ClassId = S_CustomInfo.NodeId "
                                                   "AND S_SaleMaster.CustomID = S_CustomInfo.CustomId%1 GROUP BY "
                                                   "S_CustomInfo.CustomId ORDER BY 9 DESC;")
                                        .arg(sales(plan))};
             }));

        // The busiest customer's hover.
        if (!runs())
            continue;
        const int customId = Sql::value(db, QStringLiteral("SELECT CustomID FROM S_SaleMaster GROUP BY CustomID "
                                                           "ORDER BY count(*) DESC LIMIT 1"))
                                 .value()
                                 .toInt();
        const auto hover = [&] {
            return SalesStatistics::hoverPeriodText(db, customId, period).isFound()
                && model.load(db, SalesStatistics::customerGoodsStatement(customId, period).sql,
                              SalesStatistics::customerGoodsStatement(customId, period).args);
        };
        QStringList hoverAnchor;
        if (!period.begin.isValid())
            hoverAnchor << QStringLiteral("SELECT min(SaleDate), max(SaleDate) FROM S_SaleMaster WHERE CustomID = %1;").arg(customId);
        hoverAnchor << QStringLiteral("SELECT GoodsNo, GoodsName, S_SaleSlave.StrDef1, GoodsUnit, SaleSlavePrice, "
                                      "sum(SaleSlaveAmount), sum(SaleSlaveMoney) FROM S_SaleMaster, S_CustomInfo, S_SaleSlave, "
                                      "S_GoodsLib WHERE S_SaleMaster.CustomID = S_CustomInfo.CustomId AND S_SaleMaster.SaleNo = "
                                      "S_SaleSlave.SaleNo AND S_SaleSlave.GoodsLibId = S_GoodsLib.GoodsLibId AND "
                                      "S_SaleMaster.CustomID = %1%2 GROUP BY GoodsNo, GoodsName, S_SaleSlave.StrDef1, "
                                      "GoodsUnit, SaleSlavePrice;")
                           .arg(customId)
                           .arg(range("+S_SaleMaster.SaleDate", period));
        const double hoverMs = judged("hover of one customer", hover, {hoverAnchor}).ours;
        const bool quickHover = hoverMs >= 0 && hoverMs < 16;
        over += !quickHover;
        std::printf("%-40s %s\n", "  hover under 16 ms CPU a call", quickHover ? "yes" : "NO");
    }

    SaleLineQuery::Filter june;
    june.begin = QDate(2025, 6, 1);
    june.end = QDate(2025, 6, 30);
    const std::pair<const char *, SaleLineQuery::Filter> lineCases[] = {{"sale lines, opening", {}},
                                                                        {"sale lines, June 2025", june}};
    for (size_t i = 0; i < std::size(lineCases); ++i) {
        const auto &[name, filter] = lineCases[i];
        if (!runs())
            continue;
        if (i == 0)
            printAnchorAlone(QStringLiteral("bare scan of the line money"), path, {QStringLiteral("SELECT sum(SaleSlaveMoney) FROM S_SaleSlave;")});
        const SaleLineQuery::Statement statement = SaleLineQuery::linesStatement(filter);
        int rows = 0;
        const BenchSupport::Judged m = measure(
            [&] {
                rows = model.load(db, statement.sql, statement.args) ? model.rowCount() : -1;
                return rows >= 0;
            },
            path, {{inlined(statement) + QLatin1Char(';')}}, rowsTarget, true);
        over += !BenchSupport::judge(QStringLiteral("%1 (%2 rows)").arg(QLatin1String(name)).arg(rows), m, rowsTarget);
    }
    db = QSqlDatabase();
    Database::closeAll();
    if (numbered != linesOfABook) {
        std::fprintf(stderr, "the book has %d lines, not %d\n", numbered, linesOfABook);
        return 1;
    }
    if (over > 0)
        std::printf("%d line(s) missed the target\n", over);
    return over;
}

} // namespace
