/*
 * Drives a DialUpSession against simulated serial devices and a simulated Wi-Fi phone, checking
 * the lines and flags it returns and, where a serial peer runs, the commands that peer logged.
 * Before each data row, init() builds a fresh folder and two serial pairs mapped to ports 3 and 4,
 * and leaves both ports off in the settings. A test that needs a device switches its port on,
 * starts the peer and starts the hub last, because the hub is built from the settings as they
 * stand. What the peer has logged by then comes from the hub's start, so logs are compared from
 * that point on.
 */
#include "devices/ComPortMap.h"
#include "devices/DeviceHub.h"
#include "devices/DialUpSession.h"
#include "devices/PhonePort.h"
#include "devices/TimingProfile.h"

#include "ProbedHub.h"
#include "SerialPeers.h"
#include "TestSupport.h"
#include "WifiHub.h"
#include "WifiPhonePeer.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

const QString phoneA = QStringLiteral("127.0.0.2");

// Sets at most one flag. An empty or unknown name leaves all three false, which is the plain phone
// case.
DialSetup ticked(const QString &box)
{
    DialSetup setup;
    setup.fwt = box == u"fwt";
    setup.cdma = box == u"cdma";
    setup.fwtGsm = box == u"gsm";
    return setup;
}

} // namespace

class TestDialUpSession : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { TimingProfile::setScale(0.1); }
    // Qt Test calls this before every data row, not once per test function, so no row sees the
    // settings, log or ports of the row before it.
    void init()
    {
        m_folder = std::make_unique<TempProgramFolder>();
        m_com3 = std::make_unique<PtyPair>(m_folder->path(), 3);
        m_com4 = std::make_unique<PtyPair>(m_folder->path(), 4);
        // The device paths are read only after both pairs report ready. On a timeout the macro
        // returns from init() and the row is not run.
        QTRY_VERIFY_WITH_TIMEOUT(m_com3->ready() && m_com4->ready(), Patience::ms(5000));
        ComPortMap::setDevicePath(3, m_com3->path());
        ComPortMap::setDevicePath(4, m_com4->path());
        m_settings = DeviceSettings();
        // Off is the starting state: a row that leaves these two values alone has neither a phone
        // port nor a caller-ID line.
        m_settings.comPort = QStringLiteral("关闭");
        m_settings.telPort = QStringLiteral("关闭");
    }
    void cleanup()
    {
        // Users go before what they use: the hub while its peer and ports still exist, then the
        // peer, then the pairs, and last the folder whose path the others were given.
        m_hub.reset();
        m_peer.reset();
        m_com3.reset();
        m_com4.reset();
        m_folder.reset();
    }

    // The caller-ID line: the dedicated box dials only with the handset up, an FSK modem dials
    // and hangs up its own side at once.
    void landline_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("dial"); // the box's answer to dial commands
        QTest::addColumn<bool>("lifted");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("heard");
        QTest::addColumn<bool>("recording");
        const QString modemLead = QStringLiteral("正在通过Modem进行拨号，请先拿起话机或按免提。");
        // The box is asked CANDT first. An error answer ends the attempt there, so ATDT must not
        // appear in the log even though the handset is up.
        QTest::newRow("box without dialling") << u"专用猫"_qs << u"error"_qs << true
                                              << QStringList{u"该专用猫无拨号功能。"_qs} << QStringList{u"CANDT"_qs} << false;
        // CANDT is still sent with the handset down; it is the dial command itself that is held
        // back.
        QTest::newRow("box, handset down") << u"专用猫"_qs << u"ok"_qs << false << QStringList{u"请拿起话机或按免提！"_qs}
                                           << QStringList{u"CANDT"_qs} << false;
        QTest::newRow("box, handset up") << u"专用猫"_qs << u"ok"_qs << true << QStringList{u"座机拨号指令完成。"_qs}
                                         << QStringList{u"CANDT"_qs, u"ATDT9,62345678"_qs} << true;
        // Unlike the box, the modem dials with the handset down. ATH follows the dial command, and
        // recording is not asked for although dialling succeeded.
        QTest::newRow("fsk modem") << u"普通FSK猫"_qs << u"ok"_qs << false
                                   << QStringList{modemLead, u"座机拨号指令完成。"_qs}
                                   << QStringList{u"ATDT9,62345678;"_qs, u"ATH"_qs} << false;
        // ATH is expected after a refused dial command too, so the line is released on both paths.
        QTest::newRow("fsk modem refuses") << u"普通FSK猫"_qs << u"error"_qs << true
                                           << QStringList{modemLead, u"拨号指令错误。"_qs}
                                           << QStringList{u"ATDT9,62345678;"_qs, u"ATH"_qs} << false;
        QTest::newRow("no caller-ID line") << QString() << u"ok"_qs << true
                                           << QStringList{u"请将专用猫和座机并联后连接至电脑。"_qs} << QStringList() << false;
    }
    void landline()
    {
        QFETCH(QString, device);
        QFETCH(QString, dial);
        QFETCH(bool, lifted);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, heard);
        QFETCH(bool, recording);
        // The row with no device skips this block and keeps the telephone port off.
        if (!device.isEmpty()) {
            m_settings.telPort = QStringLiteral("COM4");
            m_settings.telRate = QStringLiteral("1200");
            m_settings.telDevice = device;
        }
        // Started in every row, even the one whose port is off, because the log is read below. It
        // has to be ready before the hub starts and talks to it.
        startPeer(u"fake_cid_modem.py"_qs, m_com4->peerPath(),
                  {u"--cid"_qs, u"AT#CID=1"_qs, u"--dial"_qs, dial});
        startHub();
        const int probed = int(m_peer->log().size());
        DialUpSession session(*m_hub);
        const DialUpSession::Landline result = session.dialLandline(u"9,62345678"_qs, lifted);
        QCOMPARE(result.lines, lines);
        QCOMPARE(result.startRecording, recording);
        // Derived from the closing line: true for the box with the handset up and for the modem
        // that accepts, false for the other four rows.
        QCOMPARE(result.dialled, lines.last() == u"座机拨号指令完成。"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->log().mid(probed), heard, Patience::ms(5000));
    }

    void landlineRefusesBadNumbersBeforeTheDevice_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("line");
        QTest::newRow("empty") << QString() << u"请选择要拨打的号码。"_qs;
        QTest::newRow("letters") << u"62345678x"_qs << u"不能拨打“62345678x”：拨打的号码只能为数字，逗号，*，#"_qs;
    }
    void landlineRefusesBadNumbersBeforeTheDevice()
    {
        QFETCH(QString, number);
        QFETCH(QString, line);
        // No peer runs and both ports are off. A session that looked for its device first would
        // answer with a missing-device line instead of the complaint about the number.
        startHub();
        DialUpSession session(*m_hub);
        QCOMPARE(session.dialLandline(number, true).lines, QStringList{line});
        QCOMPARE(session.dialMobile(number, QString(), DialSetup(), QString()).lines, QStringList{line});
    }

    // The phone port: the ticked box chooses the command.
    void mobileOnThePhonePort_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("refuses");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("command");
        const QString done = QStringLiteral("手机拨号指令完成。");
        // With no box ticked the number goes out as a voice call ending in a semicolon. Each
        // ticked box below swaps in its own command and puts a line naming the chosen type before
        // the closing one.
        QTest::newRow("phone") << QString() << false << QStringList{done} << u"ATDT13912345678;"_qs;
        QTest::newRow("cdma wireless landline")
            << u"fwt"_qs << false << QStringList{u"您选择的是电信无线座机类型拨号。"_qs, done} << u"AT+CALLOUT=13912345678"_qs;
        QTest::newRow("cdma phone") << u"cdma"_qs << false << QStringList{u"您选择的是CDMA手机类型。"_qs, done}
                                    << u"AT+CDV13912345678"_qs;
        QTest::newRow("gsm wireless landline")
            << u"gsm"_qs << false << QStringList{u"您选择的是GSM无线座机类型拨号。"_qs, done} << u"AT^CRMD13912345678"_qs;
        QTest::newRow("refused") << QString() << true << QStringList{u"手机拨号指令错误。"_qs} << u"ATDT13912345678;"_qs;
    }
    void mobileOnThePhonePort()
    {
        QFETCH(QString, box);
        QFETCH(bool, refuses);
        QFETCH(QStringList, lines);
        QFETCH(QString, command);
        startPhonePort(refuses ? QStringList{u"--dial-error"_qs} : QStringList());
        const int probed = int(m_peer->log().size());
        DialUpSession session(*m_hub);
        const DialUpSession::Mobile result = session.dialMobile(u"13912345678"_qs, u"常规"_qs, ticked(box), QString());
        QCOMPARE(result.lines, lines);
        QCOMPARE(result.canHangUp, !refuses);
        // ATH0 is sent even after a refused dial. The refusing peer rejects it as well, hence the
        // error line in that row.
        QCOMPARE(session.hangUp(), QStringList{refuses ? u"手机挂机指令出错。"_qs : u"手机挂机指令完成。"_qs});
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->log().mid(probed), (QStringList{command, u"ATH0"_qs}), Patience::ms(5000));
    }

    void mobileDuringARunIsRefused()
    {
        startPhonePort({});
        const int probed = int(m_peer->log().size());
        DialUpSession session(*m_hub);
        // The named lease holds the port until the test returns, so both calls below meet a busy
        // port. A temporary would release it at the end of this statement.
        PortLease run(m_hub->phonePort(), PhonePort::Holder::Run);
        QVERIFY(run);
        QCOMPARE(session.dialMobile(u"13912345678"_qs, QString(), DialSetup(), QString()).lines,
                 QStringList{DeviceHub::runBusyText()});
        QCOMPARE(session.hangUp(), QStringList{DeviceHub::runBusyText()});
        QCOMPARE(m_peer->log().mid(probed), QStringList());
    }

    void mobileWithoutAPhone_data()
    {
        QTest::addColumn<QString>("phoneType");
        QTest::addColumn<QString>("line");
        QTest::newRow("no phone found") << u"常规"_qs << u"您没有连接手机。"_qs;
        QTest::newRow("other phone type")
            << u"安卓(USB)"_qs << u"手机拨号支持安卓wifi连接，无线固话，以及有modem功能的手机这三种类型，请在通讯设置里正确设置"_qs;
        QTest::newRow("no wifi phone linked") << u"安卓(Wifi)"_qs << u"没有手机通过wifi连接到PC。"_qs;
    }
    void mobileWithoutAPhone()
    {
        QFETCH(QString, phoneType);
        QFETCH(QString, line);
        startHub();
        DialUpSession session(*m_hub);
        // A phone is named in every row, so the Wi-Fi row is turned away for want of a link and
        // not for want of a choice.
        const auto result = session.dialMobile(u"13912345678"_qs, phoneType, DialSetup(), u"PhoneA"_qs);
        QCOMPARE(result.lines, QStringList{line});
        QVERIFY(!result.dialled);
    }

    // A Wi-Fi phone dials; one other than the remembered phone becomes the remembered one.
    void mobileThroughAWifiPhone_data()
    {
        // Tells the simulated phone how to react: answer, fail with the reason after the colon, or
        // stay silent until the call times out. Either failure gives two lines, the reason and
        // then the general error, and leaves newDefault empty.
        QTest::addColumn<QString>("dial");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("newDefault");
        const QString done = QStringLiteral("手机拨号指令完成。");
        const QString failed = QStringLiteral("手机拨号指令错误。");
        QTest::newRow("another phone") << u"answer"_qs << u"PhoneB"_qs << QStringList{done} << u"PhoneA"_qs;
        QTest::newRow("the remembered phone") << u"answer"_qs << u"PhoneA"_qs << QStringList{done} << QString();
        QTest::newRow("phone's reason") << u"fail:对方正在通话中"_qs << u"PhoneB"_qs
                                        << QStringList{u"拨号错误：对方正在通话中"_qs, failed} << QString();
        QTest::newRow("no answer") << u"silent"_qs << u"PhoneB"_qs << QStringList{u"拨号错误：超时。"_qs, failed}
                                   << QString();
    }
    void mobileThroughAWifiPhone()
    {
        QFETCH(QString, dial);
        QFETCH(QString, remembered);
        QFETCH(QStringList, lines);
        QFETCH(QString, newDefault);
        WifiPhonePeer phone(m_folder->path(), phoneA, u"PhoneA"_qs, u"k1"_qs, {u"--dial"_qs, dial});
        // Also stops waiting once the peer process has ended, so a failed start is reported at
        // once by the next check instead of after the full timeout.
        QTRY_VERIFY_WITH_TIMEOUT(phone.ready() || !phone.running(), Patience::ms(20000));
        QVERIFY(phone.ready());
        m_hub = startWifiHub(m_settings, u"k1"_qs, {phoneA});
        m_hub->wifi().findPhones();
        QTRY_VERIFY_WITH_TIMEOUT(m_hub->wifi().isPhoneLinked(), Patience::ms(5000));
        DialSetup setup;
        setup.defaultMobile = remembered;
        DialUpSession session(*m_hub);
        // A linked phone is not picked by itself: an empty name is refused. The same session then
        // dials, so the refusal leaves nothing behind that blocks a second try.
        QCOMPARE(session.dialMobile(u"13912345678"_qs, u"安卓(Wifi)"_qs, setup, QString()).lines,
                 QStringList{u"请选择拨号的手机。"_qs});
        const auto result = session.dialMobile(u"13912345678"_qs, u"安卓(Wifi)"_qs, setup, u"PhoneA"_qs);
        QCOMPARE(result.lines, lines);
        QCOMPARE(result.newDefaultPhone, newDefault);
        // Holds after a successful call too, unlike on the phone port, where success allows
        // hanging up.
        QVERIFY(!result.canHangUp);
    }

private:
    void startPeer(const QString &script, const QString &port, const QStringList &arguments)
    {
        m_peer = std::make_unique<SerialPeer>(script, port, arguments, m_folder->file(u"peer.log"_qs));
        QTRY_VERIFY_WITH_TIMEOUT(m_peer->ready(), Patience::ms(5000));
    }
    void startHub() { m_hub = probedHub(m_settings); }
    // Settings, peer, hub, in that order: the hub takes its port from the settings and has to find
    // the peer already answering there.
    void startPhonePort(const QStringList &arguments)
    {
        m_settings.comPort = QStringLiteral("COM3");
        m_settings.comRate = 115200;
        startPeer(u"fake_modem.py"_qs, m_com3->peerPath(), arguments);
        startHub();
        QVERIFY(m_hub->isPhoneFound());
    }

    // Declared in the order of dependence. Members are destroyed in reverse, so the hub goes first
    // and the folder last, as in cleanup().
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<PtyPair> m_com3, m_com4;
    std::unique_ptr<SerialPeer> m_peer;
    std::unique_ptr<DeviceHub> m_hub;
    DeviceSettings m_settings;
};

// Runs without a GUI application. The moc include below is needed because the Q_OBJECT class is
// declared in this source file.
QTEST_GUILESS_MAIN(TestDialUpSession)
#include "test_dial_up_session.moc"
