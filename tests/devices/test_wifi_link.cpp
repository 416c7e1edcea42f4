/*
 * Exercises the Wi-Fi phone link of a DeviceHub against peer phones on loopback addresses, along
 * with the link's address and datagram helpers. A test starts its phones first, then makes a hub
 * with a code and the addresses discovery should reach. It then drives either end, by commands to
 * the phone or calls on the hub's link, and polls until the link's state or the phone's own log
 * shows the outcome. Where something must not have been sent, a later datagram to the same phone
 * marks how far its log can be judged. The program folder, settings and hub log are members shared
 * by the helpers.
 */
#include "devices/DeviceHub.h"
#include "devices/TimingProfile.h"
#include "devices/WifiLink.h"

#include "DevicePace.h"
#include "TestSupport.h"
#include "WifiHub.h"
#include "WifiPhonePeer.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

// addColumn and QFETCH look a column's type up by its metatype, so the list has to be declared.
// The macro specialises a Qt template and must stand outside the unnamed namespace, ahead of the
// first use.
Q_DECLARE_METATYPE(QList<Net::Ipv4Entry>)

namespace {

quint32 ip(const char *text)
{
    return WifiLink::parseAddress(QString::fromLatin1(text));
}

// Two loopback addresses let two phones run on one machine and still be told apart by address.
const QString phoneA = QStringLiteral("127.0.0.2");
const QString phoneB = QStringLiteral("127.0.0.3");

} // namespace

class TestWifiLink : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void broadcastTargets_data();
    void broadcastTargets();
    void datagramsReadEitherCase();
    void discoveryFindsEachPhoneOnce();
    void helloIsAnsweredOnlyToItsSender();
    void strayCodesAreIgnored_data();
    void strayCodesAreIgnored();
    void nothingGoesOutWithoutPhones();
    void dialByPhone_data();
    void dialByPhone();
    void noDialStringLeaves_data();
    void noDialStringLeaves();
    void ringPopsTheCaller();
    void readyAndRefused();
    void goodbyeAndHistory();
    void timedDiscovery_data();
    void timedDiscovery();

private:
    std::unique_ptr<DeviceHub> makeHub(const QString &code, const QStringList &targets = {});
    std::unique_ptr<WifiPhonePeer> startPhone(const QString &address, const QString &name, const QString &code,
                                              const QStringList &arguments = {});
    // The phone received a datagram starting with text.
    static bool received(const WifiPhonePeer &phone, const QString &text) { return !phone.logged(QStringLiteral("udp ") + text).isEmpty(); }

    // New for each test, so a MobileHis.ini written by one test is not seen by the next.
    std::unique_ptr<TempProgramFolder> m_folder;
    DeviceSettings m_settings;
    // Filled by the callback makeHub passes on. It collects the lines of every hub made in one
    // test.
    QStringList m_log;
};

void TestWifiLink::init()
{
    setDevicePace(0.1);
    m_folder = std::make_unique<TempProgramFolder>();
    m_log.clear();
}

// Runs after the test function has returned, so its local hub and phones are already gone when the
// folder is removed. Hubs are declared after their phones and therefore destroyed before them.
void TestWifiLink::cleanup()
{
    m_folder.reset();
}

// The callback captures this, so a hub must not outlive the test object. Without targets a test
// reaches its phones through the history file, a direct send, or a datagram the phone sends first.
std::unique_ptr<DeviceHub> TestWifiLink::makeHub(const QString &code, const QStringList &targets)
{
    return startWifiHub(m_settings, code, targets, [this](const QString &line) { m_log << line; });
}

std::unique_ptr<WifiPhonePeer> TestWifiLink::startPhone(const QString &address, const QString &name, const QString &code,
                                                        const QStringList &arguments)
{
    auto phone = std::make_unique<WifiPhonePeer>(m_folder->path(), address, name, code, arguments);
    // On failure the QtTest macros execute a bare return, which would not compile in a function
    // that returns a pointer; the lambda gives them a void function to leave. A failure is
    // recorded, but startPhone goes on and still returns the phone. The wait also ends when the
    // peer has stopped, so one that dies at its start fails on the next check and does not use up
    // the 20 seconds.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(phone->ready() || !phone->running(), Patience::ms(20000)); }();
    [&] { QVERIFY(phone->ready()); }();
    return phone;
}

void TestWifiLink::broadcastTargets_data()
{
    QTest::addColumn<QList<Net::Ipv4Entry>>("entries");
    QTest::addColumn<QStringList>("targets");
    QTest::newRow("/24") << QList<Net::Ipv4Entry>{{ip("192.168.1.5"), 24, 0}} << QStringList{QStringLiteral("192.168.1.255")};
    QTest::newRow("/16") << QList<Net::Ipv4Entry>{{ip("10.20.30.40"), 16, 0}} << QStringList{QStringLiteral("10.20.255.255")};
    QTest::newRow("/23") << QList<Net::Ipv4Entry>{{ip("192.168.2.7"), 23, 0}} << QStringList{QStringLiteral("192.168.3.255")};
    QTest::newRow("loopback skipped, system broadcast kept, twins once")
        << QList<Net::Ipv4Entry>{{ip("127.0.0.1"), 8, 0}, {ip("172.16.0.9"), 12, ip("172.31.255.255")},
                                 {ip("172.16.0.10"), 12, 0}}
        << QStringList{QStringLiteral("172.31.255.255")};
}

void TestWifiLink::broadcastTargets()
{
    QFETCH(QList<Net::Ipv4Entry>, entries);
    QFETCH(QStringList, targets);
    QStringList out;
    for (const quint32 target : WifiLink::broadcastTargets(entries))
        out << WifiLink::addressText(target);
    QCOMPARE(out, targets);
}

// A datagram is the message text as hex digits. The encoder writes lower case and the decoder must
// take upper case too, with the Chinese text intact; input that is not hex gives an empty
// optional. parseMessage is handed the code it expects, here the same k1 that RAND carries.
void TestWifiLink::datagramsReadEitherCase()
{
    const QString text = QStringLiteral("<CCMD=405/><RAND=k1/><MSG=对方忙/><EQUIP=小米/>");
    const QByteArray payload = WifiLink::encodeDatagram(text);
    QCOMPARE(payload, payload.toLower());
    QCOMPARE(WifiLink::decodeDatagram(payload.toUpper()), std::optional<QString>(text));
    QVERIFY(!WifiLink::decodeDatagram("not hex"));
    const auto message = WifiLink::parseMessage(text, QStringLiteral("k1"));
    QVERIFY(message);
    QCOMPARE(message->command, 405);
    QCOMPARE(message->msg, QStringLiteral("对方忙"));
    QCOMPARE(message->equip, QStringLiteral("小米"));
}

void TestWifiLink::discoveryFindsEachPhoneOnce()
{
    auto a = startPhone(phoneA, QStringLiteral("PhoneA"), QStringLiteral("k1"));
    auto b = startPhone(phoneB, QStringLiteral("PhoneB"), QStringLiteral("k1"));
    auto hub = makeHub(QStringLiteral("k1"), {phoneA, phoneB});
    QSignalSpy status(hub.get(), &DeviceHub::resultStatusChanged);
    WifiLink &wifi = hub->wifi();
    for (int pass = 0; pass < 2; ++pass) {
        wifi.findPhones();
        QTRY_COMPARE_WITH_TIMEOUT(wifi.onlinePhones().phones().size(), 2, Patience::ms(5000));
        QVERIFY(wifi.isPhoneLinked());
        QVERIFY(wifi.discoveryAnswered());
    }
    QStringList names{wifi.onlinePhones().phones().at(0).equip, wifi.onlinePhones().phones().at(1).equip};
    // The phones' answers may arrive in either order, so the names are sorted before they are
    // compared.
    names.sort();
    QCOMPARE(names, QStringList({QStringLiteral("PhoneA"), QStringLiteral("PhoneB")}));
    QVERIFY(m_log.contains(QStringLiteral("PhoneA已连接。")));
    QCOMPARE(wifi.phoneAddress(QStringLiteral("PhoneB")), phoneB);
    QVERIFY(status.last().first().toString().endsWith(QStringLiteral("已连接；来电猫端口：已关闭; ")));

    // The same name from another address keeps one row, with the new address.
    b.reset();
    // The old PhoneB had to be destroyed first, because the twin takes over its address.
    auto twin = startPhone(phoneB, QStringLiteral("PhoneA"), QStringLiteral("k1"));
    twin->command(QStringLiteral("hello"));
    // Polls the address and not the count, which is two before the hello and two after it.
    QTRY_COMPARE_WITH_TIMEOUT(wifi.phoneAddress(QStringLiteral("PhoneA")), phoneB, Patience::ms(5000));
    QCOMPARE(wifi.onlinePhones().phones().size(), 2);

    a->command(QStringLiteral("bye"));
    QTRY_COMPARE_WITH_TIMEOUT(wifi.onlinePhones().phones().size(), 1, Patience::ms(5000));
    QVERIFY(m_log.contains(QStringLiteral("PhoneA已断开。")));
}

void TestWifiLink::helloIsAnsweredOnlyToItsSender()
{
    auto a = startPhone(phoneA, QStringLiteral("PhoneA"), QStringLiteral("k1"));
    auto b = startPhone(phoneB, QStringLiteral("PhoneB"), QStringLiteral("k1"));
    // Only B is a discovery target, so A has to make itself known by its own hello.
    auto hub = makeHub(QStringLiteral("k1"), {phoneB});
    WifiLink &wifi = hub->wifi();
    a->command(QStringLiteral("hello"));
    QTRY_VERIFY_WITH_TIMEOUT(received(*a, QStringLiteral("<SCMD=200/><RAND=k1/><MSG=/>")), Patience::ms(5000));
    QVERIFY(wifi.isPhoneLinked());
    // A hello links the phone but does not count as an answer to discovery; the two states are
    // kept apart.
    QVERIFY(!wifi.discoveryAnswered());
    QCOMPARE(wifi.lastPhoneIp(), phoneA);

    // B answers a discovery with 200; the hub must not answer that. A later datagram to B
    // marks the end of what it was sent.
    wifi.findPhones();
    QTRY_COMPARE_WITH_TIMEOUT(wifi.phoneAddress(QStringLiteral("PhoneB")), phoneB, Patience::ms(5000));
    wifi.sendPhoneCommand(6, phoneB, QString());
    QTRY_VERIFY_WITH_TIMEOUT(received(*b, QStringLiteral("<SCMD=6/>")), Patience::ms(5000));
    // Compares the whole log: the discovery, then the marker. A 200 sent back for B's answer would
    // stand between them.
    QCOMPARE(b->log(), QStringList({QStringLiteral("udp <SCMD=0/><RAND=k1/><MSG=/>"), QStringLiteral("udp <SCMD=6/><RAND=k1/><MSG=/>")}));
    QVERIFY(received(*a, QStringLiteral("<SCMD=0/>"))); // A is in the history now
    // The one 200 is for A's hello. A discovery has reached A since, and must not have led to a
    // second.
    QCOMPARE(a->logged(QStringLiteral("udp <SCMD=200/>")).size(), 1);
}

// The second and third codes hold characters with a meaning in regular expressions. The code has
// to be matched literally: as a pattern, a.c would also accept abc, and x(1 would be invalid for
// its unclosed group.
void TestWifiLink::strayCodesAreIgnored_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("stray");
    QTest::newRow("another shop") << QStringLiteral("k1") << QStringLiteral("k2");
    QTest::newRow("a dot is a dot") << QStringLiteral("a.c") << QStringLiteral("abc");
    QTest::newRow("a bracket is a bracket") << QStringLiteral("x(1") << QStringLiteral("x1");
}

void TestWifiLink::strayCodesAreIgnored()
{
    QFETCH(QString, code);
    QFETCH(QString, stray);
    auto a = startPhone(phoneA, QStringLiteral("PhoneA"), code);
    auto hub = makeHub(code);
    // One phone, two datagrams in order: the stray one first.
    a->command(QStringLiteral("raw <CCMD=0/><RAND=") + stray + QStringLiteral("/><MSG=/><EQUIP=Stray/>"));
    a->command(QStringLiteral("hello"));
    QTRY_COMPARE_WITH_TIMEOUT(hub->wifi().onlinePhones().phones().size(), 1, Patience::ms(5000));
    // The stray datagram names its phone Stray, so the name shows which of the two was listed.
    QCOMPARE(hub->wifi().onlinePhones().phones().at(0).equip, QStringLiteral("PhoneA"));
    // The hub's answer reaches the phone's log after the hub has listed it; the stray datagram,
    // sent first, would have had its answer logged before.
    QTRY_VERIFY_WITH_TIMEOUT(!a->logged(QStringLiteral("udp <SCMD=200/>")).isEmpty(), Patience::ms(5000));
    QCOMPARE(a->logged(QStringLiteral("udp <SCMD=200/>")).size(), 1);
}

// The phone runs, but the hub has no target for it and has heard nothing from it. Broadcasts, the
// goodbye and dialling by name work from the phones the hub knows, so none of them may reach it.
void TestWifiLink::nothingGoesOutWithoutPhones()
{
    auto a = startPhone(phoneA, QStringLiteral("PhoneA"), QStringLiteral("k1"));
    auto hub = makeHub(QStringLiteral("k1"));
    WifiLink &wifi = hub->wifi();
    wifi.broadcastPhoneCommand(1, QString());
    wifi.sendBye();
    // The text goes in as well as out: on this path dialByPhone puts its message in front of what
    // the caller passed, so x comes back at the end.
    QString error = QStringLiteral("x");
    QVERIFY(!wifi.dialByPhone(QStringLiteral("PhoneA"), QStringLiteral("10086"), error));
    QCOMPARE(error, QStringLiteral("没有找到该手机：x"));
    QVERIFY(!wifi.sendDialRequest(QStringLiteral("PhoneA"), QStringLiteral("10086")));
    // Sends to a plain address, which needs no listed phone, and so serves as the marker. The log
    // must then hold this one entry.
    wifi.sendPhoneCommand(9, phoneA, QString());
    QTRY_VERIFY_WITH_TIMEOUT(received(*a, QStringLiteral("<SCMD=9/>")), Patience::ms(5000));
    QCOMPARE(a->log().size(), 1);
}

void TestWifiLink::dialByPhone_data()
{
    QTest::addColumn<QString>("dial");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::newRow("dialling") << QStringLiteral("answer") << true << QString();
    QTest::newRow("phone's own reason") << QStringLiteral("fail:对方正在通话中") << false << QStringLiteral("对方正在通话中");
    QTest::newRow("no answer") << QStringLiteral("silent") << false << QStringLiteral("超时。");
}

// The phone is looked up by name, so it must be linked before the call. dialByPhone returns only
// with the phone's answer or after its own time limit, which is why the result and the reason are
// compared without polling. On success the reason stays empty.
void TestWifiLink::dialByPhone()
{
    QFETCH(QString, dial);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    auto a = startPhone(phoneA, QStringLiteral("PhoneA"), QStringLiteral("k1"), {QStringLiteral("--dial"), dial});
    auto hub = makeHub(QStringLiteral("k1"), {phoneA});
    hub->wifi().findPhones();
    QTRY_VERIFY_WITH_TIMEOUT(hub->wifi().isPhoneLinked(), Patience::ms(5000));
    QString reason;
    QCOMPARE(hub->wifi().dialByPhone(QStringLiteral("PhoneA"), QStringLiteral("13800000001"), reason), ok);
    QCOMPARE(reason, error);
    QVERIFY(received(*a, QStringLiteral("<SCMD=5/><RAND=k1/><MSG=13800000001/>")));
}

void TestWifiLink::noDialStringLeaves_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("reason"); // named as the customer editor names it
    // Builds the expected refusal. Control characters are shown escaped: a number ending in a line
    // feed appears with a backslash and the letter n.
    const auto refused = [](const QString &shown) {
        return QStringLiteral("不能拨打“%1”：拨打的号码只能为数字，逗号，*，#").arg(shown);
    };
    QTest::newRow("line feed after the digits") << QStringLiteral("13800000001\n") << refused(QStringLiteral("13800000001\\n"));
    QTest::newRow("CR after the digits") << QStringLiteral("13800000001\r") << refused(QStringLiteral("13800000001\\r"));
    QTest::newRow("a command after the digits") << QStringLiteral("123;ATD") << refused(QStringLiteral("123;ATD"));
    // Put unchecked into the MSG field, this would close it and open another command:
    // <MSG=1/><SCMD=4/>.
    QTest::newRow("markup") << QStringLiteral("1/><SCMD=4") << refused(QStringLiteral("1/><SCMD=4"));
    QTest::newRow("empty") << QString() << QStringLiteral("请选择要拨打的号码。");
}

void TestWifiLink::noDialStringLeaves()
{
    QFETCH(QString, number);
    // The phone would answer a dial request, so a failure below comes from the hub's own check of
    // the number.
    auto a = startPhone(phoneA, QStringLiteral("PhoneA"), QStringLiteral("k1"), {QStringLiteral("--dial"), QStringLiteral("answer")});
    auto hub = makeHub(QStringLiteral("k1"), {phoneA});
    hub->wifi().findPhones();
    QTRY_VERIFY_WITH_TIMEOUT(hub->wifi().isPhoneLinked(), Patience::ms(5000));
    QString reason;
    QVERIFY(!hub->wifi().dialByPhone(QStringLiteral("PhoneA"), number, reason));
    QTEST(reason, "reason");
    QVERIFY(!hub->wifi().sendDialRequest(QStringLiteral("PhoneA"), number));
    // A good number after them is the first dial request the phone sees, as it is dialled.
    QVERIFY(hub->wifi().sendDialRequest(QStringLiteral("PhoneA"), QStringLiteral("+86 139-1234 5678")));
    QTRY_VERIFY_WITH_TIMEOUT(received(*a, QStringLiteral("<SCMD=5/>")), Patience::ms(5000));
    // One entry means that neither refused call got through. Spaces and the hyphen are dropped
    // while the leading plus is kept: +86 139-1234 5678 leaves as +8613912345678.
    QCOMPARE(a->logged(QStringLiteral("udp <SCMD=5/>")), QStringList{QStringLiteral("udp <SCMD=5/><RAND=k1/><MSG=+8613912345678/>")});
}

void TestWifiLink::ringPopsTheCaller()
{
    auto a = startPhone(phoneA, QStringLiteral("PhoneA"), QStringLiteral("k1"));
    auto hub = makeHub(QStringLiteral("k1"));
    // The spy must exist before the ring is sent, or the signal could be missed. The test sends no
    // hello or discovery first, so a ring has to work on its own.
    QSignalSpy pop(hub.get(), &DeviceHub::showCallerRequested);
    a->command(QStringLiteral("ring 13800000001"));
    QTRY_COMPARE_WITH_TIMEOUT(pop.size(), 1, Patience::ms(5000));
    QCOMPARE(pop.first().first().toString(), QStringLiteral("13800000001"));
    QCOMPARE(hub->callKind(), QStringLiteral("手机来电"));
    QVERIFY(m_log.contains(QStringLiteral("收到了mobile的来电：13800000001")));
}

// Commands 1, 6 and 9 move three separate states: SMS list, phone book and call list. The phone
// refuses only 6, which must set the refused state and leave the phone book not ready. Clearing
// the SMS list state must not touch the call list's.
void TestWifiLink::readyAndRefused()
{
    auto a = startPhone(phoneA, QStringLiteral("PhoneA"), QStringLiteral("k1"), {QStringLiteral("--refuse"), QStringLiteral("6")});
    auto hub = makeHub(QStringLiteral("k1"), {phoneA});
    WifiLink &wifi = hub->wifi();
    wifi.findPhones();
    QTRY_VERIFY_WITH_TIMEOUT(wifi.isPhoneLinked(), Patience::ms(5000));
    wifi.broadcastPhoneCommand(1, QString());
    QTRY_VERIFY_WITH_TIMEOUT(wifi.isSmsListReady(), Patience::ms(5000));
    QCOMPARE(wifi.getReadyPhoneIp(), phoneA);
    wifi.broadcastPhoneCommand(6, QString());
    QTRY_VERIFY_WITH_TIMEOUT(wifi.isPhoneBookRefused(), Patience::ms(5000));
    QVERIFY(!wifi.isPhoneBookReady());
    wifi.broadcastPhoneCommand(9, QString());
    QTRY_VERIFY_WITH_TIMEOUT(wifi.isCallListReady(), Patience::ms(5000));
    wifi.resetSmsListState();
    QVERIFY(!wifi.isSmsListReady());
    QVERIFY(wifi.isCallListReady());
}

void TestWifiLink::goodbyeAndHistory()
{
    auto a = startPhone(phoneA, QStringLiteral("PhoneA"), QStringLiteral("k1"));
    auto b = startPhone(phoneB, QStringLiteral("PhoneB"), QStringLiteral("k1"));
    // Discovery reaches the addresses seen before.
    m_folder->write(QStringLiteral("MobileHis.ini"), "127.0.0.2\n127.0.0.3\n");
    // Made after the file is written and without targets, so the history alone leads discovery to
    // both phones.
    auto hub = makeHub(QStringLiteral("k1"));
    hub->wifi().findPhones();
    QTRY_COMPARE_WITH_TIMEOUT(hub->wifi().onlinePhones().phones().size(), 2, Patience::ms(5000));
    hub.reset();
    QVERIFY(received(*a, QStringLiteral("<SCMD=4/>")));
    QTRY_VERIFY_WITH_TIMEOUT(received(*b, QStringLiteral("<SCMD=4/>")), Patience::ms(5000));
    // Nothing new: not rewritten (we write CR LF).
    QCOMPARE(m_folder->read(QStringLiteral("MobileHis.ini")), QByteArray("127.0.0.2\n127.0.0.3\n"));

    // A is left out this time, so its hello brings an address the history lacks.
    m_folder->write(QStringLiteral("MobileHis.ini"), "127.0.0.3\n");
    hub = makeHub(QStringLiteral("k1"));
    a->command(QStringLiteral("hello"));
    QTRY_VERIFY_WITH_TIMEOUT(hub->wifi().isPhoneLinked(), Patience::ms(5000));
    hub.reset();
    // The new address goes after the old one, and the old line, written above with LF, comes back
    // with CR LF because the whole file is written again.
    QCOMPARE(m_folder->read(QStringLiteral("MobileHis.ini")), QByteArray("127.0.0.3\r\n127.0.0.2\r\n"));
}

// A phone with the code k2 does not count as an answer to a hub with k1, so discovery runs its
// full three passes. With the same code the first answer ends it.
void TestWifiLink::timedDiscovery_data()
{
    QTest::addColumn<QString>("phoneCode");
    QTest::addColumn<int>("passes");
    QTest::newRow("no phone answers: three passes") << QStringLiteral("k2") << 3;
    QTest::newRow("a phone answers: no further pass") << QStringLiteral("k1") << 1;
}

void TestWifiLink::timedDiscovery()
{
    QFETCH(QString, phoneCode);
    QFETCH(int, passes);
    auto a = startPhone(phoneA, QStringLiteral("PhoneA"), phoneCode);
    auto hub = makeHub(QStringLiteral("k1"), {phoneA});
    QTimer *timer = hub->wifi().discoveryTimer();
    QCOMPARE(timer->objectName(), QStringLiteral("tmr_Hand"));
    // Set up before the restart so that the end of the probe cannot slip by; the timer is looked
    // at only after that signal.
    QSignalSpy done(hub.get(), &DeviceHub::probeFinished);
    hub->restartDevices(); // starts tmr_Hand afresh
    QVERIFY(done.wait(Patience::ms(30000)));
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), TimingProfile::scaled(8000));
    // The timer has to stop by itself. Only then is the count of passes final, and the polling
    // below merely waits for the last datagram to reach the phone's log. The phone logs
    // discoveries even when their code is not its own, as the row with three passes needs.
    QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), Patience::ms(30000));
    QTRY_COMPARE_WITH_TIMEOUT(a->logged(QStringLiteral("udp <SCMD=0/>")).size(), passes, Patience::ms(5000));
}

QTEST_MAIN(TestWifiLink)
#include "test_wifi_link.moc"
