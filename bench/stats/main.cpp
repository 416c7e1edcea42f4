// The sales statistics over a trade book of 1,000,000 sale lines (2023 to 2025, 10,000 goods,
// 20,000 customers), for 2025, for July 2023 to 2025 (most of the book) and for all dates: each
// through its logic into a grid's model, against its anchor, the same figures from the sqlite3
// program on the same file with a plain statement, the faster of its plan through the date index
// and its plan without it. Both sides are measured alike and side by side: a line runs its rounds,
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
// under 16 ms. The sale detail query's rows, at its opening and for one month, are read into a
// grid's model against sqlite3 writing the same rows (to /dev/null), within 2x. The exit status
// is not 0 when any line misses its target, so a run is a check.
//
//   stats_bench [book file [rounds]]   without a file, both books of the default size are written
//                                      first

#include "../BenchSupport.h"
#include "../trade_book_gen/TradeBook.h"

#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/SchemaUpgrade.h"
#include "trade/SaleLineQuery.h"
#include "trade/SalesStatistics.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

int rounds = BenchSupport::defaultRounds;
constexpr double target = 1.5;
constexpr double rowsTarget = 2.0;
// Each side of a round spans at least this long, so a short burst of load weighs little in it.
constexpr double stretchMs = 100;
constexpr int mostRepeats = 100000;

// Something timed in stretches of `repeat` runs, the count found once so that a stretch lasts
// long enough for its timer and for a short burst of load to weigh little in it.
class Stretch
{
public:
    virtual ~Stretch() = default;

    // One warming stretch, then longer ones until one lasts; false when a run failed.
    bool calibrate()
    {
        if (spanMs() < 0)
            return false;
        for (;;) {
            const double ms = spanMs();
            if (ms < 0)
                return false;
            if (ms >= stretchMs || repeat >= mostRepeats)
                return true;
            repeat = std::min(mostRepeats, repeat * (ms < 1 ? 200 : int(std::ceil(1.5 * stretchMs / ms))));
        }
    }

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

// A line's rounds, our step and the anchor in turns, so both meet the same load; the anchor of
// a round is the fastest of the plans given (each a group of statements).
BenchSupport::Judged measure(const std::function<bool()> &step, const QString &file, const QList<QStringList> &plans,
                             bool quiet = false)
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
    const auto anchor = [&shells] {
        double fastest = 0;
        for (const auto &shell : shells) {
            const double ms = shell->runMs();
            if (ms > 0 && (fastest == 0 || ms < fastest))
                fastest = ms;
        }
        return fastest;
    };
    return BenchSupport::paired(rounds, [&ours] { return ours.runMs(); }, anchor);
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
        written = TradeBook::fill(db, size);
        std::printf("book written in %lld ms\n", timer.elapsed());
    }
    Database::closeAll();
    return written;
}

int runBook(const QString &path);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    rounds = BenchSupport::roundsArgument(argc, argv, 2);
    QTemporaryDir temporary;
    if (args.size() > 1) {
        const QString path = QDir(temporary.path()).filePath(QStringLiteral("RovirUVU.mdb"));
        if (!QFile::copy(args.at(1), path)) {
            std::fprintf(stderr, "cannot copy the book\n");
            return 1;
        }
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return runBook(path) > 0 ? 1 : 0;
    }
    int failed = 0;
    for (const bool shuffled : {false, true}) {
        const QString path = QDir(temporary.path()).filePath(shuffled ? QStringLiteral("shuffled.mdb")
                                                                       : QStringLiteral("ordered.mdb"));
        std::printf("\n== sale dates %s\n", shuffled ? "shuffled against the order of entry" : "in the order of entry");
        TradeBook::Size size;
        size.shuffledDates = shuffled;
        if (!writeBook(path, size))
            return 1;
        failed += runBook(path);
        QFile::remove(path);
    }
    return failed > 0 ? 1 : 0;
}

namespace {

int runBook(const QString &path)
{
    if (!Database::open(path))
        return 1;
    QSqlDatabase db = Database::connection();
    if (!SchemaUpgrade::run(db).ok)
        return 1;
    // The statistic's one write happens once, as the first run of the window would do it.
    if (SalesStatistics::fillMissingBuyPrices(db).isFailed())
        return 1;

    BenchSupport::printHeading("CPU ms");
    int over = 0;
    printAnchorAlone(QStringLiteral("bare scan of the line money"), path, {QStringLiteral("SELECT sum(SaleSlaveMoney) FROM S_SaleSlave;")});

    struct Case {
        const char *name;
        SalesStatistics::Period period;
    };
    const Case cases[] = {{"2025", {QDate(2025, 1, 1), QDate(2025, 12, 31)}},
                          {"7/2023 to 2025", {QDate(2023, 7, 1), QDate(2025, 12, 31)}},
                          {"all dates", {QDate(), QDate()}}};
    RecordTableModel model;
    for (const Case &c : cases) {
        const SalesStatistics::Period &period = c.period;
        // Monthly statistics need both dates: all dates are the book's three years.
        const SalesStatistics::Period months = period.begin.isValid() ? period
                                                                      : SalesStatistics::Period{QDate(2023, 1, 1), QDate(2025, 12, 31)};
        const auto sales = [&](Plan plan) { return range("S_SaleMaster.SaleDate", period, plan); };
        const auto whereOf = [&](const char *column, const SalesStatistics::Period &p) {
            const QString r = range(column, p);
            return r.isEmpty() ? QString() : QStringLiteral(" WHERE 1") + r;
        };

        const auto line = [&](const char *what, const std::function<bool()> &step, const QList<QStringList> &plans) {
            const BenchSupport::Judged m = measure(step, path, plans);
            over += !BenchSupport::judge(QStringLiteral("%1, %2").arg(QLatin1String(what), QLatin1String(c.name)), m, target);
            return m;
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
        const double hoverMs = line("hover of one customer", hover, {hoverAnchor}).ours;
        const bool quickHover = hoverMs >= 0 && hoverMs < 16;
        over += !quickHover;
        std::printf("%-40s %s\n", "  hover under 16 ms CPU a call", quickHover ? "yes" : "NO");
    }

    SaleLineQuery::Filter june;
    june.begin = QDate(2025, 6, 1);
    june.end = QDate(2025, 6, 30);
    const std::pair<const char *, SaleLineQuery::Filter> lineCases[] = {{"sale lines, opening", {}},
                                                                        {"sale lines, June 2025", june}};
    for (const auto &[name, filter] : lineCases) {
        const SaleLineQuery::Statement statement = SaleLineQuery::linesStatement(filter);
        int rows = 0;
        const BenchSupport::Judged m = measure(
            [&] {
                rows = model.load(db, statement.sql, statement.args) ? model.rowCount() : -1;
                return rows >= 0;
            },
            path, {{inlined(statement) + QLatin1Char(';')}}, true);
        over += !BenchSupport::judge(QStringLiteral("%1 (%2 rows)").arg(QLatin1String(name)).arg(rows), m, rowsTarget);
    }
    db = QSqlDatabase();
    Database::closeAll();
    if (over > 0)
        std::printf("%d line(s) missed the target\n", over);
    return over;
}

} // namespace
