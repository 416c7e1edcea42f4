/*
 * Drives the dialogs around customers as a user would and checks what they show, what they ask and
 * what they leave in the database and in ini files. init() gives every test a new fixture, a fixed
 * clock, empty customer, category and type tables and two categories of the same name; cleanup()
 * drops the fixture again. Tests insert their rows first and then build the window, which reads
 * them. Windows opened by other windows are handled by a WindowDriver that must exist before the
 * click that opens them. Answers to questions are queued with Prompt::setNextAnswer() before the
 * step that asks, and the texts are read from Prompt::history() afterwards.
 */
#include "core/ui/CoreCommands.h"
#include "customers/ui/CustomerCommands.h"
#include "customers/ui/TFBatchEdit.h"
#include "customers/ui/TFCompanyUser.h"
#include "customers/ui/TFDefaultCol.h"
#include "customers/ui/TFEditPerson.h"
#include "customers/ui/TFEditType.h"
#include "customers/ui/TFManType.h"
#include "customers/ui/TFSearchCompany.h"
#include "customers/ui/TFShowHideCol.h"
#include "customers/ui/TFStateCustomType.h"
#include "customers/ui/TFViewRepeat.h"
#include "customers/ui/TFManPerson.h"
#include "customers/ui/TFSearchField.h"
#include "customers/ui/TFSearchPerson.h"
#include "customers/ui/CustomerListModel.h"

#include "core/ui/CommandOpeners.h"
#include "core/TDM_ADOConn.h"

#include "core/RecordTableModel.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridView.h"
#include "customers/CategoryTree.h"
#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QtTest>

namespace {

// Returns the texts in the order they were shown and clears nothing, so a second call in the same
// test still includes the earlier prompts. That is why tests with several prompts look at last().
QStringList promptTexts()
{
    QStringList texts;
    for (const Prompt::Shown &shown : Prompt::history())
        texts << shown.text;
    return texts;
}

// Reads one field from top to bottom in the model's present row order, so comparing the result
// checks the sorting as well as the content. Null and empty values both come out as empty strings.
QStringList column(const RecordTableModel *model, const QString &field)
{
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->value(row, field).toString();
    return out;
}

} // namespace

// The windows around customer types, duplicates, batch edits, companies and the grid dialogs.
class TestCustomerTypeWindows : public QObject
{
    Q_OBJECT
private:
    // Qt Test runs all test functions on one object, so members outlive a single test. init()
    // replaces this one and cleanup() releases it.
    std::unique_ptr<WindowFixture> m_fixture;
    QSqlDatabase db;
    // The two categories share one name, so their ids are the sole means of telling them apart.
    int shopA = 0, shopB = 0;

    // Returns the new customer's id, or -1 when the insert fails. A failure is not reported here;
    // it shows later, when a check finds no row for -1. Extra columns follow the name and category
    // in the same insert.
    int addCustomer(const QString &name, int nodeId, const SqlValues &more = {})
    {
        SqlValues values{{QStringLiteral("CustomName"), name}, {QStringLiteral("NodeId"), nodeId}};
        values.append(more);
        const SqlResult added = Sql::insert(db, QStringLiteral("S_CustomInfo"), values);
        return added ? added.lastInsertId.toInt() : -1;
    }
    // Gives the customer a sale, which makes the windows refuse to delete it. The sale number is
    // built from the id, so customer 5 gets S5 and two customers never share a number. A failed
    // QVERIFY leaves only this helper; the calling test goes on with the failure recorded.
    void addSale(int customId)
    {
        QVERIFY(Sql::insert(db, QStringLiteral("S_SaleMaster"),
                            {{QStringLiteral("SaleNo"), QStringLiteral("S%1").arg(customId)}, {QStringLiteral("CustomID"), customId}}));
    }
    // Reads the first value of the result as an int. It therefore also serves for plain number
    // columns such as NodeId or MyInt1, where NULL would read as 0.
    int count(const QString &sql, const QVariantList &args = {})
    {
        return Sql::value(db, sql, args).value().toInt();
    }

private slots:
    // The order matters: the data module starts on the new fixture, and only then is the
    // connection fetched that all later statements use. The tables are emptied so that the lists
    // and row counts checked below contain nothing but what a test adds.
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        // A fixed day keeps date-dependent results stable. The customers that
        // countsWithTheirTotal() dates 1 to 6 December 2026 lie shortly before it.
        Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
        db = Database::connection();
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_ClassType")));
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_CustomInfo")));
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_CustomType")));
        shopA = CategoryStore::add(db, QStringLiteral("门店"), 0).lastInsertId.toInt();
        shopB = CategoryStore::add(db, QStringLiteral("门店"), 0).lastInsertId.toInt();
    }
    void cleanup()
    {
        // Runs the event loop until no modal dialog is left, because a window still open would go
        // on using the fixture that the next line destroys.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        m_fixture.reset();
    }

    // Types are added twice in one editor window, then a type in use is deleted. The customer row
    // carries its type as plain text, which is what the deletion must leave alone.
    void typesAddedThroughTheList()
    {
        addCustomer(QStringLiteral("甲"), shopA, {{QStringLiteral("customType"), QStringLiteral("VIP")}});
        TFManType list;
        {
            // The driver is set up before the click on BB_append, since seen() is already 1 when
            // that click returns: everything done with the editor happens inside it. Both saves
            // must therefore also be in the list's model by then.
            WindowDriver<TFEditType> adding([&](TFEditType *editor) {
                QCOMPARE(editor->windowTitle(), QStringLiteral("添加会员类型"));
                child<QLineEdit>(editor, "DBE_NationFrom")->setText(QStringLiteral("VIP"));
                clickButton(editor, "BB_Save");
                clickButton(editor, "BB_append"); // a second type in the same window
                child<QLineEdit>(editor, "DBE_NationFrom")->setText(QStringLiteral("普通"));
                clickButton(editor, "BB_Save");
                clickButton(editor, "BB_exit");
            });
            clickButton(&list, "BB_append");
            QCOMPARE(adding.seen(), 1);
        }
        QCOMPARE(column(list.model(), QStringLiteral("CustomType")), (QStringList{QStringLiteral("VIP"), QStringLiteral("普通")}));
        // Two saves give two messages and nothing else, so neither BB_append after a save nor
        // BB_exit asks a question.
        QCOMPARE(promptTexts(), (QStringList{QStringLiteral("保存完成！"), QStringLiteral("保存完成！")}));
        // Deleting the used type leaves the customer's text.
        auto *grid = child<GridView>(&list, "DBGE_list");
        // Row 0 is VIP, as the column check above has shown. The Yes must be queued before the
        // click because the question comes up while the click is being handled.
        grid->selectRecordRow(0);
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(&list, "BB_delete");
        QCOMPARE(column(list.model(), QStringLiteral("CustomType")), QStringList{QStringLiteral("普通")});
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomInfo WHERE customType = ?"), {QStringLiteral("VIP")}), 1);
        QCOMPARE(list.result(), int(QDialog::Rejected)); // still open; the result shows on closing
        clickButton(&list, "BB_exit");
        QCOMPARE(list.result(), int(QDialog::Accepted));
    }

    // Three customers in two cities, 大连 twice and 沈阳 once, so the footer must add 2 and 1 to 3.
    // Narrowing the dates then takes one customer away.
    void countsWithTheirTotal()
    {
        addCustomer(QStringLiteral("甲"), shopA, {{QStringLiteral("CustomCity"), QStringLiteral("大连")}, {QStringLiteral("curDate"), QStringLiteral("2026-12-01 09:00:00")}});
        addCustomer(QStringLiteral("乙"), shopA, {{QStringLiteral("CustomCity"), QStringLiteral("大连")}, {QStringLiteral("curDate"), QStringLiteral("2026-12-05 09:00:00")}});
        addCustomer(QStringLiteral("丙"), shopA, {{QStringLiteral("CustomCity"), QStringLiteral("沈阳")}, {QStringLiteral("curDate"), QStringLiteral("2026-12-06 09:00:00")}});
        TFStateCustomType counts;
        // The click alone regroups the rows by city; no click on btnStat is needed, unlike for the
        // date further down. The heading of column 1 changes with the grouping.
        child<QRadioButton>(&counts, "rbCity")->click();
        QCOMPARE(column(counts.model(), QStringLiteral("TYPENAME")), (QStringList{QStringLiteral("大连"), QStringLiteral("沈阳")}));
        QCOMPARE(counts.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("城市"));
        QCOMPARE(counts.footer()->cellText(1), QStringLiteral("总计"));
        QCOMPARE(counts.footer()->cellText(2), QStringLiteral("3"));
        // From 5 December on, 甲 of 1 December drops out while 乙 of 5 December still counts, so the
        // first day belongs to the range. Each city is left with one customer and the total
        // becomes 2.
        child<QDateEdit>(&counts, "DE_Begin")->setDate(QDate(2026, 12, 5));
        clickButton(&counts, "btnStat");
        QCOMPARE(column(counts.model(), QStringLiteral("TYPENUM")), (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
        QCOMPARE(counts.footer()->cellText(2), QStringLiteral("2"));
    }

    void repeatsDeletedButNotThoseWithSales()
    {
        // A braced list is evaluated from left to right, so ids holds 甲, 乙 and 丙 in that order and
        // ids[1] is 乙, who gets the sale.
        const QList<int> ids{addCustomer(QStringLiteral("甲"), shopA, {{QStringLiteral("mobileNo"), QStringLiteral("139")}}),
                             addCustomer(QStringLiteral("乙"), shopA, {{QStringLiteral("mobileNo"), QStringLiteral("139")}}),
                             addCustomer(QStringLiteral("丙"), shopA, {{QStringLiteral("mobileNo"), QStringLiteral("139")}})};
        addSale(ids[1]);
        // The window searches for repeats while it is built: the label already reads 3 without
        // another call. Customers and the sale therefore have to be inserted before this line.
        TFViewRepeat repeats;
        QCOMPARE(child<QLabel>(&repeats, "ST_num")->text(), QStringLiteral("3"));
        child<GridView>(&repeats, "DBGE_list")->selectAll();
        // One Yes covers the whole selection. 乙 is refused by name, yet 甲 and 丙 are still deleted,
        // so a refusal does not stop the rest.
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(&repeats, "BB_delete");
        QCOMPARE(promptTexts().last(), QStringLiteral("客户：乙 有销售记录，不能删除！"));
        // The label reads 1 and not 0: the refused customer stays in the list although nobody
        // shares its number any more.
        QCOMPARE(child<QLabel>(&repeats, "ST_num")->text(), QStringLiteral("1"));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomInfo")), 1);
        clickButton(&repeats, "BB_close");
        QCOMPARE(repeats.result(), int(QDialog::Accepted));
    }

    // A batch save is all or nothing. One of three edited rows is refused by the database, after
    // which no row may be written, the window must stay open and the edits must still be in the
    // grid, ready for a second try.
    void batchEditKeepsEditsWhenTheSaveFails()
    {
        QList<int> ids;
        for (const QString &name : {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")})
            ids << addCustomer(name, shopA);
        const int withSales = addCustomer(QStringLiteral("丁"), shopA);
        addSale(withSales);
        // A customer of the other category, who must not appear: the label below counts 4, the
        // three edited ones and the one with sales.
        addCustomer(QStringLiteral("别处"), shopB);
        // The trigger lets the database itself refuse one update. It fires only for the memo
        // 'third', so the other two rows would go through if they were written on their own, which
        // is just what the check for zero written rows would catch.
        QVERIFY(Sql::exec(db, QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON S_CustomInfo WHEN new.CustomMemo = 'third' "
                                             "BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END")));
        TFBatchEdit batch;
        batch.setQuerySql(CustomerFilter::category(shopA, {shopA}));
        QCOMPARE(child<QLabel>(&batch, "lblCount")->text(), QStringLiteral("记录数：4"));
        RecordTableModel *model = batch.model();
        const int memo = model->columnOfField(QStringLiteral("CustomMemo"));
        const int price = model->columnOfField(QStringLiteral("MyInt1"));
        const int registered = model->columnOfField(QStringLiteral("curDate"));
        // The registration date is shown but cannot be edited in the grid.
        QVERIFY(!(model->flags(model->index(0, registered)) & Qt::ItemIsEditable));
        const QStringList memos{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};
        // Rows are looked up by key for each edit, so the test does not depend on the order in
        // which the grid shows the customers.
        for (int i = 0; i < 3; ++i)
            QVERIFY(model->setData(model->index(model->rowOfKey(ids[i]), memo), memos[i]));
        // The cell takes and shows the text 批发价 while the column holds a number: after the
        // successful save MyInt1 is 1.
        QVERIFY(model->setData(model->index(model->rowOfKey(ids[0]), price), QStringLiteral("批发价")));
        QCOMPARE(model->index(model->rowOfKey(ids[0]), price).data().toString(), QStringLiteral("批发价"));

        // The grid's deletion refuses the customer with sales at once.
        Prompt::setNextAnswer(Prompt::Yes);
        // Leaves the customer with sales as the sole selected row, so that nothing else is at
        // stake when the deletion is confirmed.
        batch.grid()->clearSelection();
        batch.grid()->selectRecordRow(model->rowOfKey(withSales));
        batch.deleteRows();
        QCOMPARE(promptTexts().last(), QStringLiteral("客户：丁 有销售记录，不能删除！"));
        QCOMPARE(model->rowCount(), 4);

        clickButton(&batch, "btnBB_Save");
        // The message begins with a fixed text and carries the database's own error after it, so
        // the reason for the refusal reaches the user.
        QVERIFY(promptTexts().last().startsWith(QStringLiteral("无法保存。\n\r\n\r")));
        QVERIFY(promptTexts().last().contains(QStringLiteral("refused by trigger")));
        // Neither the memos of the first two rows nor the price may be left behind: the failing
        // third row undoes the whole save.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomInfo WHERE CustomMemo IS NOT NULL OR MyInt1 = 1")), 0);
        // A dialog that has not been finished has the result Rejected, so this shows that the
        // failed save did not accept the window.
        QCOMPARE(batch.result(), int(QDialog::Rejected));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(model->value(model->rowOfKey(ids[i]), QStringLiteral("CustomMemo")).toString(), memos[i]);

        // Only the refused memo is changed. The second save must still write the other two memos
        // and the price, which were entered before the failure and are not typed again.
        QVERIFY(model->setData(model->index(model->rowOfKey(ids[2]), memo), QStringLiteral("3rd")));
        clickButton(&batch, "btnBB_Save");
        QCOMPARE(promptTexts().last(), QStringLiteral("保存完成！"));
        QCOMPARE(batch.result(), int(QDialog::Accepted));
        QCOMPARE(count(QStringLiteral("SELECT MyInt1 FROM S_CustomInfo WHERE CustomId = ?"), {ids[0]}), 1);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomInfo WHERE CustomMemo IS NOT NULL")), 3);
    }

    // The rows of the upper list are pairs of category and company. Choosing a row fills the lower
    // list with its customers, and a customer added from there takes both the category and the
    // company of that row.
    void companyRowsAndAddingToAnEmptyList()
    {
        const int a1 = addCustomer(QStringLiteral("a1"), shopA, {{QStringLiteral("CustomCompany"), QVariant()}});
        addCustomer(QStringLiteral("a2"), shopA, {{QStringLiteral("CustomCompany"), QStringLiteral("")}});
        const int b1 = addCustomer(QStringLiteral("b1"), shopB, {{QStringLiteral("CustomCompany"), QStringLiteral("大连港")}});
        TFCompanyUser companies;
        // Two categories of one name stay two rows; null and empty are one row.
        QCOMPARE(column(companies.companyModel(), QStringLiteral("nodeName")), (QStringList{QStringLiteral("门店"), QStringLiteral("门店")}));
        QCOMPARE(column(companies.companyModel(), QStringLiteral("customCompany")), (QStringList{QStringLiteral("未知"), QStringLiteral("大连港")}));
        QCOMPARE(child<QLabel>(&companies, "L_CompanyNum")->text(), QStringLiteral("公司总数：2"));
        // The first company row is in effect without any selection by the test, so its customers
        // are already listed.
        QCOMPARE(column(companies.customerModel(), QStringLiteral("CustomName")), (QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));

        companies.companyGrid()->selectRecordRow(1);
        QCOMPARE(column(companies.customerModel(), QStringLiteral("CustomName")), QStringList{QStringLiteral("b1")});
        // Emptying the list: b1 has no sales and goes.
        companies.customerGrid()->selectRecordRow(0);
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(&companies, "BB_delete");
        // The company row outlives its last customer here. The add below relies on that: b2 gets
        // shopB and 大连港 from a row whose customer list is empty.
        QCOMPARE(companies.customerModel()->rowCount(), 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_CustomInfo WHERE CustomId = ?"), {b1}), 0);

        int added = 0;
        {
            WindowDriver<TFEditPerson> adding([&](TFEditPerson *editor) {
                QCOMPARE(editor->windowTitle(), QStringLiteral("新增客户资料"));
                auto *name = child<QLineEdit>(editor, "DBE_name");
                name->setText(QStringLiteral("b2"));
                // QLineEdit::setText() does not emit textEdited or editingFinished, the signals
                // that follow real typing, so both are sent by hand.
                emit name->textEdited(name->text());
                emit name->editingFinished();
                Prompt::setNextAnswer(Prompt::No); // no further customer
                clickButton(editor, "BB_save");
                // The id is read after the save and before the window closes. It starts at 0
                // outside the lambda, so the check for a value above 0 also proves that the lambda
                // got this far.
                added = editor->currentCustomId();
                editor->reject();
            });
            clickButton(&companies, "B_add");
            QCOMPARE(adding.seen(), 1);
        }
        QVERIFY(added > 0);
        QCOMPARE(count(QStringLiteral("SELECT NodeId FROM S_CustomInfo WHERE CustomId = ?"), {added}), shopB);
        QCOMPARE(Sql::value(db, QStringLiteral("SELECT CustomCompany FROM S_CustomInfo WHERE CustomId = ?"), {added}).value().toString(),
                 QStringLiteral("大连港"));
        QCOMPARE(column(companies.customerModel(), QStringLiteral("CustomName")), QStringList{QStringLiteral("b2")});
        // The count in the upper list follows the add: deleting b1 and adding b2 leaves one
        // contact in row 1.
        QCOMPARE(companies.companyModel()->value(1, QStringLiteral("contactNum")).toInt(), 1);

        // A customer with sales stays.
        addSale(a1);
        companies.companyGrid()->selectRecordRow(0);
        companies.customerGrid()->selectAll();
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(&companies, "BB_delete");
        QCOMPARE(promptTexts().last(), QStringLiteral("客户：a1 有销售记录，不能删除！"));
        QCOMPARE(column(companies.customerModel(), QStringLiteral("CustomName")), QStringList{QStringLiteral("a1")});
    }

    // The second list names the titles that start out ticked. Pressing OK with nothing changed
    // counts as a cancel and writes no file.
    void hidingColumnsOnlyWhenChanged()
    {
        TFShowHideCol dialog;
        dialog.setTitles({QStringLiteral("姓名"), QStringLiteral("城市"), QStringLiteral("备注")}, {QStringLiteral("城市")});
        // exec() blocks until the dialog closes, so the click is posted beforehand and runs inside
        // the dialog's own event loop.
        QTimer::singleShot(0, &dialog, [&] { clickButton(&dialog, "btnOk"); });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(!QFileInfo::exists(m_fixture->file(QStringLiteral("temp.ini"))));

        auto *titles = child<QListWidget>(&dialog, "CLB_Title");
        titles->item(2)->setCheckState(Qt::Checked);
        titles->item(2)->setCheckState(Qt::Unchecked); // ticking and unticking is a change
        titles->item(0)->setCheckState(Qt::Checked);
        QTimer::singleShot(0, &dialog, [&] { clickButton(&dialog, "btnOk"); });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        // The file holds the titles ticked at the end, one per line with CRLF: 姓名, newly ticked,
        // and 城市, ticked from the start. 备注 was unticked again and is absent.
        QCOMPARE(QString::fromUtf8(m_fixture->read(QStringLiteral("temp.ini"))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
                 (QStringList{QStringLiteral("姓名"), QStringLiteral("城市")}));
    }

    // Two sort columns must differ unless both are 无, which stands for no sorting at that level
    // and may be chosen twice.
    void defaultSortLevels()
    {
        TFDefaultCol dialog;
        dialog.setTitles({QStringLiteral("姓名"), QStringLiteral("城市")});
        // This mapping turns any title except 姓名 into CustomCity, 无 included. The empty FIELDNAME
        // checked below therefore shows that no column name is stored for 无.
        dialog.setFieldNameOf([](const QString &title) { return title == QStringLiteral("姓名") ? QStringLiteral("CustomName") : QStringLiteral("CustomCity"); });
        dialog.loadSortSettings();
        auto *first = child<QComboBox>(&dialog, "CB_Sort1");
        auto *second = child<QComboBox>(&dialog, "CB_Sort2");
        // Without a settings file the box has no selection at all, which differs from the entry 无.
        QCOMPARE(first->currentIndex(), -1);
        first->setCurrentText(QStringLiteral("姓名"));
        second->setCurrentText(QStringLiteral("姓名"));
        clickButton(&dialog, "BB_Save");
        QCOMPARE(promptTexts().last(), QStringLiteral("两个默认排序列不能相同！"));
        QVERIFY(!QFileInfo::exists(m_fixture->file(QStringLiteral("defaultsort.ini"))));

        first->setCurrentText(QStringLiteral("无"));
        second->setCurrentText(QStringLiteral("无"));
        clickButton(&dialog, "BB_Save");
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QSettings ini(m_fixture->file(QStringLiteral("defaultsort.ini")), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("SORT1/FIELDHZ")).toString(), QStringLiteral("无"));
        QCOMPARE(ini.value(QStringLiteral("SORT1/FIELDNAME")).toString(), QString());
        QCOMPARE(ini.value(QStringLiteral("SORT2/FIELDNAME")).toString(), QString());

        // A second dialog reads the file that the first one wrote and shows 无 again, so the stored
        // caption is enough to restore the choice.
        TFDefaultCol again;
        again.setTitles({QStringLiteral("姓名"), QStringLiteral("城市")});
        again.loadSortSettings();
        QCOMPARE(child<QComboBox>(&again, "CB_Sort2")->currentText(), QStringLiteral("无"));
    }

    // Lists reached from the customer editor must have an effect in it once they close: a type
    // added two windows deeper appears in the box, and a company picked from the list fills both
    // the box and the record.
    void editorTypeListAndCompanyList()
    {
        addCustomer(QStringLiteral("甲"), shopA, {{QStringLiteral("CustomCompany"), QStringLiteral("大连港")}});
        TFEditPerson editor;
        editor.startNewCustomer(shopA);
        editor.show();
        auto *types = child<QComboBox>(&editor, "DBLCB_customType");
        QCOMPARE(types->count(), 0);
        {
            WindowDriver<TFEditType> adding([](TFEditType *type) {
                child<QLineEdit>(type, "DBE_NationFrom")->setText(QStringLiteral("批发商"));
                clickButton(type, "BB_Save");
                clickButton(type, "BB_exit");
            });
            // Two drivers are alive at once because the windows nest: the label opens the type
            // list and the list opens the type editor. Both are ready before the single click that
            // sets everything going.
            WindowDriver<TFManType> list([](TFManType *window) {
                clickButton(window, "BB_append");
                clickButton(window, "BB_exit");
            });
            QTest::mouseClick(child<QLabel>(&editor, "lblCustomType"), Qt::LeftButton);
            QCOMPARE(list.seen(), 1);
            QCOMPARE(adding.seen(), 1);
        }
        QCOMPARE(types->findText(QStringLiteral("批发商")), 0);

        // Part of a name is enough. The picker takes the text over as its search word and finds
        // 大连港, which then replaces it.
        child<QLineEdit>(&editor, "DBE_company")->setText(QStringLiteral("港"));
        {
            WindowDriver<TFSearchCompany> picking([](TFSearchCompany *picker) {
                QCOMPARE(child<QLineEdit>(picker, "E_company")->text(), QStringLiteral("港"));
                QCOMPARE(itemTexts(child<QListWidget>(picker, "DBGE_list")), QStringList{QStringLiteral("大连港")});
                clickButton(picker, "btnSelect");
            });
            clickButton(&editor, "btnCompanyList");
            QCOMPARE(picking.seen(), 1);
        }
        QCOMPARE(child<QLineEdit>(&editor, "DBE_company")->text(), QStringLiteral("大连港"));
        QCOMPARE(editor.record().text(QStringLiteral("CustomCompany")), QStringLiteral("大连港"));
    }

    // The rows are read at the moment the driver meets the window, before anything in it is
    // clicked, so the launcher has to have counted by then.
    void launcherCountsBeforeShowing()
    {
        addCustomer(QStringLiteral("甲"), shopA, {{QStringLiteral("customType"), QStringLiteral("VIP")}});
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
        QStringList shown;
        WindowDriver<TFStateCustomType> counts([&](TFStateCustomType *window) {
            shown = column(window->model(), QStringLiteral("TYPENAME"));
            window->reject();
        });
        CommandOpeners::get(QStringLiteral("lvManCustom/客户类型统计"))(nullptr);
        QCOMPARE(shown, QStringList{QStringLiteral("VIP")});
    }

    void listOpensRepeatsAndBatchEdit()
    {
        TFManPerson::resetUnitState();
        addCustomer(QStringLiteral("甲"), shopA, {{QStringLiteral("mobileNo"), QStringLiteral("139")}});
        addCustomer(QStringLiteral("乙"), shopB, {{QStringLiteral("mobileNo"), QStringLiteral("139")}});
        TFManPerson list;
        {
            int repeated = 0;
            // The two customers are in different categories and both are listed, so the search for
            // repeats goes across categories.
            WindowDriver<TFViewRepeat> repeats([&](TFViewRepeat *window) {
                repeated = window->model()->rowCount();
                clickButton(window, "BB_close");
            });
            QTest::mouseClick(child<QLabel>(&list, "lblRepeat"), Qt::LeftButton);
            QCOMPARE(repeated, 2);
        }
        auto *tree = child<QTreeView>(&list, "DBTreeView1");
        const QModelIndex shop = list.treeModel()->indexOfId(shopB);
        // Setting the current index does not emit clicked, so the signal is sent as well, as a
        // real click would do.
        tree->setCurrentIndex(shop);
        emit tree->clicked(shop);
        {
            QStringList names;
            WindowDriver<TFBatchEdit> batch([&](TFBatchEdit *window) {
                names = column(window->model(), QStringLiteral("CustomName"));
                clickButton(window, "BB_exit");
            });
            QAction *edit = list.findChild<QAction *>(QStringLiteral("N_batchEdit"));
            QVERIFY(edit->isEnabled());
            edit->trigger();
            // Batch edit takes over the category chosen in the tree: 甲 of the other category is
            // missing.
            QCOMPARE(names, QStringList{QStringLiteral("乙")});
        }
    }

    void searchWindowFieldSearchAndSort()
    {
        // Age counts calendar years, not birthdays passed. On 1 June 2026 someone born on 31
        // December 1996 counts as 2026 - 1996 = 30 although the birthday is still to come, while
        // someone born a day later, on 1 January 1997, counts as 29.
        Clock::setFixed(QDateTime(QDate(2026, 6, 1), QTime(9, 0)));
        addCustomer(QStringLiteral("三十"), shopA, {{QStringLiteral("CustomBirth"), QStringLiteral("1996-12-31 00:00:00")},
                                                  {QStringLiteral("MyField2"), QStringLiteral("Gold")}});
        addCustomer(QStringLiteral("二十九"), shopA, {{QStringLiteral("CustomBirth"), QStringLiteral("1997-01-01 00:00:00")},
                                                    {QStringLiteral("MyField2"), QStringLiteral("gold")}});
        // Old enough at 36, but without a value in MyField2, so the field condition is what keeps
        // this customer out.
        addCustomer(QStringLiteral("无卡"), shopA, {{QStringLiteral("CustomBirth"), QStringLiteral("1990-01-01 00:00:00")}});
        TFSearchPerson search;
        QCOMPARE(search.fieldNameOfCaption(QStringLiteral("姓名")), QStringLiteral("CustomName"));
        {
            WindowDriver<TFSearchField> fields([](TFSearchField *dialog) {
                // The search ignores case: GOLD has to find the stored Gold. The customer with
                // gold matches too and drops out by age alone.
                child<QLineEdit>(dialog, "DB_MyField2")->setText(QStringLiteral("GOLD"));
                child<QLineEdit>(dialog, "edtBegin")->setText(QStringLiteral("3O")); // a letter O
                // The wrong number leads to a message and leaves the dialog open, which is why the
                // same dialog can be corrected and queried again.
                clickButton(dialog, "BQuery");
                QCOMPARE(Prompt::lastText(), QStringLiteral("年龄不是数字，请检查！"));
                child<QLineEdit>(dialog, "edtBegin")->setText(QStringLiteral("30"));
                clickButton(dialog, "BQuery");
            });
            clickButton(&search, "SB_SearchField");
            QCOMPARE(fields.seen(), 1);
        }
        QCOMPARE(column(search.listModel(), QStringLiteral("CustomName")), QStringList{QStringLiteral("三十")});

        // The window's own search is not narrowed by the earlier field search: all three customers
        // are back.
        clickButton(&search, "BQuery");
        QCOMPARE(search.listModel()->rowCount(), 3);
        {
            WindowDriver<TFDefaultCol> sorting([](TFDefaultCol *dialog) {
                child<QComboBox>(dialog, "CB_Sort1")->setCurrentText(QStringLiteral("姓名"));
                child<QRadioButton>(dialog, "RB_Desc1")->setChecked(true);
                child<QComboBox>(dialog, "CB_Sort2")->setCurrentText(QStringLiteral("无"));
                clickButton(dialog, "BB_Save");
            });
            QAction *sort = search.findChild<QAction *>(QStringLiteral("N_DefaultSort"));
            QVERIFY(sort->isEnabled());
            sort->trigger();
            QCOMPARE(sorting.seen(), 1);
        }
        // The choice reaches the shared data module, and the open list is sorted by it at once,
        // without another search.
        QCOMPARE(DM_ADOConn().getSortField1(), QStringLiteral("CustomName"));
        QCOMPARE(search.listModel()->sortColumn(), search.listModel()->columnOfField(QStringLiteral("CustomName")));
        QCOMPARE(search.listModel()->sortOrder(), Qt::DescendingOrder);
    }

    // With no search word the picker lists every company. A word may match anywhere in the name
    // but must match in case: dalian finds nothing, Port finds Dalian Port.
    void companyKeywordIsCaseSensitive()
    {
        addCustomer(QStringLiteral("甲"), shopA, {{QStringLiteral("CustomCompany"), QStringLiteral("Dalian Port")}});
        TFSearchCompany picker;
        QCOMPARE(itemTexts(child<QListWidget>(&picker, "DBGE_list")), QStringList{QStringLiteral("Dalian Port")});
        child<QLineEdit>(&picker, "E_company")->setText(QStringLiteral("dalian"));
        clickButton(&picker, "btnQuery");
        QVERIFY(itemTexts(child<QListWidget>(&picker, "DBGE_list")).isEmpty());
        child<QLineEdit>(&picker, "E_company")->setText(QStringLiteral("Port"));
        clickButton(&picker, "btnQuery");
        // No row is clicked first, so the picker takes the one company found as the choice.
        clickButton(&picker, "btnSelect");
        QCOMPARE(picker.chosenCompany(), QStringLiteral("Dalian Port"));
        QCOMPARE(picker.result(), int(QDialog::Accepted));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included here,
// after the definition.
QTEST_MAIN(TestCustomerTypeWindows)
#include "test_customer_type_windows.moc"
