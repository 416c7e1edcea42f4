#include "core/DashboardCounters.h"
#include "core/Database.h"
#include "core/SchemaUpgrade.h"
#include "core/Sql.h"
#include "messaging/MailJournal.h"
#include "messaging/MailQueue.h"
#include "messaging/MailSender.h"

#include "common/Clock.h"

#include "SchemaFixture.h"
#include "SmtpPeer.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QtTest>

#include <csignal>
#include <memory>

// Sender processes on one database file and a real SMTP server: killed at any moment, blocked
// at the record, or two at once, no mail arrives twice and none is lost.
class TestMailJournal : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<SmtpPeer> m_peer;
    QString m_database;
    QString m_journalMode;

    static QString recipient(int i) { return QStringLiteral("c%1@customer.test").arg(i); }

    // A fresh database with one account on a fresh peer and `mails` single mails c1, c2, ...
    void prepare(int mails, const QStringList &peerArguments = {}, const QString &journalMode = QStringLiteral("wal"))
    {
        m_peer.reset();
        Database::closeAll();
        m_folder.reset();
        m_folder = std::make_unique<TempProgramFolder>();
        m_journalMode = journalMode;
        m_database = databaseFromTemplate(*m_folder);
        QVERIFY(!m_database.isEmpty());
        QVERIFY(openDatabase());
        QSqlDatabase db = Database::connection();
        QVERIFY(SchemaUpgrade::run(db).ok);
        QVERIFY(startPeerWithAccount(m_peer, m_folder->file(QStringLiteral("record.json")), db, peerArguments));
        for (int i = 1; i <= mails; ++i) {
            SingleMail mail;
            mail.sendTo = recipient(i);
            mail.subject = QStringLiteral("第%1封").arg(i);
            mail.body = {QString(), QStringLiteral("<HTML><BODY>%1</BODY></HTML>").arg(i), QString::number(i), QString()};
            QVERIFY(MailQueue(db).appendSingle(mail));
        }
    }

    bool openDatabase()
    {
        return Database::open(m_database, m_journalMode == QLatin1String("rollback") ? Database::Journal::Rollback
                                                                                    : Database::Journal::Wal)
            .ok;
    }

    std::unique_ptr<QProcess> startRunner(const QString &scale = QStringLiteral("0.1"))
    {
        auto runner = std::make_unique<QProcess>();
        runner->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        runner->start(QStringLiteral(MAIL_RUNNER), {m_database, scale, m_journalMode});
        if (!runner->waitForStarted())
            return {};
        return runner;
    }

    // The lines of a run; one that did not end by itself is killed and has no "#ended".
    static QStringList finish(QProcess &runner)
    {
        if (!runner.waitForFinished(Patience::ms(120000)))
            kill(runner);
        return QString::fromUtf8(runner.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static void kill(QProcess &runner)
    {
        if (runner.state() != QProcess::NotRunning)
            ::kill(pid_t(runner.processId()), SIGKILL);
        runner.waitForFinished(Patience::ms(10000));
    }

    // How often each recipient reached the server.
    QMap<QString, int> received() const
    {
        QMap<QString, int> counts;
        for (const QJsonValue &message : m_peer->messages())
            ++counts[message.toObject().value(QStringLiteral("to")).toArray().first().toString()];
        return counts;
    }

    // The sent list: recipient -> isOk.
    static QMap<QString, QString> results()
    {
        QMap<QString, QString> out;
        for (const QSqlRecord &row : Sql::rows(Database::connection(), QStringLiteral("SELECT SendToList, isOk FROM S_EmailResult")))
            out.insert(row.value(0).toString(), row.value(1).toString());
        return out;
    }

    static int count(const QString &table)
    {
        return Sql::scalar(Database::connection(), QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)).toInt();
    }

    static QString journalState(int emailWaitId)
    {
        return Sql::scalar(Database::connection(), QStringLiteral("SELECT JournalState FROM Mail_journal WHERE EmailWaitID = ?"),
                           {emailWaitId})
            .toString();
    }

    // After a run that went to its end: every mail arrived at most once, a success exactly once,
    // and each is either sent or of unknown result, none still queued or held.
    void verifyEachMailOnce(int mails, const QString &context)
    {
        const QMap<QString, int> arrived = received();
        const QMap<QString, QString> sent = results();
        for (int i = 1; i <= mails; ++i) {
            const QString to = recipient(i);
            const QString where = context + QLatin1Char(' ') + to;
            QVERIFY2(arrived.value(to) <= 1, qPrintable(where + QStringLiteral(" arrived twice")));
            QVERIFY2(sent.contains(to), qPrintable(where + QStringLiteral(" lost")));
            if (sent.value(to) == QStringLiteral("成功"))
                QVERIFY2(arrived.value(to) == 1, qPrintable(where + QStringLiteral(" recorded but never arrived")));
            else
                QVERIFY2(sent.value(to) == MailQueue::unknownResultText(), qPrintable(where + QLatin1Char(' ') + sent.value(to)));
        }
        QCOMPARE(count(QStringLiteral("S_EmailWait")), 0);
        QCOMPARE(count(QStringLiteral("Mail_journal")), 0);
    }

    // What the dashboard shows: today's sent mails and the totals' sent and unknown ones.
    static QList<int> dashboardMails()
    {
        QSqlDatabase db = Database::connection();
        const auto today = DashboardCounters::countIn(db, DashboardCounters::Subject::SentEmails,
                                                      DashboardCounters::PeriodKind::Today, Clock::today());
        const auto totals = DashboardCounters::totals(db);
        return {today.value(), totals.value().sentEmails, totals.value().unknownEmails};
    }

    static MailClaim claimOf(const QString &to, const QString &subject)
    {
        MailClaim claim;
        claim.sendTo = to;
        claim.subject = subject;
        return claim;
    }

private slots:
    void cleanup()
    {
        m_peer.reset();
        Database::closeAll();
        m_folder.reset();
    }

    // The server takes the second mail and its answer never reaches the sender: the sender
    // times out on it, or is killed while it waits. Either way that mail is never sent again.
    void anUnansweredMailIsNeverSentAgain_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("the read times out") << false;
        QTest::newRow("killed while waiting") << true;
    }

    void anUnansweredMailIsNeverSentAgain()
    {
        QFETCH(bool, killed);
        prepare(3, {QStringLiteral("--hold-answer"), QStringLiteral("2")});
        // At full scale the read waits 10 s: time enough to kill the sender inside it.
        auto runner = startRunner(killed ? QStringLiteral("1") : QStringLiteral("0.1"));
        QVERIFY(runner);
        QStringList lines;
        if (killed) {
            QTRY_COMPARE_WITH_TIMEOUT(m_peer->messages().size(), 2, Patience::ms(60000));
            QCOMPARE(journalState(2), MailJournal::submittedState());
            kill(*runner);
            runner = startRunner();
            QVERIFY(runner);
        }
        lines = finish(*runner);
        QVERIFY2(lines.contains(QStringLiteral("#ended")), qPrintable(lines.join(QLatin1Char('\n'))));

        const QString unknownLine = killed ? MailJournal::unknownLine(claimOf(recipient(2), QStringLiteral("第2封")))
                                           : QStringLiteral("第2封邮件发送结果未知（可能已发出）：");
        QVERIFY2(lines.contains(unknownLine), qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(lines.contains(MailJournal::unknownAdvice()));
        QCOMPARE(results(), (QMap<QString, QString>{{recipient(1), QStringLiteral("成功")},
                                                    {recipient(2), MailQueue::unknownResultText()},
                                                    {recipient(3), QStringLiteral("成功")}}));
        QCOMPARE(received(), (QMap<QString, int>{{recipient(1), 1}, {recipient(2), 1}, {recipient(3), 1}}));
        verifyEachMailOnce(3, QStringLiteral("unanswered"));
    }

    // The sender is killed while the server holds its answer to the second mail's MAIL FROM,
    // RCPT TO, DATA (no 354 yet) or end of data. Before the final "." the mail never went: the
    // next start sends it, once. After it the mail may have left: it is of unknown result, and
    // counted apart from the sent ones.
    void aKillBeforeTheEndLeavesTheMailQueued_data()
    {
        QTest::addColumn<QString>("holdAt");
        QTest::addColumn<bool>("mayHaveLeft");
        QTest::newRow("at MAIL FROM") << QStringLiteral("mail") << false;
        QTest::newRow("at RCPT TO") << QStringLiteral("rcpt") << false;
        QTest::newRow("at the 354") << QStringLiteral("data") << false;
        QTest::newRow("after the final dot") << QStringLiteral("end") << true;
    }

    void aKillBeforeTheEndLeavesTheMailQueued()
    {
        QFETCH(QString, holdAt);
        QFETCH(bool, mayHaveLeft);
        prepare(3, {QStringLiteral("--hold-at"), holdAt, QStringLiteral("--hold-answer"), QStringLiteral("2")});
        // At full scale the read waits 10 s: time enough to kill the sender inside it.
        auto runner = startRunner(QStringLiteral("1"));
        QVERIFY(runner);
        QTRY_VERIFY_WITH_TIMEOUT(m_peer->events().contains(QStringLiteral("HOLD")), Patience::ms(60000));
        // The sending mark is on its way to the disk meanwhile; the kill comes once it is there.
        QTRY_COMPARE_WITH_TIMEOUT(journalState(2), mayHaveLeft ? MailJournal::submittedState() : MailJournal::sendingState(),
                                  Patience::ms(60000));
        kill(*runner);

        runner = startRunner();
        QVERIFY(runner);
        const QStringList lines = finish(*runner);
        const QString log = lines.join(QLatin1Char('\n'));
        QVERIFY2(lines.contains(QStringLiteral("#ended")), qPrintable(log));
        QCOMPARE(received(), (QMap<QString, int>{{recipient(1), 1}, {recipient(2), 1}, {recipient(3), 1}}));
        QCOMPARE(results().value(recipient(2)), mayHaveLeft ? MailQueue::unknownResultText() : QStringLiteral("成功"));
        QCOMPARE(lines.contains(MailJournal::unknownLine(claimOf(recipient(2), QStringLiteral("第2封")))), mayHaveLeft);
        const int confirmed = mayHaveLeft ? 2 : 3;
        QVERIFY2(lines.contains(QStringLiteral("#title 共成功发送%1封邮件。").arg(confirmed - 1)), qPrintable(log));
        QCOMPARE(dashboardMails(), (QList<int>{confirmed, confirmed, mayHaveLeft ? 1 : 0}));
        verifyEachMailOnce(3, holdAt);
    }

    // The server cuts the connection after the second mail's final "." without taking it: the
    // mail is of unknown result, its text says it may have left, the third mail keeps a number
    // of its own, and every count of sent mails is what the server received.
    void aMailCutOffAfterItsEndIsCountedApart()
    {
        prepare(3, {QStringLiteral("--hold-at"), QStringLiteral("drop"), QStringLiteral("--hold-answer"), QStringLiteral("2")});
        auto runner = startRunner();
        QVERIFY(runner);
        const QStringList lines = finish(*runner);
        const QString log = lines.join(QLatin1Char('\n'));
        QVERIFY2(lines.contains(QStringLiteral("#ended")), qPrintable(log));
        for (const QString &line : {QStringLiteral("第1封邮件发送成功。"), QStringLiteral("第2封邮件发送结果未知（可能已发出）："),
                                    QStringLiteral("第3封邮件发送成功。"), QStringLiteral("另有1封邮件发送结果未知。"),
                                    QStringLiteral("#title 共成功发送2封邮件。")})
            QVERIFY2(lines.contains(line), qPrintable(line + QStringLiteral(" missing in\n") + log));
        QVERIFY2(!lines.contains(QStringLiteral("第2封邮件发送成功。")), qPrintable(log));
        QCOMPARE(received(), (QMap<QString, int>{{recipient(1), 1}, {recipient(3), 1}}));
        QCOMPARE(dashboardMails(), (QList<int>{int(m_peer->messages().size()), int(m_peer->messages().size()), 1}));
        DashboardCounters::Totals totals = DashboardCounters::totals(Database::connection()).value();
        QVERIFY(DashboardCounters::totalLine2(totals).startsWith(QStringLiteral("发送邮件2封，")));
        QVERIFY(DashboardCounters::unknownEmailsHint(totals).startsWith(QStringLiteral("另有1封邮件发送结果未知")));
        verifyEachMailOnce(3, QStringLiteral("cut off"));
    }

    // Another station holds the write lock past the busy time-out just as the server accepts
    // the second mail: the record fails, the run stops saying so in words (the lock, not
    // SQLite's text) and counts only the first, the third mail it had claimed waits again, and
    // the next run lists the second as of unknown result instead of sending it again.
    void aRecordBlockedByAnotherStationStopsTheRun()
    {
        prepare(3, {QStringLiteral("--hold-answer"), QStringLiteral("2"), QStringLiteral("--hold-seconds"), QStringLiteral("1")});
        auto runner = startRunner(QStringLiteral("1"));
        QVERIFY(runner);
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->messages().size(), 2, Patience::ms(60000));
        QStringList lines;
        {
            SqlTransaction otherStation(Database::connection());
            QVERIFY(otherStation.isActive());
            lines = finish(*runner);
        }
        const QString log = lines.join(QLatin1Char('\n'));
        QVERIFY2(lines.contains(MailSender::recordFailedText()), qPrintable(log));
        QVERIFY2(log.contains(Database::lockedText().split(QStringLiteral("\r\n")).first()), qPrintable(log));
        QVERIFY2(!log.contains(QLatin1String("database is locked"), Qt::CaseInsensitive), qPrintable(log));
        QVERIFY2(lines.contains(QStringLiteral("发送终止。")), qPrintable(log));
        QVERIFY2(lines.contains(QStringLiteral("#title 共成功发送1封邮件。")), qPrintable(log));
        QCOMPARE(journalState(2), MailJournal::submittedState());
        QCOMPARE(count(QStringLiteral("S_EmailWait")), 2);

        runner = startRunner();
        QVERIFY(runner);
        lines = finish(*runner);
        QVERIFY2(lines.contains(MailJournal::unknownLine(claimOf(recipient(2), QStringLiteral("第2封")))),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(lines.contains(QStringLiteral("#title 共成功发送1封邮件。")));
        QCOMPARE(received(), (QMap<QString, int>{{recipient(1), 1}, {recipient(2), 1}, {recipient(3), 1}}));
        verifyEachMailOnce(3, QStringLiteral("blocked record"));
    }

    // A sender killed at a random moment and started again, on a local file and on a shared one
    // by turns. TAVOLI_KILL_TRIALS sets the number of trials (the long run sets many).
    void randomKills_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<QString>("journalMode");
        const int trials = qEnvironmentVariableIsSet("TAVOLI_KILL_TRIALS") ? qEnvironmentVariableIntValue("TAVOLI_KILL_TRIALS") : 4;
        for (int i = 0; i < trials; ++i) {
            const quint32 seed = QRandomGenerator::global()->generate();
            const bool shared = i % 2 == 1;
            QTest::addRow("trial %d seed %u%s", i + 1, seed, shared ? " shared file" : "")
                << seed << (shared ? QStringLiteral("rollback") : QStringLiteral("wal"));
        }
    }

    void randomKills()
    {
        QFETCH(quint32, seed);
        QFETCH(QString, journalMode);
        constexpr int mails = 6;
        prepare(mails, {}, journalMode);
        QRandomGenerator random(seed);
        auto runner = startRunner();
        QVERIFY(runner);
        // Long enough to reach past the last mail of a quick run now and then.
        QTest::qWait(int(random.bounded(20, 700)));
        kill(*runner);

        runner = startRunner();
        QVERIFY(runner);
        const QStringList lines = finish(*runner);
        QVERIFY2(lines.contains(QStringLiteral("#ended")), qPrintable(lines.join(QLatin1Char('\n'))));
        verifyEachMailOnce(mails, QStringLiteral("seed %1").arg(seed));
    }

    // Two stations start on one queue at once: each mail is claimed by one of them, arrives once,
    // and the two counts of successes add up to the mails sent.
    void twoStationsShareOneQueue_data()
    {
        QTest::addColumn<QString>("journalMode");
        QTest::newRow("local file") << QStringLiteral("wal");
        QTest::newRow("shared file") << QStringLiteral("rollback");
    }

    void twoStationsShareOneQueue()
    {
        QFETCH(QString, journalMode);
        constexpr int mails = 20;
        prepare(mails, {}, journalMode);
        // The stations open the file as they would; the test looks again once they are done.
        Database::closeAll();
        auto first = startRunner();
        auto second = startRunner();
        QVERIFY(first && second);
        const QStringList firstLines = finish(*first);
        const QStringList secondLines = finish(*second);
        QVERIFY(openDatabase());

        const QRegularExpression title(QStringLiteral("^#title 共成功发送(\\d+)封邮件。$"));
        int total = 0;
        for (const QStringList &lines : {firstLines, secondLines}) {
            const QStringList titles = lines.filter(title);
            QVERIFY2(titles.size() == 1, qPrintable(lines.join(QLatin1Char('\n'))));
            total += title.match(titles.first()).captured(1).toInt();
        }
        QCOMPARE(total, mails);
        QCOMPARE(m_peer->messages().size(), mails);
        verifyEachMailOnce(mails, journalMode);
        const QMap<QString, QString> sent = results();
        QCOMPARE(QSet<QString>(sent.cbegin(), sent.cend()), QSet<QString>{QStringLiteral("成功")});
    }
};

QTEST_MAIN(TestMailJournal)
#include "test_mail_journal.moc"
