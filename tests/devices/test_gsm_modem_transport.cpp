#include "common/Clock.h"
#include "common/PduCodec.h"
#include "devices/ComPortMap.h"
#include "devices/DeviceHub.h"
#include "devices/DeviceService.h"
#include "devices/GsmModemTransport.h"
#include "devices/OutboxRepository.h"
#include "devices/PhonePort.h"
#include "devices/SenderCycle.h"
#include "devices/TimingProfile.h"

#include "DevicePace.h"
#include "ModemRun.h"
#include "SchemaFixture.h"
#include "ServiceRun.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

// How the log names a late answer of the row sent to number with text.
QString lateFor(const QString &number, const QString &text)
{
    return QStringLiteral("手机的迟到回应（属于发往") + number + QStringLiteral("的短信“") + text + QStringLiteral("”，已忽略）：");
}

class TestGsmModemTransport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The modem's answers, to the link and to a message, may come late on a busy machine.
        setDevicePace(0.05);
    }
    void init();
    void cleanup();

    void texts_data();
    void texts();
    void faults_data();
    void faults();
    void refusedPartIsNoted();
    void textModeWhenPduRefused();
    void textModeEchoAndChinese();
    void modemLeftInThePrompt();
    void textNeverEndsTheBody();
    void lateAnswerAcrossRuns_data();
    void lateAnswerAcrossRuns();
    void answersOnABusyMachine_data();
    void answersOnABusyMachine();

private:
    void startModem(const QStringList &arguments);
    qint64 queueRow(const QString &number, const QString &text);
    // One run through the fake modem until it ends.
    void run();
    QStringList logged() const;
    int waiting() const;
    QList<QJsonObject> submits() const { return modemSubmits(m_folder->file(QStringLiteral("submits.jsonl"))); }

    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<PtyPair> m_com3;
    std::unique_ptr<SerialPeer> m_modem;
    std::unique_ptr<DeviceHub> m_hub;
    std::unique_ptr<SenderCycle> m_cycle;
    QStringList m_lines, m_warnings;
};

void TestGsmModemTransport::init()
{
    QVERIFY(openPhoneLine(m_folder, m_com3));
    m_lines.clear();
    m_warnings.clear();
}

void TestGsmModemTransport::cleanup()
{
    m_cycle.reset();
    m_hub.reset();
    m_modem.reset();
    closePhoneLine(m_folder, m_com3);
}

void TestGsmModemTransport::startModem(const QStringList &arguments)
{
    m_modem = std::make_unique<SerialPeer>(QStringLiteral("fake_modem.py"), m_com3->peerPath(),
                                           QStringList{QStringLiteral("--submits"), m_folder->file(QStringLiteral("submits.jsonl"))}
                                               + arguments,
                                           m_folder->file(QStringLiteral("modem.log")));
    QTRY_VERIFY_WITH_TIMEOUT(m_modem->ready(), Patience::ms(5000));
}

qint64 TestGsmModemTransport::queueRow(const QString &number, const QString &text)
{
    return Sql::insert(Database::connection(), QStringLiteral("Ready_sms"),
                       {{QStringLiteral("SmsInfo"), text}, {QStringLiteral("MobileNo"), number},
                        {QStringLiteral("CustomName"), QStringLiteral("客户")}, {QStringLiteral("MobileType"), QStringLiteral("移动")}})
        .lastInsertId.toLongLong();
}

void TestGsmModemTransport::run()
{
    m_hub = std::make_unique<DeviceHub>();
    m_hub->setSettingsSource([] {
        DeviceSettings s;
        s.comPort = QStringLiteral("COM3");
        s.comRate = 115200;
        s.telPort = QStringLiteral("关闭");
        return s;
    });
    m_hub->openDevicePorts();
    m_cycle = std::make_unique<SenderCycle>();
    OutboxPacing pacing;
    pacing.batch = QStringLiteral("0");
    pacing.pause = QStringLiteral("0");
    pacing.interval = QStringLiteral("0");
    m_cycle->setPacing(pacing);
    m_cycle->transports().registerTransport(SmsTransportRegistry::ordinaryType(),
                                       [this] { return GsmModemTransport::open(*m_hub); });
    connect(m_cycle.get(), &SenderCycle::logLine, this, [this](const QString &line) { m_lines << line; });
    connect(m_cycle.get(), &SenderCycle::warning, this, [this](const QString &text) { m_warnings << text; });
    QSignalSpy ended(m_cycle.get(), &SenderCycle::runEnded);
    connect(m_hub.get(), &DeviceHub::logLine, this, [this](const QString &line) { m_lines << line; });
    m_cycle->start();
    const auto shown = [this] {
        return qPrintable(QStringLiteral("log:\n") + m_lines.join(QLatin1Char('\n')) + QStringLiteral("\nwarnings:\n")
                          + m_warnings.join(QLatin1Char('\n')));
    };
    QVERIFY2(m_cycle->isRunning(), shown());
    QVERIFY2(ended.wait(Patience::ms(120000)), shown());
    // The run gave the port back.
    QVERIFY(!m_hub->phonePort().isLeased());
}

QStringList TestGsmModemTransport::logged() const
{
    QStringList out;
    for (const QSqlRecord &r : Sql::rows(Database::connection(), QStringLiteral("SELECT isOk FROM S_smsLog ORDER BY SmsLogID")))
        out << r.value(0).toString();
    return out;
}

int TestGsmModemTransport::waiting() const
{
    return Sql::scalar(Database::connection(), QStringLiteral("SELECT count(*) FROM Ready_sms")).toInt();
}

void TestGsmModemTransport::texts_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("sizes"); // characters of each part
    QTest::addColumn<QString>("line");     // the split line, empty for one message

    QTest::newRow("70 Chinese: one message") << QStringLiteral("13912345678") << chineseText(70) << QList<int>{70} << QString();
    QTest::newRow("71 Chinese: 67 and 4") << QStringLiteral("+8613912345678") << chineseText(71) << QList<int>{67, 4}
                                          << QStringLiteral("短信内容超过70汉字，需要分2部分发送。");
    QTest::newRow("134 Chinese: two of 67") << QStringLiteral("13912345678") << chineseText(134) << QList<int>{67, 67}
                                            << QStringLiteral("短信内容超过70汉字，需要分2部分发送。");
    QTest::newRow("160 plain: one message") << QStringLiteral("13912345678") << plainText(160) << QList<int>{160} << QString();
    QTest::newRow("161 plain: 153 and 8") << QStringLiteral("13912345678") << plainText(161) << QList<int>{153, 8}
                                          << QStringLiteral("短信内容超过160英文，需要分2部分发送。");
    QTest::newRow("empty: 否 without the port") << QStringLiteral("13912345678") << QString() << QList<int>{} << QString();
}

void TestGsmModemTransport::texts()
{
    QFETCH(QString, number);
    QFETCH(QString, text);
    QFETCH(QList<int>, sizes);
    QFETCH(QString, line);

    startModem({});
    queueRow(number, text);
    run();

    QCOMPARE(logged(), QStringList{sizes.isEmpty() ? QStringLiteral("否") : QStringLiteral("是")});
    QCOMPARE(waiting(), 0);
    const QList<QJsonObject> sent = submits();
    QCOMPARE(sent.size(), sizes.size());
    if (!line.isEmpty())
        QVERIFY(m_lines.contains(line));
    if (sizes.isEmpty()) {
        QVERIFY(!m_modem->log().join(QLatin1Char(',')).contains(QStringLiteral("CMGS"), Qt::CaseInsensitive));
        return;
    }

    QStringList pdus;
    for (const QJsonObject &submit : sent) {
        QCOMPARE(submit.value(QStringLiteral("mode")).toString(), QStringLiteral("pdu"));
        const QString pdu = submit.value(QStringLiteral("pdu")).toString();
        // at+cmgs= counts the octets after the service-centre octet "00".
        QCOMPARE(submit.value(QStringLiteral("length")).toInt(), pdu.size() / 2 - 1);
        pdus << pdu;
    }
    const QList<QJsonObject> decoded = gammuDecode(pdus);
    QCOMPARE(decoded.size(), sizes.size());
    QString joined;
    const int reference = decoded.first().value(QStringLiteral("reference")).toInt();
    for (int i = 0; i < decoded.size(); ++i) {
        const QJsonObject &d = decoded.at(i);
        QVERIFY2(!d.contains(QStringLiteral("error")), qPrintable(d.value(QStringLiteral("error")).toString()));
        QCOMPARE(d.value(QStringLiteral("number")).toString(), number);
        QCOMPARE(d.value(QStringLiteral("text")).toString().size(), sizes.at(i));
        joined += d.value(QStringLiteral("text")).toString();
        if (sizes.size() > 1) {
            QCOMPARE(d.value(QStringLiteral("udh")).toString(), QStringLiteral("ConcatenatedMessages"));
            QCOMPARE(d.value(QStringLiteral("reference")).toInt(), reference);
            QCOMPARE(d.value(QStringLiteral("part")).toInt(), i + 1);
            QCOMPARE(d.value(QStringLiteral("total")).toInt(), int(sizes.size()));
        } else {
            QCOMPARE(d.value(QStringLiteral("udh")).toString(), QStringLiteral("NoUDH"));
        }
    }
    QCOMPARE(joined, text);
    if (sizes.size() > 1) {
        QVERIFY(reference >= 104 && reference <= 142);
        QVERIFY(m_lines.contains(QStringLiteral("第2部分发送完成.")));
    } else {
        QVERIFY(m_lines.contains(QStringLiteral("完成.")));
    }
}

void TestGsmModemTransport::faults_data()
{
    QTest::addColumn<QStringList>("modem");
    QTest::addColumn<QString>("results");   // isOk of the settled rows in order
    QTest::addColumn<int>("left");          // rows still waiting of three
    QTest::addColumn<int>("messages");      // messages that reached the modem
    QTest::addColumn<bool>("resynced");     // ESC and AT went between the first and second submit
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("stray");     // how a stray line the run logged begins; empty for none looked for

    auto fault = [](const QString &spec) { return QStringList{QStringLiteral("--submit-fault"), spec}; };
    const QString unknown = OutboxRepository::unknownResultText();
    // Past the program's wait for a message's answer, on the same scale.
    const int answerTime = TimingProfile::scaledLimit(TimingProfile::cmgsAnswer.limitMs);
    const QStringList late{QStringLiteral("--late"), QString::number(answerTime * 13 / 10)};
    // A refusal is a fault too: the line is brought back to a known state before the next row.
    QTest::newRow("+CMS ERROR after the prompt") << fault(QStringLiteral("1:cms")) << QStringLiteral("否是是") << 0 << 3 << true
                                                 << QString() << QString();
    QTest::newRow("no prompt") << fault(QStringLiteral("1:noprompt")) << QStringLiteral("否是是") << 0 << 2 << true << QString() << QString();
    // The message went out and no answer came: it may have arrived. Its answer may still come
    // while the next row waits, and nothing tells the two apart before the modem's numbering
    // was seen: the next row is unknown too, never credited with another's answer.
    QTest::newRow("silence after the PDU") << fault(QStringLiteral("1:silent")) << unknown + unknown + QStringLiteral("是") << 0 << 3
                                           << true << QString() << QString();
    QTest::newRow("garbage answer") << fault(QStringLiteral("1:garbage")) << unknown + unknown + QStringLiteral("是") << 0 << 3 << true
                                    << QString() << QString();
    // A number never tells the next row's answer from a silent message's: the silent one may
    // have taken the next number (a message sent from the keypad in between, a restart). The
    // next row is unknown, and the one after waits until nothing can be the silent one's.
    QTest::newRow("answer after a silent message, numbered as expected")
        << fault(QStringLiteral("2:silent")) << QStringLiteral("是") + unknown + unknown << 0 << 3 << false << QString() << QString();
    QTest::newRow("references wrapping past 255")
        << fault(QStringLiteral("2:silent")) + QStringList{QStringLiteral("--first-reference"), QStringLiteral("255")}
        << QStringLiteral("是") + unknown + unknown << 0 << 3 << false << QString() << QString();
    // Nothing answers after the first message, not even AT: the other rows wait, and the
    // message says the modem, not the cable, is stuck.
    QTest::newRow("modem dead after the PDU") << fault(QStringLiteral("1:dead")) << unknown << 2 << 1 << true
                                              << SenderCycle::deviceSilentText() << QString();
    QTest::newRow("answers in pieces") << QStringList{QStringLiteral("--fault"), QStringLiteral("split")} << QStringLiteral("是是是")
                                       << 0 << 3 << false << QString() << QString();
    // The answer comes after the wait: it must not count for the next row, which the modem
    // then leaves unanswered, or refuses.
    QTest::newRow("late answer not credited to an unanswered row")
        << fault(QStringLiteral("1:late")) + fault(QStringLiteral("2:silent")) + late
        << unknown + unknown + unknown << 0 << 3 << true << QString() << QString();
    QTest::newRow("late answer not credited to a refused row")
        << fault(QStringLiteral("1:late")) + fault(QStringLiteral("2:cms")) + late
        << unknown + QStringLiteral("否是") << 0 << 3 << true << QString() << QString();
    // The modem holds the first answer past the wait for it: an answer that may be a given-up
    // message's goes to it in turn, and the row after gets the answer that follows its own.
    const QString lateOne = lateFor(QStringLiteral("13900000001"), QStringLiteral("one"));
    QTest::newRow("late refusal during the next prompt wait")
        << fault(QStringLiteral("1:lagprompt")) << unknown + QStringLiteral("是是") << 0 << 3 << true << QString()
        << lateOne + QStringLiteral("+CMS ERROR: 500");
    QTest::newRow("late +CMGS together with the next row's refusal")
        << fault(QStringLiteral("1:lagbody")) + fault(QStringLiteral("2:cms")) << unknown + QStringLiteral("否是") << 0 << 3
        << true << QString() << lateOne + QStringLiteral("+CMGS: 1 OK");
    // A stale reference in one write with the next row's own: each row its own answer.
    const QString lateTwo = lateFor(QStringLiteral("13900000002"), QStringLiteral("two"));
    QTest::newRow("stale reference beside the next row's own")
        << fault(QStringLiteral("2:lagbody")) << QStringLiteral("是") + unknown + QStringLiteral("是") << 0 << 3 << false << QString()
        << lateTwo + QStringLiteral("+CMGS: 2 OK");
    QTest::newRow("late +CMGS ahead of the next row's refusal")
        << fault(QStringLiteral("2:lagnext")) + fault(QStringLiteral("3:cms")) << QStringLiteral("是") + unknown + QStringLiteral("否")
        << 0 << 3 << false << QString() << lateTwo + QStringLiteral("+CMGS: 2 OK");
    // The modem answers the first message after the wait, yet every command at once, and takes
    // its time over the rest: the late answer is waited for before the next row goes.
    const QStringList slowModem{QStringLiteral("--late"), QString::number(answerTime * 7 / 5), QStringLiteral("--answer-delay"),
                                QString::number(answerTime / 2)};
    QTest::newRow("late answer while commands are answered")
        << fault(QStringLiteral("1:lagtimed")) + fault(QStringLiteral("2:cms")) + slowModem << unknown + QStringLiteral("否是") << 0 << 3
        << true << QString() << lateOne + QStringLiteral("+CMGS: 1 OK");
    // The line dropped after the message went out: its row is unknown, not "否".
    QTest::newRow("peer closed mid-send") << fault(QStringLiteral("2:close")) << QStringLiteral("是") + unknown << 1 << 2 << false
                                          << SenderCycle::deviceLostText() << QString();
}

void TestGsmModemTransport::faults()
{
    QFETCH(QStringList, modem);
    QFETCH(QString, results);
    QFETCH(int, left);
    QFETCH(int, messages);
    QFETCH(bool, resynced);
    QFETCH(QString, warning);
    QFETCH(QString, stray);

    startModem(modem);
    // A modem that drops the line takes the whole serial line with it, as a pulled-out adapter does.
    QTimer lineWatch;
    connect(&lineWatch, &QTimer::timeout, this, [this] {
        if (!m_modem->running())
            m_com3->stop();
    });
    lineWatch.start(20);
    queueRow(QStringLiteral("13900000001"), QStringLiteral("one"));
    queueRow(QStringLiteral("13900000002"), QStringLiteral("two"));
    queueRow(QStringLiteral("13900000003"), QStringLiteral("three"));
    run();

    QCOMPARE(logged().join(QString()), results);
    QCOMPARE(waiting(), left);
    QCOMPARE(m_warnings.value(0), warning);
    // A late answer is shown for what it is, and each row of unknown result is named.
    if (modem.contains(QStringLiteral("1:late")))
        QVERIFY(m_lines.contains(lateFor(QStringLiteral("13900000001"), QStringLiteral("one")) + QStringLiteral("+CMGS: 1 OK")));
    if (!stray.isEmpty())
        QVERIFY2(std::any_of(m_lines.cbegin(), m_lines.cend(), [&](const QString &line) { return line.startsWith(stray); }),
                 qPrintable(m_lines.filter(QStringLiteral("手机的迟到回应")).join(QLatin1Char('\n'))));
    // The modem's echo of a message is never taken for a stray answer.
    QVERIFY(m_lines.filter(GsmModemTransport::strayAnswerText() + QStringLiteral("00")).isEmpty());
    QCOMPARE(m_lines.filter(QStringLiteral("发送结果未知，请查看")).size(), int(results.count(OutboxRepository::unknownResultText())));
    QVERIFY(OutboxRepository(Database::connection()).inFlight().isEmpty());

    // Each message reached the modem at most once: a failed row is never sent again.
    const QList<QJsonObject> sent = submits();
    QCOMPARE(sent.size(), messages);
    QStringList pdus;
    for (const QJsonObject &s : sent)
        pdus << s.value(QStringLiteral("pdu")).toString();
    QStringList numbers;
    for (const QJsonObject &d : gammuDecode(pdus))
        numbers << d.value(QStringLiteral("number")).toString();
    QCOMPARE(QSet<QString>(numbers.cbegin(), numbers.cend()).size(), numbers.size());

    const QStringList heard = m_modem->log();
    const int first = heard.indexOf(QRegularExpression(QStringLiteral("^at\\+cmgs=.*")));
    int second = heard.indexOf(QRegularExpression(QStringLiteral("^at\\+cmgs=.*")), first + 1);
    QVERIFY(first >= 0 && (second > first || messages == 1));
    if (second < 0)
        second = int(heard.size());
    QCOMPARE(heard.mid(first + 1, second - first - 1).contains(QStringLiteral("AT")), resynced);
}

void TestGsmModemTransport::refusedPartIsNoted()
{
    // Part 1 of 2 accepted, part 2 refused: the recipient has part 1, and the log says so.
    startModem({QStringLiteral("--submit-fault"), QStringLiteral("2:cms")});
    const QString text = chineseText(71);
    queueRow(QStringLiteral("13912345678"), text);
    run();
    QCOMPARE(logged(), QStringList{QStringLiteral("否")});
    const QString stored = Sql::scalar(Database::connection(), QStringLiteral("SELECT SmsInfo FROM S_smsLog")).toString();
    QCOMPARE(stored, (QStringLiteral("【共2部分，已发出第1部分】") + text).left(200));
    QVERIFY(m_lines.contains(QStringLiteral("第1部分发送完成.")));
    QVERIFY(m_lines.contains(QStringLiteral("第2部分发送失败.")));
}

void TestGsmModemTransport::textModeWhenPduRefused()
{
    startModem({QStringLiteral("--no-pdu")});
    queueRow(QStringLiteral("+8613900000001"), QStringLiteral("你好"));
    queueRow(QStringLiteral("13900000002"), plainText(160));
    queueRow(QStringLiteral("13900000003"), QStringLiteral("再见"));
    run();

    QCOMPARE(logged().join(QString()), QStringLiteral("是是是"));
    const QList<QJsonObject> sent = submits();
    QCOMPARE(sent.size(), 3);
    // Under UCS2 the number and the text go as UCS2 hex; the type follows the "+".
    QCOMPARE(sent.at(0).value(QStringLiteral("mode")).toString(), QStringLiteral("text"));
    QCOMPARE(sent.at(0).value(QStringLiteral("number")).toString(), EncodeUcs2Hex(u"+8613900000001"));
    QCOMPARE(sent.at(0).value(QStringLiteral("type")).toString(), QStringLiteral("145"));
    QCOMPARE(sent.at(0).value(QStringLiteral("body")).toString(), EncodeUcs2Hex(u"你好"));
    QCOMPARE(sent.at(1).value(QStringLiteral("type")).toString(), QStringLiteral("129"));
    QCOMPARE(sent.at(1).value(QStringLiteral("body")).toString(), EncodeUcs2Hex(plainText(160)));

    // The coding is set before every text; the PDU-mode question only at the start.
    QStringList heard = m_modem->log();
    heard = heard.filter(QRegularExpression(QStringLiteral("^(AT\\+CSMP|at\\+cmgs|AT\\+CMGF)"), QRegularExpression::CaseInsensitiveOption));
    QCOMPARE(heard, (QStringList{QStringLiteral("AT+CMGF=0"), QStringLiteral("AT+CSMP=17,167,0,8"),
                                 QStringLiteral("at+cmgs=\"") + EncodeUcs2Hex(u"+8613900000001") + QStringLiteral("\",145"),
                                 QStringLiteral("AT+CSMP=17,167,0,0"),
                                 QStringLiteral("at+cmgs=\"") + EncodeUcs2Hex(u"13900000002") + QStringLiteral("\",129"),
                                 QStringLiteral("AT+CSMP=17,167,0,8"),
                                 QStringLiteral("at+cmgs=\"") + EncodeUcs2Hex(u"13900000003") + QStringLiteral("\",129")}));
}

void TestGsmModemTransport::textModeEchoAndChinese()
{
    // Text mode, no UCS2, and the modem echoes every byte it gets, the message body included,
    // whatever ATE0 says.
    startModem({QStringLiteral("--no-pdu"), QStringLiteral("--no-ucs2"), QStringLiteral("--stuck-echo")});
    const QStringList texts{QStringLiteral("ERROR in line 1"), QStringLiteral("no error here"), QStringLiteral("Terrorist movie tonight?"),
                            QStringLiteral("two lines\r\nERROR"), QStringLiteral("你好")};
    for (int i = 0; i < texts.size(); ++i)
        queueRow(QStringLiteral("1390000000%1").arg(i + 1), texts.at(i));
    run();

    QCOMPARE(logged().join(QString()), QStringLiteral("是是是是否"));
    // The Chinese text never reached the modem: it would arrive as garbage.
    const QList<QJsonObject> sent = submits();
    QCOMPARE(sent.size(), 4);
    for (int i = 0; i < sent.size(); ++i)
        QCOMPARE(sent.at(i).value(QStringLiteral("body")).toString(), texts.at(i));
    QVERIFY(m_lines.contains(GsmModemTransport::noChineseText()));
    // The echo is neither an answer nor stray.
    QVERIFY2(m_lines.filter(GsmModemTransport::strayAnswerText()).isEmpty(),
             qPrintable(m_lines.filter(GsmModemTransport::strayAnswerText()).join(QLatin1Char('\n'))));
}

void TestGsmModemTransport::textNeverEndsTheBody()
{
    // A Ctrl-Z or ESC inside a text-mode body would hand the rest of the text to the command
    // line: neither is a GSM character, so without UCS2 such a text is refused, with it hex.
    startModem({QStringLiteral("--no-pdu"), QStringLiteral("--no-ucs2")});
    queueRow(QStringLiteral("13900000001"), QStringLiteral("see you\x1A" "ATD09001234567;\r\x1B" "AT+CMGD=1\r"));
    run();
    QCOMPARE(logged().join(QString()), QStringLiteral("否"));
    QVERIFY(submits().isEmpty());
    for (const QString &line : m_modem->log())
        QVERIFY2(!line.startsWith(QLatin1String("ATD"), Qt::CaseInsensitive) && !line.startsWith(QLatin1String("AT+CMGD")), qPrintable(line));
}

void TestGsmModemTransport::modemLeftInThePrompt()
{
    // A killed program left the modem waiting for a message body: only ESC frees it.
    startModem({QStringLiteral("--in-prompt")});
    queueRow(QStringLiteral("13900000001"), QStringLiteral("one"));
    queueRow(QStringLiteral("13900000002"), QStringLiteral("two"));
    run();

    QCOMPARE(logged().join(QString()), QStringLiteral("是是"));
    QCOMPARE(submits().size(), 2);
    const QStringList heard = m_modem->log();
    QCOMPARE(heard.value(0), QStringLiteral("#escape"));
    QVERIFY(m_warnings.isEmpty());
}

void TestGsmModemTransport::lateAnswerAcrossRuns_data()
{
    QTest::addColumn<bool>("restart");
    QTest::addColumn<QString>("late"); // when the first row's answer comes
    QTest::newRow("same program") << false << QStringLiteral("lagnext");
    QTest::newRow("program restarted between the runs") << true << QStringLiteral("lagnext");
    // The answer comes while the next run links the modem, among the link's own answers.
    QTest::newRow("during the next link") << false << QStringLiteral("lagcommand");
    QTest::newRow("during the link after a restart") << true << QStringLiteral("lagcommand");
}

void TestGsmModemTransport::lateAnswerAcrossRuns()
{
    // The last row of a run is answered only when the next run's first message went out; the
    // owner queued two more and pressed send straight away.
    QFETCH(bool, restart);
    QFETCH(QString, late);
    const int answerTime = TimingProfile::scaledLimit(TimingProfile::cmgsAnswer.limitMs);
    startModem({QStringLiteral("--submit-fault"), QStringLiteral("1:") + late, QStringLiteral("--submit-fault"), QStringLiteral("2:cms"),
                QStringLiteral("--answer-delay"), QString::number(answerTime / 4)});
    queueRow(QStringLiteral("13900000001"), QStringLiteral("one"));
    std::unique_ptr<DeviceService> service = startPhoneService(m_lines);
    QVERIFY(service);
    QVERIFY(runToEnd(*service));
    QCOMPARE(logged(), QStringList{OutboxRepository::unknownResultText()});

    queueRow(QStringLiteral("13900000002"), QStringLiteral("two"));
    queueRow(QStringLiteral("13900000003"), QStringLiteral("three"));
    if (restart) {
        service.reset();
        service = startPhoneService(m_lines);
        QVERIFY(service);
    }
    QVERIFY(runToEnd(*service));
    QCOMPARE(logged(), (QStringList{OutboxRepository::unknownResultText(), QStringLiteral("否"), QStringLiteral("是")}));
    QCOMPARE(submits().size(), 3);
    QVERIFY2(m_lines.contains(lateFor(QStringLiteral("13900000001"), QStringLiteral("one")) + QStringLiteral("+CMGS: 1 OK")),
             qPrintable(m_lines.join(QLatin1Char('\n'))));
}

void TestGsmModemTransport::answersOnABusyMachine_data()
{
    QTest::addColumn<QString>("first");   // how the modem answers the first row
    QTest::addColumn<QString>("results");
    QTest::addColumn<bool>("lateFirst");  // the first row's answer is logged as its late one
    QTest::newRow("answered within the wait") << QString() << QStringLiteral("是是是") << false;
    QTest::newRow("answered late within the answer span")
        << QStringLiteral("lagtimed") << OutboxRepository::unknownResultText() + QStringLiteral("否是") << true;
}

void TestGsmModemTransport::answersOnABusyMachine()
{
    // The modem answers four times as slowly as the pauses allow for, as on a busy machine: the
    // wait for a message's answer and the span of a late one stretch with the other limits.
    QFETCH(QString, first);
    QFETCH(QString, results);
    QFETCH(bool, lateFirst);
    TimingProfile::setScale(0.01);
    TimingProfile::setLimitScale(0.04 * Patience::factor());
    const auto pace = qScopeGuard([] { setDevicePace(0.05); });
    const int atPauses = TimingProfile::scaled(TimingProfile::cmgsAnswer.limitMs);
    const int answerTime = TimingProfile::scaledLimit(TimingProfile::cmgsAnswer.limitMs);
    QStringList modem{QStringLiteral("--answer-delay"), QString::number(atPauses * 2)};
    if (!first.isEmpty())
        modem << QStringLiteral("--submit-fault") << QStringLiteral("1:") + first << QStringLiteral("--submit-fault")
              << QStringLiteral("2:cms") << QStringLiteral("--late") << QString::number(answerTime * 13 / 10);
    startModem(modem);
    queueRow(QStringLiteral("13900000001"), QStringLiteral("one"));
    queueRow(QStringLiteral("13900000002"), QStringLiteral("two"));
    queueRow(QStringLiteral("13900000003"), QStringLiteral("three"));
    run();
    QCOMPARE(logged().join(QString()), results);
    const QStringList late = m_lines.filter(QStringLiteral("手机的迟到回应"));
    QCOMPARE(late, lateFirst ? QStringList{lateFor(QStringLiteral("13900000001"), QStringLiteral("one")) + QStringLiteral("+CMGS: 1 OK")}
                             : QStringList());
}

QTEST_MAIN(TestGsmModemTransport)
#include "test_gsm_modem_transport.moc"
