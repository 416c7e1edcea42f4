// Time and peak memory of reading every customer: RecordTableModel, QSqlQueryModel fetched to
// the end, and the sqlite3 command-line program. Each reader runs in a child process of its
// own, so one's memory does not hide another's. A round runs each reader once, in turns, the
// order reversed in every other round; the ratio of each model's load to the sqlite3 program's
// wall time is taken in its round, and the median of the rounds' ratios printed.
//
//   grid_bench [customers [folder [rounds]]]   fill a database and compare (default 100000;
//                                              the database stays in folder when one is given)
//   grid_bench read <mode> <database>   one reader (used by the comparison)

#include "../BenchSupport.h"

#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/Sql.h"
#include "core/TDM_ADOConn.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// The model readers and the sqlite3 program all run this same text, so their times compare the
// same work.
const QString statement = QStringLiteral("select * from S_CustomInfo");

// Takes the peak resident size in KiB from the kernel's own status text: a line "VmHWM:   20480
// kB" loses its label, is trimmed and split, and gives 20480. The result is 0 when the process is
// gone or has already ended and only waits to be reaped, so callers must combine readings with max
// and not trust the last one.
long peakKib(const QString &process = QStringLiteral("self"))
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// The list must not be empty: there is no element to return for it.
QString pick(QRandomGenerator &random, const QStringList &from)
{
    return from.at(int(random.bounded(quint32(from.size()))));
}

// Built as text, one digit at a time, so leading zeros survive in phone numbers, postcodes and
// ids.
QString digits(QRandomGenerator &random, int count)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += QChar(u'0' + random.bounded(10));
    return out;
}

// The years run from firstYear up to but not including firstYear + years: day(random, 2015, 9)
// gives 2015 to 2023. The day stops at 28, so the date is valid in any month, February included.
// Month and day are padded to two digits, which keeps text order the same as date order.
QString day(QRandomGenerator &random, int firstYear, int years)
{
    return QStringLiteral("%1-%2-%3 00:00:00")
        .arg(firstYear + int(random.bounded(years)))
        .arg(1 + random.bounded(12), 2, 10, QLatin1Char('0'))
        .arg(1 + random.bounded(28), 2, 10, QLatin1Char('0'));
}

bool fill(int customers)
{
    const QStringList surnames = QStringLiteral("王 李 张 刘 陈 杨 黄 赵 吴 周 徐 孙 马 朱 胡 郭 何 高 林 罗").split(u' ');
    const QStringList given = QStringLiteral("伟 芳 娜 秀英 敏 静 丽 强 磊 军 洋 勇 艳 杰 娟 涛 明 超 秀兰 霞").split(u' ');
    const QStringList provinces = QStringLiteral("广东 浙江 江苏 山东 河南 四川 湖北 福建").split(u' ');
    const QStringList cities = QStringLiteral("广州 深圳 杭州 宁波 南京 苏州 济南 郑州 成都 武汉 福州 厦门").split(u' ');
    const QStringList types = QStringLiteral("普通客户 VIP客户 潜在客户 合作伙伴").split(u' ');
    const QStringList carriers = QStringLiteral("移动 联通 电信").split(u' ');
    // The fixed seed gives the same customers on each run, so results of separate runs can be
    // compared.
    QRandomGenerator random(20240601);

    QSqlDatabase db = Database::connection();
    // One transaction around all the inserts. Without it SQLite would commit each row by itself
    // and the filling would take far longer.
    SqlTransaction transaction(db);
    QSqlQuery insert(db);
    // Prepared once and run for each customer. The placeholders are positional, so the column list
    // here and the value list in the loop must keep the same order and length.
    insert.prepare(QStringLiteral(
        "insert into S_CustomInfo (NodeId, CustomCompany, CustomName, CustomSex, CustomPart, CustomPosition, mobileNo, "
        "MobileType, ContactTel, CompanyAddress, postCode, CustomProvince, CustomCity, ContactEmail, customType, curDate, "
        "beginDate, endDate, fee, CustomNo, CustomBirth, PersonId, CustomWork, CustomAge, customMemo, AlarmContent, "
        "alarmDate, totalPoint, NowPoint, RemainMoney, RemainCount, LastSmsDate) "
        "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    for (int i = 0; i < customers; ++i) {
        // Chosen before the row is built because the company name, the address and the city column
        // all use it and must agree.
        const QString city = pick(random, cities);
        // One value per column, in the order of the insert. The customer number is padded to six
        // digits (i = 42 gives K000042), and about one customer in four gets a memo, the rest an
        // empty one.
        const QVariantList values = {
            1,
            city + pick(random, given) + QStringLiteral("科技有限公司"),
            pick(random, surnames) + pick(random, given),
            random.bounded(2) ? QStringLiteral("男") : QStringLiteral("女"),
            QStringLiteral("销售部"),
            QStringLiteral("经理"),
            QStringLiteral("13") + digits(random, 9),
            pick(random, carriers),
            QStringLiteral("0") + digits(random, 3) + QLatin1Char('-') + digits(random, 8),
            city + QStringLiteral("市人民路") + QString::number(random.bounded(999)) + QStringLiteral("号"),
            digits(random, 6),
            pick(random, provinces),
            city,
            QStringLiteral("user%1@example.com").arg(i),
            pick(random, types),
            day(random, 2015, 9),
            day(random, 2020, 4),
            day(random, 2024, 4),
            double(random.bounded(100000)) / 100,
            QStringLiteral("K%1").arg(i, 6, 10, QLatin1Char('0')),
            day(random, 1960, 40),
            digits(random, 18),
            pick(random, surnames) + pick(random, given),
            QString::number(20 + random.bounded(50)),
            random.bounded(4) ? QString() : QStringLiteral("老客户，每月回访一次"),
            QStringLiteral("金卡"),
            day(random, 2023, 2),
            double(random.bounded(1000000)) / 100,
            double(random.bounded(100000)) / 100,
            double(random.bounded(500000)) / 100,
            int(random.bounded(20)),
            day(random, 2023, 2),
        };
        // Positional binding starts again from the first placeholder after each exec, so the
        // statement is reused without clearing it.
        for (const QVariant &value : values)
            insert.addBindValue(value);
        if (!insert.exec()) {
            std::fprintf(stderr, "insert: %s\n", qPrintable(insert.lastError().text()));
            return false;
        }
    }
    return transaction.commit();
}

// One reader in this process; prints "milliseconds rows".
int readOnce(const QString &mode, const QString &path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    db.setDatabaseName(path);
    if (!db.open())
        return 1;
    // Started after the database is open, so the load time leaves out process start and opening.
    // Those appear only in the wall time the parent measures.
    QElapsedTimer timer;
    timer.start();
    qint64 rows = 0;
    // Stays -1 for the modes that do not sort, which keeps the number of printed fields the same.
    qint64 sortMs = -1;
    if (mode == QLatin1String("records")) {
        RecordTableModel model;
        if (!model.load(db, statement))
            return 1;
        rows = model.rowCount();
        // Taken before the sort, so that sorting is reported as a figure of its own and does not
        // count as loading.
        const qint64 loaded = timer.elapsed();
        QElapsedTimer sortTimer;
        sortTimer.start();
        model.sort(3); // CustomName, pinyin order
        sortMs = sortTimer.elapsed();
        // The parent splits this line at the spaces and picks fields by position: load time 0,
        // rows 1, sort time 2, peak KiB 3. A change of order here must be made in main too.
        std::printf("%lld %lld %lld %ld\n", loaded, rows, sortMs, peakKib());
        return 0;
    }
    // Any other mode, such as "baseline", matches neither branch and does no reading. Its peak is
    // that of a process which has merely opened the database.
    if (mode == QLatin1String("querymodel")) {
        QSqlQueryModel model;
        model.setQuery(statement, db);
        // QSqlQueryModel fetches SQLite rows in batches, so without this loop only the first batch
        // would be timed and counted.
        while (model.canFetchMore())
            model.fetchMore();
        rows = model.rowCount();
    }
    // The query model is already destroyed here, but the peak is a high-water mark and still
    // includes it.
    std::printf("%lld %lld %lld %ld\n", timer.elapsed(), rows, sortMs, peakKib());
    return 0;
}

// What one child process cost. It stays all zero and empty when the program could not be started,
// and out is also empty when the output went to /dev/null.
struct Run {
    double wallMs = 0;
    long peakKib = 0;
    QByteArray out;
};

// Runs a program with its output to a file (or /dev/null), returning wall time and peak memory.
Run spawn(const QStringList &arguments, const QString &outputFile)
{
    // Owns the argument text that argv points into, so it must outlive the spawn call. The
    // pointers are taken in a second loop, once the vector has stopped growing.
    std::vector<QByteArray> bytes;
    for (const QString &a : arguments)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    // The spawned program finds the end of its arguments by this null pointer.
    argv.push_back(nullptr);

    const QByteArray out = outputFile.toLocal8Bit();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is redirected; errors of the child still reach the terminal. O_TRUNC
    // clears what the previous run left in the same file.
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    Run run;
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    // Looks the program up in PATH when the name has no slash, as with sqlite3; this program
    // itself is given by its full path. Failure comes back as a nonzero return value.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        return run;
    }
    // The rusage peak of a spawned child still counts this process's memory from before the
    // exec, so sample the child's own high-water mark while it runs.
    int status = 0;
    long sampled = 0;
    // WNOHANG returns 0 while the child runs, so each turn takes a sample and sleeps about a
    // millisecond. Growth in the last moment before the exit can be missed, and the wall time can
    // run over by about one sleep.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        sampled = std::max(sampled, peakKib(QString::number(pid)));
        usleep(1000);
    }
    run.wallMs = double(timer.nsecsElapsed()) / 1e6;
    run.peakKib = sampled;
    posix_spawn_file_actions_destroy(&actions);
    QFile file(outputFile);
    // Read only after the child has ended, when its output is complete.
    if (outputFile != QLatin1String("/dev/null") && file.open(QIODevice::ReadOnly))
        run.out = file.readAll();
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The child's way in. It returns before the code below, which would delete and refill the
    // database being read.
    if (args.size() == 4 && args.at(1) == QLatin1String("read"))
        return readOnce(args.at(2), args.at(3));

    const int customers = args.size() > 1 ? args.at(1).toInt() : 100000;
    QTemporaryDir temporary;
    const QDir folder(args.size() > 2 ? args.at(2) : temporary.path());
    qputenv("TAVOLI_HOME", folder.absolutePath().toUtf8());
    const QString path = folder.filePath(QStringLiteral("RovirUVU.mdb"));
    // QFile::copy does not overwrite, so a database left in the folder by an earlier run has to go
    // first.
    QFile::remove(path);
    if (!QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), path)) {
        std::fprintf(stderr, "no template at %s\n", TAVOLI_PROGRAM_DIR "/RovirUVU.emp");
        return 1;
    }
    // The copy takes over the template's permissions, which may be read-only, and the filling
    // needs to write.
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!DM_ADOConn().DataModuleCreate().ok) {
        std::fprintf(stderr, "cannot open the database\n");
        return 1;
    }
    QElapsedTimer fillTimer;
    fillTimer.start();
    if (!fill(customers))
        return 1;
    const int columns = int(Sql::rows(QStringLiteral("select * from pragma_table_info('S_CustomInfo')")).size());
    // Moves the write-ahead log into the database file and empties it, so the size printed below
    // covers all rows and the readers find them in one file.
    Sql::exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    // Closed before any child starts, so this process holds no connection during the measurements.
    Database::closeAll();
    std::printf("%d customers, %d columns, filled in %lld ms, file %.1f MiB\n", customers, columns, fillTimer.elapsed(),
                double(QFile(path).size()) / 1048576.0);

    const QString self = QCoreApplication::applicationFilePath();
    const QString outFile = folder.filePath(QStringLiteral("out.txt"));
    const int rounds = BenchSupport::roundsArgument(argc, argv, 3, 5);
    spawn({QStringLiteral("sqlite3"), path, statement}, QStringLiteral("/dev/null")); // warm the page cache

    struct Reader {
        Reader(const QString &name, const QString &mode) : name(name), mode(mode) {}
        QString name;
        QString mode; // empty: the sqlite3 program
        // One entry per round, so the index is the round number. load and sort stay empty for the
        // sqlite3 program, which reports no times of its own.
        QList<double> wall, load, sort;
        long peak = 0;
    };
    // The order matters below: entry 0 gives the base memory, entry 1 is the sqlite3 program used
    // as yardstick, and entries from 2 on are the models judged against it.
    QList<Reader> readers{Reader(QStringLiteral("process start, database open"), QStringLiteral("baseline")),
                          Reader(QStringLiteral("sqlite3 CLI to /dev/null"), QString()),
                          Reader(QStringLiteral("QSqlQueryModel fetched to end"), QStringLiteral("querymodel")),
                          Reader(QStringLiteral("RecordTableModel"), QStringLiteral("records"))};
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < readers.size(); ++i) {
            // In a reversed round i = 0 picks the last of the four readers, index 3, and i = 3
            // picks index 0.
            Reader &reader = readers[BenchSupport::anchorFirst(round) ? int(readers.size()) - 1 - i : i];
            if (reader.mode.isEmpty()) {
                const Run run = spawn({QStringLiteral("sqlite3"), path, statement}, QStringLiteral("/dev/null"));
                reader.wall << run.wallMs;
                reader.peak = std::max(reader.peak, run.peakKib);
                continue;
            }
            const Run run = spawn({self, QStringLiteral("read"), reader.mode, path}, outFile);
            // For example "812 100000 95 215040" gives load 812, sort 95 and peak 215040. value()
            // yields an empty entry, and so 0, where a failed reader printed nothing.
            const QList<QByteArray> parts = run.out.trimmed().split(' ');
            reader.wall << run.wallMs;
            reader.load << parts.value(0).toDouble();
            reader.sort << parts.value(2).toDouble();
            // The child's own figure is read just before it exits and covers growth that the
            // sampling may have missed.
            reader.peak = std::max(reader.peak, std::max(run.peakKib, parts.value(3).toLong()));
        }
    }
    using BenchSupport::median;
    std::printf("%-32s %10s %10s %10s %12s %10s\n", "reader", "wall ms", "load ms", "peak MiB", "over base MiB", "sort ms");
    const long basePeak = readers.at(0).peak;
    for (const Reader &reader : readers) {
        // Load time and memory over the base are shown only for the models: the baseline loads
        // nothing and the sqlite3 program does not report.
        const bool model = !reader.mode.isEmpty() && reader.mode != QLatin1String("baseline");
        // Peaks are in KiB and shown in MiB: a peak of 215040 over a base of 20480 prints 210.0
        // and 190.0.
        std::printf("%-32s %10.0f %10s %10.1f %12s %10s\n", qPrintable(reader.name), median(reader.wall),
                    model ? qPrintable(QString::number(median(reader.load), 'f', 0)) : "-", double(reader.peak) / 1024,
                    model ? qPrintable(QString::number(double(reader.peak - basePeak) / 1024, 'f', 1)) : "-",
                    reader.mode == QLatin1String("records") ? qPrintable(QString::number(median(reader.sort))) : "-");
    }
    BenchSupport::printHeading();
    for (const Reader &reader : readers.mid(2)) {
        BenchSupport::Pairs againstCli;
        // Pairs values of the same round, so a slow spell of the machine affects both sides. The
        // model's load excludes process start, while the wall time of the sqlite3 program includes
        // it.
        for (int round = 0; round < rounds; ++round)
            againstCli.add(reader.load.at(round), readers.at(1).wall.at(round));
        BenchSupport::judge(reader.name + QStringLiteral(": load / CLI"), againstCli.judged(), 0);
    }
    return 0;
}
