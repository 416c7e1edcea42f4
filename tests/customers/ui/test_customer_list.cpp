/*
 * Drives the customer list window through its own widgets and checks the grid, the prompts, the
 * files written and the database rows. Around each test function, init() builds a new fixture with
 * a fixed clock and a small category tree, and cleanup() takes the fixture down again. Tests
 * insert their customers first and build TFManPerson afterwards, so the window finds the rows when
 * it loads. Modal dialogs block the click that opens them, so a WindowDriver is set up beforehand
 * to operate them, and answers to questions are queued with Prompt::setNextAnswer(). The clicked
 * category is static in TFManPerson and outlives a window, which is why init() resets it.
 */
#include "core/ui/CoreCommands.h"
#include "customers/ui/CustomerCommands.h"
#include "customers/ui/CustomerListModel.h"
#include "customers/ui/CustomerOpeners.h"
#include "customers/ui/TFExpExcelType.h"
#include "customers/ui/TFEditPerson.h"
#include "customers/ui/TFManPerson.h"
#include "customers/ui/TFSaveAsNode.h"

#include "core/BelongList.h"
#include "core/GridLayoutFile.h"
#include "core/ui/CommandOpeners.h"
#include "core/ui/GridLayoutKeeper.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "core/ui/ShellOpen.h"
#include "customers/CategoryTree.h"
#include "SchemaFixture.h"
#include "WindowFixture.h"
#include "WorkbookCells.h"

#include <QCheckBox>
#include <QColor>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QtTest>

namespace {

// Texts of the recorded prompts, oldest first, so a test can compare a whole sequence of questions
// and messages at once.
QStringList promptTexts()
{
    QStringList texts;
    for (const Prompt::Shown &shown : Prompt::history())
        texts << shown.text;
    return texts;
}

// Looks the action up by object name. A missing name ends the whole run through qFatal(), so
// callers use the result without a null check.
QAction *action(QWidget *window, const char *name)
{
    auto *found = window->findChild<QAction *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

} // namespace

// The customer list over 客户 > 北方 > 大连, 客户 > 南方 and 朋友.
class TestCustomerList : public QObject
{
    Q_OBJECT
private:
    // Owns the test environment. It is replaced in init() and released in cleanup(), so nothing
    // written through it carries over to the next test function.
    std::unique_ptr<WindowFixture> m_fixture;
    QSqlDatabase db;
    // Category name to database id. Qt Test uses one object for all test functions, so the map
    // survives between them; init() adds the same names again and thereby overwrites the old ids.
    QHash<QString, int> category;
    // The date the clock is fixed to. Contact dates are written relative to it, so "31 days ago"
    // stays 31 days whenever the test runs.
    const QDate today{2026, 12, 12};

    // Stores the category under the given parent, 0 meaning top level, and remembers its id by
    // name. Names must be unique in the tree here, since a second one would replace the first in
    // the map.
    int addCategory(const QString &name, int parent)
    {
        const int id = CategoryStore::add(db, name, parent).lastInsertId.toInt();
        category.insert(name, id);
        return id;
    }
    // Inserts directly into the table, past the editor. A node name that is not in the map gets
    // NodeId 9999, a category that does not exist, which is how a test makes an orphan. Returns
    // the new id, or -1 when the insert fails.
    int addCustomer(const QString &name, const QString &node, const SqlValues &more = {})
    {
        SqlValues values{{QStringLiteral("CustomName"), name}, {QStringLiteral("NodeId"), category.value(node, 9999)}};
        values.append(more);
        const SqlResult added = Sql::insert(db, QStringLiteral("S_CustomInfo"), values);
        return added ? added.lastInsertId.toInt() : -1;
    }
    // Reads the names through the model in row order, so the result shows both which customers are
    // listed and how they are sorted.
    static QStringList shownNames(TFManPerson *window)
    {
        QStringList names;
        for (int row = 0; row < window->listModel()->rowCount(); ++row)
            names << window->listModel()->value(row, QStringLiteral("CustomName")).toString();
        return names;
    }
    // For comparisons where the row order is not under test. QString sorts by code unit, not by
    // pinyin, so 乙 (U+4E59) comes before 甲 (U+7532) and expected lists must be written in that
    // order.
    static QStringList sorted(QStringList names)
    {
        names.sort();
        return names;
    }
    // Setting the current index in code does not emit clicked(), so the signal is emitted by hand
    // after it, giving the window the same two steps as a real mouse click.
    void clickCategory(TFManPerson *window, const QString &name)
    {
        auto *tree = child<QTreeView>(window, "DBTreeView1");
        const QModelIndex index = window->treeModel()->indexOfId(category.value(name));
        QVERIFY(index.isValid());
        tree->setCurrentIndex(index);
        emit tree->clicked(index);
    }
    // Row of the first customer with that name, or -1 when it is not shown. Look it up again after
    // anything that reloads or sorts the list.
    int rowOf(TFManPerson *window, const QString &name)
    {
        return int(shownNames(window).indexOf(name));
    }
    QString exportDir()
    {
        // A folder with a point in its name: the file still gets the filter's extension.
        const QString dir = m_fixture->file(QStringLiteral("v1.2"));
        QDir().mkpath(dir);
        return dir;
    }

private slots:
    // The order matters: the data module has to be started before the connection is fetched, and
    // the tables are emptied before the tree is built, so that the ids in the map belong to the
    // only categories present.
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        Clock::setFixed(QDateTime(today, QTime(10, 0)));
        TFManPerson::resetUnitState();
        // Recording mode makes ShellOpen note what would be opened, which the export tests read
        // back through opened().
        ShellOpen::setRecording(true);
        ShellOpen::clear();
        db = Database::connection();
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_ClassType")));
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_CustomInfo")));
        const int customers = addCategory(QStringLiteral("客户"), 0);
        const int north = addCategory(QStringLiteral("北方"), customers);
        addCategory(QStringLiteral("大连"), north);
        addCategory(QStringLiteral("南方"), customers);
        addCategory(QStringLiteral("朋友"), 0);
    }
    // Waits for the last modal dialog to go before the fixture is released, because closing can
    // need another turn of the event loop.
    void cleanup()
    {
        QTRY_VERIFY(!QApplication::activeModalWidget());
        ShellOpen::setRecording(false);
        m_fixture.reset();
    }

    // Covers the category filter, the red and green marks and the days field in one run. Red marks
    // a repeated mobile number, green a customer whose last contact is more than N days ago, and
    // green wins where both apply.
    void listsCategoriesWithMarks()
    {
        QVERIFY(Sql::exec(db, QStringLiteral("UPDATE S_ComSetup SET userDefField1 = '30'")));
        // Contact date the given number of days before today. With N = 30, old(31) is just past
        // the limit.
        const auto old = [&](int days) { return SqlValues{{QStringLiteral("alarmDate"), DbValue::date(today.addDays(-days))}}; };
        // The leading letters a to f fix the sorted order, so the expected lists below can be read
        // off directly.
        addCustomer(QStringLiteral("a客户"), QStringLiteral("客户"), old(31));
        addCustomer(QStringLiteral("b北方"), QStringLiteral("北方"),
                    {{QStringLiteral("mobileNo"), QStringLiteral("13900000000")}, {QStringLiteral("alarmDate"), DbValue::date(today)}});
        addCustomer(QStringLiteral("c大连"), QStringLiteral("大连"),
                    {{QStringLiteral("mobileNo"), QStringLiteral("13900000000")},
                     {QStringLiteral("alarmDate"), DbValue::date(today.addDays(-40))}});
        // MyDbField3 holds further categories besides NodeId. This customer lives in 朋友 but also
        // belongs to 客户, so a click on 客户 must list it.
        addCustomer(QStringLiteral("d朋友"), QStringLiteral("朋友"),
                    {{QStringLiteral("MyDbField3"), BelongList::encode({category[QStringLiteral("客户")]})}});
        // Its further category 大连 lies below 客户. It must appear for a click on 大连 itself, but not
        // for a click on 客户.
        addCustomer(QStringLiteral("e朋友+大连"), QStringLiteral("朋友"),
                    {{QStringLiteral("MyDbField3"), BelongList::encode({category[QStringLiteral("大连")]})}});
        // No such category, so NodeId becomes 9999. The customer must not be listed or counted,
        // which is why ST_num below is 5 and not 6.
        addCustomer(QStringLiteral("f无目录"), QStringLiteral("不存在"));
        // Renames the title of a user-defined field. This has to happen before the window is
        // built, which takes its column titles from this table.
        QVERIFY(Sql::exec(db, QStringLiteral("UPDATE S_MyField SET MyFieldShow = ? WHERE MyFieldName = ?"),
                          {QStringLiteral("会员等级"), QStringLiteral("MyField3")}));

        TFManPerson window;
        QCOMPARE(window.listModel()->headerData(window.listModel()->columnOfField(QStringLiteral("MyField3")), Qt::Horizontal)
                     .toString(),
                 QStringLiteral("会员等级"));
        QCOMPARE(sorted(shownNames(&window)),
                 (QStringList{QStringLiteral("a客户"), QStringLiteral("b北方"), QStringLiteral("c大连"),
                              QStringLiteral("d朋友"), QStringLiteral("e朋友+大连")}));
        QCOMPARE(child<QLabel>(&window, "ST_num")->text(), QStringLiteral("5"));
        QCOMPARE(child<QLineEdit>(&window, "cxTE_MaxDays")->text(), QStringLiteral("30"));
        // Counted with N = 30: a客户 at 31 days and c大连 at 40 days. b北方 was contacted today, and
        // customers without a date do not count.
        QCOMPARE(child<QLabel>(&window, "lblNotContact")->text(), QStringLiteral("天没联系的客户(2)"));
        QCOMPARE(child<QLabel>(&window, "lblRepeat")->text(), QStringLiteral("红色标识为手机号码重复的客户(2)"));

        // Sub-categories included; the further category only for the clicked one.
        clickCategory(&window, QStringLiteral("客户"));
        QCOMPARE(sorted(shownNames(&window)), (QStringList{QStringLiteral("a客户"), QStringLiteral("b北方"),
                                                           QStringLiteral("c大连"), QStringLiteral("d朋友")}));
        QCOMPARE(TFManPerson::currentClassName(), QStringLiteral("客户"));
        clickCategory(&window, QStringLiteral("大连"));
        QCOMPARE(sorted(shownNames(&window)), (QStringList{QStringLiteral("c大连"), QStringLiteral("e朋友+大连")}));

        clickCategory(&window, QStringLiteral("客户"));
        CustomerListModel *model = window.listModel();
        // Foreground colour of the customer's row, read from column 0. An invalid QColor means the
        // row has no mark. The row is looked up on every call, since rows can move.
        const auto colour = [&](const QString &name) {
            return model->data(model->index(rowOf(&window, name), 0), Qt::ForegroundRole).value<QColor>();
        };
        QCOMPARE(colour(QStringLiteral("b北方")), QColor(255, 0, 0));
        QCOMPARE(colour(QStringLiteral("c大连")), QColor(0, 128, 0)); // repeated, but too old: green
        QCOMPARE(colour(QStringLiteral("a客户")), QColor(0, 128, 0));
        QVERIFY(!colour(QStringLiteral("d朋友")).isValid());
        // The column stores an encoded id list but displays category names, so the id of 客户 has to
        // read as its name here.
        const int belongs = model->columnOfField(QStringLiteral("MyDbField3"));
        QCOMPARE(model->data(model->index(rowOf(&window, QStringLiteral("d朋友")), belongs)).toString(),
                 QStringLiteral("客户"));

        // N = 0 turns green off; the red mark stays.
        auto *days = child<QLineEdit>(&window, "cxTE_MaxDays");
        days->setFocus();
        days->selectAll();
        // The old text is selected, so the typed characters replace it: x is refused and 0 takes
        // the place of 30.
        QTest::keyClicks(days, QStringLiteral("x0"));
        QCOMPARE(days->text(), QStringLiteral("0")); // letters never reach the field
        // Return commits the value: it is written to S_ComSetup and the rows are coloured again.
        // c大连 was green only because of its age, so its red mark now shows.
        QTest::keyClick(days, Qt::Key_Return);
        QCOMPARE(Sql::value(db, QStringLiteral("SELECT userDefField1 FROM S_ComSetup")).value().toString(), QStringLiteral("0"));
        QCOMPARE(colour(QStringLiteral("c大连")), QColor(255, 0, 0));
        QVERIFY(!colour(QStringLiteral("a客户")).isValid());
        // With N = 0 nothing is counted anew, so the label keeps the 2 from before.
        QCOMPARE(child<QLabel>(&window, "lblNotContact")->text(), QStringLiteral("天没联系的客户(2)"));

        // setText() does not emit textEdited(), so both signals of a user's edit are sent by hand.
        // A lone point is no number and must bring the message.
        days->setText(QStringLiteral("."));
        emit days->textEdited(days->text());
        emit days->editingFinished();
        QCOMPARE(Prompt::lastText(), QStringLiteral("请填写数值。"));

        // 35 lies between the two ages: c大连 at 40 days is still too old, a客户 at 31 days no longer
        // is, so the count falls from 2 to 1.
        days->setText(QStringLiteral("35"));
        emit days->textEdited(days->text());
        emit days->editingFinished();
        QCOMPARE(child<QLabel>(&window, "lblNotContact")->text(), QStringLiteral("天没联系的客户(1)"));
        // A click on the label narrows the list to the customers it counts.
        QTest::mouseClick(child<QLabel>(&window, "lblNotContact"), Qt::LeftButton);
        QCOMPARE(shownNames(&window), QStringList{QStringLiteral("c大连")});
    }

    // The default sort is read from defaultsort.ini into the data module and applied when a
    // category is clicked. The file is therefore written and loaded before each window is built.
    void defaultSortAtCategoryClick()
    {
        // Inserted in the order 甲, 乙, 丙, which differs from the descending pinyin order, so an
        // unsorted list cannot pass the first check.
        for (const QString &name : {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")})
            addCustomer(name, QStringLiteral("客户"));
        m_fixture->write(QStringLiteral("defaultsort.ini"), "[SORT1]\nFIELDNAME=CustomName\nSORTTYPE=1\n");
        DM_ADOConn().loadDefaultSort();
        {
            TFManPerson window;
            clickCategory(&window, QStringLiteral("客户"));
            // Descending in pinyin order: yi, jia, bing.
            QCOMPARE(shownNames(&window), (QStringList{QStringLiteral("乙"), QStringLiteral("甲"), QStringLiteral("丙")}));
        }
        // A field the grid does not have sorts nothing and says nothing.
        m_fixture->write(QStringLiteral("defaultsort.ini"), "[SORT1]\nFIELDNAME=NoSuchField\nSORTTYPE=1\n");
        // The changed file has no effect until it is loaded again. With an unknown field the rows
        // stay in the order they were inserted.
        DM_ADOConn().loadDefaultSort();
        TFManPerson window;
        clickCategory(&window, QStringLiteral("客户"));
        QCOMPARE(shownNames(&window), (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
        QVERIFY(Prompt::history().isEmpty());
        DM_ADOConn().reset();
    }

    // N_clear deletes the listed customers after one question, but refuses those with a sale and
    // names each of them in its own message.
    void clearKeepsCustomersWithSales()
    {
        QList<int> ids;
        // i % 2 gives only two mobile numbers, five customers each, so all ten count as repeated.
        // Customers 2 and 5, which get sales below, have different numbers.
        for (int i = 0; i < 10; ++i)
            ids << addCustomer(QStringLiteral("客户%1").arg(i), QStringLiteral("南方"),
                               {{QStringLiteral("mobileNo"), QStringLiteral("1390000000%1").arg(i % 2)}});
        for (int i : {2, 5})
            QVERIFY(Sql::insert(db, QStringLiteral("S_SaleMaster"), {{QStringLiteral("SaleNo"), QStringLiteral("S%1").arg(i)}, {QStringLiteral("CustomID"), ids[i]}}));
        // An event that refers to customer 0 through UserField1. That customer has no sale and is
        // deleted, and its event has to go with it.
        QVERIFY(Sql::insert(db, QStringLiteral("Events"), {{QStringLiteral("RecordID"), 1},
                                                           {QStringLiteral("UserField0"), QStringLiteral("2")},
                                                           {QStringLiteral("UserField1"), QString::number(ids[0])}}));
        TFManPerson window;
        QCOMPARE(child<QLabel>(&window, "lblRepeat")->text(), QStringLiteral("红色标识为手机号码重复的客户(10)"));
        // The first round is answered with No and must leave all ten rows in place.
        Prompt::setNextAnswer(Prompt::No);
        action(&window, "N_clear")->trigger();
        QCOMPARE(window.listModel()->rowCount(), 10);
        Prompt::setNextAnswer(Prompt::Yes);
        action(&window, "N_clear")->trigger();
        // mid(1) skips the question of the refused first round. What remains is the second
        // question followed by the two refusals in list order.
        QCOMPARE(promptTexts().mid(1), (QStringList{QStringLiteral("确定要删除所选记录吗？\n\r\n\r删除后将不可恢复！"),
                                                    QStringLiteral("客户：客户2 有销售记录，不能删除！"),
                                                    QStringLiteral("客户：客户5 有销售记录，不能删除！")}));
        QCOMPARE(Prompt::history().at(1).caption, QStringLiteral("警告"));
        QCOMPARE(sorted(shownNames(&window)), (QStringList{QStringLiteral("客户2"), QStringLiteral("客户5")}));
        QCOMPARE(Sql::value(db, QStringLiteral("SELECT count(*) FROM Events")).value().toInt(), 0);
        // The two left have different numbers: nothing red any more.
        QVERIFY(!window.listModel()->data(window.listModel()->index(0, 0), Qt::ForegroundRole).isValid());
    }

    // Moves two of three selected-by-hand rows to another category and checks that only NodeId
    // changes, while the further categories in MyDbField3 are kept.
    void moveIntoAnotherCategory()
    {
        addCustomer(QStringLiteral("甲"), QStringLiteral("南方"),
                    {{QStringLiteral("MyDbField3"), BelongList::encode({category[QStringLiteral("朋友")]})}});
        addCustomer(QStringLiteral("乙"), QStringLiteral("南方"));
        addCustomer(QStringLiteral("丙"), QStringLiteral("南方"));
        TFManPerson window;
        clickCategory(&window, QStringLiteral("南方"));
        auto *grid = child<GridView>(&window, "DBGE_list");
        grid->selectRecordRow(rowOf(&window, QStringLiteral("甲")));
        // Select without Clear adds the row to the selection, so 甲 and 丙 are both selected and 乙
        // between them is not.
        grid->selectionModel()->select(window.listModel()->index(rowOf(&window, QStringLiteral("丙")), 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Has to exist before the action is triggered, because trigger() does not return until the
        // modal dialog is closed. The answer to the confirmation is queued just before the button
        // that asks for it.
        WindowDriver<TFSaveAsNode> dialog([&](TFSaveAsNode *d) {
            d->treeView()->setCurrentIndex(d->treeModel()->indexOfId(category[QStringLiteral("大连")]));
            Prompt::setNextAnswer(Prompt::Yes);
            clickButton(d, "BB_move");
        });
        action(&window, "N_MoveNode")->trigger();
        QCOMPARE(dialog.seen(), 1);
        QCOMPARE(Prompt::lastText(), QStringLiteral("操作完成。\n\r\n\r共移动了2条记录。"));
        QCOMPARE(shownNames(&window), QStringList{QStringLiteral("乙")});
        // The condition on NodeId proves the move as well: if 甲 were not in 大连 now, the query
        // would find no row and the comparison would fail.
        QCOMPARE(Sql::value(db, QStringLiteral("SELECT MyDbField3 FROM S_CustomInfo WHERE CustomName = ? AND NodeId = ?"),
                            {QStringLiteral("甲"), category[QStringLiteral("大连")]})
                     .value()
                     .toString(),
                 BelongList::encode({category[QStringLiteral("朋友")]}));
    }

    // 发短信 hands the selected rows' mobiles, in selection order, to the SMS composer; without
    // a composer in the program the item stays off.
    void smsToTheSelectedRows()
    {
        addCustomer(QStringLiteral("甲"), QStringLiteral("南方"), {{QStringLiteral("mobileNo"), QStringLiteral("13800000001")}});
        addCustomer(QStringLiteral("乙"), QStringLiteral("南方"));
        addCustomer(QStringLiteral("丙"), QStringLiteral("南方"), {{QStringLiteral("mobileNo"), QStringLiteral("13800000003")}});
        // The item is enabled or disabled when the context menu is about to show, so the signal is
        // emitted first; reading isEnabled() alone would give an outdated state.
        const auto offered = [](TFManPerson *window) {
            emit window->findChild<QMenu *>(QStringLiteral("PM_list"))->aboutToShow();
            return action(window, "N_sms")->isEnabled();
        };
        {
            TFManPerson window;
            clickCategory(&window, QStringLiteral("南方"));
            QVERIFY(!offered(&window));
        }
        QList<CustomerOpeners::SmsDraft> drafts;
        // The opener registry is shared by the whole program and this lambda refers to the local
        // list, so the guard below must remove it before the list goes out of scope.
        CustomerOpeners::instance().composeSms = [&](QWidget *, const CustomerOpeners::SmsDraft &draft) { drafts << draft; };
        const auto restore = qScopeGuard([] { CustomerOpeners::instance().composeSms = nullptr; });
        TFManPerson window;
        clickCategory(&window, QStringLiteral("南方"));
        auto *grid = child<GridView>(&window, "DBGE_list");
        // Selected from 丙 to 乙 to 甲, the reverse of the order they were added in, so that
        // selection order and row order cannot be confused.
        grid->selectRecordRow(rowOf(&window, QStringLiteral("丙")));
        for (const char *name : {"乙", "甲"})
            grid->selectionModel()->select(window.listModel()->index(rowOf(&window, QString::fromUtf8(name)), 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QVERIFY(offered(&window));
        action(&window, "N_sms")->trigger();
        QCOMPARE(drafts.size(), 1);
        // 乙 has no mobile but keeps its place as an empty entry between the separators, hence the
        // two semicolons in a row.
        QCOMPARE(drafts.first().numbers, QStringLiteral("13800000003;;13800000001"));
        QVERIFY(drafts.first().modal);
    }

    // 新增 opens the editor in the clicked category and the list comes back standing on the new
    // customer; 修改 (and a double click) opens the current row.
    void addAndEditThroughTheEditor()
    {
        addCustomer(QStringLiteral("甲"), QStringLiteral("南方"));
        TFManPerson window;
        clickButton(&window, "B_add"); // no category chosen yet
        QCOMPARE(Prompt::lastText(), QStringLiteral("请从左边树中选择目录。"));

        clickCategory(&window, QStringLiteral("南方"));
        {
            // Kept in its own block so that this driver is gone before the second one is set up;
            // both wait for a TFEditPerson.
            WindowDriver<TFEditPerson> adding([&](TFEditPerson *editor) {
                QCOMPARE(editor->windowTitle(), QStringLiteral("新增客户资料"));
                QVERIFY(editor->isAddMode());
                auto *name = editor->findChild<QLineEdit *>(QStringLiteral("DBE_name"));
                name->setText(QStringLiteral("乙"));
                // setText() alone does not count as typing, so the two signals of a user's edit
                // are sent for the editor to take over the name.
                emit name->textEdited(name->text());
                emit name->editingFinished();
                // Saving asks whether to add another customer. No ends the adding, and reject()
                // then closes the editor.
                Prompt::setNextAnswer(Prompt::No); // no further customer
                clickButton(editor, "BB_save");
                editor->reject();
            });
            clickButton(&window, "B_add");
            QCOMPARE(adding.seen(), 1);
        }
        QCOMPARE(sorted(shownNames(&window)), (QStringList{QStringLiteral("乙"), QStringLiteral("甲")}));
        auto *grid = child<GridView>(&window, "DBGE_list");
        QCOMPARE(grid->currentRecordRow(), rowOf(&window, QStringLiteral("乙")));

        // Relies on the list standing on 乙 after the add: the edit button opens the current row,
        // and nothing is selected in between.
        WindowDriver<TFEditPerson> editing([&](TFEditPerson *editor) {
            QCOMPARE(editor->windowTitle(), QStringLiteral("编辑客户资料"));
            QCOMPARE(editor->findChild<QLineEdit *>(QStringLiteral("DBE_name"))->text(), QStringLiteral("乙"));
            editor->reject();
        });
        clickButton(&window, "BB_edit");
        QCOMPARE(editing.seen(), 1);
    }

    // 甲 was contacted 99 days ago and would be selected with nearly any limit, so it staying
    // listed after the click shows that N = 0 selects by age at all times nothing.
    void emptyListAndNoDays()
    {
        addCustomer(QStringLiteral("甲"), QStringLiteral("朋友"), {{QStringLiteral("alarmDate"), DbValue::date(today.addDays(-99))}});
        QVERIFY(Sql::exec(db, QStringLiteral("UPDATE S_ComSetup SET userDefField1 = '0'")));
        TFManPerson window;
        // With N = 0 the green label selects nothing.
        QTest::mouseClick(child<QLabel>(&window, "Label4"), Qt::LeftButton);
        QCOMPARE(shownNames(&window), QStringList{QStringLiteral("甲")});
        clickCategory(&window, QStringLiteral("南方"));
        QCOMPARE(window.listModel()->rowCount(), 0);
        action(&window, "N_MoveNode")->trigger();
        QCOMPARE(Prompt::lastText(), QStringLiteral("请选择要移动的客户。"));
        clickButton(&window, "BB_delete");
        // The single prompt is the one from the move. The click on the label and the delete button
        // must both have stayed silent.
        QCOMPARE(Prompt::history().size(), 1); // no question over an empty list
    }

    // The carrier is derived from the first digits of the number once a leading +86 or 86 is taken
    // off: 139 gives 移动 and 130 gives 联通.
    void carrierFill()
    {
        addCustomer(QStringLiteral("甲"), QStringLiteral("朋友"), {{QStringLiteral("mobileNo"), QStringLiteral("+8613912345678")}});
        addCustomer(QStringLiteral("乙"), QStringLiteral("朋友"), {{QStringLiteral("mobileNo"), QStringLiteral("8613012345678")}});
        // Starts with 139 but has only six digits, so no carrier is derived and the value entered
        // by hand stays.
        addCustomer(QStringLiteral("丙"), QStringLiteral("朋友"),
                    {{QStringLiteral("mobileNo"), QStringLiteral("139123")}, {QStringLiteral("MobileType"), QStringLiteral("电信")}});
        TFManPerson window;
        Prompt::setNextAnswer(Prompt::Yes);
        action(&window, "N_FillMobieType")->trigger();
        QCOMPARE(Prompt::lastText(), QStringLiteral("填充完成。"));
        CustomerListModel *model = window.listModel();
        const int column = model->columnOfField(QStringLiteral("MobileType"));
        QCOMPARE(model->displayText(rowOf(&window, QStringLiteral("甲")), column), QStringLiteral("移动"));
        QCOMPARE(model->displayText(rowOf(&window, QStringLiteral("乙")), column), QStringLiteral("联通"));
        QCOMPARE(model->displayText(rowOf(&window, QStringLiteral("丙")), column), QStringLiteral("电信"));
    }

    // The rows for exportWorkbooks(), which runs once per row with its own init() and cleanup().
    void exportWorkbooks_data()
    {
        QTest::addColumn<bool>("quick");
        QTest::addColumn<bool>("opens"); // the desktop has a program for .xlsx
        QTest::newRow("quick: shown columns") << true << true;
        QTest::newRow("slow: every column") << false << true;
        QTest::newRow("no program to open it") << true << false;
    }
    // Exports one customer to a workbook and reads the file back. The quick way writes the columns
    // shown in the grid, the slow way every column of the model.
    void exportWorkbooks()
    {
        QFETCH(bool, quick);
        QFETCH(bool, opens);
        // Replaces the mode set in init(), so that the row without a program for the file sees the
        // opening fail.
        ShellOpen::setRecording(true, opens);
        addCustomer(QStringLiteral("张三"), QStringLiteral("朋友"),
                    {{QStringLiteral("PersonId"), QStringLiteral("210202198001011234")},
                     {QStringLiteral("mobileNo"), QStringLiteral("13912345678")},
                     {QStringLiteral("CustomNo"), QStringLiteral("0007")},
                     {QStringLiteral("fee"), 12.5}});
        TFManPerson window;
        auto *grid = child<GridView>(&window, "DBGE_list");
        // The one column hidden here makes the two ways differ: quick must leave out CustomNo,
        // slow must still write it.
        grid->horizontalHeader()->hideSection(window.listModel()->columnOfField(QStringLiteral("CustomNo")));
        const QString base = exportDir() + QStringLiteral("/客户");
        // The name has no extension; .xlsx has to come from the chosen filter.
        FileDialog::setNextFileName(base);
        FileDialog::setNextFilter(QStringLiteral("Excel文件(*.xlsx)"));
        WindowDriver<TFExpExcelType> type([&](TFExpExcelType *d) {
            QVERIFY(!child<QCheckBox>(d, "chkMemo")->isEnabled());
            child<QRadioButton>(d, quick ? "rbQuick" : "rbSlow")->setChecked(true);
            clickButton(d, "BB_ok");
        });
        clickButton(&window, "BB_report");
        QCOMPARE(type.seen(), 1);
        const QString path = base + QStringLiteral(".xlsx");
        // The attempt to open is recorded even when no program is there, so this holds for every
        // data row.
        QCOMPARE(ShellOpen::opened(), QList<QUrl>{QUrl::fromLocalFile(path)});
        if (!opens) {
            QCOMPARE(Prompt::lastText(), QStringLiteral("导出完成，文件保存在：\n") + QDir::toNativeSeparators(path)
                                             + QStringLiteral("\n\n本机没有能打开Excel文件的程序。"));
            QCOMPARE(Prompt::history().last().kind, Prompt::Information);
        }
        const QJsonArray sheets = readWorkbook(path);
        QCOMPARE(sheets.size(), 1);
        if (!quick)
            QCOMPARE(sheets[0].toObject()[QStringLiteral("name")].toString(), QStringLiteral("客户资料"));
        // Row 0 holds the titles and row 1 the only customer. Each cell is a pair of type and
        // value, with "s" for text and "n" for a number.
        const QJsonArray rows = sheets[0].toObject()[QStringLiteral("rows")].toArray();
        QCOMPARE(rows.size(), 2);
        const QJsonArray titles = rows[0].toArray();
        const QJsonArray cells = rows[1].toArray();
        // Finds the customer's cell by column title, since positions differ between the two ways.
        // An empty array means the column was not exported.
        const auto cellOf = [&](const QString &title) {
            for (int i = 0; i < titles.size(); ++i) {
                if (titles[i].toArray()[1].toString() == title)
                    return cells[i].toArray();
            }
            return QJsonArray();
        };
        // Must be text: as a number, a spreadsheet keeps about 15 significant digits and the end
        // of this 18-digit value would be lost.
        QCOMPARE(cellOf(QStringLiteral("身份证号码")), (QJsonArray{QStringLiteral("s"), QStringLiteral("210202198001011234")}));
        QCOMPARE(cellOf(QStringLiteral("手机号码")), (QJsonArray{QStringLiteral("s"), QStringLiteral("13912345678")}));
        QCOMPARE(cellOf(QStringLiteral("费用")), (QJsonArray{QStringLiteral("n"), 12.5}));
        QCOMPARE(cellOf(QStringLiteral("客户编号")).isEmpty(), quick);
        QCOMPARE(titles.size(), quick ? window.listModel()->columnCount() - 1 : window.listModel()->columnCount());
    }

    // Cancelling the type dialog must leave no file and open nothing. Web pages are exported
    // without that dialog.
    void exportCancelledAndPages()
    {
        addCustomer(QStringLiteral("<&>"), QStringLiteral("朋友"));
        TFManPerson window;
        const QString base = exportDir() + QStringLiteral("/名单");
        FileDialog::setNextFileName(base);
        WindowDriver<TFExpExcelType> cancel(pressing("BB_cancel"));
        clickButton(&window, "BB_report");
        QCOMPARE(cancel.seen(), 1);
        QVERIFY(!QFile::exists(base + QStringLiteral(".xlsx")));
        QVERIFY(ShellOpen::opened().isEmpty());

        FileDialog::setNextFileName(base);
        FileDialog::setNextFilter(QStringLiteral("HTML网页(*.htm *.html)"));
        clickButton(&window, "BB_report");
        QCOMPARE(Prompt::lastText(), QStringLiteral("导出完成"));
        // The filter offers two extensions and the first one, .htm, is used.
        QFile page(base + QStringLiteral(".htm"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(page.readAll());
        // The customer's name consists of characters with a meaning in HTML, so it must appear
        // escaped and never in its raw form.
        QVERIFY(html.contains(QStringLiteral("&lt;&amp;&gt;")));
        QVERIFY(!html.contains(QStringLiteral("<&>")));

        // An existing file is overwritten only after the question.
        FileDialog::setNextFileName(base + QStringLiteral(".htm"));
        FileDialog::setNextFilter(QStringLiteral("HTML网页(*.htm *.html)"));
        // Empties the history so that the comparison below shows the question alone. After No
        // there must be no message about a finished export.
        Prompt::clearHistory();
        Prompt::setNextAnswer(Prompt::No);
        clickButton(&window, "BB_report");
        QCOMPARE(promptTexts(), QStringList{QStringLiteral("该文件已经存在，覆盖吗？")});
    }

    // A changed column layout is saved on closing after a question, restored by the next window,
    // and also understood by another grid that reads the same section.
    void layoutAskedOnCloseAndShared()
    {
        addCustomer(QStringLiteral("甲"), QStringLiteral("朋友"));
        const QString ini = m_fixture->file(QStringLiteral("GLCustomInfo.ini"));
        {
            TFManPerson window;
            window.show();
            QHeaderView *header = child<GridView>(&window, "DBGE_list")->horizontalHeader();
            const int name = window.listModel()->columnOfField(QStringLiteral("CustomName"));
            // moveSection() takes visual positions, resizeSection() the logical column, hence the
            // conversion in the first call only.
            header->moveSection(header->visualIndex(name), 0);
            header->resizeSection(name, 171);
            Prompt::setNextAnswer(Prompt::Yes);
            clickButton(&window, "BB_close");
            QCOMPARE(Prompt::lastText(), QStringLiteral("客户列表布局已经改变，保存当前布局吗？"));
        }
        QVERIFY(QFile::exists(ini));
        {
            TFManPerson window;
            QHeaderView *header = child<GridView>(&window, "DBGE_list")->horizontalHeader();
            QCOMPARE(header->logicalIndex(0), window.listModel()->columnOfField(QStringLiteral("CustomName")));
            // The question from the first window is still in the history and has to go before the
            // check for silence.
            Prompt::clearHistory();
            window.close(); // unchanged: no question
            QVERIFY(Prompt::history().isEmpty());
        }
        // Another grid with other columns reads the same section.
        RecordTableModel other;
        other.setColumns({GridColumn::text(QStringLiteral("mobileNo"), QStringLiteral("手机号码")),
                          GridColumn::text(QStringLiteral("CustomName"), QStringLiteral("姓名"))});
        GridView view;
        view.setRecordModel(&other);
        GridLayoutKeeper keeper(&view, ini, QStringLiteral("Sec_kwq"));
        keeper.restore();
        // CustomName is logical column 1 in this grid, yet it comes first with the saved width of
        // 171: the layout is matched by field name, not by column number.
        QCOMPARE(view.horizontalHeader()->logicalIndex(0), 1);
        QCOMPARE(view.horizontalHeader()->sectionSize(1), 171);
    }

    // The phone columns stay hidden even where a saved layout shows them.
    void rightsAfterTheSavedLayout()
    {
        addCustomer(QStringLiteral("甲"), QStringLiteral("朋友"));
        // Saves a layout in which both phone columns are visible, the state that the user's rights
        // have to override.
        QVERIFY(GridLayoutFile::write(m_fixture->file(QStringLiteral("GLCustomInfo.ini")), QStringLiteral("Sec_kwq"),
                                      {{QStringLiteral("mobileNo"), 90, false}, {QStringLiteral("ContactTel"), 90, false}}));
        // The rights are read when loaded, not from the table each time, so loadUserRights() must
        // follow the update and come before the window is built.
        QVERIFY(Sql::exec(db, QStringLiteral("UPDATE S_User SET L1 = 1, L3 = 1, L14 = 1 WHERE User_Id = 1")));
        QVERIFY(DM_ADOConn().loadUserRights(1));
        TFManPerson window;
        QHeaderView *header = child<GridView>(&window, "DBGE_list")->horizontalHeader();
        QVERIFY(header->isSectionHidden(window.listModel()->columnOfField(QStringLiteral("mobileNo"))));
        QVERIFY(header->isSectionHidden(window.listModel()->columnOfField(QStringLiteral("ContactTel"))));
        QVERIFY(!header->isSectionHidden(window.listModel()->columnOfField(QStringLiteral("CustomName"))));
        QVERIFY(!child<QPushButton>(&window, "BB_delete")->isEnabled());
        QVERIFY(!child<QPushButton>(&window, "BB_report")->isEnabled());
        QVERIFY(!action(&window, "N_delete")->isVisible());
        QVERIFY(!action(&window, "N_clear")->isVisible());
        // Nothing the user did: closing asks nothing.
        window.close();
        QVERIFY(Prompt::history().isEmpty());
    }

    // The chosen category is static and survives windows, but a change in the category manager
    // could make it outdated, so it is then dropped: id -1 and an empty name.
    void managerChangeForgetsTheCategory()
    {
        TFManPerson window;
        clickCategory(&window, QStringLiteral("朋友"));
        QCOMPARE(TFManPerson::currentClassId(), category[QStringLiteral("朋友")]);
        {
            TFManPerson again;
            // The clicked category outlives the window.
            QCOMPARE(TFManPerson::currentClassName(), QStringLiteral("朋友"));
        }
        // Driven as a plain QDialog, so other dialogs can come by as well; the object name picks
        // out the manager.
        WindowDriver<QDialog> manager([](QDialog *d) {
            if (d->objectName() != QLatin1String("TFManContact"))
                return;
            clickButton(d, "BB_addCur");
            clickButton(d, "BB_exit");
        });
        clickButton(&window, "BManDir");
        QCOMPARE(TFManPerson::currentClassId(), -1);
        QCOMPARE(TFManPerson::currentClassName(), QString());
        // The five categories from init() plus the one added in the manager, so the tree was
        // reloaded too.
        QVERIFY(window.treeModel()->idsInTreeOrder().size() == 6);
    }

    // Opens the list the way the launcher does, through its registered command. Both registrations
    // have to run before the opener is fetched.
    void launcherOpensTheList()
    {
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
        const CommandOpeners::Opener open = CommandOpeners::get(QStringLiteral("lvManCustom/客户资料维护"));
        QVERIFY(open);
        open(nullptr);
        TFManPerson *list = nullptr;
        // The opener returns no window, so the new list is searched for among the top-level
        // widgets.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *found = qobject_cast<TFManPerson *>(w))
                list = found;
        }
        QVERIFY(list);
        QTRY_VERIFY(list->isVisible());
        // QPointer turns null when the object is destroyed. The window deletes itself after
        // closing, once the event loop runs, so the test must not delete it and waits instead.
        QPointer<TFManPerson> guard(list);
        list->close();
        QTRY_VERIFY(!guard); // frees itself
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because a class with Q_OBJECT is defined in this .cpp.
QTEST_MAIN(TestCustomerList)
#include "test_customer_list.moc"
