/*
 * Drives the waiting-mail and sent-mail list windows against a test database and checks both what
 * they show and what they leave in the tables. Each test queues mails through MailQueue, opens a
 * list, triggers actions by object name, and compares labels, grid cells, window titles and row
 * counts. Prompt answers are set before the action that asks, and a WindowDriver is created before
 * the step that opens a second window. Addresses handed to the desktop are read back from
 * ShellOpen's record.
 */
#include "core/Database.h"
#include "core/Sql.h"
#include "core/ui/Prompt.h"
#include "core/ui/ShellOpen.h"
#include "core/ui/TfrmShowProgress.h"
#include "messaging/MailJournal.h"
#include "messaging/MailQueue.h"
#include "messaging/ui/TFAlreadyEmail.h"
#include "messaging/ui/TFNewEmail.h"
#include "messaging/ui/TFWaitEmail.h"

#include "SchemaFixture.h"
#include "WindowDriver.h"
#include "WindowFixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSqlRecord>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Fetches the connection at each call instead of keeping a handle, so nothing is carried over from
// one test's data module to the next.
QSqlDatabase db()
{
    return Database::connection();
}

// Returns the new row's key, which the tests pass to queueMail as customId or to QueryEmail as the
// filter.
int customer(const QString &name)
{
    return Sql::insert(db(), QStringLiteral("S_CustomInfo"), {{QStringLiteral("CustomName"), name}}).lastInsertId.toInt();
}

// The table name is put into the statement as text because SQL cannot bind an identifier, so pass
// only fixed names from the tests.
int rows(const char *table)
{
    return Sql::value(db(), QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).value().toInt();
}

// A missing or disabled action fails the test with the action's name as the message. QVERIFY2
// returns from this helper only, so the calling test runs on to its next line.
void trigger(QWidget *window, const char *action)
{
    auto *found = window->findChild<QAction *>(QString::fromLatin1(action));
    QVERIFY2(found && found->isEnabled(), action);
    found->trigger();
}

} // namespace

// QtTest runs each private slot except init and cleanup as a test, with those two around it. The
// tests therefore share no rows and can run in any order.
class TestMailListWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_folder;

    // A mail with a copy, an attachment and a body to the customer.
    int queueMail(const QString &to, const QString &subject, const QVariant &customId = {})
    {
        GroupMail mail;
        mail.subject = subject;
        mail.body = {QStringLiteral("<p>正文 ") + subject + QStringLiteral("</p>"), QStringLiteral("<p>x</p>"), QStringLiteral("x"),
                     QStringLiteral("<p>x</p>")};
        mail.attachments = {{m_folder->file(QStringLiteral("报价.xls")), QStringLiteral("报价.xls")}};
        mail.recipients = {{customId, to, {}, {}, {}, {}}};
        // The result is the serialNo that S_EmailBody is looked up by, not the EmailWaitID that
        // recordSentMail takes; queueIds supplies the latter.
        return MailQueue(db()).appendGroup(mail).serialNo;
    }

    // Sorted by key, so the tests can treat position in the list as queueing order: ids[2] stands
    // for the third mail queued.
    static QList<int> queueIds()
    {
        QList<int> ids;
        for (const QSqlRecord &row : Sql::rows(db(), QStringLiteral("SELECT EmailWaitID FROM S_EmailWait ORDER BY EmailWaitID")))
            ids.append(row.value(0).toInt());
        return ids;
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_folder));
        ShellOpen::setRecording(true);
        ShellOpen::clear();
    }

    void cleanup()
    {
        ShellOpen::clear();
        m_folder.reset();
    }

    void theWaitingListPreviewsTheCurrentMail()
    {
        queueMail(QStringLiteral("a@x.cn"), QStringLiteral("甲"), customer(QStringLiteral("张三")));
        // There is no WHERE clause, so this has to run before the second mail is appended. That
        // leaves the copy address on the first mail alone, and the second can show a preview
        // without one.
        QVERIFY(Sql::exec(db(), QStringLiteral("UPDATE S_EmailWait SET CCList = 'cc@x.cn'")).ok);
        SingleMail plain;
        plain.sendTo = QStringLiteral("b@x.cn");
        plain.subject = QStringLiteral("乙");
        QVERIFY(MailQueue(db()).appendSingle(plain).ok);

        TFWaitEmail list;
        list.show();
        QCOMPARE(list.windowTitle(), QStringLiteral("待发邮件列表(2)"));
        QCOMPARE(child<QLabel>(&list, "cxlbSentTo")->text(), QStringLiteral("a@x.cn  抄送：cc@x.cn"));
        QCOMPARE(child<QLabel>(&list, "cxlbSubject")->text(), QStringLiteral("甲"));
        QVERIFY(child<QTextBrowser>(&list, "WebBrowser1")->toPlainText().contains(QStringLiteral("正文 甲")));
        auto *attach = child<QToolButton>(&list, "SB_Attach");
        QVERIFY(attach->isVisible());
        auto *grid = child<QAbstractItemView>(&list, "DBGE_list");
        // The mail was queued with the customer's key only; column 5 shows the name that belongs
        // to it.
        QCOMPARE(grid->model()->index(0, 5).data().toString(), QStringLiteral("张三"));

        // The attachment opens with the desktop's program.
        clickButton(&list, "SB_Attach");
        auto *menu = child<QMenu>(&list, "pmAttach");
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("报价.xls"));
        menu->actions().first()->trigger();
        menu->hide();
        QCOMPARE(ShellOpen::opened(), QList<QUrl>{QUrl::fromLocalFile(m_folder->file(QStringLiteral("报价.xls")))});

        // A link in a mail opens only as a web address: a file or a program's scheme starts nothing.
        ShellOpen::clear();
        auto *body = child<QTextBrowser>(&list, "WebBrowser1");
        emit body->anchorClicked(QUrl(QStringLiteral("file:///usr/bin/xterm")));
        QCOMPARE(Prompt::lastText(), QStringLiteral("邮件中的地址“file:///usr/bin/xterm”不是以http或https开头的网址，不能打开。"));
        emit body->anchorClicked(QUrl(QStringLiteral("https://shop.example.cn/a")));
        QCOMPARE(ShellOpen::opened(), QList<QUrl>{QUrl(QStringLiteral("https://shop.example.cn/a"))});

        // The second mail has no copy, attachment or text, so moving to it shows that the preview
        // drops what the first mail left there.
        grid->setCurrentIndex(grid->model()->index(1, 1));
        QCOMPARE(child<QLabel>(&list, "cxlbSentTo")->text(), QStringLiteral("b@x.cn"));
        QVERIFY(!attach->isVisible());
        QVERIFY(child<QPlainTextEdit>(&list, "cxMemo1")->toPlainText().isEmpty());
    }

    // A double click opens the waiting mail for editing and the sent one for reading.
    void doubleClickOpensTheMailInTheComposer()
    {
        SingleMail plain;
        plain.sendTo = QStringLiteral("b@x.cn");
        plain.subject = QStringLiteral("乙");
        QVERIFY(MailQueue(db()).appendSingle(plain).ok);
        TFWaitEmail list;
        list.show();
        auto *grid = child<QAbstractItemView>(&list, "DBGE_list");
        grid->setCurrentIndex(grid->model()->index(0, 1));
        QString subject;
        // The composer opens and closes within the doubleClicked emit, so the driver must exist
        // beforehand. Its callback reads the subject while the window is alive, then rejects it;
        // the title count of 1 afterwards shows the mail is still queued.
        WindowDriver<TFNewEmail> composer([&](TFNewEmail *window) {
            // Reading the text through the property avoids tying the test to the widget's class.
            subject = window->findChild<QWidget *>(QStringLiteral("msgSubject"))->property("plainText").toString();
            window->reject();
        });
        emit grid->doubleClicked(grid->currentIndex());
        QCOMPARE(composer.seen(), 1);
        QCOMPARE(subject, QStringLiteral("乙"));
        QCOMPARE(list.windowTitle(), QStringLiteral("待发邮件列表(1)"));
    }

    void deletingSelectedWaitingMailsShowsProgress()
    {
        for (int i = 0; i < 4; ++i)
            queueMail(QStringLiteral("c%1@x.cn").arg(i), QString::number(i));
        const QList<int> ids = queueIds();
        TFWaitEmail list;
        list.show();
        auto *grid = child<QAbstractItemView>(&list, "DBGE_list");
        // Select adds to the selection the list opened with, where ClearAndSelect would drop row
        // 0. With four mails, rows 0, 1 and 3 end up selected and only ids[2] survives the
        // deletion.
        grid->selectionModel()->select(grid->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        grid->selectionModel()->select(grid->model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);

        // Answering No must leave the queue whole. The selection is not made again, so the second
        // trigger works on the same rows.
        Prompt::setNextAnswer(Prompt::No);
        trigger(&list, "N_del");
        QCOMPARE(queueIds(), ids);

        Prompt::setNextAnswer(Prompt::Yes);
        int shownProgress = 0;
        WindowDriver<TfrmShowProgress> progress([&shownProgress](TfrmShowProgress *window) {
            ++shownProgress;
            QCOMPARE(child<QLabel>(window, "STtitle")->text(), QStringLiteral("正在删除待发邮件，请稍候......"));
        });
        trigger(&list, "N_del");
        QCOMPARE(Prompt::lastText(), QStringLiteral("选定的邮件还没有发送，确定要删除吗？"));
        // Row 0, selected as the list opened, and rows 1 and 3 went.
        QCOMPARE(queueIds(), QList<int>{ids[2]});
        QCOMPARE(list.windowTitle(), QStringLiteral("待发邮件列表(1)"));
        list.close();
        // A plain QDialog gives Rejected when closed; after a deletion this list gives Accepted.
        QCOMPARE(list.result(), int(QDialog::Accepted));
    }

    void clearingTheQueueKeepsWhatTheSentListShows()
    {
        const int sentSerial = queueMail(QStringLiteral("a@x.cn"), QStringLiteral("甲"));
        QVERIFY(MailQueue(db()).recordSentMail(queueIds().first(), QStringLiteral("成功")));
        queueMail(QStringLiteral("b@x.cn"), QStringLiteral("乙"));
        TFWaitEmail list;
        list.show();
        Prompt::setNextAnswer(Prompt::Yes);
        trigger(&list, "N_clear");
        QCOMPARE(Prompt::lastText(), QStringLiteral("邮件还没有发送，确定要全部删除吗？"));
        QCOMPARE(rows("S_EmailWait"), 0);
        // Two bodies were stored. This finds the sent mail's body by its serial number, and the
        // total of 1 below shows that the waiting mail's body went with the queue.
        QCOMPARE(Sql::value(db(), QStringLiteral("SELECT count(*) FROM S_EmailBody WHERE serialNo = ?"), {sentSerial}).value().toInt(), 1);
        QCOMPARE(rows("S_EmailBody"), 1);
        QCOMPARE(list.windowTitle(), QStringLiteral("待发邮件列表(0)"));
        QVERIFY(child<QLabel>(&list, "cxlbSentTo")->text().isEmpty());
        QVERIFY(!list.findChild<QAction *>(QStringLiteral("N_del"))->isEnabled());
        QVERIFY(!list.findChild<QAction *>(QStringLiteral("N_clear"))->isEnabled());
    }

    void theSentListOfOneCustomer()
    {
        const int a = customer(QStringLiteral("张三"));
        const int b = customer(QStringLiteral("李四"));
        queueMail(QStringLiteral("a@x.cn"), QStringLiteral("给张三"), a);
        queueMail(QStringLiteral("b@x.cn"), QStringLiteral("给李四"), b);
        // queueIds is evaluated once, before the loop starts, so recording a mail as sent cannot
        // disturb the iteration.
        for (const int id : queueIds())
            QVERIFY(MailQueue(db()).recordSentMail(id, QStringLiteral("成功")));
        // Both mails were recorded as successful; turning only this customer's result into a
        // failure gives the red row checked below.
        QVERIFY(Sql::exec(db(), QStringLiteral("UPDATE S_EmailResult SET isOk = '失败' WHERE customId = ?"), {b}).ok);

        TFAlreadyEmail list;
        QCOMPARE(list.windowTitle(), QStringLiteral("已发邮件列表(2)"));
        // The list already counts both mails when constructed. The filter is set before show, and
        // the title of 1 afterwards proves that showing the window does not bring back the full
        // list.
        list.QueryEmail(b);
        list.show();
        QCOMPARE(list.windowTitle(), QStringLiteral("已发邮件列表(1)"));
        auto *grid = child<QAbstractItemView>(&list, "DBGE_list");
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(grid->model()->index(0, 4).data().toString(), QStringLiteral("李四"));
        QCOMPARE(grid->model()->index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        QCOMPARE(child<QLabel>(&list, "cxlbSubject")->text(), QStringLiteral("给李四"));
        QVERIFY(child<QTextBrowser>(&list, "WebBrowser1")->toPlainText().contains(QStringLiteral("正文 给李四")));
    }

    void aMailOfUnknownResultIsDrawnInRed()
    {
        queueMail(QStringLiteral("a@x.cn"), QStringLiteral("甲"));
        queueMail(QStringLiteral("b@x.cn"), QStringLiteral("乙"));
        const QList<int> ids = queueIds();
        QVERIFY(MailQueue(db()).recordSentMail(ids.at(0), QStringLiteral("成功")));
        // The journal entry is in the submitted state and carries the same station that
        // recordUnknownResult receives below.
        QVERIFY(Sql::insert(db(), QStringLiteral("Mail_journal"),
                            {{QStringLiteral("EmailWaitID"), ids.at(1)},
                             {QStringLiteral("JournalState"), MailJournal::submittedState()},
                             {QStringLiteral("Station"), MailJournal::thisStation()}}));
        QVERIFY(MailQueue(db()).recordUnknownResult(ids.at(1), MailJournal::thisStation()));

        TFAlreadyEmail list;
        list.openList();
        list.show();
        auto *grid = child<QAbstractItemView>(&list, "DBGE_list");
        QCOMPARE(grid->model()->rowCount(), 2);
        for (int row = 0; row < 2; ++row) {
            const QModelIndex to = grid->model()->index(row, 1);
            // The row is recognised by its address, so the test does not depend on how the list
            // sorts.
            const bool unknown = to.data().toString() == QLatin1String("b@x.cn");
            QCOMPARE(grid->model()->index(row, 6).data().toString(),
                     unknown ? MailQueue::unknownResultText() : QStringLiteral("成功"));
            // Compares two truth values, so it checks both directions: the unknown mail must be
            // red and the successful one must not be.
            QCOMPARE(to.data(Qt::ForegroundRole).value<QColor>() == QColor(Qt::red), unknown);
        }
    }

    void clearingTheSentListIsRefusedWhileMailsWait()
    {
        queueMail(QStringLiteral("a@x.cn"), QStringLiteral("甲"));
        QVERIFY(MailQueue(db()).recordSentMail(queueIds().first(), QStringLiteral("成功")));
        queueMail(QStringLiteral("b@x.cn"), QStringLiteral("乙"));

        TFAlreadyEmail list;
        list.show();
        // Yes is ready as the answer, yet the sent row must stay: one waiting mail is enough to
        // refuse the clearing.
        Prompt::setNextAnswer(Prompt::Yes);
        trigger(&list, "N_clear");
        QCOMPARE(Prompt::lastText(), QStringLiteral("待发邮件列表有记录，不能清空！"));
        QCOMPARE(rows("S_EmailResult"), 1);

        Prompt::setNextAnswer(Prompt::Yes);
        // Deleting a single sent mail is allowed while others wait. No row is chosen here, so the
        // action works on the one the list opened with.
        trigger(&list, "N_del");
        QCOMPARE(Prompt::history().at(Prompt::history().size() - 1).text, QStringLiteral("确定要删除该邮件吗？"));
        QCOMPARE(rows("S_EmailResult"), 0);
        QCOMPARE(list.windowTitle(), QStringLiteral("已发邮件列表(0)"));
        // The waiting mail keeps its body.
        QCOMPARE(rows("S_EmailBody"), 1);
    }
};

// Supplies main with an application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestMailListWindows)
#include "test_mail_list_windows.moc"
