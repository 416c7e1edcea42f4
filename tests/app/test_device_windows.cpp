/*
 * Tests the windows that work with serial devices: the outbox with its hub, the port settings, the
 * caller-ID test, the screen pop for calls and the card reader. Before each test, init() makes a
 * new folder, database and two port pairs mapped to COM3 and COM4, and cleanup() takes them down.
 * A test stores its settings, starts a scripted peer at the far end of a port and then builds the
 * service, because the hub probes its ports as it starts. Events reach the peers as lines appended
 * to a file, and the tests wait for the resulting texts, prompts, windows or call rows.
 */
#include "customers/ui/DockedRecorder.h"
#include "app/AppCommands.h"
#include "common/Clock.h"
#include "core/AppIdentity.h"
#include "core/Database.h"
#include "core/Sql.h"
#include "core/TDM_ADOConn.h"
#include "core/DataEvents.h"
#include "core/ui/CommandOpeners.h"
#include "app/MainBlock.h"
#include "core/ui/TFLogin.h"
#include "core/ui/TFMainFrm.h"
#include "core/ui/Prompt.h"
#include "devices/CardReader.h"
#include "devices/ComPortMap.h"
#include "devices/DeviceHub.h"
#include "devices/DialUpLink.h"
#include "devices/PhonePort.h"
#include "devices/TimingProfile.h"
#include "devices/DeviceService.h"
#include "devices/ui/DevicePromptHost.h"
#include "devices/ui/IncomingCallPresenter.h"
#include "devices/ui/TFComSetup.h"
#include "devices/ui/TFRecordCall.h"
#include "devices/ui/TFSmsState.h"
#include "devices/ui/TFTestIncall.h"
#include "customers/ui/TFEditPerson.h"
#include "customers/ui/TFSearchPerson.h"
#include "core/ui/GridView.h"

#include "DevicePace.h"
#include "SchemaFixture.h"
#include "SerialPeers.h"
#include "WindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Picks an entry the way a user does. A name that is not in the list fails the test, except an
// empty text, which stands for no choice: the index is then -1 and the box is cleared.
void choose(QWidget *window, const char *name, const QString &text)
{
    auto *box = child<QComboBox>(window, name);
    const int index = box->findText(text);
    QVERIFY2(index >= 0 || text.isEmpty(), qPrintable(text));
    box->setCurrentIndex(index);
    // setCurrentIndex() does not send activated, which Qt keeps for choices made by the user. It
    // is sent by hand so that slots waiting for such a choice run too.
    emit box->activated(index);
}

// Reads one column of the port settings. The name is put into the SQL text because a placeholder
// can stand only for a value, not for a column.
QString storedText(const char *column)
{
    return Sql::value(Database::connection(), QStringLiteral("SELECT %1 FROM S_ComSetup").arg(QLatin1String(column)))
        .value()
        .toString();
}

// The customer editors open now, shown or not.
QList<TFEditPerson *> editorsOpen(bool shownOnly = true)
{
    // With shownOnly false, hidden editors are counted too. Tests that claim no editor was made at
    // all need that form.
    QList<TFEditPerson *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *e = qobject_cast<TFEditPerson *>(w); e && (e->isVisible() || !shownOnly))
            out << e;
    return out;
}

// Bold alone is not enough: the size must be 11 points as well, which is how the field of the
// ringing number is told from the others.
bool emphasized(QWidget *editor, const char *name)
{
    const QFont font = child<QWidget>(editor, name)->font();
    return font.bold() && font.pointSize() == 11;
}

// The desktop's browser: takes the pages the program opens, so nothing leaves the machine.
class BrowserStandIn : public QObject
{
    Q_OBJECT
public:
    BrowserStandIn()
    {
        // For these schemes QDesktopServices now calls the open() slot of this object and does not
        // start a browser.
        for (const QString &scheme : {QStringLiteral("http"), QStringLiteral("https")})
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~BrowserStandIn() override
    {
        // The handlers are registered for the whole process and point to this object, so they must
        // be removed before it is gone.
        for (const QString &scheme : {QStringLiteral("http"), QStringLiteral("https")})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QStringList pages;
public slots:
    // Pages are kept in the order they were opened, so a test can compare the whole list, and an
    // empty list proves that none was asked for.
    void open(const QUrl &url) { pages << url.toString(); }
};

// The dialling window as the hub meets it.
class DialUpStandIn : public DialUpReceiver
{
public:
    // Keeps every change in order, true for a lifted handset. Lifting it and putting it down gives
    // {true, false}.
    void handsetChanged(bool offHook) override { hooks << offHook; }
    void incomingCall() override { ++calls; }
    QList<bool> hooks;
    int calls = 0;
};

// The recording window docked in an editor, naming the button a handset change presses.
class RecorderStandIn : public QWidget, public DockedRecorder
{
public:
    // The list belongs to the test and is held by reference, so the test can read the presses
    // without access to this widget.
    RecorderStandIn(QWidget *editor, QStringList &pressed) : QWidget(editor), m_pressed(pressed) {}
    // Notes the name of the button that a recording window would press: lifting the handset starts
    // a recording, putting it down ends it.
    void handsetChanged(bool offHook) override { m_pressed << (offHook ? QStringLiteral("btnRecord") : QStringLiteral("btnStop")); }

private:
    QStringList &m_pressed;
};

} // namespace

class TestDeviceWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_folder;
    // Each pair has two ends: the program opens path() under its COM name, the peer opens
    // peerPath().
    std::unique_ptr<PtyPair> m_com3, m_com4;
    // m_modem plays the phone on COM3 and m_cid the caller-ID box on COM4. They stay empty in
    // tests that want nobody at the other end.
    std::unique_ptr<SerialPeer> m_modem, m_cid;
    std::unique_ptr<DevicePromptHost> m_host;
    // Declared after the host it points to, so it is destroyed first. cleanup() keeps the same
    // order.
    std::unique_ptr<DeviceService> m_devices;

    // The stored settings: phone on `phone` at 115200, caller-ID modem on `tel`.
    void storeSettings(const QString &phone, const QString &tel = QStringLiteral("关闭"),
                       const QString &device = QStringLiteral("专用猫"), const QString &rate = QStringLiteral("1200"))
    {
        // The condition holds for any row, so the settings row is changed whatever its id. The
        // card port is switched off here, and a test that needs a reader sets Comport2 afterwards.
        QVERIFY(Sql::update(Database::connection(), QStringLiteral("S_ComSetup"),
                            {{QStringLiteral("Comport"), phone}, {QStringLiteral("ComRate"), 115200},
                             {QStringLiteral("TelPort"), tel}, {QStringLiteral("TelRate"), rate},
                             {QStringLiteral("PortType3"), device}, {QStringLiteral("Comport2"), QStringLiteral("关闭")},
                             {QStringLiteral("userDefField2"), QStringLiteral("常规")}},
                            QStringLiteral("1 = 1")));
        // The program works with the settings held in the data module, so a change to the table
        // counts only after this load. Tests that change further columns call it again for that
        // reason.
        QVERIFY(DM_ADOConn().loadComSetup());
    }
    void startModem(const QStringList &arguments = {})
    {
        m_modem = std::make_unique<SerialPeer>(QStringLiteral("fake_modem.py"), m_com3->peerPath(), arguments,
                                               m_folder->file(QStringLiteral("modem.log")));
        // The peer must be listening before the hub probes the port, or the probe would find no
        // phone and the test would fail for the wrong reason.
        QTRY_VERIFY_WITH_TIMEOUT(m_modem->ready(), Patience::ms(5000));
    }
    void startCidModem(const QStringList &arguments)
    {
        // Works like startModem, but on COM4 and with its own log. The arguments decide how the
        // box behaves, such as --silent for one that does not answer.
        m_cid = std::make_unique<SerialPeer>(QStringLiteral("fake_cid_modem.py"), m_com4->peerPath(), arguments,
                                             m_folder->file(QStringLiteral("cid.log")));
        QTRY_VERIFY_WITH_TIMEOUT(m_cid->ready(), Patience::ms(5000));
    }
    // A line the peer sends unasked, Python-escaped.
    void sendEvent(const QString &name, const QByteArray &escaped)
    {
        QFile out(m_folder->file(name));
        // The line is appended, since the peer follows the file for as long as the test runs. The
        // text keeps its escapes: the literal \\r\\n arrives in the file as backslash letters, and
        // only the newline added below ends the event.
        QVERIFY(out.open(QIODevice::Append));
        out.write(escaped + "\n");
    }
    // Counts the logged calls. Most tests on calls wait for this number, since a row is the last
    // trace a call leaves.
    int callRows() { return Sql::value(Database::connection(), QStringLiteral("SELECT count(*) FROM S_TelRecord")).value().toInt(); }
    int addCustomer(const QString &name, const QString &column, const QString &number)
    {
        // The column decides whether the number is the customer's mobile (mobileNo) or telephone
        // (ContactTel), and so which field stands out when that customer calls.
        return Sql::insert(Database::connection(), QStringLiteral("S_CustomInfo"),
                           {{QStringLiteral("CustomName"), name}, {column, number}})
            .lastInsertId.toInt();
    }
    // The device service as the program makes it, with its prompts and screen pop; the
    // outbox window over it.
    TFSmsState *serviceAndWindow(bool openDevices)
    {
        // An earlier service must go before its host is replaced by the next line, because it
        // still points to that host.
        m_devices.reset();
        m_host = std::make_unique<DevicePromptHost>();
        m_devices = std::make_unique<DeviceService>();
        m_devices->setHost(m_host.get());
        // The service is its parent and deletes it, so no pointer needs to be kept here.
        new IncomingCallPresenter(*m_devices, m_devices.get());
        DeviceService::setInstance(m_devices.get());
        // With openDevices false the service runs but leaves the ports alone, which gives the
        // caller time to attach a spy before the first probe.
        m_devices->start(openDevices);
        auto *window = new TFSmsState(*m_devices);
        // The window becomes the anchor of the host, which was made before there was a window to
        // give it.
        m_host->setAnchor(window);
        return window;
    }
    // The hub window after its start-up probe.
    TFSmsState *hubWindow()
    {
        // Devices stay closed at first, so that the spy on the next line exists before the probe
        // starts. Opening them at once could let probeFinished pass unseen.
        TFSmsState *window = serviceAndWindow(false);
        QSignalSpy done(window->hub(), &DeviceHub::probeFinished);
        window->hub()->restartDevices();
        // A missing result only leaves a warning. The test goes on and its own checks then show
        // what is wrong.
        if (!done.wait(Patience::ms(30000)))
            qWarning("no probe result");
        return window;
    }

private slots:
    void initTestCase()
    {
        // Set once for the whole run, before any hub exists.
        setDevicePace(0.1);
        // The openers are registered as in the program. linkTestThroughTheMenu, for one, fetches
        // its command from this table by name.
        AppCommands::registerAll();
    }
    // Runs before every test and every data row, so no row sees the customers, calls or files of
    // another.
    void init()
    {
        m_folder = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_folder));
        m_com3 = std::make_unique<PtyPair>(m_folder->path(), 3);
        m_com4 = std::make_unique<PtyPair>(m_folder->path(), 4);
        // Both pairs must be up before their paths can be given to the port map below.
        QTRY_VERIFY_WITH_TIMEOUT(m_com3->ready() && m_com4->ready(), Patience::ms(5000));
        // From here on COM3 and COM4 of the program mean the near ends of these pairs, whatever
        // ports the machine has.
        ComPortMap::setDevicePath(3, m_com3->path());
        ComPortMap::setDevicePath(4, m_com4->path());
    }
    void cleanup()
    {
        m_folder.reset();
        // The service goes before the host it points to, and also before the peers and port pairs,
        // so the far end still exists while it closes its ports.
        m_devices.reset();
        m_host.reset();
        m_modem.reset();
        m_cid.reset();
        m_com3.reset();
        m_com4.reset();
        // The busy flag lives in an object shared by the whole process. closeQuestionDuringRun
        // sets it, and the next test would otherwise start as if a run were going on.
        DataEvents::instance()->setOutboxBusy(false);
    }

    // 开始发送 with nothing on the phone port: each try shows as it starts, the stop is on at
    // once and ends the wait, and nothing is sent or asked.
    void aStartWithoutAModemShowsItsTriesAndStops()
    {
        // One waiting message gives the run something to send. It also shows at the end that
        // nothing left the table.
        QVERIFY(Sql::insert(Database::connection(), QStringLiteral("Ready_sms"),
                            {{QStringLiteral("SmsInfo"), QStringLiteral("hello")}, {QStringLiteral("MobileNo"), QStringLiteral("13900000001")},
                             {QStringLiteral("MobileType"), QStringLiteral("移动")}, {QStringLiteral("WhoSend"), QStringLiteral("默认")}}));
        // COM3 is set, but no modem is started on it, so every try to connect has to run out.
        storeSettings(QStringLiteral("COM3"));
        std::unique_ptr<TFSmsState> window(hubWindow());
        QVERIFY(window->BB_DealSms->isEnabled());
        bool stopOnAtFirstTry = false, startOffAtFirstTry = false;
        connect(window->hub(), &DeviceHub::resultStatusChanged, this, [&](const QString &text) {
            // Everything hangs on the text of the second of three tries on port 3. By then one try
            // has failed, so the run is in the middle of its waiting.
            if (text != DeviceHub::linkTryText(3, 2, 3))
                return;
            stopOnAtFirstTry = window->BB_stop->isEnabled();
            startOffAtFirstTry = !window->BB_DealSms->isEnabled();
            // The click is put off until control returns to the event loop, so the stop does not
            // arrive inside the signal that announced the try.
            QTimer::singleShot(0, window.get(), [&] { window->BB_stop->click(); });
        });
        const auto shownBefore = Prompt::history().size();
        // The click returns only when the run is over, and the stop has been pressed on the way.
        // The checks below can therefore follow without a wait.
        window->BB_DealSms->click();
        QVERIFY(stopOnAtFirstTry);
        QVERIFY(startOffAtFirstTry);
        const QString memo = window->M_result->toPlainText();
        QVERIFY(memo.contains(DeviceHub::linkTryText(3, 1, 3)));
        QVERIFY(memo.contains(DeviceHub::linkTryText(3, 2, 3)));
        // The stop came during the second try, so the third must not appear. This is what shows
        // that the stop ended the waiting early.
        QVERIFY(!memo.contains(DeviceHub::linkTryText(3, 3, 3)));
        QVERIFY(memo.contains(QStringLiteral("手机端口COM3连接已停止。")));
        QCOMPARE(child<QLabel>(window.get(), "SB_resultPanel0")->text(), QStringLiteral("手机端口COM3连接已停止。"));
        QVERIFY(window->BB_DealSms->isEnabled());
        QVERIFY(!window->BB_stop->isEnabled());
        // Neither the failed connection nor the stop may bring up a message box; both are told
        // only in the log and the status bar.
        QCOMPARE(Prompt::history().size(), shownBefore);
        QCOMPARE(Sql::value(Database::connection(), QStringLiteral("SELECT count(*) FROM Ready_sms")).value().toInt(), 1);
    }

    void hubShowsTheProbe()
    {
        startModem();
        storeSettings(QStringLiteral("COM3"));
        // The devices open at start, as they do in the program, so the result comes later and has
        // to be waited for.
        auto *window = serviceAndWindow(true);
        QCOMPARE(TFSmsState::instance(), window);
        QCOMPARE(window->windowTitle(), QStringLiteral("待发箱"));
        QVERIFY(window->windowFlags() & Qt::WindowStaysOnTopHint);
        // The outbox is made hidden: it exists to carry the hub's messages and shows only when
        // asked for.
        QVERIFY(!window->isVisible());
        auto *panel = child<QLabel>(window, "SB_resultPanel0");
        // The text covers both ports: the phone was found on COM3, and the caller-ID port is
        // reported as closed because storeSettings left it off.
        QTRY_COMPARE_WITH_TIMEOUT(panel->text(), QStringLiteral("手机端口:COM3,OK.,检测到手机;来电猫端口：已关闭; "), Patience::ms(20000));
        QCOMPARE(window->SB_result->toolTip(), panel->text());
        QCOMPARE(window->M_result->toPlainText(), QStringLiteral("来电猫端口没有设置。\n会员卡端口没有设置。"));
        // Other code and tests find these controls by object name, so a renamed or missing one is
        // reported here under its own name.
        for (const char *name : {"RB_all", "RB_lt", "RB_yd", "edtTotalCount", "edtWaitMin", "edtInterval", "chkFwtSms",
                                 "chkTimeSend", "TE_TimeSend", "lblRepeat", "E_Result", "PB_resut", "Label9", "M_DwonPb"})
            QVERIFY2(window->findChild<QWidget *>(QLatin1String(name)), name);

        // The close button hides it; the hub goes on.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // close() must only hide the window. If it destroyed it, instance() would be empty and the
        // checks after it would fail.
        window->close();
        QVERIFY(!window->isVisible());
        QCOMPARE(TFSmsState::instance(), window);
        // Here the window is really deleted. instance() must then give nullptr and not an old
        // pointer.
        delete window;
        QCOMPARE(TFSmsState::instance(), nullptr);
        // The devices outlive their window.
        QVERIFY(m_devices->hub().phonePortOpen());
        QCOMPARE(DeviceService::activeHub(), &m_devices->hub());
    }

    // Esc hides the outbox as its close does, from the list or the log; no row goes.
    void escapeHidesTheOutboxAndKeepsItsRows()
    {
        QVERIFY(Sql::insert(Database::connection(), QStringLiteral("Ready_sms"),
                            {{QStringLiteral("SmsInfo"), QStringLiteral("hello")}, {QStringLiteral("MobileNo"), QStringLiteral("13900000001")},
                             {QStringLiteral("MobileType"), QStringLiteral("移动")}, {QStringLiteral("WhoSend"), QStringLiteral("默认")}}));
        std::unique_ptr<TFSmsState> window(serviceAndWindow(false));
        const auto shownBefore = Prompt::history().size();
        // Both widgets handle keys of their own, so Esc is tried from each: the list could take it
        // as an edit key and the log could swallow it.
        for (QWidget *focus : {static_cast<QWidget *>(window->DBGE_wait), static_cast<QWidget *>(window->M_result)}) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            QApplication::setActiveWindow(window.get());
            // A focus set in a window that is not active does not take effect yet, so the
            // activation is waited for first.
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), window.get(), Patience::ms(5000));
            focus->setFocus();
            // A selected row makes the test sharper: if Esc acted on the selection, the count
            // below would drop from 1 to 0.
            window->DBGE_wait->selectRecordRow(0);
            QTest::keyClick(focus, Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), Patience::ms(5000));
            QCOMPARE(TFSmsState::instance(), window.get());
            QCOMPARE(Sql::value(Database::connection(), QStringLiteral("SELECT count(*) FROM Ready_sms")).value().toInt(), 1);
        }
        QCOMPARE(Prompt::history().size(), shownBefore);
    }

    void loginStartsTheHub()
    {
        startModem();
        storeSettings(QStringLiteral("COM3"));
        // init() has already opened the database and loaded the data module. Both are put back so
        // that MainBlock goes through the start of the program itself.
        Database::closeAll();
        DM_ADOConn().reset();
        QVERIFY(QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), m_folder->file(QStringLiteral("RovirUVU.emp"))));
        MainBlock block(QStringList{QStringLiteral("tavoli")});
        {
            // The driver must exist before start(), because the login window opens inside that
            // call and blocks it until BB_OK is pressed.
            WindowDriver<TFLogin> login(pressing("BB_OK"));
            QVERIFY(block.start());
        }
        TFSmsState *hub = TFSmsState::instance();
        QVERIFY(hub);
        // The block and the window class must know the same hub window, since a second one would
        // mean two hubs on one port.
        QCOMPARE(block.deviceHub(), hub);
        QVERIFY(!hub->isVisible());
        const QString status = QStringLiteral("手机端口:COM3,OK.,检测到手机;来电猫端口：已关闭; ");
        auto *mainPanel = child<QLabel>(block.mainWindow(), "SB_MainPanel0");
        // The probe runs on after the login, so its result is waited for. The main window must
        // show the same text as the hidden outbox.
        QTRY_COMPARE_WITH_TIMEOUT(mainPanel->text(), status, Patience::ms(20000));
        QCOMPARE(child<QLabel>(hub, "SB_resultPanel0")->text(), status);
        // The modem's log must hold exactly these three commands in this order. An extra or
        // repeated one would show that the start asks the phone more than it should.
        QTRY_COMPARE_WITH_TIMEOUT(m_modem->log(), (QStringList{QStringLiteral("AT"), QStringLiteral("AT+CGMI"), QStringLiteral("AT+CLCC")}), Patience::ms(5000));

        // The main window's link test, now that the menu item is live.
        auto *testLink = block.mainWindow()->findChild<QAction *>(QStringLiteral("N_TestLink"));
        QVERIFY(testLink && testLink->isEnabled());
        QVERIFY(block.mainWindow()->findChild<QAction *>(QStringLiteral("N_comSetup"))->isEnabled());
        // The test runs inside trigger(), so its message and the new status text can be checked at
        // once.
        testLink->trigger();
        QCOMPARE(Prompt::lastText(), QStringLiteral("连接成功。"));
        QCOMPARE(mainPanel->text(), QStringLiteral("手机已连接，端口：COM3，新来电自动添加新记录：否，发送出错响铃：否"));
    }

    void linkTestThroughTheMenu()
    {
        startModem();
        storeSettings(QStringLiteral("COM3"));
        TFSmsState *window = hubWindow();
        // The opener is fetched under the name of the menu item and called without an owner, so
        // the main window is not needed for this test.
        CommandOpeners::get(QStringLiteral("N_TestLink"))(nullptr);
        QCOMPARE(Prompt::lastText(), QStringLiteral("连接成功。"));
        // The log shows that the link test also read the number of the SMS centre from the modem,
        // not only that the port answered.
        QVERIFY(window->M_result->toPlainText().contains(
            QStringLiteral("正在读取串口3的sim卡短信中心地址...... +8613800532500 读取完成！")));
        QCOMPARE(child<QLabel>(window, "SB_resultPanel0")->text(),
                 QStringLiteral("手机已连接，端口：COM3，新来电自动添加新记录：否，发送出错响铃：否"));
    }

    void smsCentreTypedByTheUser()
    {
        // This modem reports no SMS centre, which is the case in which the program has to ask the
        // user.
        startModem({QStringLiteral("--csca"), QStringLiteral("empty")});
        storeSettings(QStringLiteral("COM3"));
        TFSmsState *window = hubWindow();
        // The answer is set in advance because LinkCom() asks its question before it returns.
        Prompt::setNextText(QStringLiteral("+8613800532500"));
        QVERIFY(window->hub()->LinkCom());
        // The number is stored as typed, with the plus sign, while the hub holds it without:
        // +8613800532500 in the file, 8613800532500 in smsCentre().
        QCOMPARE(m_folder->read(QStringLiteral("defaultcsca.ini")).trimmed(), QByteArray("+8613800532500"));
        QCOMPARE(window->hub()->smsCentre(), QStringLiteral("8613800532500"));
        // The question must be the first prompt of the test; a prompt before it would mean that
        // something else went wrong earlier.
        QCOMPARE(Prompt::history().first().text, QStringLiteral("您的手机无法读取短信中心地址，请手工输入，格式例如：+8613800532500"));
    }

    void closeQuestionDuringRun_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("mayClose");
        QTest::newRow("yes stops the run") << int(Prompt::Yes) << true;
        QTest::newRow("no keeps it") << int(Prompt::No) << false;
    }
    void closeQuestionDuringRun()
    {
        QFETCH(int, answer);
        QFETCH(bool, mayClose);
        storeSettings(QStringLiteral("关闭"));
        TFSmsState *window = hubWindow();
        // With nothing running the window may close at once, and the empty history shows that no
        // question was asked.
        QVERIFY(window->mayClose());
        QVERIFY(Prompt::history().isEmpty());
        QSignalSpy stops(DataEvents::instance(), &DataEvents::outboxStopRequested);
        // The flag alone makes the window believe in a run, so neither a modem nor a message is
        // needed.
        DataEvents::instance()->setOutboxBusy(true);
        Prompt::setNextAnswer(Prompt::Answer(answer));
        QCOMPARE(window->mayClose(), mayClose);
        QCOMPARE(Prompt::lastText(), QStringLiteral("系统正在处理数据，确定要退出吗？"));
        // Yes both allows the close and asks the run to stop, exactly once. No leaves the run
        // alone, so no request may be sent.
        QCOMPARE(stops.size(), mayClose ? 1 : 0);
    }

    void idleReopenSwitch()
    {
        storeSettings(QStringLiteral("关闭"));
        // The file itself is the switch: it exists, so the box is shown and checked, and the hub
        // reopens its port when idle.
        m_folder->write(QStringLiteral("OpenInt.ini"), "[A]\r\nB=0\r\n");
        TFSmsState *marked = hubWindow();
        QVERIFY(!marked->cbmyself->isHidden());
        QVERIFY(marked->cbmyself->isChecked());
        QVERIFY(marked->hub()->idleReopen());
        marked->cbmyself->setChecked(false);
        // Clearing the box removes the file, so the next window starts with the switch off and the
        // box hidden.
        QVERIFY(!QFile::exists(m_folder->file(QStringLiteral("OpenInt.ini"))));
        delete marked;

        TFSmsState *plain = hubWindow();
        QVERIFY(plain->cbmyself->isHidden());
        // Without the file the box is hidden, and a double click on the status panel brings it
        // out. Checking it then writes the file again.
        QTest::mouseDClick(child<QLabel>(plain, "SB_resultPanel0"), Qt::LeftButton);
        QVERIFY(!plain->cbmyself->isHidden());
        plain->cbmyself->setChecked(true);
        QVERIFY(QFile::exists(m_folder->file(QStringLiteral("OpenInt.ini"))));
    }

    void settingsClashes_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("text");
        // Each row gives the same port to two of the three devices and leaves the third switched
        // off, so exactly one pair clashes.
        QTest::newRow("phone and caller-ID") << "COM3" << "COM3" << "关闭" << "手机连接端口和座机来电端口是不同的资源，不能相同。";
        QTest::newRow("phone and card") << "COM3" << "关闭" << "COM3" << "手机连接端口和会员卡端口是不同的资源，不能相同。";
        QTest::newRow("card and caller-ID") << "关闭" << "COM4" << "COM4" << "会员卡连接端口和座机来电端口是不同的资源，不能相同。";
    }
    void settingsClashes()
    {
        QFETCH(QString, phone);
        QFETCH(QString, tel);
        QFETCH(QString, card);
        QFETCH(QString, text);
        storeSettings(QStringLiteral("关闭"));
        TFSmsState *window = hubWindow();
        Q_UNUSED(window);
        TFComSetup setup;
        choose(&setup, "DBCB_port", phone);
        choose(&setup, "DBCB_incallPort", tel);
        choose(&setup, "DBCB_Port2", card);
        // The check must hold for saving and for both test buttons, since a test on a shared port
        // would disturb the other device.
        for (const char *button : {"BB_save", "SB_MobileTest", "SB_TestIncall"}) {
            // The history is emptied for each button, so that lastText() cannot be the message of
            // the button before.
            Prompt::clearHistory();
            QTest::mouseClick(child<QPushButton>(&setup, button), Qt::LeftButton);
            // A test button first asks for its own port. In the row for card and caller-ID the
            // phone is off, so the phone test asks for a port and never gets to the clash.
            if (QLatin1String(button) == QLatin1String("SB_MobileTest") && phone == QStringLiteral("关闭"))
                QCOMPARE(Prompt::lastText(), QStringLiteral("请选择手机连接端口。"));
            else if (QLatin1String(button) == QLatin1String("SB_TestIncall") && tel == QStringLiteral("关闭"))
                QCOMPARE(Prompt::lastText(), QStringLiteral("请选择来电端口。"));
            else
                QCOMPARE(Prompt::lastText(), text);
        }
        // Still the stored value from before: a refused save must not have written anything.
        QCOMPARE(storedText("Comport"), QStringLiteral("关闭"));
    }

    void settingsSaveAndRestart()
    {
        startModem();
        storeSettings(QStringLiteral("关闭"));
        TFSmsState *window = hubWindow();
        TFComSetup setup;
        choose(&setup, "DBCB_port", QStringLiteral("COM3"));
        choose(&setup, "DBE_rate", QStringLiteral("115200"));
        choose(&setup, "DBCB_incallPort", QStringLiteral("COM4"));
        // Choosing the kind of modem also sets its rate: 57600 for the ordinary one, and 1200
        // again when the dedicated one is chosen.
        choose(&setup, "DBCB_equip", QStringLiteral("普通FSK猫"));
        QCOMPARE(child<QComboBox>(&setup, "DBE_incallRate")->currentText(), QStringLiteral("57600"));
        choose(&setup, "DBCB_equip", QStringLiteral("专用猫"));
        QCOMPARE(child<QComboBox>(&setup, "DBE_incallRate")->currentText(), QStringLiteral("1200"));
        // 2400 can be chosen in the box, but a dedicated modem works only at 1200. The save has to
        // refuse it and leave the stored port as it was.
        choose(&setup, "DBE_incallRate", QStringLiteral("2400"));
        clickButton(&setup, "BB_save");
        QCOMPARE(Prompt::lastText(), QStringLiteral("专用猫的速率请选择1200。"));
        QCOMPARE(storedText("Comport"), QStringLiteral("关闭"));

        choose(&setup, "DBE_incallRate", QStringLiteral("1200"));
        // Emptied on purpose: after the save the column userDefField5 is expected to hold a single
        // space and not an empty text.
        child<QLineEdit>(&setup, "DBEdit1")->clear();
        // The box beside the port shows the device path to which COM3 is mapped, here the near end
        // of the test's own pair.
        QCOMPARE(child<QComboBox>(&setup, "phoneDevice")->currentText(), m_com3->path());
        // The spy is attached before the save, because saving restarts the devices and the new
        // probe reports through this signal.
        QSignalSpy probed(window->hub(), &DeviceHub::probeFinished);
        clickButton(&setup, "BB_save");
        QCOMPARE(Prompt::lastText(), TFComSetup::savedText());
        QCOMPARE(storedText("Comport"), QStringLiteral("COM3"));
        QCOMPARE(storedText("userDefField5"), QStringLiteral(" "));
        // The settings held in memory must follow the table; otherwise the restarted hub would
        // still work with the old port.
        QCOMPARE(DM_ADOConn().getComPort(), QStringLiteral("COM3"));
        QVERIFY(probed.wait(Patience::ms(30000)));
        // No peer runs on COM4. The dedicated modem is still reported with its port and rate,
        // because its status does not depend on an answer.
        QCOMPARE(child<QLabel>(window, "SB_resultPanel0")->text(),
                 QStringLiteral("手机端口:COM3,OK.,检测到手机;来电猫端口:COM4,波特率:1200"));
        QVERIFY(window->hub()->isCidModemDedicated());
    }

    void saveWithoutRowAddsOne()
    {
        storeSettings(QStringLiteral("关闭"));
        // With the only row gone there is nothing to update, so the save must insert one. The
        // count below also rules out a second row.
        QVERIFY(Sql::exec(Database::connection(), QStringLiteral("DELETE FROM S_ComSetup")));
        hubWindow();
        TFComSetup setup;
        clickButton(&setup, "BB_save");
        QCOMPARE(Prompt::lastText(), TFComSetup::savedText());
        QCOMPARE(Sql::value(Database::connection(), QStringLiteral("SELECT count(*) FROM S_ComSetup")).value().toInt(), 1);
        // The new row must be complete enough to be loaded as settings again.
        QVERIFY(DM_ADOConn().loadComSetup());
    }

    void phoneTestFromSettings()
    {
        startModem();
        storeSettings(QStringLiteral("关闭"));
        hubWindow();
        TFComSetup setup;
        // No device is mapped to port 60, so the test must end with an error message and not with
        // a wait.
        choose(&setup, "DBCB_port", QStringLiteral("COM60"));
        choose(&setup, "DBE_rate", QStringLiteral("115200"));
        clickButton(&setup, "SB_MobileTest");
        QCOMPARE(Prompt::lastText(), QStringLiteral("手机连接端口处理错误。"));
        choose(&setup, "DBCB_port", QStringLiteral("COM3"));
        clickButton(&setup, "SB_MobileTest");
        QCOMPARE(Prompt::lastText(), QStringLiteral("连接成功。"));
        // A success message alone could come from anywhere. The command in the modem's log proves
        // that the test really spoke to it.
        QVERIFY(m_modem->log().contains(QStringLiteral("AT+CGMI")));
        // Port 60 is no test's business, but it may be stored.
        choose(&setup, "DBCB_port", QStringLiteral("COM60"));
        clickButton(&setup, "BB_save");
        QCOMPARE(Prompt::lastText(), TFComSetup::savedText());
        QCOMPARE(storedText("Comport"), QStringLiteral("COM60"));
    }

    void callerIdTest_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QStringList>("modem");
        QTest::addColumn<QStringList>("lines");
        // These two lines open every expected log. What follows them depends on whether the modem
        // answers and knows a caller-ID command.
        const QString opened = QStringLiteral("端口COM4打开OK.");
        const QString start = QStringLiteral("正在初始化端口......");
        QTest::newRow("FSK modem with AT#CID=1")
            << "普通FSK猫" << "57600" << QStringList{QStringLiteral("--cid"), QStringLiteral("AT#CID=1")}
            << QStringList{start, opened, QStringLiteral("来电猫连接OK."), QStringLiteral("该猫支持来电显示命令。"),
                           QStringLiteral("等待电话呼入......")};
        // This modem answers but is started without a caller-ID command, so the test ends there
        // and does not wait for a call.
        QTest::newRow("FSK modem without a caller-ID switch")
            << "普通FSK猫" << "57600" << QStringList()
            << QStringList{start, opened, QStringLiteral("来电猫连接OK."), QStringLiteral("该猫不支持来电显示命令！")};
        QTest::newRow("silent FSK modem")
            << "普通FSK猫" << "57600" << QStringList{QStringLiteral("--silent")}
            << QStringList{start, opened, QStringLiteral("来电猫连接错误！请检查是否已经安装，端口是否为COM4")};
        // The peer is silent here as well, and yet the test goes on to wait: a dedicated modem is
        // not asked anything, so its silence is no error.
        QTest::newRow("dedicated modem waits at once") << "专用猫" << "1200" << QStringList{QStringLiteral("--silent")}
                                                       << QStringList{start, opened, QStringLiteral("等待电话呼入......")};
    }
    void callerIdTest()
    {
        QFETCH(QString, device);
        QFETCH(QString, rate);
        QFETCH(QStringList, modem);
        QFETCH(QStringList, lines);
        startCidModem(modem);
        storeSettings(QStringLiteral("关闭"));
        TFSmsState *window = hubWindow();
        TFComSetup setup;
        choose(&setup, "DBCB_incallPort", QStringLiteral("COM4"));
        choose(&setup, "DBCB_equip", device);
        choose(&setup, "DBE_incallRate", rate);
        QStringList memo;
        bool testModeDuringTest = false;
        // The test window is modal and blocks the click on SB_TestIncall further down. The driver
        // works it from inside: start, read the log, leave.
        WindowDriver<TFTestIncall> driver([&](TFTestIncall *test) {
            clickButton(test, "BB_StartTest");
            memo = test->Memo1->toPlainText().split(QLatin1Char('\n'));
            testModeDuringTest = window->hub()->testMode();
            clickButton(test, "BB_exit");
        });
        clickButton(&setup, "SB_TestIncall");
        QCOMPARE(driver.seen(), 1);
        QCOMPARE(memo, lines);
        // Test mode belongs to the waiting phase only. The rows that end with an unsupported or
        // silent modem must not switch it on.
        QCOMPARE(testModeDuringTest, lines.last() == QStringLiteral("等待电话呼入......"));
        // After the test window has closed, the hub must be back to normal, or real calls would go
        // on landing in a test.
        QVERIFY(!window->hub()->testMode());
    }

    // A call from the caller-ID box: the customer's record pops once, a repeat only brings it to
    // the front, an unknown caller is logged without an editor; one row per call.
    void callPopsTheCaller()
    {
        QSqlDatabase db = Database::connection();
        // The call log is emptied so that the counts below start from 0, whatever the new database
        // contains.
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_TelRecord")));
        const SqlResult added = Sql::insert(db, QStringLiteral("S_CustomInfo"),
                                            {{QStringLiteral("CustomName"), QStringLiteral("来电甲")},
                                             {QStringLiteral("mobileNo"), QStringLiteral("13912345678")}});
        QVERIFY(added);
        const QString events = m_folder->file(QStringLiteral("cid.events"));
        startCidModem({QStringLiteral("--events"), events});
        storeSettings(QStringLiteral("关闭"), QStringLiteral("COM4"));
        std::unique_ptr<TFSmsState> window(hubWindow());
        QVERIFY(window->hub()->cidPortOpen());
        const auto send = [&](const QByteArray &line) {
            QFile out(events);
            QVERIFY(out.open(QIODevice::Append));
            out.write(line + "\n");
        };
        const auto editors = [] {
            QList<TFEditPerson *> out;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *e = qobject_cast<TFEditPerson *>(w); e && e->isVisible())
                    out << e;
            return out;
        };
        // Sorted by record id, so first() is the earlier call and last() the later one.
        const auto rows = [&] {
            return Sql::select(db, QStringLiteral("SELECT CustomId, userDefField1, userDefField2, userDefField5 "
                                                  "FROM S_TelRecord ORDER BY TelRecordID")).value();
        };
        send("\\r\\nNUM=13912345678\\r\\n");
        QTRY_COMPARE_WITH_TIMEOUT(editors().size(), 1, Patience::ms(5000));
        QCOMPARE(editors().first()->windowTitle(), QStringLiteral("来电显示客户信息"));
        QTRY_COMPARE_WITH_TIMEOUT(rows().size(), 1, Patience::ms(5000));
        // The row carries the id of the customer found by the number, next to the kind of call and
        // the number itself.
        QCOMPARE(rows().first().value(0).toInt(), added.lastInsertId.toInt());
        QCOMPARE(rows().first().value(2).toString(), QStringLiteral("座机来电"));
        QCOMPARE(rows().first().value(3).toString(), QStringLiteral("13912345678"));

        send("\\r\\nNUM=13912345678\\r\\n");
        // The second identical call is waited for through its line in the log, since it makes
        // neither a new editor nor a new row to wait for.
        QTRY_COMPARE_WITH_TIMEOUT(window->M_result->toPlainText().count(QStringLiteral("重复的来电号码：13912345678")), 1, Patience::ms(5000));
        QCOMPARE(editors().size(), 1);
        QCOMPARE(rows().size(), 1);

        send("\\r\\nNUM=88886666\\r\\n");
        QTRY_COMPARE_WITH_TIMEOUT(rows().size(), 2, Patience::ms(5000));
        // -1 stands for a caller who is not a customer. The number is logged all the same.
        QCOMPARE(rows().last().value(0).toInt(), -1);
        QCOMPARE(rows().last().value(1).toString(), QStringLiteral("88886666"));
        // Still the one editor of the first caller: an unknown number with automatic adding off
        // opens nothing.
        QCOMPARE(editors().size(), 1);
        // The editors are top-level windows that the fixture does not own, so they are closed here
        // and do not appear in the next test's search.
        for (TFEditPerson *editor : editors())
            editor->close();
    }

    // With automatic recording a landline caller's editor gets a recorder docked, which logs the
    // call in one row; a second call frees the first recorder. Without it the hub logs the row.
    void autoRecordingDocksTheRecorder_data()
    {
        QTest::addColumn<QString>("autoRecord");
        QTest::newRow("automatic recording") << "是";
        QTest::newRow("no automatic recording") << "否";
    }
    void autoRecordingDocksTheRecorder()
    {
        QFETCH(QString, autoRecord);
        QSqlDatabase db = Database::connection();
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_TelRecord")));
        // Two customers are needed because the second call has to come from a different number;
        // the same number would be treated as a repeat.
        for (const QString &mobile : {QStringLiteral("13912345678"), QStringLiteral("13812345678")})
            QVERIFY(Sql::insert(db, QStringLiteral("S_CustomInfo"),
                                {{QStringLiteral("CustomName"), QStringLiteral("来电") + mobile}, {QStringLiteral("mobileNo"), mobile}}));
        startCidModem({QStringLiteral("--events"), m_folder->file(QStringLiteral("cid.events"))});
        storeSettings(QStringLiteral("关闭"), QStringLiteral("COM4"));
        // userDefField4 switches automatic recording. It is not among the columns storeSettings
        // writes, so it is set here and the settings are loaded again.
        QVERIFY(Sql::update(db, QStringLiteral("S_ComSetup"), {{QStringLiteral("userDefField4"), autoRecord}},
                            QStringLiteral("1 = 1")));
        QVERIFY(DM_ADOConn().loadComSetup());
        std::unique_ptr<TFSmsState> window(hubWindow());
        const bool docks = autoRecord == QStringLiteral("是");

        sendEvent(QStringLiteral("cid.events"), "\\r\\nNUM=13912345678\\r\\n");
        QTRY_COMPARE_WITH_TIMEOUT(editorsOpen(true).size(), 1, Patience::ms(5000));
        QTRY_COMPARE_WITH_TIMEOUT(callRows(), 1, Patience::ms(5000));
        TFEditPerson *editor = editorsOpen(true).first();
        // A QPointer turns null when its object is deleted. That is how the check after the second
        // call sees that the first recorder is gone.
        QPointer<TFRecordCall> first = TFRecordCall::instance();
        QCOMPARE(bool(first), docks);
        if (docks) {
            QVERIFY(editor->isAncestorOf(first));
            QVERIFY(editor->findChild<QWidget *>(QStringLiteral("tbwinRec"))->isVisible());
            // The only row in the log is the one the recorder knows as its own, so the hub has not
            // logged the same call a second time.
            QCOMPARE(Sql::value(db, QStringLiteral("SELECT TelRecordID FROM S_TelRecord")).value().toInt(),
                     first->telRecordId());
        }

        sendEvent(QStringLiteral("cid.events"), "\\r\\nNUM=13812345678\\r\\n");
        QTRY_COMPARE_WITH_TIMEOUT(callRows(), 2, Patience::ms(5000));
        // Holds in both rows: without recording the pointer was empty from the start, with
        // recording the second call has freed its recorder.
        QVERIFY(!first);
        QCOMPARE(bool(TFRecordCall::instance()), docks);
        for (TFEditPerson *open : editorsOpen(true))
            open->close();
        // The recorder is docked in an editor and must go with it once the editors are closed.
        QTRY_VERIFY_WITH_TIMEOUT(!TFRecordCall::instance(), Patience::ms(5000));
        // Closing the recorder must not write another row: two calls, two rows.
        QCOMPARE(callRows(), 2);
    }

    // With automatic adding on, an unknown mobile caller opens the new-customer editor filled
    // with the number and its carrier, in the main window's default category; the call is
    // still logged once.
    void unknownCallerOpensNewCustomer()
    {
        QSqlDatabase db = Database::connection();
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_TelRecord")));
        const SqlResult category = Sql::insert(db, QStringLiteral("S_ClassType"),
                                               {{QStringLiteral("nodeName"), QStringLiteral("来电客户")},
                                                {QStringLiteral("prentId"), 0}});
        QVERIFY(category);
        // The file holds the id of the category made above. It is written before the main window
        // is made, as that window's default category is the one expected in the editor.
        m_folder->write(QStringLiteral("nodeid.ini"), category.lastInsertId.toByteArray() + "\r\n");
        TFMainFrm main;
        const QString events = m_folder->file(QStringLiteral("cid.events"));
        startCidModem({QStringLiteral("--events"), events});
        storeSettings(QStringLiteral("关闭"), QStringLiteral("COM4"));
        // This column turns automatic adding on. getAutoAddCaller() below confirms that the hub
        // has taken it over.
        QVERIFY(Sql::update(db, QStringLiteral("S_ComSetup"), {{QStringLiteral("IsAutoRecieve"), true}},
                            QStringLiteral("1 = 1")));
        QVERIFY(DM_ADOConn().loadComSetup());
        std::unique_ptr<TFSmsState> window(hubWindow());
        QVERIFY(window->hub()->getAutoAddCaller());
        {
            QFile out(events);
            QVERIFY(out.open(QIODevice::Append));
            // The number comes with a leading 0, as 013912345678. The editor's mobile field must
            // hold 13912345678, while getInCallNo() keeps the number as it rang.
            out.write("\\r\\nNUM=013912345678\\r\\n\n");
        }
        TFEditPerson *editor = nullptr;
        // The lambda is called again at each try, and its result is stored in editor. The wait
        // ends when it is no longer null, so the editor can be used directly afterwards.
        QTRY_VERIFY_WITH_TIMEOUT((editor = [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *e = qobject_cast<TFEditPerson *>(w); e && e->isVisible())
                    return e;
            return static_cast<TFEditPerson *>(nullptr);
        }()), Patience::ms(5000));
        QCOMPARE(editor->windowTitle(), QStringLiteral("新来电添加客户"));
        QCOMPARE(editor->findChild<QLineEdit *>(QStringLiteral("DBE_mobilenum"))->text(), QStringLiteral("13912345678"));
        QCOMPARE(editor->getInCallNo(), QStringLiteral("013912345678"));
        QVERIFY(!child<QPushButton>(editor, "BB_append")->isVisible());
        QCOMPARE(child<QComboBox>(editor, "E_className")->currentText(), QStringLiteral("来电客户"));
        QCOMPARE(child<QComboBox>(editor, "DBCB_type")->currentText(), QStringLiteral("移动"));
        // The number is a mobile, so the mobile field and its label stand out and the telephone
        // field does not.
        QVERIFY(emphasized(editor, "lblMobileNo") && emphasized(editor, "DBE_mobilenum"));
        QVERIFY(!emphasized(editor, "DBE_tel"));
        // The call is logged without a customer, as the new one is not saved yet, and the number
        // in userDefField5 is the one without the leading 0.
        QTRY_COMPARE_WITH_TIMEOUT(Sql::value(db, QStringLiteral("SELECT count(*) FROM S_TelRecord WHERE CustomId = -1 "
                                                   "AND userDefField5 = ?"),
                                {QStringLiteral("13912345678")}).value().toInt(), 1, Patience::ms(5000));
        editor->close();
    }

    // A number two customers share opens the picker over both with the call handed to it; the
    // picker, not the hub, logs, once a customer is opened from it.
    void sharedNumberOpensThePicker()
    {
        QSqlDatabase db = Database::connection();
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_TelRecord")));
        // The customers are put into a category that exists, the one with the lowest id.
        const int category = Sql::value(db, QStringLiteral("SELECT min(ClassId) FROM S_ClassType")).value().toInt();
        // Both get the same telephone with an area code. The call brings only 88886666, so the
        // search has to match the part after 0411-.
        for (const QString &name : {QStringLiteral("来电乙"), QStringLiteral("来电丙")})
            QVERIFY(Sql::insert(db, QStringLiteral("S_CustomInfo"),
                                {{QStringLiteral("CustomName"), name}, {QStringLiteral("NodeId"), category},
                                 {QStringLiteral("ContactTel"), QStringLiteral("0411-88886666")}}));
        const QString events = m_folder->file(QStringLiteral("cid.events"));
        startCidModem({QStringLiteral("--events"), events});
        storeSettings(QStringLiteral("关闭"), QStringLiteral("COM4"));
        std::unique_ptr<TFSmsState> window(hubWindow());
        int listed = -1;
        int loggedBeforeOpening = -1;
        // The picker is modal, so the driver does the user's part: it notes what is listed and
        // logged, opens the first customer and closes the picker.
        WindowDriver<TFSearchPerson> driver([&](TFSearchPerson *picker) {
            listed = picker->grid()->model()->rowCount();
            loggedBeforeOpening = Sql::value(db, QStringLiteral("SELECT count(*) FROM S_TelRecord")).value().toInt();
            // The picker knows the call: opening a customer logs it.
            picker->grid()->selectRecordRow(0);
            picker->findChild<QAction *>(QStringLiteral("N_edit"))->trigger();
            picker->reject();
        });
        {
            QFile out(events);
            QVERIFY(out.open(QIODevice::Append));
            out.write("\\r\\nNUM=88886666\\r\\n\n");
        }
        QTRY_COMPARE_WITH_TIMEOUT(driver.seen(), 1, Patience::ms(5000));
        QCOMPARE(listed, 2);
        // No row existed when the picker opened, so the hub has left the logging to it.
        QCOMPARE(loggedBeforeOpening, 0);
        const auto rows = Sql::select(db, QStringLiteral("SELECT userDefField1, userDefField2 FROM S_TelRecord")).value();
        // One row in all, although two customers matched and both the hub and the picker knew of
        // the call.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(0).toString(), QStringLiteral("88886666"));
        QCOMPARE(rows.first().value(1).toString(), QStringLiteral("座机来电"));
    }

    // A card laid on the hub's reader opens its holder's editor; a card two customers hold opens
    // the picker over both; with an editor open the card is refused.
    void cardSwipeOpensItsCustomer()
    {
        QSqlDatabase db = Database::connection();
        const int category = Sql::value(db, QStringLiteral("SELECT min(ClassId) FROM S_ClassType")).value().toInt();
        // Adds a customer with a card. The serial goes into MyField12, the column by which a card
        // finds its holder.
        const auto add = [&](const QString &name, const QString &serial) {
            return Sql::insert(db, QStringLiteral("S_CustomInfo"),
                               {{QStringLiteral("CustomName"), name}, {QStringLiteral("NodeId"), category},
                                {QStringLiteral("MyField12"), serial},
                                {QStringLiteral("AlarmContent"), QStringLiteral("会员卡仅用于身份识别")}})
                .lastInsertId.toInt();
        };
        const int holder = add(QStringLiteral("卡主甲"), QStringLiteral("1A2B3C4D"));
        // These two share one serial, which is the case that has to lead to the picker.
        add(QStringLiteral("卡主乙"), QStringLiteral("55667788"));
        add(QStringLiteral("卡主丙"), QStringLiteral("55667788"));

        // The reader needs a third port besides the two from init(). The pair is local, so it ends
        // with this test.
        PtyPair com5(m_folder->path(), 5);
        QTRY_VERIFY_WITH_TIMEOUT(com5.ready(), Patience::ms(5000));
        ComPortMap::setDevicePath(5, com5.path());
        const QString card = m_folder->file(QStringLiteral("card.json"));
        const QString events = m_folder->file(QStringLiteral("card.events"));
        // The reader takes two files: one describes the card, the other says when it is laid on.
        SerialPeer reader(QStringLiteral("fake_card_reader.py"), com5.peerPath(),
                          {QStringLiteral("--card"), card, QStringLiteral("--events"), events},
                          m_folder->file(QStringLiteral("card.log")));
        QTRY_VERIFY_WITH_TIMEOUT(reader.ready(), Patience::ms(5000));
        storeSettings(QStringLiteral("关闭"));
        // storeSettings has just switched the card port off, so COM5 is set after it and the
        // settings are loaded once more.
        QVERIFY(Sql::update(db, QStringLiteral("S_ComSetup"), {{QStringLiteral("Comport2"), QStringLiteral("COM5")}},
                            QStringLiteral("1 = 1")));
        QVERIFY(DM_ADOConn().loadComSetup());
        std::unique_ptr<TFSmsState> window(hubWindow());
        QVERIFY(window->service().isCardReaderReady());
        QVERIFY(window->hub()->statusLine().contains(QStringLiteral(" 会员卡端口:COM5")));
        // Counts finished swipes. As the signal comes after the customer's window has closed,
        // waiting for it also waits for the driver.
        QSignalSpy handled(&window->service().cardReader(), &CardReader::swipeHandled);
        // The card file is written and closed before the event is sent. In the other order the
        // reader could take the serial of the card before.
        const auto lay = [&](const QString &serial) {
            QFile cardFile(card);
            QVERIFY(cardFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
            cardFile.write("{\"serial\": \"" + serial.toLatin1() + "\"}");
            cardFile.close();
            QFile out(events);
            QVERIFY(out.open(QIODevice::Append));
            out.write("lay\n");
        };

        {
            int shown = -1;
            // The editor opened by a card is modal here, so a driver reads its customer and closes
            // it; otherwise the swipe would not end.
            WindowDriver<TFEditPerson> driver([&](TFEditPerson *editor) {
                shown = editor->currentCustomId();
                editor->reject();
            });
            lay(QStringLiteral("1A2B3C4D"));
            QTRY_COMPARE_WITH_TIMEOUT(handled.size(), 1, Patience::ms(5000));
            QCOMPARE(driver.seen(), 1);
            QCOMPARE(shown, holder);
        }
        {
            int listed = -1;
            // The expected window is now the picker. With the shared serial it must list both
            // holders, hence 2.
            WindowDriver<TFSearchPerson> driver([&](TFSearchPerson *picker) {
                listed = picker->grid()->model()->rowCount();
                picker->reject();
            });
            lay(QStringLiteral("55667788"));
            QTRY_COMPARE_WITH_TIMEOUT(handled.size(), 2, Patience::ms(5000));
            QCOMPARE(listed, 2);
        }
        // An editor is already open when the third card comes. The swipe must still be reported as
        // handled, but with the request to close that window first.
        TFEditPerson open;
        open.show();
        Prompt::clearHistory();
        lay(QStringLiteral("1A2B3C4D"));
        QTRY_COMPARE_WITH_TIMEOUT(handled.size(), 3, Patience::ms(5000));
        QCOMPARE(Prompt::lastText(), QStringLiteral("请先关闭客户详细资料窗口！"));
    }

    // While the test waits, a call's ring and number go into its memo and nothing pops.
    void callerIdTestShowsCalls()
    {
        const QString events = m_folder->file(QStringLiteral("cid.events"));
        startCidModem({QStringLiteral("--events"), events});
        storeSettings(QStringLiteral("关闭"));
        TFSmsState *window = hubWindow();
        QStringList popped;
        // Collects the requests to show a caller. The list has to stay empty, since the test
        // window takes the calls for itself.
        connect(window->hub(), &DeviceHub::showCallerRequested, this, [&](const QString &number) { popped << number; });
        TFComSetup setup;
        choose(&setup, "DBCB_incallPort", QStringLiteral("COM4"));
        choose(&setup, "DBCB_equip", QStringLiteral("专用猫"));
        choose(&setup, "DBE_incallRate", QStringLiteral("1200"));
        QString memo;
        WindowDriver<TFTestIncall> driver([&](TFTestIncall *test) {
            clickButton(test, "BB_StartTest");
            // The event is sent only after BB_StartTest, when the port is open and the hub is in
            // test mode. It holds a ring and a number in one go.
            QFile out(events);
            if (out.open(QIODevice::Append))
                out.write("\\r\\nRING\\r\\n\\r\\nNUM=88886666\\r\\n\n");
            out.close();
            QTRY_VERIFY_WITH_TIMEOUT(test->Memo1->toPlainText().contains(QStringLiteral("侦测到号码:88886666")), Patience::ms(5000));
            memo = test->Memo1->toPlainText();
            clickButton(test, "BB_exit");
        });
        clickButton(&setup, "SB_TestIncall");
        QCOMPARE(driver.seen(), 1);
        QVERIFY(memo.contains(QStringLiteral("\n振铃中......")));
        // The number must be the last line of the log, so nothing was added after the call was
        // recognised.
        QVERIFY(memo.endsWith(QStringLiteral("\n侦测到号码:88886666")));
        QVERIFY(popped.isEmpty());
    }

    // A caller who is no customer is logged by the hub with the six values; no editor is made,
    // not even a hidden one for a recording. With the origin option the web search opens.
    void unknownCaller_data()
    {
        QTest::addColumn<bool>("showOrigin");
        QTest::addColumn<QString>("autoRecord");
        QTest::addColumn<bool>("flagFile");
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<QString>("row");
        // The row lists customer id, number as it rang, kind of call, area code, local number,
        // mobile number and time. Here there is no area code and no mobile, so those places are
        // empty.
        QTest::newRow("both options off") << false << "否" << false << QByteArray("\\r\\nNUM=88886666\\r\\n")
                                          << QStringList() << "-1|88886666|座机来电||88886666||2026-12-12 09:15:00";
        // The area code is split off: 041188886666 becomes 0411 and 88886666, while the first
        // number stays whole.
        QTest::newRow("landline with automatic recording")
            << false << "是" << false << QByteArray("\\r\\nNUM=041188886666\\r\\n") << QStringList()
            << "-1|041188886666|座机来电|0411|88886666||2026-12-12 09:15:00";
        // A mobile fills the mobile place and leaves area code and local number empty. The flag
        // file selects the flagged host for the search page.
        QTest::newRow("origin of a mobile, flag file")
            << true << "否" << true << QByteArray("\\r\\nNUM=13912345678\\r\\n")
            << QStringList{QStringLiteral("http://127.0.0.1:8081/search?q=13912345678")}
            << "-1|13912345678|座机来电|||13912345678|2026-12-12 09:15:00";
        // Without the flag file the other host is used, and the landline is searched with a hyphen
        // after its area code.
        QTest::newRow("origin of a landline") << true << "是" << false << QByteArray("\\r\\nNUM=041188886666\\r\\n")
                                              << QStringList{QStringLiteral("http://127.0.0.1:8082/s?wd=0411-88886666&cl=3")}
                                              << "-1|041188886666|座机来电|0411|88886666||2026-12-12 09:15:00";
    }
    void unknownCaller()
    {
        QFETCH(bool, showOrigin);
        QFETCH(QString, autoRecord);
        QFETCH(bool, flagFile);
        QFETCH(QByteArray, event);
        QFETCH(QStringList, pages);
        QFETCH(QString, row);
        QVERIFY(QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/city.xml"), m_folder->file(QStringLiteral("city.xml"))));
        // The file is empty, so it is its presence alone that counts.
        if (flagFile)
            m_folder->write(QStringLiteral("GoogleFlag.txt"), "");
        {
            const auto registry = openRegistry();
            // Both hosts are replaced through the program's settings, so the expected pages are
            // known and the row shows which of the two was chosen.
            registry->setValue(QStringLiteral("callerSearch/flaggedHost"), QStringLiteral("http://127.0.0.1:8081"));
            registry->setValue(QStringLiteral("callerSearch/plainHost"), QStringLiteral("http://127.0.0.1:8082"));
        }
        // The clock is fixed so that the time in the logged row can be compared as text.
        Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(9, 15)));
        QSqlDatabase db = Database::connection();
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_TelRecord")));
        startCidModem({QStringLiteral("--events"), m_folder->file(QStringLiteral("cid.events"))});
        storeSettings(QStringLiteral("关闭"), QStringLiteral("COM4"));
        QVERIFY(Sql::update(db, QStringLiteral("S_ComSetup"),
                            {{QStringLiteral("IsShowTel"), showOrigin}, {QStringLiteral("userDefField4"), autoRecord}},
                            QStringLiteral("1 = 1")));
        QVERIFY(DM_ADOConn().loadComSetup());
        // In place before the hub is made, so no page can open before the handlers are set.
        BrowserStandIn browser;
        std::unique_ptr<TFSmsState> window(hubWindow());
        sendEvent(QStringLiteral("cid.events"), event);
        QTRY_COMPARE_WITH_TIMEOUT(callRows(), 1, Patience::ms(5000));
        const QSqlRecord logged = Sql::select(db, QStringLiteral("SELECT CustomId, userDefField1, userDefField2, userDefField3, "
                                                                 "userDefField4, userDefField5, userDefField10 FROM S_TelRecord"))
                                      .value()
                                      .first();
        QStringList values;
        // The first six columns are compared as plain text. The seventh is a time and gets a fixed
        // format first, so that the result does not depend on how the database writes it.
        for (int i = 0; i < 6; ++i)
            values << logged.value(i).toString();
        values << logged.value(6).toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QCOMPARE(values.join(QLatin1Char('|')), row);
        QCOMPARE(browser.pages, pages);
        // Hidden editors count here as well, because the case with automatic recording could
        // otherwise make one just to hold a recorder.
        QVERIFY(editorsOpen(false).isEmpty());
        // The settings outlive the test's windows, so the group is removed and other tests find
        // their usual hosts.
        openRegistry()->remove(QStringLiteral("callerSearch"));
    }

    // With the login window open (the screen locked) a call only leaves its line in the log.
    void lockedScreenPopsNothing()
    {
        // The caller is a known customer on purpose: without the lock this number would open an
        // editor.
        addCustomer(QStringLiteral("来电甲"), QStringLiteral("mobileNo"), QStringLiteral("13912345678"));
        QVERIFY(Sql::exec(Database::connection(), QStringLiteral("DELETE FROM S_TelRecord")));
        startCidModem({QStringLiteral("--events"), m_folder->file(QStringLiteral("cid.events"))});
        storeSettings(QStringLiteral("关闭"), QStringLiteral("COM4"));
        std::unique_ptr<TFSmsState> window(hubWindow());
        // The login window only has to exist to count as a locked screen; it is not shown.
        std::unique_ptr<TFLogin> login(new TFLogin(QStringList()));
        sendEvent(QStringLiteral("cid.events"), "\\r\\nNUM=13912345678\\r\\n");
        QTRY_VERIFY_WITH_TIMEOUT(window->M_result->toPlainText().contains(QStringLiteral("已锁定界面，不能弹屏！")), Patience::ms(5000));
        // A pop that was merely queued would arrive now. Only after that does an empty list of
        // editors prove anything.
        QCoreApplication::processEvents();
        QVERIFY(editorsOpen(false).isEmpty());
        // A call during the lock is not entered in the call table either. The line in the outbox's
        // log is its only trace.
        QCOMPARE(callRows(), 0);
    }

    // The ringing number stands out and takes the focus: the mobile when the customer's mobile
    // holds it, else the telephone with the number selected. A second caller's editor opens
    // 40 pixels right and 20 down of the first.
    void popShowsTheRingingNumber()
    {
        // One customer has the number as a mobile, the other as a telephone with an area code, so
        // the two calls lead to different fields.
        addCustomer(QStringLiteral("来电甲"), QStringLiteral("mobileNo"), QStringLiteral("13912345678"));
        addCustomer(QStringLiteral("来电乙"), QStringLiteral("ContactTel"), QStringLiteral("0411-88886666"));
        startCidModem({QStringLiteral("--events"), m_folder->file(QStringLiteral("cid.events"))});
        storeSettings(QStringLiteral("关闭"), QStringLiteral("COM4"));
        std::unique_ptr<TFSmsState> window(hubWindow());

        sendEvent(QStringLiteral("cid.events"), "\\r\\nNUM=13912345678\\r\\n");
        QTRY_COMPARE_WITH_TIMEOUT(editorsOpen().size(), 1, Patience::ms(5000));
        TFEditPerson *first = editorsOpen().first();
        QCOMPARE(first->windowTitle(), QStringLiteral("来电显示客户信息"));
        QCOMPARE(first->getInCallNo(), QStringLiteral("13912345678"));
        // The customer's name stands out together with the ringing number, each with its label.
        for (const char *name : {"lblMobileNo", "DBE_mobilenum", "lblName", "DBE_name"})
            QVERIFY2(emphasized(first, name), name);
        QVERIFY(!emphasized(first, "DBE_tel"));
        QCOMPARE(first->focusWidget(), child<QLineEdit>(first, "DBE_mobilenum"));

        sendEvent(QStringLiteral("cid.events"), "\\r\\nNUM=88886666\\r\\n");
        QTRY_COMPARE_WITH_TIMEOUT(editorsOpen().size(), 2, Patience::ms(5000));
        // The order of the top-level windows is not fixed, so the second editor is taken as the
        // one that is not the first.
        TFEditPerson *second = editorsOpen().at(editorsOpen().at(0) == first ? 1 : 0);
        QCOMPARE(second->getInCallNo(), QStringLiteral("88886666"));
        for (const char *name : {"lblTel", "DBE_tel", "lblName", "DBE_name"})
            QVERIFY2(emphasized(second, name), name);
        QVERIFY(!emphasized(second, "DBE_mobilenum"));
        auto *tel = child<QLineEdit>(second, "DBE_tel");
        QCOMPARE(second->focusWidget(), tel);
        // Only the part that rang is selected: 88886666 out of 0411-88886666.
        QCOMPARE(tel->selectedText(), QStringLiteral("88886666"));
        // The offset is measured from where the first editor is now. If that is at (100, 100), the
        // second must be at (140, 120) and so leaves the first one's edges in view.
        QCOMPARE(second->pos(), first->pos() + QPoint(40, 20));
        QTRY_COMPARE_WITH_TIMEOUT(callRows(), 2, Patience::ms(5000));
    }

    // The screen pop needs only the service and its presenter: no outbox window is made.
    void popWithoutTheOutboxWindow()
    {
        const int customId = addCustomer(QStringLiteral("来电甲"), QStringLiteral("mobileNo"), QStringLiteral("13912345678"));
        QVERIFY(Sql::exec(Database::connection(), QStringLiteral("DELETE FROM S_TelRecord")));
        startCidModem({QStringLiteral("--events"), m_folder->file(QStringLiteral("cid.events"))});
        storeSettings(QStringLiteral("关闭"), QStringLiteral("COM4"));
        // Builds what serviceAndWindow builds, but without the window, so this test cannot use
        // that helper.
        m_host = std::make_unique<DevicePromptHost>();
        m_devices = std::make_unique<DeviceService>();
        m_devices->setHost(m_host.get());
        new IncomingCallPresenter(*m_devices, m_devices.get());
        // Attached before start(), which here opens the devices itself and so begins the probe.
        QSignalSpy probed(&m_devices->hub(), &DeviceHub::probeFinished);
        m_devices->start();
        QVERIFY(probed.wait(Patience::ms(30000)));
        // Makes sure that nothing has created the outbox behind the scenes, or the test would not
        // show what it claims.
        QCOMPARE(TFSmsState::instance(), nullptr);

        sendEvent(QStringLiteral("cid.events"), "\\r\\nNUM=13912345678\\r\\n");
        QTRY_COMPARE_WITH_TIMEOUT(editorsOpen().size(), 1, Patience::ms(5000));
        QCOMPARE(editorsOpen().first()->currentCustomId(), customId);
        QCOMPARE(editorsOpen().first()->windowTitle(), QStringLiteral("来电显示客户信息"));
        QTRY_COMPARE_WITH_TIMEOUT(callRows(), 1, Patience::ms(5000));
    }

    // The handset lines go to the dialling window while one is attached, else to the editor
    // opened last, which works the recording window docked in it; a call closes the dialling.
    void handsetLinesFindTheirReceiver()
    {
        startCidModem({QStringLiteral("--events"), m_folder->file(QStringLiteral("cid.events"))});
        storeSettings(QStringLiteral("关闭"), QStringLiteral("COM4"));
        std::unique_ptr<TFSmsState> window(hubWindow());
        auto *editor = new TFEditPerson;
        editor->setAttribute(Qt::WA_DeleteOnClose);
        QStringList pressed;
        // The recorder is docked in place of a real one and writes the presses to the list, so no
        // sound device is needed.
        editor->dockCallRecorder(new RecorderStandIn(editor, pressed));
        editor->show();

        DialUpStandIn dialUp;
        // While this receiver is attached, the handset lines must go to it and not to the editor,
        // although the editor is open.
        DialUpLink::attach(&dialUp);
        // The text imitates what the box sends when the handset is lifted: the word, an empty line
        // and an OK. The hub has to pick the word out of it.
        sendEvent(QStringLiteral("cid.events"), "OFFHOOK\\r\\n\\r\\nOK\\r\\n");
        QTRY_COMPARE_WITH_TIMEOUT(dialUp.hooks, QList<bool>{true}, Patience::ms(5000));
        sendEvent(QStringLiteral("cid.events"), "ONHOOK\\r\\n\\r\\nOK\\r\\n");
        QTRY_COMPARE_WITH_TIMEOUT(dialUp.hooks, (QList<bool>{true, false}), Patience::ms(5000));
        // The call must be reported to the dialling receiver, which then makes way for it.
        sendEvent(QStringLiteral("cid.events"), "\\r\\nNUM=88886666\\r\\n");
        QTRY_COMPARE_WITH_TIMEOUT(dialUp.calls, 1, Patience::ms(5000));
        // Everything up to here went to the dialling receiver, so the docked recorder has not been
        // touched.
        QVERIFY(pressed.isEmpty());
        // From now on the same lines must reach the editor. The receiver is a local object, so it
        // also has to be detached before it ends.
        DialUpLink::detach(&dialUp);

        sendEvent(QStringLiteral("cid.events"), "OFFHOOK\\r\\n\\r\\nOK\\r\\n");
        QTRY_COMPARE_WITH_TIMEOUT(pressed, QStringList{QStringLiteral("btnRecord")}, Patience::ms(5000));
        sendEvent(QStringLiteral("cid.events"), "ONHOOK\\r\\n\\r\\nOK\\r\\n");
        QTRY_COMPARE_WITH_TIMEOUT(pressed, (QStringList{QStringLiteral("btnRecord"), QStringLiteral("btnStop")}), Patience::ms(5000));
        // Still the two changes from before: a detached receiver hears nothing more.
        QCOMPARE(dialUp.hooks.size(), 2);
    }

    // A call on the phone port while a run sends: +CLIP lets the message in hand finish, stops
    // the run and then pops the caller; two rings only stop the run, too busy to ask who calls,
    // also when the run's wait takes the first ring before the second comes.
    void callDuringRun_data()
    {
        // event is sent once the first message is with the modem; then, if not empty, follows a
        // little later as a second event.
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<QByteArray>("then");
        QTest::addColumn<QString>("popped");
        QTest::addColumn<bool>("busy");
        // The number comes with the call, so the caller can be shown without asking the phone. The
        // run must not call itself too busy.
        QTest::newRow("clip") << QByteArray("\\r\\n+CLIP: \"13812345678\",129,,,,0\\r\\n") << QByteArray() << "13812345678"
                              << false;
        QTest::newRow("two rings") << QByteArray("\\r\\nRING\\r\\n\\r\\nRING\\r\\n") << QByteArray() << "" << true;
        // Both rings must be counted together even though they are read at different moments, so
        // the outcome is the same as in the row above.
        QTest::newRow("two rings apart") << QByteArray("\\r\\nRING\\r\\n") << QByteArray("\\r\\nRING\\r\\n") << ""
                                         << true;
    }
    void callDuringRun()
    {
        QFETCH(QByteArray, event);
        QFETCH(QByteArray, then);
        QFETCH(QString, popped);
        QFETCH(bool, busy);
        QSqlDatabase db = Database::connection();
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_TelRecord")));
        // With three messages the stop can be seen: one is sent and two stay behind. A run that
        // went on would empty the table.
        for (int i = 0; i < 3; ++i)
            QVERIFY(Sql::insert(db, QStringLiteral("Ready_sms"),
                                {{QStringLiteral("SmsInfo"), QStringLiteral("hello")},
                                 {QStringLiteral("MobileNo"), QStringLiteral("1390000000%1").arg(i)},
                                 {QStringLiteral("MobileType"), QStringLiteral("移动")},
                                 {QStringLiteral("WhoSend"), QStringLiteral("默认")}}));
        const QString submits = m_folder->file(QStringLiteral("submits.jsonl"));
        // The modem answers the first submission late. That opens a gap in which the message is on
        // its way and the call can arrive.
        startModem({QStringLiteral("--events"), m_folder->file(QStringLiteral("modem.events")), QStringLiteral("--submits"),
                    submits, QStringLiteral("--submit-fault"), QStringLiteral("1:late"), QStringLiteral("--late"),
                    QStringLiteral("1500")});
        storeSettings(QStringLiteral("COM3"));
        std::unique_ptr<TFSmsState> window(hubWindow());
        // No pause between messages, so the run would go straight on to the second one if the call
        // did not stop it.
        window->edtInterval->setText(QStringLiteral("0"));
        // What had happened when the caller popped.
        int sentAtPop = -1;
        // Starts with the value that would fail, like sentAtPop above, so a caller that never
        // popped cannot pass the checks at the end.
        bool runningAtPop = true;
        QStringList pops;
        connect(window->hub(), &DeviceHub::showCallerRequested, this, [&](const QString &number) {
            pops << number;
            // Read at the moment of the pop and not afterwards, because the order is what matters:
            // message finished, run stopped, then the caller.
            sentAtPop = Sql::value(db, QStringLiteral("SELECT count(*) FROM S_smsLog")).value().toInt();
            runningAtPop = !window->BB_DealSms->isEnabled();
        });
        window->BB_DealSms->click();
        // The modem writes this file when it takes a submission, so its existence shows that the
        // first message is under way and the call may come.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(submits), Patience::ms(20000));
        sendEvent(QStringLiteral("modem.events"), event);
        if (!then.isEmpty()) {
            QTest::qWait(300); // the run waits out the late answer meanwhile, taking what comes
            sendEvent(QStringLiteral("modem.events"), then);
        }
        // The start button is enabled again when the run has ended, whatever ended it.
        QTRY_VERIFY_WITH_TIMEOUT(window->BB_DealSms->isEnabled(), Patience::ms(20000));
        // The message in hand was finished and logged as sent. With it gone, 2 of the 3 are left
        // in the table.
        QCOMPARE(Sql::value(db, QStringLiteral("SELECT count(*) FROM S_smsLog WHERE isOk = '是'")).value().toInt(), 1);
        QCOMPARE(Sql::value(db, QStringLiteral("SELECT count(*) FROM Ready_sms")).value().toInt(), 2);
        QCOMPARE(window->M_result->toPlainText().contains(QStringLiteral("无法处理来电，忙着呢。")), busy);
        if (popped.isEmpty()) {
            // Gives a queued request its chance to arrive before the empty list is taken as proof
            // that nobody was shown.
            QCoreApplication::processEvents();
            QVERIFY(pops.isEmpty());
            QCOMPARE(callRows(), 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(pops, QStringList{popped}, Patience::ms(5000));
        // At the pop one message was logged and the run was over, so the caller did not interrupt
        // the sending.
        QCOMPARE(sentAtPop, 1);
        QVERIFY(!runningAtPop);
        QTRY_COMPARE_WITH_TIMEOUT(callRows(), 1, Patience::ms(5000));
    }
};

// The moc file has to be included after this, because the classes with Q_OBJECT are declared in
// this source file and not in a header.
QTEST_MAIN(TestDeviceWindows)
#include "test_device_windows.moc"
