/*
 * Drives the expense, fee, receipt and other-income windows by their widgets and checks three
 * things after each step: what the window shows, which messages came up and what the tables hold.
 * Each test starts from one sale, S1, with a bill of 30, written by init() while the clock stands
 * still at 2026-12-09. Windows opened from other windows are handled by a WindowDriver, which has
 * to exist before the click that opens them. Prompt answers and file names are static and are
 * likewise set before the click that asks for them.
 */
#include "common/Clock.h"
#include "core/RecordTableModel.h"
#include "core/Sql.h"
#include "core/ui/CommandOpeners.h"
#include "core/ui/CoreCommands.h"
#include "core/ui/FileDialog.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridView.h"
#include "core/ui/OptionalDateEdit.h"
#include "core/ui/Prompt.h"
#include "customers/ui/CardNumberEdit.h"
#include "customers/ui/CustomerCommands.h"
#include "trade/ui/TFEditGoodsSale.h"
#include "trade/ui/TFEditIncomeList.h"
#include "trade/ui/TFEditPayoutName.h"
#include "trade/ui/TFEditPayoutList.h"
#include "trade/ui/TFEditRecieveList.h"
#include "trade/ui/TFManIncomeList.h"
#include "trade/ui/TFManPayoutList.h"
#include "trade/ui/TFManPayoutName.h"
#include "trade/ui/TFRecieveList.h"
#include "trade/ui/TFSalePay.h"
#include "trade/ui/TradeCommands.h"

#include "SaleFixture.h"
#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// receiptsThroughTheSaleEditor() uses this text both ways: it must be absent while the sale is
// overpaid and be the last message once the rest owed is exactly 0.
const QString receiptDone = QStringLiteral("收款完成，完成收款日期已自动填写为今天。");

// Keeps the order and the repeats of the history, so comparing the result with a list checks the
// number and sequence of messages as well as their wording.
QStringList promptTexts()
{
    QStringList out;
    for (const Prompt::Shown &shown : Prompt::history())
        out << shown.text;
    return out;
}

// Ends the whole run when the name is unknown, because callers use the pointer at once. QVERIFY is
// no help here: it returns without a value, which a function returning a pointer cannot do.
QAction *action(QWidget *window, const char *name)
{
    auto *found = window->findChild<QAction *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

// Compares the values as text, so an amount is looked up as it prints, "15" for 15. The first
// match wins. With no match the result is -1, which callers pass straight on as a row, so the
// value has to be in the list.
int rowOf(const RecordTableModel *model, const char *field, const QString &value)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->value(row, QString::fromLatin1(field)).toString() == value)
            return row;
    }
    return -1;
}

// The expense editor filled as a user would: item, amount, then 保存.
void enterExpense(TFEditPayoutList *editor, const QString &item, const QString &money)
{
    // Sets the edit text instead of picking an entry, so names that are no item yet, and the empty
    // name, can be entered too.
    child<QComboBox>(editor, "cbbPayoutName")->setEditText(item);
    child<CardNumberEdit>(editor, "DBE_PayoutMoney")->setText(money);
    // Saving is finished when this returns: callers read the messages and the tables directly
    // afterwards.
    clickButton(editor, "BB_Save");
}

} // namespace

class TestExpenseWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;
    // Declared after m_fixture and therefore destroyed before it, the same order cleanup() keeps,
    // since it works on the connection that is up only once the fixture's data module has started.
    std::unique_ptr<SaleRows> m_rows;

    // toInt() turns a missing value into 0, so an empty table and a query that yields no value
    // read alike.
    int count(const QString &sql, const QVariantList &args = {}) const { return m_rows->value(sql, args).toInt(); }
    QVariant header(const char *column) const
    {
        // The column goes into the SQL text because a placeholder can stand for a value but not
        // for a name; pass literals from the tests. The QVariant is returned unconverted so that
        // callers can tell a NULL SendDate from a date.
        return m_rows->value(QStringLiteral("SELECT %1 FROM S_SaleMaster WHERE SaleNo = 'S1'").arg(QLatin1String(column)));
    }

    // The receipts list of the sale, opened from the editor's 收款明细 and handled by action.
    void inReceipts(TFEditGoodsSale &editor, const std::function<void(TFRecieveList *)> &action)
    {
        // The driver must be in place before the click, as its count is read right after it: the
        // list has to open, be worked on and close again within clickButton(). Closing is done
        // here, so the callbacks leave the list open.
        WindowDriver<TFRecieveList> list([&](TFRecieveList *window) {
            action(window);
            window->close();
        });
        clickButton(&editor, "btnRecieve");
        // A failing QCOMPARE returns from this helper alone. The calling test is marked as failed
        // but runs on to its next statement.
        QCOMPARE(list.seen(), 1);
    }
    static void addReceipt(TFRecieveList *list, const QString &money)
    {
        // A second driver inside the list's callback, for the editor that opens on top of the
        // list. Its callback saves and does not call close(), unlike the one for the expense
        // editor in feesThroughTheSaleEditor().
        WindowDriver<TFEditRecieveList> receipt([&](TFEditRecieveList *editor) {
            child<CardNumberEdit>(editor, "DBE_RecieveMoney")->setText(money);
            clickButton(editor, "BB_Save");
        });
        clickButton(list, "btnAppend");
        QCOMPARE(receipt.seen(), 1);
    }

private slots:
    // Runs once, ahead of the first test; init() does not repeat it. launcherOpensTheBooks()
    // depends on these registrations.
    void initTestCase()
    {
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
        TradeCommands::registerCommands();
    }

    void init()
    {
        // The order matters: the fixture comes first, then the data module started on it, and only
        // then Database::connection() for SaleRows.
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        m_rows = std::make_unique<SaleRows>(Database::connection());
        // Several expected values hang on this day: the month button's range 2026-12-01 to
        // 2026-12-31, the SendDate of a sale paid in full and the default date of an income.
        Clock::setFixed(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
        QVERIFY(m_rows->customer(1, QStringLiteral("张三"), 0, 0, QStringLiteral("东方公司")));
        // The 30 is the bill the receipts are counted against.
        auto sale = SaleRows::Sale::of(QStringLiteral("S1"), QStringLiteral("2026-12-01 00:00:00"), 1, 30, 0);
        // Gives the header a fee total of 10 without a matching row in S_PayoutList. A test about
        // fees either adds that row with fee() or sets mrefDef2 back to 0 first.
        sale.fees = 10;
        QVERIFY(m_rows->sale(sale));
    }
    void cleanup()
    {
        // The rows go before the fixture whose connection they use.
        m_rows.reset();
        m_fixture.reset();
    }

    void launcherOpensTheBooks()
    {
        // Looks up the openers by name without opening a window; the name is also the failure
        // message, so a missing one is identified.
        for (const char *name : {"lvPayout/支出项目维护", "lvPayout/支出管理", "lvPayout/其它收入管理"})
            QVERIFY2(CommandOpeners::has(QString::fromUtf8(name)), name);
    }

    void expenseListShowsFeesAndTheirSales()
    {
        // Supplies the row behind the header's fee total of 10. With the two inserts below, the
        // list sums to 10 + 8.5 + 100 = 118.50.
        QVERIFY(m_rows->fee(QStringLiteral("S1"), 10));
        QVERIFY(Sql::exec(QStringLiteral("INSERT INTO S_PayoutList (PayoutDate, PayoutName, PayoutMoney, SaleNo, userDefField1) "
                                         "VALUES ('2026-12-05 00:00:00', '快递费', 8.5, 'S9', '未支付')")));
        QVERIFY(Sql::exec(QStringLiteral("INSERT INTO S_PayoutList (PayoutDate, PayoutName, PayoutMoney) "
                                         "VALUES ('2026-12-03 00:00:00', '房租', 100)")));
        TFManPayoutList window;
        RecordTableModel *model = window.listModel();
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(child<QLabel>(&window, "lblCount")->text(), QStringLiteral("记录数：3"));
        QCOMPARE(window.footer()->cellText(model->columnOfField(QStringLiteral("PayoutMoney"))), QStringLiteral("118.50"));

        // S9 has no sale record, so this expense can be viewed, but there is no customer or sale
        // to go to and the customer name stays empty. The text in userDefField1 is what makes the
        // row unpaid.
        const int gone = rowOf(model, "SaleNo", QStringLiteral("S9"));
        QVERIFY(window.isUnpaidRow(gone));
        window.grid()->selectRecordRow(gone);
        QVERIFY(action(&window, "N_view")->isEnabled());
        QVERIFY(!action(&window, "N_customer")->isEnabled());
        QVERIFY(!action(&window, "N_sale")->isEnabled());
        QVERIFY(model->value(gone, QStringLiteral("CustomName")).toString().isEmpty());
        const int fee = rowOf(model, "SaleNo", QStringLiteral("S1"));
        QVERIFY(!window.isUnpaidRow(fee));
        window.grid()->selectRecordRow(fee);
        QVERIFY(action(&window, "N_customer")->isEnabled());
        QVERIFY(action(&window, "N_sale")->isEnabled());

        // The unpaid one is red and still summed; the list under the tick has it alone.
        child<QCheckBox>(&window, "chkNotPay")->click();
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(window.footer()->cellText(model->columnOfField(QStringLiteral("PayoutMoney"))), QStringLiteral("8.50"));
        // Unticking brings back the three rows; the fee of S1 must be listed again before it can
        // be selected and deleted.
        child<QCheckBox>(&window, "chkNotPay")->click();

        // Deleting a fee here puts its sale's fee total back.
        window.grid()->selectRecordRow(rowOf(model, "SaleNo", QStringLiteral("S1")));
        // The question comes up inside the click, so the answer has to be waiting beforehand.
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(&window, "BB_delete");
        QCOMPARE(model->rowCount(), 2);
        // The header held 10 and the deleted fee was 10, which leaves 0.
        QCOMPARE(header("mrefDef2").toDouble(), 0.0);
        window.reject();
        // reject() still ends with Changed, because a row was deleted while the window was open.
        QCOMPARE(window.result(), int(TFManPayoutList::Changed));
    }

    void expenseListPrintsAndExports()
    {
        // One expense in the fixed clock's month and one in the month before, so that the month
        // button leaves just the first.
        QVERIFY(Sql::exec(QStringLiteral("INSERT INTO S_PayoutList (PayoutDate, PayoutName, PayoutMoney) VALUES "
                                         "('2026-12-03 00:00:00', '房租', 100), ('2026-11-03 00:00:00', '电费', 7.25)")));
        TFManPayoutList window;
        child<QToolButton>(&window, "SB_Month")->click();
        QCOMPARE(window.listModel()->rowCount(), 1);

        const QString pdf = m_fixture->file(QStringLiteral("expenses.pdf"));
        GridPrinter::setPdfOutput(pdf);
        clickButton(&window, "BB_print");
        // The redirection is static and would reach later prints as well, so it is taken back at
        // once.
        GridPrinter::setPdfOutput(QString());
        QProcess text;
        // Needs the pdftotext program on the machine. "-layout" keeps the text placed as on the
        // page and the last "-" sends it to standard output, where it is read below.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(Patience::ms(30000)));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(printed.contains(QStringLiteral("2026-12-01至2026-12-31支出费用列表")), qPrintable(printed));
        QVERIFY(printed.contains(QStringLiteral("100.00")));
        // The November amount must be missing: the print follows the narrowed list and not the
        // whole table.
        QVERIFY(!printed.contains(QStringLiteral("7.25")));

        // A name without a dot takes the chosen kind's extension.
        const QString typed = m_fixture->file(QStringLiteral("支出"));
        // Name and file kind are queued before the action runs, since the dialog is asked for both
        // during it. "支出" with the text kind gives "支出.txt".
        FileDialog::setNextFileName(typed);
        FileDialog::setNextFilter(QStringLiteral("文本文件(*.txt)"));
        action(&window, "N_export")->trigger();
        QVERIFY(QFile::exists(typed + QStringLiteral(".txt")));
        QCOMPARE(Prompt::lastText(), QStringLiteral("导出完成"));
    }

    void typedItemNamesBecomeItemsOnce()
    {
        QVERIFY(Sql::exec(QStringLiteral("INSERT INTO S_PayoutType (PayoutNo, PayoutName) VALUES ('1', 'Rent')")));
        // Looks for the exact name, so a second item created by a repeated save would show up as
        // 2.
        const auto items = [this](const QString &name) {
            return count(QStringLiteral("SELECT count(*) FROM S_PayoutType WHERE PayoutName = ?"), {name});
        };
        {
            TFEditPayoutList editor;
            // One startNew() for all the saves below: the first successful one inserts the expense
            // and the later ones update that same row.
            editor.startNew();
            enterExpense(&editor, QString(), QStringLiteral("5"));
            QCOMPARE(promptTexts(), QStringList{QStringLiteral("请选择支出项目。")});
            enterExpense(&editor, QStringLiteral("运费"), QStringLiteral("5"));
            enterExpense(&editor, QStringLiteral("运费"), QStringLiteral("6"));
            enterExpense(&editor, QStringLiteral("rent"), QStringLiteral("6"));
            QCOMPARE(items(QStringLiteral("运费")), 1);
            // Two items: the seeded "Rent" and the typed "运费". Typing "rent" adds none, because
            // the name is matched without regard to case.
            QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_PayoutType")), 2);
            QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_PayoutList")), 1); // the one row, saved again
            editor.reject();
            QCOMPARE(editor.result(), int(TFEditPayoutList::Saved));
        }
        // The expense cannot be saved: the name still becomes an item, once.
        QVERIFY(Sql::exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON S_PayoutList "
                                         "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        // The temp trigger lasts as long as the connection that made it, so both saves below hit
        // it. Clearing the history leaves their two errors as the sole texts to compare.
        Prompt::clearHistory();
        TFEditPayoutList editor;
        editor.startNew();
        enterExpense(&editor, QStringLiteral("新项目"), QStringLiteral("1"));
        enterExpense(&editor, QStringLiteral("新项目"), QStringLiteral("1"));
        QCOMPARE(promptTexts(), QStringList(2, QStringLiteral("无法保存。\n\r\n\r保存出错。")));
        // The item is written even though the expense is refused, and the second attempt finds it
        // instead of adding another.
        QCOMPARE(items(QStringLiteral("新项目")), 1);
        // The typed expense is still unsaved, so closing asks; No drops it. The result is
        // Unchanged, although an item was added.
        Prompt::setNextAnswer(Prompt::No);
        editor.reject();
        QCOMPARE(editor.result(), int(TFEditPayoutList::Unchanged));
    }

    // An empty item list says what to set up first under the box, whichever way it is opened,
    // without a message in the way: the window stays and the keys typed next go to the box.
    void anEmptyItemListSaysWhatToSetUpFirst()
    {
        QVERIFY(Sql::exec(QStringLiteral("DELETE FROM S_PayoutType")));
        TFEditPayoutList editor;
        editor.show();
        // Waits until the window is on screen, because the visibility checks and the mouse clicks
        // below need a shown window.
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        auto *list = child<QComboBox>(&editor, "cbbPayoutName");
        QCOMPARE(list->count(), 0);
        const QString note = QStringLiteral("还没有支出项目。\r\n请先点右边的“支出项目”按钮添加支出项目，也可以直接输入项目名称。");
        // Three ways to open the drop-down: a click on the arrow, 4 pixels from the right edge,
        // then Alt+Down, then F4.
        QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(list->width() - 4, list->height() / 2));
        QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
        QTest::keyClick(list, Qt::Key_F4);
        QVERIFY(editor.isVisible());
        auto *hint = child<QLabel>(&editor, "cbbPayoutNameHint");
        QVERIFY(hint->isVisible());
        // The note is spelled with CRLF but the label shows plain line feeds. replace() works in
        // place, so it is applied to a copy of the constant.
        QCOMPARE(hint->text(), QString(note).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        // Clicks into the text part, at the left end, twice, as coming back to the box must not
        // raise a message either.
        for (int click = 0; click < 2; ++click)
            QTest::mouseClick(list->lineEdit(), Qt::LeftButton, {}, QPoint(4, list->lineEdit()->height() / 2));
        QCOMPARE(promptTexts(), QStringList());
        QTest::keyClicks(list->lineEdit(), QStringLiteral("rent"));
        QCOMPARE(list->currentText(), QStringLiteral("rent"));

        // An item made in the item list takes the note away.
        WindowDriver<TFManPayoutName> items([](TFManPayoutName *window) {
            // The inner driver is created inside the outer callback, before BB_append opens the
            // item editor. Both editor and list are closed by hand so that the click on
            // btnPayoutName can return.
            WindowDriver<TFEditPayoutName> item([](TFEditPayoutName *editor) {
                child<QLineEdit>(editor, "DBE_PayoutName")->setText(QStringLiteral("房租"));
                clickButton(editor, "BB_Save");
                editor->close();
            });
            clickButton(window, "BB_append");
            window->close();
        });
        clickButton(&editor, "btnPayoutName");
        // The box is refilled when the item list closes: 0 entries before, 1 now.
        QCOMPARE(list->count(), 1);
        QVERIFY(!hint->isVisible());
    }

    // Typed figures are not dropped unasked: Cancel keeps the window, Yes saves and closes, No
    // closes without a row; a window with nothing typed, or all saved, closes without a question.
    void escapeAsksBeforeDroppingTypedFigures_data()
    {
        // "closed" and "rows" describe the state right after the answer; the extra save of the
        // cancel case comes later. Answers travel as int, which needs no metatype for the enum.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("rows");
        QTest::newRow("cancel") << int(Prompt::Cancel) << false << 0;
        QTest::newRow("yes") << int(Prompt::Yes) << true << 1;
        QTest::newRow("no") << int(Prompt::No) << true << 0;
    }
    void escapeAsksBeforeDroppingTypedFigures()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(int, rows);
        const QString question = QStringLiteral("支出资料已经被修改，是否保存？");
        // Counts expenses that belong to no sale, which is how this editor stores them when it is
        // opened by itself.
        const auto expenses = [this] { return count(QStringLiteral("SELECT count(*) FROM S_PayoutList WHERE SaleNo IS NULL OR SaleNo = ''")); };
        {
            // A row that startNew() has just prepared does not count as typed, so Escape closes
            // without a question.
            TFEditPayoutList untouched;
            untouched.startNew();
            untouched.show();
            QVERIFY(QTest::qWaitForWindowExposed(&untouched));
            QTest::keyClick(&untouched, Qt::Key_Escape);
            QVERIFY(!untouched.isVisible());
            QVERIFY(promptTexts().isEmpty());
        }
        TFEditPayoutList editor;
        editor.startNew();
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        child<QComboBox>(&editor, "cbbPayoutName")->setEditText(QStringLiteral("运费"));
        auto *money = child<CardNumberEdit>(&editor, "DBE_PayoutMoney");
        // The focus stays in the amount box up to Escape, so with Yes the 200 must be stored
        // although the box was never left.
        money->setFocus();
        QTest::keyClicks(money, QStringLiteral("200"));
        Prompt::setNextAnswer(Prompt::Answer(answer));
        // Sent to the focused widget, as a key press would be: the box must let Escape through to
        // the window.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // value(0) gives an empty string when no message came, so the comparison fails instead of
        // reading past the list's end.
        QCOMPARE(promptTexts().value(0), question);
        QCOMPARE(!editor.isVisible(), closed);
        QCOMPARE(expenses(), rows);
        if (rows == 1) {
            QCOMPARE(m_rows->number(QStringLiteral("SELECT PayoutMoney FROM S_PayoutList WHERE PayoutName = '运费'")), 200.0);
            QCOMPARE(editor.result(), int(TFEditPayoutList::Saved));
        }
        // Reached in the cancel row alone, where the window is still open with its figures.
        if (!closed) {
            // Saved, the window closes without asking again.
            clickButton(&editor, "BB_Save");
            Prompt::clearHistory();
            clickButton(&editor, "BB_exit");
            QVERIFY(!editor.isVisible());
            QVERIFY(promptTexts().isEmpty());
        }
    }

    void feesThroughTheSaleEditor()
    {
        // init() leaves a fee total of 10 without fee rows; from 0 the button starts at 0 entries
        // and 0 yuan.
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_SaleMaster SET mrefDef2 = 0")));
        TFEditGoodsSale editor;
        QVERIFY(editor.EditState(QStringLiteral("S1")));
        auto *fees = child<QPushButton>(&editor, "SBPayout");
        QCOMPARE(fees->text(), QStringLiteral("费用(0笔0元)"));

        // Closed without a change: nothing is written.
        const QStringList before = m_rows->snapshot();
        {
            // The block ends this driver before a second one for the same window type is set up
            // below.
            WindowDriver<TFSalePay> list([](TFSalePay *window) { window->close(); });
            clickButton(&editor, "SBPayout");
            QCOMPARE(list.seen(), 1);
        }
        QCOMPARE(m_rows->snapshot(), before);

        // Set up ahead of the list's driver because the list's callback presses BB_append, which
        // opens this editor. Both must be ready before SBPayout is clicked.
        WindowDriver<TFEditPayoutList> entry([](TFEditPayoutList *window) {
            QCOMPARE(window->windowTitle(), QStringLiteral("支出登记"));
            enterExpense(window, QStringLiteral("运费"), QStringLiteral("10"));
            window->close();
        });
        WindowDriver<TFSalePay> list([](TFSalePay *window) {
            clickButton(window, "BB_append");
            QCOMPARE(window->listModel()->rowCount(), 1);
            window->close();
        });
        clickButton(&editor, "SBPayout");
        QCOMPARE(entry.seen(), 1);
        QCOMPARE(header("mrefDef2").toDouble(), 10.0);
        QCOMPARE(m_rows->value(QStringLiteral("SELECT SaleNo FROM S_PayoutList")).toString(), QStringLiteral("S1"));
        QCOMPARE(fees->text(), QStringLiteral("费用(1笔10元)"));
        editor.reject();
        // The fee and the header total were written while the editor was open, so rejecting it
        // still reports Stored.
        QCOMPARE(editor.result(), int(TFEditGoodsSale::Stored));
    }

    // Receipts a hand-edited file holds past any sum: the rest owed is not shown as the whole bill.
    void receiptsPastAnySumLeaveTheRestUnshown()
    {
        // 38 digits, far past the 64-bit integer limit of about 9.2e18, and stored twice. The bill
        // still reads 30.00, while the rest becomes a dash.
        const QString huge = QStringLiteral("99999999999999999999999999999999999999");
        for (int i = 0; i < 2; ++i)
            QVERIFY(Sql::exec(QStringLiteral("INSERT INTO S_RECIEVELIST (SaleNo, RECIEVEDATE, RECIEVEMONEY) VALUES ('S1', '2026-12-02', ?)"),
                              {huge}));
        TFEditGoodsSale editor;
        QVERIFY(editor.EditState(QStringLiteral("S1")));
        inReceipts(editor, [](TFRecieveList *list) {
            QCOMPARE(child<QLabel>(list, "lblSaleMoney")->text(), QStringLiteral("30.00"));
            QCOMPARE(child<QLabel>(list, "lblRemainMoney")->text(), QStringLiteral("—"));
        });
    }

    void receiptsThroughTheSaleEditor()
    {
        TFEditGoodsSale editor;
        QVERIFY(editor.EditState(QStringLiteral("S1")));
        QVERIFY(child<QPushButton>(&editor, "btnRecieve")->isEnabled());

        // Opening and closing the list must write nothing. resultCode() is asked while the editor
        // is still open; result() follows after reject().
        const QStringList before = m_rows->snapshot();
        inReceipts(editor, [](TFRecieveList *list) {
            QCOMPARE(child<QLabel>(list, "lblSaleMoney")->text(), QStringLiteral("30.00"));
            QCOMPARE(child<QLabel>(list, "lblRemainMoney")->text(), QStringLiteral("30.00"));
        });
        QCOMPARE(m_rows->snapshot(), before);
        QCOMPARE(editor.resultCode(), int(TFEditGoodsSale::Unchanged));

        inReceipts(editor, [](TFRecieveList *list) {
            // The rest follows each receipt: 30 - 20 = 10, then 10 - 15 = -5. An overpaid sale
            // shows the negative figure as it is.
            addReceipt(list, QStringLiteral("20"));
            QCOMPARE(child<QLabel>(list, "lblRemainMoney")->text(), QStringLiteral("10.00"));
            addReceipt(list, QStringLiteral("15"));
            QCOMPARE(child<QLabel>(list, "lblRemainMoney")->text(), QStringLiteral("-5.00"));
        });
        // Overpaying by 5 does not count as completion: no message, and SendDate stays NULL.
        QVERIFY(!promptTexts().contains(receiptDone));
        QCOMPARE(header("RECIEVEMONEY").toDouble(), 35.0);
        QCOMPARE(header("NOTRECIEVEMONEY").toDouble(), -5.0);
        QVERIFY(header("SendDate").isNull());

        // Taking the 15 back leaves the sale paid in full today.
        Prompt::clearHistory();
        // Deleting the 15 leaves 20 received and a rest of 10; a receipt of 10 then brings the
        // rest to 0, which fills SendDate with the fixed day.
        inReceipts(editor, [](TFRecieveList *list) {
            list->grid()->selectRecordRow(rowOf(list->listModel(), "RECIEVEMONEY", QStringLiteral("15")));
            Prompt::setNextAnswer(Prompt::Yes);
            clickButton(list, "btnDelete");
            QCOMPARE(child<QLabel>(list, "lblRemainMoney")->text(), QStringLiteral("10.00"));
            addReceipt(list, QStringLiteral("10"));
            QCOMPARE(child<QLabel>(list, "lblRemainMoney")->text(), QStringLiteral("0.00"));
        });
        QCOMPARE(promptTexts().last(), receiptDone);
        QCOMPARE(DbValue::toDate(header("SendDate")), QDate(2026, 12, 9));
        // The editor behind the list takes over the new sums as well, not just the table.
        QCOMPARE(child<QLineEdit>(&editor, "E_RecieveMoney")->text(), QStringLiteral("30.00"));
        QCOMPARE(child<QLineEdit>(&editor, "E_NotRecieveMoney")->text(), QStringLiteral("0.00"));

        inReceipts(editor, [](TFRecieveList *list) {
            // Row 0 is the receipt of 10, as the figure below shows: 30 - 20 leaves 10. With
            // something owed again, SendDate is emptied.
            list->grid()->selectRecordRow(0);
            Prompt::setNextAnswer(Prompt::Yes);
            clickButton(list, "btnDelete");
        });
        QVERIFY(header("SendDate").isNull());
        QCOMPARE(header("NOTRECIEVEMONEY").toDouble(), 10.0);
        editor.reject();
        QCOMPARE(editor.result(), int(TFEditGoodsSale::Stored));
    }

    void otherIncome()
    {
        {
            TFEditIncomeList editor;
            editor.startNew();
            clickButton(&editor, "BB_Save");
            QCOMPARE(promptTexts(), QStringList{QStringLiteral("请填写收入项目。")});
            child<QLineEdit>(&editor, "DBE_IncomeName")->setText(QStringLiteral("租金"));
            // The item name is required, the amount is not: left blank it is stored as NULL and
            // not as 0.
            clickButton(&editor, "BB_Save"); // no amount
            QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成！"));
        }
        QVERIFY(m_rows->value(QStringLiteral("SELECT IncomeMoney FROM S_IncomeList")).isNull());
        // The date defaults to the fixed clock's day at midnight, without its 10:00.
        QCOMPARE(m_rows->value(QStringLiteral("SELECT IncomeDate FROM S_IncomeList")).toString(),
                 QStringLiteral("2026-12-09 00:00:00"));
        QVERIFY(Sql::exec(QStringLiteral("INSERT INTO S_IncomeList (IncomeDate, IncomeName, IncomeMoney) "
                                         "VALUES ('2026-11-30 00:00:00', '利息', 2.5)")));

        TFManIncomeList window;
        QCOMPARE(window.listModel()->rowCount(), 2);
        // The second income lies one day before this date. Setting the date is followed by
        // btnStat, which applies it to the list.
        window.beginDate()->setValue(QDate(2026, 12, 1));
        clickButton(&window, "btnStat");
        QCOMPARE(window.listModel()->rowCount(), 1);
        QCOMPARE(child<QLabel>(&window, "lblCount")->text(), QStringLiteral("记录数：1"));
        QVERIFY(action(&window, "N_delete")->isEnabled());
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(&window, "BB_delete");
        QCOMPARE(window.listModel()->rowCount(), 0);
        // With the list empty there is no current row, so editing and deleting are switched off.
        QVERIFY(!action(&window, "N_edit")->isEnabled());
        QVERIFY(!action(&window, "N_delete")->isEnabled());
        // The November income is outside the listed range and survives the delete.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM S_IncomeList")), 1);
        window.reject();
        QCOMPARE(window.result(), int(TFManIncomeList::Changed));
    }
};

// Supplies main() with a QApplication, which widgets need. The .moc file is included below because
// the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TestExpenseWindows)
#include "test_expense_windows.moc"
