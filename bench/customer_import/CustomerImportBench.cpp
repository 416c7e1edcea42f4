// Time of the customer import on a filled database: a workbook of new customers (a tenth of
// them repeating a stored mobile, a tenth a stored name and telephone in another letter case)
// read, checked and imported with both duplicate rules; with its yardsticks: the same sheet
// unzipped and tokenised with no cell handling, and the same rows inserted by one prepared
// statement in one transaction.
//
// Targets: the read within 2x its anchor, the check and import within 3x theirs, and the import's
// write transactions within 3x the anchor's. Each runs in turns with its anchor, in rounds,
// measured in CPU time, and the median of the rounds' ratios counts.
//
//   customer_import_bench [rows [customers [rounds]]]   (default 10000 and 50000)

#include "../BenchDatabase.h"
#include "../BenchSupport.h"
#include "../WorkbookAnchor.h"

#include "common/AppPaths.h"
#include "core/Database.h"
#include "core/Sql.h"
#include "core/WorkbookReader.h"
#include "customers/CustomerImport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>

namespace {

const QStringList titles{QStringLiteral("姓名"), QStringLiteral("手机号码"), QStringLiteral("联系电话"),
                         QStringLiteral("公司名称"), QStringLiteral("公司地址"), QStringLiteral("登记日期"),
                         QStringLiteral("费用"), QStringLiteral("备注")};

QString storedName(int i) { return QStringLiteral("Customer%1").arg(i); }
QString storedMobile(int i) { return QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')); }
QString storedTel(int i) { return QStringLiteral("0411-%1").arg(i, 8, 10, QLatin1Char('0')); }

bool fill(QSqlDatabase db, int customers)
{
    SqlTransaction transaction(db);
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO S_CustomInfo (NodeId, CustomName, mobileNo, ContactTel, CustomCompany) "
                                  "VALUES (1, ?, ?, ?, ?)"));
    for (int i = 0; i < customers; ++i) {
        insert.addBindValue(storedName(i));
        insert.addBindValue(storedMobile(i));
        insert.addBindValue(storedTel(i));
        insert.addBindValue(QStringLiteral("大连某某科技有限公司"));
        if (!insert.exec())
            return false;
    }
    return transaction.commit();
}

// Row r of the sheet: every tenth repeats a stored mobile, every tenth after it a stored name
// and telephone in upper case; the rest are new.
QStringList sheetRow(int r, int customers)
{
    QString name = QStringLiteral("新客户%1").arg(r);
    QString mobile = QStringLiteral("137%1").arg(r, 8, 10, QLatin1Char('0'));
    QString tel = QStringLiteral("010-%1").arg(r, 8, 10, QLatin1Char('0'));
    if (r % 10 == 0) {
        mobile = storedMobile((r * 7) % customers);
    } else if (r % 10 == 1) {
        name = storedName((r * 13) % customers).toUpper();
        tel = storedTel((r * 13) % customers);
        mobile.clear();
    }
    return {name, mobile, tel, QStringLiteral("某某贸易公司"), QStringLiteral("人民路%1号").arg(r % 999),
            QStringLiteral("2026-%1-15").arg(1 + r % 12), QString::number(r % 1000) + QStringLiteral(".5"),
            QStringLiteral("老客户介绍")};
}

bool writeWorkbook(const QString &path, int rows, int customers)
{
    lxw_workbook *book = workbook_new(path.toUtf8().constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "客户资料");
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "yyyy/m/d");
    for (int c = 0; c < titles.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), titles.at(c).toUtf8().constData(), nullptr);
    for (int r = 0; r < rows; ++r) {
        const QStringList cells = sheetRow(r, customers);
        for (int c = 0; c < cells.size(); ++c) {
            const lxw_row_t row = lxw_row_t(r + 1);
            if (cells.at(c).isEmpty())
                continue;
            if (c == 1) { // mobiles as numbers, as shops' sheets hold them
                worksheet_write_number(sheet, row, lxw_col_t(c), cells.at(c).toDouble(), nullptr);
            } else if (c == 5) {
                const QDate day = QDate::fromString(cells.at(c), QStringLiteral("yyyy-M-d"));
                lxw_datetime when{day.year(), day.month(), day.day(), 0, 0, 0};
                worksheet_write_datetime(sheet, row, lxw_col_t(c), &when, date);
            } else if (c == 6) {
                worksheet_write_number(sheet, row, lxw_col_t(c), cells.at(c).toDouble(), nullptr);
            } else {
                worksheet_write_string(sheet, row, lxw_col_t(c), cells.at(c).toUtf8().constData(), nullptr);
            }
        }
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

// The mapped columns of the sheet inserted by one prepared statement in one transaction.
bool bareInsert(QSqlDatabase db, const QList<QStringList> &rows)
{
    SqlTransaction transaction(db);
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO S_CustomInfo (NodeId, CustomName, mobileNo, ContactTel, CustomCompany, "
                                  "CompanyAddress, curDate, fee, CustomMemo) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int r = 1; r < rows.size(); ++r) {
        const QStringList &cells = rows.at(r);
        for (int c = 0; c < cells.size(); ++c) {
            if (c == 5)
                insert.addBindValue(QDate::fromString(cells.at(c), QStringLiteral("yyyy-M-d")).toString(Qt::ISODate));
            else if (c == 6)
                insert.addBindValue(cells.at(c).toDouble());
            else
                insert.addBindValue(cells.at(c));
        }
        if (!insert.exec())
            return false;
    }
    return transaction.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    WriteTransactions::countFromNowOn();
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    const int customers = argc > 2 ? QByteArray(argv[2]).toInt() : 50000;
    const int rounds = BenchSupport::roundsArgument(argc, argv, 3);
    QTemporaryDir folder;
    if (!BenchSupport::startDatabase(folder))
        return 1;
    QSqlDatabase db = Database::connection();
    if (!fill(db, customers)) {
        std::fprintf(stderr, "fill failed\n");
        return 1;
    }
    const QString book = folder.filePath(QStringLiteral("import.xlsx"));
    if (!writeWorkbook(book, rows, customers)) {
        std::fprintf(stderr, "workbook failed\n");
        return 1;
    }
    std::printf("%d sheet rows into %d customers\n", rows, customers);

    const int before = Sql::value(db, QStringLiteral("SELECT max(CustomId) FROM S_CustomInfo")).value().toInt();
    const auto dropAdded = [&] { Sql::exec(db, QStringLiteral("DELETE FROM S_CustomInfo WHERE CustomId > ?"), {before}); };
    QList<QStringList> cells;
    const auto read = [&] {
        WorkbookReader reader(book);
        cells.clear();
        if (reader.isOpen() && reader.readSheet(QStringLiteral("客户资料"), &cells))
            return true;
        std::fprintf(stderr, "read failed: %s\n", qPrintable(reader.error()));
        return false;
    };
    const BenchSupport::Judged reading = BenchSupport::paired(
        rounds, [&] { return BenchSupport::cpuMs(read); },
        [&] { return BenchSupport::cpuMs([&] { return WorkbookAnchor::tokenise(book) > 0; }); });

    // The check and the import timed apart in each round; their sum is set against the anchor.
    QList<double> checkMs, importMs, bareMs;
    BenchSupport::Writes importWrites, bareWrites;
    const auto import = [&]() -> double {
        CustomerImport::Loaded loaded = CustomerImport::loadSheet(cells);
        QList<CustomerImport::Field> fields = CustomerImport::fieldTable(db);
        CustomerImport::Checked checked;
        checkMs << BenchSupport::cpuMs([&] {
            CustomerImport::mapAutomatically(fields, loaded.sheet.titles);
            checked = CustomerImport::checkRows(fields, loaded.sheet);
            return true;
        });
        CustomerImport::Imported imported;
        importMs << importWrites.cpuMs([&] {
            imported = CustomerImport::importRows(db, fields, loaded.sheet, 1, true, true);
            return imported.ok;
        });
        dropAdded();
        if (!imported.ok || !checked.faults.isEmpty() || imported.duplicates != (rows + 9) / 10 + (rows + 8) / 10
            || CustomerImport::mappedCount(fields) != titles.size()) {
            std::fprintf(stderr, "import went wrong: %d mapped, %s, %d imported, %d duplicates %s\n",
                         CustomerImport::mappedCount(fields), checked.faults.isEmpty() ? "no faults" : "faults",
                         imported.imported, imported.duplicates, qPrintable(imported.error));
            return -1;
        }
        return checkMs.last() + importMs.last();
    };
    const auto bare = [&] {
        const double ms = bareWrites.cpuMs([&] { return bareInsert(db, cells); });
        dropAdded();
        bareMs << ms;
        return ms;
    };
    const BenchSupport::Judged importing = cells.size() > rows ? BenchSupport::paired(rounds, import, bare) : BenchSupport::Judged();
    BenchSupport::Pairs checksAlone, importsAlone;
    for (int round = 0; round < std::min(checkMs.size(), bareMs.size()); ++round) {
        checksAlone.add(checkMs.at(round), bareMs.at(round));
        importsAlone.add(importMs.at(round), bareMs.at(round));
    }

    BenchSupport::printHeading("CPU ms");
    int missed = !BenchSupport::judge(QStringLiteral("read sheet"), reading, 2.0);
    BenchSupport::judge(QStringLiteral("  map and check alone"), checksAlone.judged(), 0);
    BenchSupport::judge(QStringLiteral("  import both rules alone"), importsAlone.judged(), 0);
    missed += !BenchSupport::judge(QStringLiteral("import (check and both rules)"), importing, 3.0);
    missed += !BenchSupport::judgeWrites(QStringLiteral("import (check and both rules)"), importWrites, bareWrites, 3.0);
    std::printf("anchors: read = unzip and tokenise; import = one prepared insert in one transaction\n");
    return BenchSupport::verdict(missed);
}
