/*
 * Runs DeviceService's SMS sending against simulated Wi-Fi phones and checks what reaches the
 * database, the service's log lines and each phone's own log. A test starts its peers first,
 * because startService waits for one probe of the network, then queues rows in Ready_sms and calls
 * runToEnd. Results are read back through logRows and waiting, so a row can be followed from the
 * queue to S_smsLog and to the phone that took it. The peers' scripted replies stand for refusals,
 * lost answers and dropped sessions. Clock, time scale and database are process-wide, so init and
 * cleanup set them afresh around each test.
 */
#include "common/Clock.h"
#include "core/DataEvents.h"
#include "devices/DeviceService.h"
#include "devices/OutboxRepository.h"
#include "devices/TimingProfile.h"
#include "devices/WifiLink.h"
#include "devices/WifiSmsTransport.h"

#include "SchemaFixture.h"
#include "WifiPhonePeer.h"

#include <QSignalSpy>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

namespace {

// The two peers need different addresses, because both run on this machine at the same time and
// the hub has to see them as separate phones.
const QString phoneA = QStringLiteral("127.0.0.2");
const QString phoneB = QStringLiteral("127.0.0.3");

// The user before the phone picker: ticks what the test says, or cancels.
class PickingUser : public DeviceServiceHost
{
public:
    void warn(const QString &text) override { warnings << text; }
    bool askYesNo(const QString &) override { return false; }
    std::optional<QString> askText(const QString &, const QString &) override { return std::nullopt; }
    void busyCursor(bool) override {}
    bool customerEditorOpen() override { return false; }
    void openCustomer(int) override {}
    void pickCustomers(const CustomerFilter &) override {}
    // The list goes back unchanged, so whatever ticks the service set stay as they are, and the
    // return value alone decides between sending and cancelling. The copy in offered keeps the
    // order of the phones, which twoPhonesTakeTurns needs to predict the sender of each row.
    bool choosePhones(QList<PhoneChoice> &phones) override
    {
        ++asked;
        offered = phones;
        return !cancel;
    }

    bool cancel = false;
    // Stays 0 when one phone is found, because the service then goes on without the picker.
    int asked = 0;
    QList<PhoneChoice> offered;
    QStringList warnings;
};

// One row of S_smsLog as text. isOk is a word, not a flag: 是 for sent, 否 for refused, or
// OutboxRepository::unknownResultText() when the phone may have sent the message but gave no
// answer.
struct LogRow {
    QString number, isOk, sender;
};

} // namespace

class TestWifiSending : public QObject
{
    Q_OBJECT
private slots:
    // Full scale: a run start waits a second for the second phone's answer to its discovery.
    void initTestCase() { TimingProfile::setScale(1.0); }
    void init();
    void cleanup();

    void twoPhonesTakeTurns();
    void aDroppedPhoneLeavesTheRest();
    void aPhoneThatClosedAfterItsOkTakesNoRow();
    void aRefusalKeepsThePhone();
    void quitErrorStillClosesTheOthers();
    void nothingStarts_data();
    void nothingStarts();
    void noSessionTouchesNoRow();
    void intervalIsAtMost100Seconds();
    void lostAnswersAreUnknownAndNeverResent();
    void sixthPhoneStandsInForOneThatFails();

private:
    std::unique_ptr<WifiPhonePeer> startPhone(const QString &address, const QString &name, const QStringList &arguments = {});
    void startService(const QStringList &phones = {phoneA, phoneB});
    // Numbers 13900000000 onwards, from the first given.
    void queue(const QStringList &texts, int first = 0);
    bool runToEnd();
    QList<LogRow> logRows() const;
    int waiting() const;

    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<DeviceService> m_service;
    PickingUser m_user;
    QStringList m_lines;
};

// The scale is set again here because some tests shrink it and the setting outlives the test that
// made it. The user and the collected lines are emptied too, so counts such as asked start from
// zero.
void TestWifiSending::init()
{
    TimingProfile::setScale(1.0);
    m_folder = std::make_unique<TempProgramFolder>();
    QVERIFY(startDataModule(*m_folder));
    Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
    m_user = PickingUser();
    m_lines.clear();
}

// The order matters: the service goes while its database is still open, the connections are closed
// next, and the folder is removed once nothing holds its files.
void TestWifiSending::cleanup()
{
    m_service.reset();
    Database::closeAll();
    m_folder.reset();
    Clock::reset();
}

std::unique_ptr<WifiPhonePeer> TestWifiSending::startPhone(const QString &address, const QString &name,
                                                           const QStringList &arguments)
{
    return startWifiPhone(m_folder->path(), address, name, arguments);
}

// The peers must already be running, since the phones used later come from the probe awaited here.
// An empty network also finishes its probe, which is what the "no phone" case relies on.
void TestWifiSending::startService(const QStringList &phones)
{
    m_service = std::make_unique<DeviceService>();
    m_service->setHost(&m_user);
    DeviceHub &hub = m_service->hub();
    useLoopbackWifi(hub, phones);
    // The pacing values are strings, as typed by a user. Zeros keep the tests free of waits; a
    // test that wants one changes the pacing after this call.
    OutboxPacing pacing;
    pacing.batch = QStringLiteral("0");
    pacing.pause = QStringLiteral("0");
    pacing.interval = QStringLiteral("0");
    m_service->setPacing(pacing, false);
    connect(m_service.get(), &DeviceService::logLine, this, [this](const QString &line) { m_lines << line; });
    // The spy has to exist before start(), or it would not be connected when the probe reports its
    // end.
    QSignalSpy probed(&hub, &DeviceHub::probeFinished);
    m_service->start();
    QVERIFY(probed.wait(Patience::ms(30000)));
    QVERIFY(hub.wifiServiceStarted());
    // With the timer stopped, no periodic discovery can change the set of phones or add traffic in
    // the middle of a test.
    hub.wifi().discoveryTimer()->stop();
}

void TestWifiSending::queue(const QStringList &texts, int first)
{
    QSqlDatabase db = Database::connection();
    // The offset is padded to four digits: first 6 and i 0 give 1390000 + 0006 = 13900000006. Each
    // text gets its own number, so a log row can be matched to the single line a peer logged for
    // it.
    for (int i = 0; i < texts.size(); ++i)
        QVERIFY(Sql::insert(db, QStringLiteral("Ready_sms"),
                            {{QStringLiteral("SmsInfo"), texts.at(i)},
                             {QStringLiteral("MobileNo"), QStringLiteral("1390000%1").arg(first + i, 4, 10, QLatin1Char('0'))},
                             {QStringLiteral("CustomName"), QStringLiteral("客户")},
                             {QStringLiteral("MobileType"), QStringLiteral("移动")}}));
}

// Returns true at once if startSending left nothing running, because no later runEnded would come
// to wait for. True therefore means that the run is over, not that messages were sent; the tests
// check that in the log. False means the wait ran out.
bool TestWifiSending::runToEnd()
{
    QSignalSpy ended(m_service.get(), &DeviceService::runEnded);
    m_service->startSending();
    if (!m_service->isSending())
        return true;
    return ended.wait(Patience::ms(60000));
}

// Sorting by SmsLogID gives the rows in the order they were logged, so an index into the list can
// stand for a turn in the sending. The value indexes follow the order of the selected columns.
QList<LogRow> TestWifiSending::logRows() const
{
    QList<LogRow> rows;
    for (const QSqlRecord &r : Sql::rows(Database::connection(),
                                         QStringLiteral("SELECT MobileNo, isOk, mobileSend FROM S_smsLog ORDER BY SmsLogID")))
        rows.append({r.value(0).toString(), r.value(1).toString(), r.value(2).toString()});
    return rows;
}

// Counts the rows still queued. A row leaves Ready_sms once it has a result in S_smsLog, an
// unknown one included, so the two counts together account for every queued message.
int TestWifiSending::waiting() const
{
    return Sql::scalar(Database::connection(), QStringLiteral("SELECT count(*) FROM Ready_sms")).toInt();
}

void TestWifiSending::twoPhonesTakeTurns()
{
    auto a = startPhone(phoneA, QStringLiteral("PhoneA"));
    auto b = startPhone(phoneB, QStringLiteral("PhoneB"));
    startService();
    queue({QStringLiteral("a b&c"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四")});
    QVERIFY(runToEnd());

    QCOMPARE(m_user.asked, 1);
    QCOMPARE(m_user.offered.size(), 2);
    const QList<LogRow> rows = logRows();
    QCOMPARE(rows.size(), 4);
    QCOMPARE(waiting(), 0);
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows.at(i).isOk, QStringLiteral("是"));
        // Discovery may be answered in either order, so the expected sender comes from the
        // picker's list: rows 0 and 2 belong to offered.at(0), rows 1 and 3 to offered.at(1).
        QCOMPARE(rows.at(i).sender, m_user.offered.at(i % 2).name);
        WifiPhonePeer &phone = rows.at(i).sender == QStringLiteral("PhoneA") ? *a : *b;
        QCOMPARE(phone.logged(QStringLiteral("sms <phone>") + rows.at(i).number + QStringLiteral("</phone>")).size(), 1);
    }
    for (WifiPhonePeer *phone : {a.get(), b.get()}) {
        // One session serves the whole run: a single opening command, then two of the four
        // messages per phone.
        QCOMPARE(phone->logged(QStringLiteral("tcp ")), QStringList{QStringLiteral("tcp <TSCMD=8/>")});
        QCOMPARE(phone->logged(QStringLiteral("sms ")).size(), 2);
        // The peer writes its log on its own time, so the quit may show up shortly after the run
        // has ended and must be waited for.
        QTRY_COMPARE_WITH_TIMEOUT(phone->logged(QStringLiteral("quit")).size(), 1, Patience::ms(5000));
        QCOMPARE(phone->logged(QStringLiteral("line <quit>quit</quit>")).size(), 1); // plain, not encoded
    }
    WifiPhonePeer &first = rows.at(0).sender == QStringLiteral("PhoneA") ? *a : *b;
    // The raw line is form-encoded in lower case: < is %3c, > is %3e, / is %2f, the space in "a
    // b&c" becomes + and its & becomes %26. The first row holds this text, so whichever phone went
    // first must have received it.
    QVERIFY(!first.logged(QStringLiteral("line %3cphone%3e13900000000%3c%2fphone%3e%3cmsgbody%3ea+b%26c%3c%2fmsgbody%3e")).isEmpty());
    QVERIFY(m_lines.contains(QStringLiteral("Hello from PhoneA")));
    QVERIFY(m_lines.contains(QStringLiteral("完成(PhoneB).")));
    QVERIFY(m_lines.contains(QStringLiteral("发送完毕。")));
}

void TestWifiSending::aDroppedPhoneLeavesTheRest()
{
    // PhoneA confirms its first message and drops the session on its second. It thus accounts for
    // two of the six rows and PhoneB for the other four, whichever of them starts.
    auto a = startPhone(phoneA, QStringLiteral("PhoneA"), {QStringLiteral("--replies"), QStringLiteral("OK,drop")});
    auto b = startPhone(phoneB, QStringLiteral("PhoneB"));
    startService();
    queue({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")});
    QVERIFY(runToEnd());

    const QList<LogRow> rows = logRows();
    QCOMPARE(rows.size(), 6);
    QCOMPARE(waiting(), 0);
    QStringList unknown;
    for (const LogRow &row : rows) {
        WifiPhonePeer &phone = row.sender == QStringLiteral("PhoneA") ? *a : *b;
        // Each row went out once, through the phone the log names.
        QCOMPARE(phone.logged(QStringLiteral("sms <phone>") + row.number + QStringLiteral("</phone>")).size(), 1);
        // 否 would claim that the message was not sent, which nobody can know after a drop. The
        // lost answer must appear as unknown.
        QVERIFY(row.isOk != QStringLiteral("否"));
        if (row.isOk == OutboxRepository::unknownResultText())
            unknown << row.sender;
    }
    // PhoneA read the line and dropped the session: it may have sent the message.
    QCOMPARE(unknown, QStringList{QStringLiteral("PhoneA")});
    QCOMPARE(a->logged(QStringLiteral("sms ")).size(), 2);
    QCOMPARE(b->logged(QStringLiteral("sms ")).size(), 4);
    QVERIFY(!m_lines.filter(QStringLiteral("与手机PhoneA通讯出现了问题，已禁止该手机发送。传输失败:")).isEmpty());
    QVERIFY(!m_lines.filter(QRegularExpression(QStringLiteral("^发送结果未知\\.传输失败:.*:404$"))).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(b->logged(QStringLiteral("quit")).size(), 1, Patience::ms(5000));
}

void TestWifiSending::aPhoneThatClosedAfterItsOkTakesNoRow()
{
    // PhoneA answers its first row and closes the session at once: its next row goes to PhoneB,
    // never into the dead connection.
    auto a = startPhone(phoneA, QStringLiteral("PhoneA"), {QStringLiteral("--replies"), QStringLiteral("okdrop")});
    auto b = startPhone(phoneB, QStringLiteral("PhoneB"));
    startService();
    queue({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    QVERIFY(runToEnd());

    const QList<LogRow> rows = logRows();
    QCOMPARE(rows.size(), 4);
    QCOMPARE(waiting(), 0);
    for (const LogRow &row : rows)
        QCOMPARE(row.isOk, QStringLiteral("是"));
    // The split holds for both starting orders. If PhoneA starts, it takes row 1 and PhoneB rows 2
    // to 4; if PhoneB starts, PhoneA takes row 2 and PhoneB the rest.
    QCOMPARE(a->logged(QStringLiteral("sms ")).size(), 1);
    QCOMPARE(b->logged(QStringLiteral("sms ")).size(), 3);
    QVERIFY(!m_lines.filter(QStringLiteral("与手机PhoneA通讯出现了问题，已禁止该手机发送。")).isEmpty());
}

void TestWifiSending::aRefusalKeepsThePhone()
{
    // The script holds a single ERROR, for the first message; the second one is answered with OK.
    // A refusal costs the row its success but leaves the phone in the run, unlike a broken
    // session.
    auto a = startPhone(phoneA, QStringLiteral("PhoneA"), {QStringLiteral("--replies"), QStringLiteral("ERROR")});
    startService();
    queue({QStringLiteral("1"), QStringLiteral("2")});
    QVERIFY(runToEnd());

    const QList<LogRow> rows = logRows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).isOk, QStringLiteral("否"));
    QCOMPARE(rows.at(1).isOk, QStringLiteral("是"));
    QCOMPARE(rows.at(1).sender, QStringLiteral("PhoneA"));
    QCOMPARE(m_user.asked, 0); // one phone: no picker
    const qsizetype at = m_lines.indexOf(QStringLiteral("错误.ERROR:000"));
    QVERIFY(at >= 0);
    // The explanation has to follow the error line directly and in this order, so the three lines
    // after it are compared as one block.
    QCOMPARE(m_lines.mid(at + 1, 3),
             QStringList({QStringLiteral("手机PhoneA发送短信失败。"),
                          QStringLiteral("原因1：手机卡无法发送短信（手工发一条短信可测试手机卡能否正常发送）。"),
                          QStringLiteral("原因2：安卓手机发送短信一小时不能超过100条，通常手机上会有提示，重启手机即可。")}));
}

void TestWifiSending::quitErrorStillClosesTheOthers()
{
    // Whichever phone is asked first fails its quit; the other must still be closed.
    auto a = startPhone(phoneA, QStringLiteral("PhoneA"), {QStringLiteral("--quit"), QStringLiteral("drop")});
    auto b = startPhone(phoneB, QStringLiteral("PhoneB"), {QStringLiteral("--quit"), QStringLiteral("drop")});
    startService();
    queue({QStringLiteral("1")});
    QVERIFY(runToEnd());
    QCOMPARE(m_lines.filter(QRegularExpression(QStringLiteral("^707:"))).size(), 1);
    // Counted over both peers, because either may be asked first: one quit and one closed entry
    // are expected in all.
    QTRY_COMPARE_WITH_TIMEOUT(a->logged(QStringLiteral("quit")).size() + b->logged(QStringLiteral("quit")).size(), 1, Patience::ms(5000));
    QTRY_COMPARE_WITH_TIMEOUT(a->logged(QStringLiteral("closed")).size() + b->logged(QStringLiteral("closed")).size(), 1, Patience::ms(5000));
}

void TestWifiSending::nothingStarts_data()
{
    QTest::addColumn<int>("phones");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("line");
    QTest::newRow("no phone") << 0 << false << QStringLiteral("没有查找到手机。");
    // Two phones are needed to reach the cancel, as a single phone brings up no picker.
    QTest::newRow("picker cancelled") << 2 << true << QStringLiteral("没有选择发送短信的手机。");
}

void TestWifiSending::nothingStarts()
{
    QFETCH(int, phones);
    QFETCH(bool, cancel);
    QFETCH(QString, line);
    // Declared outside the if so that the peers live until the end of the test and not just to the
    // end of that block.
    std::unique_ptr<WifiPhonePeer> a, b;
    if (phones > 0) {
        a = startPhone(phoneA, QStringLiteral("PhoneA"));
        b = startPhone(phoneB, QStringLiteral("PhoneB"));
    }
    m_user.cancel = cancel;
    startService();
    queue({QStringLiteral("1"), QStringLiteral("2")});
    QSignalSpy started(m_service.get(), &DeviceService::runStarted);
    // Called directly and not through runToEnd: both cases must be settled by the time
    // startSending returns, with no runStarted emitted and the outbox not left marked as busy.
    m_service->startSending();
    QVERIFY(!m_service->isSending());
    QCOMPARE(started.size(), 0);
    QCOMPARE(m_lines.last(), line);
    QCOMPARE(waiting(), 2);
    QVERIFY(logRows().isEmpty());
    QVERIFY(!DataEvents::instance()->isOutboxBusy());
}

void TestWifiSending::noSessionTouchesNoRow()
{
    // This phone answers the discovery but accepts no session. Unlike in nothingStarts, the run
    // does begin and has to end by itself as NotPrepared, with both rows still queued.
    auto a = startPhone(phoneA, QStringLiteral("PhoneA"), {QStringLiteral("--no-tcp")});
    startService();
    queue({QStringLiteral("1"), QStringLiteral("2")});
    // A second spy beside the one inside runToEnd, which is gone when that returns; this one keeps
    // the signal's argument for the check of how the run ended.
    QSignalSpy ended(m_service.get(), &DeviceService::runEnded);
    QVERIFY(runToEnd());
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.first().first().value<SenderCycle::End>(), SenderCycle::End::NotPrepared);
    QCOMPARE(m_lines.last(), QStringLiteral("连接手机失败。"));
    QVERIFY(m_lines.contains(QStringLiteral("PhoneA Connection refused")));
    QVERIFY(m_lines.filter(QStringLiteral("正在发送:")).isEmpty());
    QCOMPARE(waiting(), 2);
    QVERIFY(logRows().isEmpty());
    QVERIFY(!m_service->isSending());
    QVERIFY(!DataEvents::instance()->isOutboxBusy());
}

void TestWifiSending::intervalIsAtMost100Seconds()
{
    // The wait logs a dot every third second: 300 typed waits 100 seconds, 33 dots.
    TimingProfile::setScale(0.01);
    auto a = startPhone(phoneA, QStringLiteral("PhoneA"));
    startService();
    // Starts from the pacing set by startService, so batch and pause stay zero and the interval is
    // the one wait that can log dots.
    OutboxPacing pacing = m_service->pacing();
    pacing.interval = QStringLiteral("300");
    m_service->setPacing(pacing, false);
    queue({QStringLiteral("1")});
    QVERIFY(runToEnd());
    QCOMPARE(logRows().size(), 1);
    // An uncapped 300 seconds would log 300 / 3 = 100 dots; the cap of 100 gives 100 / 3, rounded
    // down to 33.
    QCOMPARE(m_lines.count(QStringLiteral(".")), 33);
}

void TestWifiSending::lostAnswersAreUnknownAndNeverResent()
{
    // The phone takes row 5 and its OK is lost; it takes row 6 and closes the session.
    TimingProfile::setScale(0.05);
    auto a = startPhone(phoneA, QStringLiteral("PhoneA"),
                        {QStringLiteral("--replies"), QStringLiteral("OK,OK,OK,OK,silent,drop")});
    startService();
    queue({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
           QStringLiteral("6")});
    const QString unknown = OutboxRepository::unknownResultText();

    // First run: rows 1 to 4 are confirmed, row 5 runs into the silent reply and becomes unknown,
    // and the phone is given up before row 6 is touched.
    QVERIFY(runToEnd());
    QStringList results;
    for (const LogRow &row : logRows())
        results << row.isOk;
    QCOMPARE(results, (QStringList{QStringLiteral("是"), QStringLiteral("是"), QStringLiteral("是"), QStringLiteral("是"), unknown}));
    // The only phone is gone: the last row waits, untouched.
    QCOMPARE(waiting(), 1);
    QVERIFY(m_lines.contains(QStringLiteral("所有手机都断开了连接.")));

    // The second run opens a new session and the peer goes on with its script: row 6 meets "drop"
    // and becomes unknown as well.
    QVERIFY(runToEnd());
    QCOMPARE(logRows().size(), 6);
    QCOMPARE(logRows().last().isOk, unknown);
    QCOMPARE(waiting(), 0);

    // Later runs send what is new and nothing of what the phone may have sent.
    queue({QStringLiteral("7")}, 6);
    QVERIFY(runToEnd());
    const QList<LogRow> rows = logRows();
    QCOMPARE(rows.size(), 7);
    QCOMPARE(rows.last().isOk, QStringLiteral("是"));
    for (const LogRow &row : rows) {
        QVERIFY(row.isOk != QStringLiteral("否"));
        QCOMPARE(a->logged(QStringLiteral("sms <phone>") + row.number + QStringLiteral("</phone>")).size(), 1);
    }
    // One notice for each of the two unknown rows; the third run adds none, although both rows are
    // still in the log.
    QCOMPARE(m_lines.filter(QStringLiteral("发送结果未知，请查看")).size(), 2);
    QVERIFY(m_lines.filter(QStringLiteral("错误.")).isEmpty());
}

void TestWifiSending::sixthPhoneStandsInForOneThatFails()
{
    // Six phones ticked, one of which takes no session: the five that connect all send.
    QStringList addresses;
    std::vector<std::unique_ptr<WifiPhonePeer>> phones;
    for (int i = 0; i < 6; ++i) {
        addresses << QStringLiteral("127.0.0.%1").arg(i + 2);
        // Phone1 is found like the others but refuses the session, so six phones are offered and
        // five can send.
        const QStringList arguments = i == 0 ? QStringList{QStringLiteral("--no-tcp")} : QStringList();
        phones.push_back(startPhone(addresses.last(), QStringLiteral("Phone%1").arg(i + 1), arguments));
    }
    startService(addresses);
    queue({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")});
    QVERIFY(runToEnd());

    QCOMPARE(m_user.offered.size(), 6);
    // The phones are offered in the order they answered: the silent one is turned away as a
    // sixth only when five had connected before it was tried.
    for (const QString &line : m_lines.filter(QStringLiteral("Socket number Error.")))
        QVERIFY2(line.contains(QStringLiteral("Phone1")), qPrintable(line));
    // Five messages shared in turn among five connected phones give each of them one, so the set
    // must hold five different names. Fewer would mean that a working phone was left out.
    QSet<QString> senders;
    for (const LogRow &row : logRows()) {
        QCOMPARE(row.isOk, QStringLiteral("是"));
        senders << row.sender;
    }
    QCOMPARE(senders.size(), 5);
    QVERIFY(!senders.contains(QStringLiteral("Phone1")));
}

QTEST_MAIN(TestWifiSending)
#include "test_wifi_sending.moc"
