/*
 * Qt Test cases for the older service-sale windows: the record editor, customer list, search,
 * totals, and the launcher and customer editor that open them. Most tests call start(), which
 * seeds three customers and three sales, closes the database and lets the data module open it
 * again; the expected sums and row counts all derive from that seed. Windows opened by a click are
 * handled by a WindowDriver set up beforehand, whose callback works in the opened window and
 * closes it. Results are read from the prompt history, the window's models and the database
 * itself.
 */
#include "common/Clock.h"
#include "core/DataEvents.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/Sql.h"
#include "core/TableRebuild.h"
#include "core/ui/CoreCommands.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridView.h"
#include "core/ui/OptionalDateEdit.h"
#include "core/ui/Prompt.h"
#include "core/ui/TFMainFrm.h"
#include "customers/ServiceSales.h"
#include "customers/ui/CustomerCommands.h"
#include "customers/ui/TFEditPerson.h"
#include "devices/ui/DeviceCommands.h"
#include "messaging/ui/MessagingCommands.h"
#include "messaging/ui/TFGroupSend.h"
#include "trade/ui/ServiceSaleRecords.h"
#include "trade/ui/TFCustomSale.h"
#include "trade/ui/TFEditSale.h"
#include "trade/ui/TFSearchSale.h"
#include "trade/ui/TFStatSale.h"
#include "trade/ui/TradeCommands.h"

#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Collects the texts of all prompts so far, in order, so comparing with a complete list also
// proves that no further prompt appeared.
QStringList promptTexts()
{
    QStringList out;
    for (const Prompt::Shown &shown : Prompt::history())
        out << shown.text;
    return out;
}

// Reads one integer; the fallback of -1 keeps a query without a result apart from a count of 0. A
// comparison such as alarmDate = '…' can be selected as well, since SQLite returns 1 when it
// holds.
int countOf(const QString &sql, const QVariantList &args = {})
{
    return Sql::value(Database::connection(), sql, args).valueOr(-1).toInt();
}

QStringList comboItems(QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Finds the column by its field name, so the check does not depend on the order of the columns.
QString footerUnder(ServiceSaleRecords *records, const char *field)
{
    return records->footer()->cellText(records->model()->columnOfField(QString::fromLatin1(field)));
}

// Clicks the cell in column 1 of the row. visualRect gives viewport coordinates and item views
// take mouse input on their viewport, so the event goes there and not to the grid. The window has
// to be shown first for the cell to have a place.
void clickRow(GridView *grid, int row)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

// The older service-sale windows on a database that carries such records, driven as the user does.
class TestServiceSaleWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_folder;
    // The ids are assigned by start() and mean nothing in a test that has not called it.
    int m_zhang = 0; // 我的客户, mobile
    int m_wang = 0;  // 我的客户, no mobile
    int m_li = 0;    // 我的朋友, no records

    // The database seeded before the data module starts, as only then does it offer old sales.
    void start(const QStringList &discounts = {QStringLiteral("3"), QStringLiteral("4"), QString()},
               bool textDiscounts = false)
    {
        // Copies the template database into the test's folder and opens it directly, without the
        // data module, so that rows can be written before the module looks at them.
        QVERIFY(!databaseFromTemplate(*m_folder).isEmpty());
        QVERIFY(Database::open(m_folder->file(QStringLiteral("RovirUVU.mdb"))));
        QSqlDatabase db = Database::connection();
        // Inserts a customer into the given category node and returns the new id, which the sales
        // below and the tests use as the key.
        const auto customer = [&db](const QString &name, const QString &mobile, int node) {
            return Sql::insert(db, QStringLiteral("S_CustomInfo"),
                               {{QStringLiteral("CustomName"), name},
                                {QStringLiteral("mobileNo"), mobile},
                                {QStringLiteral("NodeId"), node}})
                .lastInsertId.toInt();
        };
        m_zhang = customer(QStringLiteral("Zhang"), QStringLiteral("13900000001"), 1);
        m_wang = customer(QStringLiteral("王五"), QString(), 1);
        m_li = customer(QStringLiteral("李四"), QStringLiteral("13900000003"), 2);
        // Must happen before the sales are inserted, so that a discount such as 八折 goes into a
        // text column and the data module later meets a column it has to judge.
        if (textDiscounts)
            QVERIFY(TableRebuild::changeColumnType(db, QStringLiteral("S_CustomSale"), QStringLiteral("DisCountMoney"),
                                                   Schema::text(50)));
        const QList<std::pair<int, QString>> sales{{m_zhang, QStringLiteral("2025-01-05 00:00:00")},
                                                   {m_zhang, QStringLiteral("2025-02-05 00:00:00")},
                                                   {m_wang, QStringLiteral("2025-03-05 00:00:00")}};
        // SaleMoney is 10 × (i + 1) + i, giving 10, 21 and 32: 31 for Zhang, 32 for 王五, 63 in all.
        // InfactMoney is 9, 18 and 27, so both customers come to 27 there. The two amounts differ
        // on purpose in the totals, which shows which column a window has added up.
        for (int i = 0; i < sales.size(); ++i)
            QVERIFY(Sql::insert(db, QStringLiteral("S_CustomSale"),
                                {{QStringLiteral("CustomId"), sales[i].first},
                                 {QStringLiteral("SaleDate"), sales[i].second},
                                 {QStringLiteral("SaleMoney"), 10.0 * (i + 1) + i},
                                 {QStringLiteral("InfactMoney"), 9.0 * (i + 1)},
                                 {QStringLiteral("DisCountMoney"), discounts.value(i)}}));
        // The direct connection is closed before the data module starts, so the module opens the
        // seeded file itself and runs its own checks on it. hasOldSales() then confirms that the
        // records were noticed.
        Database::closeAll();
        QVERIFY(DM_ADOConn().DataModuleCreate().ok);
        QVERIFY(DM_ADOConn().hasOldSales());
    }

private slots:
    void initTestCase()
    {
        // Registration is done once for the whole run, ahead of every test, while folder and
        // database are renewed for each.
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
        DeviceCommands::registerCommands();
        MessagingCommands::registerCommands();
        TradeCommands::registerCommands();
    }
    void init()
    {
        m_folder = std::make_unique<WindowFixture>();
        // Fixes today at 10 March 2025, which makes the default date of a new sale, and the stamp
        // taken from it, predictable.
        Clock::setFixed(QDateTime(QDate(2025, 3, 10), QTime(9, 30)));
    }
    void cleanup() { m_folder.reset(); }

    // A new record saved twice stays one record and stamps the customer twice from its date; the
    // new product is in the next editor's list, sorted.
    void newRecordSavedTwice()
    {
        start();
        // Written before the editor exists, so the list starts with B alone and A 洗车 can only come
        // from the save.
        m_folder->write(ServiceSales::productListFile(), "B\r\n");
        QSignalSpy sales(DataEvents::instance(), &DataEvents::salesChanged);
        {
            TFEditSale editor;
            // The customer is set before the new record is begun, and the record takes it over:
            // the customer box shows 李四 without a choice being made.
            editor.setCustomId(m_li);
            editor.BB_appendClick();
            editor.show();
            QCOMPARE(child<QComboBox>(&editor, "DBLCB_custom")->currentText(), QStringLiteral("李四"));
            child<QLineEdit>(&editor, "DBE_saleMoney")->setText(QStringLiteral("12.5"));
            child<QComboBox>(&editor, "cbbProduct")->setEditText(QStringLiteral("A 洗车"));
            clickButton(&editor, "BB_save");
            // The date was left alone, so the stamp is the fixed today at midnight; the time of
            // 9:30 is not carried along.
            QCOMPARE(countOf(QStringLiteral("SELECT alarmDate = '2025-03-10 00:00:00' FROM S_CustomInfo WHERE CustomId = ?"), {m_li}), 1);
            // Clears the first stamp, so that the value found at the end must have been written by
            // the second save.
            QVERIFY(Sql::exec(QStringLiteral("UPDATE S_CustomInfo SET alarmDate = NULL")));
            child<OptionalDateEdit>(&editor, "DBDE_saleDate")->setValue(QDate(2025, 3, 2));
            clickButton(&editor, "BB_save");
            QCOMPARE(promptTexts(), (QStringList{QStringLiteral("保存完成！"), QStringLiteral("保存完成！")}));
            editor.close();
            QCOMPARE(editor.result(), int(TFEditSale::Saved));
        }
        // Checked after the editor is closed: the second save updated the stored row instead of
        // adding one, the stamp follows the changed date of 2 March, and the signal came once for
        // each save.
        QCOMPARE(countOf(QStringLiteral("SELECT count(*) FROM S_CustomSale WHERE CustomId = ?"), {m_li}), 1);
        QCOMPARE(countOf(QStringLiteral("SELECT alarmDate = '2025-03-02 00:00:00' FROM S_CustomInfo WHERE CustomId = ?"), {m_li}), 1);
        QCOMPARE(sales.size(), 2);
        TFEditSale next;
        QCOMPARE(comboItems(child<QComboBox>(&next, "cbbProduct")), (QStringList{QStringLiteral("A 洗车"), QStringLiteral("B")}));
    }

    // The stamp refused: nothing stored, the failure said, the editor still open on the record.
    void failedStampStoresNoRecord()
    {
        start();
        // The trigger refuses only the update of alarmDate and leaves the insert of the sale
        // alone. A count of 0 afterwards therefore shows that the sale is undone together with its
        // stamp.
        QVERIFY(Sql::exec(QStringLiteral("CREATE TEMP TRIGGER no_stamp BEFORE UPDATE OF alarmDate ON S_CustomInfo "
                                         "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
        TFEditSale editor;
        editor.setCustomId(m_li);
        editor.BB_appendClick();
        editor.show();
        clickButton(&editor, "BB_save");
        QCOMPARE(promptTexts(), QStringList{QStringLiteral("无法保存客户销售记录。\n\r\n\r保存出错。")});
        QCOMPARE(countOf(QStringLiteral("SELECT count(*) FROM S_CustomSale WHERE CustomId = ?"), {m_li}), 0);
        // Closing after a failed save reports Unchanged, so a caller is not told of a record that
        // was never stored.
        editor.close();
        QCOMPARE(editor.result(), int(TFEditSale::Unchanged));
    }

    // 返点 sums only once the data module made the column a number.
    void discountFooter_data()
    {
        QTest::addColumn<QStringList>("discounts");
        QTest::addColumn<QString>("footer");
        // In the first row every filled value reads as a number, " 4" with its leading space
        // included, so the column is converted and the footer shows 3 + 4 = 7. In the second, 八折
        // keeps the column as text and the footer stays empty.
        QTest::newRow("numbers") << QStringList{QStringLiteral("3"), QStringLiteral(" 4"), QString()} << QStringLiteral("7");
        QTest::newRow("text stays text") << QStringList{QStringLiteral("3"), QStringLiteral("八折"), QString()} << QString();
    }
    void discountFooter()
    {
        QFETCH(QStringList, discounts);
        QFETCH(QString, footer);
        // Passing true turns the discount column into text before the seed, the state from which
        // the data module has to convert it.
        start(discounts, true);
        TFSearchSale search;
        search.show();
        QCOMPARE(search.records()->model()->rowCount(), 3);
        QCOMPARE(footerUnder(search.records(), "DisCountMoney"), footer);
        // The money total, 10 + 21 + 32, must be there in both cases; only the discount footer
        // depends on the conversion.
        QCOMPARE(footerUnder(search.records(), "SaleMoney"), QStringLiteral("63.00"));
        QCOMPARE(footerUnder(search.records(), "SaleAmount"), QStringLiteral("总计："));
    }

    // The customers beside their records: 新增 waits for a chosen customer, a category without
    // customers shows no records, 查找 matches the name exactly.
    void customerList()
    {
        start();
        TFCustomSale list;
        list.show();
        RecordTableModel *records = list.records()->model();
        QCOMPARE(records->rowCount(), 2); // Zhang's, the first customer
        // Zhang's sales are of 5 January and 5 February, so the later one in row 0 shows that the
        // newest comes first.
        QCOMPARE(records->value(0, QStringLiteral("SaleDate")).toString(), QStringLiteral("2025-02-05 00:00:00"));

        // Showing all customers leaves none of them chosen, which is why adding a record now only
        // brings up the request to pick one.
        clickButton(&list, "B_allPerson");
        clickButton(&list, "B_add");
        QCOMPARE(promptTexts(), QStringList{QStringLiteral("请从左边列表中选择客户姓名。")});
        clickRow(list.customerGrid(), 0);
        QCOMPARE(list.currentCustomId(), m_zhang);
        {
            // Created before the click, because the editor opens and is closed again within that
            // click. The callback saves one record and closes the window, and seen() confirms that
            // it opened exactly once.
            WindowDriver<TFEditSale> editor([](TFEditSale *window) {
                QCOMPARE(window->windowTitle(), QStringLiteral("编辑客户销售记录"));
                child<QLineEdit>(window, "DBE_saleMoney")->setText(QStringLiteral("5"));
                clickButton(window, "BB_save");
                window->close();
            });
            clickButton(&list, "B_add");
            QCOMPARE(editor.seen(), 1);
        }
        // Zhang's two seeded sales and the one just added: the list has been refreshed after the
        // editor closed.
        QCOMPARE(records->rowCount(), 3);

        // 我的同事 (nobody), chosen with the arrow keys: the drop-down never opens.
        auto *categories = child<QComboBox>(&list, "DBLTV_cat");
        // Finds the entry by category id 3. The seed uses only nodes 1 and 2, so it has no
        // customers.
        const int colleagues = categories->findData(3);
        QVERIFY(colleagues >= 0);
        // The key press has to land on this entry from a neighbour: from the one above with Down
        // or, if it is the first entry and has none above, from the one below with Up.
        const bool fromBelow = colleagues == 0;
        categories->setCurrentIndex(fromBelow ? 1 : colleagues - 1);
        // Setting the index from code does not reload the list, so the three records are still
        // shown; only the user's own choice by key counts.
        QCOMPARE(records->rowCount(), 3);
        categories->setFocus();
        QTest::keyClick(categories, fromBelow ? Qt::Key_Up : Qt::Key_Down);
        // Without a customer the records are emptied as well and the current id becomes -1, so no
        // records of the earlier customer stay in view.
        QCOMPARE(records->rowCount(), 0);
        QCOMPARE(list.currentCustomId(), -1);

        clickButton(&list, "B_allPerson");
        clickRow(list.customerGrid(), 2); // 李四
        // Differs from Zhang only in its first letter. No match is found, and the selection stays
        // on 李四 instead of being cleared.
        child<QLineEdit>(&list, "edtCustomName")->setText(QStringLiteral("zhang"));
        clickButton(&list, "btnQuery");
        QCOMPARE(list.currentCustomId(), m_li);
        child<QLineEdit>(&list, "edtCustomName")->setText(QStringLiteral("Zhang"));
        clickButton(&list, "btnQuery");
        QCOMPARE(list.currentCustomId(), m_zhang);

        // 清空 deletes every listed record at once, after the question.
        Prompt::setNextAnswer(Prompt::Yes);
        // Only Zhang's three records are listed, so they are the ones deleted, and one of the four
        // in the table remains, that of 王五.
        list.records()->menu()->findChild<QAction *>(QStringLiteral("N_clear"))->trigger();
        QCOMPARE(records->rowCount(), 0);
        QCOMPARE(countOf(QStringLiteral("SELECT count(*) FROM S_CustomSale")), 1);
        list.close();
        QCOMPARE(list.result(), int(TFCustomSale::Changed));
    }

    // A deletion refused part way keeps every selected record.
    void refusedDeleteKeepsAll()
    {
        start();
        // Only the record of 王五 is protected. Zhang's two could be deleted on their own, so
        // finding all three afterwards shows that the deletion is undone as a whole.
        QVERIFY(Sql::exec(QStringLiteral("CREATE TEMP TRIGGER keep_last BEFORE DELETE ON S_CustomSale "
                                         "WHEN OLD.CustomId = %1 BEGIN SELECT RAISE(ABORT, 'locked'); END")
                              .arg(m_wang)));
        TFSearchSale search;
        search.show();
        Prompt::setNextAnswer(Prompt::Yes);
        search.records()->menu()->findChild<QAction *>(QStringLiteral("N_clear"))->trigger();
        // The two prompts are the question answered with Yes and the error, which passes on the
        // database's own text.
        QCOMPARE(promptTexts().size(), 2);
        QVERIFY(promptTexts().last().contains(QStringLiteral("locked")));
        QCOMPARE(countOf(QStringLiteral("SELECT count(*) FROM S_CustomSale")), 3);
        QCOMPARE(search.records()->model()->rowCount(), 3);
    }

    void searchOnUnknownCategory()
    {
        start();
        TFSearchSale search;
        search.show();
        // No seeded sale has this product, so the search ends with no rows and, as the prompt list
        // below shows, without a message.
        child<QLineEdit>(&search, "E_product")->setText(QStringLiteral("x"));
        clickButton(&search, "BB_find");
        QCOMPARE(search.records()->model()->rowCount(), 0);
        // The product has to be cleared first, or it would go on narrowing the searches by
        // category.
        clickButton(&search, "BB_clearQuery");
        child<QLineEdit>(&search, "E_cat")->setText(QStringLiteral("没有的目录"));
        clickButton(&search, "BB_find");
        QCOMPARE(promptTexts(), QStringList{QStringLiteral("所属目录不存在！")});
        QCOMPARE(search.records()->model()->rowCount(), 0);
        // Both customers with sales belong to this category, so all three records return, and the
        // count label agrees with the model.
        child<QLineEdit>(&search, "E_cat")->setText(QStringLiteral("我的客户"));
        clickButton(&search, "BB_find");
        QCOMPARE(search.records()->model()->rowCount(), 3);
        QCOMPARE(child<QLabel>(&search, "lblCount")->text(), QStringLiteral("总共记录数：3"));
    }

    // Ctrl+1 in the totals: a wrong code changes nothing, the right one sets both point columns.
    void pointsMove()
    {
        start();
        TFStatSale stat;
        stat.show();
        // The totals have one row for each customer with sales; 李四 has none and is left out.
        QCOMPARE(stat.totals()->rowCount(), 2);
        QCOMPARE(stat.totals()->value(0, QStringLiteral("CustomName")).toString(), QStringLiteral("王五")); // 32 before 31
        // Puts NowPoint/TotalPoint of all customers into one string in id order, with a dash for
        // NULL, so one comparison also covers the customers that must stay unchanged.
        const auto points = [] {
            return Sql::value(Database::connection(),
                              QStringLiteral("SELECT group_concat(ifnull(NowPoint, '-') || '/' || ifnull(TotalPoint, '-'), ' ') "
                                             "FROM (SELECT * FROM S_CustomInfo ORDER BY CustomId)"))
                .value()
                .toString();
        };
        Prompt::setNextText(QStringLiteral("wrong"));
        QTest::keyClick(stat.grid(), Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(promptTexts(), (QStringList{QStringLiteral("请输入密码："), QStringLiteral("Password error!")}));
        QCOMPARE(Prompt::history().first().caption, ServiceSales::pointsCaption());
        QCOMPARE(points(), QStringLiteral("-/- -/- -/-"));
        Prompt::setNextText(QStringLiteral("vorlenquid"));
        QTest::keyClick(stat.grid(), Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier); // not Ctrl alone
        QTest::keyClick(stat.grid(), Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(promptTexts().last(), QStringLiteral("OK"));
        // Points come from InfactMoney: 9 + 18 for Zhang and 27 for 王五, not the 31 and 32 of
        // SaleMoney. 李四 has no sales and keeps NULL rather than getting 0.
        QCOMPARE(points(), QStringLiteral("27.0/27.0 27.0/27.0 -/-"));
    }

    // 发短信 stages the chosen customers, the one without a mobile too, for the group composer.
    void totalsStageGroupSms()
    {
        start();
        TFStatSale stat;
        stat.show();
        stat.grid()->selectAll();
        // Starts at -1 so that a composer that never opened cannot pass for a count.
        int staged = -1;
        {
            WindowDriver<TFGroupSend> composer([&staged](TFGroupSend *window) {
                // Counted while the composer is open, which shows that the rows were staged before
                // the window came up.
                staged = countOf(QStringLiteral("SELECT count(*) FROM Temp_Ready_sms"));
                window->reject();
            });
            stat.findChild<QAction *>(QStringLiteral("N_sms"))->trigger();
            QCOMPARE(composer.seen(), 1);
        }
        QCOMPARE(staged, 2);
    }

    // The launcher's items open their windows only after Yes to the compatibility question.
    void launcherAsksFirst()
    {
        start();
        TFMainFrm main;
        auto *tools = main.findChild<QListWidget *>(QStringLiteral("lvTools"));
        const auto items = tools->findItems(QStringLiteral("销售记录管理(旧)"), Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        QVERIFY(items.first()->flags() & Qt::ItemIsEnabled);
        // One driver covers both attempts: its count must still be 0 after No and become 1 after
        // Yes.
        WindowDriver<TFCustomSale> list([](TFCustomSale *window) { window->reject(); });
        Prompt::setNextAnswer(Prompt::No);
        // The signal is emitted directly, so the launcher does not have to be shown or the item
        // located on screen.
        emit tools->itemDoubleClicked(items.first());
        QCOMPARE(promptTexts(), QStringList{TFMainFrm::oldSalesQuestion()});
        QCOMPARE(list.seen(), 0);
        Prompt::setNextAnswer(Prompt::Yes);
        emit tools->itemDoubleClicked(items.first());
        QCOMPARE(list.seen(), 1);
    }

    void launcherWithoutOldSales()
    {
        // Uses the plain start without seeded sales in place of start(). The three old entries are
        // then absent from the list altogether, not merely disabled.
        QVERIFY(startDataModule(*m_folder));
        TFMainFrm main;
        auto *tools = main.findChild<QListWidget *>(QStringLiteral("lvTools"));
        for (const char *caption : {"销售记录管理(旧)", "销售记录查询(旧)", "销售记录统计(旧)"})
            QVERIFY(tools->findItems(QString::fromUtf8(caption), Qt::MatchExactly).isEmpty());
    }

    // The editor's 客户姓名 shows the customer without a new customer or contact records.
    void editorShowsItsCustomer()
    {
        start();
        TFEditSale editor;
        editor.setCustomId(m_zhang);
        editor.BB_appendClick();
        editor.show();
        // Collects the names of buttons that are wrongly enabled, so a failed comparison says
        // which ones they are.
        QStringList enabled;
        WindowDriver<TFEditPerson> person([&enabled](TFEditPerson *window) {
            QCOMPARE(window->windowTitle(), QStringLiteral("人员信息编辑"));
            QCOMPARE(child<QLineEdit>(window, "DBE_name")->text(), QStringLiteral("Zhang"));
            for (const char *name : {"BB_append", "BB_appendComm", "BB_editComm", "BB_deleteComm"})
                if (child<QPushButton>(window, name)->isEnabled())
                    enabled << QString::fromLatin1(name);
            window->reject();
        });
        clickButton(&editor, "lblCustom");
        QCOMPARE(person.seen(), 1);
        QCOMPARE(enabled, QStringList());
    }

    // The customer editor's old-sales button opens the list on its customer and counts again.
    void editorOpensItsCustomersRecords()
    {
        start();
        TFEditPerson editor;
        // EditState loads the customer by id, passed as text, and has to succeed before the
        // button's caption can be checked.
        QVERIFY(editor.EditState(QString::number(m_zhang)));
        editor.show();
        auto *button = child<QPushButton>(&editor, "SB_saleHis");
        // The caption carries the number of sales and the sum of SaleMoney: two sales, 10 + 21 =
        // 31.
        QCOMPARE(button->text(), QStringLiteral("销售记录(旧版)(2笔31元)"));
        QVERIFY(button->isEnabled());
        int shown = -1;
        WindowDriver<TFCustomSale> list([&shown](TFCustomSale *window) {
            // Read inside the callback, as the list window is gone once the click returns. Two
            // rows out of three sales in the table show that the list opened on Zhang.
            shown = window->records()->model()->rowCount();
            window->reject();
        });
        // The compatibility question comes up here as well, so the answer must be ready before the
        // click.
        Prompt::setNextAnswer(Prompt::Yes);
        button->click();
        QCOMPARE(list.seen(), 1);
        QCOMPARE(shown, 2);
    }
};

QTEST_MAIN(TestServiceSaleWindows)
#include "test_service_sale_windows.moc"
