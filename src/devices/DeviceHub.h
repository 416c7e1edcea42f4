#pragma once

#include "core/ProgressSink.h"
#include "core/SettingsCache.h"
#include "devices/PhonePort.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class CardReader;
class PhoneDataSession;
class PortLease;
class QThread;
class QTimer;
class WifiLink;

// A phone offered for a Wi-Fi sending run (KM_MobileSelectTmp).
struct PhoneChoice {
    QString name;
    QString address;
    bool selected = true;
};

// What the hub needs from the windows: messages, questions and the busy cursor. Without a
// host the hub shows nothing and every question is answered No.
class DeviceHubHost
{
public:
    virtual ~DeviceHubHost() = default;
    virtual void warn(const QString &text) = 0;
    virtual bool askYesNo(const QString &text) = 0;
    // nullopt when the user cancelled.
    virtual std::optional<QString> askText(const QString &prompt, const QString &preset) = 0;
    virtual void busyCursor(bool on) = 0;
    // A shown progress window for a long read; nullptr shows none.
    virtual std::unique_ptr<ProgressSink> openProgress(const QString &title) { return nullptr; }
    // The phones that share a sending run, all ticked on entry; false when the user cancelled.
    virtual bool choosePhones(QList<PhoneChoice> &phones) { return false; }
};

// The device hub's logic: the phone and caller-ID ports, the start-up probe with its status and
// report texts, the AT operations other windows call, and the Wi-Fi service's port. Lives on the
// interface thread; the probe runs as a task beside it and hands its result back.
class DeviceHub : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 wifiPort = 30888;

    explicit DeviceHub(QObject *parent = nullptr);
    ~DeviceHub() override;

    void setHost(DeviceHubHost *host) { m_host = host; }
    DeviceHubHost *host() const { return m_host; }
    // Where the device settings come from; the data module's cache unless a test says otherwise.
    void setSettingsSource(std::function<DeviceSettings()> source) { m_settingsSource = std::move(source); }
    // The machine's IPv4 addresses without loopback, which hasNetwork counts.
    void setAddressProvider(std::function<QList<quint32>()> provider) { m_addresses = std::move(provider); }

    // Closes the ports, opens them with the settings and probes them. While a dialogue holds the
    // phone port the whole restart waits for it to end.
    void restartDevices();
    void openDevicePorts();
    int hasNetwork() const { return m_hasNetwork; }
    bool probeRunning() const { return m_probeRunning; }
    bool restartPending() const { return m_restartPending; }

    // A lease of the phone port for a command from a window: waits out a probe, refuses during a
    // run (the host is told why), so no command lands inside a send.
    std::unique_ptr<PortLease> leaseForCommand();

    // AT layer of the phone port.
    bool isOKMobile(const QByteArray &command);
    bool atCommand(const QByteArray &command, int milliseconds, QByteArray &reply);
    bool ComInit(int portNo);
    bool LinkCom();
    bool CaIsOk();
    void askSmsCentre();
    bool testPhonePort(int portNo, int rate);
    QString smsCentre() const { return m_smsCentre; }
    bool ucs2Charset() const { return m_ucs2Charset; }

    // The phone's messages and phone book; each takes the phone port and refuses during a run.
    int downLoadSms(int ignored, bool deleteAfter, int &duplicates);
    // The hub's own download dialogue: the delete question, LinkCom, the read and its summary.
    void recieveSms();
    bool readPhoneBook(const QString &memory);
    bool downLoadPb(int ignored, const QString &memory) { return readPhoneBook(memory); }
    bool writeNum(int position, const QString &text, const QString &number, const QString &store, const QString &mode);
    void setPbCharsetFallback(bool utf8First) { m_pbUtf8First = utf8First; }
    bool pbUtf8First() const { return m_pbUtf8First; }
    // The summary of an SMS download ("手机" from the main window, "SIM卡" from the hub's own).
    static QString smsSummary(int read, int duplicates, bool deleted, const QString &where);

    // Caller-ID modem port.
    bool openCidPort(int portNo, int rate);
    bool probeCidModem();
    bool cidCommand(const QByteArray &command);
    bool enableCallerId();
    bool isOKCallId(const QByteArray &command, int milliseconds);
    void setTestMode(bool on) { m_testMode = on; }
    bool testMode() const { return m_testMode; }

    // Incoming calls.
    QString lastCallerNumber() const { return m_lastCallerNumber; }
    QString callKind() const { return m_callKind; }
    void setCallKind(const QString &kind) { m_callKind = kind; }
    // Asks the phone who is calling after two rings; without an answer, caller-line
    // presentation is switched on for the next call.
    void queryCurrentCall();

    // Status accessors.
    bool isPhoneFound() const { return m_phoneFound; }
    bool isCidModemDedicated() const { return m_cidModemDedicated; }
    bool isCidModemFound() const { return m_cidModemFound; }
    QString getRecordFolder() const { return m_recordFolder; }
    bool getAutoAddCaller() const { return m_autoAddCaller; }
    bool showCallerOrigin() const { return m_showCallerOrigin; }
    QString autoRecordWindow() const { return m_autoRecordWindow; }
    bool getBeepError() const { return m_beepOnError; }
    QString phoneTypeSetting() const { return m_phoneTypeSetting; }

    int phonePortNo() const { return m_phonePortNo; }
    int phonePortRate() const { return m_phonePortRate; }
    bool phonePortOpen() const { return m_phonePortOpen; }
    bool cidPortOpen() const { return m_cidPortOpen; }
    PhonePort &phonePort() { return *m_phonePort; }
    PhonePort &cidPort() { return *m_cidPort; }
    CardReader &cardReader() { return *m_card; }
    bool wifiServiceStarted() const { return m_wifiStarted; }
    // The Wi-Fi phones' datagrams; the service runs while the phone type is "安卓(Wifi)".
    WifiLink &wifi() { return *m_wifi; }
    // The last probe's texts as shown.
    QString statusLine() const { return m_statusLine; }
    QString reportLine() const { return m_reportLine; }

    // Idle reopen of the phone port (OpenInt.ini beside the program).
    static bool idleReopenMarked();
    void setIdleReopen(bool on);
    bool idleReopen() const;
    void reopenIdlePort();

    static QString runBusyText() { return QStringLiteral("正在发送短信，请先停止发送。"); }
    static QString testBusyText() { return QStringLiteral("正在测试手机端口，请稍候或先点\"停止发送\"。"); }
    // What a command is told while holder has the phone port.
    static QString busyText(PhonePort::Holder holder);
    // One try of the phone port's connection as it starts.
    static QString linkTryText(int portNo, int attempt, int attempts);
    // Ends a connection test or a run's connection under way within a poll step; nothing else.
    void cancelLinkWait();
    bool isLinkWaiting() const { return m_linkWaiting; }
    // The port opened but nothing answers even after ESC: the device, not the cable, is stuck.
    static QString noAnswerText(int portNo)
    {
        return QStringLiteral("串口") + QString::number(portNo)
            + QStringLiteral("上的手机或短信猫没有应答。请将它断电（或取下电池）后重新打开，再试一次。");
    }

signals:
    void mainStatusChanged(const QString &text);   // SB_Main panel 0 and hint
    void resultStatusChanged(const QString &text); // SB_result panel 0 and hint
    void logLine(const QString &line);             // M_result
    void probeFinished();
    // A caller's number to show (queued, so the receive handler never waits for the pop).
    void showCallerRequested(const QString &number);
    // A line for the caller-ID test window.
    void testLine(const QString &line);
    // The handset of the caller-ID modem's line was lifted (true) or put down (false).
    void hookChanged(bool offHook);
    // An incoming call on the caller-ID line ends a dialling window.
    void dialUpCloseRequested();
    // A call on the phone port needs the port: a sending run should stop.
    void runStopRequested();
    // A Wi-Fi phone came or went.
    void wifiBeep();
    // The phone port's connection is being tried (LinkCom): a stop may end it.
    void linkWaitChanged(bool waiting);

private:
    struct ProbeInput;
    struct ProbeResult;
    ProbeResult runInitSetup(const ProbeInput &input);
    void showProbeResult(const ProbeResult &result);
    void startWifiService();
    void onLeaseReleased();
    void onPhoneReceived(const QByteArray &bytes);
    // Empties the phone port's buffer and the call watch: what came so far is answered.
    void forgetPhoneLines();
    void onCidReceived();
    void showWifiPhoneStatus(const QString &status);
    void takeCaller(const QString &number, bool popInTestMode);
    bool readSmsCentre(int portNo);
    PhoneDataSession phoneData();
    void warn(const QString &text);
    void busyCursor(bool on);
    DeviceSettings settings() const;

    DeviceHubHost *m_host = nullptr;
    std::function<DeviceSettings()> m_settingsSource;
    std::function<QList<quint32>()> m_addresses;
    PhonePort *m_phonePort;
    PhonePort *m_cidPort;
    CardReader *m_card;
    WifiLink *m_wifi;
    QTimer *m_idleTimer;
    QPointer<QThread> m_probe;
    std::atomic<bool> m_cancel{false};
    bool m_linkWaiting = false;

    int m_phonePortNo = 0;
    int m_phonePortRate = 0;
    int m_cidPortNo = 0;
    bool m_phonePortOpen = false;
    bool m_cidPortOpen = false;
    std::atomic<bool> m_phoneFound{false};
    std::atomic<bool> m_cidModemDedicated{false};
    std::atomic<bool> m_cidModemFound{false};
    QString m_phonePortStatus, m_cidPortStatus, m_phonePortReport, m_cidPortReport;
    int m_hasNetwork = 0;
    bool m_autoAddCaller = false, m_beepOnError = false, m_showCallerOrigin = false;
    QString m_dropFirstDigit, m_autoRecordWindow, m_recordFolder, m_phoneTypeSetting, m_wifiCodeSetting;
    QString m_smsCentre;
    bool m_ucs2Charset = false;
    bool m_pbUtf8First = false;
    bool m_testMode = false;
    bool m_ringIdle = true;
    // The phone line's text as it came, for calls: a run's waits take the port's buffer as
    // they read, and two rings split between two reads must still be seen.
    QString m_phoneWatch;
    // A caller announced while another dialogue held the phone port, popped once it is free.
    QString m_callerAfterRelease;
    bool m_popAfterReleaseInTestMode = false;
    QString m_lastCallerNumber, m_callKind;
    bool m_wifiStarted = false;
    bool m_probeRunning = false;
    bool m_restartPending = false;
    bool m_restartAfterRun = false;
    QString m_statusLine, m_reportLine;
};
