/*
 * Runs the Excel import wizard from opening a file to the stored customers. A test writes or picks
 * a workbook, hands it to TFNewImport, then checks the prompts, the preview grid and the rows in
 * S_CustomInfo. Each test starts from a new window fixture, an emptied customer table and a fresh
 * category, so row counts start at zero. Answers to prompts are queued before the click that
 * raises them, and the texts are read back from Prompt::history afterwards. Opened files are
 * looked up in the list ShellOpen records.
 */
#include "core/ui/CoreCommands.h"
#include "customers/ui/CustomerCommands.h"
#include "customers/ui/TFNewImport.h"

#include "common/AppPaths.h"
#include "core/ui/CommandOpeners.h"
#include "core/ui/ShellOpen.h"
#include "customers/ui/TFManPerson.h"
#include "customers/CategoryTree.h"
#include "SchemaFixture.h"
#include "WindowFixture.h"
#include "WorkbookCells.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QProcess>
#include <QTableWidget>
#include <QTimer>
#include <QHeaderView>
#include <QtTest>

namespace {


// Keeps the order of the history, so first() is the earliest prompt and last() the newest. Tests
// that compare the whole list also prove that no further prompt appeared, which relies on the
// history being empty when a test starts.
QStringList promptTexts()
{
    QStringList texts;
    for (const Prompt::Shown &shown : Prompt::history())
        texts << shown.text;
    return texts;
}

} // namespace

// The wizard from a workbook written by openpyxl or xlwt to the customers it stores.
class TestNewImport : public QObject
{
    Q_OBJECT
private:
    // QtTest calls init and cleanup around each data row as well as each plain test, so every row
    // gets its own fixture.
    std::unique_ptr<WindowFixture> m_fixture;
    // Taken from Database::connection() once the data module has started, so the SQL helpers below
    // work only after init.
    QSqlDatabase db;
    // Id of the category "展会". The confirmation prompt shows its name, and imported rows must
    // carry this id as NodeId.
    int m_category = 0;

    QString file(const QString &name) const { return m_fixture->file(name); }
    QString file(const char *name) const { return m_fixture->file(QString::fromUtf8(name)); }
    int count(const QString &sql, const QVariantList &args = {})
    {
        return Sql::value(db, sql, args).value().toInt();
    }
    // Finds the entry by the id in its item data, so the way the list words its entries doesn't
    // matter. An id that isn't listed makes findData return -1, which leaves nothing selected and
    // fails the check.
    void chooseCategory(TFNewImport &wizard)
    {
        wizard.categoryList()->setCurrentIndex(wizard.categoryList()->findData(m_category));
        QVERIFY(wizard.categoryList()->currentIndex() >= 0);
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        // The recorder is static and outlives a test, so it is switched on and emptied here;
        // opened() then holds just what this test opened.
        ShellOpen::setRecording(true);
        ShellOpen::clear();
        db = Database::connection();
        // Any customer already in the table would upset the counts and the row positions the tests
        // expect.
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_CustomInfo")));
        // The second category needs the id of the first as its parent, so the two must be stored
        // in this order.
        const int parent = CategoryStore::add(db, QStringLiteral("导入"), 0).lastInsertId.toInt();
        m_category = CategoryStore::add(db, QStringLiteral("展会"), parent).lastInsertId.toInt();
    }
    void cleanup()
    {
        ShellOpen::setRecording(false);
        m_fixture.reset();
    }

    // Both rows use the same cells and differ only in the file extension, so the two formats must
    // give identical results.
    void importsNumbersAndDatesIntact_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("xlsx") << u"客户.xlsx"_qs;
        QTest::newRow("xls") << u"客户.xls"_qs;
    }
    void importsNumbersAndDatesIntact()
    {
        QFETCH(QString, name);
        // Each sheet is a name followed by its rows, with the titles in the first row. The titles
        // mix captions with the column name mobileNo, and none is mapped by hand. The first mobile
        // number is a numeric cell too large for 32 bits, and it has to come back as the same
        // eleven digits. The row of nulls stands for a blank line between two customers.
        const QByteArray json = R"([["说明", [["无关"], ["x"]]],
            ["客户", [["姓名", "mobileNo", "客户生日", "费用"],
                      ["张三", 13812345678, {"date": "1980-05-17", "format": "yyyy/m/d"}, 12.5],
                      [null, null, null, null],
                      ["李四", "13900000000", null, null]]]])";
        QVERIFY(writeWorkbook(file(name), json));
        TFNewImport wizard;
        wizard.openFile(file(name));
        QCOMPARE(wizard.sheetList()->count(), 2);
        QCOMPARE(wizard.sheetList()->currentText(), QStringLiteral("说明"));
        wizard.sheetList()->setCurrentIndex(1); // read as soon as it is chosen
        // Three rows follow the titles, but the blank one isn't counted, so the label and the grid
        // both say 2.
        QCOMPARE(wizard.countText(), QStringLiteral("共2条记录"));
        QCOMPARE(wizard.previewGrid()->rowCount(), 2);
        // Checks each field in both directions: the four titles must have found their fields, and
        // no other field may be mapped.
        for (const CustomerImport::Field &field : wizard.fields()) {
            const bool expected = field.column == u"CustomName" || field.column == u"mobileNo"
                                  || field.column == u"CustomBirth" || field.column == u"fee";
            QCOMPARE(CustomerImport::isMapped(field), expected);
        }
        chooseCategory(wizard);
        // The question is raised inside btnBeginImportClick, so its answer has to be waiting
        // before the call.
        Prompt::setNextAnswer(Prompt::Yes);
        wizard.btnBeginImportClick();
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        // The 4 in the text is the number of mapped fields, not the number of records.
        QCOMPARE(promptTexts().first(), QStringLiteral("确实要将Excel文件中的4列导入到目录\"展会\"中去吗？\r\n\r\n工作表：客户"));
        QCOMPARE(promptTexts().last(), QStringLiteral("Excel文件共有记录2条。\r\n\r\n导入的有效记录2条。"));
        // Ordering by CustomId gives the order of insertion, so rows[0] is 张三 with the numeric
        // mobile and rows[1] is 李四.
        const auto rows = Sql::rows(db, QStringLiteral("SELECT CustomName, mobileNo, CustomBirth, fee, NodeId FROM S_CustomInfo ORDER BY CustomId"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].value(1).toString(), QStringLiteral("13812345678"));
        QCOMPARE(DbValue::toDate(rows[0].value(2)), QDate(1980, 5, 17));
        QCOMPARE(rows[0].value(3).toDouble(), 12.5);
        QCOMPARE(rows[1].value(4).toInt(), m_category);
    }

    // Both data rows carry one fault each, so the error file must list two entries: the check goes
    // on after the first fault instead of stopping there.
    void faultySheetImportsNothingAndListsItsFaults()
    {
        // 41 characters are enough to fail the length check on the name.
        const QString longName(41, u'长');
        // The fee 1 and the name 王 are acceptable, so each row can be reported for one reason
        // only. %1 is filled with the long name when the file is written.
        const QString json = QStringLiteral(R"([["客户", [["名字", "费用"], ["%1", 1], ["王", 123456789]]]])");
        QVERIFY(writeWorkbook(file("错.xlsx"), json.arg(longName).toUtf8()));
        TFNewImport wizard;
        wizard.openFile(file("错.xlsx"));
        // 名字 is tied to CustomName by hand, and the error text below then names the column by this
        // sheet title.
        wizard.mapField(QStringLiteral("CustomName"), QStringLiteral("名字"));
        chooseCategory(wizard);
        Prompt::setNextAnswer(Prompt::Yes);
        wizard.btnBeginImportClick();
        QCOMPARE(promptTexts().last(), QStringLiteral("EXCEL数据有错误！请检查。"));
        QCOMPARE(Prompt::history().last().caption, QStringLiteral("警告"));
        const QString errors = file("ErrorInfo.txt");
        // Comparing the whole list shows that the error file was opened exactly once and nothing
        // else with it.
        QCOMPARE(ShellOpen::opened(), QList<QUrl>({QUrl::fromLocalFile(errors)}));
        QFile written(errors);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // Row numbers count the title row as 1, so the first data row is reported as 第2行 and the
        // second as 第3行.
        QCOMPARE(QString::fromUtf8(written.readAll()),
                 QStringLiteral("第2行：\r\n名字超过长度：") + longName + QStringLiteral("\r\n第3行：\r\n费用数字太大了:123456789\r\n"));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomInfo")), 0);
        QVERIFY(wizard.result() != QDialog::Accepted);
    }

    // The import is all or nothing: four rows go in before the fifth of six is refused, and the
    // table must still end up empty.
    void aFailedSaveKeepsTheWizardOpen()
    {
        const QByteArray json = R"([["客户", [["姓名"], ["一"], ["二"], ["三"], ["四"], ["五"], ["六"]]]])";
        QVERIFY(writeWorkbook(file("五.xlsx"), json));
        // In SQLite, RAISE(ABORT) undoes only the failing statement. The four earlier rows
        // therefore disappear only if the import rolls back a transaction around all of them.
        QVERIFY(Sql::exec(db, QStringLiteral("CREATE TRIGGER refuse_fifth BEFORE INSERT ON S_CustomInfo "
                                             "WHEN NEW.CustomName = '五' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        TFNewImport wizard;
        wizard.openFile(file("五.xlsx"));
        chooseCategory(wizard);
        Prompt::setNextAnswer(Prompt::Yes);
        wizard.btnBeginImportClick();
        QVERIFY(promptTexts().last().startsWith(QStringLiteral("保存出错！\r\n")));
        // The database's own message is passed on to the user after the fixed heading, so the word
        // raised by the trigger must show up in it.
        QVERIFY(promptTexts().last().contains(QStringLiteral("refused")));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomInfo")), 0);
        QVERIFY(wizard.result() != QDialog::Accepted);
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("texts");
        // This sheet has titles but no row below them. The next one does have a data row, so its
        // repeated title is the only thing wrong with it.
        QTest::newRow("no data") << QByteArray(R"([["客户", [["姓名"]]]])") << QStringList{u"该Excel文件没有数据。"_qs};
        QTest::newRow("equal titles") << QByteArray(R"([["客户", [["姓名", "姓名"], ["a", "b"]]]])")
                                      << QStringList{u"Excel文件中有重复的标题：姓名"_qs};
    }
    void refusals()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, texts);
        QVERIFY(writeWorkbook(file("坏.xlsx"), json));
        TFNewImport wizard;
        wizard.openFile(file("坏.xlsx"));
        // Opening the file is enough to raise the refusal, with exactly one prompt. The grid must
        // then have no columns either, so not even the titles of a refused sheet are shown.
        QCOMPARE(promptTexts(), texts);
        QCOMPARE(wizard.previewGrid()->rowCount(), 0);
        QCOMPARE(wizard.previewGrid()->columnCount(), 0);
    }

    // Text named .xls, and damaged .xls files that crash the .xls library in the reader program:
    // the wizard says so and stays usable, and nothing is imported.
    void notAWorkbook_data()
    {
        QTest::addColumn<QString>("path");
        // An empty path tells the test to write its own plain text file; the other rows point to
        // stored workbooks.
        QTest::newRow("text") << QString();
        // TAVOLI_TESTS_DIR has to be a string literal, because it is joined to the text behind it
        // at compile time.
        const QString reproducers = QStringLiteral(TAVOLI_TESTS_DIR "/core/workbooks/");
        for (const char *name : {"margin-record-length.xls", "page-break-record-length.xls", "number-record-length.xls",
                                 "truncated.xls"})
            QTest::newRow(name) << reproducers + QString::fromLatin1(name);
    }
    void notAWorkbook()
    {
        QFETCH(QString, path);
        if (path.isEmpty()) {
            QFile plain(file("假.xls"));
            QVERIFY(plain.open(QIODevice::WriteOnly));
            plain.write("姓名\t手机\r\n");
            // Closing writes the buffered text to disk before the wizard reads it; fileName()
            // stays available afterwards.
            plain.close();
            path = plain.fileName();
        }
        TFNewImport wizard;
        wizard.openFile(path);
        // Two prompts in a fixed order, the code first and then the readable reason.
        QCOMPARE(promptTexts(), QStringList({u"Error code:009"_qs, u"该文件不是Excel文件！"_qs}));
        QVERIFY(!wizard.sheetList()->isEnabled());
        // With a category chosen, the workbook is what the wizard still lacks. No answer is
        // queued, because it must stop before asking for confirmation.
        chooseCategory(wizard);
        wizard.btnBeginImportClick();
        QCOMPARE(promptTexts().last(), QStringLiteral("请选择要导入的Excel文件！"));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomInfo")), 0);
    }

    void sheetBeyondExcelsLimitsIsRefused()
    {
        const QString path = QStringLiteral(TAVOLI_TESTS_DIR "/core/workbooks/beyond-last-row.xlsx");
        TFNewImport wizard;
        wizard.openFile(path);
        // A single prompt has to carry both the path, in the platform's notation, and the reason.
        // If the check fails, QVERIFY2 prints the actual text.
        QCOMPARE(promptTexts().size(), 1);
        QVERIFY2(promptTexts().first().startsWith(QStringLiteral("Excel文件打开失败：") + QDir::toNativeSeparators(path)),
                 qPrintable(promptTexts().first()));
        QVERIFY(promptTexts().first().contains(QStringLiteral("超出了Excel的范围")));
        QCOMPARE(wizard.previewGrid()->rowCount(), 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomInfo")), 0);
    }

    void workbookWithoutSheets()
    {
        // A workbook part that lists no sheet, as some programs' minimal exports write it.
        const QString path = file("空.xlsx");
        // Python's zipfile writes a package whose single entry has an empty sheets element. The
        // path travels as sys.argv[1], so it needs no quoting inside the script.
        QProcess python;
        python.start(systemPython(),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys, zipfile\n"
                                     "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                     "    z.writestr('xl/workbook.xml', '<workbook xmlns=\"http://schemas.openxmlformats.org/"
                                     "spreadsheetml/2006/main\"><sheets/></workbook>')\n"),
                      path});
        // Python failing to start, running too long or reporting an error ends the test here,
        // before the wizard could show a misleading prompt.
        QVERIFY(python.waitForFinished(Patience::ms(30000)) && python.exitCode() == 0);
        TFNewImport wizard;
        wizard.openFile(path);
        QCOMPARE(promptTexts(), QStringList({u"Error code:008"_qs,
                                             u"该Excel文件太简化，请打开重新保存一下。\r\n或者在系统中重新导出。"_qs}));
        QVERIFY(!wizard.sheetList()->isEnabled());
    }

    void helpOpensTheHelpFile()
    {
        TFNewImport wizard;
        wizard.show();
        clickButton(&wizard, "btnHelp");
        // init emptied the record, so the help file has to be the one and only thing opened.
        QCOMPARE(ShellOpen::opened(), QList<QUrl>({QUrl::fromLocalFile(AppPaths::file(QStringLiteral("Help.html")))}));
    }

    // The mapping grid shows each of its titles whole.
    void mappingTitlesAreWhole()
    {
        TFNewImport wizard;
        wizard.show();
        auto *grid = wizard.findChild<QTableWidget *>(QStringLiteral("DBGridEh2"));
        QVERIFY(grid);
        QHeaderView *header = grid->horizontalHeader();
        for (int column = 0; column < grid->columnCount(); ++column) {
            // A hidden column has a section size of 0 and would fail the width check.
            if (grid->isColumnHidden(column))
                continue;
            const QString title = grid->horizontalHeaderItem(column)->text();
            // Measured with the header's own font, since that font decides how much room the title
            // needs.
            QVERIFY2(header->sectionSize(column) >= header->fontMetrics().horizontalAdvance(title), qPrintable(title));
        }
    }

    // Covers the command N_import and the button in the customer window. The commands must be
    // registered first, or the lookup has nothing to find.
    void bothEntryPointsAreOpen()
    {
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
        QVERIFY(CommandOpeners::has(QStringLiteral("N_import")));
        TFManPerson list;
        QVERIFY(list.findChild<QPushButton *>(QStringLiteral("btnImport"))->isEnabled());
    }

    void mergedColumnsGoIntoTheMemo()
    {
        const QByteArray json = R"([["客户", [["姓名", "爱好", "说明"], ["张三", "书", "好人"]]]])";
        QVERIFY(writeWorkbook(file("并.xlsx"), json));
        TFNewImport wizard;
        // Makes this wizard the current one through a static setter. It lives on the stack, so the
        // setting is cleared again at the end of the test.
        TFNewImport::setCurrent(&wizard);
        wizard.openFile(file("并.xlsx"));
        // SB_ComCellClick blocks while its dialog is open, so the steps are queued beforehand and
        // run in the dialog's own event loop.
        QTimer::singleShot(0, this, [] {
            auto *dialog = qobject_cast<TFComCell *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // Ticked against the column order on purpose: the order of ticking must carry through
            // to the file, the question and the merged text.
            dialog->setTicked(QStringLiteral("说明"), true);
            dialog->setTicked(QStringLiteral("爱好"), true);
            dialog->targetList()->setCurrentText(QStringLiteral("爱好"));
            dialog->okClick();
        });
        Prompt::setNextAnswer(Prompt::Yes);
        wizard.SB_ComCellClick();
        // One title per line; empty parts are skipped so that a final line break doesn't count as
        // a title.
        QFile list(file("tempcell.ini"));
        QVERIFY(list.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(list.readAll()).split(u'\n', Qt::SkipEmptyParts),
                 QStringList({QStringLiteral("说明"), QStringLiteral("爱好")}));
        QCOMPARE(promptTexts().first(), QStringLiteral("确实要将单元格:说明,爱好\r\n\r\n合并到：爱好 中去吗？"));
        QCOMPARE(promptTexts().last(), QStringLiteral("合并完成。\r\n\r\n合并后的单元格爱好默认导入到备注字段中。"));
        // Column 1 is 爱好, the chosen target. Its old value 书 is replaced by one "title:value" line
        // for each ticked column.
        QCOMPARE(wizard.previewGrid()->item(0, 1)->text(), QStringLiteral("说明:好人\r\n爱好:书"));
        // The memo field must now be fed by the target column, although its title 爱好 doesn't name
        // the memo.
        for (const CustomerImport::Field &field : wizard.fields()) {
            if (field.column == u"CustomMemo")
                QCOMPARE(field.sheetTitle, QStringLiteral("爱好"));
        }
        // The wizard is about to be destroyed, so nothing may keep pointing to it.
        TFNewImport::setCurrent(nullptr);
    }

    // The target list follows the ticks: 甲 and 丙 go in, 甲 comes out again, and 丙 alone remains.
    void uncheckingATitleDropsItFromTheTargets()
    {
        TFComCell dialog({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}, nullptr);
        dialog.setTicked(QStringLiteral("甲"), true);
        dialog.setTicked(QStringLiteral("丙"), true);
        dialog.setTicked(QStringLiteral("甲"), false);
        QCOMPARE(dialog.targetList()->count(), 1);
        QCOMPARE(dialog.targetList()->itemText(0), QStringLiteral("丙"));
    }
};

QTEST_MAIN(TestNewImport)
#include "test_new_import.moc"
