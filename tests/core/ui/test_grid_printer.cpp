/*
 * Prints lists through GridPrinter into PDF files and reads those files back, so the checks are
 * made on the finished page. A test fills a RecordTableModel, from SQL or from literal rows, and
 * hands the printer that model with the same column list the model was given. The page comes out
 * directly into a named file, or through the preview with a WindowDriver working its windows. The
 * output file is a setting of GridPrinter as a whole, so a test that sets it clears it again
 * before the next one prints.
 */
#include "core/RecordTableModel.h"
#include "core/ui/GridPrinter.h"

#include "PrintedText.h"
#include "WindowDriver.h"

#include <QAction>
#include <QDialog>
#include <QRegularExpression>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Printed pages read back with pdftotext: the title, the column titles and the cells, each
// character as often as it was typed.
class TestGridPrinter : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs this with printedListReadsBack() by the _data suffix and runs that slot once
    // per row. The names and types fetched there have to match the columns added here.
    void printedListReadsBack_data()
    {
        QTest::addColumn<bool>("previewed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("nameTitle");
        QTest::addColumn<QStringList>("names");
        const QString title = QStringLiteral("客户资料");
        QTest::newRow("names and markup") << false << title << QStringLiteral("姓名")
                                          << QStringList{QStringLiteral("张三"), QStringLiteral("A&B <Co>")};
        // CJK fonts draw these with the glyphs of radicals, which come first in the font.
        const QStringList radicalGlyphs{QStringLiteral("户"), QStringLiteral("入"), QStringLiteral("月"), QStringLiteral("日"),
                                        QStringLiteral("金"), QStringLiteral("方"), QStringLiteral("手"), QStringLiteral("文")};
        QTest::newRow("glyphs shared with radicals") << false << title << QStringLiteral("客户") << radicalGlyphs;
        // Same title and names as the row above, so a failure here alone points to the way through
        // the preview.
        QTest::newRow("printed from the preview") << true << title << QStringLiteral("客户") << radicalGlyphs;
        // Without their ideographs on the page, radicals read back as themselves.
        QTest::newRow("radicals typed") << false << QStringLiteral("部首表") << QStringLiteral("部首")
                                        << QStringList{QStringLiteral("⼾"), QStringLiteral("⼊")};
    }
    void printedListReadsBack()
    {
        QFETCH(bool, previewed);
        QFETCH(QString, title);
        QFETCH(QString, nameTitle);
        QFETCH(QStringList, names);
        // The row's tag serves as the connection name, which gives each row a connection and an
        // in-memory database of its own. CREATE TABLE would fail on a database that already had
        // the table.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QString::fromUtf8(QTest::currentDataTag()));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE c (CustomName TEXT, mobileNo TEXT, fee REAL)")));
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO c VALUES (?, ?, ?)")));
        for (const QString &name : names) {
            // Compared by value, not by position. The first name gets a phone number and a fee,
            // the others NULL in both fields, so these two values are expected on the page once,
            // however many names there are.
            const bool first = name == names.first();
            q.addBindValue(name);
            q.addBindValue(first ? QStringLiteral("13912345678") : QString());
            q.addBindValue(first ? QVariant(12.5) : QVariant());
            QVERIFY(q.exec());
        }
        RecordTableModel model;
        const QList<GridColumn> columns{GridColumn::text(QStringLiteral("CustomName"), nameTitle),
                                        GridColumn::text(QStringLiteral("mobileNo"), QStringLiteral("手机号码")),
                                        GridColumn::money(QStringLiteral("fee"), QStringLiteral("费用"))};
        model.setColumns(columns);
        QVERIFY(model.load(db, QStringLiteral("SELECT * FROM c")));

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
        if (previewed) {
            // The driver has to exist before the preview opens, since the windows are worked while
            // preview() is still running. The two it must have seen are the preview and the print
            // dialog opened from it.
            WindowDriver<QDialog> dialogs(printingFromThePreview(pdf));
            GridPrinter::preview(nullptr, model, columns, title);
            QCOMPARE(dialogs.seen(), 2);
        } else {
            GridPrinter::setPdfOutput(pdf);
            GridPrinter::preview(nullptr, model, columns, title);
            // Left set, the file name would carry over to the next row, and the row that goes
            // through the preview counts on windows opening.
            GridPrinter::setPdfOutput({});
        }

        // One page, its number under it.
        const QString typed = QStringList{title, nameTitle, QStringLiteral("手机号码"),
                                          QStringLiteral("费用"), names.join(u' '), QStringLiteral("13912345678 12.50"),
                                          QStringLiteral("1")}
                                  .join(u' ');
        // For the row "radicals typed" the expected text is 部首表 部首 手机号码 费用 ⼾ ⼊ 13912345678 12.50
        // 1. The fee 12.5 is a money column and must show two decimals; the last 1 is the page
        // number.
        const QString content = pdfText(pdf);
        const QString difference = readBackDifference(typed, content);
        QVERIFY2(difference.isEmpty(), qPrintable(difference + content));
    }

    // The job goes to the queue (and into the PDF) under the list's title, or under its window's
    // name where the list is printed without a title line; previewed or not.
    void jobNamedByTitleOrWindow_data()
    {
        QTest::addColumn<bool>("previewed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("jobName");
        // The name expected on the job: the title where there is one, otherwise jobName.
        QTest::addColumn<QString>("queued");
        QTest::newRow("titled") << false << QStringLiteral("2026-03-01至2026-03-31商品销售统计") << QString()
                                << QStringLiteral("2026-03-01至2026-03-31商品销售统计");
        QTest::newRow("titled, from the preview") << true << QStringLiteral("销售单列表") << QString() << QStringLiteral("销售单列表");
        QTest::newRow("no title line") << false << QString() << QStringLiteral("客户销售统计") << QStringLiteral("客户销售统计");
        QTest::newRow("no title line, from the preview") << true << QString() << QStringLiteral("客户销售统计")
                                                         << QStringLiteral("客户销售统计");
    }
    void jobNamedByTitleOrWindow()
    {
        QFETCH(bool, previewed);
        QFETCH(QString, title);
        QFETCH(QString, jobName);
        QFETCH(QString, queued);
        RecordTableModel model;
        const QList<GridColumn> columns{GridColumn::text(QStringLiteral("CustomName"), QStringLiteral("客户姓名"))};
        model.setColumns(columns);
        model.setRows({QStringLiteral("CustomName")}, {{QStringLiteral("张三")}});
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("job.pdf"));
        if (previewed) {
            WindowDriver<QDialog> dialogs(printingFromThePreview(pdf));
            GridPrinter::preview(nullptr, model, columns, title, jobName);
            QCOMPARE(dialogs.seen(), 2);
        } else {
            GridPrinter::setPdfOutput(pdf);
            GridPrinter::preview(nullptr, model, columns, title, jobName);
            GridPrinter::setPdfOutput({});
        }
        QCOMPARE(pdfTitle(pdf), queued);
        // The window's name names the job only: no title line is printed for it.
        const QString printed = pdfText(pdf);
        // Checks both directions. With a title, the queued name is that title and must be on the
        // page; with an empty title it is the window's name and must be absent.
        QCOMPARE(printed.contains(queued), !title.isEmpty());
    }

    // 序号 is no stored field: each printed row carries its place in the list as shown.
    void rowNumbersArePrinted()
    {
        RecordTableModel model;
        const QList<GridColumn> columns{GridColumn::rowNumbers(QStringLiteral("序号")),
                                        GridColumn::text(QStringLiteral("CustomName"), QStringLiteral("姓名"))};
        model.setColumns(columns);
        model.setRows({QStringLiteral("CustomName")},
                      {{QStringLiteral("张三")}, {QStringLiteral("李四")}, {QStringLiteral("王五")}});
        // Column 1 is the name, column 0 the row number. Sorting after the rows are set gives a
        // shown order other than the stored one, so numbers that followed the stored order would
        // be caught.
        model.sort(1, Qt::DescendingOrder);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("numbers.pdf"));
        QVERIFY(GridPrinter::printToPdf(model, columns, QStringLiteral("客户"), pdf));
        QStringList rows;
        for (const QString &line : pdfText(pdf).split(u'\n')) {
            const QString row = line.simplified();
            // Each name starts with one of these three characters, and neither the title nor the
            // column titles contain them, so just the data rows are kept.
            if (row.contains(QRegularExpression(QStringLiteral("[张李王]"))))
                rows << row;
        }
        QStringList expected;
        // The order is read from the sorted model, which keeps the test free of assumptions about
        // how the names collate. Row 0 is expected as "1", a space and the name; simplified()
        // above has reduced the gaps in the page text to such single spaces.
        for (int row = 0; row < model.rowCount(); ++row)
            expected << QString::number(row + 1) + u' ' + model.value(row, QStringLiteral("CustomName")).toString();
        QCOMPARE(rows, expected);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after it; without
// that the slots have no meta-object and the test does not link.
QTEST_MAIN(TestGridPrinter)
#include "test_grid_printer.moc"
