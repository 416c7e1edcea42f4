/*
 * Drives the message windows against a fresh database for every test: rows are written straight
 * into the tables, a window is opened or an action triggered, and both the window's list and the
 * tables are compared afterwards. A window that opens in the course of an action is met by a
 * WindowDriver, created before that action; its callback copies out what the test needs and closes
 * the window, and the checks run on the copies. The fixed clock, the prompt history and the
 * prepared answers are shared by the whole process, so tests set them before the step that uses
 * them.
 */
#include "core/ui/CoreCommands.h"
#include "customers/ui/CustomerCommands.h"
#include "devices/ui/DeviceCommands.h"
#include "messaging/ui/MessagingCommands.h"
#include "common/Clock.h"
#include "core/Database.h"
#include "core/TDM_ADOConn.h"
#include "core/RecordTableModel.h"
#include "core/Sql.h"
#include "core/ui/CommandOpeners.h"
#include "core/ui/FileDialog.h"
#include "core/ui/GridView.h"
#include "core/ui/MarkedRowModel.h"
#include "core/ui/Prompt.h"
#include "customers/CategoryTree.h"
#include "customers/ui/CustomerListModel.h"
#include "customers/ui/CustomerOpeners.h"
#include "customers/ui/TFEditPerson.h"
#include "customers/ui/TFSearchPerson.h"
#include "devices/DeviceService.h"
#include "devices/OutboxRepository.h"
#include "devices/ui/TFSmsState.h"
#include "messaging/ui/TFEditSms.h"
#include "messaging/ui/TFLogQry.h"
#include "messaging/ui/TFRecieveSms.h"
#include "messaging/ui/TFSendOneSms.h"

#include "OutboxRows.h"
#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QAction>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

namespace {

QSqlDatabase db()
{
    return Database::connection();
}

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// isOk is stored as text, 是 for a sent message and 否 for a failed one. The message text is built
// from the name, so 丁 gets 丁的短信, and a test can recognise a row by its text without passing one.
qint64 logRow(const char *name, const char *number, const char *isOk, const char *time)
{
    return Sql::insert(db(), QStringLiteral("S_smsLog"),
                       {{QStringLiteral("CustomName"), u(name)},
                        {QStringLiteral("MobileNo"), u(number)},
                        {QStringLiteral("isOk"), u(isOk)},
                        {QStringLiteral("CurTime"), u(time)},
                        {QStringLiteral("SmsInfo"), u(name) + QStringLiteral("的短信")},
                        {QStringLiteral("nodeName"), QStringLiteral("客户")},
                        {QStringLiteral("MobileType"), QStringLiteral("移动")}})
        .lastInsertId.toLongLong();
}

// Rows are unread unless the caller passes 1. As in logRow, the text comes from the name, here
// with 来信 added.
qint64 inboxRow(const char *name, const char *number, const char *time, int isRead = 0)
{
    return Sql::insert(db(), QStringLiteral("Receive_sms"),
                       {{QStringLiteral("CustomName"), u(name)},
                        {QStringLiteral("MobileNo"), u(number)},
                        {QStringLiteral("sms_time"), u(time)},
                        {QStringLiteral("sms_content"), u(name) + QStringLiteral("来信")},
                        {QStringLiteral("MobileType"), QStringLiteral("联通")},
                        {QStringLiteral("isRead"), isRead}})
        .lastInsertId.toLongLong();
}

// Keeps the model's row order, so comparing the result with a list checks the sorting as well as
// the content.
QStringList names(const RecordTableModel *model)
{
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->value(row, QStringLiteral("CustomName")).toString();
    return out;
}

// Takes the first column of each row. The order is the query's own, so a caller that compares
// lists needs an ORDER BY.
QStringList tableNames(const QString &sql)
{
    QStringList out;
    for (const QSqlRecord &row : Sql::rows(db(), sql))
        out << row.value(0).toString();
    return out;
}

// Never returns null: a missing action ends the whole run through qFatal. QVERIFY can't be used
// here, because on failure it does a plain return and this function has a value to return.
QAction *action(QWidget *window, const char *name)
{
    auto *found = window->findChild<QAction *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

// Adds the rows one at a time in the order of wanted, and the last one stays the current row;
// replyViewAndResend relies on both. With duplicate names the first row is taken. A failed
// QVERIFY2 leaves only this helper, while the calling test runs on.
void selectNames(SmsListWindow *window, const QStringList &wanted)
{
    GridView *grid = window->grid();
    grid->clearSelection();
    for (const QString &name : wanted) {
        // The row found in the list model is used unchanged in the grid's model, which holds only
        // as long as both have the same row order.
        const int row = int(names(window->listModel()).indexOf(name));
        QVERIFY2(row >= 0, qPrintable(name));
        grid->selectionModel()->setCurrentIndex(grid->model()->index(row, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

} // namespace

// The sent-SMS log, the received messages and the outbox text editor, driven as the user does,
// on Saturday 12 December 2026.
class TestSmsLogWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;

    // Files the customer under the category with the lowest ClassId. init makes sure that at least
    // one category exists.
    int addCustomer(const char *name, const char *mobile)
    {
        const int node = Sql::scalar(QStringLiteral("SELECT MIN(ClassId) FROM S_ClassType")).toInt();
        return Sql::insert(db(), QStringLiteral("S_CustomInfo"),
                           {{QStringLiteral("CustomName"), u(name)},
                            {QStringLiteral("NodeId"), node},
                            {QStringLiteral("mobileNo"), u(mobile)}})
            .lastInsertId.toInt();
    }

private slots:
    // Runs once before the first test, whereas init runs again for every data row.
    // counterOpensItsPeriod looks up its openers by label name, so the commands have to be
    // registered by then.
    void initTestCase()
    {
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
        DeviceCommands::registerCommands();
        MessagingCommands::registerCommands();
    }
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        // The expected lists of counterOpensItsPeriod are worked out for this date; with the real
        // clock they would hold on one day only.
        Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
        TFSearchPerson::resetUnitState();
        // Tests compare whole lists and row counts, so the customers, the log and the inbox have
        // to start empty.
        QVERIFY(Sql::exec(db(), QStringLiteral("DELETE FROM S_CustomInfo")));
        QVERIFY(Sql::exec(db(), QStringLiteral("DELETE FROM S_smsLog")));
        QVERIFY(Sql::exec(db(), QStringLiteral("DELETE FROM Receive_sms")));
        // addCustomer needs a category to point to; one is added only when the schema brings none.
        if (Sql::scalar(QStringLiteral("SELECT count(*) FROM S_ClassType")).toInt() == 0)
            QVERIFY(CategoryStore::add(db(), QStringLiteral("客户"), 0));
    }
    void cleanup()
    {
        // A modal window may still be closing when the test body ends. The fixture goes only after
        // that, so that it isn't taken away under an open window.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        m_fixture.reset();
    }

    // Expected rows are newest first. The week runs from Monday to Sunday: 周一 at 7 December
    // 00:00:00 and 周日 on the 13th are in, while 上周日 at 6 December 23:59:59 and 下周一 at 14 December
    // 00:00:00 are out. The month takes in days after today, hence 下周一. Today reaches to the end
    // of the day, so 今天末 at 23:59:59 counts although the clock stands at 10:00.
    void counterOpensItsPeriod_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("today") << QStringLiteral("lblTodaySms") << QStringList{u("今天末"), u("今天")};
        QTest::newRow("week") << QStringLiteral("lblWeekSms")
                              << QStringList{u("周日"), u("今天末"), u("今天"), u("周一")};
        QTest::newRow("month") << QStringLiteral("lblMonthSms")
                               << QStringList{u("下周一"), u("周日"), u("今天末"), u("今天"), u("周一"), u("上周日"), u("月初")};
    }
    void counterOpensItsPeriod()
    {
        QFETCH(QString, label);
        QFETCH(QStringList, rows);
        // Most rows sit on the first or last second of a period, so a bound that is off by one
        // second changes a list. 上月末, one second before December, belongs to none of the three.
        logRow("上月末", "13800000001", "是", "2026-11-30 23:59:59");
        logRow("月初", "13800000001", "是", "2026-12-01 00:00:00");
        logRow("上周日", "13800000001", "否", "2026-12-06 23:59:59");
        logRow("周一", "13800000001", "是", "2026-12-07 00:00:00");
        logRow("今天", "13800000001", "是", "2026-12-12 08:00:00");
        logRow("今天末", "13800000001", "否", "2026-12-12 23:59:59");
        logRow("周日", "13800000001", "是", "2026-12-13 00:00:00");
        logRow("下周一", "13800000001", "是", "2026-12-14 00:00:00");
        QStringList shown;
        QString title;
        // The window is closed within the callback, so the names and title are copied first and
        // compared later.
        WindowDriver<TFLogQry> log([&](TFLogQry *window) {
            shown = names(window->listModel());
            title = window->windowTitle();
            window->close();
        });
        CommandOpeners::get(label)(nullptr);
        // Waits for the window, so the check also holds if it appears only after the opener has
        // returned.
        QTRY_COMPARE(log.seen(), 1);
        QCOMPARE(shown, rows);
        QVERIFY(title.startsWith(QStringLiteral("查询已发短信")));
    }

    // One window goes through three actions whose order matters: the view uses the current row
    // left by the reply's selection, and the resend comes last because it takes rows out of the
    // log.
    void replyViewAndResend()
    {
        logRow("甲", "13800000001", "是", "2026-12-10 08:00:00");
        logRow("乙", "13800000002", "否", "2026-12-10 09:00:00");
        logRow("丙", "13800000003", "是", "2026-12-10 10:00:00");
        logRow("丁", "13800000004", "否", "2026-12-10 11:00:00");
        TFLogQry window;
        window.show();
        QCOMPARE(names(window.listModel()), (QStringList{u("丁"), u("丙"), u("乙"), u("甲")}));
        QCOMPARE(child<QLineEdit>(&window, "E_recCount")->text(), QStringLiteral("4"));
        // Failed rows red.
        const int failedRow = int(names(window.listModel()).indexOf(u("乙")));
        QCOMPARE(window.listModel()->index(failedRow, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        const int sentRow = int(names(window.listModel()).indexOf(u("甲")));
        QVERIFY(window.listModel()->index(sentRow, 0).data(Qt::ForegroundRole).value<QColor>() != QColor(Qt::red));

        // Reply: the numbers in the order they were selected.
        selectNames(&window, {u("丙"), u("甲"), u("丁")});
        {
            QString numbers;
            // The inner scope ends this driver before the next one is created; both wait for a
            // TFSendOneSms, and each must see exactly one.
            WindowDriver<TFSendOneSms> reply([&](TFSendOneSms *composer) {
                numbers = child<QLineEdit>(composer, "E_num")->text();
                composer->reject();
            });
            action(&window, "N_reply")->trigger();
            QCOMPARE(reply.seen(), 1);
            // Collected from top to bottom of the list, the same rows would give
            // 13800000004;13800000003;13800000001.
            QCOMPARE(numbers, QStringLiteral("13800000003;13800000001;13800000004"));
        }

        // A double click views the current message: nothing can be queued from there.
        bool saveEnabled = true;
        QString viewed;
        WindowDriver<TFSendOneSms> view([&](TFSendOneSms *composer) {
            // saveEnabled starts as true, so the later check passes only if this line ran and
            // found the button disabled.
            saveEnabled = child<QPushButton>(composer, "BB_Save")->isEnabled();
            viewed = composer->windowTitle() + QLatin1Char('|') + child<QLineEdit>(composer, "E_num")->text() + QLatin1Char('|')
                     + child<QPlainTextEdit>(composer, "M_sms")->toPlainText();
            composer->reject();
        });
        // The current row is 丁, the last name given to selectNames, which is why its number and
        // text are expected below.
        emit window.grid()->doubleClicked(window.grid()->currentIndex());
        QCOMPARE(view.seen(), 1);
        QVERIFY(!saveEnabled);
        QCOMPARE(viewed, u("查看短信|13800000004|丁的短信"));

        // Resend over two sent and two failed rows moves the failed two.
        selectNames(&window, {u("甲"), u("乙"), u("丙"), u("丁")});
        // With the history empty, first() is the question about resending and lastText() the
        // closing report.
        Prompt::clearHistory();
        Prompt::setNextAnswer(Prompt::Yes);
        action(&window, "N_resend")->trigger();
        QCOMPARE(Prompt::history().first().text, u("确定要删除所选发送失败的短信后重新发送吗？"));
        QCOMPARE(Prompt::lastText(), u("操作完成。\r\n共2条发送失败的短信移动到待发短信列表中。"));
        QCOMPARE(names(window.listModel()), (QStringList{u("丙"), u("甲")}));
        // Ids grow with each insert, so this is the order of queueing: 乙 before 丁, the reverse of
        // how the log listed them.
        QCOMPARE(tableNames(QStringLiteral("SELECT CustomName FROM Ready_sms ORDER BY ReadySmsId")),
                 (QStringList{u("乙"), u("丁")}));
    }

    // Esc closes and never asks; 清除全部 asks and on Yes clears only the rows shown. The button
    // closes the window after it, the popup item leaves it open.
    void escapeClosesAndClearingAsks_data()
    {
        // asked tells whether a prompt is expected, open whether the window is still visible
        // afterwards, and left which log rows remain in order of id. 甲 and 丙 share the number
        // queried, so a Yes leaves 乙 alone. After a No on the button the rows stay but the window
        // closes all the same.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QStringList>("left");
        const QStringList all{u("甲"), u("乙"), u("丙")};
        QTest::newRow("Esc") << QStringLiteral("esc") << true << false << false << all;
        QTest::newRow("popup, No") << QStringLiteral("N_clear") << false << true << true << all;
        QTest::newRow("popup, Yes") << QStringLiteral("N_clear") << true << true << true << QStringList{u("乙")};
        QTest::newRow("button, No") << QStringLiteral("BB_clear") << false << true << false << all;
        QTest::newRow("button, Yes") << QStringLiteral("BB_clear") << true << true << false << QStringList{u("乙")};
    }
    void escapeClosesAndClearingAsks()
    {
        QFETCH(QString, how);
        QFETCH(bool, yes);
        QFETCH(bool, asked);
        QFETCH(bool, open);
        QFETCH(QStringList, left);
        logRow("甲", "13800000001", "是", "2026-12-10 08:00:00");
        logRow("乙", "13800000002", "否", "2026-12-10 09:00:00");
        logRow("丙", "13800000001", "否", "2026-12-10 10:00:00");
        TFLogQry window;
        window.show();
        // The Esc case sends a key press, so the window has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Narrows the list to two of the three rows. 乙 stays in the table but out of view, and
        // clearing has to spare it.
        window.queryNumber(QStringLiteral("13800000001"));
        QCOMPARE(names(window.listModel()), (QStringList{u("丙"), u("甲")}));
        Prompt::clearHistory();
        // An answer is prepared only where a question is expected, so the Esc case leaves none
        // behind.
        if (asked)
            Prompt::setNextAnswer(yes ? Prompt::Yes : Prompt::No);
        if (how == QLatin1String("esc"))
            QTest::keyClick(window.grid(), Qt::Key_Escape);
        else if (how == QLatin1String("N_clear"))
            action(&window, "N_clear")->trigger();
        else
            clickButton(&window, "BB_clear");
        // For Esc an empty history is the proof that nothing was asked.
        QCOMPARE(Prompt::history().size(), asked ? 1 : 0);
        if (asked)
            QCOMPARE(Prompt::lastText(), u("确定要清空所有的日志吗？"));
        QCOMPARE(window.isVisible(), open);
        QCOMPARE(tableNames(QStringLiteral("SELECT CustomName FROM S_smsLog ORDER BY SmsLogID")), left);
    }

    // The export writes the rows of the current result, not the whole log.
    void exportWritesTheResult()
    {
        logRow("甲", "13800000001", "是", "2026-12-10 08:00:00");
        logRow("乙", "13800000002", "否", "2026-12-10 09:00:00");
        TFLogQry window;
        window.show();
        window.queryNumber(QStringLiteral("13800000001"));
        // The name is given without a suffix and read back as log.txt, so the chosen filter has to
        // supply the .txt.
        FileDialog::setNextFileName(m_fixture->file(QStringLiteral("log")));
        FileDialog::setNextFilter(u("文本文件(*.txt)"));
        clickButton(&window, "BB_export");
        QCOMPARE(Prompt::lastText(), u("导出完成"));
        const QString written = QString::fromUtf8(m_fixture->read(QStringLiteral("log.txt")));
        QVERIFY(written.contains(u("甲的短信")));
        // 乙 occurs in both the name and the text of its row, so this one check covers either
        // column.
        QVERIFY(!written.contains(u("乙")));
    }

    // The rights are loaded before the windows are built, and the windows are never shown, so the
    // checks see the state right after construction. The delete button serves as the counterpart:
    // it has to stay enabled under L5.
    void l5ForbidsExportAndPrint()
    {
        const int userId = Sql::scalar(QStringLiteral("SELECT MIN(User_Id) FROM S_User")).toInt();
        QVERIFY(Sql::exec(QStringLiteral("UPDATE S_User SET L5 = 1 WHERE User_Id = ?"), {userId}));
        QVERIFY(DM_ADOConn().loadUserRights(userId));
        TFLogQry log;
        TFRecieveSms inbox;
        for (QWidget *window : {static_cast<QWidget *>(&log), static_cast<QWidget *>(&inbox)}) {
            QVERIFY(!child<QPushButton>(window, "BB_export")->isEnabled());
            QVERIFY(!child<QPushButton>(window, "BB_print")->isEnabled());
            // QAction::isVisible tells whether the action is offered at all and doesn't depend on
            // its window being shown.
            QVERIFY(!action(window, "N_export")->isVisible());
            QVERIFY(child<QPushButton>(window, "BB_delete")->isEnabled());
        }
    }

    // From the customer editor: that number only, newest first; a click reads an unread row.
    void inboxOfOneCustomer()
    {
        // Three rows share the customer's number and one belongs to someone else. The button
        // counts read and unread alike, hence 3条.
        inboxRow("旧", "13900000001", "2026-12-01 08:00:00");
        inboxRow("别人", "13900000002", "2026-12-05 08:00:00");
        inboxRow("新", "13900000001", "2026-12-10 08:00:00");
        inboxRow("已读", "13900000001", "2026-12-03 08:00:00", 1);
        QStringList shown;
        QString title;
        QStringList boldBefore, boldAfter;
        // Unread rows are recognised by the bold font the model returns for their first column.
        const auto bold = [](TFRecieveSms *window) {
            QStringList out;
            for (int row = 0; row < window->listModel()->rowCount(); ++row) {
                if (window->listModel()->index(row, 0).data(Qt::FontRole).value<QFont>().bold())
                    out << names(window->listModel()).at(row);
            }
            return out;
        };
        WindowDriver<TFRecieveSms> inbox([&](TFRecieveSms *window) {
            shown = names(window->listModel());
            title = window->windowTitle();
            boldBefore = bold(window);
            const int row = int(shown.indexOf(u("旧")));
            // Stands in for a mouse click: the row is made the selected one, then the grid's
            // clicked signal is emitted by hand for the same row.
            window->grid()->selectRecordRow(row);
            emit window->grid()->clicked(window->listModel()->index(row, 1));
            // Read from the same open window, so the row has to lose its bold font without the
            // list being reopened.
            boldAfter = bold(window);
            window->close();
        });
        const int customId = addCustomer("张三", "13900000001");
        TFEditPerson editor;
        QVERIFY(editor.EditState(QString::number(customId)));
        editor.show();
        auto *received = child<QPushButton>(&editor, "SB_Recieve");
        QCOMPARE(received->text(), u("已收短信(3条)"));
        QVERIFY(received->isEnabled());
        received->click();
        // Compared without waiting: the inbox must have opened and closed again before click()
        // returned.
        QCOMPARE(inbox.seen(), 1);
        QCOMPARE(title, u("张三已收短信列表"));
        QCOMPARE(shown, (QStringList{u("新"), u("已读"), u("旧")}));
        QCOMPARE(boldBefore, (QStringList{u("新"), u("旧")}));
        QCOMPARE(boldAfter, QStringList{u("新")});
        // The click must reach the table too: 旧 is gone from the unread rows, while 别人, under
        // another number, is untouched.
        QCOMPARE(tableNames(QStringLiteral("SELECT CustomName FROM Receive_sms WHERE isRead = 0 ORDER BY sms_id")),
                 (QStringList{u("别人"), u("新")}));
    }

    void senderLookedUpAmongCustomers_data()
    {
        QTest::addColumn<int>("customers");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
    }
    void senderLookedUpAmongCustomers()
    {
        QFETCH(int, customers);
        // Present in every case, so "none" means no match rather than an empty table, and the
        // picker must not list this customer.
        addCustomer("别的号码", "13900000009");
        if (customers >= 1)
            addCustomer("张三", "13900000001");
        if (customers >= 2)
            addCustomer("张三公司", "13900000001");
        inboxRow("来者", "13900000001", "2026-12-10 08:00:00");
        TFRecieveSms window;
        window.show();
        QStringList listed;
        // Both drivers are ready in every case; which one has to be seen depends on the number of
        // matches: a message for none, the editor for one, the picker for two.
        WindowDriver<TFSearchPerson> picker([&](TFSearchPerson *search) {
            listed = names(search->listModel());
            search->reject();
        });
        QString editorTitle;
        WindowDriver<TFEditPerson> editor([&](TFEditPerson *person) {
            editorTitle = person->windowTitle() + QLatin1Char('|') + person->record().customName();
            person->close();
        });
        Prompt::clearHistory();
        // The inbox holds a single row, and the test selects nothing before triggering the action.
        action(&window, "N_customer")->trigger();
        if (customers == 0) {
            QCOMPARE(Prompt::lastText(), u("不存在该客户资料。"));
        } else if (customers == 1) {
            QCOMPARE(editor.seen(), 1);
            QCOMPARE(editorTitle, u("客户资料|张三"));
        } else {
            QCOMPARE(picker.seen(), 1);
            // Only the set of matches matters here, so the picker's own order is taken out of the
            // comparison.
            listed.sort();
            QCOMPARE(listed, (QStringList{u("张三"), u("张三公司")}));
        }
    }

    // The editor changes only a row still waiting; the outbox list shows the new text.
    void outboxTextEditor_data()
    {
        // The grid loads the row first and the state is applied after that, so in the last two
        // cases the list still offers a row that can no longer be changed.
        QTest::addColumn<QString>("state");
        QTest::newRow("waiting") << QStringLiteral("waiting");
        QTest::newRow("deleted meanwhile") << QStringLiteral("deleted");
        QTest::newRow("being sent") << QStringLiteral("journal");
    }
    void outboxTextEditor()
    {
        QFETCH(QString, state);
        const qint64 first = Sql::insert(db(), QStringLiteral("Ready_sms"),
                                         {{QStringLiteral("SmsInfo"), QStringLiteral("旧文")},
                                          {QStringLiteral("MobileNo"), QStringLiteral("13800000001")},
                                          {QStringLiteral("CustomName"), QStringLiteral("甲")}})
                                 .lastInsertId.toLongLong();
        DeviceService devices;
        devices.start(false);
        TFSmsState outbox(devices);
        outbox.refreshGrid();
        QTRY_COMPARE(outbox.DBGE_wait->recordModel()->rowCount(), 1);
        outbox.DBGE_wait->selectRecordRow(0);
        // Stands in for opening the popup menu, so the state of its entries can be checked without
        // a menu on screen.
        emit outbox.PM_wait->aboutToShow();
        QVERIFY(outbox.N_modiSms->isEnabled());

        if (state == QLatin1String("deleted"))
            QVERIFY(Sql::exec(db(), QStringLiteral("DELETE FROM Ready_sms")));
        // Claims the row as the sending side would, which makes it unavailable to the editor.
        if (state == QLatin1String("journal"))
            QVERIFY(OutboxRepository(db()).claim(first));
        QString shown;
        int result = -1;
        WindowDriver<TFEditSms> editor([&](TFEditSms *edit) {
            shown = child<QLabel>(edit, "lblName")->text() + QLatin1Char('|') + child<QLabel>(edit, "lblMobile")->text()
                    + QLatin1Char('|') + child<QPlainTextEdit>(edit, "M_sms")->toPlainText();
            child<QPlainTextEdit>(edit, "M_sms")->setPlainText(QStringLiteral("新文"));
            Prompt::clearHistory();
            clickButton(edit, "BB_save");
            // After a successful save the editor has closed itself. If it is still visible the
            // save was refused; result is noted, leaving its initial -1, and reject() closes the
            // window so that the test can go on.
            if (edit->isVisible()) {
                result = edit->result();
                edit->reject();
            }
        });
        emit outbox.DBGE_wait->doubleClicked(outbox.DBGE_wait->currentIndex());
        QCOMPARE(editor.seen(), 1);
        // The same in all three states. A deleted row is already gone from Ready_sms when the
        // editor opens, so its texts come from what the grid had loaded.
        QCOMPARE(shown, QStringLiteral("甲|13800000001|旧文"));
        if (state == QLatin1String("waiting")) {
            QCOMPARE(Prompt::lastText(), u("修改完成！"));
            // The test doesn't call refreshGrid again, so the new text has to reach the list
            // through the edit itself.
            QCOMPARE(outbox.DBGE_wait->recordModel()->value(0, QStringLiteral("SmsInfo")).toString(), QStringLiteral("新文"));
            return;
        }
        QCOMPARE(Prompt::lastText(), u("更新出错。"));
        QCOMPARE(result, int(TFEditSms::ResultCancel));
        // A refused save must not leave the new text in any waiting row, neither by changing one
        // nor by adding one.
        QCOMPARE(sqlCount(QStringLiteral("SELECT count(*) FROM Ready_sms WHERE SmsInfo = ?"), {QStringLiteral("新文")}), 0);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output is included below, after the
// definition.
QTEST_MAIN(TestSmsLogWindows)
#include "test_sms_log_windows.moc"
