// Time of the history search's heavy steps on a filled database: the opening (every record
// with its customer) and a search with two text boxes and a month's range in the record view
// and in the reminder view, each read into the grid's model; with their yardstick, Sql::rows of
// the same bound statement. Each step and its yardstick run in turns, in rounds (CPU time: the
// work is in memory); the median of the rounds' ratios is printed, with no target.
//
//   history_search_bench [records [customers [noindex [rounds]]]]   (default 100000 and 20000;
//   noindex drops the contact records' lookup indexes first, to see what they bring; "index"
//   keeps them)

#include "../BenchDatabase.h"
#include "../BenchSupport.h"

#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/Sql.h"
#include "core/TDM_ADOConn.h"
#include "customers/HistorySearch.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Spreads the records over the customers in turn; the defaults, 100000 records for 20000
// customers, give each customer five. Customers and records share one transaction, and any failed
// insert returns false before the commit.
bool fill(QSqlDatabase db, int records, int customers)
{
    // The fixed seed repeats the same data on each run, so runs with and without the indexes read
    // the same rows.
    QRandomGenerator random(20261212);
    SqlTransaction transaction(db);
    const QList<int> ids = BenchSupport::addCustomers(db, customers, random);
    if (ids.isEmpty())
        return false;
    // Two of the five subjects begin with 报价, the text main searches for, so the subject box
    // matches a good part of the records but not all.
    static const QStringList subjects{QStringLiteral("报价"), QStringLiteral("回访"), QStringLiteral("投诉处理"),
                                      QStringLiteral("送货"), QStringLiteral("报价确认")};
    QSqlQuery record(db);
    record.prepare(QStringLiteral("INSERT INTO S_CustomHistory (customId, recNo, recTime, recSubject, recContent, howDo, "
                                  "whoDo, nextTime, NextContent, isDone) VALUES (?,?,?,?,?,?,?,?,?,?)"));
    // Days 0 to 729 from here cover 2025 and 2026 exactly. The month searched in main, March 2026,
    // lies inside and holds about 31/730 of the records, some 4250 of 100000.
    const QDate first(2025, 1, 1);
    for (int i = 0; i < records; ++i) {
        const QDate day = first.addDays(random.bounded(730));
        record.addBindValue(ids.at(i % customers));
        record.addBindValue(QStringLiteral("%1").arg(i + 1, 7, 10, QLatin1Char('0')));
        record.addBindValue(DbValue::dayStart(day));
        // The number added to the subject varies it, so the column is not just five repeated
        // texts.
        record.addBindValue(subjects.at(random.bounded(subjects.size())) + QString::number(i % 97));
        record.addBindValue(QStringLiteral("客户来电询问产品价格，已发送报价单，等待回复。"));
        record.addBindValue(QStringLiteral("继续跟进"));
        record.addBindValue(QStringLiteral("业务员%1").arg(i % 12));
        // Every third record, starting with the first, has no next contact and stores NULL. The
        // others get a full hour on a day 0 to 59 days after the record.
        record.addBindValue(i % 3 ? QVariant(QDateTime(day.addDays(random.bounded(60)), QTime(random.bounded(24), 0))
                                                 .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                  : QVariant());
        record.addBindValue(QStringLiteral("再次回访"));
        // Every fourth record, starting with the first, is left open (0); the others are done.
        record.addBindValue(i % 4 ? 1 : 0);
        if (!record.exec())
            return false;
    }
    transaction.commit();
    return true;
}

// The columns of the grids, so the model reads what the window shows.
QList<GridColumn> recordColumns()
{
    QList<GridColumn> out;
    for (const char *field : {"recTime", "CustomName", "CustomCompany", "mobileNo", "ContactTel", "recSubject", "whoDo",
                              "howDo", "isDone", "recContent", "nextTime", "NextContent", "CustomNo", "CompanyAddress",
                              "CustomProvince", "CustomCity"})
        out << GridColumn::text(QString::fromLatin1(field), QString::fromLatin1(field));
    return out;
}

// Compared with the record view's columns this adds THEDT and THETM and leaves out recContent. The
// field names must match the columns of the statement built for the reminder view.
QList<GridColumn> reminderColumns()
{
    QList<GridColumn> out;
    for (const char *field : {"THEDT", "THETM", "nextTime", "NextContent", "CustomName", "CustomCompany", "mobileNo",
                              "ContactTel", "recSubject", "howDo", "whoDo", "isDone", "recTime", "CustomNo",
                              "CompanyAddress", "CustomProvince", "CustomCity"})
        out << GridColumn::text(QString::fromLatin1(field), QString::fromLatin1(field));
    return out;
}

// Set once in main before the first step, and read by every step.
int rounds = BenchSupport::defaultRounds;

// Times one statement twice over: loaded into a model with the given columns, and read bare
// through Sql::rows. Statement and arguments are the same for both, so the ratio shows what the
// model adds to the query.
void step(QSqlDatabase db, const char *name, const HistorySearch::Statement &s, const QList<GridColumn> &columns)
{
    // With BENCH_PLAN set, SQLite's plan is printed before the timing, outside the measured work.
    // Column 3 of its output holds the readable description. This shows whether a lookup index is
    // used.
    if (qEnvironmentVariableIsSet("BENCH_PLAN")) {
        for (const QSqlRecord &r : Sql::rows(db, QStringLiteral("EXPLAIN QUERY PLAN ") + s.sql, s.args))
            std::printf("    plan: %s\n", qPrintable(r.value(3).toString()));
    }
    // Filled in by the timed functions through their references, so after the rounds they hold the
    // counts of the last run.
    int bareRows = 0;
    int rows = 0;
    // The comparison with 0 in the second function holds for any count; it is there to store the
    // count and report success in one expression.
    const BenchSupport::Judged judged = BenchSupport::paired(
        rounds,
        [&] {
            // The model is created and destroyed inside the timed part, so each round pays for a
            // complete load and none reuses rows of an earlier one.
            return BenchSupport::cpuMs([&] {
                RecordTableModel model;
                model.setColumns(columns);
                model.setKeyField(QStringLiteral("CHistoryID"));
                model.load(db, s.sql, s.args);
                rows = model.rowCount();
                return true;
            });
        },
        [&] { return BenchSupport::cpuMs([&] { return (bareRows = int(Sql::rows(db, s.sql, s.args).size())) >= 0; }); });
    // Different row counts would mean that the two sides did different work and the ratio says
    // nothing, so the label carries a warning.
    BenchSupport::judge(QStringLiteral("%1 (%2 rows%3)").arg(QLatin1String(name)).arg(rows).arg(rows == bareRows ? QString() : QStringLiteral(", ROW COUNTS DIFFER")),
                        judged, 0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int records = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int customers = argc > 2 ? QByteArray(argv[2]).toInt() : 20000;
    QTemporaryDir folder;
    // Set before DataModuleCreate, which is not given the folder as an argument.
    qputenv("TAVOLI_HOME", folder.path().toUtf8());
    QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), folder.filePath(QStringLiteral("RovirUVU.mdb")));
    // The copy takes over the template's permissions, which may be read-only, while filling and
    // dropping indexes need to write.
    QFile(folder.filePath(QStringLiteral("RovirUVU.mdb"))).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!DM_ADOConn().DataModuleCreate().ok) {
        std::fprintf(stderr, "no database\n");
        return 1;
    }
    QSqlDatabase db = Database::connection();
    if (!fill(db, records, customers)) {
        std::fprintf(stderr, "fill failed\n");
        return 1;
    }
    // Only the exact word drops the indexes. Any other word, such as "index", keeps them and
    // merely holds the place so that rounds can follow.
    const bool noIndex = argc > 3 && QByteArray(argv[3]) == "noindex";
    rounds = BenchSupport::roundsArgument(argc, argv, 4);
    // Counted before the drop, so the printed line tells how many there were in either case.
    const int indexes = Sql::value(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                                                      "name LIKE 'IX_CustomHistory%'"))
                            .valueOr(0)
                            .toInt();
    if (noIndex) {
        for (const char *name : {"IX_CustomHistory_customId", "IX_CustomHistory_recTime", "IX_CustomHistory_nextTime"})
            Sql::exec(db, QStringLiteral("DROP INDEX IF EXISTS ") + QString::fromLatin1(name));
    }
    // Run after the filling and the dropping, so the statistics SQLite plans with describe the
    // final rows and the indexes that remain.
    Sql::exec(db, QStringLiteral("ANALYZE"));
    std::printf("%d contact records of %d customers, %d lookup indexes%s\n", records, customers, indexes,
                noIndex ? " dropped" : "");
    BenchSupport::printHeading("CPU ms");

    using HistorySearch::View;
    // Empty filters, so no box and no date narrows the result.
    step(db, "opening (every record)", HistorySearch::build({}, View::Records), recordColumns());
    HistorySearch::Filters filters;
    filters.name = QStringLiteral("客户1");
    filters.subject = QStringLiteral("报价");
    filters.from = QDate(2026, 3, 1);
    filters.to = QDate(2026, 3, 31);
    step(db, "record view: 2 boxes + month", HistorySearch::build(filters, View::Records), recordColumns());
    step(db, "reminder view: 2 boxes + month", HistorySearch::build(filters, View::Reminders), reminderColumns());
    // The same month without the text boxes. Set against the step with both, it shows what the
    // text conditions cost or save.
    HistorySearch::Filters month;
    month.from = filters.from;
    month.to = filters.to;
    step(db, "record view: month only", HistorySearch::build(month, View::Records), recordColumns());
    // Uses the middle of the customer count as the id, 10000 with the default 20000.
    step(db, "one customer (browser)", HistorySearch::ofCustomer(customers / 2), recordColumns());
    return 0;
}
