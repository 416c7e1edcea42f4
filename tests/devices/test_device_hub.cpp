/*
 * Runs DeviceHub against pseudo-terminals whose far ends are played by scripted fake modems, and
 * checks what it reports, what it sends and what it asks the user. A test usually starts its
 * peers, builds a hub with makeHub(), runs one probe and then gives a command or lets a peer
 * speak. The hub pulls its settings and addresses through callbacks that read the fixture's
 * members, so a test changes those members instead of calling the hub. Results come back as
 * signals, log lines, the scripted user's records and the peers' own logs. Peers must be up before
 * the probe, because the probe is what first talks to them.
 */
#include "devices/AtSession.h"
#include "devices/ComPortMap.h"
#include "devices/DeviceHub.h"
#include "devices/PhonePort.h"
#include "devices/TimingProfile.h"

#include "FixedPorts.h"
#include "SerialPeers.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QQueue>
#include <QTimer>
#include <QSignalSpy>
#include <QThread>
#include <QUdpSocket>
#include <QtTest>

#include <atomic>
#include <memory>

// Lets DeviceSettings travel inside a QVariant, which the "settings" column of probe_data() and
// its QFETCH need. It has to stand at global scope, before the first use of that column.
Q_DECLARE_METATYPE(DeviceSettings)

namespace {

// The user in front of the hub: answers queued in advance, messages kept.
class ScriptedUser : public DeviceHubHost
{
public:
    // Warnings are collected in order, so a test can check how many came and which was last, not
    // only their text.
    void warn(const QString &text) override { warnings << text; }
    // Answers come out first in, first out, and an empty queue means no. With {true} queued, the
    // first question gets yes and a second one gets no. The empty check must come first, since
    // dequeue() needs an element.
    bool askYesNo(const QString &text) override
    {
        questions << text;
        return !yesNo.isEmpty() && yesNo.dequeue();
    }
    // An empty queue gives nullopt, as if the user had cancelled. The prompt and preset are
    // recorded before that check, so a question without an answer still counts.
    std::optional<QString> askText(const QString &prompt, const QString &preset) override
    {
        questions << prompt;
        presets << preset;
        if (texts.isEmpty())
            return std::nullopt;
        return texts.dequeue();
    }
    void busyCursor(bool) override {}

    // Yes/no questions and text prompts share one list in the order they were asked, while presets
    // grows only with text prompts. The two indexes therefore match only as long as no yes/no
    // question came in between.
    QStringList warnings, questions, presets;
    QQueue<bool> yesNo;
    QQueue<QString> texts;
};

// Settings with a phone on `port` and the caller-ID port switched off by the word 关闭, so that a
// test deals with one device unless it sets telPort itself. Passing 关闭 as `port` switches the
// phone off as well.
DeviceSettings phoneOn(const QString &port, int rate = 115200)
{
    DeviceSettings s;
    s.comPort = port;
    s.comRate = rate;
    s.telPort = QStringLiteral("关闭");
    return s;
}

} // namespace

// Qt Test calls init() and cleanup() around each data row, so every row gets its own folder, ports
// and peers. The object itself lives through the whole run, which is why plain members such as
// m_user and m_log have to be reset by hand.
class TestDeviceHub : public QObject
{
    Q_OBJECT
private slots:
    // Shrinks the hub's waits to a tenth for the whole run. The scale is a static setting, so a
    // test that changes it must put 0.1 back for the tests after it.
    void initTestCase() { TimingProfile::setScale(0.1); }
    void init();
    void cleanup();

    void probe_data();
    void probe();
    void linkReadsSmsCentre_data();
    void linkReadsSmsCentre();
    void emptySmsCentreAsksTheUser_data();
    void emptySmsCentreAsksTheUser();
    void linkWithoutPortWarnsOnce();
    void linkFreesAStuckModem_data();
    void linkFreesAStuckModem();
    void settingsSavedDuringRunWaitForIt();
    void commandsRefuseDuringRun();
    void secondRestartWaitsForTheProbe();
    void testPhonePortWithoutPhone();
    void wifiService_data();
    void wifiService();
    void callerIdBoxLines_data();
    void callerIdBoxLines();
    void phoneAnnouncesCaller_data();
    void phoneAnnouncesCaller();
    void phonePortInTestMode_data();
    void phonePortInTestMode();
    void callerDuringRunPopsAfterIt();
    void idleReopenMarker();
    void linkShowsEachTryOnASilentPort();
    void stopEndsTheLinkWithinASecond();

private:
    // Lines a peer sends unasked, as peer_events.py reads them.
    void sendEvent(const QString &file, const QString &escaped)
    {
        // Opened for appending, so several events in one test keep their order. The text goes out
        // still escaped, with backslash and letter as two characters, and the one real newline
        // added here ends the entry. A failed QVERIFY returns from this helper only; the calling
        // test runs on with the failure recorded.
        QFile out(m_folder->file(file));
        QVERIFY(out.open(QIODevice::Append));
        out.write(escaped.toUtf8() + "\n");
    }
    // A hub on the settings `s`, COM3 and COM4 mapped to the pty pairs.
    std::unique_ptr<DeviceHub> makeHub();
    void startModem(const QStringList &arguments);
    void startCidModem(const QStringList &arguments);
    // False means that no probe finished in time; callers wrap it in QVERIFY.
    bool probeOnce(DeviceHub &hub);

    // Holds the link files, the peers' logs and the ini files, so it has to outlive everything
    // below it.
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<PtyPair> m_com3, m_com4;
    std::unique_ptr<SerialPeer> m_modem, m_cid;
    // Read by the hub whenever it asks for settings. Assigning here and then calling
    // restartDevices() or openDevicePorts() is how a test plays a saved settings dialog.
    DeviceSettings m_settings;
    // An empty list stands for a computer without a network.
    QList<quint32> m_addresses;
    ScriptedUser m_user;
    // Every logLine of the hub, in order; several tests look at the last entry only.
    QStringList m_log;
};

// Maps the port numbers anew for each row: the pairs get new paths every time, and ComPortMap
// keeps a path until it is overwritten. If a check in here fails, Qt Test skips the row's test
// body.
void TestDeviceHub::init()
{
    m_folder = std::make_unique<TempProgramFolder>();
    m_com3 = std::make_unique<PtyPair>(m_folder->path(), 3);
    m_com4 = std::make_unique<PtyPair>(m_folder->path(), 4);
    // Both pairs must be up before their paths are handed to ComPortMap below.
    QTRY_VERIFY_WITH_TIMEOUT(m_com3->ready() && m_com4->ready(), Patience::ms(5000));
    ComPortMap::setDevicePath(3, m_com3->path());
    ComPortMap::setDevicePath(4, m_com4->path());
    // COM5 is a valid port name whose device file is never created, so opening it fails. The
    // open-error cases rely on this.
    ComPortMap::setDevicePath(5, m_folder->file(QStringLiteral("no-such-port")));
    m_settings = phoneOn(QStringLiteral("COM3"));
    m_addresses = {QHostAddress(QStringLiteral("192.168.1.5")).toIPv4Address()};
    // Drops the answers and messages left over from the row before. The object is assigned to, not
    // replaced, so its address stays the same.
    m_user = ScriptedUser();
    m_log.clear();
}

// Takes things down in reverse order: first the peers attached to the pairs, then the pairs, and
// last the folder that holds their files. The hub is a local of the test body and is already gone
// by now.
void TestDeviceHub::cleanup()
{
    m_modem.reset();
    m_cid.reset();
    m_com3.reset();
    m_com4.reset();
    m_folder.reset();
}

// The callbacks read the members at the moment they are called, so a change made after this
// function still reaches the hub. The hub must not outlive the fixture, since it is given a plain
// pointer to m_user.
std::unique_ptr<DeviceHub> TestDeviceHub::makeHub()
{
    auto hub = std::make_unique<DeviceHub>();
    hub->setHost(&m_user);
    hub->setSettingsSource([this] { return m_settings; });
    hub->setAddressProvider([this] { return m_addresses; });
    connect(hub.get(), &DeviceHub::logLine, this, [this](const QString &line) { m_log << line; });
    return hub;
}

// The fake takes the peer end of the pair, while the hub opens the end mapped to COM3. The call
// returns once the fake reports ready, so a probe started next will not speak to an empty line.
void TestDeviceHub::startModem(const QStringList &arguments)
{
    m_modem = std::make_unique<SerialPeer>(QStringLiteral("fake_modem.py"), m_com3->peerPath(), arguments,
                                           m_folder->file(QStringLiteral("modem.log")));
    QTRY_VERIFY_WITH_TIMEOUT(m_modem->ready(), Patience::ms(5000));
}

// The same for COM4, with a log of its own, so that commands to the phone and to the caller-ID
// modem can be told apart.
void TestDeviceHub::startCidModem(const QStringList &arguments)
{
    m_cid = std::make_unique<SerialPeer>(QStringLiteral("fake_cid_modem.py"), m_com4->peerPath(), arguments,
                                         m_folder->file(QStringLiteral("cid.log")));
    QTRY_VERIFY_WITH_TIMEOUT(m_cid->ready(), Patience::ms(5000));
}

// wait() only counts signals that arrive while it is running, so this depends on probeFinished
// coming after restartDevices() has returned, from the event loop.
bool TestDeviceHub::probeOnce(DeviceHub &hub)
{
    QSignalSpy done(&hub, &DeviceHub::probeFinished);
    hub.restartDevices();
    return done.wait(Patience::ms(30000));
}

// `status` is the short line for the status bar and `report` the longer text for the log. The two
// heard lists are the exact commands each fake must have logged, and an empty list means that the
// hub sent nothing.
void TestDeviceHub::probe_data()
{
    QTest::addColumn<DeviceSettings>("settings");
    QTest::addColumn<QStringList>("modem");     // fake modem arguments
    QTest::addColumn<QStringList>("cidModem");  // fake caller-ID modem arguments
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("report");
    QTest::addColumn<bool>("phoneOpen");
    QTest::addColumn<QStringList>("phoneHeard");
    QTest::addColumn<QStringList>("cidHeard");

    // Both lines are built from a phone part followed by a caller-ID part. These are the caller-ID
    // parts for a port that is switched off, shared by the rows that only vary the phone.
    const QString cidOff = QStringLiteral("来电猫端口：已关闭; ");
    const QString cidUnset = QStringLiteral("来电猫端口没有设置。");
    const QStringList silent{QStringLiteral("--fault"), QStringLiteral("silent")};
    // ESC and a bare AT first, so a modem left waiting for a message body is freed.
    const QStringList found{QStringLiteral("AT"), QStringLiteral("AT+CGMI"), QStringLiteral("AT+CLCC")};
    // A phone that gives no usable answer gets the wake-up AT and nothing else; AT+CGMI and
    // AT+CLCC are never reached. The count comes from TimingProfile, so the table follows when the
    // number of attempts is changed.
    const QStringList unanswered(TimingProfile::wakeUpAttempts, QStringLiteral("AT"));

    QTest::newRow("phone found") << phoneOn(QStringLiteral("COM3")) << QStringList() << QStringList()
                                 << QStringLiteral("手机端口:COM3,OK.,检测到手机;") + cidOff << cidUnset << true << found
                                 << QStringList();
    // Differs from the next row only in speed: the status text and the commands are the same, but
    // at 115200 the port ends up closed and at 1200 it stays open.
    QTest::newRow("silent at 115200 closes the port")
        << phoneOn(QStringLiteral("COM3")) << silent << QStringList()
        << QStringLiteral("手机端口:COM3,OK.,未检测到手机;") + cidOff << cidUnset << false << unanswered << QStringList();
    QTest::newRow("silent at 1200 keeps it") << phoneOn(QStringLiteral("COM3"), 1200) << silent << QStringList()
                                             << QStringLiteral("手机端口:COM3,OK.,未检测到手机;") + cidOff << cidUnset << true
                                             << unanswered << QStringList();
    // Bytes that are no proper answer count as silence, so all the wake-up attempts are used up.
    QTest::newRow("garbage is no phone") << phoneOn(QStringLiteral("COM3")) << QStringList{QStringLiteral("--fault"), QStringLiteral("garbage")}
                                         << QStringList() << QStringLiteral("手机端口:COM3,OK.,未检测到手机;") + cidOff << cidUnset
                                         << false << unanswered << QStringList();
    QTest::newRow("closed") << phoneOn(QStringLiteral("关闭")) << QStringList() << QStringList()
                            << QStringLiteral("手机端口:已关闭; ") + cidOff << QStringLiteral("手机端口没有设置。") + cidUnset
                            << false << QStringList() << QStringList();
    // The port name is matched without regard to case and reported in capitals.
    QTest::newRow("lower-case com3") << phoneOn(QStringLiteral("com3")) << QStringList() << QStringList()
                                     << QStringLiteral("手机端口:COM3,OK.,检测到手机;") + cidOff << cidUnset << true << found
                                     << QStringList();
    // A name outside the accepted range is treated like 关闭, not like a port that fails to open;
    // compare the COM5 row below, which gets an error text.
    QTest::newRow("COM101 is no port") << phoneOn(QStringLiteral("COM101")) << QStringList() << QStringList()
                                       << QStringLiteral("手机端口:已关闭; ") + cidOff
                                       << QStringLiteral("手机端口没有设置。") + cidUnset << false << QStringList()
                                       << QStringList();
    // Here the two lines differ in wording: the status names the failure briefly, and the report
    // adds what the user should look at.
    QTest::newRow("port that cannot open") << phoneOn(QStringLiteral("COM5")) << QStringList() << QStringList()
                                           << QStringLiteral("手机端口COM5打开出错。") + cidOff
                                           << QStringLiteral("手机端口COM5打开出错！请检查该端口是否存在或者正在被别的程序占用。") + cidUnset
                                           << false << QStringList() << QStringList();

    // Port and device are set but telRate is not. The status then says the settings are
    // incomplete, the report carries the phone sentence alone, and the modem hears nothing
    // although it is there to answer.
    DeviceSettings noSpeed = phoneOn(QStringLiteral("关闭"));
    noSpeed.telPort = QStringLiteral("COM4");
    noSpeed.telDevice = QStringLiteral("普通FSK猫");
    QTest::newRow("caller-ID speed empty") << noSpeed << QStringList() << QStringList{QStringLiteral("--cid"), QStringLiteral("AT#CID=1")}
                                           << QStringLiteral("手机端口:已关闭; 来电猫参数设置不全。")
                                           << QStringLiteral("手机端口没有设置。") << false << QStringList() << QStringList();

    DeviceSettings fsk = noSpeed;
    fsk.telRate = QStringLiteral("57600");
    // After the AT the commands for switching on caller ID are tried one by one. This fake is set
    // up for AT#CID=1, so AT+VCID=1 goes out first without success and the second command settles
    // it.
    QTest::newRow("FSK modem answering AT#CID=1")
        << fsk << QStringList() << QStringList{QStringLiteral("--cid"), QStringLiteral("AT#CID=1")}
        << QStringLiteral("手机端口:已关闭; 来电猫端口:COM4,波特率:57600,检测到来电猫;") << QStringLiteral("手机端口没有设置。")
        << false << QStringList()
        << QStringList{QStringLiteral("AT"), QStringLiteral("AT+VCID=1"), QStringLiteral("AT#CID=1")};
    // One AT without an answer is enough here: unlike the phone, the caller-ID modem is not woken
    // repeatedly, and no caller-ID command follows.
    QTest::newRow("FSK modem silent") << fsk << QStringList() << QStringList{QStringLiteral("--silent")}
                                      << QStringLiteral("手机端口:已关闭; 来电猫端口:COM4,波特率:57600,未检测到来电猫;")
                                      << QStringLiteral("手机端口没有设置。") << false << QStringList()
                                      << QStringList{QStringLiteral("AT")};
    // For this device the status gives port and speed with no verdict on whether a modem was
    // detected, since nothing is sent that could be answered.
    DeviceSettings dedicated = fsk;
    dedicated.telDevice = QStringLiteral("专用猫");
    dedicated.telRate = QStringLiteral("1200");
    QTest::newRow("dedicated caller-ID modem is not probed")
        << dedicated << QStringList() << QStringList() << QStringLiteral("手机端口:已关闭; 来电猫端口:COM4,波特率:1200")
        << QStringLiteral("手机端口没有设置。") << false << QStringList() << QStringList();

    DeviceSettings ordinary = phoneOn(QStringLiteral("COM3"));
    ordinary.phoneType = QStringLiteral("常规");
    QTest::newRow("phone type 常规 is probed") << ordinary << QStringList() << QStringList()
                                               << QStringLiteral("手机端口:COM3,OK.,检测到手机;") + cidOff << cidUnset << true
                                               << found << QStringList();

    // The status stops after OK. with no word on detection, because the phone is never asked, even
    // though the fake would have answered.
    DeviceSettings mobile = phoneOn(QStringLiteral("COM3"));
    mobile.phoneType = QStringLiteral("Windows Mobile");
    QTest::newRow("Windows Mobile opens but sends nothing") << mobile << QStringList() << QStringList()
                                                            << QStringLiteral("手机端口:COM3,OK.") + cidOff << cidUnset << true
                                                            << QStringList() << QStringList();
}

// Both fakes run in every row, also when their port is switched off, so an empty heard list is
// read from a peer that was really listening.
void TestDeviceHub::probe()
{
    QFETCH(DeviceSettings, settings);
    QFETCH(QStringList, modem);
    QFETCH(QStringList, cidModem);
    QFETCH(QString, status);
    QFETCH(QString, report);
    QFETCH(bool, phoneOpen);
    QFETCH(QStringList, phoneHeard);
    QFETCH(QStringList, cidHeard);

    startModem(modem);
    startCidModem(cidModem);
    m_settings = settings;
    auto hub = makeHub();
    // The spies are set up before the probe starts, so the first status they hold is the "please
    // wait" text and the last is the result.
    QSignalSpy mainStatus(hub.get(), &DeviceHub::mainStatusChanged);
    QSignalSpy resultStatus(hub.get(), &DeviceHub::resultStatusChanged);
    QVERIFY(probeOnce(*hub));

    QCOMPARE(mainStatus.first().first().toString(), QStringLiteral("正在初始化相关端口，请稍候......"));
    QCOMPARE(mainStatus.last().first().toString(), status);
    QCOMPARE(resultStatus.last().first().toString(), status);
    // No row sets a card port: the card reader's line closes every report.
    QCOMPARE(m_log.last(), report + QStringLiteral("\r\n会员卡端口没有设置。"));
    QCOMPARE(hub->phonePort().isOpen(), phoneOpen);
    // The text for "not detected" contains the text for "detected": 未检测到手机; ends in 检测到手机;. The
    // second condition is needed to keep a missing phone from counting as found.
    QCOMPARE(hub->isPhoneFound(), status.contains(QStringLiteral("检测到手机;")) && !status.contains(QStringLiteral("未检测到手机")));
    // The leading comma does the same job in one step, as ,未检测到来电猫; does not contain ,检测到来电猫;.
    QCOMPARE(hub->isCidModemFound(), status.contains(QStringLiteral(",检测到来电猫;")));
    // Follows from the configured device name alone; this kind of modem is not probed, so no
    // answer could tell.
    QCOMPARE(hub->isCidModemDedicated(), settings.telDevice == QStringLiteral("专用猫"));
    // The fakes write their logs on their own time, so the last command may show up a little after
    // the probe has finished.
    QTRY_COMPARE_WITH_TIMEOUT(m_modem->log(), phoneHeard, Patience::ms(5000));
    QTRY_COMPARE_WITH_TIMEOUT(m_cid->log(), cidHeard, Patience::ms(5000));
}

// The phone may give the same number in three encodings; each row must lead to the same digits.
void TestDeviceHub::linkReadsSmsCentre_data()
{
    QTest::addColumn<QString>("csca");
    QTest::newRow("plain") << QStringLiteral("plain");
    QTest::newRow("ucs2 hex") << QStringLiteral("ucs2");
    QTest::newRow("7-bit") << QStringLiteral("7bit");
}

void TestDeviceHub::linkReadsSmsCentre()
{
    QFETCH(QString, csca);
    startModem({QStringLiteral("--csca"), csca});
    auto hub = makeHub();
    QVERIFY(probeOnce(*hub));
    // Created after the probe, so the last status it holds comes from LinkCom().
    QSignalSpy mainStatus(hub.get(), &DeviceHub::mainStatusChanged);
    QVERIFY(hub->LinkCom());
    // Stored without the leading plus, though the log line below shows the number with it.
    QCOMPARE(hub->smsCentre(), QStringLiteral("8613800532500"));
    QVERIFY(hub->ucs2Charset());
    QVERIFY(m_log.contains(QStringLiteral("正在读取串口3的sim卡短信中心地址...... +8613800532500 读取完成！")));
    QCOMPARE(mainStatus.last().first().toString(),
             QStringLiteral("手机已连接，端口：COM3，新来电自动添加新记录：否，发送出错响铃：否"));
    QVERIFY(m_user.warnings.isEmpty());
    // The list compares whole entries and minds case, so the command has to be written exactly as
    // the hub sends it, here in small letters.
    QTRY_VERIFY_WITH_TIMEOUT(m_modem->log().contains(QStringLiteral("at+cscs=\"UCS2\"")), Patience::ms(5000));
}

// A good entry has fourteen characters: the plus, 86 and eleven digits. The last three rows have
// the right length and only thirteen usable characters, so a check of the length alone would let
// them through.
void TestDeviceHub::emptySmsCentreAsksTheUser_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("linked");
    QTest::newRow("valid entry") << QStringLiteral("+8613800532500") << true;
    // Eleven characters, three short of a full number.
    QTest::newRow("short entry") << QStringLiteral("+8613800532") << false;
    // Fourteen characters, the last a line end or a blank: nothing of it reaches the phone.
    QTest::newRow("CR last") << QStringLiteral("+861380053250\r") << false;
    QTest::newRow("LF last") << QStringLiteral("+861380053250\n") << false;
    QTest::newRow("blank last") << QStringLiteral("+861380053250 ") << false;
}

// When the phone returns an empty number, LinkCom() asks the user, with the number in
// defaultcsca.ini as the preset. A good entry is written to the phone and to that file; bad
// entries use up three questions and the link fails.
void TestDeviceHub::emptySmsCentreAsksTheUser()
{
    QFETCH(QString, typed);
    QFETCH(bool, linked);
    // Written with a line end, which must not show up in the preset compared below.
    m_folder->write(QStringLiteral("defaultcsca.ini"), "+8613900000000\r\n");
    startModem({QStringLiteral("--csca"), QStringLiteral("empty")});
    auto hub = makeHub();
    QVERIFY(probeOnce(*hub));
    // Enough answers for every question that may come. The good entry uses one of them, a bad one
    // is asked for again until all three are gone.
    for (int i = 0; i < 3; ++i)
        m_user.texts.enqueue(typed);
    QCOMPARE(hub->LinkCom(), linked);
    QCOMPARE(m_user.presets.value(0), QStringLiteral("+8613900000000"));
    QCOMPARE(m_user.questions.value(0), QStringLiteral("您的手机无法读取短信中心地址，请手工输入，格式例如：+8613800532500"));
    if (linked) {
        // The phone keeps what was written, so the next read finds it.
        QCOMPARE(m_user.questions.size(), 1);
        QCOMPARE(hub->smsCentre(), QStringLiteral("8613800532500"));
        // The accepted number becomes the preset for the next time.
        QCOMPARE(m_folder->read(QStringLiteral("defaultcsca.ini")).trimmed(), QByteArray("+8613800532500"));
        QTRY_VERIFY_WITH_TIMEOUT(m_modem->log().contains(QStringLiteral("AT+CSCA=\"+8613800532500\",145")), Patience::ms(5000));
    } else {
        QCOMPARE(m_user.questions.size(), 3);
        // The first warning belongs to a rejected entry, the last to the link that failed in the
        // end.
        QCOMPARE(m_user.warnings.first(), QStringLiteral("输入有误，正确的格式类似于：+8613800532500"));
        QCOMPARE(m_user.warnings.last(), QStringLiteral("初始化出错！"));
        // Compared byte for byte with the line end included, so even rewriting the same number in
        // another form would be noticed.
        QCOMPARE(m_folder->read(QStringLiteral("defaultcsca.ini")), QByteArray("+8613900000000\r\n"));
        // The log is joined into one string because contains() on a list matches only whole
        // entries, and here just the start of the command is known.
        QVERIFY(!m_modem->log().join(QLatin1Char(',')).contains(QStringLiteral("AT+CSCA=")));
        QVERIFY(m_log.contains(QStringLiteral("正在读取串口3的sim卡短信中心地址...错误！请检查数据线驱动安装是否正确，通讯端口和速率设置是否正确。")));
    }
}

void TestDeviceHub::linkFreesAStuckModem_data()
{
    QTest::addColumn<QStringList>("modem");
    QTest::addColumn<bool>("linked");
    QTest::newRow("left in the prompt") << QStringList{QStringLiteral("--in-prompt")} << true;
    QTest::newRow("not answering at all") << QStringList{QStringLiteral("--fault"), QStringLiteral("silent")} << false;
}

// The probe would free the modem before the link could, so it runs with the phone port switched
// off. The port is then switched on in the settings and opened without a probe, which leaves
// LinkCom() as the first to speak to the modem.
void TestDeviceHub::linkFreesAStuckModem()
{
    QFETCH(QStringList, modem);
    QFETCH(bool, linked);
    startModem(modem);
    m_settings = phoneOn(QStringLiteral("关闭")); // no probe: the link alone meets the modem
    auto hub = makeHub();
    QVERIFY(probeOnce(*hub));
    m_settings = phoneOn(QStringLiteral("COM3"));
    hub->openDevicePorts();
    QCOMPARE(hub->LinkCom(), linked);
    if (linked) {
        // The fake's log entry for an ESC. It has to be the very first thing, since a modem
        // waiting for a message body would take an AT as part of the text. value(0) gives an empty
        // string if nothing was logged, so the comparison fails cleanly.
        QCOMPARE(m_modem->log().value(0), QStringLiteral("#escape"));
        QCOMPARE(hub->smsCentre(), QStringLiteral("8613800532500"));
    } else {
        // The cable is not what is wrong, and the SMS centre is not asked three times over.
        QVERIFY(m_log.contains(DeviceHub::noAnswerText(3)));
        // 数据线, the data cable, appears in the error text for an unreadable SMS centre, which would
        // send the user looking in the wrong place.
        QVERIFY(m_log.filter(QStringLiteral("数据线")).isEmpty());
        // The link gives up at the missing answer, before it gets to the question about the SMS
        // centre.
        QVERIFY(!m_modem->log().contains(QStringLiteral("at+csca?")));
    }
}

// Comparing the whole list of warnings, not just looking for the text, is what proves that the
// message came only once.
void TestDeviceHub::linkWithoutPortWarnsOnce()
{
    m_settings = phoneOn(QStringLiteral("关闭"));
    auto hub = makeHub();
    QVERIFY(probeOnce(*hub));
    QSignalSpy resultStatus(hub.get(), &DeviceHub::resultStatusChanged);
    QVERIFY(!hub->LinkCom());
    QCOMPARE(m_user.warnings, QStringList{QStringLiteral("手机通讯端口已关闭，请正确设置！")});
    QCOMPARE(resultStatus.last().first().toString(), QStringLiteral("手机通讯端口已关闭，请正确设置！"));
    QVERIFY(!hub->phonePort().isOpen());
}

// A worker thread holds the port like a sending run and blocks in a slow command, while this
// thread saves new settings. The restart has to be put off until the lease is released, leave the
// running command alone and then happen without another call.
void TestDeviceHub::settingsSavedDuringRunWaitForIt()
{
    // The listing takes long; the settings are saved while the run waits for it.
    startModem({QStringLiteral("--delay"), QStringLiteral("1500"), QStringLiteral("--slow"), QStringLiteral("AT+CMGL=4")});
    auto hub = makeHub();
    QVERIFY(probeOnce(*hub));
    QVERIFY(hub->isPhoneFound());

    // Atomic because the worker writes it while this thread polls it. `reply` needs no such care,
    // as it is read only after run->wait().
    std::atomic<bool> finished{false};
    QByteArray reply;
    PhonePort &port = hub->phonePort();
    // The lambda works on this function's locals by reference, so the thread must be waited for
    // before they go out of scope.
    QThread *run = QThread::create([&] {
        PortLease lease(port, PhonePort::Holder::Run);
        if (lease)
            reply = AtSession(port).atCommand("AT+CMGL=4\r", 90000);
        // Set while the lease is still held; the port is released just after, when the lambda
        // ends. The flag says that the command is over, not that the port is free.
        finished = true;
    });
    run->start();
    // Once the modem has logged the listing, the port is certainly in the run's hands and the save
    // below falls into the middle of it.
    QTRY_VERIFY_WITH_TIMEOUT(m_modem->log().contains(QStringLiteral("AT+CMGL=4")), Patience::ms(5000));

    // Created after the first probe, so a count of one means the postponed restart and nothing
    // else.
    QSignalSpy probes(hub.get(), &DeviceHub::probeFinished);
    m_settings.comRate = 9600;
    hub->restartDevices();
    // Still open at the old speed, although the settings already say 9600.
    QVERIFY(hub->phonePort().isOpen());
    QCOMPARE(hub->phonePort().rate(), 115200);
    QCOMPARE(m_log.last(), QStringLiteral("手机端口正在使用，新的设置将在使用结束后生效。"));

    QTRY_VERIFY_WITH_TIMEOUT(finished.load(), Patience::ms(20000));
    run->wait();
    delete run;
    // The closing OK shows that the listing was read to its end and not cut off by the save.
    QVERIFY2(reply.contains("\r\nOK\r\n"), reply.constData());

    // Released: the restart runs now, on the new settings.
    QTRY_COMPARE_WITH_TIMEOUT(probes.size(), 1, Patience::ms(20000));
    QVERIFY(m_log.contains(QStringLiteral("手机端口已按新的设置重新打开。")));
    QCOMPARE(hub->phonePort().rate(), 9600);
    QVERIFY(!hub->restartPending());
}

// The lease is taken on the test's own thread, so the refusal depends on who holds the port and
// not on which thread asks. It is declared after the hub and is therefore released before the hub
// is destroyed.
void TestDeviceHub::commandsRefuseDuringRun()
{
    startModem({});
    auto hub = makeHub();
    QVERIFY(probeOnce(*hub));
    PortLease run(hub->phonePort(), PhonePort::Holder::Run);
    QVERIFY(bool(run));
    QVERIFY(!hub->LinkCom());
    QVERIFY(!hub->testPhonePort(3, 115200));
    // Two copies of the text, one for each refused command.
    QCOMPARE(m_user.warnings, QStringList(2, DeviceHub::runBusyText()));
    QVERIFY(hub->phonePort().isOpen());
    // Just the three commands of the probe: the refused calls must not have sent anything.
    QTRY_COMPARE_WITH_TIMEOUT(m_modem->log(), (QStringList{QStringLiteral("AT"), QStringLiteral("AT+CGMI"), QStringLiteral("AT+CLCC")}), Patience::ms(5000));
}

// The first restart has only started its probe when the second call comes. That call is remembered
// as pending and carried out once the first probe is done, which gives two finished probes.
void TestDeviceHub::secondRestartWaitsForTheProbe()
{
    startModem({});
    auto hub = makeHub();
    QSignalSpy probes(hub.get(), &DeviceHub::probeFinished);
    hub->restartDevices();
    hub->restartDevices(); // a save right after the start-up
    QVERIFY(hub->restartPending());
    QTRY_COMPARE_WITH_TIMEOUT(probes.size(), 2, Patience::ms(30000));
    QVERIFY(!hub->restartPending());
    QVERIFY(hub->isPhoneFound());
    // Two whole probes, one after the other: neither cut the other's dialogue short.
    QTRY_COMPARE_WITH_TIMEOUT(m_modem->log(), (QStringList{QStringLiteral("AT"), QStringLiteral("AT+CGMI"), QStringLiteral("AT+CLCC"),
                                               QStringLiteral("AT"), QStringLiteral("AT+CGMI"), QStringLiteral("AT+CLCC")}), Patience::ms(5000));
}

// With no phone answering, testPhonePort() asks whether to go on; the queued no makes it return
// false.
void TestDeviceHub::testPhonePortWithoutPhone()
{
    startModem({QStringLiteral("--fault"), QStringLiteral("silent")});
    m_settings = phoneOn(QStringLiteral("关闭"));
    auto hub = makeHub();
    QVERIFY(probeOnce(*hub));
    m_user.yesNo.enqueue(false);
    QVERIFY(!hub->testPhonePort(3, 115200));
    QCOMPARE(m_user.questions, QStringList{QStringLiteral("没有检测到手机，继续吗？")});
    QVERIFY(hub->phonePort().isOpen()); // stays open with the tested settings

    // COM5 fails at opening, so this ends in a warning and a log line of its own.
    QVERIFY(!hub->testPhonePort(5, 115200));
    QCOMPARE(m_user.warnings.last(), QStringLiteral("COM5不存在或者正被占用！"));
    QCOMPARE(m_log.last(), QStringLiteral("COM5初试化出错！"));
}

// The service starts only with a free port and a network; the other two rows take away one of them
// each and expect their own reason in the report.
void TestDeviceHub::wifiService_data()
{
    QTest::addColumn<bool>("portTaken");
    QTest::addColumn<bool>("network");
    QTest::addColumn<QString>("report");
    QTest::addColumn<bool>("started");
    QTest::newRow("started") << false << true << QStringLiteral("手机端口没有设置。手机服务启动。") << true;
    QTest::newRow("port taken") << true << true << QStringLiteral("手机端口没有设置。服务启动失败，原因：端口30888可能被占用。") << false;
    QTest::newRow("only loopback") << false << false
                                   << QStringLiteral("手机端口没有设置。手机服务没有启动，因为电脑没有连接路由器。") << false;
}

void TestDeviceHub::wifiService()
{
    QFETCH(bool, portTaken);
    QFETCH(bool, network);
    QFETCH(QString, report);
    QFETCH(bool, started);
    FixedPorts::require(FixedPorts::wifiPhones);
    // Declared outside the `if`, so that the socket keeps the port occupied until the test ends.
    // DontShareAddress makes the bind exclusive; otherwise the hub might be able to bind the same
    // port.
    QUdpSocket holder;
    if (portTaken)
        QVERIFY(holder.bind(QHostAddress::AnyIPv4, DeviceHub::wifiPort, QAbstractSocket::DontShareAddress));
    if (!network)
        m_addresses = {};
    m_settings = phoneOn(QStringLiteral("关闭"));
    m_settings.phoneType = QStringLiteral("安卓(Wifi)");
    auto hub = makeHub();
    QVERIFY(probeOnce(*hub));
    // The same in all three rows: the status line shows the hub waiting for a handshake whether or
    // not the service came up. Only the report and the flag tell the outcome.
    QCOMPARE(hub->statusLine(), QStringLiteral("正在等待手机握手。来电猫端口：已关闭; "));
    QCOMPARE(hub->reportLine(), report + QStringLiteral("来电猫端口没有设置。\r\n会员卡端口没有设置。"));
    QCOMPARE(hub->wifiServiceStarted(), started);
    // hasNetwork() is compared as a number, with one for a network and zero for none.
    QCOMPARE(hub->hasNetwork(), network ? 1 : 0);
    QCOMPARE(m_log.contains(QStringLiteral("电脑没有连接路由器")), !network);
}

// The setting is kept as a mark in OpenInt.ini as well as in the hub. idleReopenMarked() is static
// and needs no hub, and in the fresh folder of each test it must start out false.
void TestDeviceHub::idleReopenMarker()
{
    m_settings = phoneOn(QStringLiteral("关闭"));
    auto hub = makeHub();
    QVERIFY(!DeviceHub::idleReopenMarked());
    hub->setIdleReopen(true);
    QVERIFY(hub->idleReopen());
    QVERIFY(m_folder->read(QStringLiteral("OpenInt.ini")).contains("B=0"));
    hub->setIdleReopen(false);
    QVERIFY(!hub->idleReopen());
    QVERIFY(!DeviceHub::idleReopenMarked());
}


// The caller-ID box's own lines after the probe: what pops, what the test window hears, what
// the hook receivers get.
void TestDeviceHub::callerIdBoxLines_data()
{
    // Lets the rows below be written as plain UTF-8 literals, Chinese text included.
    const auto list = [](std::initializer_list<const char *> items) {
        QStringList out;
        for (const char *item : items)
            out << QString::fromUtf8(item);
        return out;
    };
    QTest::addColumn<bool>("testMode");
    // The dropFirstDigit setting: with 是 one leading digit is cut, so 988886666 is shown as
    // 88886666; with 否 it is shown whole.
    QTest::addColumn<QString>("drop");
    QTest::addColumn<QStringList>("events"); // Python-escaped
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("testLines");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QList<bool>>("hooks");
    QTest::newRow("num, exchange digit dropped")
        << false << QStringLiteral("是") << list({"\\r\\nRING\\r\\n", "\\r\\nNUM=988886666\\r\\n"})
        << list({"88886666"}) << list({}) << QStringLiteral("振铃。。。。。。") << QList<bool>{};
    QTest::newRow("num kept") << false << QStringLiteral("否") << list({"\\r\\nNUM=988886666\\r\\n"})
                              << list({"988886666"}) << list({}) << QString() << QList<bool>{};
    // The test window gets the number as it came in, all nine digits, although the setting asks
    // for the first to be dropped.
    QTest::newRow("test mode logs, pops nothing")
        << true << QStringLiteral("是") << list({"\\r\\nRING\\r\\n", "\\r\\nNUM=988886666\\r\\n"}) << list({})
        << list({"振铃中......", "侦测到号码:988886666"}) << QString() << QList<bool>{};
    // The number is found after another field in the same piece of text, and with blanks around
    // the equals sign.
    QTest::newRow("nmbr") << false << QString() << list({"\\r\\nTIME = 0830\\r\\nNMBR = 13912345678\\r\\n"})
                          << list({"13912345678"}) << list({}) << QString() << QList<bool>{};
    QTest::newRow("dial echo") << false << QString() << list({"ATDT88886666\\r\\n"}) << list({"88886666"})
                               << list({}) << QString() << QList<bool>{};
    QTest::newRow("link ok") << false << QString() << list({"ATLINKOK\\r\\n"}) << list({}) << list({})
                             << QStringLiteral("专用猫连接OK.") << QList<bool>{};
    // True is off the hook, false back on it. The trailing OK belongs to each event.
    QTest::newRow("hook lines") << false << QString()
                                << list({"OFFHOOK\\r\\n\\r\\nOK\\r\\n", "ONHOOK\\r\\n\\r\\nOK\\r\\n"})
                                << list({}) << list({}) << QString() << QList<bool>{true, false};
}

void TestDeviceHub::callerIdBoxLines()
{
    QFETCH(bool, testMode);
    QFETCH(QString, drop);
    QFETCH(QStringList, events);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, testLines);
    QFETCH(QString, logged);
    QFETCH(QList<bool>, hooks);
    // Only the caller-ID side is changed. The phone stays on COM3 from init(), which is why a
    // phone modem is started too.
    m_settings.telPort = QStringLiteral("COM4");
    m_settings.telRate = QStringLiteral("57600");
    m_settings.telDevice = QStringLiteral("专用猫");
    m_settings.dropFirstDigit = drop;
    startModem({});
    startCidModem({QStringLiteral("--events"), m_folder->file(QStringLiteral("cid.events"))});
    auto hub = makeHub();
    QVERIFY(probeOnce(*hub));
    QVERIFY(hub->cidPortOpen());
    // Switched on after the probe and before the first event, so it applies to all the lines the
    // box sends.
    hub->setTestMode(testMode);
    QStringList popped, heard;
    QList<bool> hooked;
    connect(hub.get(), &DeviceHub::showCallerRequested, this, [&](const QString &number) { popped << number; });
    connect(hub.get(), &DeviceHub::testLine, this, [&](const QString &line) { heard << line; });
    connect(hub.get(), &DeviceHub::hookChanged, this, [&](bool offHook) { hooked << offHook; });
    // In the hook rows the loop waits after each event until the hub has reacted: after the first
    // it expects {true}, after the second {true, false}. Sent together, the two lines could arrive
    // in a single buffer.
    for (int i = 0; i < events.size(); ++i) {
        sendEvent(QStringLiteral("cid.events"), events.at(i));
        // Each hook line ends its own buffer.
        if (!hooks.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(hooked, hooks.mid(0, i + 1), Patience::ms(5000));
    }
    if (!shown.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(popped, shown, Patience::ms(5000));
    if (!testLines.isEmpty()) {
        // A ring is heard again with every piece of text while the buffer holds it.
        QTRY_COMPARE_WITH_TIMEOUT(heard.isEmpty() ? QString() : heard.last(), testLines.last(), Patience::ms(5000));
        // Only the first and last lines are compared, as the number of repeated ring lines in
        // between depends on how the text is split up on arrival.
        QCOMPARE(heard.first(), testLines.first());
    }
    if (!logged.isEmpty())
        QTRY_VERIFY_WITH_TIMEOUT(m_log.contains(logged), Patience::ms(5000));
    // Looked at after the test lines have arrived, so the number has already been through the hub
    // by then.
    if (testMode)
        QVERIFY(popped.isEmpty());
    // Every number that pops is filed as 座机来电, a landline call, except the one read from a dial
    // command. Both sides are booleans, so the ATD row passes only if the kind is something else.
    if (!shown.isEmpty())
        QCOMPARE(hub->callKind() == QStringLiteral("座机来电"), !events.join(QString()).contains(QLatin1String("ATD")));
}

// The phone's announcements: two rings make the hub ask AT+CLCC, whose sixth field is taken
// however many fields follow; +CLIP and quoted +CLCC lines give the number directly.
void TestDeviceHub::phoneAnnouncesCaller_data()
{
    // Left empty in the rows where the hub gets the number without asking; the fake is then
    // started without this argument.
    QTest::addColumn<QString>("clcc"); // the fake's answer to AT+CLCC
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("asked");
    // In this answer the fields 1,1,4,0,0 come first and the number is the sixth. The two rows
    // with more fields put extra ones behind it, so counting from the end would pick the wrong
    // one.
    QTest::newRow("rings, clcc of 7 fields")
        << "+CLCC: 1,1,4,0,0,\"+8613912345678\",145" << "\\r\\nRING\\r\\n\\r\\nRING\\r\\n" << "+8613912345678" << true;
    // +CRING lines count as rings just as RING does.
    QTest::newRow("crings, clcc of 8 fields") << "+CLCC: 1,1,4,0,0,\"+8613912345678\",145,\"ZHANG\""
                                              << "\\r\\n+CRING: VOICE\\r\\n+CRING: VOICE\\r\\n" << "+8613912345678"
                                              << true;
    QTest::newRow("rings, clcc of 10 fields") << "+CLCC: 1,1,4,0,0,\"+8613912345678\",145,\"\",0,1"
                                              << "\\r\\nRING\\r\\n\\r\\nRING\\r\\n" << "+8613912345678" << true;
    QTest::newRow("clip") << "" << "\\r\\nRING\\r\\n\\r\\n+CLIP: \"13812345678\",129,,,,0\\r\\n" << "13812345678"
                          << false;
    QTest::newRow("quoted clcc unasked") << "" << "\\r\\n+CLCC: 1,1,4,0,0,\"13812345678\",129\\r\\n"
                                         << "13812345678" << false;
    // Comes without a line end in front, so the hub must not insist on one.
    QTest::newRow("callin") << "" << "+CALLIN:88886666\\r\\n" << "88886666" << false;
}

void TestDeviceHub::phoneAnnouncesCaller()
{
    QFETCH(QString, clcc);
    QFETCH(QString, event);
    QFETCH(QString, shown);
    QFETCH(bool, asked);
    QStringList arguments{QStringLiteral("--events"), m_folder->file(QStringLiteral("modem.events"))};
    if (!clcc.isEmpty())
        arguments << QStringLiteral("--clcc") << clcc;
    startModem(arguments);
    auto hub = makeHub();
    QVERIFY(probeOnce(*hub));
    QStringList popped;
    connect(hub.get(), &DeviceHub::showCallerRequested, this, [&](const QString &number) { popped << number; });
    // The probe asks these too.
    const int queries = m_modem->log().count(QStringLiteral("AT+CLCC"));
    // Taken before the event, because only what is added after the probe says something about the
    // call.
    const int presentations = m_modem->log().count(QStringLiteral("AT+CLIP=1"));
    sendEvent(QStringLiteral("modem.events"), event);
    // The whole list is compared, so a caller who pops twice fails the row.
    QTRY_COMPARE_WITH_TIMEOUT(popped, QStringList{shown}, Patience::ms(5000));
    QCOMPARE(m_modem->log().count(QStringLiteral("AT+CLCC")) > queries, asked);
    if (asked) {
        QVERIFY(m_log.contains(QStringLiteral("处理来电开始")));
        // Handling the call must not switch caller ID on again.
        QCOMPARE(m_modem->log().count(QStringLiteral("AT+CLIP=1")), presentations);
    }
}

// While the caller-ID test runs, a phone's number only goes to the test window; a landline
// box's +CALLIN: pops all the same.
void TestDeviceHub::phonePortInTestMode_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QStringList>("popped");
    QTest::addColumn<QStringList>("heard");
    QTest::newRow("clip") << "\\r\\n+CLIP: \"13812345678\",129,,,,0\\r\\n" << QStringList()
                          << QStringList{QStringLiteral("侦测到号码:13812345678")};
    QTest::newRow("num") << "\\r\\nNUM=88886666\\r\\n" << QStringList()
                         << QStringList{QStringLiteral("侦测到号码:88886666")};
    // The reverse of the rows above: this one pops and the test window hears nothing.
    QTest::newRow("callin") << "+CALLIN:88886666\\r\\n" << QStringList{QStringLiteral("88886666")} << QStringList();
}

void TestDeviceHub::phonePortInTestMode()
{
    QFETCH(QString, event);
    QFETCH(QStringList, popped);
    QFETCH(QStringList, heard);
    startModem({QStringLiteral("--events"), m_folder->file(QStringLiteral("modem.events"))});
    auto hub = makeHub();
    QVERIFY(probeOnce(*hub));
    hub->setTestMode(true);
    QStringList pops, lines;
    connect(hub.get(), &DeviceHub::showCallerRequested, this, [&](const QString &number) { pops << number; });
    connect(hub.get(), &DeviceHub::testLine, this, [&](const QString &line) { lines << line; });
    sendEvent(QStringLiteral("modem.events"), event);
    // The last caller's number is noted whether it pops or only goes to the test window, so one
    // wait serves every row.
    QTRY_VERIFY_WITH_TIMEOUT(!hub->lastCallerNumber().isEmpty(), Patience::ms(5000));
    // Gives signals still in the queue a chance to arrive before the lists are compared; `lines`
    // is checked without a retry.
    QCoreApplication::processEvents();
    QTRY_COMPARE_WITH_TIMEOUT(pops, popped, Patience::ms(5000));
    QCOMPARE(lines, heard);
}

// A +CLIP while a run holds the port asks the run to stop and leaves the port's buffer to the
// run's own waits; the caller pops once, after the run has let go of the port.
void TestDeviceHub::callerDuringRunPopsAfterIt()
{
    startModem({QStringLiteral("--events"), m_folder->file(QStringLiteral("modem.events"))});
    auto hub = makeHub();
    QVERIFY(probeOnce(*hub));
    QStringList popped;
    int stops = 0;
    connect(hub.get(), &DeviceHub::showCallerRequested, this, [&](const QString &number) { popped << number; });
    // Counted, not just noted; the check below accepts more than one, since the request may be
    // repeated while the text stays in the buffer.
    connect(hub.get(), &DeviceHub::runStopRequested, this, [&] { ++stops; });
    {
        // The lease ends with this block. Everything inside is checked with the port held,
        // everything after it with the port free again.
        PortLease run(hub->phonePort(), PhonePort::Holder::Run);
        QVERIFY(bool(run));
        sendEvent(QStringLiteral("modem.events"), QStringLiteral("\\r\\n+CLIP: \"13812345678\",129,,,,0\\r\\n"));
        QTRY_VERIFY_WITH_TIMEOUT(stops > 0, Patience::ms(5000));
        // The hub has noticed the call but not taken the text out, which would rob the run of
        // bytes it may be waiting for.
        QTRY_VERIFY_WITH_TIMEOUT(hub->phonePort().buffer().contains("+CLIP"), Patience::ms(5000));
        QCoreApplication::processEvents();
        QVERIFY(popped.isEmpty());
    }
    QTRY_COMPARE_WITH_TIMEOUT(popped, QStringList{QStringLiteral("13812345678")}, Patience::ms(5000));
    // Once the caller has popped, the text is gone from the buffer and cannot make the same call
    // pop again.
    QVERIFY(!hub->phonePort().buffer().contains("+CLIP"));
}


// Nothing on the far end of the pty: every try runs to its limit. Each is shown as it starts,
// and a second command meanwhile hears that the port is being tested.
void TestDeviceHub::linkShowsEachTryOnASilentPort()
{
    // No modem is started, so COM3 opens and stays silent. The probe runs into the same silence
    // first and still has to finish.
    auto hub = makeHub();
    QVERIFY(probeOnce(*hub));
    QStringList tries;
    bool secondTried = false;
    // Picks out the lines that count the tries by the character 次; other status texts pass through
    // here as well.
    connect(hub.get(), &DeviceHub::mainStatusChanged, this, [&](const QString &text) {
        if (!text.contains(QStringLiteral("次")))
            return;
        tries << text;
        // Makes sure that the second command is given once only, at the first try, and not again
        // in the later ones.
        if (!secondTried) {
            secondTried = true;
            // Posted through the event loop, so it runs while the first LinkCom() is waiting and
            // not inside its signal handler. This works only because LinkCom() keeps handling
            // events during its wait.
            QTimer::singleShot(0, hub.get(), [&] { QVERIFY(!hub->LinkCom()); });
        }
    });
    // Expected to change twice, on when the wait begins and off when it ends. The refused second
    // command must not add a change of its own.
    QSignalSpy waiting(hub.get(), &DeviceHub::linkWaitChanged);
    m_log.clear();
    QVERIFY(!hub->LinkCom());
    const QStringList expected{DeviceHub::linkTryText(3, 1, 3), DeviceHub::linkTryText(3, 2, 3), DeviceHub::linkTryText(3, 3, 3)};
    QCOMPARE(tries, expected);
    // The expected texts come from the hub's own function, so one of them is also pinned as a
    // literal.
    QCOMPARE(tries.first(), QStringLiteral("正在连接手机端口COM3：第1次，共3次......"));
    for (const QString &line : expected)
        QVERIFY(m_log.contains(line));
    QVERIFY(m_log.contains(DeviceHub::noAnswerText(3)));
    // The busy warning for the second command comes first, since it is given while the first is
    // still trying.
    QCOMPARE(m_user.warnings, (QStringList{DeviceHub::testBusyText(), QStringLiteral("初始化出错！")}));
    QCOMPARE(waiting.size(), 2);
    QCOMPARE(waiting.at(0).first().toBool(), true);
    QCOMPARE(waiting.at(1).first().toBool(), false);
    QVERIFY(!hub->isLinkWaiting());
    // Only a wait under way is cancelled: the next command runs as usual.
    hub->cancelLinkWait();
    QVERIFY(!hub->LinkCom());
    // Three tries from the first command and three from this one: a cancel given while nothing
    // waits must not be kept for the next link.
    QCOMPARE(tries.size(), 6);
}

// At the real timings one try lasts seconds; the stop ends it within one.
void TestDeviceHub::stopEndsTheLinkWithinASecond()
{
    // A tenth of the real waits could end within a second on their own, which would prove nothing
    // about the stop.
    TimingProfile::setScale(1.0);
    // Restores the short timings even when a failed check returns early. It must be a named
    // variable; a temporary would run the restoring code at once.
    const auto scaleBack = qScopeGuard([] { TimingProfile::setScale(0.1); });
    m_settings = phoneOn(QStringLiteral("COM3"));
    auto hub = makeHub();
    // Opens the port without a probe, so the link's wait is the first one at full length.
    hub->openDevicePorts();
    QElapsedTimer sinceStop;
    connect(hub.get(), &DeviceHub::linkWaitChanged, this, [&](bool waiting) {
        // The stop is set off from inside the wait, 300 ms after it has begun, which is well
        // within the first try. Like the second command in the test above, it needs LinkCom() to
        // handle events.
        if (waiting)
            QTimer::singleShot(300, hub.get(), [&] {
                sinceStop.start();
                hub->cancelLinkWait();
            });
    });
    m_log.clear();
    QVERIFY(!hub->LinkCom());
    // The timer is started only by the stop itself, so a link that failed early for another reason
    // is caught here.
    QVERIFY(sinceStop.isValid());
    QVERIFY2(sinceStop.elapsed() < 1000, qPrintable(QString::number(sinceStop.elapsed())));
    // A stop by the user is not an error: it has a log line of its own, no further try starts and
    // no warning appears.
    QCOMPARE(m_log.last(), QStringLiteral("手机端口COM3连接已停止。"));
    QVERIFY(!m_log.contains(DeviceHub::linkTryText(3, 2, 3)));
    QVERIFY(m_user.warnings.isEmpty());
}

// Provides main() with an application object, which the timers and signals here need. The moc
// include has to follow in this same file because the Q_OBJECT class is defined in a .cpp and not
// in a header.
QTEST_MAIN(TestDeviceHub)
#include "test_device_hub.moc"
