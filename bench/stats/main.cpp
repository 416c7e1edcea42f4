// The sales statistics over a trade book of 1,000,000 sale lines (2023 to 2025, 10,000 goods,
// 20,000 customers), for 2025, for July 2023 to 2025 (most of the book) and for all dates: each
// through its logic into a grid's model, against its anchor, the same figures from the sqlite3
// program on the same file with a plain statement (.timer on, warm, median of five, a quick one
// repeated in one timed line until the shell's millisecond count is fine enough), the faster
// of its plan through the date index and its plan without it. Target: each within 1.5x its
// anchor. Two books: one whose sales were entered in date order, and one whose sale dates are
// shuffled against the order of entry (imported or back-dated sales). Then the customer
// statistic's hover (one customer's period and goods totals), inside a mouse move: within 1.5x
// its anchor and under 16 ms. The sale detail query's rows, at its opening and for one month, are
// read into a grid's model against sqlite3 writing the same rows (to /dev/null), within 2x. The
// exit status is not 0 when any line misses its target, so a run is a check.
//
//   stats_bench [book file]   without a file, both books of the default size are written first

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

namespace {

constexpr int runs = 5;
constexpr double target = 1.5;
constexpr double rowsTarget = 2.0;

// The median wall time of one group of the statements in sqlite3, run `repeat` times over in one
// timed line, after one warming run; -1 when sqlite3 failed. quiet: the rows go to /dev/null, as
// the program's reading keeps them in memory only (the shell still writes its times out).
double groupMs(const QString &file, const QStringList &statements, int repeat, bool quiet)
{
    // The shell times each line it runs as one: every statement of the group, repeat times.
    QString group;
    for (const QString &statement : statements)
        group += QString(statement).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QLatin1Char(' ');
    const QString line = group.repeated(repeat) + QLatin1Char('\n');
    QString script = QStringLiteral(".timer on\n");
    if (quiet)
        script += QStringLiteral(".output /dev/null\n");
    for (int run = 0; run <= runs; ++run)
        script += line;
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {file});
    sqlite.write(script.toUtf8());
    sqlite.closeWriteChannel();
    if (!sqlite.waitForFinished(-1) || sqlite.exitCode() != 0)
        return -1;
    static const QRegularExpression timed(QStringLiteral("Run Time: real ([0-9.]+)"));
    QList<double> each;
    auto match = timed.globalMatch(QString::fromUtf8(sqlite.readAllStandardOutput()));
    while (match.hasNext())
        each << match.next().captured(1).toDouble() * 1000;
    if (each.size() != runs + 1)
        return -1;
    each.removeFirst(); // the warming run
    return BenchSupport::median(each);
}

// The wall time of one run of the statements in sqlite3, summed over the group; 0 when not
// measured. Its timer counts whole milliseconds: a group quicker than 100 ms is run over and over
// in one timed line until the count is long enough, and divided, so no anchor is rounded.
double anchorMs(const QString &file, const QStringList &statements, bool quiet = false)
{
    constexpr int mostRepeats = 100000;
    int repeat = 1;
    for (;;) {
        const double ms = groupMs(file, statements, repeat, quiet);
        if (ms < 0)
            return 0;
        if (ms >= 100 || repeat >= mostRepeats)
            return ms / repeat;
        repeat = std::min(mostRepeats, repeat * (ms < 1 ? 200 : int(std::ceil(150 / ms))));
    }
}

double measuredMs(const std::function<bool()> &step)
{
    step(); // warm
    QList<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        if (!step())
            return -1;
        times << double(timer.nsecsElapsed()) / 1e6;
    }
    return BenchSupport::median(times);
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

// The faster of sqlite3's two plans: the statements as made for each.
double bestAnchorMs(const QString &file, const std::function<QStringList(Plan)> &statements)
{
    const QStringList indexed = statements(Plan::Index);
    const QStringList scanned = statements(Plan::Scan);
    const double index = anchorMs(file, indexed);
    if (scanned == indexed)
        return index;
    const double scan = anchorMs(file, scanned);
    return index > 0 && scan > 0 ? std::min(index, scan) : std::max(index, scan);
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

    std::printf("%-34s %10s %10s %8s\n", "statistic", "ms", "sqlite3 ms", "ratio");
    int over = 0;
    BenchSupport::report("bare scan of the line money", 0,
                         anchorMs(path, {QStringLiteral("SELECT sum(SaleSlaveMoney) FROM S_SaleSlave;")}), 0);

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

        const auto line = [&](const char *what, double measured, double anchor) {
            over += !BenchSupport::report(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(what), QLatin1String(c.name))),
                                          measured, anchor, target);
        };

        line("profit summary", measuredMs([&] { return SalesStatistics::profit(db, period, false).isFound(); }),
             bestAnchorMs(path, [&](Plan plan) {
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
        line("expenses by item", measuredMs([&] { return intoModel(SalesStatistics::expensesByItem(db, period), model); }),
             anchorMs(path, {QStringLiteral("SELECT PayoutName, count(*), sum(PayoutMoney) FROM S_PayoutList%1 GROUP BY PayoutName "
                                            "ORDER BY 3 DESC;")
                                 .arg(whereOf("PayoutDate", period))}));
        line("monthly expenses",
             measuredMs([&] { return intoModel(SalesStatistics::monthlyExpenses(db, months.begin, months.end, {}), model); }),
             anchorMs(path, {QStringLiteral("SELECT substr(PayoutDate, 1, 7) AS m, sum(PayoutMoney), count(*) FROM S_PayoutList%1 "
                                            "GROUP BY m;")
                                 .arg(whereOf("PayoutDate", months))}));
        line("monthly sales",
             measuredMs([&] { return intoModel(SalesStatistics::monthlySales(db, months.begin, months.end, {}), model); }),
             bestAnchorMs(path, [&](Plan plan) {
                 return QStringList{QStringLiteral("SELECT substr(S_SaleMaster.SaleDate, 1, 7) AS m, sum(SaleSlaveMoney), count(*) "
                                                   "FROM S_SaleSlave, S_SaleMaster, S_GoodsLib WHERE S_SaleSlave.SaleNo = "
                                                   "S_SaleMaster.SaleNo AND S_SaleSlave.GoodsLibId = S_GoodsLib.GoodsLibId%1 "
                                                   "GROUP BY m;")
                                        .arg(range("S_SaleMaster.SaleDate", months, plan))};
             }));
        line("goods totals", measuredMs([&] { return intoModel(SalesStatistics::goodsTotals(db, period), model); }),
             bestAnchorMs(path, [&](Plan plan) {
                 return QStringList{QStringLiteral("SELECT S_GoodsLib.GoodsLibId, GoodsNo, GoodsName, S_GoodsLib.StrDef1, "
                                                   "GoodsUnit, GoodsPrice, sum(SaleSlaveAmount), sum(SaleSlaveMoney), "
                                                   "sum(SaleSlaveMoney - srefDef1 * SaleSlaveAmount) FROM S_SaleMaster, "
                                                   "S_SaleSlave, S_GoodsLib WHERE S_SaleMaster.SaleNo = S_SaleSlave.SaleNo AND "
                                                   "S_GoodsLib.GoodsLibId = S_SaleSlave.GoodsLibId%1 GROUP BY "
                                                   "S_GoodsLib.GoodsLibId, GoodsNo, GoodsName, S_GoodsLib.StrDef1, GoodsUnit, "
                                                   "GoodsPrice;")
                                        .arg(sales(plan))};
             }));
        line("province totals", measuredMs([&] {
                 return intoModel(SalesStatistics::provinceTotals(db, period), model, QStringLiteral("province"));
             }),
             bestAnchorMs(path, [&](Plan plan) {
                 return QStringList{QStringLiteral("SELECT coalesce(CustomProvince, '') AS p, count(*), sum(n), sum(m) FROM "
                                                   "(SELECT CustomID AS id, count(*) AS n, sum(SaleMoney) AS m FROM "
                                                   "S_SaleMaster WHERE 1%1 GROUP BY CustomID) JOIN S_CustomInfo ON CustomId = id "
                                                   "GROUP BY p ORDER BY 4 DESC;")
                                        .arg(range("SaleDate", period, plan))};
             }));
        line("customer totals", measuredMs([&] {
                 const SalesStatistics::Statement totals = SalesStatistics::customerTotalsStatement(period);
                 return bool(model.load(db, totals.sql, totals.args));
             }),
             bestAnchorMs(path, [&](Plan plan) {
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
        const double hover = measuredMs([&] {
            return SalesStatistics::hoverPeriodText(db, customId, period).isFound()
                && model.load(db, SalesStatistics::customerGoodsStatement(customId, period).sql,
                              SalesStatistics::customerGoodsStatement(customId, period).args);
        });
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
        line("hover of one customer", hover, anchorMs(path, hoverAnchor));
        const bool quickHover = hover >= 0 && hover < 16;
        over += !quickHover;
        std::printf("%-34s %s\n", "  hover under 16 ms", quickHover ? "yes" : "NO");
    }

    SaleLineQuery::Filter june;
    june.begin = QDate(2025, 6, 1);
    june.end = QDate(2025, 6, 30);
    const std::pair<const char *, SaleLineQuery::Filter> lineCases[] = {{"sale lines, opening", {}},
                                                                        {"sale lines, June 2025", june}};
    for (const auto &[name, filter] : lineCases) {
        const SaleLineQuery::Statement statement = SaleLineQuery::linesStatement(filter);
        int rows = 0;
        const double measured = measuredMs([&] {
            rows = model.load(db, statement.sql, statement.args) ? model.rowCount() : -1;
            return rows >= 0;
        });
        const double anchor = anchorMs(path, {inlined(statement) + QLatin1Char(';')}, true);
        over += !BenchSupport::report(qPrintable(QStringLiteral("%1 (%2 rows)").arg(QLatin1String(name)).arg(rows)), measured,
                                      anchor, rowsTarget);
    }
    db = QSqlDatabase();
    Database::closeAll();
    if (over > 0)
        std::printf("%d line(s) missed the target\n", over);
    return over;
}

} // namespace
