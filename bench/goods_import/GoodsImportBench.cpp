// Time of the goods import: a workbook of goods with all fourteen columns read, checked and
// imported into one category; with its yardsticks: the same sheet unzipped and tokenised with no
// cell handling, and the same rows inserted by one prepared statement in one transaction.
//
// Targets: the read within 2x its anchor, the check and import within 3x theirs, and the import's
// write transactions within 3x the anchor's. Each runs in turns with its anchor, in rounds,
// measured in CPU time, and the median of the rounds' ratios counts.
//
//   goods_import_bench [rows [rounds]]   (default 20000)

#include "../BenchDatabase.h"
#include "../BenchSupport.h"
#include "../WorkbookAnchor.h"

#include "core/Database.h"
#include "core/ProgressSink.h"
#include "core/Sql.h"
#include "core/WorkbookReader.h"
#include "trade/GoodsImport.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>

namespace {

// The labels, so every field maps by itself; number columns are numbers, the date a date cell.
const QList<QByteArray> titles{"产品名称", "货号", "单位", "零售单价", "条码", "积分", "目前库存",
                               "预警库存", "上架日期", "备注", "进货单价", "规格型号", "成本单价", "批发单价"};
const QList<int> numberColumns{3, 5, 6, 7, 10, 12, 13};
constexpr int dateColumn = 8;

bool writeWorkbook(const QString &path, int rows)
{
    lxw_workbook *book = workbook_new(path.toUtf8().constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "商品资料");
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "yyyy/m/d");
    for (int c = 0; c < titles.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), titles.at(c).constData(), nullptr);
    for (int r = 1; r <= rows; ++r) {
        const lxw_row_t row = lxw_row_t(r);
        const auto text = [&](int c, const QString &value) {
            worksheet_write_string(sheet, row, lxw_col_t(c), value.toUtf8().constData(), nullptr);
        };
        text(0, QStringLiteral("商品%1 规格%2").arg(r).arg(r % 17));
        text(1, QStringLiteral("G%1").arg(r, 6, 10, QLatin1Char('0')));
        text(2, QStringLiteral("个"));
        worksheet_write_number(sheet, row, 4, 6901234000000.0 + r, nullptr); // a barcode, as number
        text(9, QStringLiteral("新品"));
        text(11, QStringLiteral("%1ml").arg(100 + r % 900));
        for (int c : numberColumns)
            worksheet_write_number(sheet, row, lxw_col_t(c), (r % 500) + 0.25 * c, nullptr);
        lxw_datetime when{2026, 1 + r % 12, 1 + r % 28, 0, 0, 0};
        worksheet_write_datetime(sheet, row, dateColumn, &when, date);
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

// The fourteen columns inserted by one prepared statement in one transaction.
bool bareInsert(QSqlDatabase db, const QList<QStringList> &rows)
{
    SqlTransaction transaction(db);
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO S_GoodsLib (GoodsTypeId, GoodsName, GoodsNo, GoodsUnit, GoodsPrice, GoodsBar, "
                                  "GoodsPoint, GoodsStock, riskyStock, BeginUpDate, GoodsRemark, lastPrice, StrDef1, "
                                  "BuyNowPrice, RealDef1) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int r = 1; r < rows.size(); ++r) {
        const QStringList &cells = rows.at(r);
        for (int c = 0; c < cells.size(); ++c) {
            if (c == dateColumn)
                insert.addBindValue(QDate::fromString(cells.at(c), QStringLiteral("yyyy-M-d")).toString(Qt::ISODate));
            else if (numberColumns.contains(c))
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
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 20000;
    const int rounds = BenchSupport::roundsArgument(argc, argv, 2);
    QTemporaryDir folder;
    if (!BenchSupport::startDatabase(folder))
        return 1;
    QSqlDatabase db = Database::connection();
    const QString book = folder.filePath(QStringLiteral("goods.xlsx"));
    if (!writeWorkbook(book, rows)) {
        std::fprintf(stderr, "workbook failed\n");
        return 1;
    }
    std::printf("%d sheet rows of 14 columns\n", rows);

    QList<QStringList> cells;
    QList<int> rowNumbers;
    const auto read = [&] {
        WorkbookReader reader(book);
        cells.clear();
        rowNumbers.clear();
        if (reader.isOpen() && reader.readSheet(QStringLiteral("商品资料"), &cells, &rowNumbers))
            return true;
        std::fprintf(stderr, "read failed: %s\n", qPrintable(reader.error()));
        return false;
    };
    const BenchSupport::Judged reading = BenchSupport::paired(
        rounds, [&] { return BenchSupport::cpuMs(read); },
        [&] { return BenchSupport::cpuMs([&] { return WorkbookAnchor::tokenise(book) > 0; }); });

    BenchSupport::Writes importWrites, bareWrites;
    const auto import = [&] {
        const double ms = importWrites.cpuMs([&] {
            GoodsImport::Sheet sheet = GoodsImport::sheetOf(cells, rowNumbers);
            QList<GoodsImport::Field> fields = GoodsImport::fieldTable();
            GoodsImport::mapAutomatically(fields, sheet.titles);
            SilentProgress progress;
            const GoodsImport::Checked checked = GoodsImport::checkRows(fields, sheet, progress);
            const GoodsImport::Imported imported = GoodsImport::importRows(db, fields, sheet, 1);
            if (imported.ok && checked.faults.isEmpty() && imported.imported == rows
                && GoodsImport::mappedCount(fields) == titles.size())
                return true;
            std::fprintf(stderr, "import went wrong: %d mapped, %s, %d imported %s\n", GoodsImport::mappedCount(fields),
                         qPrintable(checked.faults.left(200)), imported.imported, qPrintable(imported.error));
            return false;
        });
        Sql::exec(db, QStringLiteral("DELETE FROM S_GoodsLib"));
        return ms;
    };
    const auto bare = [&] {
        const double ms = bareWrites.cpuMs([&] { return bareInsert(db, cells); });
        Sql::exec(db, QStringLiteral("DELETE FROM S_GoodsLib"));
        return ms;
    };
    const BenchSupport::Judged importing = cells.size() > rows ? BenchSupport::paired(rounds, import, bare) : BenchSupport::Judged();

    BenchSupport::printHeading("CPU ms");
    int missed = !BenchSupport::judge(QStringLiteral("read sheet"), reading, 2.0);
    missed += !BenchSupport::judge(QStringLiteral("check and import"), importing, 3.0);
    missed += !BenchSupport::judgeWrites(QStringLiteral("check and import"), importWrites, bareWrites, 3.0);
    std::printf("anchors: read = unzip and tokenise; import = one prepared insert in one transaction\n");
    return BenchSupport::verdict(missed);
}
