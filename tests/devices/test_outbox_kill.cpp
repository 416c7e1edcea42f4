#include "devices/OutboxRepository.h"

#include "ModemRun.h"
#include "SchemaFixture.h"

#include <QProcess>
#include <QtTest>

#include <csignal>
#include <memory>

// A run killed mid-send and started again: nothing lost, nothing sent twice.
class TestOutboxKill : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void killedMidSend_data();
    void killedMidSend();

private:
    void startLine(const QStringList &modemArguments);
    void startRunner();
    QStringList runnerOutput();

    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<PtyPair> m_com3;
    std::unique_ptr<SerialPeer> m_modem;
    std::unique_ptr<QProcess> m_runner;
    QString m_database;
    QString m_output;
};

void TestOutboxKill::init()
{
    m_folder = std::make_unique<TempProgramFolder>();
    QVERIFY(startDataModule(*m_folder));
    m_database = Database::filePath();
    m_output.clear();
}

void TestOutboxKill::cleanup()
{
    if (m_runner) {
        m_runner->kill();
        m_runner->waitForFinished(5000);
    }
    m_runner.reset();
    m_modem.reset();
    m_com3.reset();
    Database::closeAll();
    m_folder.reset();
}

void TestOutboxKill::startLine(const QStringList &modemArguments)
{
    m_modem.reset();
    m_com3.reset();
    m_com3 = std::make_unique<PtyPair>(m_folder->path(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(m_com3->ready(), Patience::ms(5000));
    m_modem = std::make_unique<SerialPeer>(QStringLiteral("fake_modem.py"), m_com3->peerPath(),
                                           QStringList{QStringLiteral("--submits"), m_folder->file(QStringLiteral("submits.jsonl"))}
                                               + modemArguments,
                                           m_folder->file(QStringLiteral("modem.log")));
    QTRY_VERIFY_WITH_TIMEOUT(m_modem->ready(), Patience::ms(5000));
}

void TestOutboxKill::startRunner()
{
    m_runner = std::make_unique<QProcess>();
    m_runner->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A second of the program is 200 ms here: the held answer stays unanswered for five.
    m_runner->start(QStringLiteral(OUTBOX_RUNNER), {m_database, m_com3->path(), QStringLiteral("0.2")});
    QVERIFY(m_runner->waitForStarted());
}

QStringList TestOutboxKill::runnerOutput()
{
    m_output += QString::fromUtf8(m_runner->readAllStandardOutput());
    return m_output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestOutboxKill::killedMidSend_data()
{
    QTest::addColumn<QString>("fault");     // what the modem does to the second message
    QTest::addColumn<QString>("secondLog"); // S_smsLog.isOk of the second row
    QTest::addColumn<int>("messages");      // messages that reached the modem in all
    QTest::addColumn<bool>("leftInPrompt"); // the kill left the modem waiting for a body

    // The message arrived and the answer is held: it may have gone out, so it is not resent.
    QTest::newRow("after the PDU") << QStringLiteral("2:silent") << OutboxRepository::unknownResultText() << 4 << false;
    // Nothing went out: the row goes out once after the restart.
    QTest::newRow("before the prompt") << QStringLiteral("2:noprompt") << QStringLiteral("是") << 4 << false;
    // Killed in the prompt: the restart finds the modem still waiting for a body.
    QTest::newRow("in the prompt") << QStringLiteral("2:mute") << QStringLiteral("是") << 4 << true;
}

void TestOutboxKill::killedMidSend()
{
    QFETCH(QString, fault);
    QFETCH(QString, secondLog);
    QFETCH(int, messages);
    QFETCH(bool, leftInPrompt);

    QSqlDatabase db = Database::connection();
    for (int i = 1; i <= 4; ++i)
        QVERIFY(Sql::insert(db, QStringLiteral("Ready_sms"),
                            {{QStringLiteral("SmsInfo"), QStringLiteral("短信%1").arg(i)},
                             {QStringLiteral("MobileNo"), QStringLiteral("1390000000%1").arg(i)},
                             {QStringLiteral("MobileType"), QStringLiteral("移动")}})
                    .ok);

    startLine({QStringLiteral("--submit-fault"), fault});
    startRunner();
    // The second submit command has reached the modem; with the PDU fault the message too.
    const bool afterPdu = fault.endsWith(QLatin1String("silent"));
    if (afterPdu)
        QTRY_COMPARE_WITH_TIMEOUT(modemSubmits(m_folder->file(QStringLiteral("submits.jsonl"))).size(), 2, Patience::ms(60000));
    else
        QTRY_COMPARE_WITH_TIMEOUT(m_modem->log().filter(QStringLiteral("at+cmgs=")).size(), 2, Patience::ms(60000));
    QCOMPARE(::kill(pid_t(m_runner->processId()), SIGKILL), 0);
    QVERIFY(m_runner->waitForFinished(Patience::ms(10000)));
    QCOMPARE(m_runner->exitStatus(), QProcess::CrashExit);

    const QString state = Sql::scalar(db, QStringLiteral("SELECT JournalState FROM Outbox_journal")).toString();
    QCOMPARE(state, afterPdu ? OutboxRepository::submittedState() : OutboxRepository::claimedState());

    // The killed program's line is gone with it; a fresh line and modem for the restart.
    m_output.clear();
    startLine(leftInPrompt ? QStringList{QStringLiteral("--in-prompt")} : QStringList());
    startRunner();
    QVERIFY(m_runner->waitForFinished(Patience::ms(120000)));
    QCOMPARE(m_runner->exitStatus(), QProcess::NormalExit);
    const QStringList lines = runnerOutput();
    QVERIFY2(lines.contains(QStringLiteral("#ended")), qPrintable(lines.join(QLatin1Char('\n'))));
    QCOMPARE(lines.contains(OutboxRepository::unknownResultText()), afterPdu);
    if (leftInPrompt)
        QCOMPARE(m_modem->log().value(0), QStringLiteral("#escape"));

    // Every row logged once, the second as the kill left it; the outbox and the journal empty.
    const auto log = Sql::rows(db, QStringLiteral("SELECT MobileNo, isOk FROM S_smsLog ORDER BY MobileNo"));
    QCOMPARE(log.size(), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(log.at(i).value(0).toString(), QStringLiteral("1390000000%1").arg(i + 1));
        QCOMPARE(log.at(i).value(1).toString(), i == 1 ? secondLog : QStringLiteral("是"));
    }
    QCOMPARE(Sql::scalar(db, QStringLiteral("SELECT count(*) FROM Ready_sms")).toInt(), 0);
    QCOMPARE(Sql::scalar(db, QStringLiteral("SELECT count(*) FROM Outbox_journal")).toInt(), 0);

    // The modem saw each number exactly once.
    QStringList pdus;
    for (const QJsonObject &s : modemSubmits(m_folder->file(QStringLiteral("submits.jsonl"))))
        pdus << s.value(QStringLiteral("pdu")).toString();
    QCOMPARE(pdus.size(), messages);
    QStringList numbers;
    for (const QJsonObject &d : gammuDecode(pdus))
        numbers << d.value(QStringLiteral("number")).toString();
    numbers.sort();
    QCOMPARE(numbers, (QStringList{QStringLiteral("13900000001"), QStringLiteral("13900000002"), QStringLiteral("13900000003"),
                                   QStringLiteral("13900000004")}));
}

QTEST_MAIN(TestOutboxKill)
#include "test_outbox_kill.moc"
