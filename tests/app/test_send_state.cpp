/*
 * Tests the mail run and its status window, with real sending to a local SMTP peer and with the
 * queue in a database folder made for each test. Accounts and mails are written first, then
 * TFSendState or MailService starts the run, and the outcome is read from the window's labels and
 * log, the peer's messages and the mail tables. The run belongs to the service, so the window may
 * be hidden, deleted or not made at all. Its news reaches the window through the event loop, which
 * is why most results are waited for with QTRY checks.
 */
#include "core/Database.h"
#include "core/Sql.h"
#include "app/MainBlock.h"
#include "core/ui/Prompt.h"
#include "core/ui/TFLogin.h"
#include "core/ui/TFMainFrm.h"
#include "devices/TimingProfile.h"
#include "messaging/MailQueue.h"
#include "messaging/MailService.h"
#include "messaging/ui/MailStatusHook.h"
#include "messaging/ui/TFSendState.h"

#include "SchemaFixture.h"
#include "SmtpPeer.h"
#include "WindowDriver.h"
#include "WindowFixture.h"

#include <QLabel>
#include <QMovie>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

class TestSendState : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_folder;
    // Null until a test calls startPeer. It writes its record into m_folder, so it has to go
    // before the folder does, both here and in cleanup.
    std::unique_ptr<SmtpPeer> m_peer;

    // Starts the peer without TLS, knowing the accounts a and b with their passwords, and waits
    // until it listens. Call it before addAccount, which needs the peer's port.
    void startPeer()
    {
        m_peer = std::make_unique<SmtpPeer>(m_folder->file(QStringLiteral("record.json")),
                                            QStringList{QStringLiteral("--tls"), QStringLiteral("none"), QStringLiteral("--account"),
                                                        QStringLiteral("a:pa"), QStringLiteral("--account"), QStringLiteral("b:pb")});
        QVERIFY2(m_peer->waitUntilListening(), qPrintable(m_peer->errors()));
    }

    // Stores an account that points at the local peer. User a with password pa matches what
    // startPeer sets up; the port is read from m_peer, which must already be running.
    void addAccount(const QString &user, const QString &password)
    {
        QVERIFY(Sql::exec(QStringLiteral("INSERT INTO s_EmailSetup (EmailAddress, UserName, UserPassword, SMTPHost, PortNum, "
                                         "IsSSL, userDefField1, userDefField2, userDefField5) VALUES (?, ?, ?, ?, ?, 0, '0', '', '否')"),
                          {user + QStringLiteral("@shop.test"), user, password, QStringLiteral("127.0.0.1"), m_peer->port().toInt()}));
    }

    void queueMails(int count, const QString &attachment = {})
    {
        for (int i = 0; i < count; ++i) {
            SingleMail mail;
            mail.sendTo = QStringLiteral("c%1@customer.test").arg(i + 1);
            mail.subject = QStringLiteral("通知");
            mail.body.sendMsg = QStringLiteral("<HTML><BODY>你好</BODY></HTML>");
            mail.body.plainMsg = QStringLiteral("你好");
            if (!attachment.isEmpty())
                mail.attachments.append({attachment, QStringLiteral("附件")});
            QVERIFY(MailQueue(Database::connection()).appendSingle(mail).ok);
        }
    }

    // Splits the memo into lines. An empty log gives a list with one empty string, not an empty
    // list, and the tests compare with that.
    static QStringList log(TFSendState *window)
    {
        return child<QPlainTextEdit>(window, "cxMemo1")->toPlainText().split(QLatin1Char('\n'));
    }
    static QString text(TFSendState *window, const char *name) { return child<QLabel>(window, name)->text(); }
    // The minute timer of a pause belongs to the run, not to the window.
    static QTimer *pauseTimer(MailService &service)
    {
        // Found by its object name among the service's children. Without it the tests would go on
        // with a null pointer, so the program is stopped at once.
        auto *timer = service.findChild<QTimer *>(QStringLiteral("Timer1"));
        if (!timer)
            qFatal("no pause timer");
        return timer;
    }

private slots:
    void initTestCase()
    {
        // A pause minute is 6 s, the pause step 100 ms, a socket time-out 1 s.
        TimingProfile::setScale(0.1);
    }

    void init()
    {
        m_folder = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_folder));
    }

    void cleanup()
    {
        // A run still going is stopped and waited for first, because it uses the peer and the
        // database that the next lines take away.
        if (TFSendState *window = TFSendState::instance(); window && window->service()) {
            window->service()->stop();
            QVERIFY(window->service()->waitForRun(30000));
        }
        m_peer.reset();
        m_folder.reset();
    }

    void theWindowIsMadeHiddenBeforeTheLogin()
    {
        // Closes what init opened and drops the data module, so that MainBlock goes through its
        // own start on a folder holding the copied RovirUVU.emp and no RovirUVU.mdb.
        Database::closeAll();
        DM_ADOConn().reset();
        QVERIFY(QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), m_folder->file(QStringLiteral("RovirUVU.emp"))));
        QFile::remove(m_folder->file(QStringLiteral("RovirUVU.mdb")));
        bool existedAtLogin = false;
        MainBlock block({QStringLiteral("tavoli")});
        // The state before the login can only be seen while the login is open, so the driver notes
        // it there and the test checks it after start() has returned.
        WindowDriver<TFLogin> driver([&existedAtLogin](TFLogin *login) {
            existedAtLogin = TFSendState::instance() && !TFSendState::instance()->isVisible();
            clickButton(login, "BB_OK");
        });
        QVERIFY(block.start());
        QVERIFY(existedAtLogin);
        QCOMPARE(block.sendWindow(), TFSendState::instance());
        QVERIFY(!block.sendWindow()->isVisible());
    }

    void designAndDetails()
    {
        MailService service;
        TFSendState window(&service);
        // Making the window is enough to register it as the instance; nothing has been shown yet.
        QCOMPARE(TFSendState::instance(), &window);
        QCOMPARE(window.windowTitle(), QStringLiteral("发送邮件状态"));
        QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(window.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(text(&window, "STPromptTitle"), QStringLiteral("正在连接到SMTP服务器"));
        QCOMPARE(text(&window, "STPromptResult"), QStringLiteral("连接中..."));
        QCOMPARE(child<QPushButton>(&window, "btnHide")->text(), QStringLiteral("隐藏(&H)"));
        QCOMPARE(child<QPushButton>(&window, "btnStart")->text(), QStringLiteral("开始(&B)"));
        QCOMPARE(child<QPushButton>(&window, "btnStop")->text(), QStringLiteral("停止(&S)  ■"));
        // The timer exists as soon as the service does, but it stands still until a run pauses.
        QCOMPARE(pauseTimer(service)->isActive(), false);
        QMovie *movie = child<QLabel>(&window, "Animate1")->movie();
        QVERIFY(movie && movie->isValid());
        QCOMPARE(movie->frameCount(), 6);
        // It plays only while it can be seen.
        QCOMPARE(movie->state(), QMovie::NotRunning);
        window.show();
        QCOMPARE(movie->state(), QMovie::Running);
        window.hide();
        QCOMPARE(movie->state(), QMovie::NotRunning);

        auto *detail = child<QPushButton>(&window, "btnDetail");
        QCOMPARE(detail->text(), QStringLiteral("详细信息(&D)》"));
        QCOMPARE(window.height(), 179);
        // The button switches between two fixed heights, 179 and 394, so the details take up 215;
        // the arrows in its text change sides with it.
        clickButton(&window, "btnDetail");
        QCOMPARE(detail->text(), QStringLiteral("《详细信息(&D)"));
        QCOMPARE(window.height(), 394);
        clickButton(&window, "btnDetail");
        QCOMPARE(window.height(), 179);

        window.show();
        clickButton(&window, "btnHide");
        QVERIFY(!window.isVisible());
        // Idle, the close box only hides it.
        window.show();
        // close() returns true when the window accepts it. The object lives on, as the instance
        // check below shows, so it can be shown again.
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
        QCOMPARE(TFSendState::instance(), &window);
    }

    void aMissingFileStopsTheStart_data()
    {
        QTest::addColumn<bool>("picture");
        QTest::addColumn<QString>("message");
        QTest::newRow("picture") << true << QStringLiteral("邮件中包含图片，但无法找到它，请检查：\n");
        QTest::newRow("attachment") << false << QStringLiteral("邮件中包含附件，但无法找到它，请检查：\n");
    }
    void aMissingFileStopsTheStart()
    {
        QFETCH(bool, picture);
        QFETCH(QString, message);
        // A path in the test's folder where no file is ever made.
        const QString gone = m_folder->file(QStringLiteral("gone.jpg"));
        if (picture) {
            SingleMail mail;
            mail.sendTo = QStringLiteral("c@customer.test");
            // An embedded picture carries a content id next to its path and has its own message,
            // so the two kinds of missing file are told apart.
            mail.pictures.append({gone, QStringLiteral("<p@host>")});
            QVERIFY(MailQueue(Database::connection()).appendSingle(mail).ok);
        } else {
            queueMails(1, gone);
        }
        MailService service;
        TFSendState window(&service);
        // The files are checked before the run begins, so neither a peer nor an account is needed
        // here. The window still comes up, the prompt names the path, and nothing is logged.
        window.startSend();
        QVERIFY(window.isVisible());
        QCOMPARE(Prompt::lastText(), message + gone);
        QVERIFY(!service.isRunning());
        QCOMPARE(log(&window), QStringList{QString()});
    }

    void aPauseEndsByStartOrStopOrTheMinutes_data()
    {
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("ending"); // "start", "stop" or "timer"
        // With the time scale of 0.1 a pause of 5 minutes lasts 30 seconds, long enough for the
        // button to end it first. The timer row uses 1 minute, which passes in 6 seconds.
        QTest::newRow("start button") << QStringLiteral("5") << QStringLiteral("start");
        QTest::newRow("stop button") << QStringLiteral("5") << QStringLiteral("stop");
        QTest::newRow("the minute passes") << QStringLiteral("1") << QStringLiteral("timer");
    }
    void aPauseEndsByStartOrStopOrTheMinutes()
    {
        QFETCH(QString, minutes);
        QFETCH(QString, ending);
        startPeer();
        addAccount(QStringLiteral("a"), QStringLiteral("pa"));
        addAccount(QStringLiteral("b"), QStringLiteral("pb"));
        // StrDef2 is the number of mails before a pause and StrDef3 its length in minutes. With 3
        // and five mails queued, the run pauses once, with two mails left.
        QVERIFY(Sql::exec(QStringLiteral("UPDATE s_companyName SET StrDef2 = '3', StrDef3 = ?"), {minutes}));
        queueMails(5);

        MailService service;
        TFSendState window(&service);
        // Counts the minutes that pass: one when the timer ends the pause, none when a button
        // does.
        QSignalSpy ticks(pauseTimer(service), &QTimer::timeout);
        window.startSend();
        // Compared to the letter, count included: with StrDef2 at 3 the line reads 4封, while the
        // peer holds three messages at that point.
        const QString pauseLine = QStringLiteral("已发送邮件4封，暂停%1分钟后重新开始发送。").arg(minutes);
        QTRY_VERIFY_WITH_TIMEOUT(log(&window).contains(pauseLine), Patience::ms(30000));
        QCOMPARE(m_peer->messageUsers(), (QStringList{QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("a")}));
        QCOMPARE(text(&window, "STPromptTitle"), QStringLiteral("暂停%1分钟后重新开始发送。").arg(minutes));
        QCOMPARE(text(&window, "STPromptResult"), QStringLiteral("暂停中..."));
        QCOMPARE(text(&window, "StatusBar1Panel0"), pauseLine);
        QVERIFY(pauseTimer(service)->isActive());
        QVERIFY(child<QPushButton>(&window, "btnStart")->isEnabled());
        QVERIFY(child<QPushButton>(&window, "btnStop")->isEnabled());

        // No close while the run goes on.
        Prompt::clearHistory();
        QVERIFY(!window.close());
        QCOMPARE(Prompt::lastText(), QStringLiteral("请先停止发送邮件。"));
        QVERIFY(window.isVisible());

        if (ending == QLatin1String("start")) {
            // During a pause the button does more than startSend, which only logs this line and
            // lets the pause go on; see aSecondStartDuringARunOnlySaysSo.
            clickButton(&window, "btnStart");
            QVERIFY(log(&window).contains(QStringLiteral("正在发送！")));
        } else if (ending == QLatin1String("stop")) {
            clickButton(&window, "btnStop");
            // Disabled as soon as it is pressed, while the run may still be winding down.
            QVERIFY(!child<QPushButton>(&window, "btnStop")->isEnabled());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!service.isRunning(), Patience::ms(60000));
        QVERIFY(service.waitForRun(10000));
        // The run may be over before its last signals are handled, so the timer, the status line
        // and the buttons are waited for from here on.
        QTRY_VERIFY(!pauseTimer(service)->isActive());
        QTRY_COMPARE(text(&window, "StatusBar1Panel0"), QString());
        QCOMPARE(ticks.count(), ending == QLatin1String("timer") ? 1 : 0);
        if (ending == QLatin1String("stop")) {
            QTRY_COMPARE(log(&window).last(), QStringLiteral("发送终止。"));
            // The two mails behind the pause are not sent after a stop.
            QCOMPARE(m_peer->messages().size(), 3);
        } else {
            // After the pause the next account goes on.
            QCOMPARE(m_peer->messageUsers(),
                     (QStringList{QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("b")}));
            QTRY_COMPARE(log(&window).last(), QStringLiteral("发送完成。"));
            QTRY_COMPARE(text(&window, "STPromptTitle"), QStringLiteral("共成功发送5封邮件。"));
        }
        QTRY_VERIFY(child<QPushButton>(&window, "btnStart")->isEnabled());
        QTRY_VERIFY(!child<QPushButton>(&window, "btnStop")->isEnabled());
        QVERIFY(window.close());
    }

    void theEndOfARunReachesTheMainWindow()
    {
        startPeer();
        addAccount(QStringLiteral("a"), QStringLiteral("pa"));
        // Queued before the main window is shown, because it reads its counters at that moment and
        // would otherwise start from 0.
        queueMails(2);
        TFMainFrm main;
        main.show(); // the counters are read when the dashboard is first seen
        QCOMPARE(main.lblWaitEmail->text(), QStringLiteral("待发邮件(2)"));
        MailService service;
        // Ties the service to the main window directly, so the closing text and the counter do not
        // pass through TFSendState.
        MailStatusHook::follow(&service, &main);
        TFSendState window(&service);
        window.startSend();
        QTRY_VERIFY_WITH_TIMEOUT(!service.isRunning(), Patience::ms(60000));
        QTRY_COMPARE(child<QLabel>(&main, "SB_MainPanel0")->text(), QStringLiteral("发送结束。"));
        QTRY_COMPARE(main.lblWaitEmail->text(), QStringLiteral("待发邮件(0)"));
        QCOMPARE(m_peer->messages().size(), 2);
    }

    void aRunThatFindsNothingLeavesTheWindowClosable_data()
    {
        QTest::addColumn<bool>("account");
        QTest::addColumn<QString>("result");
        // Each row leaves out exactly one thing: the first has a mail but no account, the second
        // an account but no mail.
        QTest::newRow("no account") << false << QStringLiteral("连接失败");
        QTest::newRow("no mail") << true << QStringLiteral("没有需要发送的邮件");
    }
    void aRunThatFindsNothingLeavesTheWindowClosable()
    {
        QFETCH(bool, account);
        QFETCH(QString, result);
        startPeer();
        if (account)
            addAccount(QStringLiteral("a"), QStringLiteral("pa"));
        else
            queueMails(1);
        MailService service;
        TFSendState window(&service);
        window.startSend();
        // Either way the run starts and ends by itself; the label then says which of the two was
        // missing.
        QTRY_COMPARE_WITH_TIMEOUT(text(&window, "STPromptResult"), result, Patience::ms(30000));
        QTRY_VERIFY(!service.isRunning());
        // The error state opens the details; it comes queued behind the result, so wait for it.
        QTRY_COMPARE(window.height(), 394);
        QTRY_VERIFY(child<QLabel>(&window, "Image1")->isVisible());
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());
    }

    void aSecondStartDuringARunOnlySaysSo()
    {
        startPeer();
        addAccount(QStringLiteral("a"), QStringLiteral("pa"));
        // A pause after the first mail for 5 minutes, 30 seconds at this scale, holds the run
        // still while startSend is called again.
        QVERIFY(Sql::exec(QStringLiteral("UPDATE s_companyName SET StrDef2 = '1', StrDef3 = '5'")));
        queueMails(2);
        MailService service;
        TFSendState window(&service);
        window.startSend();
        QTRY_VERIFY_WITH_TIMEOUT(log(&window).contains(QStringLiteral("已发送邮件2封，暂停5分钟后重新开始发送。")), Patience::ms(30000));
        window.startSend();
        QCOMPARE(log(&window).last(), QStringLiteral("正在发送！"));
        // startSend alone does not end the pause (the timer starts on the pause's own signal).
        QTRY_VERIFY(pauseTimer(service)->isActive());
        clickButton(&window, "btnStop");
        QTRY_VERIFY_WITH_TIMEOUT(!service.isRunning(), Patience::ms(30000));
        // One of the two mails went out before the pause; the second start sent nothing and the
        // stop came before the other.
        QCOMPARE(m_peer->messages().size(), 1);
    }

    void theRunGoesOnWithoutTheWindow_data()
    {
        QTest::addColumn<QString>("window"); // "none", "hidden" or "deleted"
        QTest::addColumn<bool>("pause");
        QTest::newRow("never made") << QStringLiteral("none") << false;
        QTest::newRow("hidden at the start") << QStringLiteral("hidden") << false;
        QTest::newRow("deleted at the start") << QStringLiteral("deleted") << false;
        // The minutes of a pause are counted with no window to count them.
        QTest::newRow("a pause with no window") << QStringLiteral("none") << true;
    }
    // Shows that sending and the counting of pause minutes need the service alone, whatever
    // becomes of the window.
    void theRunGoesOnWithoutTheWindow()
    {
        QFETCH(QString, window);
        QFETCH(bool, pause);
        startPeer();
        addAccount(QStringLiteral("a"), QStringLiteral("pa"));
        if (pause)
            QVERIFY(Sql::exec(QStringLiteral("UPDATE s_companyName SET StrDef2 = '1', StrDef3 = '1'")));
        queueMails(3);

        MailService service;
        // Both spies are in place before the start, so an early signal cannot be missed.
        QSignalSpy finished(&service, &MailService::runFinished);
        QSignalSpy pauseMinutes(&service, &MailService::pauseMinutePassed);
        if (window == QLatin1String("none")) {
            QCOMPARE(service.start().outcome, MailService::Start::Started);
        } else {
            // Made on the heap so that it can be deleted in the middle of the run.
            auto *view = new TFSendState(&service);
            view->startSend();
            QVERIFY(view->isVisible());
            QVERIFY(service.isRunning());
            if (window == QLatin1String("hidden")) {
                clickButton(view, "btnHide");
                QVERIFY(!view->isVisible());
            } else {
                // Deleted while the service is running: the run must neither stop nor reach for
                // the window afterwards.
                delete view;
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, Patience::ms(90000));
        QCOMPARE(m_peer->messages().size(), 3);
        // A sent mail leaves the waiting table and gets a row in the result table, so 0 and 3
        // together show that none was lost or handled twice.
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM S_EmailWait")).toInt(), 0);
        QCOMPARE(Sql::scalar(QStringLiteral("SELECT count(*) FROM S_EmailResult")).toInt(), 3);
        if (pause)
            QVERIFY(pauseMinutes.count() >= 1);
        // runFinished can arrive a little before the run has fully ended, and the service is
        // destroyed at the end of this test.
        QVERIFY(service.waitForRun(10000));
        if (window != QLatin1String("hidden"))
            QCOMPARE(TFSendState::instance(), nullptr);
        // Removes the hidden window while its service still exists. In the other cases the
        // instance is null, and deleting null does nothing.
        delete TFSendState::instance();
    }
};

// As the class with Q_OBJECT stands in this .cpp file, its moc output has to be included below.
QTEST_MAIN(TestSendState)
#include "test_send_state.moc"
