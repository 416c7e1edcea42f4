/*
 * Exports one small SQLite table through GridExporter and judges the result from the written
 * files. initTestCase() fills the table and loads the shared model once; the later slots read that
 * model and its column list without changing them, each writing into a temporary folder of its
 * own. Workbook and CSV files go through a Python process that prints their cells as JSON, while
 * text and HTML are compared directly. The data-driven slots check how a typed name and a filter
 * settle the extension and the kind, and touch no file.
 */
#include "core/GridExporter.h"
#include "core/ProgressSink.h"
#include "core/RecordTableModel.h"

#include "TestSupport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs the reader script on the workbook and parses the JSON it prints. On failure the result is
// an empty array; Qt gives an undefined value for an index past its end, so a caller that goes on
// to at(0) fails its comparison instead of crashing.
QJsonArray readWorkbook(const QString &path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TAVOLI_PEERS_DIR "/xlsx_cells.py"), path});
    // The exit code means something only after the process has ended, so the wait is tested first.
    // A process that fails to start also ends up here.
    if (!python.waitForFinished(Patience::ms(30000)) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// Builds the pair the reader gives for a filled cell: a type letter and the value. The checks
// below use "s" for text, "n" for a number, "d" for a date and "b" for yes/no.
QJsonArray cell(const QString &type, const QJsonValue &value)
{
    return QJsonArray{type, value};
}

} // namespace

// If a check in initTestCase() fails, Qt Test runs none of the other slots, so they can take the
// loaded model for granted.
class TestGridExporter : public QObject
{
    Q_OBJECT
private:
    // Stays open after the model is loaded, because exactTotalsKeepTheirDigits() runs a statement
    // of its own on it.
    QSqlDatabase db;
    RecordTableModel model;
    // Given both to the model and to each export, so a column's place here is its place in the
    // file: the fee is cell 3 and the memo cell 6.
    QList<GridColumn> columns;

private slots:
    void initTestCase()
    {
        // An in-memory SQLite database belongs to its one connection. A second connection to
        // ":memory:" would see no table c, so everything has to go through db.
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("export"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE c (CustomName TEXT, PersonId TEXT, mobileNo TEXT, fee REAL, "
                                      "CustomBirth TEXT, isVip INTEGER, memo TEXT)")));
        // Prepared once and executed for each row; exec() makes the next addBindValue() start
        // again at the first placeholder.
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO c VALUES (?, ?, ?, ?, ?, ?, ?)")));
        // The memo holds markup characters, a tab and quotes, which the text, HTML and CSV exports
        // each have to treat in their own way.
        const QVariantList first{QStringLiteral("张三"), QStringLiteral("21020219800101123X"), QStringLiteral("13912345678"),
                                 12.5, QStringLiteral("1980-01-01 00:00:00"), 1, QStringLiteral("<&>\t\"x\"")};
        // Values that suffer if taken for numbers: doubles near 210202198001011234 lie 32 apart,
        // so its last digits would change, and 00861391 would lose its zeros. The fee and the
        // birthday are null, and the memo has a line break.
        const QVariantList second{QStringLiteral("李四"), QStringLiteral("210202198001011234"), QStringLiteral("00861391"),
                                  QVariant(), QVariant(), 0, QStringLiteral("两行\n备注")};
        for (const QVariantList &row : {first, second}) {
            for (const QVariant &value : row)
                q.addBindValue(value);
            QVERIFY(q.exec());
        }
        columns = {GridColumn::text(QStringLiteral("CustomName"), QStringLiteral("姓名")),
                   GridColumn::text(QStringLiteral("PersonId"), QStringLiteral("身份证号码")),
                   GridColumn::text(QStringLiteral("mobileNo"), QStringLiteral("手机号码")),
                   GridColumn::money(QStringLiteral("fee"), QStringLiteral("费用")),
                   GridColumn::date(QStringLiteral("CustomBirth"), QStringLiteral("客户生日")),
                   GridColumn::check(QStringLiteral("isVip"), QStringLiteral("会员")),
                   GridColumn::text(QStringLiteral("memo"), QStringLiteral("备注"))};
        model.setColumns(columns);
        // SQLite compares this text by its bytes, and 李 (U+674E) is above 张 (U+5F20). Descending
        // order therefore gives 李四 first; with the titles as row 0, 李四 is row 1 and 张三 row 2 in
        // the exports.
        QVERIFY(model.load(db, QStringLiteral("SELECT * FROM c ORDER BY CustomName DESC")));
    }

    // Compares type and value together, so a number or date stored as look-alike text fails.
    void workbookKeepsTypes()
    {
        QTemporaryDir dir;
        // The typed name has no extension, so the file becomes 客户.xlsx. The returned path has to
        // be used for reading as well as for writing.
        const QString path = GridExporter::withExtension(dir.filePath(QStringLiteral("客户")), GridExporter::Kind::Workbook);
        const GridExporter::Result result = GridExporter::write(model, columns, GridExporter::Kind::Workbook, path,
                                                                QStringLiteral("客户资料"));
        QVERIFY2(result.ok, qPrintable(result.error));
        const QJsonArray sheets = readWorkbook(path);
        QCOMPARE(sheets.size(), 1);
        QCOMPARE(sheets.at(0)[QStringLiteral("name")].toString(), QStringLiteral("客户资料"));
        const QJsonArray rows = sheets.at(0)[QStringLiteral("rows")].toArray();
        // One row of titles and two records. The titles are the column captions, not the field
        // names.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).toArray().at(1).toArray(), cell(QStringLiteral("s"), QStringLiteral("身份证号码")));
        const QJsonArray zhang = rows.at(2).toArray(); // sorted descending: 张 after 李
        QCOMPARE(zhang.at(1).toArray(), cell(QStringLiteral("s"), QStringLiteral("21020219800101123X")));
        QCOMPARE(zhang.at(2).toArray(), cell(QStringLiteral("s"), QStringLiteral("13912345678")));
        // The stored number, not the "12.50" that the CSV export writes for the same cell.
        QCOMPARE(zhang.at(3).toArray(), cell(QStringLiteral("n"), 12.5));
        QCOMPARE(zhang.at(4).toArray(), cell(QStringLiteral("d"), QStringLiteral("1980-01-01 00:00:00")));
        // isVip is stored as the integer 1. A JSON 1 does not equal a JSON true, so this fails if
        // the cell is written as a number.
        QCOMPARE(zhang.at(5).toArray(), cell(QStringLiteral("b"), true));
        const QJsonArray li = rows.at(1).toArray();
        QCOMPARE(li.at(1).toArray(), cell(QStringLiteral("s"), QStringLiteral("210202198001011234")));
        QCOMPARE(li.at(2).toArray(), cell(QStringLiteral("s"), QStringLiteral("00861391")));
        QCOMPARE(li.at(3).toArray().at(0).toString(), QString()); // no fee: an empty cell, not 0
    }

    // An exact total a double cannot hold goes over as the figure the grid shows; one that fits
    // stays a number.
    void exactTotalsKeepTheirDigits()
    {
        RecordTableModel totals;
        const QList<GridColumn> shown{GridColumn::money(QStringLiteral("total"), QStringLiteral("合计"))};
        totals.setColumns(shown);
        // The quotes make SQLite return both totals as text. The first has 18 digits before the
        // point, more than a double can keep.
        QVERIFY(totals.load(db, QStringLiteral("SELECT '999999998000000001.005' AS total UNION ALL SELECT '12.5'")));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("合计.xlsx"));
        QVERIFY(GridExporter::write(totals, shown, GridExporter::Kind::Workbook, path, QStringLiteral("合计")).ok);
        const QJsonArray rows = readWorkbook(path).at(0)[QStringLiteral("rows")].toArray();
        // Rounded to cents as in the grid, 1.005 to 1.01, with the 18 leading digits intact. The
        // second total also arrives as text but fits a double, so it becomes the number 12.5.
        QCOMPARE(rows.at(1).toArray().at(0).toArray(), cell(QStringLiteral("s"), QStringLiteral("999999998000000001.01")));
        QCOMPARE(rows.at(2).toArray().at(0).toArray(), cell(QStringLiteral("n"), 12.5));
    }

    void textAndPage()
    {
        QTemporaryDir dir;
        const QString text = dir.filePath(QStringLiteral("a.txt"));
        QVERIFY(GridExporter::write(model, columns, GridExporter::Kind::Text, text).ok);
        QFile file(text);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Splitting at LF leaves the CR on each line, which the check of the memo's end relies on,
        // and makes an empty fourth item after the final line end.
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 4); // titles, two rows, nothing after the last CR LF
        QVERIFY(lines.at(0).startsWith(QStringLiteral("姓名\t身份证号码").toUtf8()));
        // A line break inside a value would start a new record in plain text, so the memo's break
        // comes out as a space.
        QVERIFY(lines.at(1).endsWith(QStringLiteral("\t两行 备注\r").toUtf8()));
        // The tab inside 张三's memo must not survive either: it would give this line eight fields
        // instead of seven.
        QCOMPARE(lines.at(2).split('\t').size(), columns.size());

        const QString page = dir.filePath(QStringLiteral("a.htm"));
        QVERIFY(GridExporter::write(model, columns, GridExporter::Kind::Html, page).ok);
        QFile html(page);
        QVERIFY(html.open(QIODevice::ReadOnly));
        const QString content = QString::fromUtf8(html.readAll());
        // In HTML the tab does no harm and stays, while markup characters and quotes become
        // entities and a line break becomes a br tag.
        QVERIFY(content.contains(QStringLiteral("<td>&lt;&amp;&gt;\t&quot;x&quot;</td>")));
        QVERIFY(content.contains(QStringLiteral("两行<br>备注")));
    }

    void csvReadsBackThroughPythonsReader()
    {
        QTemporaryDir dir;
        const QString path = GridExporter::withExtension(dir.filePath(QStringLiteral("销售")), GridExporter::Kind::Csv);
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("销售.csv"));
        QVERIFY(GridExporter::write(model, columns, GridExporter::Kind::Csv, path).ok);
        QProcess python;
        // newline='' leaves line breaks inside quoted fields to the csv module, and utf-8-sig
        // drops a leading byte order mark that would otherwise stick to the first title.
        // json.dumps writes plain ASCII, so the console encoding does not matter.
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QStringLiteral("import csv, json, sys\n"
                                                            "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                                            "    print(json.dumps(list(csv.reader(f))))"),
                      path});
        QVERIFY(python.waitForFinished(Patience::ms(30000)));
        QCOMPARE(python.exitCode(), 0);
        const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).toArray().at(0).toString(), QStringLiteral("姓名"));
        const QJsonArray zhang = rows.at(2).toArray();
        QCOMPARE(zhang.size(), columns.size());
        // CSV carries the figure as shown, padded to cents, whereas the memo comes back with its
        // tab, quotes and line break unchanged.
        QCOMPARE(zhang.at(3).toString(), QStringLiteral("12.50"));
        QCOMPARE(zhang.at(6).toString(), QStringLiteral("<&>\t\"x\""));
        QCOMPARE(rows.at(1).toArray().at(6).toString(), QStringLiteral("两行\n备注"));
        QCOMPARE(GridExporter::kindOfFilter(QStringLiteral("CSV文件(*.csv)")), GridExporter::Kind::Csv);
    }

    void extensionFollowsTheFileNameOnly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << QStringLiteral("/home/a/客户") << QStringLiteral("/home/a/客户.xlsx");
        // The dot belongs to the folder, so the name still counts as having no extension.
        QTest::newRow("dotted folder") << QStringLiteral("/home/a.b/客户") << QStringLiteral("/home/a.b/客户.xlsx");
        // An extension already typed is kept, even though the workbook kind would add .xlsx.
        QTest::newRow("own suffix") << QStringLiteral("/home/a/客户.xls") << QStringLiteral("/home/a/客户.xls");
    }
    void extensionFollowsTheFileNameOnly()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QCOMPARE(GridExporter::withExtension(typed, GridExporter::Kind::Workbook), written);
    }

    void aTypedExtensionChoosesTheKind_data()
    {
        using Kind = GridExporter::Kind;
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<Kind>("kind");
        const QString excel = QStringLiteral("Excel文件(*.xlsx)");
        QTest::newRow("no extension") << QStringLiteral("/home/a/客户") << QStringLiteral("文本文件(*.txt)") << Kind::Text;
        // A typed extension beats the chosen filter, and its case does not matter.
        QTest::newRow("txt under the Excel filter") << QStringLiteral("/home/a/客户.TXT") << excel << Kind::Text;
        QTest::newRow("html") << QStringLiteral("/home/a/客户.html") << excel << Kind::Html;
        // The call below offers workbook, HTML and text. A .csv name is outside that list, so the
        // filter decides.
        QTest::newRow("kind not offered") << QStringLiteral("/home/a/客户.csv") << excel << Kind::Workbook;
        QTest::newRow("dotted folder") << QStringLiteral("/home/a.txt/客户") << excel << Kind::Workbook;
    }
    void aTypedExtensionChoosesTheKind()
    {
        using Kind = GridExporter::Kind;
        QFETCH(QString, typed);
        QFETCH(QString, filter);
        QFETCH(Kind, kind);
        QCOMPARE(GridExporter::kindOfChoice(typed, filter, {Kind::Workbook, Kind::Html, Kind::Text}), kind);
    }

    // An export that is cancelled or cannot start must leave the folder as it found it.
    void failureAndCancelLeaveNoFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.xlsx"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("previous export");
        // Closed so that the earlier export is on disk and no longer held open when write() gets
        // the same path.
        old.close();
        SilentProgress cancelAtStart(0);
        const auto result = GridExporter::write(model, columns, GridExporter::Kind::Workbook, path, {}, &cancelAtStart);
        // A cancelled export is not ok, but it has a flag of its own, so a caller can tell it from
        // an error.
        QVERIFY(result.cancelled && !result.ok);
        // A half-written file left beside the old one would show up here as a second entry.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.xlsx")});

        // The folder does not exist. The export has to report this with a message rather than
        // create the folder.
        const auto missing = GridExporter::write(model, columns, GridExporter::Kind::Workbook,
                                                 dir.filePath(QStringLiteral("no/such/folder.xlsx")));
        QVERIFY(!missing.ok && !missing.error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestGridExporter)
#include "test_grid_exporter.moc"
