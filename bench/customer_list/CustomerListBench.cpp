// Time and peak memory of the customer list's heavy steps on a filled database:
//   opening (every customer with its category), a category click (a branch of the tree),
//   the carrier fill over every row, and the slow workbook export of every column; the search
//   window's opening tree counts and a three-box search;
// with their yardsticks: the sqlite3 program reading the same rows to /dev/null, and
// libxlsxwriter writing the same cells in a bare loop.
//
//   customer_list_bench [customers [categories]]   (default 50000 and 200)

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

long peakKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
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

QList<int> fill(QSqlDatabase db, int customers, int categories)
{
    QRandomGenerator random(20261212);
    QList<int> ids;
    SqlTransaction transaction(db);
    Sql::exec(db, QStringLiteral("DELETE FROM S_ClassType"));
    for (int i = 0; i < categories; ++i) {
        // A tree ten wide at the top, each category under an earlier one after that.
        const int parent = i < 10 ? 0 : ids.at(int(random.bounded(quint32(ids.size()))));
        ids << CategoryStore::add(db, QStringLiteral("目录%1").arg(i), parent).lastInsertId.toInt();
    }
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO S_CustomInfo (NodeId, CustomName, mobileNo, ContactTel, PersonId, fee, "
                                  "CustomCompany, CompanyAddress, alarmDate, MyDbField3) VALUES (?,?,?,?,?,?,?,?,?,?)"));
    for (int i = 0; i < customers; ++i) {
        insert.addBindValue(ids.at(int(random.bounded(quint32(ids.size())))));
        insert.addBindValue(QStringLiteral("客户%1").arg(i));
        insert.addBindValue(QStringLiteral("13") + digits(random, 9));
        insert.addBindValue(QStringLiteral("0411-") + digits(random, 8));
        insert.addBindValue(digits(random, 18));
        insert.addBindValue(double(random.bounded(100000)) / 100);
        insert.addBindValue(QStringLiteral("大连某某科技有限公司"));
        insert.addBindValue(QStringLiteral("大连市中山区人民路%1号").arg(i % 999));
        insert.addBindValue(QStringLiteral("2026-%1-01 00:00:00").arg(1 + i % 12, 2, 10, QLatin1Char('0')));
        insert.addBindValue(i % 10 ? QString() : QStringLiteral("\"%1\",").arg(ids.first()));
        if (!insert.exec()) {
            std::fprintf(stderr, "insert failed\n");
            return {};
        }
    }
    transaction.commit();
    return ids;
}

double ms(QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The same cells as the slow export, written straight from the model's text.
double bareWorkbook(const RecordTableModel &model, const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    lxw_workbook *book = workbook_new(path.toUtf8().constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "客户资料");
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
    workbook_close(book);
    return ms(timer);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int customers = argc > 1 ? QByteArray(argv[1]).toInt() : 50000;
    const int categories = argc > 2 ? QByteArray(argv[2]).toInt() : 200;
    QTemporaryDir folder;
    qputenv("TAVOLI_HOME", folder.path().toUtf8());
    QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), folder.filePath(QStringLiteral("RovirUVU.mdb")));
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
    std::printf("%-34s %10s\n", "step", "ms");

    const CustomerFilter all = CustomerFilter::all();
    QProcess sqlite;
    sqlite.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    sqlite.start(QStringLiteral("sqlite3"), {folder.filePath(QStringLiteral("RovirUVU.mdb")),
                                             QStringLiteral("SELECT S_ClassType.NodeName, S_CustomInfo.* FROM S_CustomInfo "
                                                            "JOIN S_ClassType ON S_CustomInfo.NodeId = S_ClassType.ClassId")});
    sqlite.waitForFinished(-1);
    std::printf("%-34s %10.0f\n", "sqlite3 program, same rows", ms(timer));

    RecordTableModel model;
    model.setColumns(CustomerList::columns());
    model.setKeyField(QStringLiteral("CustomId"));
    timer.restart();
    model.load(db, all.listStatement(), all.args());
    const auto repeat = CustomerList::repeatIds(db);
    std::printf("%-34s %10.0f   (%d rows, %d repeated, peak %.0f MiB)\n", "opening", ms(timer), model.rowCount(),
                int(repeat.value().size()), double(peakKib()) / 1024);

    CategoryTreeModel tree;
    tree.reload(db);
    timer.restart();
    const CustomerFilter branch = CustomerFilter::category(ids.first(), tree.withDescendants(ids.first()));
    RecordTableModel clicked;
    clicked.setColumns(CustomerList::columns());
    clicked.load(db, branch.listStatement(), branch.args());
    std::printf("%-34s %10.0f   (%d rows)\n", "category click", ms(timer), clicked.rowCount());

    // The search window: tree counts against one bare GROUP BY, the search against its own rows.
    timer.restart();
    Sql::rows(db, QStringLiteral("SELECT NodeId, count(NodeId) FROM S_CustomInfo GROUP BY NodeId"));
    const double groupBy = ms(timer);
    timer.restart();
    const auto totals = CustomerSearch::categoryTotals(db, tree);
    std::printf("%-34s %10.0f   (anchor GROUP BY %.1f ms, %d categories)\n", "search window tree counts", ms(timer),
                groupBy, int(totals.value().size()));
    CustomerSearchBoxes boxes;
    boxes.phone = QStringLiteral("139");
    boxes.companyAddress = QStringLiteral("人民路1");
    boxes.name = QStringLiteral("客户1");
    QHash<int, QString> names;
    for (int id : tree.idsInTreeOrder())
        names.insert(id, tree.nameOf(id));
    const CustomerFilter searched = CustomerFilter::all().searched(boxes, names);
    timer.restart();
    Sql::rows(db, searched.listStatement(), searched.args());
    const double bareSearch = ms(timer);
    timer.restart();
    RecordTableModel found;
    found.setColumns(CustomerList::columns());
    found.load(db, searched.listStatement(), searched.args());
    std::printf("%-34s %10.0f   (anchor Sql::rows %.1f ms, %d rows)\n", "three-box search", ms(timer), bareSearch,
                found.rowCount());

    timer.restart();
    QList<CustomerCarrier::Row> rows;
    rows.reserve(model.rowCount());
    for (int r = 0; r < model.rowCount(); ++r)
        rows.append({model.value(r, QStringLiteral("CustomId")).toInt(), model.value(r, QStringLiteral("mobileNo")).toString(),
                     model.value(r, QStringLiteral("MobileType")).toString()});
    const SqlResult filled = CustomerCarrier::fill(db, rows);
    model.reload();
    std::printf("%-34s %10.0f   (%d written)\n", "carrier fill", ms(timer), filled.rowsAffected);

    const double bare = bareWorkbook(model, folder.filePath(QStringLiteral("bare.xlsx")));
    std::printf("%-34s %10.0f\n", "libxlsxwriter bare loop", bare);
    timer.restart();
    const GridExporter::Result written = GridExporter::write(model, model.columns(), GridExporter::Kind::Workbook,
                                                             folder.filePath(QStringLiteral("slow.xlsx")),
                                                             QStringLiteral("客户资料"));
    std::printf("%-34s %10.0f   (%s)\n", "slow export", ms(timer), written.ok ? "ok" : qPrintable(written.error));
    std::printf("peak memory %.0f MiB\n", double(peakKib()) / 1024);
    return 0;
}
