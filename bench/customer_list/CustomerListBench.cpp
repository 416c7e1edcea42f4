// Time and peak memory of the customer list's heavy steps on a filled database:
//   opening (every customer with its category), a category click (a branch of the tree),
//   the carrier fill over every row, and the slow workbook export of every column; the search
//   window's opening tree counts and a three-box search;
// with their yardsticks: the sqlite3 program reading the same rows to /dev/null, and
// libxlsxwriter writing the same cells in a bare loop. Each step runs in turns with its
// yardstick, in rounds (wall time: the yardsticks are a program of their own and a file written),
// and the median of the rounds' ratios is printed; no step has a target here.
//
//   customer_list_bench [customers [categories [rounds]]]   (default 50000 and 200)

#include "../BenchSupport.h"

#include "common/AppPaths.h"
#include "core/Database.h"
#include "core/GridExporter.h"
#include "core/RecordTableModel.h"
#include "core/Sql.h"
#include "core/TDM_ADOConn.h"
#include "customers/CategoryTree.h"
#include "customers/CustomerCarrier.h"
#include "customers/CustomerFilter.h"
#include "customers/CustomerList.h"
#include "customers/CustomerSearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>

namespace {

// Takes the VmHWM line of /proc/self/status, the highest resident size of this process in KiB. It
// only rises, so a later call also covers every earlier step, and memory used by a child process
// is not in it. Returns 0 when the file cannot be opened or has no such line.
long peakKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // Files under /proc report a size of 0, so the text is read whole and split instead of being
    // read up to its size.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

QString digits(QRandomGenerator &random, int count)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += QChar(u'0' + random.bounded(10));
    return out;
}

// Fills the categories, then the customers, and returns the category ids in the order they were
// added. The fixed seed gives the same rows on every run with the same counts; adding, dropping or
// moving a random draw shifts every value drawn after it. An empty list tells main that an insert
// failed.
QList<int> fill(QSqlDatabase db, int customers, int categories)
{
    QRandomGenerator random(20261212);
    QList<int> ids;
    // One transaction spans all the inserts, which spares SQLite a commit for each row. The
    // sqlite3 program reads the file over a connection of its own, so it sees these rows only
    // after the commit below.
    SqlTransaction transaction(db);
    Sql::exec(db, QStringLiteral("DELETE FROM S_ClassType"));
    for (int i = 0; i < categories; ++i) {
        // A tree ten wide at the top, each category under an earlier one after that.
        const int parent = i < 10 ? 0 : ids.at(int(random.bounded(quint32(ids.size()))));
        // Parent 0 puts a category at the top. From the eleventh on, the parent is drawn from ids
        // already stored, so the tree cannot hold a loop. The new id comes from the database,
        // since later categories and the customers refer to it.
        ids << CategoryStore::add(db, QStringLiteral("目录%1").arg(i), parent).lastInsertId.toInt();
    }
    // Prepared once and run for each customer. The ten values are bound by position, so their
    // order must follow the column list.
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO S_CustomInfo (NodeId, CustomName, mobileNo, ContactTel, PersonId, fee, "
                                  "CustomCompany, CompanyAddress, alarmDate, MyDbField3) VALUES (?,?,?,?,?,?,?,?,?,?)"));
    for (int i = 0; i < customers; ++i) {
        insert.addBindValue(ids.at(int(random.bounded(quint32(ids.size())))));
        insert.addBindValue(QStringLiteral("客户%1").arg(i));
        insert.addBindValue(QStringLiteral("13") + digits(random, 9));
        insert.addBindValue(QStringLiteral("0411-") + digits(random, 8));
        insert.addBindValue(digits(random, 18));
        // Gives fees from 0.00 to 999.99.
        insert.addBindValue(double(random.bounded(100000)) / 100);
        insert.addBindValue(QStringLiteral("大连某某科技有限公司"));
        // House numbers run from 0 to 998. Of these, 111 begin with 1 (1, 10 to 19, 100 to 199),
        // the start of the address text used in the three-box search.
        insert.addBindValue(QStringLiteral("大连市中山区人民路%1号").arg(i % 999));
        // The month is padded to two digits and wraps after twelve: customer 0 gets 01, customer
        // 11 gets 12, customer 12 gets 01 again.
        insert.addBindValue(QStringLiteral("2026-%1-01 00:00:00").arg(1 + i % 12, 2, 10, QLatin1Char('0')));
        // Customers 0, 10, 20 and so on get the first category's id in quotes with a comma after
        // it, for example "7", for id 7; the others get a null string. It is the same category
        // that the category click opens.
        insert.addBindValue(i % 10 ? QString() : QStringLiteral("\"%1\",").arg(ids.first()));
        if (!insert.exec()) {
            std::fprintf(stderr, "insert failed\n");
            return {};
        }
    }
    transaction.commit();
    return ids;
}

// The same cells as the slow export, written straight from the model's text.
bool bareWorkbook(const RecordTableModel &model, const QString &path)
{
    lxw_workbook *book = workbook_new(path.toUtf8().constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "客户资料");
    // The titles take sheet row 0, so model row r lands in sheet row r + 1.
    for (int c = 0; c < model.columnCount(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), model.column(c).title.toUtf8().constData(), nullptr);
    for (int r = 0; r < model.rowCount(); ++r) {
        for (int c = 0; c < model.columnCount(); ++c) {
            const QVariant value = model.value(r, model.column(c).field);
            if (value.isNull())
                continue;
            if (model.column(c).isNumeric())
                worksheet_write_number(sheet, lxw_row_t(r + 1), lxw_col_t(c), value.toDouble(), nullptr);
            else
                worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c), value.toString().toUtf8().constData(), nullptr);
        }
    }
    // Closing is what assembles the file and writes it to disk, so it belongs to the measured
    // time. It also frees the book, which must not be used afterwards.
    return workbook_close(book) == LXW_NO_ERROR;
}

} // namespace

// The steps depend on their order: the opening leaves its rows in the model that the carrier fill
// and the export work on, and the tree loaded for the category click also serves the search steps.
// An exit code of 1 means that the database or its filling failed.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int customers = argc > 1 ? QByteArray(argv[1]).toInt() : 50000;
    const int categories = argc > 2 ? QByteArray(argv[2]).toInt() : 200;
    QTemporaryDir folder;
    // The environment and the database copy must be in place before DataModuleCreate() runs. All
    // files of the run lie in the temporary folder, which is removed when main returns.
    qputenv("TAVOLI_HOME", folder.path().toUtf8());
    QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), folder.filePath(QStringLiteral("RovirUVU.mdb")));
    // QFile::copy carries the source's permissions over, so a copy of a read-only file could not
    // be written to.
    QFile(folder.filePath(QStringLiteral("RovirUVU.mdb"))).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!DM_ADOConn().DataModuleCreate().ok) {
        std::fprintf(stderr, "no database\n");
        return 1;
    }
    QSqlDatabase db = Database::connection();
    const QList<int> ids = fill(db, customers, categories);
    if (ids.isEmpty())
        return 1;
    std::printf("%d customers in %d categories\n", customers, categories);
    const int rounds = BenchSupport::roundsArgument(argc, argv, 3, 5);
    using BenchSupport::wallMs;
    BenchSupport::printHeading();

    const CustomerFilter all = CustomerFilter::all();
    // Each call starts a new process, so its start and the opening of the database count in the
    // yardstick. The -1 lifts the default limit of 30 seconds on waiting, which a large table
    // might exceed. A program that cannot be started makes the step fail.
    const auto sqliteProgram = [&] {
        return wallMs([&] {
            QProcess sqlite;
            sqlite.setStandardOutputFile(QProcess::nullDevice());
            sqlite.start(QStringLiteral("sqlite3"), {folder.filePath(QStringLiteral("RovirUVU.mdb")),
                                                     QStringLiteral("SELECT S_ClassType.NodeName, S_CustomInfo.* FROM S_CustomInfo "
                                                                    "JOIN S_ClassType ON S_CustomInfo.NodeId = S_ClassType.ClassId")});
            return sqlite.waitForFinished(-1) && sqlite.exitCode() == 0;
        });
    };
    RecordTableModel model;
    model.setColumns(CustomerList::columns());
    model.setKeyField(QStringLiteral("CustomId"));
    int repeated = 0;
    // Each round loads the same model again, and the last load stays in it for the later steps.
    // The lookup of repeated ids is timed as part of the opening, though the yardstick's query has
    // no counterpart for it.
    const BenchSupport::Judged opening = BenchSupport::paired(
        rounds,
        [&] {
            return wallMs([&] {
                const bool loaded = bool(model.load(db, all.listStatement(), all.args()));
                repeated = int(CustomerList::repeatIds(db).value().size());
                return loaded;
            });
        },
        sqliteProgram);
    BenchSupport::judge(QStringLiteral("opening / sqlite3 program"), opening, 0);
    std::printf("  %d rows, %d repeated, peak %.0f MiB\n", model.rowCount(), repeated, double(peakKib()) / 1024);

    CategoryTreeModel tree;
    tree.reload(db);
    int clickedRows = 0;
    QList<double> clicks;
    for (int round = 0; round < rounds; ++round) {
        // There is no yardstick here, so the median of the plain wall times is printed, not a
        // ratio. Collecting the descendants and building the filter are inside the timing, and a
        // new model each round leaves the full list in the other one untouched.
        clicks << wallMs([&] {
            const CustomerFilter branch = CustomerFilter::category(ids.first(), tree.withDescendants(ids.first()));
            RecordTableModel clicked;
            clicked.setColumns(CustomerList::columns());
            const bool loaded = bool(clicked.load(db, branch.listStatement(), branch.args()));
            clickedRows = clicked.rowCount();
            return loaded;
        });
    }
    std::printf("%-40s %10.3f   (%d rows)\n", "category click", BenchSupport::median(clicks), clickedRows);

    // The search window: tree counts against one bare GROUP BY, the search against its own rows.
    int categoryCount = 0;
    // Both sides must return at least one row to succeed, so an empty result is not taken for a
    // fast one.
    const BenchSupport::Judged counts = BenchSupport::paired(
        rounds,
        [&] {
            return wallMs([&] {
                const auto totals = CustomerSearch::categoryTotals(db, tree);
                categoryCount = int(totals.value().size());
                return categoryCount > 0;
            });
        },
        [&] {
            return wallMs([&] {
                return !Sql::rows(db, QStringLiteral("SELECT NodeId, count(NodeId) FROM S_CustomInfo GROUP BY NodeId")).isEmpty();
            });
        });
    BenchSupport::judge(QStringLiteral("search window tree counts / GROUP BY"), counts, 0);
    std::printf("  %d categories\n", categoryCount);
    CustomerSearchBoxes boxes;
    boxes.phone = QStringLiteral("139");
    boxes.companyAddress = QStringLiteral("人民路1");
    // With the default 50000 customers, 11,111 names begin with this text: number 1, 10 to 19, 100
    // to 199, 1000 to 1999 and 10000 to 19999.
    boxes.name = QStringLiteral("客户1");
    QHash<int, QString> names;
    for (int id : tree.idsInTreeOrder())
        names.insert(id, tree.nameOf(id));
    // Built once and outside the timing, so both sides run the same statement with the same
    // arguments and the ratio shows what loading into the model costs beyond fetching the rows.
    const CustomerFilter searched = CustomerFilter::all().searched(boxes, names);
    int foundRows = 0;
    const BenchSupport::Judged search = BenchSupport::paired(
        rounds,
        [&] {
            return wallMs([&] {
                RecordTableModel found;
                found.setColumns(CustomerList::columns());
                const bool loaded = bool(found.load(db, searched.listStatement(), searched.args()));
                foundRows = found.rowCount();
                return loaded;
            });
        },
        [&] {
            return wallMs([&] {
                QString error;
                Sql::rows(db, searched.listStatement(), searched.args(), &error);
                // Success is judged by the error text and not by the rows, since a search that
                // finds nothing is still a valid one.
                return error.isEmpty();
            });
        });
    BenchSupport::judge(QStringLiteral("three-box search / Sql::rows"), search, 0);
    std::printf("  %d rows\n", foundRows);

    // Written once: the carrier of every row, as the window fills it.
    QElapsedTimer timer;
    // The time covers gathering the rows from the model, writing them and reloading.
    timer.start();
    QList<CustomerCarrier::Row> rows;
    rows.reserve(model.rowCount());
    for (int r = 0; r < model.rowCount(); ++r)
        rows.append({model.value(r, QStringLiteral("CustomId")).toInt(), model.value(r, QStringLiteral("mobileNo")).toString(),
                     model.value(r, QStringLiteral("MobileType")).toString()});
    const SqlResult filled = CustomerCarrier::fill(db, rows);
    // The export below takes its cells from the model, so it is reloaded to hold what the fill has
    // just written.
    model.reload();
    std::printf("%-40s %10.3f   (%d written)\n", "carrier fill", double(timer.nsecsElapsed()) / 1e6, filled.rowsAffected);

    QString exportError;
    const BenchSupport::Judged exported = BenchSupport::paired(
        rounds,
        [&] {
            return wallMs([&] {
                const GridExporter::Result written = GridExporter::write(model, model.columns(), GridExporter::Kind::Workbook,
                                                                         folder.filePath(QStringLiteral("slow.xlsx")),
                                                                         QStringLiteral("客户资料"));
                // Kept outside the lambda so that the reason can be printed after the rounds; each
                // round overwrites it, so it tells of the last one.
                exportError = written.error;
                return written.ok;
            });
        },
        [&] { return wallMs([&] { return bareWorkbook(model, folder.filePath(QStringLiteral("bare.xlsx"))); }); });
    BenchSupport::judge(QStringLiteral("slow export / libxlsxwriter bare loop"), exported, 0);
    if (!exported.measured())
        std::printf("  %s\n", qPrintable(exportError));
    // Covers the whole run, the filling of the database and both workbook writers included.
    std::printf("peak memory %.0f MiB\n", double(peakKib()) / 1024);
    return 0;
}
