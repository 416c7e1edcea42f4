/*
 * Drives the SMS template windows through their named child widgets and checks the outcome in the
 * tables S_SmsClass and S_Sms, in the grid and in the messages shown. Each test fills the tables
 * through small insert helpers, opens a window, queues the answers its questions will need, then
 * clicks. A window that opens from within another is handled by a WindowDriver, which has to exist
 * before the click that opens it. Prompt, FileDialog and ShellOpen hold state shared by test and
 * windows: what is set before an action steers it, and what they recorded is read back afterwards.
 */
#include "core/ui/CategoryTreeKit.h"
#include "core/ui/CoreCommands.h"
#include "customers/ui/CustomerCommands.h"
#include "messaging/ui/MessagingCommands.h"
#include "common/AppPaths.h"
#include "core/RecordTableModel.h"
#include "core/Sql.h"
#include "core/ui/CommandOpeners.h"
#include "core/ui/FileDialog.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "core/ui/ShellOpen.h"
#include "messaging/ui/TFEditSMSType.h"
#include "messaging/ui/TFEditSmsLib.h"
#include "messaging/ui/TFGroupSend.h"
#include "messaging/ui/TFManSMSType.h"
#include "messaging/ui/TFManSmsLib.h"
#include "messaging/ui/TFSendOneSms.h"
#include "messaging/ui/TFSmsImport.h"

#include "SchemaFixture.h"
#include "WindowDriver.h"
#include "WindowFixture.h"
#include "WorkbookCells.h"

#include <QAction>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

// Looks the connection up at each call, so no handle outlives the fixture that init() replaces for
// each test.
QSqlDatabase db()
{
    return Database::connection();
}

// Reads the table itself, not a window's model. Ordering by SmsId makes the list comparable with
// the order in which the texts were inserted.
QStringList storedTexts()
{
    QStringList out;
    for (const QSqlRecord &row : Sql::rows(db(), QStringLiteral("SELECT SmsContent FROM S_Sms ORDER BY SmsId")))
        out << row.value(0).toString();
    return out;
}

// Lists the messages in the order they were shown, so comparing the whole list also proves that no
// further question or warning appeared.
QStringList promptTexts()
{
    QStringList out;
    for (const Prompt::Shown &shown : Prompt::history())
        out << shown.text;
    return out;
}

// Reads the model behind the grid, so the result reflects the category filter of the window,
// unlike storedTexts(), which sees the whole table.
QStringList shownTexts(const TFManSmsLib &library)
{
    QStringList out;
    for (int row = 0; row < library.listModel()->rowCount(); ++row)
        out << library.listModel()->value(row, QStringLiteral("SmsContent")).toString();
    return out;
}

// Searches only the direct children of the first top-level item. An id that is not there yields
// the root, so a mistyped id selects the root instead of failing. The tree must already have its
// root.
QTreeWidgetItem *node(TFManSmsLib *library, int classId)
{
    QTreeWidgetItem *root = child<QTreeWidget>(library, "TV_ClassLevel")->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i) {
        if (root->child(i)->data(0, Qt::UserRole).toInt() == classId)
            return root->child(i);
    }
    return root;
}

// Goes through the current item, as the window would see it from a user. Qt signals a change only
// if the item differs from the current one, so choosing the same node twice in a row triggers
// nothing new.
void chooseNode(TFManSmsLib *library, int classId)
{
    auto *tree = child<QTreeWidget>(library, "TV_ClassLevel");
    QTreeWidgetItem *item = node(library, classId);
    tree->setCurrentItem(item);
}

// A double click on the row of the grid that shows that text.
void doubleClickTemplate(TFManSmsLib *library, const QString &text)
{
    auto *grid = child<GridView>(library, "DBGE_list");
    // If several rows show the same text, the first one is taken; a text that is not shown gives
    // -1.
    const int row = int(shownTexts(*library).indexOf(text));
    // QVERIFY returns from this helper only. The test is marked as failed, but its caller carries
    // on.
    QVERIFY(row >= 0);
    // The row must be selected first, because the signal below is sent with the grid's current
    // index.
    grid->selectRecordRow(row);
    emit grid->doubleClicked(grid->currentIndex());
}

} // namespace

// Qt Test runs the private slots, calling init() and cleanup() around each test and once more for
// each row of a _data slot. A test can therefore count on empty template and category tables, but
// not on anything an earlier test stored.
class TestSmsLibrary : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;

    static int addCategory(const QString &name)
    {
        // Writes straight to the table, past the editor's check for existing names, so tests can
        // create two categories with one name. Returns the new key, by which the windows tell them
        // apart.
        return Sql::insert(db(), QStringLiteral("S_SmsClass"), {{QStringLiteral("ClassName"), name}}).lastInsertId.toInt();
    }
    static int addTemplate(int classId, const QString &text)
    {
        // The order of these calls sets the order that storedTexts() reports. Returns the new
        // SmsId.
        return Sql::insert(db(), QStringLiteral("S_Sms"), {{QStringLiteral("ClassId"), classId}, {QStringLiteral("SmsContent"), text}})
            .lastInsertId.toInt();
    }
    // Needs the fixture, so it can be used only between init() and cleanup(). The name is taken as
    // UTF-8, which allows Chinese file names.
    QString file(const char *name) const { return m_fixture->file(QString::fromUtf8(name)); }

    // The import window over the workbook, the category chosen by id.
    static void openForImport(TFSmsImport &import, const QString &path, int classId)
    {
        import.openFile(path);
        // findData() gives -1 for an id that is not in the list, and index -1 clears the
        // selection. The refusals test passes -1 to get a window with no category chosen.
        auto *categories = child<QComboBox>(&import, "lcbbSmsClass");
        categories->setCurrentIndex(categories->findData(classId));
    }

private slots:
    // Runs once, before the first test. fromTheMainWindowADoubleClickEdits later fetches an opener
    // by its key instead of creating the window itself.
    void initTestCase()
    {
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
        MessagingCommands::registerCommands();
    }
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        // While recording is on, the tests can read from ShellOpen::opened() which files the
        // windows asked to open. Clearing it makes entry 0 the first file of the current test.
        ShellOpen::setRecording(true);
        ShellOpen::clear();
        // Templates go before the categories they refer to. Both tables must be empty, since
        // several tests compare the full list of texts or count rows without a filter.
        QVERIFY(Sql::exec(db(), QStringLiteral("DELETE FROM S_Sms")));
        QVERIFY(Sql::exec(db(), QStringLiteral("DELETE FROM S_SmsClass")));
    }
    void cleanup()
    {
        // Keeps the event loop running until no modal window is left, so that the fixture is not
        // taken down beneath an open dialog.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        ShellOpen::setRecording(false);
        m_fixture.reset();
    }

    // Both workbook formats run through the same expectations, so reading .xls and .xlsx has to
    // give identical texts and counts.
    void importsEveryTextAndCountsBlankRows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("xlsx") << u"短信.xlsx"_qs;
        QTest::newRow("xls") << u"短信.xls"_qs;
    }
    // The second sheet has six rows below its title: blank, text, number, blank, text, spaces. Six
    // records thus split into three imported and three dropped, as a cell of spaces counts as
    // blank. Outer spaces are trimmed while the one inside 周末 特价 stays, and the 13-digit number is
    // stored with its digits written out.
    void importsEveryTextAndCountsBlankRows()
    {
        QFETCH(QString, name);
        // Blank rows under the titles, in the middle and at the end (a cell of spaces).
        QVERIFY(writeWorkbook(m_fixture->file(name), R"([["说明", [["无关"]]],
            ["短信", [["短信内容"], [null], ["  您好，欢迎光临本店！ "], [1234567890123], [null], ["周末 特价"], ["   "]]]])"));
        const int classId = addCategory(QStringLiteral("促销"));
        TFSmsImport import;
        openForImport(import, m_fixture->file(name), classId);
        auto *sheets = child<QComboBox>(&import, "cbbSheetName");
        QCOMPARE(sheets->count(), 2);
        // Switching the sheet reloads the grid and the column choice, which the checks below rely
        // on.
        sheets->setCurrentIndex(1);
        QCOMPARE(promptTexts(), QStringList{u"该Excel文件没有数据。"_qs}); // the first sheet, titles only
        // Drops the message about the first sheet, so the list compared after the import starts
        // with the confirmation.
        Prompt::clearHistory();
        QCOMPARE(child<QLabel>(&import, "lblCount")->text(), QStringLiteral("共6条记录"));
        QCOMPARE(child<QComboBox>(&import, "cbbsmsContent")->currentText(), QStringLiteral("短信内容"));
        QCOMPARE(child<GridView>(&import, "DBGE_list")->columnWidth(0), 500);
        // The answer has to be queued before the click, because the question is asked and answered
        // inside that call.
        Prompt::setNextAnswer(Prompt::Yes);
        import.btnBeginImportClick();
        // One column: the only question is the confirmation.
        QCOMPARE(promptTexts(), QStringList({u"确实要将Excel文件中的1列导入到目录\"促销\"中去吗？\r\n\r\n工作表：短信"_qs,
                                             u"Excel文件共有记录6条。\r\n\r\n导入的有效记录3条。\r\n\r\n删除的空记录3条。"_qs}));
        QCOMPARE(Prompt::history().last().caption, QStringLiteral("保存完成"));
        QCOMPARE(import.result(), int(TFSmsImport::Imported));
        QCOMPARE(storedTexts(), QStringList({u"您好，欢迎光临本店！"_qs, u"1234567890123"_qs, u"周末 特价"_qs}));
        QCOMPARE(Sql::value(db(), QStringLiteral("SELECT count(*) FROM S_Sms WHERE ClassId = ?"), {classId}).value().toInt(), 3);
    }

    void aTooLongTextStopsTheImportAndNamesItsSheetRow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("xlsx") << u"长.xlsx"_qs;
        QTest::newRow("xls") << u"长.xls"_qs;
    }
    // A text of 200 characters passes and one of 201 does not. A single bad row stops the whole
    // import, so the valid rows before and after it are not stored either.
    void aTooLongTextStopsTheImportAndNamesItsSheetRow()
    {
        QFETCH(QString, name);
        const QString longest(200, QChar(0x597D));
        const QString tooLong(201, QChar(0x597D));
        // The sheet rows are: 1 blank, 2 titles, 3 the longest allowed text, 4 blank, 5 the text
        // that is too long, 6 a short one. The titles are found although they are not in the first
        // row, and the report says row 5 because blank rows and the title row count too.
        const QByteArray json = QStringLiteral(R"([["短信", [[null, null], ["编号", "短信内容"], [1, "%1"], [null, null], [3, "%2"], [4, "短"]]]])")
                                    .arg(longest, tooLong)
                                    .toUtf8();
        QVERIFY(writeWorkbook(m_fixture->file(name), json));
        const int classId = addCategory(QStringLiteral("节日"));
        TFSmsImport import;
        openForImport(import, m_fixture->file(name), classId);
        // Two answers are needed here: the first for the question that two columns face only one
        // field, the second for the confirmation of the import.
        Prompt::setNextAnswer(Prompt::Yes);
        Prompt::setNextAnswer(Prompt::Yes);
        import.btnBeginImportClick();
        QCOMPARE(promptTexts().first(), QStringLiteral("Excel文件共2列，而您选择与系统对\r\n\r\n应的字段是1个，继续吗？"));
        QCOMPARE(Prompt::lastText(), QStringLiteral("EXCEL数据有错误！请检查。"));
        QCOMPARE(Prompt::history().last().caption, QStringLiteral("警告"));
        const QString report = AppPaths::file(TFSmsImport::faultFileName());
        // The report holds one line for the one bad row. It quotes the first 50 characters of the
        // text, followed by an ellipsis and a line end.
        QCOMPARE(QString::fromUtf8(m_fixture->read(TFSmsImport::faultFileName())),
                 QStringLiteral("第5行：短信内容超过长度：") + tooLong.left(50) + u'…' + QStringLiteral("\r\n"));
        // The window also asks the shell to open the report, so the user sees it at once.
        QCOMPARE(ShellOpen::opened().value(0).toLocalFile(), report);
        QVERIFY(storedTexts().isEmpty());
    }

    // Each row leaves out one thing the import needs and names the message expected for it. In the
    // first row the category flag has no effect, since without a workbook openForImport() is
    // skipped.
    void refusals_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("category");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("message");
        QTest::newRow("no workbook") << false << true << "" << "请选择要导入的Excel文件！";
        QTest::newRow("no category") << true << false << "短信内容" << "请选择要导入的目录！";
        QTest::newRow("no column") << true << true << "空" << "Excel文件必须有短信内容列。";
    }
    void refusals()
    {
        QFETCH(bool, open);
        QFETCH(bool, category);
        QFETCH(QString, column);
        QFETCH(QString, message);
        QVERIFY(writeWorkbook(file("a.xlsx"), R"([["短信", [["短信内容"], ["你好"]]]])"));
        const int classId = addCategory(QStringLiteral("促销"));
        TFSmsImport import;
        if (open)
            openForImport(import, file("a.xlsx"), category ? classId : -1);
        // On a combo box that is not editable, setCurrentText() only picks an entry that exists
        // and otherwise changes nothing.
        if (!column.isEmpty())
            child<QComboBox>(&import, "cbbsmsContent")->setCurrentText(column);
        import.btnBeginImportClick();
        // No answer was queued: the refusal has to come before the confirmation, and as the only
        // message.
        QCOMPARE(promptTexts(), QStringList{message});
        QVERIFY(storedTexts().isEmpty());
    }

    void aTextFileIsNoWorkbook()
    {
        // Plain text under an .xls name: the extension alone must not make it pass as a workbook.
        m_fixture->write(QStringLiteral("名单.xls"), "短信内容\r\n你好\r\n");
        TFSmsImport import;
        import.openFile(file("名单.xls"));
        QCOMPARE(promptTexts(), QStringList({u"Error code:009"_qs, u"该文件不是Excel文件！"_qs}));
        QVERIFY(!child<QComboBox>(&import, "cbbSheetName")->isEnabled());
    }

    void aFailingInsertStoresNothing()
    {
        QVERIFY(writeWorkbook(file("b.xlsx"), R"([["短信", [["短信内容"], ["一"], ["二"], ["三"], ["四"]]]])"));
        // The trigger fires once two rows are stored. Of the four texts the first two go in and
        // the third fails, so an empty table afterwards proves that the earlier two were rolled
        // back. A TEMP trigger belongs to its connection, so the import must write through the
        // same one as db().
        QVERIFY(Sql::exec(db(), QStringLiteral("CREATE TEMP TRIGGER fail_third BEFORE INSERT ON S_Sms "
                                               "WHEN (SELECT count(*) FROM S_Sms) >= 2 "
                                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
        const int classId = addCategory(QStringLiteral("促销"));
        TFSmsImport import;
        openForImport(import, file("b.xlsx"), classId);
        Prompt::setNextAnswer(Prompt::Yes);
        import.btnBeginImportClick();
        QVERIFY2(Prompt::lastText().startsWith(QStringLiteral("保存出错！\r\n")), qPrintable(Prompt::lastText()));
        QVERIFY(Prompt::lastText().contains(QStringLiteral("disk full")));
        QCOMPARE(Prompt::history().last().caption, QStringLiteral("警告"));
        QVERIFY(storedTexts().isEmpty());
        // A temporary trigger lasts as long as its connection, so it is dropped here instead of
        // being left to block later inserts.
        QVERIFY(Sql::exec(db(), QStringLiteral("DROP TRIGGER fail_third")));
    }

    // Two categories share a name, so filtering, deleting and the check for remaining templates
    // must all go by ClassId. A third, empty one is kept for the category list at the end.
    void categoriesOfOneNameAreKeptApart()
    {
        const int first = addCategory(QStringLiteral("促销"));
        const int second = addCategory(QStringLiteral("促销"));
        const int empty = addCategory(QStringLiteral("空类"));
        addTemplate(first, QStringLiteral("第一类的"));
        addTemplate(second, QStringLiteral("第二类的"));
        TFManSmsLib library;
        library.show();
        // With no category chosen yet, the library shows the templates of both categories.
        QCOMPARE(shownTexts(library), QStringList({u"第一类的"_qs, u"第二类的"_qs}));
        QCOMPARE(child<QLabel>(&library, "lblCount")->text(), QStringLiteral("记录数：2"));
        chooseNode(&library, second);
        QCOMPARE(library.chosenClassId(), second);
        QCOMPARE(shownTexts(library), QStringList{u"第二类的"_qs});

        // The second one emptied, then deleted: the first keeps its template.
        Prompt::setNextAnswer(Prompt::Yes);
        // Row 0 is counted within the filtered grid, where the only row is the template of the
        // second category.
        child<GridView>(&library, "DBGE_list")->selectRecordRow(0);
        clickButton(&library, "BB_delete");
        QCOMPARE(Prompt::lastText(), QStringLiteral("确定要删除所选记录吗？"));
        QCOMPARE(child<QLabel>(&library, "lblCount")->text(), QStringLiteral("记录数：0"));
        chooseNode(&library, first);
        Prompt::setNextAnswer(Prompt::Yes);
        child<QAction>(&library, "N_DelType")->trigger();
        // mid(1) skips the question about deleting the template, which is still first in the
        // history. The user is asked before the category is found to be in use, so the answer Yes
        // still ends in a refusal.
        QCOMPARE(promptTexts().mid(1), QStringList({u"确定要删除类别：促销　吗？"_qs, u"该短信类别下已经录入短信，不能删除！"_qs}));
        chooseNode(&library, second);
        Prompt::setNextAnswer(Prompt::Yes);
        child<QAction>(&library, "N_DelType")->trigger();
        QCOMPARE(Prompt::lastText(), QStringLiteral("删除完成。"));
        QCOMPARE(storedTexts(), QStringList{u"第一类的"_qs});
        QCOMPARE(Sql::value(db(), QStringLiteral("SELECT count(*) FROM S_SmsClass WHERE ClassId = ?"), {first}).value().toInt(), 1);

        // The category list refuses the same way and deletes an empty one.
        TFManSMSType list;
        list.show();
        auto *grid = child<GridView>(&list, "DBGE_list");
        // The row is looked up by key, as the name 促销 would not identify a category reliably.
        grid->selectRecordRow(list.listModel()->rowOfKey(first));
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(&list, "BB_delete");
        QCOMPARE(Prompt::lastText(), QStringLiteral("该短信类别下已经录入短信，不能删除！"));
        grid->selectRecordRow(list.listModel()->rowOfKey(empty));
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(&list, "BB_delete");
        // Three categories were added. The second went in the library window and the empty one
        // here, which leaves the first.
        QCOMPARE(Sql::value(db(), QStringLiteral("SELECT count(*) FROM S_SmsClass")).value().toInt(), 1);
        list.close();
        QCOMPARE(list.result(), int(TFManSMSType::Changed));
    }

    // The first pass saves the name unchanged and the node stays current. The second really
    // renames, after which the root is current and chosenClassId() is -1, meaning no category.
    void renamingSelectsTheRootKeepingTheNameKeepsTheNode()
    {
        const int classId = addCategory(QStringLiteral("节日"));
        TFManSmsLib library;
        library.show();
        auto *tree = child<QTreeWidget>(&library, "TV_ClassLevel");
        for (const QString &name : {u"节日"_qs, u"节日问候"_qs}) {
            // Chosen anew in each pass, since the edit command works on the current node.
            chooseNode(&library, classId);
            WindowDriver<TFEditSMSType> editor([&](TFEditSMSType *window) {
                child<QLineEdit>(window, "DBE_TypeName")->setText(name);
                clickButton(window, "BB_Save");
                window->close();
            });
            child<QAction>(&library, "N_EditType")->trigger();
            // Checked without waiting: the editor must have opened and closed within trigger().
            QCOMPARE(editor.seen(), 1);
            const bool renamed = name != u"节日";
            QCOMPARE(tree->currentItem()->text(0), renamed ? u"所有短信类别"_qs : name);
            QCOMPARE(library.chosenClassId(), renamed ? -1 : classId);
        }
    }

    void newTemplatesNeedACategoryAndKeepIt()
    {
        const int classId = addCategory(QStringLiteral("问候"));
        TFManSmsLib library;
        library.show();
        // The root is still current here, so there is no category a new template could go into.
        clickButton(&library, "BB_append");
        QCOMPARE(Prompt::lastText(), QStringLiteral("请先选择短信类别！"));

        chooseNode(&library, classId);
        QStringList counters;
        WindowDriver<TFEditSmsLib> editor([&](TFEditSmsLib *window) {
            QCOMPARE(child<QComboBox>(window, "dblkcbbClassId")->currentText(), QStringLiteral("问候"));
            counters << child<QLabel>(window, "lblNum")->text();
            child<QPlainTextEdit>(window, "DBMemo1")->setPlainText(QStringLiteral("早安"));
            counters << child<QLabel>(window, "lblNum")->text();
            clickButton(window, "BB_Save");
            // Saving leaves the editor open, so a second template can be started from it with
            // BB_append.
            QVERIFY(window->isVisible());
            clickButton(window, "BB_append");
            child<QPlainTextEdit>(window, "DBMemo1")->setPlainText(QStringLiteral("good night"));
            counters << child<QLabel>(window, "lblNum")->text();
            clickButton(window, "BB_Save");
            window->close();
        });
        clickButton(&library, "BB_append");
        QTRY_COMPARE(editor.seen(), 1);
        // The untouched label has a wording of its own. After that the limit follows the text: 早安
        // counts as 2 of 70, while good night, with its space, counts as 10 of 160.
        QCOMPARE(counters, QStringList({u"（中文0/70）"_qs, u"(中文：2/70)"_qs, u"(英文：10/160)"_qs}));
        QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成！"));
        QCOMPARE(shownTexts(library), QStringList({u"早安"_qs, u"good night"_qs}));
        QCOMPARE(Sql::value(db(), QStringLiteral("SELECT count(*) FROM S_Sms WHERE ClassId = ?"), {classId}).value().toInt(), 2);
    }

    // Arrow keys in the tree choose the category as a click does: the grid and 新增 follow it.
    void theListFollowsACategoryChosenByKeys()
    {
        const int greetings = addCategory(QStringLiteral("问候"));
        const int offers = addCategory(QStringLiteral("促销"));
        addTemplate(greetings, QStringLiteral("早安"));
        addTemplate(offers, QStringLiteral("八折"));
        TFManSmsLib library;
        library.show();
        // Key presses need a window that is really on screen and a tree that has the focus.
        QVERIFY(QTest::qWaitForWindowExposed(&library));
        auto *tree = child<QTreeWidget>(&library, "TV_ClassLevel");
        tree->setFocus();
        QCOMPARE(tree->currentItem(), tree->topLevelItem(0));
        QTest::keyClick(tree, Qt::Key_Down);
        // The order of the two nodes is not assumed. Whichever comes first is taken as it is, and
        // the second press must reach the other one.
        const int first = CategoryTreeKit::idOf(tree->currentItem());
        QVERIFY(first == greetings || first == offers);
        QCOMPARE(library.chosenClassId(), first);
        QCOMPARE(shownTexts(library), QStringList{first == greetings ? QStringLiteral("早安") : QStringLiteral("八折")});
        QTest::keyClick(tree, Qt::Key_Down);
        const int second = first == greetings ? offers : greetings;
        QCOMPARE(library.chosenClassId(), second);
        QCOMPARE(shownTexts(library), QStringList{second == greetings ? QStringLiteral("早安") : QStringLiteral("八折")});
        WindowDriver<TFEditSmsLib> editor([&](TFEditSmsLib *window) {
            // Comparing the id, not the name, shows that a new template is preset to the category
            // reached by the keys.
            QCOMPARE(child<QComboBox>(window, "dblkcbbClassId")->currentData().toInt(), second);
            window->close();
        });
        clickButton(&library, "BB_append");
        QTRY_COMPARE(editor.seen(), 1);
    }

    void categoryEditorWarnsOfANameButSavesIt()
    {
        addCategory(QStringLiteral("节日"));
        TFEditSMSType editor;
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.startNew();
        auto *name = child<QLineEdit>(&editor, "DBE_TypeName");
        name->setText(QStringLiteral("节日"));
        // The warning appears as the name is left, before anything is saved. It is advice only:
        // the save below succeeds and the name is then stored twice.
        QTest::keyClick(name, Qt::Key_Return); // Enter moves on, leaving the name
        QCOMPARE(Prompt::lastText(), QStringLiteral("该类别名称已存在。"));
        clickButton(&editor, "BB_Save");
        QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成！"));
        QCOMPARE(Sql::value(db(), QStringLiteral("SELECT count(*) FROM S_SmsClass WHERE ClassName = ?"), {u"节日"_qs}).value().toInt(), 2);
        editor.close();
        QCOMPARE(editor.result(), int(TFEditSMSType::Saved));
    }

    void bothComposersTakeThePickedText()
    {
        addTemplate(addCategory(QStringLiteral("促销")), QStringLiteral("全场八折，欢迎光临"));
        // Shared by both composers: in a library opened from a composer, a double click picks the
        // text and closes the window.
        const auto pick = [](TFManSmsLib *library) { doubleClickTemplate(library, QStringLiteral("全场八折，欢迎光临")); };
        {
            TFSendOneSms composer;
            composer.show();
            // Some text is already there, so the check below proves that the pick replaces it and
            // is not appended.
            child<QPlainTextEdit>(&composer, "M_sms")->setPlainText(QStringLiteral("旧的"));
            WindowDriver<TFManSmsLib> library(pick);
            clickButton(&composer, "btnSmsLib");
            QCOMPARE(library.seen(), 1);
            QCOMPARE(child<QPlainTextEdit>(&composer, "M_sms")->toPlainText(), QStringLiteral("全场八折，欢迎光临"));
        }
        {
            TFGroupSend composer;
            composer.show();
            WindowDriver<TFManSmsLib> library(pick);
            clickButton(&composer, "btnSmsLib");
            QCOMPARE(library.seen(), 1);
            QCOMPARE(child<QPlainTextEdit>(&composer, "M_sms")->toPlainText(), QStringLiteral("全场八折，欢迎光临"));
        }
        // Closed without a pick, the composer keeps its text.
        TFSendOneSms composer;
        composer.show();
        child<QPlainTextEdit>(&composer, "M_sms")->setPlainText(QStringLiteral("自己写的"));
        // Leaves the library through its exit button, so no text is handed back.
        WindowDriver<TFManSmsLib> library(pressing("BB_exit"));
        clickButton(&composer, "btnSmsLib");
        QCOMPARE(library.seen(), 1);
        QCOMPARE(child<QPlainTextEdit>(&composer, "M_sms")->toPlainText(), QStringLiteral("自己写的"));
    }

    // The same double click that picks a text for a composer opens the template editor when the
    // library comes from the main window.
    void fromTheMainWindowADoubleClickEdits()
    {
        const int smsId = addTemplate(addCategory(QStringLiteral("促销")), QStringLiteral("满百减十"));
        QWidget main;
        QString edited;
        // Declared before the library driver, whose function opens this editor and waits for it.
        WindowDriver<TFEditSmsLib> editor([&](TFEditSmsLib *window) {
            edited = child<QPlainTextEdit>(window, "DBMemo1")->toPlainText();
            // When an existing template is being edited, starting another one from the same window
            // is not offered.
            QVERIFY(!child<QPushButton>(window, "BB_append")->isEnabled());
            window->close();
        });
        int result = 0;
        WindowDriver<TFManSmsLib> library([&](TFManSmsLib *window) {
            doubleClickTemplate(window, QStringLiteral("满百减十"));
            QTRY_COMPARE(editor.seen(), 1);
            window->close();
            // Read while the window is still there, because it is created inside open() and not
            // owned by this test.
            result = window->result();
        });
        const CommandOpeners::Opener open = CommandOpeners::get(QStringLiteral("lvSMS/短信库"));
        QVERIFY(open);
        open(&main);
        QCOMPARE(library.seen(), 1);
        QCOMPARE(edited, QStringLiteral("满百减十"));
        // The editor was closed without saving, so the library reports no change and the stored
        // text is the same.
        QCOMPARE(result, int(TFManSmsLib::Unchanged));
        QCOMPARE(Sql::value(db(), QStringLiteral("SELECT SmsContent FROM S_Sms WHERE SmsId = ?"), {smsId}).value().toString(),
                 QStringLiteral("满百减十"));
    }

    void exportWritesTheGrid()
    {
        const int classId = addCategory(QStringLiteral("促销"));
        addTemplate(classId, QStringLiteral("全场八折"));
        addTemplate(classId, QStringLiteral("0123456789012"));
        TFManSmsLib library;
        library.show();

        // The name has no extension; the chosen filter decides it, so this export ends up as
        // 模板.txt.
        FileDialog::setNextFileName(file("模板"));
        FileDialog::setNextFilter(QStringLiteral("文本文件(*.txt)"));
        clickButton(&library, "BB_export");
        QVERIFY(QFile::exists(file("模板.txt")));
        // A text export is not opened afterwards, so the workbook exported next is entry 0 of the
        // opened files.
        QVERIFY(ShellOpen::opened().isEmpty());
        QCOMPARE(Prompt::lastText(), QStringLiteral("导出完成"));

        // No filter is set this time, and the export comes out as .xlsx.
        FileDialog::setNextFileName(file("模板"));
        clickButton(&library, "BB_export");
        const QString path = file("模板.xlsx");
        QCOMPARE(ShellOpen::opened().value(0).toLocalFile(), path);
        const QJsonArray rows = readWorkbook(path).at(0).toObject().value(QStringLiteral("rows")).toArray();
        // Each cell is read as a pair of type and value. The type s for 0123456789012 shows that
        // digits are written as text, which keeps the leading zero.
        QCOMPARE(rows, (QJsonArray{QJsonArray{QJsonArray{u"s"_qs, u"短信内容"_qs}}, QJsonArray{QJsonArray{u"s"_qs, u"全场八折"_qs}},
                                   QJsonArray{QJsonArray{u"s"_qs, u"0123456789012"_qs}}}));
    }
};

// Supplies main() with an application object. The moc file has to be included here because the
// class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(TestSmsLibrary)
#include "test_sms_library.moc"
