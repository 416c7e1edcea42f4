/*
 * Runs the phone port, the caller-ID port, the card reader and the Wifi link as one set.
 * restartDevices closes and reopens them from the settings, then a probe thread asks what is
 * attached and posts its result back to showProbeResult. The phone port is shared by lease: probe,
 * sending run and commands take turns, and restarts or callers that come meanwhile are held until
 * onLeaseReleased. Received bytes go through CallerId, and a number found reaches the windows as
 * showCallerRequested. Sessions here share m_cancel, so setting it stops whichever dialogue is
 * going on.
 */
#include "devices/DeviceHub.h"

#include "common/AppPaths.h"
#include "common/NetKit.h"
#include "core/DataEvents.h"
#include "core/Database.h"
#include "core/TDM_ADOConn.h"
#include "devices/AtSession.h"
#include "devices/CallerId.h"
#include "devices/CardReader.h"
#include "devices/ComPortMap.h"
#include "devices/OwedAnswers.h"
#include "devices/PhoneDataSession.h"
#include "devices/PhonePort.h"
#include "devices/SmsCentre.h"
#include "devices/TimingProfile.h"
#include "devices/WifiLink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <utility>

namespace {

// The file's mere existence marks the idle reopen as switched on.
const QString openIntFile = QStringLiteral("OpenInt.ini");
// Keeps the message centre number typed last, as the preset for the next time.
const QString defaultCscaFile = QStringLiteral("defaultcsca.ini");

QString com(int n)
{
    return QString::number(n);
}

} // namespace

// Copied into the probe thread, which therefore need not read hub members that the hub's own
// thread may change.
struct DeviceHub::ProbeInput {
    bool probePhone = false; // phone type 常规 or empty
    bool phoneOpen = false;
    int phoneRate = 0;
    bool cidOpen = false;
    QString telDevice;
    QString phoneStatus, cidStatus;
};

// Filled in the probe thread and handed over by value; the hub's members are changed from it in
// showProbeResult, on the hub's thread.
struct DeviceHub::ProbeResult {
    bool phoneFound = false;
    bool cidDedicated = false;
    bool cidFound = false;
    bool phoneClosed = false;
    QString phoneStatus, cidStatus;
};

DeviceHub::DeviceHub(QObject *parent)
    : QObject(parent)
    , m_phonePort(new PhonePort(this))
    , m_cidPort(new PhonePort(this))
    , m_card(new CardReader(this))
    , m_wifi(new WifiLink(this))
    , m_idleTimer(new QTimer(this))
{
    // Both sources are functions called afresh at each use, so changed settings or network
    // addresses count from the next restart on.
    m_settingsSource = [] { return DM_ADOConn().deviceSettings(); };
    m_addresses = [] {
        Net::Kit *network = Net::kit();
        return network ? network->ipv4Addresses() : QList<quint32>();
    };
    m_idleTimer->setObjectName(QStringLiteral("timer_myself"));
    m_idleTimer->setInterval(TimingProfile::scaled(TimingProfile::idleReopen));
    connect(m_idleTimer, &QTimer::timeout, this, &DeviceHub::reopenIdlePort);
    // Queued, because the probe gives its lease back on its own thread, and because a restart must
    // not begin inside the code that is just releasing the port.
    connect(m_phonePort, &PhonePort::leaseReleased, this, &DeviceHub::onLeaseReleased, Qt::QueuedConnection);
    // A sending run frees the port a moment before it has ended; a held caller waits for both.
    connect(DataEvents::instance(), &DataEvents::outboxBusyChanged, this, [this](bool busy) {
        if (!busy)
            onLeaseReleased();
    });
    // Queued as well: the handlers run after the code that took in the bytes has returned, on the
    // hub's thread.
    connect(m_phonePort, &PhonePort::received, this, &DeviceHub::onPhoneReceived, Qt::QueuedConnection);
    connect(m_cidPort, &PhonePort::received, this, &DeviceHub::onCidReceived, Qt::QueuedConnection);

    m_wifi->loadPhoneHistory();
    connect(m_wifi, &WifiLink::logLine, this, &DeviceHub::logLine);
    connect(m_wifi, &WifiLink::beepRequested, this, &DeviceHub::wifiBeep);
    connect(m_wifi, &WifiLink::phoneStatusChanged, this, &DeviceHub::showWifiPhoneStatus);
    connect(m_wifi, &WifiLink::incomingCall, this, [this](const QString &number) {
        // Calls from the Wifi link do not pass through takeCaller, so they pop up in test mode
        // too.
        m_callKind = QStringLiteral("手机来电");
        m_lastCallerNumber = number;
        QMetaObject::invokeMethod(this, [this, number] { emit showCallerRequested(number); }, Qt::QueuedConnection);
    });
}

DeviceHub::~DeviceHub()
{
    // Cancel first, then wait: the probe thread uses the ports and m_cancel of this object and has
    // to end before they are destroyed. The other order would sit through the probe's full waits.
    m_cancel.store(true);
    if (m_probe)
        m_probe->wait();
    if (m_wifi->serviceStarted())
        m_wifi->sendBye();
    m_wifi->savePhoneHistory();
}

DeviceSettings DeviceHub::settings() const
{
    return m_settingsSource();
}

void DeviceHub::warn(const QString &text)
{
    // Without a host the text is dropped; the hub can work with no window attached.
    if (m_host)
        m_host->warn(text);
}

void DeviceHub::busyCursor(bool on)
{
    if (m_host)
        m_host->busyCursor(on);
}

// Start-up ---------------------------------------------------------------------------------------

void DeviceHub::restartDevices()
{
    // A probe counts as busy until its result has been shown, not just until its lease is back.
    // The log line appears once per run however often the settings are saved meanwhile, because
    // m_restartAfterRun is set with it.
    if (m_phonePort->isLeased() || m_probeRunning) {
        // Closing the port would cut the dialogue in two; the restart runs when it ends.
        if (!m_restartAfterRun && m_phonePort->leaseHolder() == PhonePort::Holder::Run) {
            emit logLine(QStringLiteral("手机端口正在使用，新的设置将在使用结束后生效。"));
            m_restartAfterRun = true;
        }
        m_restartPending = true;
        return;
    }
    m_restartPending = false;
    // Reads and clears the flag in one step, so the closing log line belongs to this restart
    // alone.
    const bool afterRun = std::exchange(m_restartAfterRun, false);

    // All ports are closed before one is opened, as new settings may swap them: with phone on COM1
    // and caller ID on COM2 exchanged, opening one at a time would meet a port still held.
    m_card->closeCardPort();
    m_phonePort->close();
    m_cidPort->close();
    AtSession::pause(TimingProfile::restartClose);

    // Only an IPv4 address of a real interface means a router.
    m_hasNetwork = int(m_addresses().size());
    if (m_hasNetwork == 0)
        emit logLine(QStringLiteral("电脑没有连接路由器"));

    emit mainStatusChanged(QStringLiteral("正在初始化相关端口，请稍候......"));
    // Has to come before startWifiService, since it clears the status and report texts that the
    // Wifi start then replaces or extends.
    openDevicePorts();
    m_card->openCardPort(settings().cardPort);
    if (afterRun)
        emit logLine(QStringLiteral("手机端口已按新的设置重新打开。"));

    const DeviceSettings s = settings();
    // What was found earlier no longer holds; these stay false until the new probe reports.
    m_phoneFound = false;
    m_cidModemDedicated = false;
    m_cidModemFound = false;
    m_showCallerOrigin = s.showTelFrom;
    m_autoAddCaller = s.autoAddCaller;
    m_beepOnError = s.beepError;
    m_dropFirstDigit = s.dropFirstDigit;
    m_autoRecordWindow = s.autoRecordWin;
    m_recordFolder = s.recordFolder;
    m_phoneTypeSetting = s.phoneType;
    m_wifiCodeSetting = s.wifiCode;

    const bool ordinary = s.phoneType.isEmpty() || s.phoneType == QStringLiteral("常规");
    // For other phone types the link is restarted without a port and marked as not started, which
    // ends a service left from the former settings.
    if (s.phoneType == QStringLiteral("安卓(Wifi)"))
        startWifiService();
    else
        m_wifi->restart(nullptr, QString(), false);

    ProbeInput input;
    input.probePhone = ordinary;
    input.phoneOpen = m_phonePortOpen;
    input.phoneRate = m_phonePortRate;
    input.cidOpen = m_cidPortOpen;
    input.telDevice = s.telDevice;
    input.phoneStatus = m_phonePortStatus;
    input.cidStatus = m_cidPortStatus;

    // Set before the thread starts, together with the lease, so that neither a second restart nor
    // a command can slip in ahead of the probe.
    m_probeRunning = true;
    m_phonePort->tryLease(PhonePort::Holder::Probe);
    QThread *thread = QThread::create([this, input] {
        ProbeResult result;
        {
            // A message's answer owed since before the start may come among the probe's.
            OwedAnswers::LinkWatch watch(*m_phonePort);
            // The inner block ends the watch before the lease is given up below.
            result = runInitSetup(input);
        }
        // Free before the result shows, so whoever hears probeFinished finds the port free.
        m_phonePort->releaseLease();
        // Posted to the hub's thread, since showProbeResult changes members and emits signals to
        // the windows.
        QMetaObject::invokeMethod(this, [this, result] { showProbeResult(result); }, Qt::QueuedConnection);
    });
    thread->setObjectName(QStringLiteral("TInitSetupTrd"));
    // The thread object removes itself once it has finished.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_probe = thread;
    thread->start();
}

void DeviceHub::openDevicePorts()
{
    // Leaves its outcome in members: the open flags, a short status for the status bar and a
    // longer report for the log. A report stays empty when the port opened without trouble.
    const DeviceSettings s = settings();
    // Number and speed are remembered here; LinkCom and ComInit use these, not the settings of the
    // moment.
    m_phonePortRate = s.comRate;
    m_phonePortNo = ComPortMap::portNumber(s.comPort);
    m_phonePortReport.clear();
    m_phonePortStatus.clear();
    m_phonePortOpen = false;
    m_cidPortOpen = false;
    m_cidPortReport.clear();
    m_cidPortStatus.clear();

    // Port number 0 stands for a closed or unknown setting, see ComPortMap::portNumber.
    const int n = m_phonePortNo;
    if (n == 0) {
        m_phonePortStatus = QStringLiteral("手机端口:已关闭; ");
        m_phonePortReport = QStringLiteral("手机端口没有设置。");
    } else if (m_phonePort->open(ComPortMap::devicePath(n), m_phonePortRate)) {
        m_phonePortStatus = QStringLiteral("手机端口:COM") + com(n) + QStringLiteral(",OK.");
        m_phonePortOpen = true;
    } else {
        m_phonePortStatus = QStringLiteral("手机端口COM") + com(n) + QStringLiteral("打开出错。");
        m_phonePortReport = QStringLiteral("手机端口COM") + com(n)
            + QStringLiteral("打开出错！请检查该端口是否存在或者正在被别的程序占用。");
    }

    const int t = ComPortMap::portNumber(s.telPort);
    m_cidPortNo = t;
    bool rateIsNumber = false;
    // Blanks around the speed are forgiven, " 1200 " gives 1200. A text that is no number is
    // reported in the branch below, and the port is not tried.
    const int telRate = s.telRate.trimmed().toInt(&rateIsNumber);
    if (t == 0) {
        m_cidPortStatus = QStringLiteral("来电猫端口：已关闭; ");
        m_cidPortReport = QStringLiteral("来电猫端口没有设置。");
    } else if (!rateIsNumber) {
        m_cidPortStatus = QStringLiteral("来电猫参数设置不全。");
    } else if (m_cidPort->open(ComPortMap::devicePath(t), telRate)) {
        m_cidPortStatus = QStringLiteral("来电猫端口:COM") + com(t) + QStringLiteral(",波特率:") + com(telRate);
        m_cidPortOpen = true;
    } else {
        m_cidPortStatus = m_cidPortReport = QStringLiteral("来电猫端口COM") + com(t)
            + QStringLiteral("打开出错！请检查该端口是否存在或者正在被别的程序占用。");
    }
}

void DeviceHub::startWifiService()
{
    // With Wifi the serial port's status no longer matters, so its text is replaced; the report is
    // extended instead and keeps what was said of the port.
    m_phonePortStatus = QStringLiteral("正在等待手机握手。");
    m_wifiStarted = false;
    // Gives up the old socket first; while it is held, binding the same port number again could
    // fail.
    m_wifi->restart(nullptr, m_wifiCodeSetting, false);
    QString missing;
    Net::Kit *network = Net::kit(&missing);
    std::unique_ptr<Net::BoundPort> bound;
    if (network)
        bound = network->bindUdp(wifiPort, m_wifi->bindAddress());
    // Three ways to fail, told apart in the report: no network support, the port not bound, or no
    // address. In the last case the port is bound all the same but handed over as not started.
    if (!network) {
        m_phonePortReport += QStringLiteral("服务启动失败，原因：") + missing + QStringLiteral("。");
    } else if (!bound) {
        m_phonePortReport += QStringLiteral("服务启动失败，原因：端口30888可能被占用。");
    } else if (m_hasNetwork != 0) {
        m_phonePortReport += QStringLiteral("手机服务启动。");
        m_wifiStarted = true;
    } else {
        m_phonePortReport += QStringLiteral("手机服务没有启动，因为电脑没有连接路由器。");
    }
    // Ownership of the bound port, if there is one, passes to the link; bound is empty afterwards.
    m_wifi->restart(std::move(bound), m_wifiCodeSetting, m_wifiStarted);
}

// Swaps the phone's part of the status line; the parts of the caller-ID port and the card reader
// stay as last set.
void DeviceHub::showWifiPhoneStatus(const QString &status)
{
    m_phonePortStatus = status;
    m_statusLine = m_phonePortStatus + m_cidPortStatus + m_card->portStatus();
    emit mainStatusChanged(m_statusLine);
    emit resultStatusChanged(m_statusLine);
    emit logLine(m_phonePortStatus);
}

DeviceHub::ProbeResult DeviceHub::runInitSetup(const ProbeInput &input)
{
    // Runs on the probe thread. It touches the ports and m_cancel, takes everything else from
    // input and answers through the result.
    ProbeResult result;
    result.phoneStatus = input.phoneStatus;
    result.cidStatus = input.cidStatus;

    if (input.probePhone) {
        if (input.phoneOpen || input.cidOpen)
            AtSession::pause(TimingProfile::probeStart, &m_cancel);
        if (input.phoneOpen) {
            // The maker is asked for only after the modem has woken up, and AT+GMI only if AT+CGMI
            // was refused; one accepted query is enough to count as a phone.
            AtSession phone(*m_phonePort, &m_cancel);
            // A modem a killed program left waiting for a message body answers nothing until ESC.
            if (phone.wakeUp(TimingProfile::wakeUpAttempts)
                && (phone.isOKMobile("AT+CGMI\r") || phone.isOKMobile("AT+GMI\r"))) {
                result.phoneFound = true;
                result.phoneStatus += QStringLiteral(",检测到手机;");
                // AT+CLCC lists the current calls and is asked for the number when it rings. A
                // phone that refuses it is told to report the number with the ring instead.
                if (!phone.isOKMobile("AT+CLCC\r"))
                    phone.isOKMobile("AT+CLIP=1\r");
            } else {
                result.phoneStatus += QStringLiteral(",未检测到手机;");
                // A landline caller-ID box on the phone port works at 1200 baud and answers no AT.
                if (input.phoneRate != 1200) {
                    // The hub's own open flag is left alone on this thread; phoneClosed carries
                    // the news to showProbeResult.
                    m_phonePort->close();
                    result.phoneClosed = true;
                }
            }
        }
    }

    if (input.cidOpen) {
        // Taken as present without asking it anything, so its status gets no note of being
        // detected or not.
        if (input.telDevice == QStringLiteral("专用猫")) {
            result.cidDedicated = true;
        } else if (input.telDevice == QStringLiteral("普通FSK猫")) {
            AtSession modem(*m_cidPort, &m_cancel);
            if (modem.probeCidModem()) {
                result.cidFound = true;
                result.cidStatus += QStringLiteral(",检测到来电猫;");
                // The modem is given time to settle after the probe before the next command goes
                // out.
                AtSession::pause(TimingProfile::cidSettle, &m_cancel);
                modem.enableCallerId();
            } else {
                result.cidStatus += QStringLiteral(",未检测到来电猫;");
            }
        }
    }

    // Leftovers of the dialogue must not be taken for the lines of a call.
    m_phonePort->clearBuffer();
    m_cidPort->clearBuffer();
    return result;
}

void DeviceHub::showProbeResult(const ProbeResult &result)
{
    // Has to be cleared before onLeaseReleased is called at the end, which would otherwise still
    // put off a pending restart. The signal for the probe's lease may come while this flag is set
    // and then starts no restart.
    m_probeRunning = false;
    m_phoneWatch.clear(); // the probe's own answers
    m_phoneFound = result.phoneFound;
    m_cidModemDedicated = result.cidDedicated;
    m_cidModemFound = result.cidFound;
    m_phonePortStatus = result.phoneStatus;
    m_cidPortStatus = result.cidStatus;
    if (result.phoneClosed)
        m_phonePortOpen = false;

    // Put together here because the probe has changed the phone and caller-ID parts since the
    // ports were opened.
    m_reportLine = m_phonePortReport + m_cidPortReport + m_card->portReport();
    m_statusLine = m_phonePortStatus + m_cidPortStatus + m_card->portStatus();
    emit mainStatusChanged(m_statusLine);
    emit resultStatusChanged(m_statusLine);
    emit logLine(m_reportLine);
    emit probeFinished();
    // A restart asked for while the probe ran.
    onLeaseReleased();
}

void DeviceHub::onLeaseReleased()
{
    // Reached from the end of a lease, of a sending run and of a probe; whichever comes last finds
    // the conditions met. The held caller goes first, as a restart takes the lease again for its
    // probe.
    if (!m_callerAfterRelease.isEmpty() && !m_phonePort->isLeased() && !DataEvents::instance()->isOutboxBusy()) {
        // Emptied on taking, so the same call pops up once even if several signals follow.
        const QString number = std::exchange(m_callerAfterRelease, QString());
        forgetPhoneLines();
        takeCaller(number, m_popAfterReleaseInTestMode);
    }
    if (!m_restartPending || m_phonePort->isLeased() || m_probeRunning)
        return;
    restartDevices();
}

// AT layer ---------------------------------------------------------------------------------------

bool DeviceHub::isOKMobile(const QByteArray &command)
{
    // A session is made for each command and does not take a lease itself; keeping others off the
    // port is up to the caller.
    return AtSession(*m_phonePort, &m_cancel).isOKMobile(command);
}

bool DeviceHub::atCommand(const QByteArray &command, int milliseconds, QByteArray &reply)
{
    // True says that something came back, not that the phone agreed; the reply has to be read for
    // that.
    reply = AtSession(*m_phonePort, &m_cancel).atCommand(command, milliseconds);
    return !reply.isEmpty();
}

std::unique_ptr<PortLease> DeviceHub::leaseForCommand()
{
    // A probe ends within its waits; a run only when the user stops it.
    QElapsedTimer clock;
    // The wait has a limit, so a probe that hangs cannot block the caller for good.
    clock.start();
    while (m_phonePort->leaseHolder() == PhonePort::Holder::Probe
           && clock.elapsed() < TimingProfile::scaledLimit(60000))
        AtSession::pause(20);
    // The lease lives as long as the returned pointer, so callers keep it in a local until their
    // dialogue is over. With nullptr the user has been warned already, and callers just return.
    auto lease = std::make_unique<PortLease>(*m_phonePort, PhonePort::Holder::Command);
    if (*lease)
        return lease;
    warn(busyText(m_phonePort->leaseHolder()));
    return nullptr;
}

QString DeviceHub::busyText(PhonePort::Holder holder)
{
    return holder == PhonePort::Holder::Run ? runBusyText() : testBusyText();
}

QString DeviceHub::linkTryText(int portNo, int attempt, int attempts)
{
    return QStringLiteral("正在连接手机端口COM%1：第%2次，共%3次......").arg(portNo).arg(attempt).arg(attempts);
}

void DeviceHub::cancelLinkWait()
{
    // Ignored outside LinkCom's wait. LinkCom clears the flag when it ends; set at another time it
    // would stay on and cut short the next dialogue.
    if (m_linkWaiting)
        m_cancel.store(true);
}

PhoneDataSession DeviceHub::phoneData()
{
    // Made anew for each task, so it takes up the character set that CaIsOk found last.
    PhoneDataSession session(*m_phonePort, Database::connection(),
                             {m_ucs2Charset, m_pbUtf8First, AppPaths::file(QStringLiteral("listhis.tes"))}, &m_cancel);
    session.setProgressOpener([this](const QString &title) -> std::unique_ptr<ProgressSink> {
        return m_host ? m_host->openProgress(title) : nullptr;
    });
    session.setLog([this](const QString &line) { emit logLine(line); });
    return session;
}

int DeviceHub::downLoadSms(int ignored, bool deleteAfter, int &duplicates)
{
    // Set before the lease is asked for, so a busy port gives 0 read and 0 duplicates instead of
    // an old count.
    duplicates = 0;
    const auto lease = leaseForCommand();
    if (!lease)
        return 0;
    busyCursor(true);
    const int read = phoneData().downLoadSms(ignored, deleteAfter, duplicates);
    busyCursor(false);
    return read;
}

QString DeviceHub::smsSummary(int read, int duplicates, bool deleted, const QString &where)
{
    // The two places differ in the full stop of the empty message.
    if (read == 0)
        return where == QStringLiteral("SIM卡") ? QStringLiteral("没有短消息。") : QStringLiteral("没有短消息");
    const QString tail = deleted ? QStringLiteral("条，已从") + where + QStringLiteral("中删除。")
                                 : QStringLiteral(" 条，未从") + where + QStringLiteral("中删除。");
    if (duplicates <= 0)
        return QStringLiteral("已下载短消息：") + QString::number(read) + tail;
    // With 5 read, 2 duplicates and deletion from the SIM卡 this gives "已下载短消息：5
    // 条，重复：2条，已从SIM卡中删除。"; the tail brings the unit for the last number.
    return QStringLiteral("已下载短消息：") + QString::number(read) + QStringLiteral(" 条，重复：") + QString::number(duplicates)
        + tail;
}

void DeviceHub::recieveSms()
{
    // Asked before linking, which may take long. Without a host the answer is no, and the messages
    // stay on the card.
    const bool deleteAfter = m_host && m_host->askYesNo(QStringLiteral("下载完成后删除SIM卡上的短信吗？"));
    // LinkCom has shown its own warning when it fails.
    if (!LinkCom())
        return;
    busyCursor(true);
    AtSession::pause(TimingProfile::smsDownloadStart, &m_cancel);
    int duplicates = 0;
    // LinkCom has given back its lease by now; downLoadSms takes one of its own and can therefore
    // still find the port busy.
    const int read = downLoadSms(1, deleteAfter, duplicates);
    emit logLine(smsSummary(read, duplicates, deleteAfter, QStringLiteral("SIM卡")));
    busyCursor(false);
}

bool DeviceHub::readPhoneBook(const QString &memory)
{
    // False covers a busy port as well as a failed reading; only the busy port is warned about
    // here.
    const auto lease = leaseForCommand();
    if (!lease)
        return false;
    busyCursor(true);
    const bool read = phoneData().readPhoneBook(memory);
    busyCursor(false);
    return read;
}

bool DeviceHub::writeNum(int position, const QString &text, const QString &number, const QString &store,
                         const QString &mode)
{
    // Refused at once when the port is held by others, so no entry is written in the middle of
    // another dialogue.
    const auto lease = leaseForCommand();
    if (!lease)
        return false;
    busyCursor(true);
    const bool written = phoneData().writeNum(position, text, number, store, mode);
    busyCursor(false);
    return written;
}

bool DeviceHub::readSmsCentre(int portNo)
{
    // Repeating also serves a number typed by hand: CaIsOk returns false after asking for it, and
    // the next round reads it back from the phone.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (CaIsOk()) {
            emit logLine(QStringLiteral("正在读取串口") + com(portNo) + QStringLiteral("的sim卡短信中心地址...... +")
                         + m_smsCentre + QStringLiteral(" 读取完成！"));
            return true;
        }
    }
    emit logLine(QStringLiteral("正在读取串口") + com(portNo)
                 + QStringLiteral("的sim卡短信中心地址...错误！请检查数据线驱动安装是否正确，通讯端口和速率设置是否正确。"));
    return false;
}

bool DeviceHub::ComInit(int portNo)
{
    // Needs the lease that LinkCom holds. A port already open is closed as well, so the link
    // starts from a fresh one at the remembered speed.
    m_phonePort->close();
    AtSession::pause(TimingProfile::comInitClose, &m_cancel);
    if (!m_phonePort->open(ComPortMap::devicePath(portNo), m_phonePortRate)) {
        emit logLine(QStringLiteral("手机端口Com") + com(portNo) + QStringLiteral("初试化出错！"));
        return false;
    }
    AtSession::pause(TimingProfile::afterOpen, &m_cancel);
    // A port with nothing on it answers nothing for the whole of every try: each is shown.
    const auto showTry = [this, portNo](int attempt) {
        const QString text = linkTryText(portNo, attempt, TimingProfile::wakeUpAttempts);
        emit resultStatusChanged(text);
        emit mainStatusChanged(text);
        emit logLine(text);
    };
    // A stop by the user also ends the tries with false, but is not logged as a missing answer;
    // LinkCom reports it.
    if (!AtSession(*m_phonePort, &m_cancel).wakeUp(TimingProfile::wakeUpAttempts, nullptr, showTry)) {
        if (!m_cancel.load())
            emit logLine(noAnswerText(portNo));
        return false;
    }
    return readSmsCentre(portNo);
}

bool DeviceHub::LinkCom()
{
    const int n = m_phonePortNo;
    // Checked before the lease, so a closed port is reported as such even while the port is busy.
    if (n == 0) {
        const QString text = QStringLiteral("手机通讯端口已关闭，请正确设置！");
        emit resultStatusChanged(text);
        emit mainStatusChanged(text);
        warn(text);
        return false;
    }
    const auto lease = leaseForCommand();
    if (!lease)
        return false;

    // The tries may take minutes: the stop button ends them, and the window shows it enabled.
    m_cancel.store(false);
    // Set after the flag has been cleared, so a stop pressed from now on is not wiped out again.
    m_linkWaiting = true;
    emit linkWaitChanged(true);
    // Runs on every return below, so the stop button is switched off and m_cancel is ready for the
    // next dialogue however the link ends.
    const auto waitEnded = qScopeGuard([this] {
        m_linkWaiting = false;
        m_cancel.store(false);
        emit linkWaitChanged(false);
    });
    busyCursor(true);
    const bool linked = ComInit(n);
    // Looked at before linked: a stop in the last moment counts as a stop even if the phone had
    // answered.
    if (m_cancel.load()) {
        busyCursor(false);
        const QString text = QStringLiteral("手机端口COM") + com(n) + QStringLiteral("连接已停止。");
        emit resultStatusChanged(text);
        emit mainStatusChanged(text);
        emit logLine(text);
        return false;
    }
    if (linked) {
        const QString text = QStringLiteral("手机已连接，端口：COM") + com(n) + QStringLiteral("，新来电自动添加新记录：")
            + (m_autoAddCaller ? QStringLiteral("是") : QStringLiteral("否")) + QStringLiteral("，发送出错响铃：")
            + (m_beepOnError ? QStringLiteral("是") : QStringLiteral("否"));
        emit resultStatusChanged(text);
        AtSession::pause(TimingProfile::linkSettle);
        // The same fallback as in the probe, repeated because the port has been reopened and the
        // phone may have changed since.
        if (!isOKMobile("AT+CLCC\r"))
            isOKMobile("AT+CLIP=1\r");
        emit mainStatusChanged(text);
        busyCursor(false);
        return true;
    }
    busyCursor(false);
    const QString text = QStringLiteral("手机端口COM") + com(n) + QStringLiteral("连接错误！");
    emit resultStatusChanged(text);
    emit mainStatusChanged(text);
    warn(QStringLiteral("初始化出错！"));
    return false;
}

bool DeviceHub::CaIsOk()
{
    AtSession phone(*m_phonePort, &m_cancel);
    // Asks for the plain character set so that the number does not come back as UCS2 hex digits.
    phone.isOKMobile("AT+CSCS=\"GSM\"\r");
    AtSession::pause(TimingProfile::afterCscs);
    // Late bytes of the former exchange are taken out and logged; left in the buffer they could be
    // read as part of the next answer.
    const QByteArray left = m_phonePort->takeBuffer();
    if (!left.isEmpty())
        emit logLine(QString::fromLatin1(left));

    bool result = false;
    // The reply is waited for by its +CSCA: mark.
    const AtSession::Reply reply = phone.exchange("at+csca?\r", TimingProfile::csca, [](const QByteArray &text) {
        return text.toUpper().contains("+CSCA:");
    });
    if (reply.ok()) {
        const QString captured = SmsCentre::capture(reply.text).value_or(QString());
        // An answer without a number leads to the question, one that cannot be decoded only to a
        // log line. In both cases the result stays false.
        if (captured.isEmpty()) {
            askSmsCentre();
        } else if (const auto number = SmsCentre::decode(captured)) {
            m_smsCentre = *number;
            result = true;
        } else {
            emit logLine(QStringLiteral("Error SC:") + captured);
        }
    }
    // Set back to UCS2 whatever came of the number; phoneData uses the answer to choose how texts
    // are coded.
    m_ucs2Charset = phone.isOKMobile("at+cscs=\"UCS2\"\r");
    return result;
}

void DeviceHub::askSmsCentre()
{
    // The first line of the file is the preset; a missing file just leaves it empty.
    const QString path = AppPaths::file(defaultCscaFile);
    QString preset;
    if (QFile file(path); file.open(QIODevice::ReadOnly))
        preset = QString::fromLatin1(file.readLine()).trimmed();

    // An input box gives back its preset when cancelled.
    std::optional<QString> typed;
    if (m_host)
        typed = m_host->askText(QStringLiteral("您的手机无法读取短信中心地址，请手工输入，格式例如：+8613800532500"), preset);
    // A cancelled box and a missing host are treated alike, so a valid preset is then still
    // written to the phone.
    const QString answer = typed.value_or(preset);
    if (!SmsCentre::isValidEntry(answer)) {
        warn(QStringLiteral("输入有误，正确的格式类似于：+8613800532500"));
        return;
    }
    // 145 is the address type of an international number, which fits the leading plus.
    if (!isOKMobile("AT+CSCA=\"" + answer.toLatin1() + "\",145\r"))
        warn(QStringLiteral("写短信中心地址出错！"));
    // The entry is kept as the next preset even if the phone refused it; Truncate removes a longer
    // former number completely.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(answer.toLatin1() + "\r\n") < 0)
        warn(QStringLiteral("error code:006"));
}

bool DeviceHub::testPhonePort(int portNo, int rate)
{
    const auto lease = leaseForCommand();
    if (!lease)
        return false;

    busyCursor(true);
    m_phonePort->close();
    // When the tested port is the caller-ID port, that one has to let go of it or the opening
    // below would find it taken.
    if (m_cidPortNo == portNo)
        m_cidPort->close();
    AtSession::pause(TimingProfile::testPortClose);
    if (!m_phonePort->open(ComPortMap::devicePath(portNo), rate)) {
        emit logLine(QStringLiteral("COM") + com(portNo) + QStringLiteral("初试化出错！"));
        busyCursor(false);
        warn(QStringLiteral("COM") + com(portNo) + QStringLiteral("不存在或者正被占用！"));
        return false;
    }
    AtSession::pause(TimingProfile::testPortOpen);
    // A single try whose outcome is not looked at; the command after it decides whether a phone is
    // there.
    AtSession(*m_phonePort, &m_cancel).wakeUp(1);
    if (!isOKMobile("AT+CGMI\r")) {
        busyCursor(false);
        // The busy cursor is off while the question is open. Without a host the test ends here.
        const bool goOn = m_host && m_host->askYesNo(QStringLiteral("没有检测到手机，继续吗？"));
        if (!goOn)
            return false;
        busyCursor(true);
    }
    AtSession::pause(TimingProfile::afterOpen);
    const bool ok = readSmsCentre(portNo);
    busyCursor(false);
    return ok;
}

// Caller-ID modem --------------------------------------------------------------------------------

bool DeviceHub::openCidPort(int portNo, int rate)
{
    // An open port is closed first, and the number is remembered even if opening fails, so
    // testPhonePort can tell a shared port.
    m_cidPort->close();
    m_cidPortNo = portNo;
    m_cidPortOpen = m_cidPort->open(ComPortMap::devicePath(portNo), rate);
    return m_cidPortOpen;
}

bool DeviceHub::probeCidModem()
{
    return AtSession(*m_cidPort, &m_cancel).probeCidModem();
}

bool DeviceHub::cidCommand(const QByteArray &command)
{
    return AtSession(*m_cidPort, &m_cancel).cidCommand(command);
}

bool DeviceHub::enableCallerId()
{
    return AtSession(*m_cidPort, &m_cancel).enableCallerId();
}

bool DeviceHub::isOKCallId(const QByteArray &command, int milliseconds)
{
    return AtSession(*m_cidPort, &m_cancel).isOKCallId(command, milliseconds);
}

// Incoming calls ---------------------------------------------------------------------------------

void DeviceHub::takeCaller(const QString &number, bool popInTestMode)
{
    // Remembered in test mode too, where the number is normally just shown as a line.
    // popInTestMode lets a call through to the windows even then; an empty number pops nothing.
    m_lastCallerNumber = number;
    if (m_testMode && !popInTestMode)
        emit testLine(QStringLiteral("侦测到号码:") + number);
    else if (!number.isEmpty())
        // The pop may open windows and wait; the receive handler must not wait with it.
        QMetaObject::invokeMethod(this, [this, number] { emit showCallerRequested(number); }, Qt::QueuedConnection);
}

void DeviceHub::forgetPhoneLines()
{
    // The port's buffer and the hub's copy hold the same lines; clearing only one would let the
    // same call be found again.
    m_phonePort->clearBuffer();
    m_phoneWatch.clear();
}

void DeviceHub::onPhoneReceived(const QByteArray &bytes)
{
    // The AT+CLCC query reads its own answer.
    if (!m_ringIdle)
        return;
    // Enough for a call's lines; older text is no call any more.
    constexpr qsizetype watchKept = 4096;
    // The hub collects its own copy, so looking for calls takes nothing away from a dialogue that
    // waits on the port's buffer.
    m_phoneWatch += QString::fromLatin1(bytes);
    // Drops from the front: 5000 characters lose their first 904, and the latest 4096 stay.
    if (m_phoneWatch.size() > watchKept)
        m_phoneWatch.remove(0, m_phoneWatch.size() - watchKept);
    QString &buffer = m_phoneWatch;
    const CallerId::PhonePortNews news = CallerId::readPhonePort(buffer);
    if (!news.callKind.isEmpty())
        m_callKind = news.callKind;
    const bool running = m_phonePort->leaseHolder() == PhonePort::Holder::Run;
    if (news.twoRings) {
        // A free port allows the phone to be asked for the number. The query is queued, and
        // m_ringIdle goes down at once so that bytes arriving before it starts are not read as
        // further rings.
        if (!m_phonePort->isLeased()) {
            emit logLine(QStringLiteral("处理来电开始"));
            m_ringIdle = false;
            QMetaObject::invokeMethod(this, &DeviceHub::queryCurrentCall, Qt::QueuedConnection);
            emit logLine(QStringLiteral("处理来电结束"));
        } else {
            // Only a sending run is asked to stop for a call; a probe or a command is left to
            // finish.
            if (running)
                emit runStopRequested();
            emit logLine(QStringLiteral("无法处理来电，忙着呢。"));
        }
        // Told once: the next rings are the next call's.
        m_phoneWatch.clear();
    }
    if (news.stopRun && running)
        emit runStopRequested();
    if (news.numberError) {
        warn(CallerId::numberError);
        m_phoneWatch.clear(); // warned once, not at every byte that follows
    }
    if (!news.number.isEmpty()) {
        if (m_phonePort->isLeased()) {
            // The holder's waits read this buffer too: leave it to them, pop once the port is free.
            m_callerAfterRelease = news.number;
            // A second number during the same lease replaces the first; the latest one pops up.
            m_popAfterReleaseInTestMode = news.popInTestMode;
        } else {
            forgetPhoneLines();
            takeCaller(news.number, news.popInTestMode);
        }
    }
}

void DeviceHub::queryCurrentCall()
{
    // Watching stays off for the whole query, otherwise its answer would be collected as text of a
    // call.
    m_ringIdle = false;
    const AtSession::Reply reply = AtSession(*m_phonePort, &m_cancel)
                                       .exchange("AT+CLCC\r", TimingProfile::queryCurrentCall, [](const QByteArray &text) {
                                           return text.toUpper().contains("+CLCC:");
                                       });
    QString number;
    if (reply.ok()) {
        // Splits at any kind of line end; the first +CLCC: line decides, later ones are not looked
        // at.
        const QStringList lines = QString::fromLatin1(reply.text).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        for (const QString &line : lines) {
            if (line.toUpper().contains(QLatin1String("+CLCC:"))) {
                number = CallerId::parseClccNumber(line);
                break;
            }
        }
    }
    // Up to two characters do not count as a number. The phone is then told to send the number
    // with the ring, where onPhoneReceived picks it up.
    if (number.size() > 2) {
        m_callKind = CallerId::mobileCall;
        takeCaller(number, false);
    } else {
        isOKMobile("AT+CLIP=1\r");
    }
    // Cleared before watching starts again, so the rings that led here do not set off another
    // query.
    forgetPhoneLines();
    m_ringIdle = true;
}

void DeviceHub::onCidReceived()
{
    // A copy of all bytes collected so far, not only the new ones, so a message that arrives in
    // pieces is seen whole in the end.
    QString buffer = QString::fromLatin1(m_cidPort->buffer());
    const CallerId::CidPortNews news = CallerId::readCidPort(buffer, m_dropFirstDigit == QStringLiteral("是"));
    if (news.linkOk)
        emit logLine(QStringLiteral("专用猫连接OK."));
    if (news.ring) {
        emit logLine(QStringLiteral("振铃。。。。。。"));
        if (m_testMode)
            emit testLine(QStringLiteral("振铃中......"));
    }
    if (news.closeDialUp)
        emit dialUpCloseRequested();
    if (!news.callKind.isEmpty())
        m_callKind = news.callKind;
    if (news.numberError)
        warn(CallerId::numberError);
    // The copy being empty after readCidPort means that nothing is left to wait for, and the
    // port's bytes go too. Otherwise they stay and are read again with the next ones.
    if (buffer.isEmpty())
        m_cidPort->clearBuffer();
    if (!news.number.isEmpty()) {
        // In test mode the number as read is shown and kept; otherwise takeCaller replaces it with
        // shownNumber.
        m_lastCallerNumber = news.number;
        if (m_testMode)
            emit testLine(QStringLiteral("侦测到号码:") + news.number);
        else
            takeCaller(news.shownNumber, false);
    }
    // The signal carries true for a lifted receiver.
    if (news.hook != CallerId::Hook::None)
        emit hookChanged(news.hook == CallerId::Hook::Off);
}

// Idle reopen ------------------------------------------------------------------------------------

bool DeviceHub::idleReopenMarked()
{
    return QFile::exists(AppPaths::file(openIntFile));
}

void DeviceHub::setIdleReopen(bool on)
{
    const QString path = AppPaths::file(openIntFile);
    if (on) {
        // The interval is set again at each start, since the scale of the times may have changed
        // since construction.
        m_idleTimer->setInterval(TimingProfile::scaled(TimingProfile::idleReopen));
        m_idleTimer->start();
        if (!QFile::exists(path)) {
            QSettings ini(path, QSettings::IniFormat);
            // QSettings creates the file once there is a value to write; idleReopenMarked looks at
            // its existence and not at the value.
            ini.setValue(QStringLiteral("A/B"), 0);
        }
    } else {
        m_idleTimer->stop();
        QFile::remove(path);
    }
}

bool DeviceHub::idleReopen() const
{
    // The running timer is the state itself; the file says whether the reopening was left switched
    // on.
    return m_idleTimer->isActive();
}

void DeviceHub::reopenIdlePort()
{
    // A port in use is left alone and this round is skipped; the timer goes on and tries again at
    // the next interval.
    if (DataEvents::instance()->isOutboxBusy() || m_phonePort->isLeased() || m_probeRunning)
        return;
    // Read from the settings at each round, so a port closed there in the meantime is not
    // reopened.
    if (!settings().comPort.contains(QLatin1String("COM"), Qt::CaseInsensitive))
        return;
    m_phonePort->reopen(); // errors are the next user's to find
}
