/*
 * Runs MailService against a database in a temporary program folder and, for the tests that send,
 * against an SMTP peer. Mail goes in through MailQueue, a service is started on it, and the checks
 * look at its result, its signals, the mail tables and the mails the peer took. The connection is
 * shared through static calls on Database, so a new folder, database and schema are set up for
 * each test, and the peer and the connection go before the folder does.
 */
#include "core/Database.h"
#include "core/SchemaUpgrade.h"
#include "core/Sql.h"
#include "devices/TimingProfile.h"
#include "messaging/MailQueue.h"
#include "messaging/MailService.h"

#include "SchemaFixture.h"
#include "SmtpPeer.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

class TestMailService : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;
    // Empty unless a test calls startPeerWithAccount; the missing-file test does not, so its run
    // has no account to send with.
    std::unique_ptr<SmtpPeer> m_peer;

    QSqlDatabase db() { return Database::connection(); }

    // An empty path leaves that file out of the mail. The paths are queued whether or not the
    // files exist. QVERIFY only returns from this helper, so after a failed append the calling
    // test goes on, already marked as failed.
    void queueMail(const QString &picture, const QString &attachment)
    {
        SingleMail mail;
        mail.sendTo = QStringLiteral("c@customer.test");
        mail.subject = QStringLiteral("通知");
        mail.body.sendMsg = QStringLiteral("<HTML><BODY>你好</BODY></HTML>");
        mail.body.plainMsg = QStringLiteral("你好");
        if (!picture.isEmpty())
            mail.pictures.append({picture, QStringLiteral("<p@host>")});
        if (!attachment.isEmpty())
            mail.attachments.append({attachment, QStringLiteral("附件")});
        QVERIFY(MailQueue(db()).appendSingle(mail).ok);
    }

private slots:
    void initTestCase()
    {
        TimingProfile::setScale(0.1);
    }

    void init()
    {
        // The old folder holds the database file, which Windows will not delete while a connection
        // has it open.
        m_peer.reset();
        Database::closeAll();
        // Released first because make_unique would build the new folder while the old one still
        // exists.
        m_folder.reset();
        m_folder = std::make_unique<TempProgramFolder>();
        const QString path = databaseFromTemplate(*m_folder);
        QVERIFY(!path.isEmpty());
        QVERIFY(Database::open(path));
        QVERIFY(SchemaUpgrade::run(db()).ok);
    }

    void cleanup()
    {
        m_peer.reset();
        Database::closeAll();
    }

    // A mail whose file is gone would fail at the server; the run does not start at all.
    void aMissingFileStopsTheStart_data()
    {
        QTest::addColumn<bool>("pictureGone");
        QTest::addColumn<bool>("attachmentGone");
        QTest::addColumn<QString>("message"); // followed by the missing file; empty: the run starts
        QTest::newRow("picture") << true << false << QStringLiteral("邮件中包含图片，但无法找到它，请检查：\n");
        QTest::newRow("attachment") << false << true << QStringLiteral("邮件中包含附件，但无法找到它，请检查：\n");
        QTest::newRow("both: the picture is said") << true << true << QStringLiteral("邮件中包含图片，但无法找到它，请检查：\n");
        QTest::newRow("both there") << false << false << QString();
    }
    void aMissingFileStopsTheStart()
    {
        QFETCH(bool, pictureGone);
        QFETCH(bool, attachmentGone);
        QFETCH(QString, message);
        const QString picture = m_folder->file(QStringLiteral("图.png"));
        const QString attachment = m_folder->file(QStringLiteral("单.txt"));
        if (!pictureGone)
            m_folder->write(QStringLiteral("图.png"), "png");
        if (!attachmentGone)
            m_folder->write(QStringLiteral("单.txt"), "txt");
        queueMail(picture, attachment);

        MailService service;
        // The spies are in place before start(): runStarted is counted right after the call, with
        // no event loop in between.
        QSignalSpy started(&service, &MailService::runStarted);
        QSignalSpy finished(&service, &MailService::runFinished);
        const MailService::StartResult result = service.start();
        if (message.isEmpty()) {
            QCOMPARE(result.outcome, MailService::Start::Started);
            QCOMPARE(started.count(), 1);
            // No account: the run ends by itself.
            QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, Patience::ms(30000));
            QVERIFY(!service.isRunning());
            return;
        }
        QCOMPARE(result.outcome, MailService::Start::FileMissing);
        // With both files gone pictureGone picks the picture's path, so the picture has to be
        // reported ahead of the attachment.
        QCOMPARE(result.message, message + (pictureGone ? picture : attachment));
        QVERIFY(!service.isRunning());
        QCOMPARE(started.count(), 0);
    }

    void aSecondStartDuringAPauseOnlySaysSo()
    {
        QVERIFY(startPeerWithAccount(m_peer, m_folder->file(QStringLiteral("record.json")), db()));
        // With these values the run pauses after the first of the two mails, which the counts at
        // the end rely on: one mail at the peer, one still in S_EmailWait.
        QVERIFY(Sql::exec(db(), QStringLiteral("UPDATE s_companyName SET StrDef2 = '1', StrDef3 = '5'")));
        queueMail({}, {});
        queueMail({}, {});

        MailService service;
        QStringList log;
        connect(&service, &MailService::logged, this, [&log](const QString &line) { log.append(line); });
        QSignalSpy paused(&service, &MailService::pauseStarted);
        QSignalSpy finished(&service, &MailService::runFinished);
        QCOMPARE(service.start().outcome, MailService::Start::Started);
        QTRY_COMPARE_WITH_TIMEOUT(paused.count(), 1, Patience::ms(30000));
        QVERIFY(service.isRunning());
        QVERIFY(!service.closeAllowed());

        QCOMPARE(service.start().outcome, MailService::Start::AlreadyRunning);
        // The log is read straight after the call, so the line has to be emitted inside start().
        QCOMPARE(log.last(), QStringLiteral("正在发送！"));
        service.stop();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, Patience::ms(30000));
        QVERIFY(service.waitForRun(10000));
        QVERIFY(service.closeAllowed());
        QCOMPARE(m_peer->messages().size(), 1);
        QCOMPARE(Sql::value(db(), QStringLiteral("SELECT count(*) FROM S_EmailWait")).value().toInt(), 1);
    }

    // A service that goes while it runs waits for its run: the mail being sent is recorded once.
    void aServiceDeletedDuringARunLeavesNoMailHalfRecorded()
    {
        QVERIFY(startPeerWithAccount(m_peer, m_folder->file(QStringLiteral("record.json")), db()));
        // Several mails, so that work can remain when the first one reaches the peer and the scope
        // below ends.
        for (int i = 0; i < 4; ++i)
            queueMail({}, {});
        {
            MailService service;
            MailService::setInstance(&service);
            QSignalSpy failed(&service, &MailService::mailFailed);
            QCOMPARE(service.start().outcome, MailService::Start::Started);
            QTRY_VERIFY_WITH_TIMEOUT(m_peer->messages().size() >= 1, Patience::ms(30000));
            QCOMPARE(MailService::instance(), &service);
        }
        // Nothing here unregisters the service, so its destructor has to clear the instance
        // pointer.
        QCOMPARE(MailService::instance(), nullptr);
        // Every mail the peer took left the queue for the sent list, and no other did. The peer
        // notes a mail in its record a moment after it answered for it: wait for the record.
        const int sent = Sql::value(db(), QStringLiteral("SELECT count(*) FROM S_EmailResult")).value().toInt();
        QTRY_COMPARE_WITH_TIMEOUT(int(m_peer->messages().size()), sent, Patience::ms(10000));
        // The service is gone, so both tables are final: with 1 mail in the sent list, 3 of the 4
        // must still wait.
        QCOMPARE(Sql::value(db(), QStringLiteral("SELECT count(*) FROM S_EmailWait")).value().toInt(), 4 - sent);
    }
};

QTEST_GUILESS_MAIN(TestMailService)
#include "test_mail_service.moc"
