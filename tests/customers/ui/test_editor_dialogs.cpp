/*
 * Drives the customer editor and the dialogs opened from it as a user would, then checks the
 * widgets, the recorded prompts and the rows left in the database. A typical test inserts a
 * customer by SQL, loads it into a TFEditPerson with EditState, types or clicks, and reads the
 * tables back. Rights, settings and prepared prompt answers have to be in place before the step
 * that uses them. A dialog opened from the editor is handled by a WindowDriver created before the
 * click; its callback works on the open dialog, and seen() then tells that it ran once.
 */
#include "common/Clock.h"
#include "common/Gbk.h"
#include "core/AppIdentity.h"
#include "core/BelongList.h"
#include "core/Database.h"
#include "core/Sql.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/Prompt.h"
#include "core/ui/ShellOpen.h"
#include "customers/CheckQQ.h"
#include "customers/ScheduleStore.h"
#include "customers/ui/TFBangShow.h"
#include "customers/ui/TFDefaultArea.h"
#include "customers/ui/TFEditPerson.h"
#include "customers/ui/TFMyDefSetup.h"
#include "customers/ui/TFSelectBelongTree.h"

#include "LocalHttpServer.h"
#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTreeView>
#include <QtTest>

#include <functional>

namespace {

// SQLite trigger that makes an insert into S_MoneyLog fail. RAISE(ABORT) undoes only the failing
// statement and leaves an open transaction as it was, so undoing the rest of a save is up to the
// code being tested. The tests drop the trigger by its name, which must stay the same in both
// places.
const QString blockLog = QStringLiteral(
    "CREATE TRIGGER block_money_log BEFORE INSERT ON S_MoneyLog BEGIN SELECT RAISE(ABORT, 'log refused'); END");

// Types over the box's text, as the user does.
void type(QWidget *window, const char *name, const QString &text)
{
    auto *box = window->findChild<QLineEdit *>(QLatin1String(name));
    QVERIFY2(box, name);
    box->setText(text);
    // setText emits neither textEdited nor editingFinished, since Qt keeps those for real user
    // input. Both are emitted by hand, in the order a user would cause them, so that slots bound
    // to them run as well.
    emit box->textEdited(text);
    emit box->editingFinished();
}

// Gives the texts of the whole prompt history in the order shown. Comparing the full list also
// proves that no further prompt came up, which Prompt::lastText() cannot tell.
QStringList promptTexts()
{
    QStringList out;
    for (const Prompt::Shown &shown : Prompt::history())
        out << shown.text;
    return out;
}

// Reads the first value of a query as an integer. When the query yields no value the result is -1,
// so a failed query cannot pass for a count of 0. It also serves to read a single number, such as
// a RemainMoney of 100.
int countOf(const QString &sql, const QVariantList &args = {})
{
    return Sql::value(Database::connection(), sql, args).valueOr(-1).toInt();
}

// Sorted by id, so that first() is the oldest log row and the order does not depend on the
// database.
QList<QSqlRecord> logRows()
{
    return Sql::rows(QStringLiteral("SELECT * FROM S_MoneyLog ORDER BY MoneyLogId"));
}

} // namespace

// Qt Test runs the private slots as tests, calling init before and cleanup after each one, and
// likewise for each data row. A slot whose name ends in _data supplies the rows for the test of
// the same name without that ending.
class TestEditorDialogs : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_folder;
    // Id of the category that init adds. Customers are put into it unless a test says otherwise,
    // and it is 0 only until init has run.
    int m_category = 0;

    // Inserts a customer directly into the table and returns its id. The given columns are added
    // to the default category and name, so a test states only what matters to it. As the editor is
    // not involved, starting amounts leave no row in S_MoneyLog.
    int addCustomer(const SqlValues &values = {})
    {
        SqlValues row{{QStringLiteral("NodeId"), m_category}, {QStringLiteral("CustomName"), QStringLiteral("钱七")}};
        row << values;
        return Sql::insert(Database::connection(), QStringLiteral("S_CustomInfo"), row).lastInsertId.toInt();
    }
    // Inserts a category below the given parent and returns its id, which can in turn be the
    // parent of the next one, as in belongingTree.
    int addCategory(const QString &name, int parent = 0)
    {
        return Sql::insert(Database::connection(), QStringLiteral("S_ClassType"),
                           {{QStringLiteral("nodeName"), name}, {QStringLiteral("prentId"), parent}})
            .lastInsertId.toInt();
    }
    // Sets the named right columns to 1 and then loads the rights of the user with the lowest id.
    // Column names cannot be bound as SQL parameters, so they are put into the text. The update
    // has no WHERE and thus reaches all users, including the one loaded. An empty list sets
    // nothing and just loads the rights as they stand.
    bool loginWith(const QStringList &flagsSet)
    {
        for (const QString &code : flagsSet) {
            if (!Sql::exec(QStringLiteral("UPDATE S_User SET %1 = 1").arg(code)))
                return false;
        }
        return DM_ADOConn().loadUserRights(Sql::scalar(QStringLiteral("SELECT MIN(User_Id) FROM S_User")).toInt());
    }

private slots:
    void init()
    {
        // The folder comes first because the data module is started on it, and the category last
        // because it needs the open database.
        m_folder = std::make_unique<WindowFixture>();
        // A fixed time keeps results that depend on the date the same on each run. The end date
        // 2025-12-31 used below lies after it.
        Clock::setFixed(QDateTime(QDate(2025, 3, 10), QTime(9, 30)));
        QVERIFY(startDataModule(*m_folder));
        QVERIFY(ScheduleStore().connectStore());
        m_category = addCategory(QStringLiteral("老客户"));
        QVERIFY(m_category > 0);
        // Starts each test without a stored presence address. The presence tests set theirs to the
        // local server afterwards, before they create the editor.
        openRegistry()->remove(QStringLiteral("presenceUrl"));
    }
    void cleanup()
    {
        // Editors and dialogs are locals of the test functions, so they are already destroyed when
        // the folder goes, even after a failed check has ended the test early.
        m_folder.reset();
    }

    // ---- membership card ----

    void cardPageShowsAndLogsHandEdits()
    {
        // The amounts differ so that each box shows its own format: 100.0 appears as 100.00,
        // 1234.5 as ￥1,234.50, and the count 3 without decimals.
        const int id = addCustomer({{QStringLiteral("RemainMoney"), 100.0},
                                    {QStringLiteral("fee"), 1234.5},
                                    {QStringLiteral("RemainCount"), 3},
                                    {QStringLiteral("MyInt1"), 1},
                                    {QStringLiteral("AlarmContent"), QStringLiteral("刷卡自动扣金额和次数")}});
        TFEditPerson editor;
        QVERIFY(editor.EditState(QString::number(id)));
        editor.show();
        QCOMPARE(child<QLineEdit>(&editor, "DBCE_RemainMoney")->text(), QStringLiteral("100.00"));
        QCOMPARE(child<QLineEdit>(&editor, "DBE_fee")->text(), QStringLiteral("￥1,234.50"));
        QCOMPARE(child<QLineEdit>(&editor, "DBE_RemainCount")->text(), QStringLiteral("3"));
        QCOMPARE(child<QComboBox>(&editor, "cxDBImageComboBox1")->currentText(), QStringLiteral("批发价"));
        // The cardMark property tells how the chosen card type marks a box. With this type
        // DBCE_DecMoney is white and DBCE_RemainMoney grey; the type chosen further down turns
        // DBCE_DecMoney grey.
        QCOMPARE(child<QLineEdit>(&editor, "DBCE_DecMoney")->property("cardMark").toString(), QStringLiteral("white"));
        QCOMPARE(child<QLineEdit>(&editor, "DBCE_RemainMoney")->property("cardMark").toString(), QStringLiteral("grey"));
        QVERIFY(!child<QPushButton>(&editor, "btnLogoff")->isEnabled()); // no card serial

        // The same amount typed in its other form is no change to ask about.
        type(&editor, "DBCE_RemainMoney", QStringLiteral("100.0"));
        QVERIFY(!editor.record().hasRealChanges());

        type(&editor, "DBCE_RemainMoney", QStringLiteral("150"));
        type(&editor, "DBDTE_endDate", QStringLiteral("2025-12-31"));
        // The label follows the typed date at once, before anything is saved.
        QCOMPARE(child<QLabel>(&editor, "ST_showPrompt")->text(), QStringLiteral("系统将于2025-12-31到期提醒"));
        QVERIFY(editor.savePerson());
        QCOMPARE(promptTexts(), QStringList{QStringLiteral("保存完成！")});
        QList<QSqlRecord> rows = logRows();
        // Amount and end date were changed in one save and share one log row, with 100 as the old
        // and 150 as the new amount.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("OldMoney")).toDouble(), 100.0);
        QCOMPARE(rows.first().value(QStringLiteral("NewMoney")).toDouble(), 150.0);
        QCOMPARE(rows.first().value(QStringLiteral("newEndDate")).toString(), QStringLiteral("2025-12-31 00:00:00"));
        // The count stayed at 3, and the log leaves the column of an unchanged value null instead
        // of repeating it.
        QVERIFY(rows.first().isNull(QStringLiteral("OldCounter")));
        // The end date renewed its reminder.
        QCOMPARE(countOf(QStringLiteral("SELECT count(*) FROM Events WHERE UserField0 = '3' AND UserField1 = ?"), {QString::number(id)}), 1);

        // The name alone logs nothing; a cleared end date clears the prompt.
        type(&editor, "DBE_name", QStringLiteral("钱八"));
        QVERIFY(editor.savePerson());
        QCOMPARE(logRows().size(), 1);
        type(&editor, "DBDTE_endDate", QString());
        QCOMPARE(child<QLabel>(&editor, "ST_showPrompt")->text(), QString());

        // Choosing another type moves the marks.
        QComboBox *types = child<QComboBox>(&editor, "DBCB_CardSetup");
        // findText returns -1 for a text that is not in the list, and setCurrentIndex(-1) would
        // clear the choice, so the text must match the entry exactly.
        types->setCurrentIndex(types->findText(QStringLiteral("销售时手动扣金额和次数(无卡)")));
        QCOMPARE(child<QLineEdit>(&editor, "DBCE_DecMoney")->property("cardMark").toString(), QStringLiteral("grey"));
        QCOMPARE(child<QLineEdit>(&editor, "DBE_RemainCount")->property("cardMark").toString(), QStringLiteral("white"));
        QVERIFY(child<QLineEdit>(&editor, "DBE_RemainCount")->isEnabled());
        // Without a card there is nothing to recharge; without the devices' recharge window
        // (not linked here) the button stays off whatever the type.
        QPushButton *recharge = child<QPushButton>(&editor, "btnSaveMoney");
        // The property carries the card type's own decision. It has to be read here because the
        // button's enabled state cannot show the difference between the two types.
        QVERIFY(!recharge->property("cardTypeAllows").toBool());
        types->setCurrentIndex(types->findText(QStringLiteral("会员卡仅用于身份识别")));
        QVERIFY(recharge->property("cardTypeAllows").toBool());
        QVERIFY(!recharge->isEnabled());
    }

    // The log is written with the record: when it fails the save fails whole, the error says
    // why, and the next save writes both.
    void failedHandEditLogIsWrittenLater()
    {
        const int id = addCustomer({{QStringLiteral("RemainMoney"), 100.0}});
        QVERIFY(Sql::exec(blockLog));
        TFEditPerson editor;
        QVERIFY(editor.EditState(QString::number(id)));
        editor.show();
        type(&editor, "DBCE_RemainMoney", QStringLiteral("150"));
        QVERIFY(!editor.savePerson());
        const QStringList shown = promptTexts();
        QCOMPARE(shown.size(), 1);
        // Only the beginning is compared; the text after it is left open.
        QVERIFY(shown.first().startsWith(QStringLiteral("无法保存人员信息。\n\r\n\r添加日志出错！")));
        // The customer row still holds 100 although 150 was typed, so the update was undone
        // together with the refused log row.
        QCOMPARE(countOf(QStringLiteral("SELECT RemainMoney FROM S_CustomInfo WHERE CustomId = ?"), {id}), 100);
        QVERIFY(logRows().isEmpty());

        QVERIFY(Sql::exec(QStringLiteral("DROP TRIGGER block_money_log")));
        // The second save uses the same editor, whose amount box still holds 150. The log row must
        // again run from 100 to 150, which shows that the failed save did not take 150 as the new
        // starting value.
        type(&editor, "DBE_name", QStringLiteral("钱八"));
        QVERIFY(editor.savePerson());
        const QList<QSqlRecord> rows = logRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("OldMoney")).toDouble(), 100.0);
        QCOMPARE(rows.first().value(QStringLiteral("NewMoney")).toDouble(), 150.0);
    }

    void cancelCard()
    {
        // The serial in MyField12 is what enables btnLogoff; the customer in
        // cardPageShowsAndLogsHandEdits has none and finds the button disabled.
        const int id = addCustomer({{QStringLiteral("RemainMoney"), 20.0}, {QStringLiteral("MyField12"), QStringLiteral("C0FFEE")}});
        TFEditPerson editor;
        QVERIFY(editor.EditState(QString::number(id)));
        editor.show();
        QPushButton *logoff = child<QPushButton>(&editor, "btnLogoff");
        QVERIFY(logoff->isEnabled());

        // Unsaved typing first; then No to the question; then a refused log row.
        type(&editor, "DBE_name", QStringLiteral("钱八"));
        logoff->click();
        QCOMPARE(Prompt::lastText(), QStringLiteral("请先保存！"));
        // Typing the stored name again takes the pending change back, so the next click gets past
        // the request to save and reaches the question.
        type(&editor, "DBE_name", QStringLiteral("钱七"));
        // The answer is set before the click, because the prompt is answered while click() is
        // still running.
        Prompt::setNextAnswer(Prompt::No);
        logoff->click();
        QCOMPARE(Prompt::lastText(), QStringLiteral("确定要注销该客户的会员卡吗？"));
        QVERIFY(Sql::exec(blockLog));
        Prompt::setNextAnswer(Prompt::Yes);
        logoff->click();
        QVERIFY(Prompt::lastText().startsWith(QStringLiteral("添加日志错误！\n\r\n\r该客户的会员卡没有注销。")));
        // After the refused log row the serial is still stored and the button still enabled: the
        // card is cancelled only together with its log entry.
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT MyField12 FROM S_CustomInfo WHERE CustomId = ?"), {id}).toString(),
                 QStringLiteral("C0FFEE"));
        QVERIFY(logoff->isEnabled());

        QVERIFY(Sql::exec(QStringLiteral("DROP TRIGGER block_money_log")));
        // Drops the prompts of the earlier attempts, so that the list compared below holds just
        // the question and the success message of this click.
        Prompt::clearHistory();
        Prompt::setNextAnswer(Prompt::Yes);
        logoff->click();
        QCOMPARE(promptTexts(), (QStringList{QStringLiteral("确定要注销该客户的会员卡吗？"), QStringLiteral("该客户的会员卡注销操作完成。")}));
        QVERIFY(!logoff->isEnabled());
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT MyField12 FROM S_CustomInfo WHERE CustomId = ?"), {id}).toString(), QString());
        // Cancelling removes the serial but leaves the customer's remaining money at 20.
        QCOMPARE(countOf(QStringLiteral("SELECT RemainMoney FROM S_CustomInfo WHERE CustomId = ?"), {id}), 20);
        const QList<QSqlRecord> rows = logRows();
        QCOMPARE(rows.size(), 1);
        // A cancellation is logged with LogFlag -1 and null amounts, as no money changed.
        QCOMPARE(rows.first().value(QStringLiteral("LogFlag")).toInt(), -1);
        QVERIFY(rows.first().isNull(QStringLiteral("OldMoney")));
        QVERIFY(rows.first().isNull(QStringLiteral("NewMoney")));
        // Nothing pending: closing asks nothing, and a save logs no card change.
        QVERIFY(editor.savePerson());
        QCOMPARE(logRows().size(), 1);
    }

    // Checks the two refusals before a card window may open. A new customer without changes is
    // told to save before operating; once a name is typed, the message is the one for unsaved
    // changes. After savePerson the same call returns true.
    void cardWindowsNeedASavedCustomer()
    {
        TFEditPerson editor;
        editor.startNewCustomer(m_category);
        editor.show();
        // The reader's windows come with the devices, not linked here.
        for (const char *name : {"btnSaveMoney", "btnSetcardpass"})
            QVERIFY2(!child<QPushButton>(&editor, name)->isEnabled(), name);
        QVERIFY(!child<QPushButton>(&editor, "btnLogoff")->isEnabled());
        clickButton(&editor, "btnViewLog");
        QCOMPARE(Prompt::lastText(), QStringLiteral("请保存后再操作。"));
        QVERIFY(!editor.mayOpenCardWindow());
        QCOMPARE(Prompt::lastText(), QStringLiteral("请保存后再操作。"));
        type(&editor, "DBE_name", QStringLiteral("孙九"));
        QVERIFY(!editor.mayOpenCardWindow());
        QCOMPARE(Prompt::lastText(), QStringLiteral("请先保存！"));
        type(&editor, "DBCE_RemainMoney", QStringLiteral("50"));
        QVERIFY(editor.savePerson());
        QVERIFY(editor.mayOpenCardWindow());
        const QList<QSqlRecord> rows = logRows();
        QCOMPARE(rows.size(), 1);
        // A new customer has no earlier amount, so the log takes 0 as the old one and records 0 to
        // 50.
        QCOMPARE(rows.first().value(QStringLiteral("OldMoney")).toDouble(), 0.0);
        QCOMPARE(rows.first().value(QStringLiteral("NewMoney")).toDouble(), 50.0);
        QCOMPARE(rows.first().value(QStringLiteral("CustomID")).toInt(), editor.currentCustomId());
    }

    // ---- user-defined fields ----

    void myFieldSetup()
    {
        TFEditPerson editor;
        editor.startNewCustomer(m_category);
        editor.show();
        QCOMPARE(child<QLabel>(&editor, "lblMyField1")->text(), QStringLiteral("自定义字段1"));

        // 1 and 3 without 2 is refused and the window stays; 1 to 3 with a new caption saves.
        WindowDriver<TFMyDefSetup> setup([](TFMyDefSetup *window) {
            // Each grid row is one user-defined field: column 0 is read-only, column 1 holds the
            // caption and column 2 the tick for showing it.
            auto *grid = child<QTableWidget>(window, "DBGE_list");
            QCOMPARE(grid->rowCount(), 9);
            QVERIFY(!(grid->item(0, 0)->flags() & Qt::ItemIsEditable));
            for (int r = 0; r < 9; ++r)
                grid->item(r, 2)->setCheckState(r == 0 || r == 2 ? Qt::Checked : Qt::Unchecked);
            clickButton(window, "BB_Save");
            QCOMPARE(Prompt::lastText(), QStringLiteral("请自上而下连续选择是否显示。\n\r\n\r保存出错。"));
            QVERIFY(window->isVisible());
            // All nine fields still count as shown in the table, so the refused save wrote
            // nothing, not even the rows above the gap.
            QCOMPARE(countOf(QStringLiteral("SELECT count(*) FROM S_MyField WHERE IsShow = 1")), 9);
            // Ticking row 1 closes the gap between rows 0 and 2, leaving fields 1 to 3 as one run
            // from the top.
            grid->item(1, 2)->setCheckState(Qt::Checked);
            grid->item(0, 1)->setText(QStringLiteral("会员等级"));
            clickButton(window, "BB_Save");
        });
        child<QPushButton>(&editor, "btnMyFieldSetup")->click();
        QCOMPARE(setup.seen(), 1);
        QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成！"));
        QCOMPARE(child<QLabel>(&editor, "lblMyField1")->text(), QStringLiteral("会员等级"));
        for (int n = 1; n <= 9; ++n) {
            const QByteArray label = "lblMyField" + QByteArray::number(n);
            const QByteArray box = "DB_MyField" + QByteArray::number(n);
            // isHidden tells whether the widget itself was hidden. isVisible would also be false
            // when only a parent, such as a page not in front, is not shown.
            QCOMPARE(!child<QLabel>(&editor, label.constData())->isHidden(), n <= 3);
            QCOMPARE(!child<QLineEdit>(&editor, box.constData())->isHidden(), n <= 3);
        }
    }

    // Ticking no field at all is accepted, unlike a gap in the ticks: all nine rows are stored
    // with IsShow 0 and the editor hides each caption with its box.
    void hidingAllNineFields()
    {
        TFEditPerson editor;
        editor.show();
        // Closing without saving changes nothing.
        {
            // The inner block ends this driver before the next one for the same dialog type is
            // created, so each handles only its own click.
            WindowDriver<TFMyDefSetup> closing(pressing("BB_exit"));
            child<QPushButton>(&editor, "btnMyFieldSetup")->click();
            QCOMPARE(closing.seen(), 1);
        }
        QVERIFY(!child<QLineEdit>(&editor, "DB_MyField1")->isHidden());
        WindowDriver<TFMyDefSetup> hiding([](TFMyDefSetup *window) {
            auto *grid = child<QTableWidget>(window, "DBGE_list");
            for (int r = 0; r < grid->rowCount(); ++r)
                grid->item(r, 2)->setCheckState(Qt::Unchecked);
            clickButton(window, "BB_Save");
        });
        child<QPushButton>(&editor, "btnMyFieldSetup")->click();
        QCOMPARE(hiding.seen(), 1);
        QCOMPARE(countOf(QStringLiteral("SELECT count(*) FROM S_MyField WHERE IsShow = 0")), 9);
        for (int n = 1; n <= 9; ++n) {
            const QByteArray label = "lblMyField" + QByteArray::number(n);
            const QByteArray box = "DB_MyField" + QByteArray::number(n);
            QVERIFY(child<QLabel>(&editor, label.constData())->isHidden());
            QVERIFY(child<QLineEdit>(&editor, box.constData())->isHidden());
        }
        // A new editor reads the same.
        TFEditPerson another;
        QVERIFY(child<QLineEdit>(&another, "DB_MyField9")->isHidden());
    }

    // ---- default area ----

    void defaultAreaDialog()
    {
        TFEditPerson editor;
        editor.startNewCustomer(m_category);
        editor.show();
        auto *open = editor.findChild<QAction *>(QStringLiteral("N_defaultArea"));
        QVERIFY(open && open->isEnabled());
        {
            // Saving without a change is refused and leaves the dialog open, so the callback has
            // to close it itself. No DefaultArea.xml may result from this.
            WindowDriver<TFDefaultArea> unchanged([](TFDefaultArea *window) {
                clickButton(window, "btnSave");
                QCOMPARE(Prompt::lastText(), QStringLiteral("您没有改动。"));
                QVERIFY(window->isVisible());
                clickButton(window, "btnClose");
            });
            open->trigger();
            QCOMPARE(unchanged.seen(), 1);
        }
        QVERIFY(!QFile::exists(m_folder->file(QStringLiteral("DefaultArea.xml"))));
        {
            WindowDriver<TFDefaultArea> typing([](TFDefaultArea *window) {
                // The blanks around the city are there to show trimming: the dialog opened
                // afterwards reads the name without them. The empty address must come back empty.
                const std::pair<const char *, QString> boxes[] = {
                    {"edtCity", QStringLiteral(" 大连 ")}, {"edtProvince", QStringLiteral("辽宁")},
                    {"edtTelCode", QStringLiteral("0411")}, {"edtPostCode", QStringLiteral("116000")},
                    {"edtAddress", QString()},            {"edtTown", QStringLiteral("中山区")}};
                for (const auto &[name, text] : boxes)
                    type(window, name, text);
                clickButton(window, "btnSave");
                QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成。"));
                // A successful save closes the dialog, so no click on btnClose is needed here.
                QVERIFY(!window->isVisible());
            });
            open->trigger();
            QCOMPARE(typing.seen(), 1);
        }
        QVERIFY(m_folder->read(QStringLiteral("DefaultArea.xml")).startsWith("<?xml version=\"1.0\" encoding=\"GB2312\"?>"));
        TFDefaultArea again;
        QCOMPARE(child<QLineEdit>(&again, "edtCity")->text(), QStringLiteral("大连"));
        QCOMPARE(child<QLineEdit>(&again, "edtTown")->text(), QStringLiteral("中山区"));
        QCOMPARE(child<QLineEdit>(&again, "edtAddress")->text(), QString());
        QVERIFY(!again.isChanged());

        // A file written elsewhere in GB2312, and the editor's fill of an empty address.
        m_folder->write(QStringLiteral("DefaultArea.xml"),
                        Gbk::encode(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<默认地区设置><MyNode>"
                                                   "<城市>海口</城市><省份>海南</省份><区号>0898</区号><邮编>570000</邮编>"
                                                   "<地址>海秀路</地址><县区>龙华区</县区></MyNode></默认地区设置>")));
        // A new dialog is created to read the replaced file. The editor, in contrast, was open
        // before the file was written, so the address it fills in below shows that it does not
        // rely on values read when it was created.
        TFDefaultArea loaded;
        QCOMPARE(child<QLineEdit>(&loaded, "edtAddress")->text(), QStringLiteral("海秀路"));
        editor.findChild<QAction *>(QStringLiteral("N_FillArea"))->trigger();
        QCOMPARE(editor.record().text(QStringLiteral("CompanyAddress")), QStringLiteral("海秀路"));
        QCOMPARE(editor.record().text(QStringLiteral("CustomCity")), QStringLiteral("海口"));
    }

    // ---- further categories ----

    void belongingTree()
    {
        const int a = addCategory(QStringLiteral("批发"));
        const int b = addCategory(QStringLiteral("零售"), a);
        // The list names the sub-category first, then 9999, which no category has, then the
        // parent. This order and the unknown id are what the checks below rely on.
        const int id = addCustomer({{QStringLiteral("MyDbField3"), BelongList::encode({b, 9999, a})}});
        TFEditPerson editor;
        QVERIFY(editor.EditState(QString::number(id)));
        editor.show();
        QPushButton *belong = child<QPushButton>(&editor, "btnBelong");
        // The button follows the order of the stored list, not that of the tree, and skips 9999,
        // for which getClassName returns an empty string.
        QCOMPARE(belong->text(), QStringLiteral("零售//批发"));
        QCOMPARE(editor.getClassName(9999), QString());

        // Both ticked; confirming without a click keeps the list as it was.
        {
            WindowDriver<TFSelectBelongTree> untouched([&](TFSelectBelongTree *tree) {
                auto *view = child<QTreeView>(tree, "DBTreeView1");
                QModelIndexList ticked;
                // A lambda declared with auto could not call itself by name, hence std::function.
                // The walk starts at the invalid root index and takes a node before its children,
                // so ticked.first() is the parent category; it must be expanded for the ticked
                // child to be seen.
                const std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
                    for (int r = 0; r < view->model()->rowCount(parent); ++r) {
                        const QModelIndex at = view->model()->index(r, 0, parent);
                        if (tree->isNodeChecked(at))
                            ticked << at;
                        walk(at);
                    }
                };
                walk({});
                QCOMPARE(ticked.size(), 2);
                QVERIFY(view->isExpanded(ticked.first()));
                clickButton(tree, "BB_import");
            });
            belong->click();
            QCOMPARE(untouched.seen(), 1);
        }
        QVERIFY(!editor.record().hasRealChanges());
        // The unknown id 9999 is still in the list, so confirming without a change does not
        // rebuild it.
        QCOMPARE(editor.record().text(QStringLiteral("MyDbField3")), BelongList::encode({b, 9999, a}));

        // Unticking the sub-category leaves the other; the stale id goes.
        {
            WindowDriver<TFSelectBelongTree> untick([&](TFSelectBelongTree *tree) {
                auto *view = child<QTreeView>(tree, "DBTreeView1");
                QModelIndex found;
                const std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
                    for (int r = 0; r < view->model()->rowCount(parent); ++r) {
                        const QModelIndex at = view->model()->index(r, 0, parent);
                        if (at.data().toString() == QStringLiteral("零售"))
                            found = at;
                        walk(at);
                    }
                };
                walk({});
                QVERIFY(found.isValid());
                // Setting the check state role through the model has the effect of a click on the
                // box, without needing its position on screen.
                view->model()->setData(found, Qt::Unchecked, Qt::CheckStateRole);
                clickButton(tree, "BB_import");
            });
            belong->click();
            QCOMPARE(untick.seen(), 1);
        }
        QCOMPARE(editor.record().text(QStringLiteral("MyDbField3")), BelongList::encode({a}));
        QCOMPARE(belong->text(), QStringLiteral("批发"));
        QVERIFY(editor.savePerson());
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT MyDbField3 FROM S_CustomInfo WHERE CustomId = ?"), {id}).toString(),
                 BelongList::encode({a}));
    }

    // ---- QQ presence ----

    void presence_data()
    {
        // Each row gives the service's answer, the one image expected afterwards and whether the
        // caption stays. The first answer has a leading blank and a line end, so the reading must
        // tolerate both; one that is neither 0 nor 1 falls back to imgQQ.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("shown"); // the image shown afterwards
        QTest::addColumn<bool>("captionShown");
        QTest::newRow("online") << QByteArray(" online[0]=1;\r\n") << QStringLiteral("imgqqonline") << false;
        QTest::newRow("offline") << QByteArray("online[0]=0;") << QStringLiteral("imgqqoffline") << true;
        QTest::newRow("anything else") << QByteArray("online[0]=x;") << QStringLiteral("imgQQ") << true;
    }
    void presence()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, shown);
        QFETCH(bool, captionShown);
        QVERIFY(loginWith({QStringLiteral("L19")}));
        LocalHttpServer server;
        // The path is the stored address ending in /qq/ plus the query with the number. The
        // customer's number is stored with blanks around it, so this path also proves that they
        // are removed.
        server.serve("/qq/getonline?Type=1&10001:", answer);
        openRegistry()->setValue(QStringLiteral("presenceUrl"), server.url(QStringLiteral("/qq/")));
        TFEditPerson editor;
        QVERIFY(editor.EditState(QString::number(addCustomer({{QStringLiteral("userDefField1"), QStringLiteral(" 10001 ")}}))));
        editor.show();
        QTRY_COMPARE(server.requests(), 1);
        // The CheckQQ child disappears once the answer has been dealt with. Waiting only for the
        // request would let the label checks run too early.
        QTRY_VERIFY(editor.findChildren<CheckQQ *>().isEmpty());
        // Exactly the expected image may be visible; the other two must be hidden.
        for (const char *name : {"imgQQ", "imgqqonline", "imgqqoffline"})
            QCOMPARE(child<QLabel>(&editor, name)->isVisible(), shown == QLatin1String(name));
        QCOMPARE(child<QLabel>(&editor, "ST_QQ")->isVisible(), captionShown);

        // Whichever form is shown, a click on it opens the chat as the caption does.
        QSettings(QStringLiteral("TVTech"), QStringLiteral("TVCRM")).setValue(QStringLiteral("Links/QQChat"), QStringLiteral("tencent://message/"));
        // While recording is on, the opened addresses are collected in a list. The list can still
        // be read after recording is turned off.
        ShellOpen::setRecording(true);
        ShellOpen::clear();
        QTest::mouseClick(child<QLabel>(&editor, qPrintable(shown)), Qt::LeftButton);
        ShellOpen::setRecording(false);
        QCOMPARE(ShellOpen::opened().size(), 1);
        // Full decoding makes the Chinese Site value comparable as plain text instead of percent
        // codes.
        QCOMPARE(ShellOpen::opened().first().toString(QUrl::FullyDecoded),
                 QStringLiteral("tencent://message/?uin=10001&Site=客户关系管理系统&Menu=yes"));
    }

    // The home page goes to the desktop only as a web address: another scheme could start a
    // program. An ordinary address opens as it did.
    void webAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("opened"); // empty: refused
        QTest::addColumn<QString>("named");  // the address the refusal names
        QTest::newRow("http") << "http://shop.example.cn/a?b=1" << "http://shop.example.cn/a?b=1" << "";
        QTest::newRow("https") << "https://shop.example.cn/" << "https://shop.example.cn/" << "";
        // QUrl writes the scheme in lower case, so the address opens as http.
        QTest::newRow("upper-case scheme") << "HTTP://shop.example.cn/" << "http://shop.example.cn/" << "";
        QTest::newRow("bare www") << " www.shop.example.cn " << "http://www.shop.example.cn" << "";
        QTest::newRow("file") << "file:///usr/bin/xterm" << "" << "file:///usr/bin/xterm";
        QTest::newRow("local path") << "/usr/bin/xterm" << "" << "file:///usr/bin/xterm";
        QTest::newRow("javascript") << "javascript:alert(1)" << "" << "javascript:alert(1)";
        QTest::newRow("a program's own scheme") << "shoptool://run?x=1" << "" << "shoptool://run?x=1";
        QTest::newRow("http without a host") << "http://" << "" << "http://";
    }
    void webAddress()
    {
        QFETCH(QString, typed);
        QFETCH(QString, opened);
        QFETCH(QString, named);
        TFEditPerson editor;
        QVERIFY(editor.EditState(QString::number(addCustomer({{QStringLiteral("customweb"), typed}}))));
        editor.show();
        // The click needs a window that is really on screen. The history is cleared after that, so
        // that only prompts caused by the click are compared.
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        Prompt::clearHistory();
        ShellOpen::setRecording(true);
        ShellOpen::clear();
        QTest::mouseClick(child<QLabel>(&editor, "ST_web"), Qt::LeftButton);
        ShellOpen::setRecording(false);
        // An empty expected address stands for a refusal: nothing is opened and one prompt names
        // the address. Otherwise exactly one address is opened and no prompt appears.
        if (opened.isEmpty()) {
            QVERIFY(ShellOpen::opened().isEmpty());
            QCOMPARE(promptTexts(), QStringList{QStringLiteral("主页中的地址“%1”不是以http或https开头的网址，不能打开。").arg(named)});
        } else {
            QCOMPARE(ShellOpen::opened(), QList<QUrl>{QUrl(opened)});
            QCOMPARE(promptTexts(), QStringList());
        }
    }

    // Each row lacks one of the two conditions for a request: the right L19, or a number that is
    // more than blanks. The server address is set in both, so a request sent by mistake would be
    // counted.
    void noPresenceRequest_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("number");
        QTest::newRow("right not given") << false << QStringLiteral("10001");
        QTest::newRow("no number") << true << QStringLiteral("  ");
    }
    void noPresenceRequest()
    {
        QFETCH(bool, allowed);
        QFETCH(QString, number);
        QVERIFY(loginWith(allowed ? QStringList{QStringLiteral("L19")} : QStringList{}));
        LocalHttpServer server;
        openRegistry()->setValue(QStringLiteral("presenceUrl"), server.url(QStringLiteral("/qq/")));
        TFEditPerson editor;
        QVERIFY(editor.EditState(QString::number(addCustomer({{QStringLiteral("userDefField1"), number}}))));
        QVERIFY(editor.findChildren<CheckQQ *>().isEmpty());
        // A new customer starts none either.
        editor.startNewCustomer(m_category);
        QVERIFY(editor.findChildren<CheckQQ *>().isEmpty());
        QCOMPARE(server.requests(), 0);
    }

    // The editor closes before the service answers: the late answer goes nowhere.
    void presenceAnswerAfterTheEditorClosed()
    {
        QVERIFY(loginWith({QStringLiteral("L19")}));
        LocalHttpServer server;
        const QByteArray path = "/qq/getonline?Type=1&10001:";
        // The answer is held back so that the request is still open when the editor is destroyed.
        server.hold(path);
        openRegistry()->setValue(QStringLiteral("presenceUrl"), server.url(QStringLiteral("/qq/")));
        auto editor = std::make_unique<TFEditPerson>();
        QVERIFY(editor->EditState(QString::number(addCustomer({{QStringLiteral("userDefField1"), QStringLiteral("10001")}}))));
        editor->show();
        // The request must have arrived before the editor goes; otherwise there would be no late
        // answer to test.
        QTRY_COMPARE(server.requests(), 1);
        editor.reset();
        server.serve(path, "online[0]=1;");
        server.release();
        // Gives the released answer a chance to be delivered while no editor exists. The test
        // passes when this neither crashes nor brings up a prompt.
        QCoreApplication::processEvents();
        QVERIFY(promptTexts().isEmpty());
    }

    // ---- notice pop-up ----

    void bangShowClosesByItself()
    {
        QWidget owner;
        owner.show();
        // QPointer turns null when its object is deleted, so the wait below proves that the notice
        // is destroyed and not merely hidden.
        QPointer<TFBangShow> notice = new TFBangShow(&owner);
        notice->showText(QStringLiteral("正在拨号"), 100);
        notice->show();
        QCOMPARE(child<QLabel>(notice, "lblTitle")->text(), QStringLiteral(" 正在拨号 "));
        QVERIFY(notice->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(notice->windowFlags() & Qt::WindowStaysOnTopHint);
        QTRY_VERIFY(notice.isNull());

        QPointer<TFBangShow> clicked = new TFBangShow(&owner);
        // With a time this much longer than the 100 used above, the notice can only disappear
        // during the wait because of the click.
        clicked->showText(QStringLiteral("正在拨号"), 600000);
        clicked->show();
        QTest::mouseClick(child<QLabel>(clicked, "lblTitle"), Qt::LeftButton);
        QTRY_VERIFY(clicked.isNull());
    }
};

// Supplies main() with the application object that widgets need. The .moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestEditorDialogs)
#include "test_editor_dialogs.moc"
