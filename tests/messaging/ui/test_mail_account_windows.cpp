/*
 * Drives the mail account editor and the account list through their own widgets and checks what
 * reaches the prompts, the database and the certificate pins. Each test works on a new
 * WindowFixture; tests that need a server start an SmtpPeer in it and type the peer's port into
 * the editor. Fields are filled by object name, buttons are clicked, and the outcome is read from
 * Prompt::history, s_EmailSetup or SmtpTrust. Answers to questions must be queued before the click
 * that raises them. One server certificate is made at the start and shared by the TLS tests.
 */
#include "core/AppIdentity.h"
#include "core/Database.h"
#include "core/Sql.h"
#include "core/ui/Prompt.h"
#include "devices/TimingProfile.h"
#include "messaging/MailAccounts.h"
#include "messaging/MailQueue.h"
#include "messaging/MailSender.h"
#include "messaging/SmtpSession.h"
#include "messaging/AccountTest.h"
#include "messaging/SmtpTrust.h"
#include "messaging/ui/TFEmailSetup.h"
#include "messaging/ui/TFManEmailAcount.h"

#include "SchemaFixture.h"
#include "SmtpPeer.h"
#include "WindowDriver.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QSqlRecord>
#include <QSslCertificate>
#include <QSslError>
#include <QtTest>

#include <memory>

namespace {

// Must stay the address the test certificate is issued for, and it is also the host part under
// which pins are set and looked up.
const QString host = QStringLiteral("127.0.0.1");

// The certificate of a PEM file in DER, as the session presents and pins it.
QByteArray readCertificate(const QString &path)
{
    const auto certificates = QSslCertificate::fromPath(path);
    // fromPath gives an empty list for a missing or unreadable file, and first() may not be called
    // on an empty list.
    return certificates.isEmpty() ? QByteArray() : certificates.first().toDer();
}

QByteArray readPem(const QString &path)
{
    QFile pem(path);
    // The file's text goes out undecoded, since setExtraCaCertificates is handed PEM here while
    // the pins work on DER. A file that can't be opened gives an empty array.
    return pem.open(QIODevice::ReadOnly) ? pem.readAll() : QByteArray();
}

QStringList shownTexts()
{
    // Keeps the order in which the boxes came up, so comparing with a list checks their number and
    // sequence as well as their wording.
    QStringList out;
    for (const Prompt::Shown &shown : Prompt::history())
        out << shown.text;
    return out;
}

int accountRows()
{
    // count(*) yields one row even for an empty table, so an editor that saved nothing gives 0.
    return Sql::value(Database::connection(), QStringLiteral("SELECT count(*) FROM s_EmailSetup")).value().toInt();
}

} // namespace

class TestMailAccountWindows : public QObject
{
    Q_OBJECT

    QTemporaryDir m_certificates;
    // Declared before m_peer, so member destruction also ends the peer first; its record file lies
    // in this folder.
    std::unique_ptr<WindowFixture> m_folder;
    std::unique_ptr<SmtpPeer> m_peer;

    QString certificateFile(const QString &name) const { return m_certificates.filePath(name); }

    // Starts a peer that knows the login shop / secret. The entries in more go behind the standard
    // arguments, such as "--no-auth" for a server without a login. Call it before fillForPeer,
    // because the port is read from the running peer.
    void startPeer(const QString &tls, const QStringList &more = {})
    {
        QStringList arguments = QStringList{QStringLiteral("--tls"), tls, QStringLiteral("--user"), QStringLiteral("shop"),
                                            QStringLiteral("--password"), QStringLiteral("secret")}
            + more;
        // Only a peer that speaks TLS gets a certificate and key; both come from the "server" pair
        // made in initTestCase.
        if (tls != QLatin1String("none"))
            arguments << QStringLiteral("--cert") << certificateFile(QStringLiteral("server.pem")) << QStringLiteral("--key")
                      << certificateFile(QStringLiteral("server.key"));
        m_peer = std::make_unique<SmtpPeer>(m_folder->file(QStringLiteral("record.json")), arguments);
        QVERIFY2(m_peer->waitUntilListening(), qPrintable(m_peer->errors()));
    }

    // The editor's fields for an account on the peer; the user name is the part before "@".
    static void fillForPeer(TFEmailSetup *editor, const QString &port, const QString &password, bool ssl)
    {
        // IsAuthor is left alone here, so a new account keeps its ticked login box unless the test
        // unticks it afterwards.
        child<QLineEdit>(editor, "EmailAddress")->setText(QStringLiteral("shop@shop.test"));
        child<QLineEdit>(editor, "UserName")->setText(QStringLiteral("shop"));
        child<QLineEdit>(editor, "UserPassword")->setText(password);
        child<QLineEdit>(editor, "SMTPHost")->setText(host);
        child<QLineEdit>(editor, "PortNum")->setText(port);
        child<QCheckBox>(editor, "IsSSL")->setChecked(ssl);
    }

    // Clicks the test button and waits for the outcome. The test has to be running as soon as the
    // click returns, so the fields must already pass the editor's checks: with an empty password
    // and a ticked login box it would not start. Any answer to a trust question must be set before
    // this call, because the question comes up during the wait.
    static void runTest(TFEmailSetup *editor)
    {
        auto *test = child<QPushButton>(editor, "BB_test");
        clickButton(editor, "BB_test");
        QVERIFY(editor->isTesting());
        QVERIFY(!test->isEnabled());
        // The button being enabled again marks the end. QTRY handles events while it polls, which
        // lets the running test report back to the editor.
        QTRY_VERIFY_WITH_TIMEOUT(test->isEnabled(), Patience::ms(30000));
        QVERIFY(!editor->isTesting());
    }

    // Works on a copy because save writes the new row's id into the account it is given. Failure
    // goes through qFatal, since QVERIFY contains a plain return and can't be used in a function
    // that returns a value.
    int saveAccount(const MailAccount &fields)
    {
        MailAccount account = fields;
        if (!MailAccounts::save(Database::connection(), account).ok)
            qFatal("account not saved");
        return account.id;
    }

    // Leaves one mail with an HTML and a plain body in the waiting table, where the next
    // sendingRun finds it.
    static void queueMail()
    {
        SingleMail mail;
        mail.sendTo = QStringLiteral("c1@customer.test");
        mail.subject = QStringLiteral("通知");
        mail.body.sendMsg = QStringLiteral("<HTML><BODY>你好</BODY></HTML>");
        mail.body.plainMsg = QStringLiteral("你好");
        QVERIFY(MailQueue(Database::connection()).appendSingle(mail).ok);
    }

    // One sending run and its last title.
    static void sendingRun(QString *title = nullptr)
    {
        MailSender sender;
        bool finished = false;
        // Declared last and therefore destroyed first, which cuts both connections before the
        // locals used by the slots and the sender itself go away.
        QObject context;
        // Queued, so the slot runs in the test's thread when events are handled and not in the
        // thread that emits. Each new title overwrites the one before, which leaves the last title
        // in the caller's string.
        QObject::connect(&sender, &MailSender::titleChanged, &context, [title](const QString &text) {
                if (title)
                    *title = text;
            },
                         Qt::QueuedConnection);
        QObject::connect(&sender, &MailSender::runFinished, &context, [&finished] { finished = true; }, Qt::QueuedConnection);
        QVERIFY(sender.start());
        QTRY_VERIFY_WITH_TIMEOUT(!sender.isBusy(), Patience::ms(60000));
        // Not being busy and having a finished thread are checked separately; the sender is a
        // local and must not be destroyed under a running thread.
        QVERIFY(sender.waitForThread(10000));
        // Titles posted just before the thread ended may still be waiting in the event queue.
        // Without this step the caller could see an earlier title than the last.
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_certificates.isValid());
        TimingProfile::setScale(0.2);
        // The certificate names the IP address the editor connects to, so the host matches and the
        // self-signature is what remains to be questioned.
        QVERIFY(makeTestCertificate(m_certificates.path(), QStringLiteral("server"), QStringLiteral("IP:127.0.0.1")));
    }

    void init()
    {
        // The folder has to exist before the data module is started on it, and both before a test
        // creates a window.
        m_folder = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_folder));
    }

    // The peer goes before the folder that holds its record. Extra CA certificates and pins
    // outlive the windows: if either were left behind, a later test expecting the self-signed
    // question could connect without being asked.
    void cleanup()
    {
        m_peer.reset();
        SmtpSession::setExtraCaCertificates({});
        openRegistry()->remove(QStringLiteral("SmtpTrust"));
        m_folder.reset();
    }

    void typingAnAddressFillsInTheAccount()
    {
        TFEmailSetup editor;
        editor.newAccount();
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        auto *address = child<QLineEdit>(&editor, "EmailAddress");
        address->setFocus();
        // Real key events are sent here, unlike the setText calls elsewhere, and Return ends the
        // entry.
        QTest::keyClicks(address, QStringLiteral("sales@shop.cn"));
        QTest::keyClick(address, Qt::Key_Return);
        QCOMPARE(child<QLineEdit>(&editor, "UserName")->text(), QStringLiteral("sales@shop.cn"));
        QCOMPARE(child<QLineEdit>(&editor, "SMTPHost")->text(), QStringLiteral("smtp.shop.cn"));
        QCOMPARE(child<QLineEdit>(&editor, "ShowName")->text(), QStringLiteral("收件人看到的姓名"));
        QCOMPARE(child<QLineEdit>(&editor, "PortNum")->text(), QStringLiteral("25"));
        // Enter went on to the next field.
        QVERIFY(!address->hasFocus());
    }

    void leavingAnEmptyPortAsksForIt()
    {
        TFEmailSetup editor;
        editor.newAccount();
        editor.show();
        // Focus changes are delivered only within the active window, so without activation leaving
        // the port field would raise no question.
        QApplication::setActiveWindow(&editor);
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        auto *port = child<QLineEdit>(&editor, "PortNum");
        port->setFocus();
        port->clear();
        child<QLineEdit>(&editor, "SMTPHost")->setFocus(Qt::TabFocusReason);
        QCOMPARE(Prompt::lastText(), QStringLiteral("请填写端口号，默认为25"));
        // The focus may return only after further events, hence the retry. The count after it
        // makes sure that sending the focus back does not ask a second time.
        QTRY_VERIFY(port->hasFocus());
        QCOMPARE(Prompt::history().size(), 1);
    }

    // Saving and testing share the same check. The first click must show one box and write no row,
    // the second adds an identical box and starts no test.
    void anEmptyPasswordRefusesSaveAndTest()
    {
        TFEmailSetup editor;
        editor.newAccount();
        editor.show();
        fillForPeer(&editor, QStringLiteral("25"), QString(), false);
        clickButton(&editor, "BB_save");
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("请填写密码")});
        QCOMPARE(accountRows(), 0);
        clickButton(&editor, "BB_test");
        QVERIFY(!editor.isTesting());
        QCOMPARE(shownTexts(), (QStringList{QStringLiteral("请填写密码"), QStringLiteral("请填写密码")}));
        // focusWidget() names the field that holds the focus inside this window, even if the
        // window itself is not the active one.
        QCOMPARE(editor.focusWidget(), child<QLineEdit>(&editor, "UserPassword"));
    }

    void theTypedDelayIsStored()
    {
        TFEmailSetup editor;
        editor.newAccount();
        editor.show();
        fillForPeer(&editor, QStringLiteral("25"), QStringLiteral("secret"), false);
        auto *delay = child<QLineEdit>(&editor, "userDefField1");
        delay->clear();
        // Letters are swallowed; one digit fits.
        QTest::keyClicks(delay, QStringLiteral("x57"));
        // Of "x57" the x is refused, the 5 is taken and the 7 no longer fits, which leaves "5".
        QCOMPARE(delay->text(), QStringLiteral("5"));
        clickButton(&editor, "BB_save");
        QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成！"));
        // The editor answers 1 after a save and 2 when it is closed without one.
        QCOMPARE(editor.result(), 1);
        const auto row = Sql::record(Database::connection(),
                                     QStringLiteral("SELECT userDefField1, userDefField2, userDefField5, UserName FROM s_EmailSetup"));
        QCOMPARE(row.value().value(0).toString(), QStringLiteral("5"));
        // The one typed digit is expected in both userDefField1 and userDefField2. The box
        // userDefField5, not ticked here, is stored as the word 否 and not as a number.
        QCOMPARE(row.value().value(1).toString(), QStringLiteral("5"));
        QCOMPARE(row.value().value(2).toString(), QStringLiteral("否"));
        QCOMPARE(row.value().value(3).toString(), QStringLiteral("shop"));
    }

    // Each row names the peer's TLS mode, the SSL box, the password typed, the boxes expected and
    // the result kept by the editor. With SSL the failure heading begins with "SSL"; in both modes
    // the server's own reply follows on a new line.
    void testAgainstThePeer_data()
    {
        QTest::addColumn<QString>("tls");
        QTest::addColumn<bool>("ssl");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("result");

        const QString refused = QStringLiteral("535 5.7.8 Authentication credentials invalid");
        QTest::newRow("plain, right password")
            << "none" << false << "secret" << QStringList{QStringLiteral("身份验证通过。")} << "成功";
        QTest::newRow("plain, wrong password")
            << "none" << false << "wrong" << QStringList{QStringLiteral("身份验证失败：\n") + refused} << "失败";
        QTest::newRow("STARTTLS, right password")
            << "starttls" << true << "secret" << QStringList{QStringLiteral("身份验证通过。")} << "成功";
        QTest::newRow("STARTTLS, wrong password")
            << "starttls" << true << "wrong" << QStringList{QStringLiteral("SSL身份验证失败：\n") + refused} << "失败";
    }
    void testAgainstThePeer()
    {
        QFETCH(QString, tls);
        QFETCH(bool, ssl);
        QFETCH(QString, password);
        QFETCH(QStringList, boxes);
        QFETCH(QString, result);

        startPeer(tls);
        // With its own certificate added as a CA, the self-signed server verifies. No trust
        // question appears, so the single result box is the whole history.
        if (tls != QLatin1String("none"))
            SmtpSession::setExtraCaCertificates({readPem(certificateFile(QStringLiteral("server.pem")))});
        TFEmailSetup editor;
        editor.newAccount();
        editor.show();
        fillForPeer(&editor, m_peer->port(), password, ssl);
        runTest(&editor);
        // No question about the user name: it is the part before "@".
        QCOMPARE(shownTexts(), boxes);
        QCOMPARE(editor.testResult(), result);
        // Testing alone writes nothing. The result stays in the editor until BB_save stores it in
        // userDefField4, and a failed test does not prevent saving.
        QCOMPARE(accountRows(), 0);

        clickButton(&editor, "BB_save");
        QCOMPARE(Sql::value(Database::connection(), QStringLiteral("SELECT userDefField4 FROM s_EmailSetup")).value().toString(),
                 result);
    }

    // A server that takes mail without a login: the unticked box needs no password, and the
    // test and the sending run both go without AUTH.
    void anUntickedLoginWorksWithAServerWithoutAuth()
    {
        startPeer(QStringLiteral("none"), {QStringLiteral("--no-auth")});
        TFEmailSetup editor;
        editor.newAccount();
        editor.show();
        // Checks the starting state, so that the unticking below really is what lets the empty
        // password through.
        QVERIFY(child<QCheckBox>(&editor, "IsAuthor")->isChecked());
        fillForPeer(&editor, m_peer->port(), QString(), false);
        child<QCheckBox>(&editor, "IsAuthor")->setChecked(false);
        runTest(&editor);
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("身份验证通过。")});
        clickButton(&editor, "BB_save");
        QCOMPARE(accountRows(), 1);

        queueMail();
        sendingRun();
        // Counts one message although two sessions took place: the account test logs on without
        // delivering mail.
        QCOMPARE(m_peer->messages().size(), 1);
        // The peer has recorded both the account test and the sending run, so one search over the
        // joined events covers them together.
        QVERIFY(!m_peer->events().join(QLatin1Char(' ')).contains(QStringLiteral("AUTH")));
    }

    void aSelfSignedCertificateIsTrustedOnRequest_data()
    {
        QTest::addColumn<bool>("trust");
        QTest::newRow("trusted") << true;
        QTest::newRow("not trusted") << false;
    }
    // No extra CA is set here, so the STARTTLS connection stops at the question. Yes pins the
    // certificate and the test goes on to the login; No ends it with a warning and the result 失败.
    void aSelfSignedCertificateIsTrustedOnRequest()
    {
        QFETCH(bool, trust);
        startPeer(QStringLiteral("starttls"));
        TFEmailSetup editor;
        editor.newAccount();
        editor.show();
        fillForPeer(&editor, m_peer->port(), QStringLiteral("secret"), true);
        Prompt::setNextAnswer(trust ? Prompt::Yes : Prompt::No);
        runTest(&editor);

        const QList<Prompt::Shown> shown = Prompt::history();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.first().kind, Prompt::Question);
        const QByteArray certificate = readCertificate(certificateFile(QStringLiteral("server.pem")));
        QVERIFY(shown.first().text.contains(SmtpTrust::fingerprint(certificate)));
        QVERIFY(shown.first().text.contains(QStringLiteral("证书是自签名的，不受信任")));
        // A pin belongs to host, port and certificate together and must exist exactly when the
        // answer was Yes.
        QCOMPARE(SmtpTrust::isPinned(host, m_peer->port(), certificate), trust);
        QCOMPARE(editor.testResult(), trust ? QStringLiteral("成功") : QStringLiteral("失败"));
        // Two boxes in either case: first the question, then the outcome.
        QCOMPARE(shown.size(), 2);
        if (!trust) {
            QCOMPARE(shown.last().kind, Prompt::Warning);
            QCOMPARE(shown.last().text, AccountTest::notTrustedText());
            return;
        }
        QCOMPARE(shown.last().text, QStringLiteral("身份验证通过。"));

        // The sender uses the saved account over the trusted certificate.
        clickButton(&editor, "BB_save");
        queueMail();
        // The sending run is given no answer to a question. It gets through on the pin stored
        // during the test, logs in as shop and takes the mail out of the waiting table.
        sendingRun();
        QCOMPARE(m_peer->messageUsers(), QStringList{QStringLiteral("shop")});
        QCOMPARE(Sql::value(Database::connection(), QStringLiteral("SELECT count(*) FROM S_EmailWait")).value().toInt(), 0);
    }

    // A certificate accepted before and now another: said as a change, both shown, and "否"
    // leaves the old pin and the account not working.
    void aChangedCertificateIsShownAsAChange()
    {
        // This second certificate is only pinned and is not used by the peer, which goes on
        // presenting "server".
        QVERIFY(makeTestCertificate(m_certificates.path(), QStringLiteral("before"), QStringLiteral("IP:127.0.0.1")));
        startPeer(QStringLiteral("starttls"));
        const QByteArray before = readCertificate(certificateFile(QStringLiteral("before.pem")));
        // Can't be done before startPeer, because the pin includes the port.
        SmtpTrust::pin(host, m_peer->port(), before);
        TFEmailSetup editor;
        editor.newAccount();
        editor.show();
        fillForPeer(&editor, m_peer->port(), QStringLiteral("secret"), true);
        Prompt::setNextAnswer(Prompt::No);
        runTest(&editor);

        const QList<Prompt::Shown> shown = Prompt::history();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.first().kind, Prompt::Question);
        const QString question = shown.first().text;
        const QByteArray now = readCertificate(certificateFile(QStringLiteral("server.pem")));
        QVERIFY2(question.startsWith(QStringLiteral("服务器的证书在您上次接受之后已经改变。")), qPrintable(question));
        const qsizetype oldAt = question.indexOf(SmtpTrust::fingerprint(before));
        const qsizetype newAt = question.indexOf(SmtpTrust::fingerprint(now));
        // The question opens with the sentence about the change, so a fingerprint that is present
        // lies beyond position 0, while indexOf gives -1 for a missing one. The old certificate
        // must be described before the new one.
        QVERIFY(oldAt > 0 && newAt > oldAt);
        // One subject line for each certificate. Being self-signed, the old one also names itself
        // as issuer, which the next check relies on.
        QCOMPARE(question.count(QStringLiteral("主题：Tavoli test ")), 2);
        QVERIFY(question.contains(QStringLiteral("颁发者：Tavoli test before")));
        QVERIFY(question.contains(QStringLiteral("有效期：") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
        QCOMPARE(shown.last().text, AccountTest::notTrustedText());
        QCOMPARE(editor.testResult(), QStringLiteral("失败"));
        // Refusing must neither drop the earlier pin nor add the new certificate beside it.
        QVERIFY(SmtpTrust::isPinned(host, m_peer->port(), before));
        QVERIFY(!SmtpTrust::isPinned(host, m_peer->port(), now));
    }

    // Loading clears the test result in the editor only. The address is then changed and the
    // window closed with BB_close, so the row must still hold the old address and the result 成功.
    void openingAnAccountClearsItsTestAndClosingKeepsTheRow()
    {
        MailAccount account = MailAccounts::newAccount();
        account.address = QStringLiteral("shop@shop.test");
        account.userName = QStringLiteral("shop");
        account.password = QStringLiteral("secret");
        account.testResult = QStringLiteral("成功");
        const int id = saveAccount(account);

        TFEmailSetup editor;
        QVERIFY(editor.editAccount(id));
        QVERIFY(editor.testResult().isEmpty());
        editor.show();
        child<QLineEdit>(&editor, "EmailAddress")->setText(QStringLiteral("other@shop.test"));
        clickButton(&editor, "BB_close");
        QCOMPARE(editor.result(), 2);
        const MailAccount stored = MailAccounts::load(Database::connection(), id).value();
        QCOMPARE(stored.address, QStringLiteral("shop@shop.test"));
        QCOMPARE(stored.testResult, QStringLiteral("成功"));
    }

    void theAccountListAddsAndDeletesAccounts()
    {
        MailAccount account = MailAccounts::newAccount();
        account.address = QStringLiteral("a@shop.test");
        account.userName = QStringLiteral("a");
        account.password = QStringLiteral("x");
        saveAccount(account);

        auto *list = new TFManEmailAcount;
        // The list deletes itself after closing and must not be touched from then on. The signal
        // spy keeps its own record, so the result can still be read from it.
        list->setAttribute(Qt::WA_DeleteOnClose);
        QSignalSpy finished(list, &QDialog::finished);
        list->show();
        {
            // Has to be in place before BB_add is clicked: the click opens the editor, and this
            // function fills it in and saves it.
            WindowDriver<TFEmailSetup> editor([](TFEmailSetup *window) {
                child<QLineEdit>(window, "EmailAddress")->setText(QStringLiteral("b@shop.test"));
                child<QLineEdit>(window, "UserName")->setText(QStringLiteral("b"));
                child<QLineEdit>(window, "UserPassword")->setText(QStringLiteral("y"));
                child<QCheckBox>(window, "userDefField5")->setChecked(true);
                clickButton(window, "BB_save");
            });
            clickButton(list, "BB_add");
            QCOMPARE(editor.seen(), 1);
        }
        auto *grid = list->findChild<QAbstractItemView *>(QStringLiteral("DBGE_list"));
        QCOMPARE(grid->model()->rowCount(), 2);
        // The default account comes first.
        QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("b@shop.test"));
        // Column 0 shows the default mark, here 是 from the ticked userDefField5 of the account
        // just added.
        QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral("是"));

        Prompt::setNextAnswer(Prompt::No);
        clickButton(list, "BB_del");
        QCOMPARE(accountRows(), 2);
        Prompt::setNextAnswer(Prompt::Yes);
        // No row is selected by hand for either deletion. After the first one the list must again
        // have a current row, or the next click would have nothing to delete.
        clickButton(list, "BB_del");
        QCOMPARE(Prompt::lastText(), QStringLiteral("确定要删除所选记录吗？"));
        QCOMPARE(accountRows(), 1);
        QCOMPARE(grid->model()->rowCount(), 1);
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(list, "BB_del");
        QCOMPARE(accountRows(), 0);

        // The pause, changed while the window shows, is written on closing.
        child<QSpinBox>(list, "StrDef2")->setValue(100);
        child<QSpinBox>(list, "StrDef3")->setValue(10);
        clickButton(list, "BB_close");
        QCOMPARE(finished.size(), 1);
        // A list in which something was changed answers 1; the next test shows 2 for an untouched
        // one.
        QCOMPARE(finished.first().first().toInt(), 1);
        QCOMPARE(MailAccounts::loadPause(Database::connection()).value(), (MailPause{100, 10}));

        // Without accounts the next run cannot connect.
        queueMail();
        QString title;
        // Even with no account the run has to start and end in the ordinary way, as sendingRun
        // checks; the failure shows only in the last title.
        sendingRun(&title);
        QCOMPARE(title, QStringLiteral("连接SMTP服务器失败。"));
    }

    void anUnchangedListAnswersTwoAndLeavesThePause()
    {
        QVERIFY(MailAccounts::savePause(Database::connection(), {7, 3}).ok);
        TFManEmailAcount list;
        QCOMPARE(child<QSpinBox>(&list, "StrDef2")->value(), 7);
        // The stored value is changed to 8 behind a window that has already loaded 7. If closing
        // wrote the fields back regardless, 7 would return; reading 8 shows that an untouched
        // pause is not written.
        QVERIFY(Sql::exec(Database::connection(), QStringLiteral("UPDATE s_companyName SET StrDef2 = '8'")).ok);
        list.show();
        clickButton(&list, "BB_close");
        QCOMPARE(list.result(), 2);
        QCOMPARE(MailAccounts::loadPause(Database::connection()).value().afterMails, 8);
    }
};

// Supplies main with a QApplication. The class with Q_OBJECT is declared in a .cpp file, so its
// moc output has to be included after it.
QTEST_MAIN(TestMailAccountWindows)
#include "test_mail_account_windows.moc"
