#include "devices/ComPortMap.h"
#include "devices/DeviceService.h"
#include "devices/FwtSmsTransport.h"
#include "devices/OutboxRepository.h"
#include "devices/PhonePort.h"
#include "devices/TimingProfile.h"

#include "DevicePace.h"
#include "ModemRun.h"
#include "OutboxRows.h"
#include "SchemaFixture.h"
#include "ServiceRun.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The outbox through a fixed wireless terminal on a serial line (fake_modem.py --fwt), started
// by the outbox's switch whatever the phone type.
class TestFwtSending : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { setDevicePace(0.05); }
    void init();
    void cleanup();

    void judge_data();
    void judge();
    void splitAnswer();
    void answerCount_data();
    void answerCount();
    void submitCommand();
    void pacing_data();
    void pacing();
    void parts_data();
    void parts();
    void answers_data();
    void answers();
    void partsNoteTellsWhatLeft_data();
    void partsNoteTellsWhatLeft();
    void lateAnswerIsNotTheNextRows();
    void lateAnswerAcrossRuns_data();
    void lateAnswerAcrossRuns();
    void answersOnABusyMachine_data();
    void answersOnABusyMachine();
    void noTerminalLeavesTheOutboxIdle();

private:
    void startTerminal(const QStringList &arguments);
    void queue(const QString &number, const QString &text);
    // A run through the service until it ends; false when it never started.
    bool run(const QString &interval = QStringLiteral("0"));
    // The program's device service, started as at a program start; false when the probe never ended.
    bool startService();
    QList<QJsonObject> submits() const { return modemSubmits(m_folder->file(QStringLiteral("submits.jsonl"))); }

    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<PtyPair> m_com3;
    std::unique_ptr<SerialPeer> m_terminal;
    std::unique_ptr<DeviceService> m_service;
    QStringList m_lines;
};

void TestFwtSending::init()
{
    QVERIFY(openPhoneLine(m_folder, m_com3));
    m_lines.clear();
}

void TestFwtSending::cleanup()
{
    m_service.reset();
    m_terminal.reset();
    closePhoneLine(m_folder, m_com3);
}

void TestFwtSending::startTerminal(const QStringList &arguments)
{
    m_terminal = std::make_unique<SerialPeer>(
        QStringLiteral("fake_modem.py"), m_com3->peerPath(),
        QStringList{QStringLiteral("--fwt"), QStringLiteral("--submits"), m_folder->file(QStringLiteral("submits.jsonl"))}
            + arguments,
        m_folder->file(QStringLiteral("modem.log")));
    QTRY_VERIFY_WITH_TIMEOUT(m_terminal->ready(), Patience::ms(5000));
}

void TestFwtSending::queue(const QString &number, const QString &text)
{
    QVERIFY(Sql::insert(Database::connection(), QStringLiteral("Ready_sms"),
                        {{QStringLiteral("SmsInfo"), text}, {QStringLiteral("MobileNo"), number},
                         {QStringLiteral("CustomName"), QStringLiteral("客户")}, {QStringLiteral("MobileType"), QStringLiteral("电信")}}));
}

bool TestFwtSending::startService()
{
    m_service.reset();
    m_service = startPhoneService(m_lines);
    if (!m_service)
        return false;
    m_service->setFixedWireless(true);
    return true;
}

bool TestFwtSending::run(const QString &interval)
{
    if (!startService())
        return false;
    m_service->setPacing(unpaced(interval), false);
    m_lines.clear();
    if (!runToEnd(*m_service))
        return false;
    // The run gave the port back.
    return !m_service->hub().phonePort().isLeased();
}

void TestFwtSending::judge_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("timedOut");
    QTest::addColumn<int>("earlier"); // answers earlier messages may still give first
    QTest::addColumn<int>("answer");  // -1 while it may still answer

    using A = FwtSmsTransport::Answer;
    QTest::newRow("+CMS: and OK") << QByteArray("\r\n+CMS: 5\r\n\r\nOK\r\n") << false << 0 << int(A::Ok);
    QTest::newRow("+CMS:, OK and ERROR") << QByteArray("\r\n+CMS: 5\r\nOK\r\nERROR\r\n") << false << 0 << int(A::Failed);
    QTest::newRow("ERROR alone") << QByteArray("\r\nERROR\r\n") << false << 0 << int(A::Failed);
    QTest::newRow("+CMS ERROR") << QByteArray("\r\n+CMS ERROR: 500\r\n") << false << 0 << int(A::Failed);
    QTest::newRow("OK alone waits") << QByteArray("\r\nOK\r\n") << false << 0 << -1;
    QTest::newRow("OK alone after the limit") << QByteArray("\r\nOK\r\n") << true << 0 << int(A::Ok);
    QTest::newRow("OKAY is no OK") << QByteArray("\r\n+CMS: 5\r\nOKAY\r\n") << false << 0 << -1;
    QTest::newRow("OK whose line has not ended") << QByteArray("\r\n+CMS: 5\r\n\r\nOK") << false << 0 << -1;
    QTest::newRow("NOK after the limit") << QByteArray("\r\nNOK\r\n") << true << 0 << int(A::Unknown);
    QTest::newRow("nothing after the limit") << QByteArray() << true << 0 << int(A::Unknown);
    // An earlier message's late refusal, then this one's own answer.
    QTest::newRow("late error before this one's +CMS: and OK")
        << QByteArray("\r\n+CMS ERROR: 500\r\n\r\n+CMS: 6\r\n\r\nOK\r\n") << false << 1 << int(A::Ok);
    QTest::newRow("late +CMS: before this one's error")
        << QByteArray("\r\n+CMS: 5\r\n\r\nOK\r\n\r\n+CMS ERROR: 500\r\n") << false << 1 << int(A::Failed);
    QTest::newRow("late answer still to come") << QByteArray("\r\n+CMS ERROR: 500\r\n") << false << 1 << -1;
    // Two answers where one was owed: which is this one's cannot be told.
    QTest::newRow("two answers, none owed")
        << QByteArray("\r\n+CMS ERROR: 500\r\n\r\n+CMS: 6\r\n\r\nOK\r\n") << false << 0 << int(A::Unknown);
}

void TestFwtSending::answerCount_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("count");
    QTest::newRow("+CMS: and OK") << QByteArray("\r\n+CMS: 5\r\n\r\nOK\r\n") << 1;
    QTest::newRow("ERROR after an OK is its answer's") << QByteArray("\r\n+CMS: 5\r\nOK\r\nERROR\r\n") << 1;
    QTest::newRow("two answers") << QByteArray("\r\n+CMS: 5\r\n\r\nOK\r\n\r\n+CMS ERROR: 500\r\n") << 2;
    QTest::newRow("OKAY and an echo are none") << QByteArray("AT+CMGS=139,0041\r\r\nOKAY\r\n") << 0;
    QTest::newRow("an OK whose line has not ended") << QByteArray("\r\n+CMS: 5\r\n\r\nOK") << 0;
}

void TestFwtSending::answerCount()
{
    QFETCH(QByteArray, text);
    QFETCH(int, count);
    QCOMPARE(FwtSmsTransport::answerCount(text), qsizetype(count));
}

void TestFwtSending::judge()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, timedOut);
    QFETCH(int, earlier);
    QFETCH(int, answer);
    const auto got = FwtSmsTransport::judge(reply, timedOut, earlier);
    QCOMPARE(got ? int(*got) : -1, answer);
}

void TestFwtSending::splitAnswer()
{
    // However the port cuts "+CMS:", OK and ERROR, the verdict is the refusal: until the line has
    // been quiet after the OK, the ERROR may still come.
    const QByteArray whole("\r\n+CMS: 1\r\nOK\r\nERROR\r\n");
    for (qsizetype cut = 1; cut < whole.size(); ++cut) {
        const auto early = FwtSmsTransport::judge(whole.left(cut), false, 0, false);
        QVERIFY2(!early || *early == FwtSmsTransport::Answer::Failed, qPrintable(QStringLiteral("cut at %1").arg(cut)));
    }
    QCOMPARE(FwtSmsTransport::judge(whole, false, 0, false), std::optional(FwtSmsTransport::Answer::Failed));
    // The same words without the ERROR: accepted once the line is quiet.
    QCOMPARE(FwtSmsTransport::judge(whole.left(whole.indexOf("ERROR")), false, 0, true),
             std::optional(FwtSmsTransport::Answer::Ok));
}

void TestFwtSending::submitCommand()
{
    QCOMPARE(FwtSmsTransport::submitCommand(QStringLiteral("+8613912345678"), QStringLiteral("a中\"")),
             QByteArray("AT+CMGS=+8613912345678,00614E2D0022\r\n"));
}

void TestFwtSending::pacing_data()
{
    QTest::addColumn<QString>("interval");
    QTest::addColumn<int>("dots"); // "." lines, one every third second of a wait
    QTest::newRow("0 is 5 s") << QStringLiteral("0") << 1;
    QTest::newRow("3 is 5 s") << QStringLiteral("3") << 1;
    QTest::newRow("not a number is 5 s") << QStringLiteral("x") << 1;
    QTest::newRow("6 stays") << QStringLiteral("6") << 2;
}

void TestFwtSending::pacing()
{
    QFETCH(QString, interval);
    QFETCH(int, dots);
    startTerminal({});
    queue(QStringLiteral("13900000001"), QStringLiteral("一"));
    queue(QStringLiteral("13900000002"), QStringLiteral("二"));
    QVERIFY(run(interval));
    QCOMPARE(loggedResults(), (QStringList{QStringLiteral("是"), QStringLiteral("是")}));
    // No wait before the first row: the waits lie between the rows.
    const qsizetype first = m_lines.indexOf(QStringLiteral("正在发送:13900000001..."));
    const qsizetype second = m_lines.indexOf(QStringLiteral("正在发送:13900000002..."));
    QVERIFY(first >= 0 && second > first);
    QCOMPARE(m_lines.mid(0, first).count(QStringLiteral(".")), 0);
    QCOMPARE(m_lines.mid(first, second - first).count(QStringLiteral(".")), dots);
    QCOMPARE(m_lines.first(), QStringLiteral("您选择的是使用电信无线固话发送短信......"));
}

void TestFwtSending::parts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("70 plain: one") << plainText(70) << QStringList{plainText(70)} << QStringList{QStringLiteral("完成.")};
    QTest::newRow("71 plain: 70 and 1")
        << plainText(71) << QStringList{plainText(70), plainText(71).mid(70)}
        << QStringList{QStringLiteral("短信内容超过70汉字，需要分2部分发送。"), QStringLiteral("第1部分发送完成."),
                       QStringLiteral("第2部分发送完成.")};
    QTest::newRow("140 Chinese: two of 70")
        << chineseText(140) << QStringList{chineseText(70), chineseText(140).mid(70)}
        << QStringList{QStringLiteral("短信内容超过70汉字，需要分2部分发送。"), QStringLiteral("第1部分发送完成."),
                       QStringLiteral("第2部分发送完成.")};
}

void TestFwtSending::parts()
{
    QFETCH(QString, text);
    QFETCH(QStringList, pieces);
    QFETCH(QStringList, lines);
    startTerminal({});
    queue(QStringLiteral("13912345678"), text);
    QVERIFY(run());
    QCOMPARE(loggedResults(), QStringList{QStringLiteral("是")});
    QCOMPARE(waitingSms(), 0);
    QStringList sent;
    for (const QJsonObject &submit : submits()) {
        QCOMPARE(submit.value(QStringLiteral("number")).toString(), QStringLiteral("13912345678"));
        sent << submit.value(QStringLiteral("text")).toString();
    }
    QCOMPARE(sent, pieces);
    const qsizetype at = m_lines.indexOf(QStringLiteral("正在发送:13912345678..."));
    QCOMPARE(m_lines.mid(at + 1, lines.size()), lines);
}

void TestFwtSending::answers_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("isOk");
    QTest::addColumn<bool>("afterLimit");
    QTest::addColumn<QString>("next"); // the second row, which the terminal answers at once
    QTest::newRow("+CMS: and OK") << QString() << QStringLiteral("是") << false << QStringLiteral("是");
    QTest::newRow("OK alone, after the limit") << QStringLiteral("okonly") << QStringLiteral("是") << true << QStringLiteral("是");
    QTest::newRow("+CMS:, OK and ERROR") << QStringLiteral("error") << QStringLiteral("否") << false << QStringLiteral("是");
    QTest::newRow("ERROR") << QStringLiteral("erroronly") << QStringLiteral("否") << false << QStringLiteral("是");
    // The first row's answer may still come while the second waits, and nothing tells the
    // two apart: the second is unknown too, never credited with the first one's answer.
    QTest::newRow("silent: result unknown") << QStringLiteral("silent") << QStringLiteral("发送结果未知") << true
                                            << QStringLiteral("发送结果未知");
}

void TestFwtSending::answers()
{
    QFETCH(QString, fault);
    QFETCH(QString, isOk);
    QFETCH(bool, afterLimit);
    QFETCH(QString, next);
    startTerminal(fault.isEmpty() ? QStringList() : QStringList{QStringLiteral("--submit-fault"), QStringLiteral("1:") + fault});
    queue(QStringLiteral("13912345678"), QStringLiteral("你好"));
    queue(QStringLiteral("13912345679"), QStringLiteral("再见"));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(run());
    // Each row once.
    QCOMPARE(loggedResults(), (QStringList{isOk, next}));
    QCOMPARE(waitingSms(), 0);
    QCOMPARE(submits().size(), 2);
    const qint64 limit = TimingProfile::scaledLimit(TimingProfile::fwtAnswer.limitMs);
    if (afterLimit)
        QVERIFY(clock.elapsed() >= limit);
}

void TestFwtSending::partsNoteTellsWhatLeft_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fault"); // of the second part
    QTest::addColumn<QString>("isOk");
    QTest::addColumn<QString>("note");  // ahead of the text in the sent log
    QTest::addColumn<QString>("next");  // the row after it
    const QString unknown = OutboxRepository::unknownResultText();
    // The terminal's parts are 70 characters whatever the text holds. After a part whose
    // answer never came, the next row's answer cannot be told from it.
    QTest::newRow("140 Chinese, part 2 unknown") << chineseText(140) << QStringLiteral("silent") << unknown
                                                 << QStringLiteral("【共2部分，已发出第1部分】") << unknown;
    QTest::newRow("71 plain, part 2 unknown") << plainText(71) << QStringLiteral("silent") << unknown
                                              << QStringLiteral("【共2部分，已发出第1部分】") << unknown;
    QTest::newRow("71 plain, part 2 refused") << plainText(71) << QStringLiteral("erroronly") << QStringLiteral("否")
                                              << QStringLiteral("【共2部分，已发出第1部分】") << QStringLiteral("是");
    QTest::newRow("140 Chinese, both sent") << chineseText(140) << QString() << QStringLiteral("是") << QString()
                                            << QStringLiteral("是");
}

void TestFwtSending::partsNoteTellsWhatLeft()
{
    QFETCH(QString, text);
    QFETCH(QString, fault);
    QFETCH(QString, isOk);
    QFETCH(QString, note);
    QFETCH(QString, next);
    startTerminal(fault.isEmpty() ? QStringList() : QStringList{QStringLiteral("--submit-fault"), QStringLiteral("2:") + fault});
    queue(QStringLiteral("13912345678"), text);
    queue(QStringLiteral("13912345679"), QStringLiteral("再见"));
    QVERIFY(run());
    QCOMPARE(loggedResults(), (QStringList{isOk, next}));
    QCOMPARE(loggedTexts().value(0), (note + text).left(200));
    // Each part reached the terminal once; the next row was not taken for a late answer.
    QCOMPARE(submits().size(), 3);
}

void TestFwtSending::lateAnswerIsNotTheNextRows()
{
    // The terminal answers the first row after the wait, takes its time over the others, and
    // echoes what it gets until told not to.
    const int answerTime = TimingProfile::scaledLimit(TimingProfile::fwtAnswer.limitMs);
    startTerminal({QStringLiteral("--echo"), QStringLiteral("--submit-fault"), QStringLiteral("1:lagtimed"), QStringLiteral("--submit-fault"),
                   QStringLiteral("2:cms"), QStringLiteral("--late"), QString::number(answerTime * 7 / 5), QStringLiteral("--answer-delay"),
                   QString::number(answerTime / 2)});
    queue(QStringLiteral("13900000001"), QStringLiteral("一"));
    queue(QStringLiteral("13900000002"), QStringLiteral("二"));
    queue(QStringLiteral("13900000003"), QStringLiteral("三"));
    QVERIFY(run());
    QCOMPARE(loggedResults(), (QStringList{OutboxRepository::unknownResultText(), QStringLiteral("否"), QStringLiteral("是")}));
    QCOMPARE(submits().size(), 3);
    // The late answer is logged as the first row's, and no echo of a command with it.
    const QStringList stray = m_lines.filter(QStringLiteral("手机的迟到回应"));
    QVERIFY2(stray.contains(QStringLiteral("手机的迟到回应（属于发往13900000001的短信“一”，已忽略）：+CMS: 1 OK")),
             qPrintable(stray.join(QLatin1Char('\n'))));
    QVERIFY2(stray.filter(QStringLiteral("AT+CMGS")).isEmpty(), qPrintable(stray.join(QLatin1Char('\n'))));
}

void TestFwtSending::lateAnswerAcrossRuns_data()
{
    QTest::addColumn<bool>("restart");
    QTest::addColumn<QString>("late"); // when the first row's answer comes
    QTest::newRow("same program") << false << QStringLiteral("lagnext");
    QTest::newRow("program restarted between the runs") << true << QStringLiteral("lagnext");
    // The answer comes among the answers to the next run's ATE0, or to a start's probe.
    QTest::newRow("during the next run's ATE0") << false << QStringLiteral("lagcommand");
    QTest::newRow("during the probe after a restart") << true << QStringLiteral("lagcommand");
}

void TestFwtSending::lateAnswerAcrossRuns()
{
    // The last row of a run is answered only when the next run's first message went out; the
    // owner queued two more and pressed send straight away.
    QFETCH(bool, restart);
    QFETCH(QString, late);
    const int answerTime = TimingProfile::scaledLimit(TimingProfile::fwtAnswer.limitMs);
    startTerminal({QStringLiteral("--submit-fault"), QStringLiteral("1:") + late, QStringLiteral("--submit-fault"), QStringLiteral("2:cms"),
                   QStringLiteral("--answer-delay"), QString::number(answerTime / 4)});
    queue(QStringLiteral("13900000001"), QStringLiteral("一"));
    QVERIFY(startService());
    QVERIFY(runToEnd(*m_service));
    QCOMPARE(loggedResults(), QStringList{OutboxRepository::unknownResultText()});

    queue(QStringLiteral("13900000002"), QStringLiteral("二"));
    queue(QStringLiteral("13900000003"), QStringLiteral("三"));
    if (restart) {
        m_service.reset();
        QVERIFY(startService());
    }
    QVERIFY(runToEnd(*m_service));
    QCOMPARE(loggedResults(), (QStringList{OutboxRepository::unknownResultText(), QStringLiteral("否"), QStringLiteral("是")}));
    QCOMPARE(submits().size(), 3);
    QVERIFY2(m_lines.contains(QStringLiteral("手机的迟到回应（属于发往13900000001的短信“一”，已忽略）：+CMS: 1 OK")),
             qPrintable(m_lines.join(QLatin1Char('\n'))));
}

void TestFwtSending::answersOnABusyMachine_data()
{
    QTest::addColumn<QString>("first");  // how the terminal answers the first row
    QTest::addColumn<QStringList>("results");
    QTest::addColumn<QStringList>("late"); // late answers logged
    QTest::newRow("answered within the wait") << QString() << QStringList{QStringLiteral("是"), QStringLiteral("是"), QStringLiteral("是")}
                                              << QStringList();
    QTest::newRow("answered late within the answer span")
        << QStringLiteral("lagtimed") << QStringList{OutboxRepository::unknownResultText(), QStringLiteral("否"), QStringLiteral("是")}
        << QStringList{QStringLiteral("手机的迟到回应（属于发往13900000001的短信“一”，已忽略）：+CMS: 1 OK")};
}

void TestFwtSending::answersOnABusyMachine()
{
    // The terminal answers four times as slowly as the pauses allow for, as on a busy machine:
    // the wait for a message's answer and the span of a late one stretch with the other limits.
    QFETCH(QString, first);
    QFETCH(QStringList, results);
    QFETCH(QStringList, late);
    TimingProfile::setScale(0.01);
    TimingProfile::setLimitScale(0.04 * Patience::factor());
    const auto pace = qScopeGuard([] { setDevicePace(0.05); });
    const int atPauses = TimingProfile::scaled(TimingProfile::fwtAnswer.limitMs);
    const int answerTime = TimingProfile::scaledLimit(TimingProfile::fwtAnswer.limitMs);
    QStringList terminal{QStringLiteral("--answer-delay"), QString::number(atPauses * 2)};
    if (!first.isEmpty())
        terminal << QStringLiteral("--submit-fault") << QStringLiteral("1:") + first << QStringLiteral("--submit-fault")
                 << QStringLiteral("2:cms") << QStringLiteral("--late") << QString::number(answerTime * 13 / 10);
    startTerminal(terminal);
    queue(QStringLiteral("13900000001"), QStringLiteral("一"));
    queue(QStringLiteral("13900000002"), QStringLiteral("二"));
    queue(QStringLiteral("13900000003"), QStringLiteral("三"));
    QVERIFY(run());
    QCOMPARE(loggedResults(), results);
    QCOMPARE(m_lines.filter(QStringLiteral("手机的迟到回应")), late);
}

void TestFwtSending::noTerminalLeavesTheOutboxIdle()
{
    // Nothing answers on the port: the probe finds no terminal.
    queue(QStringLiteral("13912345678"), QStringLiteral("你好"));
    QVERIFY(!run());
    QVERIFY(!m_service->isSending());
    QVERIFY(m_lines.contains(FwtSmsTransport::notConnectedText()));
    QCOMPARE(waitingSms(), 1);
    QVERIFY(loggedResults().isEmpty());
}

QTEST_MAIN(TestFwtSending)
#include "test_fwt_sending.moc"
