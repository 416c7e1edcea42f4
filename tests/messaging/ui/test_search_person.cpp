/*
 * Checks the customer search window over three customers in three categories with a fixed clock.
 * Before each test the sample rows are replaced and the ids of the new ones kept by name, so tests
 * compare names rather than ids. The window is then used in two ways: built directly with an owner
 * that may want a picked value, or opened through a registered command. Drivers handle the dialogs
 * that open on the way. What it shows, the prompts, the database and exported files are then
 * compared.
 */
#include "core/ui/CoreCommands.h"
#include "customers/ui/CustomerCommands.h"
#include "devices/ui/DeviceCommands.h"
#include "messaging/ui/MessagingCommands.h"
#include "customers/ui/CustomerListModel.h"
#include "customers/ui/CustomerPickTarget.h"
#include "customers/ui/TFEditPerson.h"
#include "customers/ui/TFExpExcelType.h"
#include "customers/ui/TFSaveAsNode.h"
#include "customers/ui/TFSearchPerson.h"

#include "messaging/ui/TFGroupEmail.h"

#include "common/AppPaths.h"
#include "core/BelongList.h"
#include "core/ui/CommandOpeners.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/GridView.h"
#include "core/ui/ShellOpen.h"
#include "common/Gbk.h"
#include "customers/CategoryTree.h"
#include "SchemaFixture.h"
#include "WindowFixture.h"
#include "WorkbookCells.h"

#include <QAction>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRadioButton>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

namespace {

// Finds an action by object name. A missing one ends the program, so callers can use the result
// without a check.
QAction *action(QWidget *window, const char *name)
{
    auto *found = window->findChild<QAction *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

// An opener of the picker that wants something back from a double click.
class PickOwner : public QWidget, public CustomerPickTarget
{
public:
    // The wish is fixed at construction and answered through pickWants, by which the search window
    // decides what a double click does.
    explicit PickOwner(Wants wants) : m_wants(wants) {}
    Wants pickWants() const override { return m_wants; }
    // Values are collected in a list, so a test can tell one empty value from none, and one call
    // from two.
    void takePickedCustomer(const QString &value) override { picked << value; }
    QStringList picked;

private:
    Wants m_wants;
};

} // namespace

// The search window over 客户 > 南方 and 朋友.
class TestSearchPerson : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<WindowFixture> m_fixture;
    // A handle to the current test's connection, fetched again in init because each test starts a
    // new data module.
    QSqlDatabase db;
    // Both maps go from name to database id and are filled by the two add helpers. Names must
    // differ, or the later id replaces the earlier.
    QHash<QString, int> category;
    QHash<QString, int> customer;
    // Every date in the sample data counts from this day, and init sets the program's clock to it.
    const QDate today{2026, 12, 12};

    // A parent of 0 makes a top category. The returned id serves as the parent for categories
    // below it.
    int addCategory(const QString &name, int parent)
    {
        const int id = CategoryStore::add(db, name, parent).lastInsertId.toInt();
        category.insert(name, id);
        return id;
    }
    void addCustomer(const QString &name, const QString &node, const SqlValues &more = {})
    {
        // A category name that was not added gives NodeId 9999 instead of an error, so check the
        // spelling in new tests.
        SqlValues values{{QStringLiteral("CustomName"), name}, {QStringLiteral("NodeId"), category.value(node, 9999)}};
        values.append(more);
        const SqlResult added = Sql::insert(db, QStringLiteral("S_CustomInfo"), values);
        // The database's own error text goes into the failure report.
        QVERIFY2(added, qPrintable(added.error));
        customer.insert(name, added.lastInsertId.toInt());
    }
    // The names are sorted, so tests compare what is listed and not in which order. By character
    // code O'Neil comes before 乙, and 乙 before 甲.
    static QStringList shownNames(TFSearchPerson *window)
    {
        QStringList names;
        for (int row = 0; row < window->listModel()->rowCount(); ++row)
            names << window->listModel()->value(row, QStringLiteral("CustomName")).toString();
        names.sort();
        return names;
    }
    // Gives the first row with that name, or -1. Rows move with each search, so look them up again
    // after one.
    static int rowOf(TFSearchPerson *window, const QString &name)
    {
        for (int row = 0; row < window->listModel()->rowCount(); ++row) {
            if (window->listModel()->value(row, QStringLiteral("CustomName")).toString() == name)
                return row;
        }
        return -1;
    }
    // Clicks a category without needing mouse coordinates: it searches the tree by id, makes the
    // hit current and sends the view's signal.
    void clickCategory(TFSearchPerson *window, const QString &name)
    {
        auto *tree = child<QTreeView>(window, "DBTreeView1");
        QModelIndex index;
        // A std::function is used because the lambda has to call itself for the level below.
        const std::function<void(const QModelIndex &)> find = [&](const QModelIndex &parent) {
            for (int row = 0; row < tree->model()->rowCount(parent); ++row) {
                const QModelIndex at = tree->model()->index(row, 0, parent);
                if (at.data(CategoryTreeModel::IdRole).toInt() == category.value(name))
                    index = at;
                find(at);
            }
        };
        // The empty index stands for the root, so the walk starts at the top categories.
        find({});
        QVERIFY(index.isValid());
        tree->setCurrentIndex(index);
        // Setting the current index does not send clicked, so the signal is emitted by hand.
        emit tree->clicked(index);
    }
    static QString layoutFile() { return AppPaths::file(QStringLiteral("GLCustomInfo.ini")); }
    // Looks the column up by its heading, since the position can be changed by the user. An
    // unknown heading ends the program, which is why no return follows.
    static bool columnHidden(TFSearchPerson *window, const QString &title)
    {
        const QAbstractItemModel *model = window->grid()->model();
        for (int column = 0; column < model->columnCount(); ++column) {
            if (model->headerData(column, Qt::Horizontal).toString() == title)
                return window->grid()->isColumnHidden(column);
        }
        qFatal("no column %s", qPrintable(title));
    }
    // Switches rights off and loads them again. Call it before building the window whose rights
    // are to be checked.
    bool loginWith(const QStringList &forbidden)
    {
        for (const QString &code : forbidden) {
            // The code, such as L14, is itself the column name and goes into the SQL text. There
            // is no condition, so each user gets the same ban.
            if (!Sql::exec(db, QStringLiteral("UPDATE S_User SET %1 = 1").arg(code)))
                return false;
        }
        // Loading comes after the updates, otherwise the data module would keep the earlier
        // rights.
        return DM_ADOConn().loadUserRights(Sql::scalar(QStringLiteral("SELECT MIN(User_Id) FROM S_User")).toInt());
    }
    void doubleClick(TFSearchPerson *window, const QString &name)
    {
        auto *grid = window->grid();
        // The signal carries the current index, so the row must be made current first. The
        // customer has to be in the list.
        grid->selectRecordRow(rowOf(window, name));
        emit grid->doubleClicked(grid->currentIndex());
    }

private slots:
    // Data functions run before this, so they cannot use the ids collected here.
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        // The clock stands at ten in the morning, so ages in days and stored times can be compared
        // exactly.
        Clock::setFixed(QDateTime(today, QTime(10, 0)));
        // The window keeps some state outside its objects, such as the current category, and it
        // would carry over from the test before.
        TFSearchPerson::resetUnitState();
        db = Database::connection();
        category.clear();
        customer.clear();
        // The new database has rows of its own; counts and name lists below hold only if these are
        // gone.
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_ClassType")));
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_CustomInfo")));
        // The 30 stored here goes with the dates below: 40 and 31 days ago lie beyond it, today
        // does not.
        QVERIFY(Sql::exec(db, QStringLiteral("UPDATE S_ComSetup SET userDefField1 = '30'")));
        const int customers = addCategory(QStringLiteral("客户"), 0);
        addCategory(QStringLiteral("南方"), customers);
        addCategory(QStringLiteral("朋友"), 0);
        // The apostrophe makes each search and export over the full list a check of quoting as
        // well. This customer has a mobile but neither mail address nor end date.
        addCustomer(QStringLiteral("O'Neil"), QStringLiteral("南方"),
                    {{QStringLiteral("mobileNo"), QStringLiteral("13900000001")},
                     {QStringLiteral("alarmDate"), DbValue::date(today.addDays(-40))}});
        // Has both mobile and mail, and an end date of exactly today, the border case for expiry.
        addCustomer(QStringLiteral("甲"), QStringLiteral("客户"),
                    {{QStringLiteral("mobileNo"), QStringLiteral("13900000002")},
                     {QStringLiteral("ContactEmail"), QStringLiteral("a@b.c")},
                     {QStringLiteral("Enddate"), DbValue::date(today)},
                     {QStringLiteral("alarmDate"), DbValue::date(today)}});
        // Has mail but no mobile, ended yesterday, and belongs to two categories: 朋友 by NodeId and
        // 南方 through the encoded list in MyDbField3.
        addCustomer(QStringLiteral("乙"), QStringLiteral("朋友"),
                    {{QStringLiteral("ContactEmail"), QStringLiteral("b@b.c")},
                     {QStringLiteral("Enddate"), DbValue::date(today.addDays(-1))},
                     {QStringLiteral("MyDbField3"), BelongList::encode({category[QStringLiteral("南方")]})},
                     {QStringLiteral("alarmDate"), DbValue::date(today.addDays(-31))}});
    }
    void cleanup()
    {
        // Lets a modal window that is still closing go away before the folder and its database are
        // removed.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        m_fixture.reset();
    }

    // Walks through one window's searches in order; the quick filters and labels are checked
    // against what the previous search left behind.
    void searchesWithQuotesAndQuickFilters()
    {
        TFSearchPerson window;
        QCOMPARE(window.windowTitle(), QStringLiteral("查询客户信息"));
        QCOMPARE(shownNames(&window), (QStringList{QStringLiteral("O'Neil"), QStringLiteral("乙"), QStringLiteral("甲")}));
        // O'Neil with 40 days and 乙 with 31 make two; 甲 was contacted today.
        QCOMPARE(child<QLabel>(&window, "lblNotContact")->text(), QStringLiteral("天没联系的客户(2)"));
        // An end date of today is blue but not yet counted.
        QCOMPARE(child<QLabel>(&window, "lblExpired")->text(), QStringLiteral("蓝色标示为已经过期的客户(1)"));
        CustomerListModel *model = window.listModel();
        // Looks up the row on each call, so it stays right when the list is reloaded.
        const auto colour = [&](const QString &name) {
            return model->data(model->index(rowOf(&window, name), 0), Qt::ForegroundRole).value<QColor>();
        };
        QCOMPARE(colour(QStringLiteral("甲")), QColor(0, 0, 255));
        QCOMPARE(colour(QStringLiteral("乙")), QColor(0, 0, 255)); // blue over green
        // No end date, so only the missing contact shows, in green.
        QCOMPARE(colour(QStringLiteral("O'Neil")), QColor(0, 128, 0));

        // Lower case and an apostrophe in one search: it must ignore case and still build valid
        // SQL.
        child<QLineEdit>(&window, "E_name")->setText(QStringLiteral("o'n"));
        clickButton(&window, "BQuery");
        // An SQL error would show up as a prompt, so the history must be empty.
        QVERIFY(Prompt::history().isEmpty());
        QCOMPARE(shownNames(&window), QStringList{QStringLiteral("O'Neil")});
        QCOMPARE(child<QLabel>(&window, "ST_num")->text(), QStringLiteral("1"));

        clickButton(&window, "BB_Clear");
        QVERIFY(child<QLineEdit>(&window, "E_name")->text().isEmpty());
        // The category search finds O'Neil, who is filed there, and 乙, who has it as a further
        // category.
        child<QLineEdit>(&window, "E_nodeName")->setText(QStringLiteral("南方"));
        clickButton(&window, "BQuery");
        QCOMPARE(shownNames(&window), (QStringList{QStringLiteral("O'Neil"), QStringLiteral("乙")}));

        // Two quick filters in a row: the last search and the second filter only.
        action(&window, "N_OnlyMobile")->trigger();
        QCOMPARE(shownNames(&window), QStringList{QStringLiteral("O'Neil")});
        // 乙 has no mobile, so a second filter put on top of the first would have left an empty
        // list.
        action(&window, "N_OnlyEmail")->trigger();
        QCOMPARE(shownNames(&window), QStringList{QStringLiteral("乙")});
        action(&window, "N_notContact")->trigger();
        // Both remain, as each was last contacted more than 30 days ago and both belong to the
        // last search.
        QCOMPARE(shownNames(&window), (QStringList{QStringLiteral("O'Neil"), QStringLiteral("乙")}));
        // The green label lists every customer without contact, whatever was searched.
        child<QLineEdit>(&window, "E_nodeName")->setText(QStringLiteral("朋友"));
        // This search by itself would list 乙 alone, so O'Neil's return shows that the label
        // ignores it.
        clickButton(&window, "BQuery");
        QTest::mouseClick(child<QLabel>(&window, "lblNotContact"), Qt::LeftButton);
        QCOMPARE(shownNames(&window), (QStringList{QStringLiteral("O'Neil"), QStringLiteral("乙")}));
        // Only 乙 has an end date in the past; 甲, ending today, is left out just as in the label's
        // count.
        QTest::mouseClick(child<QLabel>(&window, "lblExpired"), Qt::LeftButton);
        QCOMPARE(shownNames(&window), QStringList{QStringLiteral("乙")});

        clickButton(&window, "SB_SelectAll");
        // The expired list holds one row, so selecting all selects one.
        QCOMPARE(window.grid()->selectedRecordRows().size(), 1);
    }

    // The number beside a category must, after a refresh, equal the number of customers that a
    // click on it lists.
    void treeCountsMatchTheClick()
    {
        TFSearchPerson window;
        // At opening only customers filed in a category or below it count.
        QCOMPARE(window.nodeText(category[QStringLiteral("客户")]), QStringLiteral("客户(2)"));
        // Only O'Neil is filed here by NodeId; 乙 is not counted yet, as the category is merely a
        // further one.
        QCOMPARE(window.nodeText(category[QStringLiteral("南方")]), QStringLiteral("南方(1)"));
        action(&window, "N_RefreshTree")->trigger();
        // The refresh also counts further categories, so 乙 raises the number from 1 to 2.
        QCOMPARE(window.nodeText(category[QStringLiteral("南方")]), QStringLiteral("南方(2)"));
        clickCategory(&window, QStringLiteral("南方"));
        QCOMPARE(window.listModel()->rowCount(), 2);
        // The clicked category can be read without the window object, through a static call.
        QCOMPARE(TFSearchPerson::currentClassId(), category[QStringLiteral("南方")]);
    }

    // Clearing the list deletes customer by customer: the one with a sale stays and is named in a
    // prompt, the other two go.
    void deletesAllButCustomersWithSales()
    {
        // The sale must be stored before the clearing starts, and it refers to the customer by id.
        QVERIFY(Sql::insert(db, QStringLiteral("S_SaleMaster"),
                            {{QStringLiteral("SaleNo"), QStringLiteral("S1")},
                             {QStringLiteral("CustomID"), customer[QStringLiteral("甲")]}}));
        TFSearchPerson window;
        // Answers the question whether to delete, and so must be queued before the action.
        Prompt::setNextAnswer(Prompt::Yes);
        action(&window, "N_clear")->trigger();
        QCOMPARE(shownNames(&window), QStringList{QStringLiteral("甲")});
        QCOMPARE(Prompt::lastText(), QStringLiteral("客户：甲 有销售记录，不能删除！"));
    }

    // Prints to a PDF and reads its text back, so the real page contents are checked and not just
    // the call.
    void printsThroughThePreview()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
        TFSearchPerson window;
        // The shown columns only, in the order the user sees them.
        QHeaderView *header = window.grid()->horizontalHeader();
        // Looked up by field name, as the header works with logical column numbers.
        const int name = window.listModel()->columnOfField(QStringLiteral("CustomName"));
        const int mobile = window.listModel()->columnOfField(QStringLiteral("mobileNo"));
        // Hides every column except name and mobile, so the expected words come from these two.
        for (int column = 0; column < header->count(); ++column)
            header->setSectionHidden(column, column != name && column != mobile);
        // The output path is a static setting and is cleared again after printing, so it does not
        // reach a later print.
        GridPrinter::setPdfOutput(pdf);
        clickButton(&window, "BB_print");
        GridPrinter::setPdfOutput({});
        // Needs the pdftotext program on the path; the last dash makes it write to standard
        // output.
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(Patience::ms(30000)));
        const QString content = QString::fromUtf8(text.readAllStandardOutput());
        // One word each for the page title, a column heading, a name and a mobile number.
        for (const QString &expected : {QStringLiteral("查询客户信息"), QStringLiteral("姓名"),
                                        QStringLiteral("O'Neil"), QStringLiteral("13900000001")})
            QVERIFY2(content.contains(expected), qPrintable(expected + QStringLiteral(" missing from:\n") + content));
    }

    void doubleClickServesTheOwner_data()
    {
        // The enum travels as int, a type QtTest can already store in a column.
        QTest::addColumn<int>("wants");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sms owner gets the mobile") << int(CustomerPickTarget::Wants::Mobile) << QStringLiteral("甲")
                                                   << QStringLiteral("13900000002");
        // A customer without a mobile still hands over a value, the empty string, and closes the
        // picker.
        QTest::newRow("an empty mobile too") << int(CustomerPickTarget::Wants::Mobile) << QStringLiteral("乙") << QString();
        // Customer ids do not exist yet when the rows are built, so a marker word stands in for
        // one.
        QTest::newRow("sale owner gets the id") << int(CustomerPickTarget::Wants::CustomId) << QStringLiteral("乙")
                                                << QStringLiteral("id");
    }
    void doubleClickServesTheOwner()
    {
        QFETCH(int, wants);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // Now that init has added the customers, the marker is replaced with the real id.
        if (expected == QLatin1String("id"))
            expected = QString::number(customer[name]);
        PickOwner owner{CustomerPickTarget::Wants(wants)};
        auto *window = new TFSearchPerson(&owner);
        window->show();
        doubleClick(window, name);
        // Comparing whole lists also checks that the owner was called exactly once, even for the
        // empty mobile.
        QCOMPARE(owner.picked, QStringList{expected});
        // Picking closes the window by itself.
        QVERIFY(!window->isVisible());
        delete window;
    }

    void otherOwnersOpenTheEditor()
    {
        // A plain widget is no pick target, so the double click falls back to editing the
        // customer.
        QWidget owner;
        TFSearchPerson window(&owner);
        WindowDriver<TFEditPerson> editing([&](TFEditPerson *editor) {
            QCOMPARE(editor->windowTitle(), QStringLiteral("编辑客户资料"));
            QCOMPARE(editor->findChild<QLineEdit *>(QStringLiteral("DBE_name"))->text(), QStringLiteral("甲"));
            // The editor blocks the double click until it is closed, so the driver has to reject
            // it.
            editor->reject();
        });
        doubleClick(&window, QStringLiteral("甲"));
        QCOMPARE(editing.seen(), 1);
    }

    // With a group mail composer as owner, a double click puts the customer in the mail queue
    // instead of handing over a value.
    void groupMailOwnerQueuesAndResetsTheFlag()
    {
        // Emptied so that the one row read back below can only be the new one.
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_GroupEmailTemp")));
        // Queuing needs a mail account; without one the window shows a prompt instead.
        QVERIFY(Sql::insert(db, QStringLiteral("s_EmailSetup"), {{QStringLiteral("ShowName"), QStringLiteral("店")}}));
        PickOwner owner{CustomerPickTarget::Wants::GroupEmailQueue};
        auto *window = new TFSearchPerson(&owner);
        window->show();
        doubleClick(window, QStringLiteral("甲"));
        QCOMPARE(Prompt::lastText(), QStringLiteral("添加了1条记录。"));
        // The queue holds the customer's id.
        QCOMPARE(Sql::value(db, QStringLiteral("SELECT customId FROM S_GroupEmailTemp")).value().toInt(),
                 customer[QStringLiteral("甲")]);
        // The composer collects its own recipients: nobody is asked to open another.
        QVERIFY(!window->groupEmailRequested());
        // The result is OK although no request was raised: the owner learns from it that there is
        // something to collect.
        QCOMPARE(window->result(), int(TFSearchPerson::ResultOk));
        delete window;
    }

    // A queue the owner collects itself stays the owner's; any other is a request for the opener.
    void queuesAreRequestsOfTheOpener_data()
    {
        QTest::addColumn<int>("owner"); // a CustomerPickTarget::Wants, -1: a plain window
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("groupEmail");
        QTest::addColumn<bool>("printCovers");
        QTest::addColumn<int>("result");
        const int plain = -1;
        const int mail = int(CustomerPickTarget::Wants::GroupEmailQueue);
        const int covers = int(CustomerPickTarget::Wants::PrintCoverQueue);
        const int ok = TFSearchPerson::ResultOk;
        const int cancel = TFSearchPerson::ResultCancel;
        // With a plain owner nobody collects the queue, so the matching request flag must be
        // raised.
        QTest::newRow("search: group mail") << plain << "btnGroupEmail" << true << false << ok;
        QTest::newRow("search: envelopes") << plain << "btnPrintCover" << false << true << ok;
        QTest::newRow("search: closed") << plain << "BB_exit" << false << false << cancel;
        QTest::newRow("composer: its recipients") << mail << "btnGroupEmail" << false << false << ok;
        // The mail composer does not collect envelopes, so the envelope queue remains a request
        // for the opener.
        QTest::newRow("composer: envelopes") << mail << "btnPrintCover" << false << true << ok;
        QTest::newRow("envelopes: its covers") << covers << "btnPrintCover" << false << false << ok;
        QTest::newRow("envelopes: group mail") << covers << "btnGroupEmail" << true << false << ok;
    }
    void queuesAreRequestsOfTheOpener()
    {
        QFETCH(int, owner);
        QFETCH(QString, button);
        QFETCH(bool, groupEmail);
        QFETCH(bool, printCovers);
        QFETCH(int, result);
        QVERIFY(Sql::insert(db, QStringLiteral("s_EmailSetup"), {{QStringLiteral("ShowName"), QStringLiteral("店")}}));
        // Both owners are declared before the window and so outlive it, whichever one it uses.
        QWidget plainOwner;
        // For a plain window the 0 is a mere filler, since this target is not passed on.
        PickOwner target{CustomerPickTarget::Wants(owner < 0 ? 0 : owner)};
        // The cast gives both branches of the conditional the same pointer type.
        TFSearchPerson window(owner < 0 ? &plainOwner : static_cast<QWidget *>(&target));
        window.show();
        // 甲 has a mail address, so the group mail rows have something to queue.
        window.grid()->selectRecordRow(rowOf(&window, QStringLiteral("甲")));
        clickButton(&window, qPrintable(button));
        // All three buttons close the window; the flags and the result are still readable
        // afterwards.
        QVERIFY(!window.isVisible());
        QCOMPARE(window.groupEmailRequested(), groupEmail);
        QCOMPARE(window.printCoversRequested(), printCovers);
        QCOMPARE(window.result(), result);
    }

    // A picker opened by the message composer must not offer to send a message itself; the other
    // owners keep the menu item.
    void smsComposersPickerSendsNoSms_data()
    {
        QTest::addColumn<int>("owner");
        QTest::addColumn<bool>("sms");
        QTest::newRow("sms composer") << int(CustomerPickTarget::Wants::Mobile) << false;
        QTest::newRow("sale editor") << int(CustomerPickTarget::Wants::CustomId) << true;
        QTest::newRow("group mail") << int(CustomerPickTarget::Wants::GroupEmailQueue) << true;
    }
    void smsComposersPickerSendsNoSms()
    {
        QFETCH(int, owner);
        QFETCH(bool, sms);
        PickOwner target{CustomerPickTarget::Wants(owner)};
        TFSearchPerson window(&target);
        window.show();
        // The item's state is set as the menu is about to show, so the signal is sent by hand
        // without opening the menu.
        emit child<QMenu>(&window, "PM_list")->aboutToShow();
        QCOMPARE(action(&window, "N_sms")->isEnabled(), sms);
        window.reject();
    }

    // Follows a request from the modal picker to the opener, which must open the composer only
    // after the picker is gone.
    void groupMailFromTheSearchOpensTheComposerAfterwards()
    {
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_GroupEmailTemp")));
        // Unlike windows built directly, the opener below is found by name and needs the commands
        // registered first.
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
        DeviceCommands::registerCommands();
        MessagingCommands::registerCommands();
        bool pickerGone = false;
        // Starts at -1, so an unopened composer cannot be taken for one with no recipients.
        int recipients = -1;
        // Both drivers are set up before the command, since the command opens the two windows one
        // after the other.
        WindowDriver<TFGroupEmail> composer([&](TFGroupEmail *window) {
            // Read while the composer is open: the picker's instance must already be null by then.
            pickerGone = !TFSearchPerson::instance();
            recipients = window->recipients()->rowCount();
            window->reject();
        });
        WindowDriver<TFSearchPerson> picker([&](TFSearchPerson *window) {
            // A failed check must not leave the modal picker waiting.
            const auto closeAnyway = qScopeGuard([window] {
                if (window->isVisible())
                    window->reject();
            });
            // The selection must survive the refused first click, because the second one uses it
            // without choosing again.
            window->grid()->selectRecordRow(rowOf(window, QStringLiteral("甲")));
            // Without a mail account nothing is queued and the picker stays open.
            clickButton(window, "btnGroupEmail");
            QCOMPARE(Prompt::lastText(), QStringLiteral("请先进行邮件设置！"));
            QVERIFY(window->isVisible());
            // Adding the account between the two clicks shows that it is looked up on each click
            // and not just at opening.
            QVERIFY(Sql::insert(db, QStringLiteral("s_EmailSetup"), {{QStringLiteral("ShowName"), QStringLiteral("店")}}));
            clickButton(window, "btnGroupEmail");
            QVERIFY(window->groupEmailRequested());
        });
        CommandOpeners::get(QStringLiteral("lvManCustom/客户资料查询"))(nullptr);
        QCOMPARE(picker.seen(), 1);
        // The last prompt reports the one queued customer; the earlier one asked for mail
        // settings.
        QCOMPARE(Prompt::history().at(Prompt::history().size() - 1).text, QStringLiteral("添加了1条记录。"));
        QCOMPARE(composer.seen(), 1);
        QVERIFY(pickerGone);
        // The one customer queued by the picker has reached the composer.
        QCOMPARE(recipients, 1);
    }

    // With an account in place, the missing request is the reason why no composer opens.
    void searchClosedWithoutQueueOpensNoComposer()
    {
        QVERIFY(Sql::insert(db, QStringLiteral("s_EmailSetup"), {{QStringLiteral("ShowName"), QStringLiteral("店")}}));
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
        DeviceCommands::registerCommands();
        MessagingCommands::registerCommands();
        // Present only to count; should a composer open, it is rejected at once and does not block
        // the test.
        WindowDriver<TFGroupEmail> composer([](TFGroupEmail *window) { window->reject(); });
        WindowDriver<TFSearchPerson> picker([](TFSearchPerson *window) { clickButton(window, "BB_exit"); });
        CommandOpeners::get(QStringLiteral("kwqhotkeyF3"))(nullptr);
        QCOMPARE(picker.seen(), 1);
        QCOMPARE(composer.seen(), 0);
    }

    void asksToSaveAChangedLayoutOnly()
    {
        const QString question = QStringLiteral("客户列表布局已经改变，保存当前布局吗？");
        // Searches all prompts since the history was last cleared, as others may have followed the
        // question.
        const auto asked = [&] {
            for (const Prompt::Shown &shown : Prompt::history()) {
                if (shown.text == question)
                    return true;
            }
            return false;
        };
        {
            // A search reloads the list without changing the layout.
            TFSearchPerson window;
            window.show();
            child<QLineEdit>(&window, "E_name")->setText(QStringLiteral("甲"));
            clickButton(&window, "BQuery");
            // Closing is when the window compares the layout, so the check comes after it.
            window.close();
            QVERIFY(!asked());
        }
        // No comes first: the layout file must still be absent after it, which could not be seen
        // once Yes had written one.
        for (const Prompt::Answer answer : {Prompt::No, Prompt::Yes}) {
            TFSearchPerson window;
            window.show();
            QHeaderView *header = window.grid()->horizontalHeader();
            // Moving the last column to the front is the layout change; the final block looks for
            // exactly this order.
            header->moveSection(header->count() - 1, 0);
            // Removes the question of the round before, which asked() would find again.
            Prompt::clearHistory();
            Prompt::setNextAnswer(answer);
            window.close();
            QVERIFY(asked());
            QCOMPARE(window.result(), int(TFSearchPerson::ResultCancel));
            // The file exists after Yes and does not after No.
            QCOMPARE(QFile::exists(layoutFile()), answer == Prompt::Yes);
        }
        // The saved order comes back, and a right still hides the phone columns the layout shows.
        QVERIFY(loginWith({QStringLiteral("L14")}));
        TFSearchPerson again;
        QHeaderView *header = again.grid()->horizontalHeader();
        // The first column on screen is the one with the last logical number, as it was moved
        // above.
        QCOMPARE(header->logicalIndex(0), header->count() - 1);
        // The saved layout was made without any ban and shows the phone columns, so the right has
        // to be applied after the layout.
        QVERIFY(columnHidden(&again, QStringLiteral("手机号码")));
        QVERIFY(columnHidden(&again, QStringLiteral("联系电话")));
    }

    void rights_data()
    {
        // Each row names the rights taken away and everything that should then be hidden or
        // disabled; what it does not name must stay usable.
        QTest::addColumn<QStringList>("forbidden");
        QTest::addColumn<QStringList>("hiddenItems");
        QTest::addColumn<QStringList>("disabledButtons");
        QTest::addColumn<QStringList>("hiddenColumns");
        // Without a ban all lists are empty, so every item, button and column must be available.
        QTest::newRow("none") << QStringList{} << QStringList{} << QStringList{} << QStringList{};
        QTest::newRow("L1 no deleting") << QStringList{QStringLiteral("L1")}
                                        << QStringList{QStringLiteral("N_delete"), QStringLiteral("N_clear")}
                                        << QStringList{} << QStringList{};
        QTest::newRow("L3 no export or print") << QStringList{QStringLiteral("L3")} << QStringList{}
                                               << QStringList{QStringLiteral("BB_report"), QStringLiteral("BB_print")}
                                               << QStringList{};
        QTest::newRow("L14 no phone numbers") << QStringList{QStringLiteral("L14")} << QStringList{} << QStringList{}
                                              << QStringList{QStringLiteral("手机号码"), QStringLiteral("联系电话")};
    }
    void rights()
    {
        QFETCH(QStringList, forbidden);
        QFETCH(QStringList, hiddenItems);
        QFETCH(QStringList, disabledButtons);
        QFETCH(QStringList, hiddenColumns);
        // Rights are loaded before the window is built, because its state is checked straight
        // after construction.
        QVERIFY(loginWith(forbidden));
        TFSearchPerson window;
        // Both items are checked in every row, so a ban that hides too much is noticed too.
        for (const char *item : {"N_delete", "N_clear"})
            QCOMPARE(action(&window, item)->isVisible(), !hiddenItems.contains(QString::fromLatin1(item)));
        for (const char *button : {"BB_report", "BB_print"})
            QCOMPARE(child<QPushButton>(&window, button)->isEnabled(), !disabledButtons.contains(QString::fromLatin1(button)));
        // The name column is in no row's list and therefore has to stay visible throughout.
        for (const QString &title : {QStringLiteral("手机号码"), QStringLiteral("联系电话"), QStringLiteral("姓名")})
            QCOMPARE(columnHidden(&window, title), hiddenColumns.contains(title));
    }

    void selectCustomerMarksItsRow()
    {
        TFSearchPerson window;
        // The id is passed as text. The row becomes both the only selected and the current one.
        window.selectCustomer(QString::number(customer[QStringLiteral("乙")]));
        QCOMPARE(window.grid()->selectedRecordRows(), QList<int>{rowOf(&window, QStringLiteral("乙"))});
        QCOMPARE(window.grid()->currentIndex().row(), rowOf(&window, QStringLiteral("乙")));
        // A customer the list does not hold leaves the choice alone.
        window.selectCustomer(QStringLiteral("99999"));
        // An id not in the list changes nothing, so 乙 is still selected.
        QCOMPARE(window.grid()->selectedRecordRows(), QList<int>{rowOf(&window, QStringLiteral("乙"))});
    }

    // A window opened for an incoming call logs that call under the customer who is double
    // clicked.
    void mobileCallIsLoggedByTheDoubleClick()
    {
        // Emptied so that the count of 1 covers this call only.
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_TelRecord")));
        TFSearchPerson window;
        // The number and the kind of call given here return in two fields of the logged row.
        window.setIncomingCall(QStringLiteral("13900000002"), QStringLiteral("手机来电"), QString());
        doubleClick(&window, QStringLiteral("甲"));
        const auto rows = Sql::select(db, QStringLiteral("SELECT * FROM S_TelRecord"));
        QCOMPARE(rows.value().size(), 1);
        const QSqlRecord row = rows.value().first();
        QCOMPARE(row.value(QStringLiteral("CustomId")).toInt(), customer[QStringLiteral("甲")]);
        QCOMPARE(row.value(QStringLiteral("userDefField1")).toString(), QStringLiteral("13900000002"));
        QCOMPARE(row.value(QStringLiteral("userDefField2")).toString(), QStringLiteral("手机来电"));
        // The clock is fixed, so the stored time can be compared for equality.
        QCOMPARE(DbValue::toDateTime(row.value(QStringLiteral("userDefField10"))), Clock::now());
        // The editor stays open beside the picker.
        TFEditPerson *editor = nullptr;
        // The double click returns no pointer, so the editor is looked for among the top windows;
        // a hidden one does not count.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *e = qobject_cast<TFEditPerson *>(w); e && e->isVisible())
                editor = e;
        }
        QVERIFY(editor);
        // A modal editor would have blocked the double click, and there is no driver here to close
        // it.
        QVERIFY(!editor->isModal());
        editor->close();
    }

    // The export takes every listed customer and not the selection, one number per line.
    void exportsTheWholeListsMobiles()
    {
        // A mobile with Chinese characters shows which encoding the file is written in.
        QVERIFY(Sql::exec(db, QStringLiteral("UPDATE S_CustomInfo SET mobileNo = ? WHERE CustomName = ?"),
                          {QStringLiteral("电话13"), QStringLiteral("O'Neil")}));
        TFSearchPerson window;
        // The selected customer has no mobile, so an export of the selection would give no
        // numbers.
        window.grid()->selectRecordRow(rowOf(&window, QStringLiteral("乙")));
        QTemporaryDir dir;
        FileDialog::setNextFileName(dir.filePath(QStringLiteral("numbers")));
        action(&window, "N_ExportMobieNo")->trigger();
        QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成"));
        QFile file(dir.filePath(QStringLiteral("numbers.txt")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Two lines for three customers: 乙 has no mobile and gets no empty line.
        QCOMPARE(bytes.count("\r\n"), 2);
        // The characters must appear as GBK bytes, with the line end directly after them.
        QVERIFY(bytes.contains(Gbk::encode(QStringLiteral("电话13\r\n"))));
        QVERIFY(bytes.contains("13900000002\r\n"));
    }

    // Moving changes the main category of all selected customers and leaves their further ones
    // alone.
    void movesTheSelection()
    {
        TFSearchPerson window;
        window.grid()->selectAll();
        WindowDriver<TFSaveAsNode> dialog([&](TFSaveAsNode *d) {
            // The dialog's tree is addressed by category id. The answer is queued next, since the
            // move button asks first.
            d->treeView()->setCurrentIndex(d->treeModel()->indexOfId(category[QStringLiteral("朋友")]));
            Prompt::setNextAnswer(Prompt::Yes);
            clickButton(d, "BB_move");
        });
        action(&window, "N_MoveNode")->trigger();
        QCOMPARE(dialog.seen(), 1);
        // 乙 was already in this category but is counted too, so the message says 3.
        QCOMPARE(Prompt::lastText(), QStringLiteral("操作完成。\n\r\n\r共移动了3条记录。"));
        QCOMPARE(Sql::value(db, QStringLiteral("SELECT count(*) FROM S_CustomInfo WHERE NodeId = ?"),
                            {category[QStringLiteral("朋友")]}).value().toInt(), 3);
        // The further categories stay.
        QCOMPARE(Sql::value(db, QStringLiteral("SELECT MyDbField3 FROM S_CustomInfo WHERE CustomName = ?"),
                            {QStringLiteral("乙")}).value().toString(),
                 BelongList::encode({category[QStringLiteral("南方")]}));
    }

    // The slow export adds to the plain columns what must be put together per customer: category
    // names and the history ahead of the memo.
    void slowExportWritesHistoryAndCategoryNames()
    {
        // The list names 南方 and also 99, an id this test adds no category for; the exported cell
        // then holds 南方/ alone.
        QVERIFY(Sql::exec(db, QStringLiteral("UPDATE S_CustomInfo SET MyDbField3 = ?, CustomMemo = ? WHERE CustomName = ?"),
                          {BelongList::encode({category[QStringLiteral("南方")], 99}), QStringLiteral("老客户"),
                           QStringLiteral("乙")}));
        // One history entry for 乙 and none for 甲, which gives the two memo cases compared at the
        // end.
        QVERIFY(Sql::insert(db, QStringLiteral("S_CustomHistory"),
                            {{QStringLiteral("customId"), customer[QStringLiteral("乙")]},
                             {QStringLiteral("recNo"), QStringLiteral("1")},
                             {QStringLiteral("recSubject"), QStringLiteral("报价")}}));
        ShellOpen::setRecording(true);
        ShellOpen::clear();
        TFSearchPerson window;
        QTemporaryDir dir;
        // Given without an extension; the filter set next makes the export write an .xlsx file.
        const QString base = dir.filePath(QStringLiteral("客户"));
        FileDialog::setNextFileName(base);
        FileDialog::setNextFilter(QStringLiteral("Excel文件(*.xlsx)"));
        WindowDriver<TFExpExcelType> type([&](TFExpExcelType *d) {
            // The memo box must be usable for this user before it is ticked. The history text
            // appears in the memo column through the choices made here.
            QVERIFY(child<QCheckBox>(d, "chkMemo")->isEnabled());
            child<QRadioButton>(d, "rbSlow")->setChecked(true);
            child<QCheckBox>(d, "chkMemo")->setChecked(true);
            clickButton(d, "BB_ok");
        });
        clickButton(&window, "BB_report");
        // Recording is a static switch and is turned off again as soon as the export is done.
        ShellOpen::setRecording(false);
        QCOMPARE(type.seen(), 1);
        // Takes the first sheet. Row 0 holds the titles, and each cell is an array with its value
        // at index 1.
        const QJsonArray rows = readWorkbook(base + QStringLiteral(".xlsx"))[0].toObject()[QStringLiteral("rows")].toArray();
        const QJsonArray titles = rows[0].toArray();
        // Finds the row by any cell equal to the name, then the column by its title. A missing row
        // or title gives (none), which differs from an empty cell.
        const auto cellOf = [&](const QString &name, const QString &title) {
            for (int r = 1; r < rows.size(); ++r) {
                const QJsonArray cells = rows[r].toArray();
                bool isRow = false;
                for (const QJsonValue &c : cells)
                    isRow = isRow || c.toArray()[1].toString() == name;
                // The loop runs only for the matching row, since isRow is part of its condition.
                for (int i = 0; isRow && i < titles.size(); ++i) {
                    if (titles[i].toArray()[1].toString() == title)
                        // Excel reads the escaped carriage return back as one; openpyxl leaves it.
                        return cells[i].toArray()[1].toString().replace(QStringLiteral("_x000D_"), QStringLiteral("\r"));
                }
            }
            return QStringLiteral("(none)");
        };
        QCOMPARE(cellOf(QStringLiteral("乙"), QStringLiteral("其它目录")), QStringLiteral("南方/"));
        const QString memo = cellOf(QStringLiteral("乙"), QStringLiteral("备注"));
        // The history opens with a line break and a ruled line; on failure the whole cell is
        // printed.
        QVERIFY2(memo.startsWith(QStringLiteral("\r\n==================\r\n")), qPrintable(memo));
        // The customer's own memo comes last, after the closing rule and an empty line.
        QVERIFY(memo.endsWith(QStringLiteral("==================\r\n\r\n老客户")));
        QCOMPARE(cellOf(QStringLiteral("甲"), QStringLiteral("备注")), QString()); // nothing at all stays empty
    }

    // The same window is reachable under three names; the one for today's customers opens it with
    // a filter already applied.
    void openedByF3AndTheLauncher()
    {
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
        DeviceCommands::registerCommands();
        MessagingCommands::registerCommands();
        // The names are UTF-8 literals, one with Chinese characters, so they are converted from
        // UTF-8.
        for (const char *name : {"kwqhotkeyF3", "lvManCustom/客户资料查询", "lblTodayCustom"})
            QVERIFY2(CommandOpeners::has(QString::fromUtf8(name)), name);
        // First every customer is dated 40 days back, then 乙 alone is set to nine this morning, an
        // hour before the fixed clock.
        QVERIFY(Sql::exec(db, QStringLiteral("UPDATE S_CustomInfo SET curDate = ?"), {DbValue::date(today.addDays(-40))}));
        QVERIFY(Sql::exec(db, QStringLiteral("UPDATE S_CustomInfo SET curDate = ? WHERE CustomName = ?"),
                          {DbValue::dateTime(QDateTime(today, QTime(9, 0))), QStringLiteral("乙")}));
        // From here on today means this driver and not the date member, so the dates are stored
        // before it.
        WindowDriver<TFSearchPerson> today([&](TFSearchPerson *window) {
            QCOMPARE(shownNames(window), QStringList{QStringLiteral("乙")});
            window->close();
        });
        CommandOpeners::get(QStringLiteral("lblTodayCustom"))(nullptr);
        // Seen once means that the handler and its check of the single name did run.
        QCOMPARE(today.seen(), 1);
    }
};

// The macro provides main with an application object, and the included moc output completes the
// Q_OBJECT class defined above.
QTEST_MAIN(TestSearchPerson)
#include "test_search_person.moc"
