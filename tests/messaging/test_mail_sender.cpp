/*
 * Drives MailSender through whole runs against an SMTP peer process and a new database file for
 * each test, then compares three views of the result: the messages and commands the peer recorded,
 * the rows left in the tables, and what the sender's signals reported. A typical test starts the
 * peer, adds accounts, queues mails, connects a RunRecord with watch and calls runOnce. The peer
 * has to listen before an account is added, because the account row takes its port from the peer.
 * The later tests disturb a run with stops, refused writes, power cuts and claims of other
 * stations, and check that no mail is lost or sent twice.
 */
#include "common/Clock.h"
#include "core/Database.h"
#include "core/SchemaUpgrade.h"
#include "core/Sql.h"
#include "devices/TimingProfile.h"
#include "messaging/MailAccounts.h"
#include "messaging/MailJournal.h"
#include "messaging/MailQueue.h"
#include "messaging/MailSender.h"
#include "messaging/SmtpSession.h"

#include "Patience.h"
#include "PowerCutDisk.h"
#include "SchemaFixture.h"
#include "SmtpPeer.h"
#include "TestSupport.h"
#include "WriteTransactions.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QSqlRecord>
#include <QSysInfo>
#include <QTcpServer>
#include <QtTest>

#include <memory>

namespace {

const QString host = QStringLiteral("127.0.0.1");

QString addressOf(const QString &user)
{
    return user + QStringLiteral("@shop.test");
}

// What a run shows, collected on the test's thread in the order it was sent.
struct RunRecord {
    // Holds the lines since the last logCleared signal, so log.last() is the closing line of the
    // run once runFinished has been delivered.
    QStringList log;
    QString title;
    QString result;
    // Counts runFinished signals. runOnce waits for the value 1, so a test that runs the same
    // record again sets it back to 0 first.
    int finished = 0;
    // Positions count from 0 while the log counts from 1: a failure of 第1封 is recorded here as 0.
    QList<int> failedIndexes;
};

} // namespace

// Qt Test calls init before and cleanup after every test function, and does so again for each data
// row, so rows share neither database nor peer. Members are destroyed in reverse order, which ends
// the peer before the folder it records into goes.
class TestMailSender : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;
    // Empty after init until startPeer fills it; addAccount and messageRecipients dereference it
    // without a check.
    std::unique_ptr<SmtpPeer> m_peer;
    // A handle to the connection that Database holds. It is replaced by an empty one before
    // Database::closeAll(), so that this object keeps no reference to a connection being closed.
    QSqlDatabase m_db;

    QSqlDatabase db() { return m_db; }

    // The same file opened with a rollback journal, as stations share it.
    bool reopenShared()
    {
        // Read before the handle is dropped in the next statement, since an empty QSqlDatabase no
        // longer knows the file name.
        const QString path = m_db.databaseName();
        m_db = QSqlDatabase();
        Database::closeAll();
        const bool opened = Database::open(path, Database::Journal::Rollback).ok;
        // The handle is fetched again even when the open failed; the caller learns of a failure
        // through the return value.
        m_db = Database::connection();
        return opened;
    }

    // False, with the peer's complaint, when it does not listen; the test stops there.
    bool startPeer(const QStringList &accounts, const QStringList &more = {}, const QString &tls = QStringLiteral("none"))
    {
        // The TLS mode is passed in any case; the tests use "none", "starttls" and "implicit".
        // Each account is given as login:password, for example "a:pa".
        QStringList arguments{QStringLiteral("--tls"), tls};
        for (const QString &account : accounts)
            arguments << QStringLiteral("--account") << account;
        // Both TLS modes need server.pem and server.key in the test's folder, so
        // makeTestCertificate has to run before startPeer is called with one of them.
        if (tls != QLatin1String("none"))
            arguments << QStringLiteral("--cert") << m_folder->file(QStringLiteral("server.pem")) << QStringLiteral("--key")
                      << m_folder->file(QStringLiteral("server.key"));
        // The extra arguments go last, after the accounts and the certificate. The record file
        // lies in the test's own folder, so nothing from an earlier test can be read by mistake.
        m_peer = std::make_unique<SmtpPeer>(m_folder->file(QStringLiteral("record.json")), arguments + more);
        if (m_peer->waitUntilListening())
            return true;
        // noquote keeps the line breaks of the peer's output readable instead of printing them
        // escaped.
        qWarning().noquote() << m_peer->errors();
        return false;
    }

    // An account on the peer; delay 0 keeps the tests quick unless a test wants the waits.
    bool addAccount(const QString &user, const QString &password, const QString &limit, const QString &delay = QStringLiteral("0"),
                    bool ssl = false)
    {
        // The delay and the limit are stored as text, which lets a test give an empty limit or one
        // that is not a number. The port is the one the listening peer reports, hence the need for
        // startPeer first.
        return Sql::insert(db(), QStringLiteral("s_EmailSetup"),
                            {{QStringLiteral("ShowName"), QString()},
                             {QStringLiteral("EmailAddress"), addressOf(user)},
                             {QStringLiteral("UserName"), user},
                             {QStringLiteral("UserPassword"), password},
                             {QStringLiteral("SMTPHost"), host},
                             {QStringLiteral("PortNum"), m_peer->port().toInt()},
                             {QStringLiteral("IsSSL"), ssl ? 1 : 0},
                             {QStringLiteral("userDefField1"), delay},
                             {QStringLiteral("userDefField2"), limit},
                             {QStringLiteral("userDefField5"), QStringLiteral("否")}})
            .ok;
    }

    // Accounts a and b on a peer that knows them with the passwords pa and pb.
    bool twoAccounts(const QString &passwordA, const QString &passwordB, const QString &limit)
    {
        // The chain stops at the first failure, so no account is written when there is no peer to
        // take the port from. Account a is inserted before b, which makes b the second of two,
        // shown as (2/2) in the log.
        return startPeer({QStringLiteral("a:pa"), QStringLiteral("b:pb")}) && addAccount(QStringLiteral("a"), passwordA, limit)
            && addAccount(QStringLiteral("b"), passwordB, limit);
    }

    // The statement has no WHERE, so it sets every row of s_companyName. Both values are bound as
    // text, for example "1" and "60" for a pause of 60 minutes after one mail.
    bool setPause(const QString &afterMails, const QString &minutes)
    {
        return Sql::exec(db(), QStringLiteral("UPDATE s_companyName SET StrDef2 = ?, StrDef3 = ?"), {afterMails, minutes}).ok;
    }

    QList<int> queueMails(int count, const QStringList &attachments = {})
    {
        QList<int> serials;
        for (int i = 0; i < count; ++i) {
            SingleMail mail;
            mail.sendTo = QStringLiteral("c%1@customer.test").arg(i + 1);
            mail.subject = QStringLiteral("第%1封").arg(i + 1);
            mail.body = {QStringLiteral("<HTML><BODY>%1</BODY></HTML>").arg(i + 1), QStringLiteral("<HTML><BODY>%1</BODY></HTML>").arg(i + 1),
                         QString::number(i + 1), QString::number(i + 1)};
            for (const QString &file : attachments)
                mail.attachments.append({file, QStringLiteral("附件")});
            const MailSaved saved = MailQueue(db()).appendSingle(mail);
            serials.append(saved.serialNo);
        }
        // These are the serial numbers reported by the queue; tests that need the EmailWaitID of a
        // row read it with queueIds.
        return serials;
    }

    QList<int> queueIds()
    {
        QList<int> ids;
        for (const QSqlRecord &row : Sql::rows(db(), QStringLiteral("SELECT EmailWaitID FROM S_EmailWait ORDER BY EmailWaitID")))
            ids.append(row.value(0).toInt());
        return ids;
    }

    // Same order as queueIds, and a recipient queued twice is listed twice, so comparing the list
    // also checks the number of mails.
    QStringList queuedRecipients()
    {
        QStringList out;
        for (const QSqlRecord &row : Sql::rows(db(), QStringLiteral("SELECT SendToList FROM S_EmailWait ORDER BY EmailWaitID")))
            out.append(row.value(0).toString());
        return out;
    }

    // Takes the first recipient of each message the peer recorded. The record belongs to the peer
    // and not to a run, so after two runs against one peer the list holds the messages of both.
    QStringList messageRecipients()
    {
        QStringList out;
        for (const QJsonValue &message : m_peer->messages())
            out.append(message.toObject().value(QStringLiteral("to")).toArray().first().toString());
        return out;
    }

    // The sender emits from the run's thread. Queued connections with a context on the test's
    // thread move the changes there, so the record needs no lock, but nothing arrives until the
    // test runs its event loop, as the QTRY macros do. Call it once per sender: a second call
    // would connect everything again and double each line.
    static void watch(MailSender &sender, RunRecord &record, QObject *context)
    {
        QObject::connect(&sender, &MailSender::logged, context, [&record](const QString &line) { record.log.append(line); },
                         Qt::QueuedConnection);
        // Queued like the lines themselves, so that the clearing keeps its place among them; a
        // direct call would run on the sender's thread and could overtake lines still under way.
        QObject::connect(&sender, &MailSender::logCleared, context, [&record] { record.log.clear(); }, Qt::QueuedConnection);
        QObject::connect(&sender, &MailSender::titleChanged, context, [&record](const QString &text) { record.title = text; },
                         Qt::QueuedConnection);
        QObject::connect(&sender, &MailSender::resultChanged, context, [&record](const QString &text) { record.result = text; },
                         Qt::QueuedConnection);
        // The reason that comes with the signal is dropped here; tests that care about it look in
        // the log.
        QObject::connect(&sender, &MailSender::mailFailed, context,
                         [&record](int index, const QString &) { record.failedIndexes.append(index); }, Qt::QueuedConnection);
        QObject::connect(&sender, &MailSender::runFinished, context, [&record] { ++record.finished; }, Qt::QueuedConnection);
    }

    // One whole run; the flags are back as a new run needs them.
    void runOnce(MailSender &sender, RunRecord &record)
    {
        // A failed QVERIFY returns from this helper and not from the test that called it, so the
        // caller goes on to its own checks after the failure is reported.
        QVERIFY(sender.start());
        // Waiting this way runs the event loop, which is what delivers the queued signals. A plain
        // sleep would never see the count change.
        QTRY_COMPARE_WITH_TIMEOUT(record.finished, 1, Patience::ms(60000));
        // The signal is sent by a run that is still in its thread, so the end of the thread is
        // awaited separately before the flags are checked and before a second start.
        QVERIFY(sender.waitForThread(Patience::ms(10000)));
        QVERIFY(!sender.isBusy());
        QVERIFY(sender.closeAllowed());
        QVERIFY(!sender.isStopRequested());
    }

    // Matches a part of a line, whereas record.log.contains(text) on the string list needs the
    // whole line to be equal. Use this one where a line goes on with text that varies, such as a
    // server's answer.
    int countLines(const RunRecord &record, const QString &part)
    {
        return int(std::count_if(record.log.cbegin(), record.log.cend(), [&part](const QString &line) { return line.contains(part); }));
    }

private slots:
    // Runs once before the first init, so the counting is in place before a test opens its
    // database. The counter is not set back between tests; they compare two readings of it.
    void initTestCase() { WriteTransactions::countFromNowOn(); }

    // What the last test left is taken down first, then a new folder and database are built.
    // Tearing down here also covers a test that ended early at a failed check.
    void init()
    {
        // The pause step, the waits between connections and the socket time-outs: 1 s on a quiet
        // machine, stretched on a busy one, where the peer answers later.
        TimingProfile::setScale(0.1 * Patience::factor());
        // The peer's record and the database file both lie in the folder, so the peer and the
        // connections are let go before the folder is removed.
        m_peer.reset();
        m_db = QSqlDatabase();
        Database::closeAll();
        // One folder at a time: each restores TAVOLI_HOME as it found it.
        m_folder.reset();
        // The separate reset before this matters: an assignment alone would construct the new
        // folder while the old one still existed.
        m_folder = std::make_unique<TempProgramFolder>();
        const QString path = databaseFromTemplate(*m_folder);
        QVERIFY(!path.isEmpty());
        QVERIFY(Database::open(path));
        // Fetched after the open has succeeded; reopenShared later replaces this handle when a
        // test wants the rollback journal.
        m_db = Database::connection();
        QVERIFY(SchemaUpgrade::run(m_db).ok);
    }

    // The extra certificates are set for the whole process, not for one session, so they are
    // withdrawn here, where Qt Test comes even after a failed check.
    void cleanup()
    {
        SmtpSession::setExtraCaCertificates({});
    }

    // The numbers of a row depend on each other: leftQueued is mails less the entries in users,
    // and resets is the mails sent less the connections, since the first mail of a connection
    // needs no RSET. Three mails over two connections therefore give one reset.
    void accountsTakeTurns_data()
    {
        QTest::addColumn<int>("accounts");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<int>("mails");
        QTest::addColumn<bool>("marker");
        QTest::addColumn<QStringList>("users");     // the login each message came under
        QTest::addColumn<int>("connections");
        QTest::addColumn<int>("resets");
        QTest::addColumn<int>("leftQueued");

        const QString a = QStringLiteral("a");
        const QString b = QStringLiteral("b");
        QTest::newRow("no limit: one connection, RSET between mails")
            << 1 << QString() << 3 << false << QStringList{a, a, a} << 1 << 2 << 0;
        QTest::newRow("limit not a number counts as none")
            << 1 << QStringLiteral("x") << 2 << false << QStringList{a, a} << 1 << 1 << 0;
        // Three mails at two per connection: the first connection carries two with one RSET
        // between them, the second carries the third. With a single account the change of account
        // leads back to the same one.
        QTest::newRow("two per connection, one account")
            << 1 << QStringLiteral("2") << 3 << false << QStringList{a, a, a} << 2 << 1 << 0;
        QTest::newRow("one per connection, accounts in turn")
            << 2 << QStringLiteral("1") << 5 << false << QStringList{a, b, a, b, a} << 5 << 0 << 0;
        // The limit of 1 brings both accounts round after two mails, so the run stops there and
        // leaves 5 - 2 = 3 in the queue.
        QTest::newRow("marker file: once round the accounts, then stop")
            << 2 << QStringLiteral("1") << 5 << true << QStringList{a, b} << 2 << 0 << 3;
    }
    void accountsTakeTurns()
    {
        QFETCH(int, accounts);
        QFETCH(QString, limit);
        QFETCH(int, mails);
        QFETCH(bool, marker);
        QFETCH(QStringList, users);
        QFETCH(int, connections);
        QFETCH(int, resets);
        QFETCH(int, leftQueued);

        // The peer knows both logins in every row; whether b takes part depends only on the
        // account row written below.
        QVERIFY(startPeer({QStringLiteral("a:pa"), QStringLiteral("b:pb")}));
        QVERIFY(addAccount(QStringLiteral("a"), QStringLiteral("pa"), limit));
        if (accounts > 1)
            QVERIFY(addAccount(QStringLiteral("b"), QStringLiteral("pb"), limit));
        queueMails(mails);
        // The file is empty because its presence is what counts, and it is written before the
        // start so that the run finds it.
        if (marker)
            m_folder->write(MailSender::markerFileName(), QByteArray());

        MailSender sender;
        RunRecord record;
        watch(sender, record, this);
        runOnce(sender, record);

        QCOMPARE(m_peer->messageUsers(), users);
        QCOMPARE(m_peer->connections(), connections);
        // The connection count alone would not show whether mails sharing a connection were
        // separated properly; the RSET commands do.
        QCOMPARE(int(m_peer->events().count(QStringLiteral("RSET"))), resets);
        QCOMPARE(queueIds().size(), leftQueued);
        QCOMPARE(Sql::value(db(), QStringLiteral("SELECT count(*) FROM S_EmailResult")).value().toInt(), users.size());
        // The mails that left are the first ones, in queue order.
        QStringList expected;
        // Recipients are numbered in queue order, so two mails sent must be c1 and c2. Comparing
        // the whole list also rules out a changed order.
        for (int i = 0; i < users.size(); ++i)
            expected << QStringLiteral("c%1@customer.test").arg(i + 1);
        QCOMPARE(messageRecipients(), expected);
        QCOMPARE(record.title, QStringLiteral("共成功发送%1封邮件。").arg(users.size()));
        QCOMPARE(record.log.last(), QStringLiteral("发送完成。"));
        QCOMPARE(countLines(record, QStringLiteral("所有的邮件账户发送一遍了，现在停止，因为有文件存在：\"")
                                        + m_folder->file(MailSender::markerFileName()) + QStringLiteral("\"。")),
                 marker ? 1 : 0);
        // Account a is the first in every row and reaches a numeric limit in each, so its line is
        // the one looked for. The limit "x" gives 0 from toInt() and is left out, as is the empty
        // one.
        if (!limit.isEmpty() && limit.toInt() > 0 && !marker)
            QVERIFY(record.log.contains(addressOf(QStringLiteral("a")) + QStringLiteral("本次发送邮件数量超过了%1封，切换到下一邮箱发送......").arg(limit)));
    }

    // With one mail per connection the first run uses a, then b, and ends on account number 2,
    // counted from 1. The single mail of the second run then goes out under b, not a.
    void aNewRunStartsWithTheAccountUsedLast()
    {
        QVERIFY(twoAccounts(QStringLiteral("pa"), QStringLiteral("pb"), QStringLiteral("1")));
        queueMails(2);
        MailSender sender;
        RunRecord record;
        watch(sender, record, this);
        runOnce(sender, record);
        QCOMPARE(sender.lastAccountRecNo(), 2);

        // The same sender is run again because the account number is asked of that object; a new
        // sender would test something else.
        queueMails(1);
        record.finished = 0;
        runOnce(sender, record);
        QCOMPARE(m_peer->messageUsers(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("b")}));
        QVERIFY(record.log.contains(addressOf(QStringLiteral("b")) + QStringLiteral("(2/2)通过验证，开始发送邮件......")));
    }

    // The limit is empty, so b keeps the connection once it has it and sends both mails; the log
    // calls it (2/2) because it stands second in the list although it is the first to log in.
    void aWrongPasswordMovesOnToTheNextAccount()
    {
        QVERIFY(twoAccounts(QStringLiteral("wrong"), QStringLiteral("pb"), QString()));
        queueMails(2);
        MailSender sender;
        RunRecord record;
        watch(sender, record, this);
        runOnce(sender, record);

        QCOMPARE(m_peer->messageUsers(), (QStringList{QStringLiteral("b"), QStringLiteral("b")}));
        QCOMPARE(countLines(record, addressOf(QStringLiteral("a")) + QStringLiteral("身份验证失败。")), 1);
        QVERIFY(record.log.contains(addressOf(QStringLiteral("b")) + QStringLiteral("(2/2)通过验证，开始发送邮件......")));
        QVERIFY(queueIds().isEmpty());
    }

    // A wrong password is tried once a run: more attempts only invite the mailbox's lock-out.
    void aFailedLoginLeavesTheAccountOutOfTheRun_data()
    {
        QTest::addColumn<QString>("passwordB");
        QTest::addColumn<QStringList>("users"); // the login each message came under
        // Both rows use a wrong password for a; they differ only in whether b can take over the
        // two mails.
        QTest::newRow("the other account sends") << QStringLiteral("pb") << QStringList{QStringLiteral("b"), QStringLiteral("b")};
        QTest::newRow("no account can log in") << QStringLiteral("wrong") << QStringList();
    }
    void aFailedLoginLeavesTheAccountOutOfTheRun()
    {
        QFETCH(QString, passwordB);
        QFETCH(QStringList, users);
        // A limit of 1 is what makes the test tell: after b's first mail the turn would come back
        // to a, and a second refused login would be recorded if a were still taking part.
        QVERIFY(twoAccounts(QStringLiteral("wrong"), passwordB, QStringLiteral("1")));
        queueMails(2);
        MailSender sender;
        RunRecord record;
        watch(sender, record, this);
        runOnce(sender, record);

        // Turns the peer's AUTH events into text such as "a refused" or "b", so that refused
        // logins can be counted apart from accepted ones by comparing whole entries.
        QStringList logins;
        for (const QJsonValue &value : m_peer->recorded().value(QStringLiteral("events")).toArray()) {
            const QJsonObject event = value.toObject();
            if (event.value(QStringLiteral("command")).toString() == QLatin1String("AUTH"))
                logins << event.value(QStringLiteral("user")).toString() + (event.value(QStringLiteral("ok")).toBool() ? QString() : QStringLiteral(" refused"));
        }
        QCOMPARE(logins.count(QStringLiteral("a refused")), 1);
        // When b cannot log in either, it too is tried once and not again for the second mail.
        QCOMPARE(logins.count(QStringLiteral("b refused")), users.isEmpty() ? 1 : 0);
        QCOMPARE(m_peer->messageUsers(), users);
        QCOMPARE(countLines(record, addressOf(QStringLiteral("a")) + QStringLiteral("身份验证失败。")), 1);
        QVERIFY(record.log.contains(QStringLiteral("本次发送不再使用该邮箱。请检查邮箱账户和密码，多次登录失败可能使邮箱被锁定。")));
        QCOMPARE(queueIds().size(), 2 - int(users.size()));
        // With no account left the run ends normally, with the usual closing line, but has to say
        // that both mails are still in the queue.
        if (users.isEmpty()) {
            QVERIFY(record.log.contains(QStringLiteral("没有可以登录的邮件账户，发送停止。")));
            QVERIFY(record.log.contains(QStringLiteral("没有发送任何邮件，待发送的2封邮件都还在队列中。")));
        }
        QCOMPARE(record.log.last(), QStringLiteral("发送完成。"));
    }

    // Stop during the wait for a server that accepted the connection and says nothing.
    void stopEndsARunAgainstASilentServerAtOnce()
    {
        // This server accepts at the level of the system and writes nothing, which leaves the
        // session waiting for a greeting. Listening without a port number lets the system choose a
        // free one.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        m_peer.reset();
        // Written by hand instead of through addAccount, which would take the port from the SMTP
        // peer that this test does without.
        QVERIFY(Sql::insert(db(), QStringLiteral("s_EmailSetup"),
                            {{QStringLiteral("EmailAddress"), addressOf(QStringLiteral("a"))},
                             {QStringLiteral("UserName"), QStringLiteral("a")},
                             {QStringLiteral("UserPassword"), QStringLiteral("pa")},
                             {QStringLiteral("SMTPHost"), host},
                             {QStringLiteral("PortNum"), int(silent.serverPort())},
                             {QStringLiteral("IsSSL"), 1},
                             {QStringLiteral("userDefField1"), QStringLiteral("0")}}));
        queueMails(1);
        // The real read time-out of 10 s: a stop that waited for it would be seen.
        TimingProfile::setScale(1.0);
        MailSender sender;
        RunRecord record;
        watch(sender, record, this);
        QVERIFY(sender.start());
        // Stopping before this line appears would only show that a run can be stopped before it
        // connects.
        QTRY_VERIFY_WITH_TIMEOUT(countLines(record, QStringLiteral("连接smtp服务器：")) == 1, Patience::ms(10000));
        // Connected: the run now waits for the greeting that never comes.
        QVERIFY(silent.waitForNewConnection(Patience::ms(10000)));
        // Started right before the request, so the time spent on connecting is not counted against
        // the stop.
        QElapsedTimer timer;
        timer.start();
        sender.requestStop();
        QTRY_COMPARE_WITH_TIMEOUT(record.finished, 1, Patience::ms(10000));
        const qint64 elapsed = timer.elapsed();
        // The bound is fixed while the waits around it are stretched on a busy machine. It stays
        // far enough below the 10 s time-out to tell a stop that was heard from one that waited
        // the time-out out.
        QVERIFY2(elapsed < 2000, qPrintable(QString::number(elapsed)));
        // A stopped run closes with 发送终止。 where one that ran to its end closes with 发送完成。, so the
        // last line shows which way it ended.
        QCOMPARE(record.log.last(), QStringLiteral("发送终止。"));
        QCOMPARE(queueIds().size(), 1);
    }

    // The peer answers MAIL with 421 once. The run has to open a second connection and offer the
    // same mail there, so c1 still arrives before c2 and the total of two connections accounts for
    // the refusal.
    void a421LeavesTheMailForTheNextConnection()
    {
        QVERIFY(startPeer({QStringLiteral("a:pa")}, {QStringLiteral("--refuse"), QStringLiteral("mail-once")}));
        QVERIFY(addAccount(QStringLiteral("a"), QStringLiteral("pa"), QString()));
        queueMails(2);
        MailSender sender;
        RunRecord record;
        watch(sender, record, this);
        runOnce(sender, record);

        QCOMPARE(messageRecipients(), (QStringList{QStringLiteral("c1@customer.test"), QStringLiteral("c2@customer.test")}));
        QCOMPARE(m_peer->connections(), 2);
        QVERIFY(record.log.contains(QStringLiteral("该服务器限制一次批量发送邮件，请稍候再试或者换其它邮箱。")));
        // Logged as a retry, not as a failure; the mail keeps its number.
        QCOMPARE(countLines(record, QStringLiteral("Error Code:417")), 0);
        // Only the beginning of the line is compared, because the server's own wording follows the
        // code.
        QCOMPARE(countLines(record, QStringLiteral("第1封邮件暂未发出：服务器暂时拒绝（421")), 1);
        QVERIFY(record.log.contains(QStringLiteral("第1封邮件发送成功。")));
        QVERIFY(record.log.contains(QStringLiteral("第2封邮件发送成功。")));
        // Neither counted as failed nor skipped.
        QVERIFY(record.failedIndexes.isEmpty());
        QCOMPARE(record.title, QStringLiteral("共成功发送2封邮件。"));
        QVERIFY(queueIds().isEmpty());
    }

    // A refusal after the mail was claimed and marked sending: never sent twice, never
    // left as of unknown result, never lost.
    void aRefusedResetOrDataGivesTheMailBack_data()
    {
        // Each row names the one refusal the peer makes, a log line that must appear whole, the
        // failed positions counted from 0, and the recipients that must have arrived in order.
        QTest::addColumn<QString>("refuse");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QList<int>>("failed");
        QTest::addColumn<QStringList>("sent");
        const QString c1 = QStringLiteral("c1@customer.test");
        const QString c2 = QStringLiteral("c2@customer.test");
        const QString c3 = QStringLiteral("c3@customer.test");
        // The first RSET comes between c1 and c2, so c2 is the mail in hand when the connection is
        // lost. It must go out over the next connection without being reported as failed.
        QTest::newRow("421 to RSET: the next mail goes over a new connection")
            << QStringLiteral("rset-once") << QStringLiteral("error rest") << QList<int>{} << QStringList{c1, c2, c3};
        // DATA is refused for the first mail, so c1 fails at position 0 and stays queued while c2
        // and c3 are sent.
        QTest::newRow("DATA refused: the mail fails, the others go")
            << QStringLiteral("data-once")
            << QStringLiteral("当前邮件发送失败：收件人：c1@customer.test  (使用的邮箱:a@shop.test),Error Code:418")
            << QList<int>{0} << QStringList{c2, c3};
    }
    void aRefusedResetOrDataGivesTheMailBack()
    {
        QFETCH(QString, refuse);
        QFETCH(QString, line);
        QFETCH(QList<int>, failed);
        QFETCH(QStringList, sent);

        QVERIFY(startPeer({QStringLiteral("a:pa")}, {QStringLiteral("--refuse"), refuse}));
        QVERIFY(addAccount(QStringLiteral("a"), QStringLiteral("pa"), QString()));
        queueMails(3);
        MailSender sender;
        RunRecord record;
        watch(sender, record, this);
        runOnce(sender, record);

        // The whole log is printed on failure, since a missing line says little without the lines
        // around it.
        QVERIFY2(record.log.contains(line), qPrintable(record.log.join(QLatin1Char('\n'))));
        QCOMPARE(messageRecipients(), sent);
        QCOMPARE(record.failedIndexes, failed);
        QCOMPARE(countLines(record, QStringLiteral("发送结果未知")), 0);
        // A failed mail stays queued for the user to send again.
        QCOMPARE(queuedRecipients().size(), failed.size());
        // No mark may be left even for the failed mail: a row in the journal would hold it back
        // from a later run instead of leaving it free to be sent.
        QCOMPARE(Sql::scalar(db(), QStringLiteral("SELECT count(*) FROM Mail_journal")).toInt(), 0);
        // Result rows are expected for the mails that were sent, so a failed one adds none.
        QCOMPARE(Sql::value(db(), QStringLiteral("SELECT count(*) FROM S_EmailResult")).value().toInt(), int(sent.size()));
    }

    void anUnreadableAttachmentFailsOnlyItsMail()
    {
        QVERIFY(startPeer({QStringLiteral("a:pa")}));
        QVERIFY(addAccount(QStringLiteral("a"), QStringLiteral("pa"), QString()));
        // The file gone.pdf is not created, so the mail is accepted into the queue and fails when
        // the message is put together.
        queueMails(1, {m_folder->file(QStringLiteral("gone.pdf"))});
        m_folder->write(QStringLiteral("here.txt"), "attached");
        queueMails(1, {m_folder->file(QStringLiteral("here.txt"))});
        MailSender sender;
        RunRecord record;
        watch(sender, record, this);
        runOnce(sender, record);

        QCOMPARE(m_peer->messages().size(), 1);
        QVERIFY(record.log.contains(QStringLiteral("合成异常。")));
        QVERIFY(record.log.contains(QStringLiteral("第1封邮件发送失败：")));
        QCOMPARE(record.failedIndexes, QList<int>{0});
        // The title changes its wording when something failed and gives both numbers, here one
        // sent and one failed.
        QCOMPARE(record.title, QStringLiteral("共发送1封邮件，失败1封。"));
        QVERIFY(record.log.contains(QStringLiteral("共发送1封邮件，失败1封。")));
        QCOMPARE(queuedRecipients(), QStringList{QStringLiteral("c1@customer.test")});
    }

    // The list of mails is fixed when the run starts. While it pauses, the test removes c2 and
    // adds a new mail: the run must pass over the one that is gone and leave the new one alone.
    void theRunSendsOnlyWhatWasQueuedAtItsStart()
    {
        QVERIFY(startPeer({QStringLiteral("a:pa")}));
        QVERIFY(addAccount(QStringLiteral("a"), QStringLiteral("pa"), QString()));
        // A pause after the first mail gives the test its moment.
        QVERIFY(setPause(QStringLiteral("1"), QStringLiteral("60")));
        queueMails(3);
        // Read before the start so that c2 can be named by its id while the run is pausing.
        const QList<int> ids = queueIds();
        MailSender sender;
        RunRecord record;
        watch(sender, record, this);
        QVERIFY(sender.start());
        QTRY_VERIFY_WITH_TIMEOUT(record.log.contains(QStringLiteral("已发送邮件2封，暂停60分钟后重新开始发送。")), Patience::ms(30000));
        QCOMPARE(MailQueue(db()).removeQueued(ids[1]), MailQueue::Removal::Done);
        queueMails(1);
        // Cuts the pause of 60 minutes short; without it the waits below would time out.
        sender.requestResume();
        // Either a second pause or the end of the run is accepted here, so the test does not
        // depend on whether a pause follows the last mail. The second resume covers the first of
        // these cases.
        QTRY_VERIFY_WITH_TIMEOUT(record.log.count(QStringLiteral("已发送邮件2封，暂停60分钟后重新开始发送。")) == 2
                                     || record.finished == 1,
                                 Patience::ms(30000));
        sender.requestResume();
        QTRY_COMPARE_WITH_TIMEOUT(record.finished, 1, Patience::ms(30000));

        // The c1 sent here is the first mail of the run; the c1 still queued afterwards is the one
        // added during the pause, as numbering starts again with each queueMails call.
        QCOMPARE(messageRecipients(), (QStringList{QStringLiteral("c1@customer.test"), QStringLiteral("c3@customer.test")}));
        // Queued during the run: it waits for the next one.
        QCOMPARE(queuedRecipients(), QStringList{QStringLiteral("c1@customer.test")});
        QCOMPARE(Sql::value(db(), QStringLiteral("SELECT count(*) FROM S_EmailResult WHERE SendToList = 'c2@customer.test'"))
                     .value()
                     .toInt(),
                 0);
    }

    // Each row lacks exactly one thing. Without an account there is a mail waiting, and with an
    // account the queue is empty, so the expected line can have only one cause.
    void nothingToDoLeavesTheWindowClosable_data()
    {
        QTest::addColumn<bool>("account");
        QTest::addColumn<QString>("line");
        QTest::newRow("no account") << false << QStringLiteral("没有设置邮件账号、服务器等信息。请在主菜单->系统设置->邮件设置中进行设置。");
        QTest::newRow("no mail") << true << QStringLiteral("没有需要发送的邮件。");
    }
    void nothingToDoLeavesTheWindowClosable()
    {
        QFETCH(bool, account);
        QFETCH(QString, line);
        QVERIFY(startPeer({QStringLiteral("a:pa")}));
        if (account)
            QVERIFY(addAccount(QStringLiteral("a"), QStringLiteral("pa"), QString()));
        else
            queueMails(1);
        MailSender sender;
        RunRecord record;
        // Set through a queued connection like the rest of the record, so it is reliable only
        // after runOnce has waited for runFinished, which is emitted after it would have been.
        bool countersStale = false;
        connect(&sender, &MailSender::countersStale, this, [&countersStale] { countersStale = true; }, Qt::QueuedConnection);
        watch(sender, record, this);
        runOnce(sender, record);
        // The single line is the entire log, so these runs do not add the usual closing line 发送完成。
        // either.
        QCOMPARE(record.log, QStringList{line});
        // These runs end before the end-of-run steps.
        QVERIFY(!countersStale);
        QCOMPARE(m_peer->connections(), 0);
    }

    // The first mail reached the server but its success could not be written: the run stops
    // there and counts nothing, and the next run lists that mail as of unknown result instead of
    // sending it again.
    void aFailedRecordStopsTheRunAndTheMailIsNeverSentAgain_data()
    {
        // Both kinds of file are tested because the sender groups its marks and records into
        // transactions differently on a shared one.
        QTest::addColumn<bool>("shared");
        QTest::newRow("local file") << false;
        QTest::newRow("shared file") << true;
    }
    void aFailedRecordStopsTheRunAndTheMailIsNeverSentAgain()
    {
        QFETCH(bool, shared);
        if (shared)
            QVERIFY(reopenShared());
        QVERIFY(startPeer({QStringLiteral("a:pa")}));
        QVERIFY(addAccount(QStringLiteral("a"), QStringLiteral("pa"), QString()));
        queueMails(2);
        // The trigger refuses the row that records a success, after the server has taken the mail.
        // Sending itself is untouched, which gives the state where the server knows more than the
        // database.
        QVERIFY(Sql::exec(db(), QStringLiteral("CREATE TRIGGER refuse_result BEFORE INSERT ON S_EmailResult "
                                               "BEGIN SELECT RAISE(ABORT, 'result table refuses rows'); END")));
        MailSender sender;
        RunRecord record;
        bool countersStale = false;
        connect(&sender, &MailSender::countersStale, this, [&countersStale] { countersStale = true; }, Qt::QueuedConnection);
        watch(sender, record, this);
        runOnce(sender, record);

        QCOMPARE(m_peer->messages().size(), 1);
        // The trigger's own text has to reach the log, so the user sees the database's reason, and
        // it must do so once: the run does not go on to try the next mail.
        QVERIFY2(countLines(record, QStringLiteral("result table refuses rows")) == 1, qPrintable(record.log.join(QLatin1Char('\n'))));
        QVERIFY(record.log.contains(MailSender::recordFailedText()));
        QCOMPARE(record.log.last(), QStringLiteral("发送终止。"));
        QCOMPARE(record.title, QStringLiteral("共成功发送0封邮件。"));
        QVERIFY(countersStale);
        // Both rows are still queued, although c1 reached the server; the journal row checked next
        // is what keeps c1 from being sent again.
        QCOMPARE(queueIds().size(), 2);
        // The first mail stays marked; the second, made ready meanwhile, is not held.
        QCOMPARE(Sql::scalar(db(), QStringLiteral("SELECT count(*) FROM Mail_journal")).toInt(), 1);

        // Once the table takes rows again only the second mail goes out.
        QVERIFY(Sql::exec(db(), QStringLiteral("DROP TRIGGER refuse_result")));
        record.finished = 0;
        // This run settles c1 as of unknown result and takes it out of the queue without
        // contacting the server for it, then sends c2 as usual.
        runOnce(sender, record);
        QVERIFY(queueIds().isEmpty());
        // The peer's record covers both runs: c1 arrived in the first and c2 in the second. A
        // repeated c1 would show up here as a third entry.
        QCOMPARE(messageRecipients(), (QStringList{QStringLiteral("c1@customer.test"), QStringLiteral("c2@customer.test")}));
        QCOMPARE(record.title, QStringLiteral("共成功发送1封邮件。"));
        QVERIFY(record.log.contains(MailJournal::unknownAdvice()));
        const auto sent = Sql::rows(db(), QStringLiteral("SELECT SendToList, isOk FROM S_EmailResult ORDER BY SendToList"));
        // Sorted by recipient, so row 0 is c1 with the unknown text and row 1 is c2 with 成功.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).value(1).toString(), MailQueue::unknownResultText());
        QCOMPARE(sent.at(1).value(1).toString(), QStringLiteral("成功"));
    }

    // A mail costs two write transactions on a local file, the success of one going with the
    // sending mark of the next and the next one's claim with the submitted mark (over a
    // reconnection too). On a shared file, where each costs several waits for the disk, the
    // submitted mark is the one write and carries both. Only the run's first claim and each
    // connection's last record go alone.
    void aMailCostsItsMarks_data()
    {
        // The second and third columns belong together: six mails at three per connection need two
        // connections, and an empty limit needs one.
        QTest::addColumn<bool>("shared");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<int>("connections");
        QTest::newRow("local file, one connection") << false << QString() << 1;
        QTest::newRow("local file, three mails a connection") << false << QStringLiteral("3") << 2;
        QTest::newRow("shared file, one connection") << true << QString() << 1;
        QTest::newRow("shared file, three mails a connection") << true << QStringLiteral("3") << 2;
    }

    void aMailCostsItsMarks()
    {
        QFETCH(bool, shared);
        QFETCH(QString, limit);
        QFETCH(int, connections);
        if (shared)
            QVERIFY(reopenShared());
        constexpr int mails = 6;
        QVERIFY(startPeer({QStringLiteral("a:pa")}));
        QVERIFY(addAccount(QStringLiteral("a"), QStringLiteral("pa"), limit));
        queueMails(mails);
        MailSender sender;
        RunRecord record;
        watch(sender, record, this);
        // Read after the accounts and mails are in place, so that the writes of the set-up are not
        // charged to the run.
        const long long before = WriteTransactions::sofar();
        runOnce(sender, record);
        // runOnce has waited for the run's thread, so no write of this run can still be
        // outstanding when the difference is taken.
        const long long writes = WriteTransactions::sofar() - before;

        QCOMPARE(record.title, QStringLiteral("共成功发送6封邮件。"));
        QCOMPARE(m_peer->connections(), connections);
        for (int i = 1; i <= mails; ++i)
            QVERIFY2(record.log.contains(QStringLiteral("第%1封邮件发送成功。").arg(i)), qPrintable(record.log.join(QLatin1Char('\n'))));
        QVERIFY(queueIds().isEmpty());
        QCOMPARE(Sql::scalar(db(), QStringLiteral("SELECT count(*) FROM Mail_journal")).toInt(), 0);
        QCOMPARE(Sql::scalar(db(), QStringLiteral("SELECT count(*) FROM S_EmailResult WHERE isOk = ?"), {QStringLiteral("成功")}).toInt(),
                 mails);
        // An upper bound: the cost per mail, one last record for each connection and one for the
        // first claim. A local file allows 2 * 6 + 1 + 1 = 14 with one connection and 15 with two;
        // a shared file allows 8 and 9.
        QVERIFY2(writes <= (shared ? 1 : 2) * mails + connections + 1, qPrintable(QStringLiteral("%1 write transactions").arg(writes)));
    }

    // A power cut at any commit of a run on a shared file, then a start: no mail that may have
    // left by then (its final "." follows its submitted mark) is waiting to go again.
    void aPowerCutSendsNoMailTwice_data()
    {
        // Three mails at two per connection bring a reconnection into the run, so cuts around the
        // last record of a connection are covered too.
        QTest::addColumn<QString>("limit");
        QTest::newRow("one connection") << QString();
        QTest::newRow("two mails a connection") << QStringLiteral("2");
    }

    void aPowerCutSendsNoMailTwice()
    {
        QFETCH(QString, limit);
        // The rollback journal is essential here, since each recorded cut pairs the database file
        // with the journal that would undo its unfinished transaction.
        QVERIFY(reopenShared());
        QVERIFY(startPeer({QStringLiteral("a:pa")}));
        QVERIFY(addAccount(QStringLiteral("a"), QStringLiteral("pa"), limit));
        queueMails(3);
        // Taken before the run: a mail missing from the queue later is recognised as sent only by
        // comparison with this list.
        const QList<int> queued = queueIds();
        MailSender sender;
        RunRecord record;
        watch(sender, record, this);
        std::vector<PowerCutDisk::Cut> cuts;
        {
            // Records while it exists, so the block limits it to the run. The files restored and
            // opened below must not add cuts of their own.
            PowerCutDisk disk(db().databaseName());
            runOnce(sender, record);
            cuts = disk.cuts();
        }
        QCOMPARE(record.title, QStringLiteral("共成功发送3封邮件。"));

        // Collects the first column of a query as a set, so that ids from the queue and from the
        // journal can be subtracted, united and intersected.
        const auto idsOf = [](QSqlDatabase image, const QString &sql, const QVariantList &args = {}) {
            QSet<int> ids;
            for (const QSqlRecord &row : Sql::rows(image, sql, args))
                ids.insert(row.value(0).toInt());
            return ids;
        };
        int cutsAfterAMailLeft = 0;
        for (size_t i = 0; i < cuts.size(); ++i) {
            QSet<int> mayHaveLeft;
            QSet<int> waitingAgain;
            // Each cut is restored twice. Without the journal the file shows what had been written
            // at that moment; with it SQLite rolls the unfinished transaction back on opening,
            // which is what a start after the cut would find.
            for (const bool cut : {false, true}) {
                PowerCutDisk::Cut image = cuts[i];
                if (!cut)
                    image.journal.clear();
                const QString folder = m_folder->file(QStringLiteral("cut%1-%2").arg(i).arg(cut));
                const QString path = PowerCutDisk::restore(image, folder, QStringLiteral("RovirUVU.mdb"));
                QVERIFY(!path.isEmpty());
                // The same connection name serves every image, so the connection has to be removed
                // before the next one is added.
                const QString name = QStringLiteral("power-cut");
                {
                    // The inner block ends the life of this handle before removeDatabase is
                    // called, because Qt wants no handle left on a connection that is being
                    // removed.
                    QSqlDatabase image = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                    image.setDatabaseName(path);
                    QVERIFY(image.open());
                    if (!cut) {
                        // As written: sent, or submitted with its "." on the way.
                        mayHaveLeft = QSet<int>(queued.cbegin(), queued.cend())
                                          .subtract(idsOf(image, QStringLiteral("SELECT EmailWaitID FROM S_EmailWait")));
                        // A submitted mail still has its row in the queue, so the subtraction
                        // above misses it and it has to be added from the journal.
                        mayHaveLeft.unite(idsOf(image, QStringLiteral("SELECT EmailWaitID FROM Mail_journal WHERE JournalState = ?"),
                                                {MailJournal::submittedState()}));
                    } else {
                        // Does the recovery of a start on the restored file. Mails that keep a
                        // journal row afterwards are held, so only queue rows without one count as
                        // waiting to go again.
                        const MailJournal::Recovery recovery = MailJournal(image).recover(Clock::now());
                        QVERIFY2(recovery.error.isEmpty(), qPrintable(recovery.error));
                        waitingAgain = idsOf(image, QStringLiteral("SELECT EmailWaitID FROM S_EmailWait "
                                                                   "WHERE EmailWaitID NOT IN (SELECT EmailWaitID FROM Mail_journal)"));
                    }
                    image.close();
                }
                QSqlDatabase::removeDatabase(name);
            }
            // Adds 1 when at least one mail may have left by this cut and 0 otherwise.
            cutsAfterAMailLeft += !mayHaveLeft.isEmpty();
            QStringList twice;
            // The intersection has to be empty. If mail 2 counted as submitted in the file as
            // written but came back free after the rollback, it would appear here and be sent a
            // second time.
            for (const int id : mayHaveLeft & waitingAgain)
                twice.append(QString::number(id));
            QVERIFY2(twice.isEmpty(), qPrintable(QStringLiteral("cut %1 of %2: mails %3 may have left and wait to go again")
                                                     .arg(i + 1)
                                                     .arg(cuts.size())
                                                     .arg(twice.join(QLatin1Char(',')))));
        }
        // Guards against an empty proof: if the cuts had all been taken before any mail could
        // leave, the loop would pass without having tested anything.
        QVERIFY(cutsAfterAMailLeft >= 3);
    }

    // A stop heard just after a mail's submitted mark, before the end of its message went: the
    // mail waits again and the server never took it, also when pieces of a long one went before
    // the mark; the mail before it stays recorded as sent. The next run sends it, once.
    void aStopAfterTheSubmittedMarkGivesTheMailBack_data()
    {
        // The two columns are combined in full, because the kind of file decides how marks are
        // written and the length decides whether parts of the message go out before the mark.
        QTest::addColumn<bool>("shared");
        QTest::addColumn<bool>("longMail");
        QTest::newRow("local file") << false << false;
        QTest::newRow("local file, pieces before the mark") << false << true;
        QTest::newRow("shared file") << true << false;
        QTest::newRow("shared file, pieces before the mark") << true << true;
    }
    void aStopAfterTheSubmittedMarkGivesTheMailBack()
    {
        QFETCH(bool, shared);
        QFETCH(bool, longMail);
        if (shared)
            QVERIFY(reopenShared());
        startPeer({QStringLiteral("a:pa")});
        addAccount(QStringLiteral("a"), QStringLiteral("pa"), QString());
        QStringList attachments;
        if (longMail) {
            // Three times the piece size makes the message too long for one piece, so some of it
            // is on its way before the submitted mark is written and the stop is asked.
            m_folder->write(QStringLiteral("long.txt"), QByteArray(3 * SmtpSession::pieceSize, 'x'));
            attachments.append(m_folder->file(QStringLiteral("long.txt")));
        }
        queueMails(3, attachments);
        MailSender sender;
        RunRecord record;
        watch(sender, record, this);
        int marks = 0; // the run's thread alone counts them
        // The hook runs on the run's thread at each submitted mark. The second mark belongs to c2,
        // so the stop arrives when c1 is complete and the end of c2 has not been sent. Counting up
        // to 2 keeps the stop from being asked again.
        sender.setSubmittedHook([&sender, &marks] {
            if (++marks == 2)
                sender.requestStop();
        });
        runOnce(sender, record);

        const QString c1 = QStringLiteral("c1@customer.test");
        const QString c2 = QStringLiteral("c2@customer.test");
        const QString c3 = QStringLiteral("c3@customer.test");
        const QString log = record.log.join(QLatin1Char('\n'));
        // c2 is absent even though parts of a long message may have gone out: without the final
        // "." the server does not take it as a message.
        QCOMPARE(messageRecipients(), QStringList{c1});
        QCOMPARE(queuedRecipients(), (QStringList{c2, c3}));
        // The mark of c2 must be withdrawn by the stop. Left in place, it would make the next run
        // treat the mail as of unknown result.
        QCOMPARE(Sql::scalar(db(), QStringLiteral("SELECT count(*) FROM Mail_journal")).toInt(), 0);
        const auto sent = Sql::rows(db(), QStringLiteral("SELECT SendToList, isOk FROM S_EmailResult"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().value(1).toString(), QStringLiteral("成功"));
        QVERIFY2(countLines(record, QStringLiteral("发送结果未知")) == 0, qPrintable(log));
        QVERIFY2(record.failedIndexes.isEmpty(), qPrintable(log));
        QCOMPARE(record.log.last(), QStringLiteral("发送终止。"));
        QCOMPARE(record.title, QStringLiteral("共成功发送1封邮件。"));

        // Removed while no run is active, since the run's thread is the one that calls it.
        sender.setSubmittedHook({});
        record.finished = 0;
        runOnce(sender, record);
        // The peer's list spans both runs: c1 from the stopped one, c2 and c3 from this one, and
        // no second c2.
        QCOMPARE(messageRecipients(), (QStringList{c1, c2, c3}));
        QVERIFY(queueIds().isEmpty());
        QCOMPARE(Sql::scalar(db(), QStringLiteral("SELECT count(*) FROM S_EmailResult WHERE isOk = ?"), {QStringLiteral("成功")}).toInt(),
                 3);
    }

    // A stop asked while the server holds its answer to a mail it took whole: the answer is still
    // read, so the mail is recorded as sent rather than of unknown result, and the run ends there.
    void aStopWhileTheServerTakesAMailWaitsForItsAnswer()
    {
        // Held long enough for the stop to come while it waits on a busy machine.
        startPeer({QStringLiteral("a:pa")}, {QStringLiteral("--hold-answer"), QStringLiteral("2"), QStringLiteral("--hold-seconds"),
                                             QStringLiteral("3")});
        addAccount(QStringLiteral("a"), QStringLiteral("pa"), QString());
        queueMails(3);
        // The real read time-out of 10 s, well beyond the held answer.
        TimingProfile::setScale(1.0);
        // A guard rather than a last statement, because a failed check leaves the function early
        // and the long time-outs would otherwise stay in force.
        const auto scaledBack = qScopeGuard([] { TimingProfile::setScale(0.1); });
        MailSender sender;
        RunRecord record;
        watch(sender, record, this);
        // Started by hand instead of through runOnce, as the stop has to be asked in the middle of
        // the run.
        QVERIFY(sender.start());
        // The HOLD event shows that the server has the whole second mail and is keeping its answer
        // back, so the stop falls into exactly that wait.
        QTRY_VERIFY_WITH_TIMEOUT(m_peer->events().contains(QStringLiteral("HOLD")), Patience::ms(30000));
        sender.requestStop();
        QTRY_COMPARE_WITH_TIMEOUT(record.finished, 1, Patience::ms(30000));
        QVERIFY(sender.waitForThread(10000));

        const QString log = record.log.join(QLatin1Char('\n'));
        // c2 counts as delivered, and c3 shows that the stop did take effect: it was not begun
        // once the answer to c2 had been read.
        QCOMPARE(messageRecipients(), (QStringList{QStringLiteral("c1@customer.test"), QStringLiteral("c2@customer.test")}));
        QVERIFY2(record.log.contains(QStringLiteral("第2封邮件发送成功。")), qPrintable(log));
        QVERIFY2(countLines(record, QStringLiteral("发送结果未知")) == 0, qPrintable(log));
        QCOMPARE(record.log.last(), QStringLiteral("发送终止。"));
        QCOMPARE(record.title, QStringLiteral("共成功发送2封邮件。"));
        QCOMPARE(queuedRecipients(), QStringList{QStringLiteral("c3@customer.test")});
        QCOMPARE(Sql::scalar(db(), QStringLiteral("SELECT count(*) FROM Mail_journal")).toInt(), 0);
        QCOMPARE(Sql::scalar(db(), QStringLiteral("SELECT count(*) FROM S_EmailResult WHERE isOk = ?"), {QStringLiteral("成功")}).toInt(),
                 2);
    }

    // A claim found in the journal at the start of a run: another station's live claim is passed
    // over with the time it will be let go, a dead one's is settled.
    void claimsOfOtherStations_data()
    {
        QTest::addColumn<QString>("station"); // "peer" stands for the SMTP peer's process, "dead" for a finished one
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("boot");    // of the sending mark: "this" boot of this machine, or another
        // The rows lie on either side of the 30 minutes after which a claim lapses: 5 minutes is
        // still held and 31 is not. The local rows use 1 minute, so their result comes from the
        // process being alive or gone and not from the time.
        QTest::addColumn<int>("minutesAgo");
        QTest::addColumn<QString>("line");    // held, returned, unknown or none
        QTest::addColumn<QString>("outcome"); // the first mail afterwards: queued, 成功 or the unknown text

        const QString unknown = MailQueue::unknownResultText();
        // A station is written as machine name, slash and process number. For another machine the
        // process cannot be looked up, so its claim stands until it lapses, whatever its state.
        QTest::newRow("another machine, live") << "other-pc/7" << "claimed" << "" << 5 << "held" << "queued";
        QTest::newRow("another machine, sending") << "other-pc/7" << "sending" << "b-1" << 5 << "held" << "queued";
        QTest::newRow("another machine, submitted") << "other-pc/7" << "submitted" << "b-1" << 5 << "held" << "queued";
        QTest::newRow("another machine, expired") << "other-pc/7" << "claimed" << "" << 31 << "returned" << "成功";
        // A lapsed claim that was merely claimed goes back to the queue, but once sending had
        // begun on a machine that cannot be asked, the result counts as unknown and the mail is
        // not sent again.
        QTest::newRow("another machine, expired while sending") << "other-pc/7" << "sending" << "b-1" << 31 << "unknown"
                                                                << unknown;
        QTest::newRow("another machine, expired after submit") << "other-pc/7" << "submitted" << "b-1" << 31 << "unknown"
                                                               << unknown;
        // The SMTP peer serves as a process that is surely running on this machine during the test
        // and is not the test itself.
        QTest::newRow("live process here") << "peer" << "claimed" << "" << 1 << "held" << "queued";
        // A claim of a process that no longer runs is let go without waiting for the 30 minutes
        // and without a line in the log; "none" means that none of the three lines appears.
        QTest::newRow("finished process here") << "dead" << "claimed" << "" << 1 << "none" << "成功";
        // Killed before the final ".": the system kept its writes, so no submitted mark means no end.
        QTest::newRow("finished process here, sending") << "dead" << "sending" << "this" << 1 << "none" << "成功";
        // A power cut may have taken the submitted mark: the mail may have left.
        QTest::newRow("finished process here, sending before a restart") << "dead" << "sending" << "b-1" << 1 << "unknown"
                                                                         << unknown;
        QTest::newRow("finished process here, submitted") << "dead" << "submitted" << "this" << 1 << "unknown" << unknown;
    }

    void claimsOfOtherStations()
    {
        QFETCH(QString, station);
        QFETCH(QString, state);
        QFETCH(QString, boot);
        QFETCH(int, minutesAgo);
        QFETCH(QString, line);
        QFETCH(QString, outcome);

        QVERIFY(startPeer({QStringLiteral("a:pa")}));
        QVERIFY(addAccount(QStringLiteral("a"), QStringLiteral("pa"), QString()));
        queueMails(2);
        // Hides the constant of the same name within this function: here it is the machine's name
        // with a slash, the first half of a station.
        const QString host = QSysInfo::machineHostName() + QLatin1Char('/');
        if (station == QLatin1String("peer")) {
            station = host + QString::number(m_peer->processId());
        } else if (station == QLatin1String("dead")) {
            // A short program that ends at once supplies a process number of this machine that is
            // no longer in use.
            QProcess finished;
            finished.start(QStringLiteral("true"));
            QVERIFY(finished.waitForStarted(Patience::ms(10000)));
            // Read before waiting for the end, because QProcess reports 0 once the program has
            // finished.
            station = host + QString::number(finished.processId());
            QVERIFY(finished.waitForFinished(Patience::ms(10000)));
        }
        const QDateTime since = Clock::now().addSecs(-60 * minutesAgo);
        const int first = queueIds().first();
        // Puts the claim straight into the table, as if the other station had written it. "this"
        // is replaced by the real boot id, which tells a process that merely died from a machine
        // that was restarted.
        QVERIFY(Sql::insert(db(), QStringLiteral("Mail_journal"),
                            {{QStringLiteral("EmailWaitID"), first},
                             {QStringLiteral("JournalState"), state},
                             {QStringLiteral("Station"), station},
                             {QStringLiteral("StateTime"), DbValue::dateTime(since)},
                             {QStringLiteral("BootId"), boot == QLatin1String("this") ? MailJournal::thisBoot() : boot}}));

        MailSender sender;
        RunRecord record;
        watch(sender, record, this);
        runOnce(sender, record);

        // Rebuilt only to get the expected wording from MailJournal. The time goes through the
        // database format and back, so it has the same precision as the one the run reads.
        MailClaim claim;
        claim.emailWaitId = first;
        claim.state = state;
        claim.station = station;
        claim.time = DbValue::toDateTime(DbValue::dateTime(since));
        claim.sendTo = QStringLiteral("c1@customer.test");
        claim.subject = QStringLiteral("第1封");
        const QMap<QString, QString> lines{{QStringLiteral("held"), MailJournal::heldLine(claim)},
                                           {QStringLiteral("returned"), MailJournal::returnedLine(claim)},
                                           {QStringLiteral("unknown"), MailJournal::unknownLine(claim)}};
        // Checks presence and absence together: the line named by the row must be in the log and
        // the other two must not. For "none" all three have to be missing.
        for (auto it = lines.cbegin(); it != lines.cend(); ++it)
            QVERIFY2(record.log.contains(it.value()) == (it.key() == line), qPrintable(record.log.join(QLatin1Char('\n'))));
        // The time named is that of the mark plus 30 minutes. A claim made 5 minutes ago is
        // therefore announced as free about 25 minutes from now.
        if (line == QLatin1String("held"))
            QVERIFY(MailJournal::heldLine(claim).contains(since.addSecs(30 * 60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));

        // The second mail goes out whatever became of the first; the first only when it was let go.
        const QStringList expected = outcome == QStringLiteral("成功")
            ? QStringList{QStringLiteral("c1@customer.test"), QStringLiteral("c2@customer.test")}
            : QStringList{QStringLiteral("c2@customer.test")};
        QCOMPARE(messageRecipients(), expected);
        // Gives "queued" only if the first mail is the one row left in the queue; any other
        // content gives an empty string and fails the comparison. The other outcomes are read from
        // the result table.
        const QString firstOutcome = outcome == QLatin1String("queued")
            ? (queueIds() == QList<int>{first} ? QStringLiteral("queued") : QString())
            : Sql::scalar(db(), QStringLiteral("SELECT isOk FROM S_EmailResult WHERE SendToList = ?"),
                          {QStringLiteral("c1@customer.test")})
                  .toString();
        QCOMPARE(firstOutcome, outcome);
        // A claim that is still held keeps its row, for it belongs to the other station; a settled
        // one leaves nothing behind.
        QCOMPARE(Sql::scalar(db(), QStringLiteral("SELECT count(*) FROM Mail_journal")).toInt(), outcome == QLatin1String("queued") ? 1 : 0);
    }

    // A server that speaks TLS from the first byte on a port other than 465 is found once and
    // kept with the account: a later start goes to TLS at once, without a plain try.
    void anImplicitTlsServerIsKeptWithTheAccount()
    {
        QVERIFY(makeTestCertificate(m_folder->path(), QStringLiteral("server"), QStringLiteral("IP:127.0.0.1")));
        QFile authority(m_folder->file(QStringLiteral("server.pem")));
        QVERIFY(authority.open(QIODevice::ReadOnly));
        // The server's own certificate is added as an authority, so the session's check of it
        // succeeds without touching the system's store.
        SmtpSession::setExtraCaCertificates({authority.readAll()});
        // The list of such servers is kept for the whole process. Emptying it makes this run find
        // the server by trying, whatever an earlier test has left there.
        SmtpSession::forgetTlsFromStartServers();
        QVERIFY(startPeer({QStringLiteral("a:pa")}, {}, QStringLiteral("implicit")));
        QVERIFY(addAccount(QStringLiteral("a"), QStringLiteral("pa"), QString(), QStringLiteral("0"), true));
        queueMails(1);
        MailSender sender;
        RunRecord record;
        watch(sender, record, this);
        runOnce(sender, record);
        QCOMPARE(m_peer->messages().size(), 1);
        // The key is built from host and port, so the stored value applies to this server and
        // stops matching when the account is pointed elsewhere.
        const QString server = SmtpSession::serverKey(host, m_peer->port());
        QCOMPARE(MailAccounts::sendingOrder(db()).value().first().tlsFirstServer, server);

        // As after a new start: only the account remembers, and the run tells the session.
        SmtpSession::forgetTlsFromStartServers();
        record.finished = 0;
        // The list was emptied before this run, so what the session below knows can only have come
        // from the account by way of this run.
        runOnce(sender, record);
        SmtpSession session;
        QVERIFY(session.connectAndLogin(host, m_peer->port(), true, QStringLiteral("a"), QStringLiteral("pa")));
        // False means that this session did not have to discover TLS itself: it already knew the
        // server from what the run had passed on. A plain try followed by a switch would give
        // true.
        QVERIFY(!session.foundTlsFromStart());
        session.quitServer();
        SmtpSession::forgetTlsFromStartServers();
    }

    void placeholdersAreTextInTheHtmlPart()
    {
        QVERIFY(makeTestCertificate(m_folder->path(), QStringLiteral("server"), QStringLiteral("IP:127.0.0.1")));
        QFile authority(m_folder->file(QStringLiteral("server.pem")));
        QVERIFY(authority.open(QIODevice::ReadOnly));
        SmtpSession::setExtraCaCertificates({authority.readAll()});
        // Here the connection begins in plain text and is then raised to TLS; the "EHLO tls" event
        // checked below proves that the raise took place before the mail went.
        QVERIFY(startPeer({QStringLiteral("a:pa")}, {}, QStringLiteral("starttls")));
        QVERIFY(addAccount(QStringLiteral("a"), QStringLiteral("pa"), QString(), QStringLiteral("0"), true));

        // Contains characters with a meaning in HTML, so a placeholder filled in without escaping
        // would change the markup of the HTML part.
        const QString company = QStringLiteral("A&B <Co>");
        GroupMail mail;
        mail.subject = QStringLiteral("?%?：###的报价");
        mail.body = {QString(), QStringLiteral("<HTML><BODY><P>?%?，###</P><P>[vorlenquid!email!vorlenquid]</P></BODY></HTML>"),
                     QStringLiteral("?%?，### [vorlenquid!email!vorlenquid]"), QString()};
        // The two forms of the name differ on purpose: the one with quotation marks is expected in
        // the bodies for ?%?, the other one in the subject. ### stands for the company and the
        // bracketed mark for the address.
        mail.recipients.append({QVariant(), QStringLiteral("x&y@customer.test"), QStringLiteral("\"张\"先生"),
                                QStringLiteral("张先生"), company, company});
        QVERIFY(MailQueue(db()).appendGroup(mail).ok);

        MailSender sender;
        RunRecord record;
        watch(sender, record, this);
        runOnce(sender, record);
        QCOMPARE(m_peer->messages().size(), 1);
        QVERIFY(m_peer->events().contains(QStringLiteral("EHLO tls")));

        // The message is decoded by a separate reader rather than compared raw, so the test does
        // not depend on how the sender encodes or folds it.
        const QJsonObject parsed = readAsMailReader(m_peer->messageContent(0), m_folder->file(QStringLiteral("message.eml")));
        QVERIFY(!parsed.isEmpty());
        QCOMPARE(parsed.value(QStringLiteral("subject")).toString(), QStringLiteral("张先生：A&B <Co>的报价"));
        // Keyed by content type, so the plain and the HTML part can be checked without relying on
        // their order.
        QMap<QString, QString> texts;
        for (const QJsonValue &part : parsed.value(QStringLiteral("tree")).toObject().value(QStringLiteral("parts")).toArray())
            texts.insert(part.toObject().value(QStringLiteral("type")).toString(), part.toObject().value(QStringLiteral("text")).toString());
        // The plain part has to keep the characters as they are; entities here would be shown to
        // the reader literally.
        QCOMPARE(texts.value(QStringLiteral("text/plain")), QStringLiteral("\"张\"先生，A&B <Co> x&y@customer.test"));
        // The inserted values are escaped, so & becomes &amp; and < becomes &lt;, while the tags
        // of the template itself stay markup.
        QCOMPARE(texts.value(QStringLiteral("text/html")),
                 QStringLiteral("<HTML><BODY><P>&quot;张&quot;先生，A&amp;B &lt;Co&gt;</P><P>x&amp;y@customer.test</P></BODY></HTML>"));
    }
};

// Gives the tests an application object with an event loop but without a window system; the queued
// signals depend on that loop.
QTEST_GUILESS_MAIN(TestMailSender)
#include "test_mail_sender.moc"
