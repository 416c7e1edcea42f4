// Time of the call log's list on a filled database: every call with its customer, newest first,
// read into the grid's model; the anchor is the same statement stepped by SQLite in the same
// process, each column's value taken and let go. Both run in turns, in rounds (CPU time: the work
// is in memory); the median of the rounds' ratios counts. Target: within 2x, as for the sale
// lines read into a grid. The anchor was once the calls alone read into the model: the line then
// measured the join's work inside SQLite, which both must do, more than ours.
//
//   call_log_bench [calls [customers [rounds]]]   (default 100000 and 20000)

#include "../BenchDatabase.h"
#include "../BenchSupport.h"

#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/Sql.h"
#include "devices/CallLog.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <cstdio>
#include <functional>

namespace {

bool fill(QSqlDatabase db, int calls, int customers)
{
    QRandomGenerator random(20261213);
    SqlTransaction transaction(db);
    const QList<int> ids = BenchSupport::addCustomers(db, customers, random);
    if (ids.isEmpty())
        return false;
    static const QStringList directions{QStringLiteral("座机来电"), QStringLiteral("手机来电"), QStringLiteral("座机去电"),
                                        QStringLiteral("手机去电"), QStringLiteral("未接手机来电")};
    QSqlQuery call(db);
    call.prepare(QStringLiteral("INSERT INTO S_TelRecord (CustomId, userDefField1, userDefField2, userDefField5, "
                                "UserDefField10, RecordTime, FileName, UserDefField7) VALUES (?,?,?,?,?,?,?,?)"));
    const QDateTime first(QDate(2025, 1, 1), QTime(0, 0));
    for (int i = 0; i < calls; ++i) {
        // A quarter of the callers are no customers.
        call.addBindValue(i % 4 ? ids.at(random.bounded(customers)) : -1);
        const QString number = QStringLiteral("139%1").arg(random.bounded(100000000), 8, 10, QLatin1Char('0'));
        call.addBindValue(number);
        call.addBindValue(directions.at(random.bounded(directions.size())));
        call.addBindValue(number);
        call.addBindValue(DbValue::dateTime(first.addSecs(random.bounded(730 * 86400))));
        call.addBindValue(QStringLiteral("0:01:%1").arg(random.bounded(60), 2, 10, QLatin1Char('0')));
        call.addBindValue(i % 5 ? QString() : QStringLiteral("/home/shop/录音/%1.ogg").arg(i));
        call.addBindValue(i % 3 ? QString() : QStringLiteral("1"));
        if (!call.exec())
            return false;
    }
    return transaction.commit();
}

QList<GridColumn> listColumns()
{
    QList<GridColumn> out;
    for (const char *field : {"userDefField2", "userDefField1", "UserDefField10", "CustomName", "CustomPosition",
                              "CustomCompany", "CompanyAddress", "CustomProvince", "CustomCity", "RecordTime", "FileName",
                              "userDefField6"})
        out << GridColumn::text(QString::fromLatin1(field), QString::fromLatin1(field));
    return out;
}

// The same statement stepped by SQLite itself, each column's value taken as the model takes it
// and let go: what any reader of these rows pays, without a model to keep them.
int plainRead(QSqlDatabase db, const CallLog::Statement &statement)
{
    sqlite3 *handle = Database::sqliteHandle(db);
    sqlite3_stmt *prepared = nullptr;
    const QByteArray sql = statement.sql.toUtf8();
    if (!handle || !statement.args.isEmpty()
        || sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &prepared, nullptr) != SQLITE_OK)
        return -1;
    const int columns = sqlite3_column_count(prepared);
    int rows = 0;
    qint64 seen = 0;
    while (sqlite3_step(prepared) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(prepared, i)) {
            case SQLITE_INTEGER:
                seen += sqlite3_column_int64(prepared, i);
                break;
            case SQLITE_FLOAT:
                seen += qint64(sqlite3_column_double(prepared, i));
                break;
            case SQLITE_NULL:
                break;
            default:
                seen += sqlite3_column_bytes(prepared, i) + (sqlite3_column_text(prepared, i) != nullptr);
                break;
            }
        }
        ++rows;
    }
    sqlite3_finalize(prepared);
    return seen > 0 ? rows : -1;
}

int load(QSqlDatabase db, const CallLog::Statement &statement)
{
    RecordTableModel model;
    model.setColumns(listColumns());
    model.setKeyField(QStringLiteral("TelRecordID"));
    model.load(db, statement.sql, statement.args);
    return model.rowCount();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int calls = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int customers = argc > 2 ? QByteArray(argv[2]).toInt() : 20000;
    QTemporaryDir folder;
    if (!BenchSupport::startDatabase(folder))
        return 1;
    QSqlDatabase db = Database::connection();
    if (!fill(db, calls, customers)) {
        std::fprintf(stderr, "fill failed\n");
        return 1;
    }
    Sql::exec(db, QStringLiteral("ANALYZE"));
    const CallLog::Statement list = CallLog::build({});
    if (qEnvironmentVariableIsSet("BENCH_PLAN")) {
        for (const QSqlRecord &r : Sql::rows(db, QStringLiteral("EXPLAIN QUERY PLAN ") + list.sql, list.args))
            std::printf("    plan: %s\n", qPrintable(r.value(3).toString()));
    }
    int listed = 0, anchorRows = 0;
    const BenchSupport::Judged judged = BenchSupport::paired(
        BenchSupport::roundsArgument(argc, argv, 3), [&] { return BenchSupport::cpuMs([&] { return (listed = load(db, list)) == calls; }); },
        [&] { return BenchSupport::cpuMs([&] { return (anchorRows = plainRead(db, list)) == calls; }); });
    std::printf("%d calls of %d customers (%d listed, %d in the anchor)\n", calls, customers, listed, anchorRows);
    BenchSupport::printHeading("CPU ms");
    return BenchSupport::verdict(!BenchSupport::judge(QStringLiteral("list joined to customers"), judged, 2.0));
}
